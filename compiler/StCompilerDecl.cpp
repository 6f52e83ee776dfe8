// Declarations: global variables, access paths, data types, configurations,
// the headers and variable sections of PROGRAM, FUNCTION and FUNCTION_BLOCK,
// initial values, and the frame of a POU body.

#include <algorithm>
#include <limits>
#include <new>

#include "compiler/CompilerErrors.h"
#include "compiler/CompilerState.h"
#include "compiler/StCompiler.h"
#include "compiler/StCompilerDetail.h"
#include "compiler/SymbolNode.h"
#include "compiler/TypeRecord.h"
#include "platform/Gbk.h"

namespace plc {
namespace {

constexpr int32_t kFirstFrameCell = 5;  // cells 0 to 4 of a call frame are the frame itself

int32_t ClampCells(int64_t cells) {
    return static_cast<int32_t>(std::clamp<int64_t>(cells, 0, std::numeric_limits<int32_t>::max()));
}

CScopeStack& Scopes() { return CompilerState::Instance().m_scopes; }

}  // namespace

// The chains and cell counters of the variable sections of one POU.
struct CStCompiler::SectionState {
    CSymbolNode* pou;
    CSymbolTable* table;
    bool isFunction;
    int64_t instanceCells = 0;          // PROGRAM, FUNCTION_BLOCK: inputs, outputs and VAR, from 0
    int64_t tempCells = kFirstFrameCell;  // their VAR_TEMP, from 5
    CSymbolNode* lastParam = nullptr;
    CSymbolNode* lastLocal = nullptr;
};

// ---------------------------------------------------------------------------
// Global variables and access paths

void CStCompiler::ParseGlobals(int32_t kind) {
    for (;;) {
        NextToken();
        if (!Is(IDENTIFIER)) break;
        std::string name = GbkTruncate(m_token.name, kMaxMessageName);
        NextToken();
        if (!Is(COLON)) {
            ReportError(45);
            NextToken();
            return;
        }
        NextToken();
        CSymbolNode* node = m_pGlobals->Enter(name);
        if (!node) return;
        node->m_bGlobal = true;
        node->m_nKind = kind;
        // The type is any name some scope knows, normally a type name;
        // anything else ends the section and leaves the token to the loop.
        CSymbolNode* typeName = Is(IDENTIFIER) ? LookupName(m_token.name) : nullptr;
        if (!typeName) return;
        node->m_pType = TypeOf(typeName);
        NextToken();
        if (Is(COLONEQUAL)) {
            NextToken();
            node->m_initialValue = ParseGlobalValue(node->m_pType);
            NextToken();
        }
        node->m_nValue = m_nNextGlobalCell;
        m_nNextGlobalCell = ClampCells(int64_t{m_nNextGlobalCell} + TypeOf(node)->m_nCells);
        // The token after the declaration (normally ";") is passed over unread.
    }
    if (Is(tcEND_VAR)) NextToken();
    else ReportError(21);
}

RecordValue CStCompiler::ParseGlobalValue(CTypeRecord* type) {
    if (Is(NUMBER)) {
        if (m_token.kind == lkInteger || m_token.kind == lkBased) return StoreNumber(type, false, 0, m_token.intValue, false);
        return StoreNumber(type, true, m_token.realValue, 0, false);
    }
    if (Is(IDENTIFIER)) {
        CSymbolNode* name = LookupName(m_token.name);
        int32_t value = 0;
        if (!name) ReportError(42);
        else if (!IsStd(Resolve(type), stBOOL)) ReportError(60);
        else if (!BoolConstantValue(name, value)) ReportError(74);
        else return StoreNumber(type, false, 0, value, false);
    }
    return RecordValue{};  // no sign is accepted: the value stays 0
}

void CStCompiler::ParseAccessPaths() {
    NextToken();
    while (Is(IDENTIFIER)) {
        if (m_pPrograms->Lookup(m_token.name)) {
            m_pPrograms->Enter(m_token.name);  // the duplicate line and error 59
            return;
        }
        CSymbolNode* node = m_pPrograms->Insert(m_token.name);
        if (!node) return;
        node->m_nKind = nkAccessPath;
        NextToken();
        if (Is(tcAT)) NextToken();
        else ReportError(55);
        if (Is(tcZELVANE2K)) NextToken();
        else ReportError(65);
        if (Is(PERIOD)) NextToken();
        else ReportError(56);
        if (Is(IDENTIFIER)) NextToken();  // the path name is not kept
        else ReportError(40);
        if (Is(COLON)) NextToken();
        else ReportError(43);
        node->m_pType = ParseNamedType();
        if (!node->m_pType) ReportError(40);
        if (Is(tcREAD_ONLY) || Is(tcREAD_WRITE)) NextToken();
        if (Is(SEMICOLON)) NextToken();
    }
    // The section ends at the first token that starts no entry: END_VAR is
    // taken in; anything else is an error and stays for the section loop.
    if (Is(tcEND_VAR)) NextToken();
    else ReportError(21);
}

// ---------------------------------------------------------------------------
// Data types

void CStCompiler::ParseTypeDeclarations() {
    NextToken();
    while (Is(IDENTIFIER)) {
        std::string name = m_token.name;
        m_strPouName = GbkTruncate(name, kMaxMessageName);
        CSymbolNode* node = EnterOrDetach(m_pTypes, name, nkTypeName, false);
        if (!node) return;
        NextToken();
        if (Is(COLON)) NextToken();
        else ReportError(43);
        bool nameOrSubrange = Is(IDENTIFIER) || Is(NUMBER) || Is(STRING) || Is(MINUS) || Is(PLUS);
        CTypeRecord* type = ParseTypeSpec(node, true);
        if (!type->m_pOwner && !IsErrorType(type) && type->m_nForm != tfSubrange) type->m_pOwner = node;
        node->m_nKind = nkTypeName;
        node->m_pType = type;
        if (nameOrSubrange) {
            // A data type is an ARRAY or a STRUCT; an alias or a subrange is
            // not declared by this compiler. Its last token is taken in, so
            // that the next declaration is read as such.
            ReportError(71);
            NextToken();
        }
        if (Is(SEMICOLON)) NextToken();
        else if (IsDeclarationStart(Token()) || IsStatementStart(Token())) ReportError(44);
    }
}

// A type given by its name, taken in; none when the token is no name.
CTypeRecord* CStCompiler::ParseNamedType() {
    if (!Is(IDENTIFIER)) return nullptr;
    CTypeRecord* type = LookupTypeName(m_token.name);
    NextToken();
    return type;
}

CTypeRecord* CStCompiler::LookupTypeName(const std::string& name) {
    CSymbolNode* node = m_pTypes->Lookup(name);
    if (node && node->m_pType &&
        (node->m_nKind == nkTypeName || node->m_nKind == nkFunction || node->m_nKind == nkFunctionBlock))
        return node->m_pType;
    ReportError(60);
    return CTypeRecord::ErrorType();
}

// The current token selects the type. A name or a subrange leaves the
// current token on its last token; an array or a structure leaves it after.
CTypeRecord* CStCompiler::ParseTypeSpec(CSymbolNode* adopter, bool inTypeDeclaration) {
    switch (Token()) {
    case IDENTIFIER:
        return LookupTypeName(m_token.name);
    case NUMBER:
    case STRING:
    case MINUS:
    case PLUS:
        return ParseSubrange(adopter);
    case tcARRAY:
        return ParseArray(adopter);
    case tcSTRUCT:
        if (inTypeDeclaration) return ParseStructure(adopter);
        break;
    case LPAREN:  // enumerations are not supported
        return CTypeRecord::ErrorType();
    default:
        break;
    }
    ReportError(71);
    return CTypeRecord::ErrorType();
}

// The type of a variable or member: a type name or a subrange; the current
// token is left after it. An inline ARRAY or STRUCT is refused and passed
// over.
CTypeRecord* CStCompiler::ParseVarType(CSymbolNode* adopter) {
    if (Is(tcARRAY) || Is(tcSTRUCT)) {
        ReportError(71);
        SkipUnsupportedType(Is(tcSTRUCT));
        return CTypeRecord::ErrorType();
    }
    if (!Is(IDENTIFIER) && !Is(NUMBER) && !Is(STRING) && !Is(MINUS) && !Is(PLUS) && !Is(LPAREN)) {
        ReportError(71);
        return CTypeRecord::ErrorType();
    }
    CTypeRecord* type = ParseTypeSpec(adopter, false);
    NextToken();
    return type;
}

void CStCompiler::SkipUnsupportedType(bool structure) {
    if (structure) {
        while (!Is(tcEND_STRUCT) && !Is(tcEND_VAR) && !Is(END_OF_FILE)) NextToken();
        if (Is(tcEND_STRUCT)) NextToken();
        return;
    }
    while (!Is(SEMICOLON) && !Is(COLONEQUAL) && !Is(tcEND_VAR) && !Is(END_OF_FILE)) NextToken();
}

CTypeRecord* CStCompiler::ParseSubrange(CSymbolNode* adopter) {
    CTypeRecord* type = adopter->AdoptType(NewTypeRecord(tfSubrange));
    if (!type) return CTypeRecord::ErrorType();
    type->m_pBaseType = Std(stINT);
    type->m_nSize = 4;
    type->m_nCells = 1;
    int32_t low = 0;
    int32_t high = 0;
    bool valid = ParseBound(low);
    NextToken();
    static const int32_t kAfterLow[] = {DOTDOT, IDENTIFIER, PLUS, MINUS, NUMBER, STRING, SEMICOLON, END_OF_FILE, 0};
    Synchronize(kAfterLow);
    if (Is(DOTDOT)) NextToken();
    else ReportError(57);
    valid = ParseBound(high) && valid;
    if (valid && high < low) ReportError(10);
    type->m_nLow = low;
    type->m_nHigh = high;
    return type;
}

// An optional sign and an integer literal; the current token is left on the
// literal.
bool CStCompiler::ParseBound(int32_t& value) {
    bool negative = Is(MINUS);
    if (Is(MINUS) || Is(PLUS)) NextToken();
    if (Is(NUMBER) && m_token.kind == lkInteger) {
        value = negative ? -m_token.intValue : m_token.intValue;
        return true;
    }
    ReportError(Is(NUMBER) || Is(STRING) ? 72 : 42);
    return false;
}

CTypeRecord* CStCompiler::ParseArray(CSymbolNode* adopter) {
    NextToken();
    if (Is(LBRACKET)) NextToken();
    else ReportError(49);
    std::vector<CTypeRecord*> dimensions;
    static const int32_t kAfterDimension[] = {COMMA, RBRACKET, tcOF, SEMICOLON, END_OF_FILE, 0};
    for (;;) {
        CTypeRecord* dimension = adopter->AdoptType(NewTypeRecord(tfArray));
        if (!dimension) return CTypeRecord::ErrorType();
        if (Is(NUMBER) || Is(STRING) || Is(MINUS) || Is(PLUS)) {
            CTypeRecord* index = ParseSubrange(adopter);
            dimension->m_pIndexType = index;
            dimension->m_nLow = index->m_nLow;
            dimension->m_nHigh = index->m_nHigh;
            dimension->m_nCount = ClampCells(int64_t{index->m_nHigh} - index->m_nLow + 1);
            NextToken();
        } else {
            ReportError(11);
            dimension->m_nForm = tfError;
            dimension->m_pIndexType = CTypeRecord::ErrorType();
        }
        dimensions.push_back(dimension);
        Synchronize(kAfterDimension);
        if (!Is(COMMA)) break;
        NextToken();
    }
    if (Is(RBRACKET)) NextToken();
    else ReportError(50);
    static const int32_t kAfterIndices[] = {tcOF, IDENTIFIER, LPAREN, tcARRAY, tcSTRUCT, PLUS, MINUS,
                                            NUMBER, STRING, SEMICOLON, END_OF_FILE, 0};
    Synchronize(kAfterIndices, kDeclarationStarts, kStatementStarts);
    if (Is(tcOF)) NextToken();
    else ReportError(54);
    CTypeRecord* element = ParseNamedType();
    if (!element) {
        ReportError(71);
        element = CTypeRecord::ErrorType();
    }
    // From the innermost dimension out: each dimension holds its elements one
    // after the other, each element with all of its cells, so no variable
    // overlaps the next one whatever the element type.
    for (size_t i = dimensions.size(); i-- > 0;) {
        CTypeRecord* dimension = dimensions[i];
        dimension->m_pElementType = element;
        int64_t size = int64_t{dimension->m_nCount} * element->m_nSize;
        int64_t cells = int64_t{dimension->m_nCount} * element->m_nCells;
        if (size > std::numeric_limits<int32_t>::max() || cells > std::numeric_limits<int32_t>::max())
            ReportError(71);
        dimension->m_nSize = ClampCells(size);
        dimension->m_nCells = ClampCells(cells);
        element = dimension;
    }
    return dimensions.front();
}

CTypeRecord* CStCompiler::ParseStructure(CSymbolNode* typeName) {
    CTypeRecord* type = typeName->NewOwnedType(tfStructure);
    if (!type) return CTypeRecord::ErrorType();
    try {
        typeName->m_pMemberTable = std::make_unique<CSymbolTable>(4);
    } catch (const std::bad_alloc&) {
        ReportErrorCode(1);
        return CTypeRecord::ErrorType();
    }
    CSymbolTable* members = typeName->m_pMemberTable.get();
    NextToken();
    int64_t cells = 0;
    int64_t size = 0;
    CSymbolNode* last = nullptr;
    while (Is(IDENTIFIER)) {
        std::vector<CSymbolNode*> names = ParseNameList(members);
        if (Is(COLON)) NextToken();
        else ReportError(43);
        CTypeRecord* memberType = ParseVarType(typeName);
        RecordValue init;
        if (Is(COLONEQUAL)) {
            NextToken();
            init = ParseMemberValue(memberType);
            NextToken();
        }
        if (Is(SEMICOLON)) NextToken();
        else ReportError(44);
        for (CSymbolNode* member : names) {
            if (!member) continue;
            member->m_nKind = nkMember;
            member->m_pType = memberType;
            member->m_initialValue = init;
            member->m_nValue = ClampCells(cells);
            cells += memberType->m_nCells;
            size += memberType->m_nSize;
            (last ? last->m_pNext : typeName->m_pFirstMember) = member;
            last = member;
        }
    }
    if (Is(tcEND_STRUCT)) NextToken();
    else ReportError(20);
    type->m_nCells = ClampCells(cells);
    type->m_nSize = ClampCells(size);
    return type;
}

RecordValue CStCompiler::ParseMemberValue(CTypeRecord* type) {
    if (Is(NUMBER)) {
        if (m_token.kind == lkInteger || m_token.kind == lkBased) return StoreNumber(type, false, 0, m_token.intValue, false);
        return StoreNumber(type, true, m_token.realValue, 0, false);
    }
    CSymbolNode* name = Is(IDENTIFIER) ? LookupName(m_token.name) : nullptr;
    int32_t value = 0;
    if (!name) ReportError(42);
    else if (!BoolConstantValue(name, value)) ReportError(74);
    else return StoreNumber(type, false, 0, value, false);
    return RecordValue{};
}

// ---------------------------------------------------------------------------
// Initial values

// A literal's value in the storage form of the declared type: a double for
// REAL and TIME, 0 or 1 for BOOL, a 32-bit integer for every other type.
RecordValue CStCompiler::StoreNumber(CTypeRecord* type, bool isReal, double real, int64_t integer, bool checkRange) {
    RecordValue out;
    CTypeRecord* storage = Resolve(type);
    if (IsStd(storage, stREAL) || IsStd(storage, stTIME)) {
        double value = isReal ? real : static_cast<double>(integer);
        if (checkRange && IsStd(type, stREAL) && !(value >= -1.7e308 && value <= 1.7e308)) {
            ReportError(47);
            return out;
        }
        out.SetDouble(value);
        return out;
    }
    int64_t value = integer;
    if (isReal) {
        // Truncated toward zero; a value that no 32-bit integer holds fits
        // no type stored as one.
        if (!(real > -2147483649.0 && real < 2147483648.0)) {
            ReportError(47);
            return out;
        }
        value = static_cast<int64_t>(real);
    }
    bool fits = value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
    if (fits && checkRange) {
        // The ranges of the type named by the type's owner; a subrange has
        // no owner and takes anything.
        if (IsStd(type, stINT)) fits = value >= -32768 && value <= 32767;
        else if (IsStd(type, stSINT)) fits = value >= -128 && value <= 127;
        else if (IsStd(type, stBYTE)) fits = value <= 255;
        else if (IsStd(type, stWORD)) fits = value >= 0 && value <= 65535;
    }
    if (!fits) {
        ReportError(47);
        return out;
    }
    if (IsStd(storage, stBOOL)) out.SetBool(value != 0);
    else out.SetInt(static_cast<int32_t>(value));
    return out;
}

// TRUE, FALSE: a constant of type BOOL and its value.
bool CStCompiler::BoolConstantValue(const CSymbolNode* name, int32_t& value) const {
    if (name->m_nKind != nkConstant || !IsStd(Resolve(TypeOf(name)), stBOOL)) return false;
    value = name->m_nValue;
    return true;
}

RecordValue CStCompiler::ParseInitialValue(CTypeRecord* type) {
    bool negative = Is(MINUS);
    if (Is(MINUS) || Is(PLUS)) NextToken();
    if (Is(NUMBER)) {
        switch (m_token.kind) {
        case lkInteger:
        case lkBased:
            return StoreNumber(type, false, 0, negative ? -int64_t{m_token.intValue} : m_token.intValue, true);
        case lkDuration:  // a sign is ignored
            return StoreNumber(type, true, m_token.realValue, 0, true);
        default:
            return StoreNumber(type, true, negative ? -m_token.realValue : m_token.realValue, 0, true);
        }
    }
    if (Is(IDENTIFIER)) {
        CSymbolNode* name = LookupName(m_token.name);
        int32_t value = 0;
        if (!name) {
            ReportError(42);
        } else if (IsStd(Resolve(TypeOf(name)), stBOOL)) {
            if (IsStd(Resolve(type), stBOOL) && BoolConstantValue(name, value)) return StoreNumber(type, false, 0, value, true);
            ReportError(74);
        }
        return RecordValue{};  // a name of another type is ignored
    }
    if (!Is(STRING)) ReportError(42);  // a string is ignored
    return RecordValue{};
}

// ---------------------------------------------------------------------------
// Configurations

void CStCompiler::ParseConfiguration() {
    NextToken();
    if (!Is(IDENTIFIER)) {
        ReportError(40);
        return;
    }
    m_strPouName = GbkTruncate(m_token.name, kMaxMessageName);
    CSymbolNode* configuration = EnterOrDetach(Scopes().Current(), m_token.name, nkConfiguration, true);
    if (!configuration) return;
    configuration->m_nKind = nkConfiguration;
    int pushed = PushPouTable(configuration) ? 1 : 0;
    NextToken();
    if (Is(tcRESOURCE)) NextToken();
    else ReportError(31);
    CSymbolNode* owner = configuration;
    if (Is(IDENTIFIER)) {
        if (CSymbolNode* resource = EnterOrDetach(Scopes().Current(), m_token.name, nkConfiguration, true)) {
            resource->m_nKind = nkConfiguration;
            owner = resource;
            pushed += PushPouTable(resource) ? 1 : 0;
        }
        NextToken();
    } else {
        ReportError(40);
    }
    if (ParsePouSections(owner, false) && IsStatementStart(Token())) ParseStatementList(tcCONFIGURATION);
    if (Is(tcEND_RESOURCE)) NextToken();
    // What follows the configuration is declared at the top level again.
    for (; pushed > 0; --pushed) Scopes().Pop();
}

// ---------------------------------------------------------------------------
// POUs

// The node a declaration goes into. A name that the table holds already
// reports error 59; a POU of the same kind is compiled again into its node,
// anything else into a node of no table, so that the first declaration keeps
// its meaning.
CSymbolNode* CStCompiler::EnterOrDetach(CSymbolTable* table, const std::string& name, int32_t kind, bool reuse) {
    CSymbolNode* existing = table->Lookup(name);
    if (!existing) return table->Insert(name);
    table->Enter(name);  // the duplicate line and error 59
    if (reuse && existing->m_nKind == kind) {
        ResetPou(existing);
        return existing;
    }
    try {
        m_detachedNodes.push_back(
            std::make_unique<CSymbolNode>(name, CompilerState::Instance().IdCounters().TakeSymbolId()));
    } catch (const std::bad_alloc&) {
        ReportErrorCode(1);
        return nullptr;
    }
    CSymbolNode* node = m_detachedNodes.back().get();
    node->m_nLevel = table->m_nLevel;
    return node;
}

// A POU compiled again: its old table and code are kept alive until the
// compile ends (other declarations may still refer to them).
void CStCompiler::ResetPou(CSymbolNode* pou) {
    if (pou->m_pPouTable) m_retiredTables.push_back(std::move(pou->m_pPouTable));
    pou->m_code.clear();
    pou->m_bInstructionList = false;
    pou->m_nParamCount = 0;
    pou->m_nParamCells = 0;
    pou->m_pFirstParam = nullptr;
    pou->m_pFirstLocal = nullptr;
    pou->m_pResultType = nullptr;
}

bool CStCompiler::PushPouTable(CSymbolNode* pou) {
    try {
        pou->m_pPouTable = std::make_unique<CSymbolTable>(Scopes().Depth());
    } catch (const std::bad_alloc&) {
        ReportErrorCode(1);
        return false;
    }
    return Scopes().Push(pou->m_pPouTable.get());
}

CSymbolNode* CStCompiler::EnterPou(TokenCode opener, const std::string& name) {
    bool isProgram = opener == tcPROGRAM;
    int32_t kind = isProgram ? nkProgram : opener == tcFUNCTION ? nkFunction : nkFunctionBlock;
    // A PROGRAM and a FUNCTION or FUNCTION_BLOCK of one name would write the
    // same object files, so the name may stand for only one of them.
    CSymbolNode* other = (isProgram ? m_pTypes : m_pPrograms)->Lookup(name);
    if (other && (isProgram ? other->m_nKind == nkFunction || other->m_nKind == nkFunctionBlock
                            : other->m_nKind == nkProgram)) {
        OutputError("\n %s 名称", name.c_str());
        ReportErrorCode(59);
    }
    CSymbolNode* pou = EnterOrDetach(isProgram ? Scopes().Current() : m_pTypes, name, kind, true);
    if (!pou) return nullptr;
    pou->m_nKind = kind;
    pou->m_nLevel = Scopes().Depth();
    CTypeRecord* type = pou->NewOwnedType(isProgram || kind == nkFunctionBlock ? tfPou : tfFunction);
    pou->m_pType = type ? type : CTypeRecord::ErrorType();
    return pou;
}

void CStCompiler::ParsePou(TokenCode opener) {
    NextToken();
    if (!Is(IDENTIFIER)) {  // without a name the POU is dropped
        ReportError(40);
        return;
    }
    std::string name = m_token.name;
    m_strPouName = GbkTruncate(name, kMaxMessageName);
    CSymbolNode* pou = EnterPou(opener, name);
    if (!pou) return;
    NextToken();

    static const int32_t kAfterProgram[] = {tcVAR, tcVAR_INPUT, tcVAR_OUTPUT, tcVAR_IN_OUT, tcVAR_TEMP,
                                            tcEND_PROGRAM, END_OF_FILE, 0};
    static const int32_t kAfterFunction[] = {tcVAR, tcVAR_INPUT, tcVAR_OUTPUT, tcVAR_IN_OUT,
                                             tcEND_FUNCTION, END_OF_FILE, 0};
    static const int32_t kAfterFunctionBlock[] = {tcVAR, tcVAR_INPUT, tcVAR_OUTPUT, tcVAR_IN_OUT, tcVAR_TEMP,
                                                  tcEND_FUNCTION_BLOCK, END_OF_FILE, 0};
    static const int32_t kAfterHeader[] = {tcVAR, tcVAR_INPUT, tcVAR_OUTPUT, tcVAR_IN_OUT, tcVAR_TEMP,
                                           tcEND_PROGRAM, tcEND_FUNCTION, tcEND_FUNCTION_BLOCK, END_OF_FILE, 0};
    bool isFunction = opener == tcFUNCTION;
    if (isFunction) {
        if (Is(COLON)) NextToken();
        else ReportError(43);
        CTypeRecord* result = ParseNamedType();
        if (IsErrorType(result)) ReportError(27);
        if (!result) result = CTypeRecord::ErrorType();
        pou->m_pResultType = result;
        Synchronize(kAfterFunction, kDeclarationStarts, kStatementStarts);
    } else {
        Synchronize(opener == tcPROGRAM ? kAfterProgram : kAfterFunctionBlock, kDeclarationStarts, kStatementStarts);
    }

    bool pushed = PushPouTable(pou);
    if (isFunction && pou->m_pPouTable) {
        // The function's result variable, named like the function.
        if (CSymbolNode* result = pou->m_pPouTable->Insert(name)) {
            result->m_nKind = nkFunctionResult;
            result->m_nValue = 0;
            result->m_pType = pou->m_pResultType;
        }
    }
    Synchronize(kAfterHeader, kDeclarationStarts, kStatementStarts);
    if (pou->m_pPouTable && ParsePouSections(pou, isFunction)) ParsePouBody(pou, opener);
    EndPou(pou, pushed);
}

bool CStCompiler::ParsePouSections(CSymbolNode* pou, bool isFunction) {
    SectionState state{pou, pou->m_pPouTable.get(), isFunction};
    while (IsDeclarationStart(Token())) {
        int32_t kind = -1;
        switch (Token()) {
        case tcVAR_INPUT:
            kind = isFunction ? nkFunctionInput : nkInput;
            break;
        case tcVAR:
            kind = isFunction ? nkFunctionLocal : nkLocal;
            break;
        case tcVAR_OUTPUT:
            if (!isFunction) kind = nkOutput;
            break;
        case tcVAR_TEMP:
            if (!isFunction) kind = nkTemp;
            break;
        default:  // VAR_IN_OUT, CONSTANT, TYPE, FUNCTION, FUNCTION_BLOCK
            break;
        }
        if (kind < 0) {
            // A section this compiler does not support: the compile reads no
            // further rather than wait for a section it would never take in.
            ReportError(3);
            m_bStop = true;
            return false;
        }
        bool isVar = Is(tcVAR);
        NextToken();
        if (isVar && Is(tcAT)) NextToken();
        ParseVarDeclarations(state, kind);
        if (Is(tcEND_VAR)) NextToken();
        else ReportError(21);
    }
    if (isFunction) {
        // The arguments follow the call frame directly, so the inputs take
        // the first cells whatever the order of the sections.
        int64_t cell = kFirstFrameCell;
        for (CSymbolNode* input : NodeChain(pou->m_pFirstParam)) {
            input->m_nValue = ClampCells(cell);
            cell += TypeOf(input)->m_nCells;
        }
        pou->m_nParamCells = ClampCells(cell);
        for (CSymbolNode* local : NodeChain(pou->m_pFirstLocal)) {
            local->m_nValue = ClampCells(cell);
            cell += TypeOf(local)->m_nCells;
        }
    }
    return true;
}

void CStCompiler::ParseVarDeclarations(SectionState& state, int32_t kind) {
    while (Is(IDENTIFIER)) {
        std::vector<CSymbolNode*> names = ParseNameList(state.table);
        if (Is(COLON)) NextToken();
        else ReportError(43);
        CTypeRecord* type = ParseVarType(state.pou);
        RecordValue init;
        if (Is(COLONEQUAL)) {
            NextToken();
            init = ParseInitialValue(type);
            NextToken();
            if (!Is(SEMICOLON)) ReportError(44);
        } else if (!Is(SEMICOLON)) {
            ReportError(64);
        }
        while (Is(SEMICOLON)) NextToken();

        bool isInstance = type->m_pOwner && type->m_pOwner->m_nKind == nkFunctionBlock;
        if (isInstance && (kind == nkInput || kind == nkOutput || kind == nkFunctionInput)) {
            ReportError(73);
        } else if (kind == nkFunctionInput && (type->m_nForm == tfArray || type->m_nForm == tfStructure)) {
            // A function receives one cell per argument.
            ReportError(71);
        }
        for (CSymbolNode* node : names)
            if (node) Declare(state, node, kind, type, init);
    }
}

void CStCompiler::Declare(SectionState& state, CSymbolNode* node, int32_t kind, CTypeRecord* type,
                          const RecordValue& init) {
    node->m_nKind = kind;
    node->m_pType = type;
    node->m_initialValue = init;
    CSymbolNode* pou = state.pou;
    bool isParam = kind == nkInput || kind == nkOutput || kind == nkLocal || kind == nkFunctionInput;
    if (isParam) {
        (state.lastParam ? state.lastParam->m_pNext : pou->m_pFirstParam) = node;
        state.lastParam = node;
        ++pou->m_nParamCount;
    } else {
        (state.lastLocal ? state.lastLocal->m_pNext : pou->m_pFirstLocal) = node;
        state.lastLocal = node;
    }
    if (state.isFunction) return;  // a function's cells are counted when its sections end
    int64_t& counter = kind == nkTemp ? state.tempCells : state.instanceCells;
    node->m_nValue = ClampCells(counter);
    counter += type->m_nCells;
    if (isParam) {
        pou->m_nParamCells = ClampCells(state.instanceCells);
        if (!IsErrorType(pou->m_pType)) pou->m_pType->m_nCells = pou->m_nParamCells;  // a configuration has none
    }
}

std::vector<CSymbolNode*> CStCompiler::ParseNameList(CSymbolTable* table) {
    std::vector<CSymbolNode*> names;
    for (;;) {
        // A name declared twice keeps its first declaration.
        bool known = table->Lookup(m_token.name) != nullptr;
        CSymbolNode* node = table->Enter(m_token.name);
        names.push_back(known ? nullptr : node);
        NextToken();
        if (Is(COMMA)) {
            NextToken();
            if (Is(IDENTIFIER)) continue;
            ReportError(40);
            break;
        }
        if (!Is(IDENTIFIER)) break;
        ReportError(45);
    }
    return names;
}

// ---------------------------------------------------------------------------
// POU bodies

void CStCompiler::ParsePouBody(CSymbolNode* pou, TokenCode opener) {
    // The body's first token was taken in while nothing was stored; the
    // position markers in front of it head the first statement.
    m_bEmit = true;
    bool headDone = !m_pendingMarkers.empty();
    EmitMarkers(m_pendingMarkers);
    m_pendingMarkers.clear();
    Emit(Token());
    if (opener != tcFUNCTION && Is(tcLD)) {
        pou->m_bInstructionList = true;
        ParseInstructionList(pou, headDone);
    } else if (ParseStatementList(opener, headDone) && m_nLastCloser == END_OF_FILE && !m_bAbort) {
        // The text ended inside the body: what was cut off is missing.
        ReportMissingCloser(opener);
    }
    m_bEmit = false;
}

void CStCompiler::EndPou(CSymbolNode* pou, bool pushed) {
    m_bEmit = false;
    if (std::optional<std::vector<uint8_t>> code = m_pCode->Extract()) pou->m_code = std::move(*code);
    if (pou->m_nKind == nkProgram) m_pLastProgram = pou;
    if (pushed) Scopes().Pop();
}

}  // namespace plc
