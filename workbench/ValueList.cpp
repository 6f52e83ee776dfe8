/*
 * Fills one grid class for two uses, chosen by the mode given at construction: a worksheet of
 * project variables and a watch list of live values. The mode fixes the columns, and the methods
 * that fill rows return early in the other mode. Worksheet rows are replaced as a whole from the
 * records. Watch rows are appended under their display name, which later serves as the key for
 * fetching their values.
 */
#include "workbench/ValueList.h"

#include <cstring>

namespace plc {
namespace {

// Every column carries the same choice list; no column is edited in place.
const std::vector<std::string>& ColumnChoices() {
    static const std::vector<std::string> kChoices = {"只读", "读写"};
    return kChoices;
}

}  // namespace

bool WatchCommandEnabled(int id, bool online, bool hasSelection, int rowCount) {
    switch (id) {
    case kAddWatchVariable: return online;
    case kDeleteWatchVariable: return online && hasSelection;
    case kClearWatchList: return online && rowCount > 0;
    default: return false;
    }
}

std::vector<ProjectVarRecord> ToProjectVarRecords(const std::vector<VarRecord>& records) {
    std::vector<ProjectVarRecord> out;
    out.reserve(records.size());
    for (const VarRecord& r : records) out.push_back({r.name, r.type, r.owner});
    return out;
}

std::string WatchDisplayName(const ProjectVarRecord& record) {
    // A global variable "x" stays "x", while "x" of the program "MAIN" becomes "MAIN.x", so equal
    // names in different programs remain distinct.
    if (record.owner == kGlobalOwner) return record.name;
    return record.owner + "." + record.name;
}

CValueList::CValueList(int mode) : m_nMode(mode) {
    const std::vector<std::string> headings =
        mode == kWorksheetListMode ? std::vector<std::string>{"变量", "工作表", "IO地址", "类型", "注释"}
                                   : std::vector<std::string>{"变量", "数值", "类型"};
    for (size_t i = 0; i < headings.size(); ++i) {
        const int index = static_cast<int>(i);
        InsertEditColumn(index, headings[i], ColumnChoices(), i == 0 ? kAlignLeft : kAlignCentre, 100, index, 0);
    }
}

int CValueList::AddVariableRow(const std::string& name, const std::string& owner, const std::string& type) {
    if (m_nMode != kWorksheetListMode) return 1;
    const int row = AddRow(RowCount(), name);
    // Columns 2 and 4, the IO address and the comment, are not filled here.
    SetCellText(row, 1, owner);
    SetCellText(row, 3, type);
    return 1;
}

void CValueList::RebuildWorksheet(const std::vector<ProjectVarRecord>& records) {
    if (m_nMode != kWorksheetListMode) return;
    Reset([&] {
        // The observer is taken out of its slot while the rows are replaced, so it is not told of
        // each deletion and insertion; the second swap puts it back.
        IEditListObserver* observer = nullptr;
        std::swap(observer, ObserverSlot());
        DeleteAllRows();
        for (const ProjectVarRecord& r : records) AddVariableRow(r.name, r.owner, r.type);
        // The new rows stand in record order, so an earlier sort has to be applied again; a
        // negative column means there is none.
        if (SortColumn() >= 0) Sort(SortColumn(), Ascending());
        std::swap(observer, ObserverSlot());
    });
}

void CValueList::RefreshWatchValues(const FormatValueFn& format) {
    if (m_nMode != kWatchListMode || !format) return;
    for (int row = 0; row < RowCount(); ++row) {
        char text[kValueTextSize] = {};
        if (!format(CellText(row, 0), text)) continue;
        // strnlen stops at the end of the buffer, so a text that fills all 256 bytes without a NUL
        // is still read within bounds.
        const std::string value(text, strnlen(text, sizeof text));
        if (value != CellText(row, 1)) SetCellText(row, 1, value);
    }
}

int CValueList::AddWatchVariables(const std::vector<ProjectVarRecord>& chosen) {
    if (m_nMode != kWatchListMode) return 0;
    int added = 0;
    for (const ProjectVarRecord& r : chosen) {
        const std::string name = WatchDisplayName(r);
        // The search also sees rows added earlier in this loop, so a record chosen twice gives one
        // row and is counted once.
        if (FindRow(name) >= 0) continue;
        const int row = AddRow(RowCount(), name);
        SetCellText(row, 2, r.type);
        ++added;
    }
    return added;
}

}  // namespace plc
