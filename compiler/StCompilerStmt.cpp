// Structured-text statements: statement lists, assignments, calls of
// function blocks, IF, WHILE, REPEAT, FOR and CASE, with the line and
// location markers and the CASE tables of their code.

#include "compiler/CompilerState.h"
#include "compiler/StCompiler.h"
#include "compiler/StCompilerDetail.h"
#include "compiler/SymbolNode.h"
#include "compiler/TypeRecord.h"

namespace plc {

namespace {

// Whether a closing word belongs to the statement that opened the list. The
// body of a POU takes whatever closes it; its closer is checked where the POU
// ends.
bool ClosesOpener(int32_t opener, int32_t closer) {
    switch (opener) {
    case tcIF:
        return closer == tcEND_IF;
    case tcWHILE:
        return closer == tcEND_WHILE;
    case tcFOR:
        return closer == tcEND_FOR;
    case tcREPEAT:
        return closer == tcUNTIL;
    default:
        return true;
    }
}

}  // namespace

// Parses statements up to a word that closes the list. A closing word is
// taken in, with the token after it, and the answer is true; otherwise the
// opener's missing closer is reported. The closing word of another statement
// ('WHILE ... END_IF') still ends the list, but reports the missing closer
// too: the runtime refuses a body whose closers do not match their openers.
bool CStCompiler::ParseStatementList(int32_t opener, bool headDone) {
    for (;;) {
        uint64_t before = m_nTokens;
        ParseStatement(headDone);
        headDone = false;
        while (Is(SEMICOLON)) NextToken(true, true);
        if (IsBlockEnd(Token()) || !IsStatementStart(Token())) break;
        if (m_nTokens == before) break;  // a statement that took in nothing
    }
    if (IsBlockEnd(Token())) {
        if (!Is(END_OF_FILE) && !ClosesOpener(opener, Token())) ReportMissingCloser(opener);
        // Nothing but the condition follows UNTIL, so a marker there only
        // continues the line.
        m_nLastCloser = Token();
        NextToken(true, !Is(tcUNTIL));
        return true;
    }
    ReportMissingCloser(opener);
    return false;
}

void CStCompiler::ReportMissingCloser(int32_t opener) {
    switch (opener) {
    case tcPROGRAM:
        ReportError(34);
        break;
    case tcFUNCTION:
        ReportError(28);
        break;
    case tcFUNCTION_BLOCK:
        ReportError(25);
        break;
    case tcIF:
        if (!Is(tcELSE)) ReportError(35);  // the ELSE is the IF's own
        break;
    case tcWHILE:
        ReportError(36);
        break;
    case tcFOR:
        ReportError(38);
        break;
    case tcREPEAT:
        ReportError(37);
        break;
    default:
        break;
    }
}

// One statement, headed by its line marker and any position blocks. The
// answer is false when no statement stood there (an ELSE, a closing word or
// an error).
bool CStCompiler::ParseStatement(bool headDone) {
    NestingGuard guard(*this);
    if (!guard) return false;
    if (!headDone) {
        EmitLineMarker();
        ParsePositions();
    }
    switch (Token()) {
    case IDENTIFIER: {
        CSymbolNode* node = LookupName(m_token.name);
        if (!node) {
            // Nothing tells what the statement was: it is passed over up to
            // its ";", so that its rest is not read as further errors.
            ReportError(58);
            NextToken();
            while (!Is(SEMICOLON) && !Is(tcELSE) && !IsBlockEnd(Token())) NextToken();
        } else if (node->m_nKind == nkFunction) {
            EmitId(node);
            ParseFunctionCall(node);
        } else if (IsFbInstance(node)) {
            ParseInstanceStatement(node);
        } else {
            ParseAssignment(node);
        }
        return true;
    }
    case tcIF:
        ParseIf();
        return true;
    case tcCASE:
        ParseCase();
        return true;
    case tcWHILE:
        ParseWhile();
        return true;
    case tcFOR:
        ParseFor();
        return true;
    case tcREPEAT:
        ParseRepeat();
        return true;
    case tcELSE:  // left for the enclosing IF or CASE
        return false;
    default:
        if (!IsBlockEnd(Token())) ReportError(64);  // nothing is taken in
        return false;
    }
}

void CStCompiler::ParseAssignment(CSymbolNode* target) {
    CTypeRecord* targetType = ParseVariableAccess(target);
    if (Is(COLONEQUAL)) NextToken();
    else ReportError(41);
    CTypeRecord* valueType = ParseExpression();
    if (!AssignmentAccepts(targetType, valueType)) ReportError(66);
    if (Is(SEMICOLON)) NextToken(true, true);
    else ReportError(44);
}

// A statement that starts with a function-block instance: a call or the
// assignment of one of its inputs. The token after the name is taken in
// without being stored; the layouts put other words there.
void CStCompiler::ParseInstanceStatement(CSymbolNode* instance) {
    NextToken(false);
    if (Is(PERIOD)) {
        EmitId(instance);
        Emit(PERIOD);
        ParseFbInputAssignment(instance);
    } else if (Is(LPAREN)) {
        EmitId(m_pFbCall);
        Emit(LPAREN);
        ParseFbCall(instance);
    } else {
        ReportError(64);  // an instance alone does nothing
    }
}

// 1 (already stored), FBCALL, 9, then per parameter 1, instance, 16, 1,
// parameter, 8, the expression and the "," or ")" that ended it; then 69 and
// the instance. The ";" behind the call is taken in without being stored.
void CStCompiler::ParseFbCall(CSymbolNode* instance) {
    CSymbolNode* block = instance->m_pType->m_pOwner;
    NextToken();
    if (!Is(RPAREN)) {
        for (;;) {
            if (!Is(IDENTIFIER)) {
                ReportError(64);
                while (!Is(RPAREN) && !Is(SEMICOLON) && !IsBlockEnd(Token()) && !Is(tcELSE)) NextToken();
                break;
            }
            EmitId(instance);
            CSymbolNode* parameter = nullptr;
            for (CSymbolNode* p : NodeChain(block->m_pFirstParam))
                if (p->m_strName == m_token.name) {
                    parameter = p;
                    break;
                }
            if (parameter) {
                Emit(PERIOD);
                Emit(IDENTIFIER);
                EmitId(parameter);
            } else {
                ReportError(70);
            }
            NextToken();
            if (Is(COLONEQUAL)) NextToken();
            else ReportError(41);
            ParseExpression();
            if (!Is(COMMA)) break;
            NextToken();
        }
    }
    if (!Is(RPAREN)) {
        ReportError(48);
        Emit(tcFBCALLEND);
        EmitId(instance);
        return;
    }
    Emit(tcFBCALLEND);
    EmitId(instance);
    NextToken(false, true);
    if (Is(SEMICOLON)) {
        NextToken(true, true);
    } else {
        Emit(Token());
        ReportError(44);
    }
}

// 1, instance, 16 (stored), then 1, input, 8 and the expression; the ";" is
// left to the statement list.
void CStCompiler::ParseFbInputAssignment(CSymbolNode* instance) {
    NextToken();
    if (!Is(IDENTIFIER)) {
        ReportError(70);
        return;
    }
    CSymbolNode* input = FindMember(instance->m_pType, m_token.name);
    if (input && input->m_nKind == nkInput) EmitId(input);
    else ReportError(70);
    NextToken();
    if (Is(COLONEQUAL)) NextToken();
    else ReportError(41);
    ParseExpression();
}

// 50, 113 A, condition, 51, THEN list, [52, 113 B, ELSE list,] 54 and the
// token after it. A leads behind the token after END_IF, or behind the 52;
// B behind the token after END_IF.
void CStCompiler::ParseIf() {
    NextToken();
    CCodeBuffer::Location thenExit = OpenLocation();
    CheckBool(ParseExpression());
    if (Is(tcTHEN)) NextToken(true, true);
    else ReportError(51);
    bool closed = ParseStatementList(tcIF);
    FixLocation(thenExit);
    if (!closed && Is(tcELSE)) {
        NextToken(true, true);
        CCodeBuffer::Location elseExit = OpenLocation();
        ParseStatementList(tcIF);
        FixLocation(elseExit);
    } else if (closed && Is(tcELSE)) {
        // END_IF directly followed by the ELSE of an enclosing statement: the
        // jump past the THEN part would land on that ELSE and run it.
        ReportError(44);
    }
}

// 58, 113 X, condition, 59, list, 60 and the token after it; X leads behind
// that token.
void CStCompiler::ParseWhile() {
    NextToken();
    CCodeBuffer::Location exit = OpenLocation();
    CheckBool(ParseExpression());
    if (Is(tcDO)) NextToken(true, true);
    else ReportError(53);
    ParseStatementList(tcWHILE);
    FixLocation(exit);
}

// 65, list, 66, condition, 67 and the token after it.
void CStCompiler::ParseRepeat() {
    NextToken(true, true);
    ParseStatementList(tcREPEAT);
    CheckBool(ParseExpression());
    if (Is(tcEND_REPEAT)) NextToken(true, true);
    else ReportError(37);
}

// 61, 113 X, 1, variable, 8, start, 62, end, 59, list, 64 and the token
// after it; X leads behind that token.
void CStCompiler::ParseFor() {
    NextToken();
    CCodeBuffer::Location exit = OpenLocation();
    CTypeRecord* variableType = CTypeRecord::ErrorType();
    if (Is(IDENTIFIER)) {
        // The loop variable: a name of the POU's own table or a global.
        CSymbolNode* variable = CompilerState::Instance().m_scopes.Current()->Lookup(m_token.name);
        if (!variable) variable = m_pGlobals->Lookup(m_token.name);
        if (!variable) {
            ReportError(58);
        } else {
            EmitId(variable);
            variableType = TypeOf(variable);
            CTypeRecord* resolved = Resolve(variableType);
            if (!IsErrorType(resolved) && !IsStd(resolved, stINT) && resolved->m_nForm != tfEnumeration) {
                ReportError(67);
                variableType = CTypeRecord::ErrorType();
            }
        }
        NextToken();
    } else {
        ReportError(40);
        if (!Is(COLONEQUAL)) NextToken();  // whatever stands in the variable's place
    }
    if (Is(COLONEQUAL)) NextToken();
    else ReportError(41);
    if (!ForBoundAccepts(variableType, ParseExpression())) ReportError(67);
    if (Is(tcTO)) NextToken();
    else ReportError(52);
    if (!ForBoundAccepts(variableType, ParseExpression())) ReportError(67);
    if (Is(tcDO)) {
        NextToken(true, true);
        ParseStatementList(tcFOR);
    } else if (Is(tcBY)) {
        // A step is not supported: the FOR ends here, and the enclosing list
        // stops at the BY.
        ReportError(64);
    } else {
        ReportError(53);
        ParseStatementList(tcFOR);
    }
    FixLocation(exit);
}

// 55, 113 T, selector, 56, arms, table, [ELSE statement,] 57 and the token
// after it. T leads behind the ELSE or END_CASE that ends the arms, where the
// table starts; each arm ends with 113 X leading behind the token after
// END_CASE. Every CASE keeps its own labels and exits, so a CASE inside an
// arm builds its own table.
void CStCompiler::ParseCase() {
    NextToken();
    CCodeBuffer::Location table = OpenLocation();
    CTypeRecord* selector = ParseExpression();
    CTypeRecord* resolved = Resolve(selector);
    if (!IsErrorType(resolved) &&
        ((selector->m_nForm != tfScalar && selector->m_nForm != tfEnumeration && selector->m_nForm != tfSubrange) ||
         IsStd(resolved, stREAL))) {
        ReportError(67);
        selector = CTypeRecord::ErrorType();
    }
    static const int32_t kAfterSelector[] = {tcOF, SEMICOLON, 0};
    Synchronize(kAfterSelector, kCaseLabelStarts);
    if (Is(tcOF)) NextToken(true, true);
    else ReportError(54);
    ParsePositions();

    std::vector<CaseLabel> labels;
    std::vector<CCodeBuffer::Location> exits;
    static const int32_t kAfterLabels[] = {COLON, SEMICOLON, 0};
    while (IsCaseLabelStart(Token())) {
        size_t first = labels.size();
        ParseCaseLabel(labels, selector);
        while (Is(COMMA)) {
            NextToken(true, true);
            ParsePositions();
            if (!IsCaseLabelStart(Token())) {
                ReportError(42);
                break;
            }
            ParseCaseLabel(labels, selector);
        }
        Synchronize(kAfterLabels, kStatementStarts);
        if (Is(COLON)) NextToken(true, true);
        else ReportError(43);
        uint32_t target = m_pCode->GetEnd();  // right after the arm's first token
        for (size_t i = first; i < labels.size(); ++i) labels[i].target = target;
        // Exactly one statement: the runtime runs one and then takes the
        // arm's exit, which an empty arm would not reach.
        if (!ParseStatement() && !m_bAbort && (Is(tcELSE) || IsBlockEnd(Token()))) ReportError(64);
        exits.push_back(OpenLocation());
        while (Is(SEMICOLON)) NextToken(true, true);
        ParsePositions();
        if (IsCaseLabelStart(Token()) && m_nPrevCode != SEMICOLON) ReportError(44);
    }

    FixLocation(table);
    if (m_bEmit && !m_bAbort) {
        m_pCode->AppendRaw(static_cast<int32_t>(labels.size()));
        for (const CaseLabel& label : labels) {
            m_pCode->AppendRaw(label.low);
            m_pCode->AppendRaw(label.high);
            m_pCode->AppendRelative(label.target);
        }
    }
    if (Is(tcELSE)) {
        NextToken(true, true);
        ParseStatement();
        while (Is(SEMICOLON)) NextToken(true, true);
        ParsePositions();
    }
    if (Is(tcEND_CASE)) NextToken(true, true);
    else ReportError(39);
    for (const CCodeBuffer::Location& exit : exits) FixLocation(exit);
}

// The position blocks of the markers that stand here (in front of a
// statement, a CASE label or END_CASE) are stored with the token after them.
void CStCompiler::ParsePositions() {
    while (Is(tcPOSITION)) {
        EmitPosition();
        NextToken(true, true);
    }
}

// A label: [sign] integer [".." [sign] integer], or a BOOL constant such as
// TRUE. Its words stay in the stream; the table holds its values.
void CStCompiler::ParseCaseLabel(std::vector<CaseLabel>& labels, CTypeRecord* selector) {
    bool negative = Is(MINUS);
    bool hasSign = Is(MINUS) || Is(PLUS);
    if (hasSign) NextToken();
    CTypeRecord* labelType = CTypeRecord::ErrorType();
    int32_t low = 0;
    int32_t high = 0;
    if (Is(NUMBER)) {
        if (m_token.kind != lkInteger) ReportError(6);
        else labelType = Std(stINT);
        EmitId(LiteralNode());
        low = high = negative ? -m_token.intValue : m_token.intValue;
        NextToken();
        if (Is(DOTDOT)) {
            NextToken();
            bool negativeHigh = Is(MINUS);
            if (Is(MINUS) || Is(PLUS)) NextToken();
            if (Is(NUMBER)) {
                if (m_token.kind != lkInteger) ReportError(72);
                EmitId(LiteralNode());
                high = negativeHigh ? -m_token.intValue : m_token.intValue;
                NextToken();
                if (high < low) ReportError(10);
            } else {
                ReportError(42);
                if (!Is(COLON) && !Is(COMMA) && !Is(SEMICOLON)) NextToken();  // what stands in the bound's place
            }
        }
    } else if (Is(IDENTIFIER)) {
        CSymbolNode* name = LookupName(m_token.name);
        CTypeRecord* nameType = Resolve(TypeOf(name));
        if (!name) {
            ReportError(58);
        } else if (name->m_nKind == nkConstant && IsStd(nameType, stINT)) {
            EmitId(name);
            labelType = nameType;
            low = high = negative ? -name->m_nValue : name->m_nValue;
        } else if (name->m_nKind == nkConstant && nameType->m_nForm == tfEnumeration) {
            if (hasSign) ReportError(6);
            EmitId(name);
            labelType = nameType;
            low = high = name->m_nValue;
        } else {
            ReportError(6);
        }
        NextToken();
    } else {
        ReportError(6);  // a string is no label
        NextToken();
    }
    if (!IsErrorType(labelType) && !IsErrorType(selector) && Resolve(labelType) != Resolve(selector))
        ReportError(67);
    labels.push_back({low, high, 0});
}

}  // namespace plc
