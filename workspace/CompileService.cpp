/*
 * Runs one compile at a time and turns the compiler's symbol tables into interface lists and
 * variable rows; beside that it keeps a store of monitored values. BeginCompile must have
 * succeeded before the compile calls or WriteObjectFiles do anything, and EndCompile drops the
 * compiler and the writer. The list builders open and close a compile of their own, so while
 * another is open they hand back the list they already hold. The value store is independent of
 * compiles and guarded by m_valuesMutex.
 */
#include "workspace/CompileService.h"

#include <cstdio>
#include <cstring>

#include "compiler/CompilerErrors.h"
#include "compiler/IdCounters.h"
#include "compiler/ObjectFileWriter.h"
#include "compiler/SourceFile.h"
#include "compiler/StCompiler.h"
#include "compiler/SymbolNode.h"
#include "compiler/SymbolTable.h"
#include "compiler/TypeRecord.h"
#include "platform/Gbk.h"
#include "platform/NativePath.h"

namespace plc {

namespace {

constexpr size_t kVarTextBytes = 255;  // each text of a variable row

// A path that cannot be converted is used as given.
std::string NativeOf(const std::string& path) { return ToNativePath(path).value_or(path); }

std::string OwnerName(const CTypeRecord* type) {
    // A type's name is that of the symbol that owns its record; a type without an owner gets an
    // empty name.
    if (!type || !type->m_pOwner) return {};
    return type->m_pOwner->m_strName;
}

std::string Cut(std::string text, size_t bytes = kVarTextBytes) { return GbkTruncate(text, bytes); }

// The initial-value text by the variable's type.
std::string InitialText(const CSymbolNode& node, const CTypeRecord* type) {
    const CSymbolTable* types = CStCompiler::GetScopeTable(CStCompiler::slotTypes);
    if (!types || !type) return {};
    // Standard types are recognised by the address of their record in the current types table, so
    // this works only while that table is in place. A type that matches none of those tested gets
    // an empty text.
    auto is = [&](StandardType slot) { return types->StandardTypeRecord(slot) == type; };
    char text[400];
    if (is(stINT) || is(stDINT) || is(stSINT) || is(stBYTE) || is(stWORD) || is(stDWORD) || is(stBOOL) ||
        is(stANY_BIT)) {
        std::snprintf(text, sizeof text, "%d", node.m_initialValue.Low());
    } else if (is(stREAL) || is(stANY_NUM)) {
        std::snprintf(text, sizeof text, "%f", node.m_initialValue.AsDouble());
        // "%f" writes 1e300 with 308 characters, over the row's limit, and cutting digits would
        // change the number; "%g" gives "1e+300". The 400-byte buffer holds the longest "%f" text
        // of a double.
        if (std::strlen(text) > kVarTextBytes) std::snprintf(text, sizeof text, "%g", node.m_initialValue.AsDouble());
    } else if (is(stTIME)) {
        // The value is taken as milliseconds without decimals: 1500 becomes "T#1500ms".
        std::snprintf(text, sizeof text, "T#%.0fms", node.m_initialValue.AsDouble());
    } else {
        return {};
    }
    return text;
}

bool IsListedKind(int32_t kind) {
    switch (kind) {
        case nkGlobal: case nkExternal: case nkFunctionResult: case nkFunctionLocal: case nkFunctionInput:
        case nkInput: case nkLocal: case nkOutput: case nkTemp:
            return true;
        default:
            return false;
    }
}

}  // namespace

CCompileService::CCompileService(CIdCounters* counters, IObjectFileOutput* output)
    : m_pCounters(counters), m_pOutput(output) {}

CCompileService::~CCompileService() {
    EndCompile();
    ClearValues();
    m_functions.clear();
    m_functionBlocks.clear();
    m_variables.clear();
}

// ---- Compiles ----

bool CCompileService::BeginCompile(const std::string& outputDir, bool) {
    // The refusal leaves the compile that is already open untouched.
    if (m_pCompiler) return false;  // one compile at a time
    if (m_pCounters) m_pCounters->Reset();
    m_pCompiler = std::make_unique<CStCompiler>(m_pCounters);
    m_pWriter = std::make_unique<CObjectFileWriter>(m_pOutput);
    bool ok = m_pCompiler->Init();
    // An empty folder name skips this step; the list builders use that, as they write no object
    // files.
    if (ok && !outputDir.empty()) ok = m_pWriter->SetOutputDir(NativeOf(outputDir));
    // Tears down what was half built, so IsCompileOpen() is false after a failure and a new
    // attempt can start.
    if (!ok) EndCompile();
    return ok;
}

bool CCompileService::EndCompile() {
    // Harmless when no compile is open, which lets the destructor and a failed BeginCompile call
    // it freely.
    m_pWriter.reset();
    m_pCompiler.reset();
    return true;
}

bool CCompileService::CompileLibrary(const std::string& source, bool isFile) {
    if (!m_pCompiler) return false;
    if (!isFile) return m_pCompiler->CompileLibrary(source, false);
    if (!IsRegularSourceFile(NativeOf(source))) return CompileSourceFile(*m_pCompiler, source, true);
    return m_pCompiler->CompileLibrary(NativeOf(source), true);
}

bool CCompileService::CompileFile(const std::string& path, bool isFile) {
    if (!m_pCompiler) return false;
    if (!isFile) {
        // The outcome of an in-memory text is not returned here; an error reported by it shows in
        // the NoError() check of a later CompileText.
        m_pCompiler->CompileProgram(path, false);
        return true;
    }
    if (!IsRegularSourceFile(NativeOf(path))) return CompileSourceFile(*m_pCompiler, path, false);
    return CompileSourceFile(*m_pCompiler, NativeOf(path), false);
}

bool CCompileService::CompileText(const std::string& text, bool isFile) {
    if (!m_pCompiler) return false;
    m_pCompiler->CompileProgram(isFile ? NativeOf(text) : text, isFile);
    return NoError();
}

bool CCompileService::WriteObjectFiles() {
    if (!m_pWriter) return false;
    bool tables = m_pWriter->WriteTables();
    // The configuration is not attempted once the tables have failed.
    bool config = tables && m_pWriter->WriteConfig();
    return tables && config;
}

// ---- Interface lists ----

void CCompileService::BuildInterfaces(const CSymbolNode* node) {
    // Walks the symbol tree recursively, each node before its two subtrees. It sorts what it finds
    // by node kind, not by the list being built, so one walk can append to both m_functions and
    // m_functionBlocks.
    if (!node) return;
    if (node->m_nKind == nkFunction || node->m_nKind == nkFunctionBlock) {
        bool block = node->m_nKind == nkFunctionBlock;
        CPouInterface pou;
        pou.m_strTypeName = node->m_strName;
        pou.m_bIsFunctionBlock = block ? 1 : 0;
        for (const CSymbolNode* param : NodeChain(node->m_pFirstParam)) {
            CPouPort port;
            port.m_strName = param->m_strName;
            port.m_strType = OwnerName(param->m_pType);
            // Functions and blocks mark their inputs with different node kinds; parameters of
            // other kinds, such as locals, do not become ports.
            if (!block && param->m_nKind == nkFunctionInput) pou.m_inputs.push_back(port);
            if (block && param->m_nKind == nkInput) pou.m_inputs.push_back(port);
            if (block && param->m_nKind == nkOutput) pou.m_outputs.push_back(port);
        }
        // A function has no output parameters here; its result becomes a single port "OUT" with
        // the result type.
        if (!block) {
            CPouPort out;
            out.m_strName = "OUT";
            out.m_strType = OwnerName(node->m_pResultType);
            pou.m_outputs.push_back(out);
        }
        (block ? m_functionBlocks : m_functions).push_back(pou);
    }
    BuildInterfaces(node->m_pSmaller);
    BuildInterfaces(node->m_pGreater);
}

const std::vector<CPouInterface>& CCompileService::BuildList(int kind, std::vector<CPouInterface>& list) {
    if (!BeginCompile("")) return list;
    // Only the requested list is cleared, while BuildInterfaces may append to the other one.
    // Building the functions after the blocks would therefore wipe the functions that the block
    // build had added.
    list.clear();
    if (m_pHost)
        for (const std::string& file : m_pHost->GetPouFileList(kind)) CompileLibrary(file, true);
    // The types table is read before EndCompile releases the compiler that filled it.
    if (const CSymbolTable* types = CStCompiler::GetScopeTable(CStCompiler::slotTypes))
        BuildInterfaces(types->m_pRoot);
    EndCompile();
    return list;
}

const std::vector<CPouInterface>& CCompileService::BuildFunctionBlockList() { return BuildList(0, m_functionBlocks); }
const std::vector<CPouInterface>& CCompileService::BuildFunctionList() { return BuildList(1, m_functions); }

// ---- Variables ----

void CCompileService::ListNode(const CSymbolNode& node) {
    const CTypeRecord* type = node.m_pType;
    if (!type || type->IsError() || !IsListedKind(node.m_nKind)) return;
    // Expands one level only: P with members X and Y gives "P.X" and "P.Y", and a member that is
    // itself a structure stays one row with an empty initial value.
    if (type->m_nForm == tfStructure && type->m_pOwner) {
        for (const CSymbolNode* member : NodeChain(type->m_pOwner->m_pFirstMember))
            m_variables.push_back({Cut(node.m_strName + "." + member->m_strName), Cut(OwnerName(member->m_pType)),
                                   Cut(InitialText(*member, member->m_pType)), {}});
        return;
    }
    if (type->m_nForm == tfArray) {
        // The element type decides the format, and the node's one initial value is repeated for
        // each element. A with bounds 1 to 3 gives "A[1]", "A[2]" and "A[3]"; a low bound above
        // the high one gives no rows.
        std::string initial = Cut(InitialText(node, type->m_pElementType));
        for (int64_t i = type->m_nLow; i <= type->m_nHigh; ++i)
            m_variables.push_back(
                {Cut(node.m_strName + "[" + std::to_string(i) + "]"), Cut(OwnerName(type)), initial, {}});
        return;
    }
    m_variables.push_back({Cut(node.m_strName), Cut(OwnerName(type)), Cut(InitialText(node, type)), {}});
}

void CCompileService::ListTable(const CSymbolTable& table, bool) {
    // Rows come in the tree's pre-order, which need not be the order of declaration.
    table.ForEachPreOrder([&](const CSymbolNode& node) { ListNode(node); });
}

const std::vector<VarRecord>& CCompileService::ListVariables(const std::string& text, bool globals) {
    // A globals text of just a line break and the end mark declares nothing, so the list is
    // emptied without a compile.
    if (globals && text == std::string("\n") + kEndOfText) {
        m_variables.clear();
        return m_variables;
    }
    if (!BeginCompile("")) return m_variables;
    m_variables.clear();
    if (m_pHost) {
        // Data types come first, then the function blocks, so that both are known when the text
        // that may use them is compiled.
        for (const std::string& file : m_pHost->GetPouFileList(2)) CompileFile(file, true);
        for (const std::string& file : m_pHost->GetPouFileList(0)) CompileLibrary(file, true);
    }
    CSymbolNode* program = m_pCompiler->CompileProgram(text, false);
    if (globals) {
        // Globals are read from the shared scope table, a program's own variables from the table
        // of the node just compiled; without such a node the list stays empty.
        if (const CSymbolTable* table = CStCompiler::GetScopeTable(CStCompiler::slotGlobals)) ListTable(*table, false);
    } else if (program && program->m_pPouTable) {
        ListTable(*program->m_pPouTable, true);
    }
    EndCompile();
    return m_variables;
}

std::string CCompileService::GetDeclarationText(int nodeType, int pouId, int varClass) {
    if (!m_pHost) return {};
    std::optional<std::string> source = m_pHost->GetDeclarationSource(nodeType, pouId, varClass);
    if (!source) return {};
    // Global variables compile as they stand, while other declarations need a program around them.
    // END_PROGRAM is joined directly to the source, which must therefore end in a line break or
    // other separator.
    if (varClass == 3) return *source + kEndOfText;
    return "PROGRAM VAR_PROC_FILE_NAME\n" + *source + "END_PROGRAM\n" + kEndOfText;
}

// ---- Monitored values ----

void CCompileService::AddValues(const MonitoredValueRecord* records, int count) {
    std::lock_guard<std::mutex> lock(m_valuesMutex);
    // emplace keeps a value already stored under the same name, and the first of duplicate records
    // wins; UpdateValues overwrites instead.
    for (int i = 0; i < count; ++i) m_values.emplace(records[i].Name(), records[i]);
}

void CCompileService::UpdateValues(const MonitoredValueRecord* records, int count) {
    std::lock_guard<std::mutex> lock(m_valuesMutex);
    for (int i = 0; i < count; ++i) m_values.insert_or_assign(records[i].Name(), records[i]);
}

void CCompileService::ClearValues() {
    std::lock_guard<std::mutex> lock(m_valuesMutex);
    m_values.clear();
}

size_t CCompileService::ValueCount() const {
    std::lock_guard<std::mutex> lock(m_valuesMutex);
    return m_values.size();
}

bool CCompileService::FormatValue(const std::string& name, char* text) const {
    // Emptied first, so each failing return leaves a valid empty string.
    text[0] = '\0';
    MonitoredValueRecord record;
    {
        std::lock_guard<std::mutex> lock(m_valuesMutex);
        auto found = m_values.find(name);
        if (found == m_values.end()) return false;
        // The record is copied under the lock, so the formatting below does not hold up the thread
        // that stores values.
        record = found->second;
    }
    if (record.kind > kValueHexText) return false;
    std::string shown = record.FormatValue();
    // Cutting the digits of a long real would show a wrong magnitude, so it is written in the
    // short "%g" form instead.
    if (record.kind == kValueReal && shown.size() >= kValueTextSize) {
        char compact[64];
        std::snprintf(compact, sizeof compact, "%g", record.RealValue());
        shown = compact;
    }
    // At most 255 bytes remain, so with the NUL copied by the size() + 1 below the text fits the
    // caller's 256.
    shown = GbkTruncate(shown, kValueTextSize - 1);
    std::memcpy(text, shown.c_str(), shown.size() + 1);
    return true;
}

}  // namespace plc
