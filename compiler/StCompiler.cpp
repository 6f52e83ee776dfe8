// The compiler's frame: construction, the entry points, token intake, code
// emission, the section loop, error reports and recovery.

#include "compiler/StCompiler.h"

#include <new>

#include "compiler/CompilerErrors.h"
#include "compiler/CompilerState.h"
#include "compiler/StCompilerDetail.h"
#include "compiler/SymbolNode.h"
#include "compiler/TypeRecord.h"

namespace plc {

CStCompiler::CStCompiler(CIdCounters* counters) : m_pCounters(counters) {
    CompilerState& state = CompilerState::Instance();
    state.m_scopes.Clear();
    state.UseIdCounters(counters);
    ResetError();
}

CStCompiler::~CStCompiler() {
    m_pCode.reset();
    ResetError();
    CompilerState& state = CompilerState::Instance();
    state.m_scopes.Clear();
    if (m_pCounters && &state.IdCounters() == m_pCounters) state.UseIdCounters(nullptr);
}

bool CStCompiler::Init() {
    CScopeStack& scopes = CompilerState::Instance().m_scopes;
    scopes.Clear();
    m_bReady = false;
    try {
        m_pCode = std::make_unique<CCodeBuffer>();
    } catch (const std::bad_alloc&) {
        ReportErrorCode(1);
        return false;
    }
    if (!m_pCode->Allocate()) return false;

    // Slot k holds the table of level k - 1; the types table (slot 4) gets
    // the standard types before it is pushed, and the constants TRUE and
    // FALSE into the constants table (slot 3).
    std::unique_ptr<CSymbolTable> tables[7];
    try {
        for (int32_t level = 0; level < 7; ++level) tables[level] = std::make_unique<CSymbolTable>(level);
    } catch (const std::bad_alloc&) {
        ReportErrorCode(1);
        return false;
    }
    if (!tables[slotTypes - 1]->InitStandardTypes(*tables[slotConstants - 1])) return false;
    for (auto& table : tables) {
        if (!scopes.PushOwned(std::move(table))) {
            scopes.Clear();
            ReportErrorCode(1);
            return false;
        }
    }
    m_pGlobals = scopes.Table(slotGlobals);
    m_pConstants = scopes.Table(slotConstants);
    m_pTypes = scopes.Table(slotTypes);
    m_pPrograms = scopes.Table(slotPrograms);
    m_pFbCall = m_pTypes->Lookup("FBCALL");
    m_bReady = true;
    return true;
}

CSymbolTable* CStCompiler::GetScopeTable(int32_t slot) { return plc::GetScopeTable(slot); }

CSymbolNode* CStCompiler::LookupName(std::string_view name) { return CompilerState::Instance().m_scopes.Lookup(name); }

bool CStCompiler::Compile(const std::string& source, bool isFile) {
    CScanner scanner;
    if (!scanner.Open(source, isFile)) return false;
    m_pScanner = &scanner;
    if (m_bReady) {
        Parse();
    } else {
        ReportErrorCode(1);  // Init failed or was not called: nothing can be declared
        OutputError("\n");
    }
    m_pScanner = nullptr;
    return true;
}

bool CStCompiler::CompileLibrary(const std::string& source, bool isFile) {
    if (!Compile(source, isFile)) {
        OutputText("\n库文件 %s 没有找到！", source.c_str());
        return false;
    }
    if (!NoError()) {
        OutputError("\n分析库文件 %s 时,发现语法上的错误。", source.c_str());
        return false;
    }
    return true;
}

CSymbolNode* CStCompiler::CompileProgram(const std::string& source, bool isFile) {
    m_pLastProgram = nullptr;
    if (!Compile(source, isFile)) {
        OutputText("\n程序文件 %s 没有找到！", source.c_str());
        return nullptr;
    }
    if (NoError()) return m_pLastProgram;
    if (isFile) OutputError("\n程序文件 %s 语法有错误！", source.c_str());
    return nullptr;
}

void CStCompiler::Parse() {
    m_bEmit = false;
    m_bAbort = false;
    m_bStop = false;
    m_nNesting = 0;
    m_pendingMarkers.clear();
    NextToken();
    ParseSections();
    m_bEmit = false;
}

// The section loop: the current token selects a section, until one that
// starts none ends the loop; the rest of the source is then not read.
void CStCompiler::ParseSections() {
    for (;;) {
        uint64_t before = m_nTokens;
        switch (Token()) {
        case tcVAR_GLOBAL:
        case tcVAR_EXTERNAL:
            m_nContext = ctxGlobals;
            ParseGlobals(Is(tcVAR_GLOBAL) ? nkGlobal : nkExternal);
            break;
        case tcVAR_ACCESS:
            m_nContext = ctxAccess;
            ParseAccessPaths();
            break;
        case tcTYPE:
            m_nContext = ctxType;
            ParseTypeDeclarations();
            if (Is(tcEND_TYPE)) NextToken();
            else ReportError(23);
            break;
        case tcCONFIGURATION:
            m_nContext = ctxConfiguration;
            ParseConfiguration();
            if (Is(tcEND_CONFIGURATION)) NextToken();
            else ReportError(30);
            break;
        case tcPROGRAM:
            m_nContext = ctxProgram;
            ParsePou(tcPROGRAM);
            break;
        case tcFUNCTION:
            m_nContext = ctxFunction;
            ParsePou(tcFUNCTION);
            break;
        case tcFUNCTION_BLOCK:
            m_nContext = ctxFunctionBlock;
            ParsePou(tcFUNCTION_BLOCK);
            break;
        default:
            // Only the end of the text ends the loop quietly: a stray block
            // end in front of further sections would otherwise drop them
            // without a word.
            if (!Is(END_OF_FILE)) ReportError(3);
            return;
        }
        if (m_bStop || m_bAbort) return;
        if (m_nTokens == before) {  // a section that took in nothing would be met again
            ReportError(3);
            return;
        }
    }
}

void CStCompiler::NextToken(bool emit, bool keepMarker) {
    if (m_bAbort) {
        m_token.code = END_OF_FILE;
        return;
    }
    if (!m_pScanner) return;
    if (!m_bEmit) m_pendingMarkers.clear();
    if (m_token.code != tcPOSITION) m_nPrevCode = m_token.code;
    for (;;) {
        m_token = m_pScanner->GetToken();
        ++m_nTokens;
        if (m_token.code != tcPOSITION) break;
        // Outside a body a marker is remembered for the body that may start
        // with the next token; inside a statement it marks a continuation
        // line and is dropped, unless a statement may start here. In an
        // instruction list it starts the next line, whose parser stores it
        // behind the line's label.
        if (!m_bEmit) {
            m_pendingMarkers.push_back({m_pScanner->GetLine(), m_pScanner->GetPosition()});
            continue;
        }
        if (m_bIlBody) return;
        if (keepMarker) break;
    }
    if (emit) Emit(m_token.code);
}

void CStCompiler::Abort() {
    m_bAbort = true;
    m_token.code = END_OF_FILE;
}

void CStCompiler::Emit(int32_t word) {
    if (m_bEmit && !m_bAbort) m_pCode->Append(word);
}

void CStCompiler::EmitId(const CSymbolNode* node) {
    if (m_bEmit && !m_bAbort) m_pCode->AppendId(node);
}

void CStCompiler::EmitLineMarker() {
    if (m_bEmit && !m_bAbort) m_pCode->InsertLineMarker(m_pScanner->GetLine());
}

void CStCompiler::EmitPosition() {
    if (m_bEmit && !m_bAbort) m_pCode->AppendPositionBlock(m_pScanner->GetPosition());
}

// Heads a line with the markers that stood in front of its first token,
// before that token is stored: 112 with the first marker's line, then 106
// and the block of each marker in turn.
void CStCompiler::EmitMarkers(const std::vector<PendingMarker>& markers) {
    if (!m_bEmit || m_bAbort) return;
    for (size_t i = 0; i < markers.size(); ++i) {
        m_pCode->Append(tcPOSITION);
        if (i == 0) m_pCode->InsertLineMarker(markers[i].line);
        m_pCode->AppendPositionBlock(markers[i].position);
    }
}

CCodeBuffer::Location CStCompiler::OpenLocation() {
    if (!m_bEmit || m_bAbort) return std::nullopt;
    return m_pCode->InsertLocationMarker();
}

void CStCompiler::FixLocation(CCodeBuffer::Location location) {
    if (m_bEmit && !m_bAbort) m_pCode->FixUp(location);
}

void CStCompiler::ReportError(int32_t code) {
    if (m_bAbort) return;  // nothing more is read, so nothing more is wrong
    int32_t line = m_pScanner ? m_pScanner->GetLine() : 0;
    const char* name = m_token.name.c_str();
    const char* pou = m_strPouName.c_str();
    switch (m_nContext) {
    case ctxGlobals:
        OutputError("错误：全局变量表(第 %d 行)，标示符 %s，", line, name);
        break;
    case ctxType:
        OutputError("错误：类型定义 %s (第 %d 行)，标示符 %s，", pou, line, name);
        break;
    case ctxFunction:
        OutputError("错误：功能定义 %s (第 %d 行)，标示符 %s，", pou, line, name);
        break;
    case ctxFunctionBlock:
        OutputError("错误：功能块定义 %s (第 %d 行)，标示符 %s，", pou, line, name);
        break;
    case ctxProgram:
        if (m_pScanner && m_pScanner->IsMarked())
            OutputError("错误：程序 %s ，代码表(第 %d 行)，标示符 %s，", pou, line, name);
        else
            OutputError("错误：程序 %s ，变量表(第 %d 行)，标示符 %s，", pou, line + 1, name);
        break;
    default:  // VAR_ACCESS and CONFIGURATION have no context line
        break;
    }
    ReportErrorCode(code);
    OutputError("\n");
}

void CStCompiler::Synchronize(const int32_t* list1, const int32_t* list2, const int32_t* list3) {
    auto inLists = [&](int32_t code) {
        return InCodeList(list1, code) || InCodeList(list2, code) || InCodeList(list3, code);
    };
    if (m_bAbort || inLists(Token())) return;
    ReportError(Is(END_OF_FILE) ? 64 : 63);
    while (!inLists(Token()) && !Is(END_OF_FILE)) NextToken();
}

}  // namespace plc
