#pragma once
// The list of the watch pane (mode 0) and of the variable worksheet (mode 1):
// its columns, the worksheet's rows from the project's variable records, the
// watch's value column from the value store, and the watch menu's commands
// with their enabling rules.

#include <functional>
#include <string>
#include <vector>

#include "workbench/EditList.h"
#include "workspace/CompileService.h"

namespace plc {

// One variable of the project with its owner: a program name, or
// kGlobalOwner for the global variables.
struct ProjectVarRecord {
    std::string name;
    std::string type;
    std::string owner;
};

inline constexpr char kGlobalOwner[] = "全局变量";

// The project's variable records (CWkspTreeDoc::CollectVariables) as the
// panes show them.
std::vector<ProjectVarRecord> ToProjectVarRecords(const std::vector<VarRecord>& records);

inline constexpr int kWatchListMode = 0;
inline constexpr int kWorksheetListMode = 1;

// The watch menu.
inline constexpr int kAddWatchVariable = 50051;
inline constexpr int kDeleteWatchVariable = 50052;
inline constexpr int kClearWatchList = 50053;

// Whether a watch menu command is enabled; false for any other id.
bool WatchCommandEnabled(int id, bool online, bool hasSelection, int rowCount);

// "owner.name", or the name alone for a global variable.
std::string WatchDisplayName(const ProjectVarRecord& record);

class CValueList : public CEditList {
public:
    // Sets up the columns of the mode, all 100 wide, only the first left-aligned.
    explicit CValueList(int mode);

    int Mode() const { return m_nMode; }

    // Worksheet only: a new last row with the name, the owner in "工作表"
    // and the type in "类型". Always 1.
    int AddVariableRow(const std::string& name, const std::string& owner, const std::string& type);
    // Worksheet only: the rows anew from the records, in their order; a
    // column the user sorted by stays sorted the same way.
    void RebuildWorksheet(const std::vector<ProjectVarRecord>& records);

    // Watch only: "数值" of every row whose name the store knows; other rows
    // keep their last text. format writes up to 256 bytes and says whether
    // the store knows the name.
    using FormatValueFn = std::function<bool(const std::string& name, char* text)>;
    void RefreshWatchValues(const FormatValueFn& format);

    // Watch only: a row per chosen record whose display name is not listed
    // yet, with an empty value and the record's type. Returns the rows added.
    int AddWatchVariables(const std::vector<ProjectVarRecord>& chosen);

    static constexpr size_t kValueTextSize = 256;

private:
    int m_nMode;
};

}  // namespace plc
