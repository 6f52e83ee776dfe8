#pragma once
// The one door from the workbench to the compiler: it opens and closes a
// compile, compiles files and in-memory texts, writes the object files,
// builds the interface lists of functions and function blocks, lists a
// POU's variables with their initial values, fetches a declaration text, and
// keeps the store of monitored values that the communication client fills
// from the runtime's notifications (it is the client's notification sink).
//
// Compiles run on the user-interface thread; the compiler's lines go to the
// output sink bound to the compiler (the message window). One compile is open
// at a time. The value store is filled on the loop's thread and read by the
// editors; it is guarded so that any thread may read it.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/MonitoredValueRecord.h"
#include "link/NotificationSink.h"
#include "workspace/PouInterface.h"

namespace plc {

class CIdCounters;
class CObjectFileWriter;
class CStCompiler;
class CSymbolNode;
class CSymbolTable;
class IObjectFileOutput;

// What the service asks of the project around it.
class ICompileServiceHost {
public:
    virtual ~ICompileServiceHost() = default;
    // The source paths of a folder: 0 the function blocks (with the system
    // library), 1 the functions, 2 the data types.
    virtual std::vector<std::string> GetPouFileList(int kind) = 0;
    // The source text of a declaration document (class 3: the global
    // variables); nothing when there is no such document.
    virtual std::optional<std::string> GetDeclarationSource(int nodeType, int pouId, int varClass) = 0;
};

// One variable as ListVariables gives it (each text at most 255 bytes).
// The project's variable list (CWkspTreeDoc::CollectVariables) adds the
// owner: the program that declares it, or "全局变量"; ListVariables leaves
// it empty.
struct VarRecord {
    std::string name;
    std::string type;
    std::string initialValue;
    std::string owner;
};

class CCompileService : public INotificationSink {
public:
    // counters: the service context's symbol counters (reset by every
    // compile); output: where object files go (none: the disk).
    explicit CCompileService(CIdCounters* counters, IObjectFileOutput* output = nullptr);
    ~CCompileService() override;
    CCompileService(const CCompileService&) = delete;
    CCompileService& operator=(const CCompileService&) = delete;

    void SetHost(ICompileServiceHost* host) { m_pHost = host; }

    // Opens a compile into outputDir (empty: no folder). False when a compile
    // is already open, the compiler cannot start, or the folder cannot be
    // prepared; then no compile is open.
    bool BeginCompile(const std::string& outputDir, bool unused = false);
    bool EndCompile();
    bool IsCompileOpen() const { return m_pCompiler != nullptr; }
    // A library file (or text when isFile is false): the compiler's result.
    bool CompileLibrary(const std::string& source, bool isFile = true);
    // A data-type or globals file: false only when the file is not there
    // (its compile errors fail the next step through the error word).
    bool CompileFile(const std::string& path, bool isFile = true);
    // A program text ending in character 127: true while no error was
    // reported since BeginCompile.
    bool CompileText(const std::string& text, bool isFile = false);
    // The tables and the configuration file: true when both were written.
    bool WriteObjectFiles();

    // The interfaces of the function-block folder and of the function folder.
    const std::vector<CPouInterface>& BuildFunctionBlockList();
    const std::vector<CPouInterface>& BuildFunctionList();
    const std::vector<CPouInterface>& FunctionList() const { return m_functions; }
    const std::vector<CPouInterface>& FunctionBlockList() const { return m_functionBlocks; }

    // The variables of a declaration text (globals: the whole globals table,
    // else the program's own), each array element and structure member on
    // its own row.
    const std::vector<VarRecord>& ListVariables(const std::string& text, bool globals);
    // The text of a declaration part, compilable on its own, ending in
    // character 127; empty when there is no document.
    std::string GetDeclarationText(int nodeType, int pouId, int varClass);

    // The value store.
    void AddValues(const MonitoredValueRecord* records, int count) override;
    void UpdateValues(const MonitoredValueRecord* records, int count) override;
    void ClearValues();
    size_t ValueCount() const;
    // The shown text of a stored value into text (kValueTextSize bytes,
    // NUL-terminated, cut on a whole character); false with an empty text
    // for a name not stored or a kind above 5.
    bool FormatValue(const std::string& name, char* text) const;
    static constexpr size_t kValueTextSize = 256;

private:
    void BuildInterfaces(const CSymbolNode* node);
    const std::vector<CPouInterface>& BuildList(int kind, std::vector<CPouInterface>& list);
    void ListNode(const CSymbolNode& node);
    void ListTable(const CSymbolTable& table, bool programOwn);

    CIdCounters* m_pCounters;
    IObjectFileOutput* m_pOutput;
    ICompileServiceHost* m_pHost = nullptr;
    std::unique_ptr<CStCompiler> m_pCompiler;
    std::unique_ptr<CObjectFileWriter> m_pWriter;

    mutable std::mutex m_valuesMutex;
    std::map<std::string, MonitoredValueRecord> m_values;  // byte order of the names

    std::vector<CPouInterface> m_functions;
    std::vector<CPouInterface> m_functionBlocks;
    std::vector<VarRecord> m_variables;
};

}  // namespace plc
