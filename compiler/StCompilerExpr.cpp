// Expressions, variable access and function calls, with the type rules of
// assignments, operators, indices and arguments. Type checking happens only
// here: the runtime trusts the code it receives.

#include <cstdio>

#include "compiler/CompilerState.h"
#include "compiler/StCompiler.h"
#include "compiler/StCompilerDetail.h"
#include "compiler/SymbolNode.h"
#include "compiler/TypeRecord.h"

namespace plc {

// ---------------------------------------------------------------------------
// Operator levels, lowest precedence first. Each gives the type of its
// value, the error type after an error; an error type makes the later
// checks of the same expression quiet.

CTypeRecord* CStCompiler::ParseExpression() {
    NestingGuard guard(*this);
    if (!guard) return CTypeRecord::ErrorType();
    CTypeRecord* type = ParseXor();
    while (Is(tcOR)) {
        NextToken();
        type = LogicalResult(type, ParseXor());
    }
    return type;
}

CTypeRecord* CStCompiler::ParseXor() {
    CTypeRecord* type = ParseAnd();
    while (Is(tcXOR)) {
        NextToken();
        type = LogicalResult(type, ParseAnd());
    }
    return type;
}

CTypeRecord* CStCompiler::ParseAnd() {
    CTypeRecord* type = ParseComparison();
    while (Is(tcAND)) {
        NextToken();
        type = LogicalResult(type, ParseComparison());
    }
    return type;
}

// Operands of any type, left to right; the result is BOOL.
CTypeRecord* CStCompiler::ParseComparison() {
    CTypeRecord* type = ParseAdditive();
    while (Token() >= tcLT && Token() <= tcEQ) {
        NextToken();
        ParseAdditive();
        type = Std(stBOOL);
    }
    return type;
}

CTypeRecord* CStCompiler::ParseAdditive() {
    bool hasSign = Is(PLUS) || Is(MINUS);
    if (hasSign) NextToken();
    CTypeRecord* type = ParseTerm();
    if (hasSign && !IsErrorType(type) && !IsStd(Resolve(type), stINT) && !IsStd(Resolve(type), stREAL)) {
        ReportError(66);
        type = CTypeRecord::ErrorType();
    }
    while (Is(PLUS) || Is(MINUS)) {
        NextToken();
        type = AdditiveResult(type, ParseTerm());
    }
    return type;
}

CTypeRecord* CStCompiler::ParseTerm() {
    CTypeRecord* type = ParseFactor();
    while (Is(STAR) || Is(SLASH) || Is(tcMUL_INT1) || Is(tcMUL_INT2)) {
        int32_t op = Token();
        NextToken();
        type = MultiplicativeResult(op, type, ParseFactor());
    }
    return type;
}

CTypeRecord* CStCompiler::ParseFactor() {
    switch (Token()) {
    case IDENTIFIER: {
        CSymbolNode* node = LookupName(m_token.name);
        if (!node) {
            ReportError(58);
            NextToken();
            return CTypeRecord::ErrorType();
        }
        if (node->m_nKind == nkConstant) {
            EmitId(node);
            NextToken();
            return TypeOf(node);
        }
        if (node->m_nKind == nkFunction) {
            EmitId(node);
            return ParseFunctionCall(node);
        }
        return ParseVariableAccess(node);
    }
    case NUMBER: {
        CSymbolNode* literal = LiteralNode();
        EmitId(literal);
        NextToken();
        return TypeOf(literal);
    }
    case LPAREN: {
        NextToken();
        CTypeRecord* type = ParseExpression();
        if (Is(RPAREN)) NextToken();
        else ReportError(48);
        return type;
    }
    case tcNOT: {  // the operand's type is the result
        NestingGuard guard(*this);
        if (!guard) return CTypeRecord::ErrorType();
        NextToken();
        return ParseFactor();
    }
    case STRING:  // strings have no place in expressions
        ReportError(68);
        NextToken();
        return CTypeRecord::ErrorType();
    default:
        ReportError(68);
        return CTypeRecord::ErrorType();
    }
}

// The constant node named by the current literal's text, entered into the
// constants table when it is new; its type and value follow the literal.
CSymbolNode* CStCompiler::LiteralNode() {
    CSymbolNode* node = m_pConstants->Lookup(m_token.literal);
    if (!node) node = m_pConstants->Insert(m_token.literal);
    if (!node || node->m_nKind != nkLiteral) return node;
    switch (m_token.kind) {
    case lkInteger:
        node->m_pType = Std(stINT);
        node->m_nValue = m_token.intValue;
        node->m_nValueHigh = 0;
        break;
    case lkBased:
        node->m_pType = Std(stDWORD);
        node->m_nValue = m_token.intValue;
        node->m_nValueHigh = 0;
        break;
    case lkDuration:
        node->m_pType = Std(stTIME);
        node->SetValueDouble(m_token.realValue);
        break;
    default:  // real and date literals
        node->m_pType = Std(stREAL);
        node->SetValueDouble(m_token.realValue);
        break;
    }
    return node;
}

// ---------------------------------------------------------------------------
// Variable access: 1 (stored), the id, then "[" indices "]" and "." members.

CTypeRecord* CStCompiler::ParseVariableAccess(CSymbolNode* node) {
    EmitId(node);
    CTypeRecord* type = TypeOf(node);
    if (!IsVariable(node)) {
        ReportError(69);
        type = CTypeRecord::ErrorType();
    }
    NextToken();
    if (Is(LPAREN)) ReportError(64);
    while (Is(LBRACKET) || Is(PERIOD)) type = Is(LBRACKET) ? ParseIndices(type) : ParseMember(type);
    return type;
}

CTypeRecord* CStCompiler::ParseIndices(CTypeRecord* type) {
    static const int32_t kIndexStops[] = {RBRACKET,  SEMICOLON,   tcEND_CASE, tcEND_FOR,            tcELSE,
                                          tcELSIF,   tcEND_IF,    tcEND_REPEAT, tcEND_WHILE,        tcEND_FUNCTION_BLOCK,
                                          tcEND_FUNCTION, tcEND_PROGRAM, END_OF_FILE, 0};
    for (;;) {
        if (type->m_nForm != tfArray) {
            // More indices than dimensions, or no array at all.
            if (!IsErrorType(type)) ReportError(13);
            while (!InCodeList(kIndexStops, Token())) NextToken();
            if (Is(RBRACKET)) NextToken();
            return CTypeRecord::ErrorType();
        }
        NextToken();
        CTypeRecord* index = ParseExpression();
        CTypeRecord* expected = Resolve(type->m_pIndexType);
        CTypeRecord* given = Resolve(index);
        bool accepted = IsErrorType(expected) || IsErrorType(given) || given == expected ||
                        (IsStd(given, stINT) && IsStd(expected, stREAL)) ||
                        (given->m_nForm == tfArray && expected->m_nForm == tfArray && given->m_nCount == expected->m_nCount);
        if (!accepted) ReportError(67);
        type = type->m_pElementType ? type->m_pElementType : CTypeRecord::ErrorType();
        if (!Is(COMMA)) break;
    }
    if (Is(RBRACKET)) NextToken();
    else ReportError(50);
    return type;
}

CTypeRecord* CStCompiler::ParseMember(CTypeRecord* type) {
    NextToken();
    if (!Is(IDENTIFIER)) {
        NextToken();
        ReportError(70);
        return CTypeRecord::ErrorType();
    }
    if (IsErrorType(type)) {
        NextToken();
        return type;
    }
    // An array not yet indexed offers the members of its elements.
    if (type->m_nForm == tfArray && type->m_pElementType) type = type->m_pElementType;
    CSymbolNode* member = FindMember(type, m_token.name);
    if (!member) {
        ReportError(70);
        NextToken();
        return CTypeRecord::ErrorType();
    }
    EmitId(member);
    NextToken();
    return TypeOf(member);
}

// ---------------------------------------------------------------------------
// Function calls: 1 and the id (stored), 9, the arguments separated by 15,
// 10. Each parameter takes one argument, matched in order; an empty one
// ("F(a,,c)", an unconnected pin of a diagram) passes the parameter's
// default value, so the callee always finds one cell per parameter.

CTypeRecord* CStCompiler::ParseFunctionCall(CSymbolNode* function) {
    CTypeRecord* result = function->m_pResultType ? function->m_pResultType : CTypeRecord::ErrorType();
    NextToken();
    if (!Is(LPAREN)) {
        ReportError(48);
        return result;
    }
    NextToken(false);  // not stored yet: it may stand after an empty argument
    CSymbolNode* parameter = function->m_pFirstParam;
    if (!parameter) Emit(Token());
    while (parameter) {
        if (Is(COMMA) || Is(RPAREN)) {
            EmitDefaultArgument(parameter);
            Emit(Token());
        } else {
            Emit(Token());
            CTypeRecord* argument = ParseExpression();
            if (!ArgumentAccepts(TypeOf(parameter), argument)) ReportError(46);
        }
        parameter = parameter->m_pNext;
        if (Is(COMMA)) {
            if (!parameter) {
                // More arguments than parameters: ")" should have stood
                // here. The rest of the arguments is read all the same.
                ReportError(48);
                while (Is(COMMA)) {
                    NextToken();
                    ParseExpression();
                }
                SkipToCallEnd();
                return result;
            }
            NextToken(false);
        } else if (Is(RPAREN)) {
            if (parameter) ReportError(46);  // too few arguments: the callee would miss cells
            break;
        } else {
            ReportError(64);
            SkipToCallEnd();
            return result;
        }
    }
    if (Is(RPAREN)) NextToken();
    else ReportError(48);
    return result;
}

// After an error inside the parentheses of a call: on to its ")" (taken in)
// or to the end of the statement.
void CStCompiler::SkipToCallEnd() {
    while (!Is(RPAREN) && !Is(SEMICOLON) && !IsBlockEnd(Token()) && !Is(tcELSE)) NextToken();
    if (Is(RPAREN)) NextToken();
}

// The parameter's initial value as a constant of the parameter's type:
// TRUE or FALSE for BOOL, else a constant named by the type and the value
// (such as "INT#5"), which no literal of a source can be mistaken for.
void CStCompiler::EmitDefaultArgument(CSymbolNode* parameter) {
    CTypeRecord* type = Resolve(TypeOf(parameter));
    const RecordValue& value = parameter->m_initialValue;
    if (IsStd(type, stBOOL)) {
        Emit(IDENTIFIER);
        EmitId(m_pConstants->Lookup(value.Low() != 0 ? "TRUE" : "FALSE"));
        return;
    }
    bool isDouble = IsStd(type, stREAL) || IsStd(type, stTIME);
    if (!isDouble && !IsStd(type, stINT) && !IsStd(type, stDINT) && !IsStd(type, stSINT) && !IsStd(type, stBYTE) &&
        !IsStd(type, stWORD) && !IsStd(type, stDWORD))
        type = Std(stDINT);
    char text[64];
    const char* typeName = type->m_pOwner ? type->m_pOwner->m_strName.c_str() : "DINT";
    if (IsStd(type, stTIME)) std::snprintf(text, sizeof text, "%s#%.17gms", typeName, value.AsDouble());
    else if (isDouble) std::snprintf(text, sizeof text, "%s#%.17g", typeName, value.AsDouble());
    else std::snprintf(text, sizeof text, "%s#%d", typeName, value.Low());
    CSymbolNode* constant = m_pConstants->Lookup(text);
    if (!constant && (constant = m_pConstants->Insert(text)) != nullptr) {
        constant->m_pType = type;
        if (isDouble) constant->SetValueDouble(value.AsDouble());
        else constant->m_nValue = value.Low();
    }
    Emit(NUMBER);
    EmitId(constant);
}

// ---------------------------------------------------------------------------
// Type rules

CTypeRecord* CStCompiler::Std(StandardType slot) const {
    return m_pTypes ? m_pTypes->StandardTypeRecord(slot) : CTypeRecord::ErrorType();
}

bool CStCompiler::IsStd(CTypeRecord* type, StandardType slot) const { return type && type == Std(slot); }

CTypeRecord* CStCompiler::Resolve(CTypeRecord* type) {
    if (!type) return CTypeRecord::ErrorType();
    if (type->m_nForm == tfSubrange && type->m_pBaseType) return type->m_pBaseType;
    return type;
}

CTypeRecord* CStCompiler::TypeOf(const CSymbolNode* node) {
    return node && node->m_pType ? node->m_pType : CTypeRecord::ErrorType();
}

bool CStCompiler::IsErrorType(CTypeRecord* type) { return !type || type->IsError(); }

bool CStCompiler::IsVariable(const CSymbolNode* node) {
    return node && node->m_nKind >= nkGlobal && node->m_nKind <= nkTemp && node->m_nKind != 11;
}

bool CStCompiler::IsFbInstance(const CSymbolNode* node) {
    return IsVariable(node) && node->m_pType && node->m_pType->m_pOwner &&
           node->m_pType->m_pOwner->m_nKind == nkFunctionBlock;
}

// A member of a structure (its member table) or of a program or function
// block (its inputs, outputs and locals, by name).
CSymbolNode* CStCompiler::FindMember(CTypeRecord* type, std::string_view name) {
    if (!type || !type->m_pOwner) return nullptr;
    CSymbolNode* owner = type->m_pOwner;
    if (type->m_nForm == tfStructure) return owner->m_pMemberTable ? owner->m_pMemberTable->Lookup(name) : nullptr;
    if (type->m_nForm == tfPou || type->m_nForm == 10) {
        for (CSymbolNode* p : NodeChain(owner->m_pFirstParam))
            if (p->m_strName == name) return p;
    }
    return nullptr;
}

// Which value types an assignment target takes; the target's type is taken
// as declared, so a subrange, DATE, array, structure or instance takes none.
bool CStCompiler::AssignmentAccepts(CTypeRecord* target, CTypeRecord* value) const {
    if (IsErrorType(target) || IsErrorType(value)) return false;
    struct Rule {
        StandardType target;
        std::initializer_list<StandardType> values;
    };
    static const Rule kRules[] = {
        {stBOOL, {stBOOL}},
        {stSINT, {stSINT}},
        {stINT, {stINT, stSINT}},
        {stDINT, {stDINT, stINT, stSINT}},
        {stREAL, {stREAL, stSINT, stINT, stDINT}},
        {stTIME, {stTIME}},
        {stBYTE, {stBYTE, stSINT, stINT, stDINT, stDWORD, stWORD}},
        {stWORD, {stWORD, stBYTE, stINT, stSINT, stDWORD, stDINT}},
        {stDWORD, {stDWORD, stWORD, stBYTE, stDINT, stINT, stSINT}},
    };
    CTypeRecord* given = Resolve(value);
    for (const Rule& rule : kRules) {
        if (!IsStd(target, rule.target)) continue;
        for (StandardType accepted : rule.values)
            if (IsStd(given, accepted)) return true;
        return false;
    }
    return false;
}

CTypeRecord* CStCompiler::LogicalResult(CTypeRecord* left, CTypeRecord* right) {
    if (IsErrorType(left) || IsErrorType(right)) return CTypeRecord::ErrorType();
    if (IsStd(Resolve(left), stBOOL) && IsStd(Resolve(right), stBOOL)) return Std(stBOOL);
    ReportError(67);
    return CTypeRecord::ErrorType();
}

void CStCompiler::CheckBool(CTypeRecord* type) {
    if (!IsErrorType(type) && !IsStd(Resolve(type), stBOOL)) ReportError(67);
}

CTypeRecord* CStCompiler::AdditiveResult(CTypeRecord* left, CTypeRecord* right) {
    if (IsErrorType(left) || IsErrorType(right)) return CTypeRecord::ErrorType();
    CTypeRecord* a = Resolve(left);
    CTypeRecord* b = Resolve(right);
    auto is = [this](CTypeRecord* t, std::initializer_list<StandardType> slots) {
        for (StandardType s : slots)
            if (IsStd(t, s)) return true;
        return false;
    };
    auto either = [&](StandardType one, std::initializer_list<StandardType> others) {
        return (IsStd(a, one) && is(b, others)) || (IsStd(b, one) && is(a, others));
    };
    if (IsStd(a, stINT) && IsStd(b, stINT)) return Std(stINT);
    if (either(stDINT, {stINT, stDINT})) return Std(stDINT);
    if (either(stSINT, {stSINT, stINT, stDINT})) return Std(stSINT);
    if (either(stREAL, {stINT, stREAL})) return Std(stREAL);
    if (IsStd(a, stTIME) && IsStd(b, stTIME)) return Std(stTIME);
    ReportError(67);
    return CTypeRecord::ErrorType();
}

CTypeRecord* CStCompiler::MultiplicativeResult(int32_t op, CTypeRecord* left, CTypeRecord* right) {
    if (IsErrorType(left) || IsErrorType(right)) return CTypeRecord::ErrorType();
    CTypeRecord* a = Resolve(left);
    CTypeRecord* b = Resolve(right);
    bool bothInt = IsStd(a, stINT) && IsStd(b, stINT);
    bool numeric = (IsStd(a, stINT) || IsStd(a, stREAL)) && (IsStd(b, stINT) || IsStd(b, stREAL));
    if (op == STAR) {
        if (bothInt) return Std(stINT);
        if (numeric) return Std(stREAL);  // REAL with INT or REAL, either order
    } else if (op == SLASH) {
        if (numeric) return Std(stREAL);
    } else if (bothInt) {  // the two operators with no written form
        return Std(stINT);
    }
    ReportError(67);
    return CTypeRecord::ErrorType();
}

// A TIME or BOOL parameter needs an argument of its own type, and a TIME or
// BOOL argument a parameter of its own type.
bool CStCompiler::ArgumentAccepts(CTypeRecord* parameter, CTypeRecord* argument) const {
    if (IsErrorType(parameter) || IsErrorType(argument)) return true;
    CTypeRecord* p = Resolve(parameter);
    CTypeRecord* a = Resolve(argument);
    for (StandardType strict : {stTIME, stBOOL})
        if (IsStd(p, strict) != IsStd(a, strict)) return false;
    return true;
}

// Both INT; REAL with INT or REAL; DINT with INT or DINT (either order).
bool CStCompiler::ForBoundAccepts(CTypeRecord* variable, CTypeRecord* bound) const {
    if (IsErrorType(variable) || IsErrorType(bound)) return true;
    CTypeRecord* a = Resolve(variable);
    CTypeRecord* b = Resolve(bound);
    auto pair = [&](StandardType one, StandardType other) {
        return (IsStd(a, one) && IsStd(b, other)) || (IsStd(a, other) && IsStd(b, one));
    };
    return pair(stINT, stINT) || pair(stREAL, stINT) || pair(stREAL, stREAL) || pair(stDINT, stINT) ||
           pair(stDINT, stDINT);
}

}  // namespace plc
