#pragma once
// The report list under the watch and worksheet panes, without a toolkit:
// column descriptors and rows that own one text per column, the heading
// click that sorts, and the comparison of two cell texts. The Qt list
// (CEditListCtrl) shows this model and tells it about heading clicks.

#include <functional>
#include <string>
#include <vector>

namespace plc {

struct EditColumn {
    int index = 0;
    std::string heading;
    std::vector<std::string> choices;  // the drop-down texts of editor kind 2
    int alignment = 0;                 // 0 left, 1 right, 2 centre
    int width = 100;
    int editorKind = 0;                // 0 none, 1 edit, 2 drop-down list
};

inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignRight = 1;
inline constexpr int kAlignCentre = 2;

// Three-way comparison of two cell texts in sort order: negative when a
// comes first. The kind of comparison is chosen from a alone: digits only
// (or empty) compare as exact decimal values (b by its leading digits, or
// 0); a "dd/mm/yyyy" date compares by year, month and day (b's missing
// fields count as 0); anything else compares as plain bytes.
int CompareListTexts(const std::string& a, const std::string& b);

// Told about changes so that a view can follow the model.
class IEditListObserver {
public:
    virtual ~IEditListObserver() = default;
    // Around every change of the rows' number or order.
    virtual void BeginRowsReset() = 0;
    virtual void EndRowsReset() = 0;
    virtual void CellChanged(int row, int column) = 0;
};

class CEditList {
public:
    virtual ~CEditList() = default;

    void SetObserver(IEditListObserver* observer) { m_pObserver = observer; }

    // Adds a column at index (at the end when beyond it); the choice list is copied.
    int InsertEditColumn(int index, const std::string& heading, const std::vector<std::string>& choices,
                         int alignment, int width, int subItem, int editorKind);
    // A row at index (at the end when beyond it) with text in the first
    // column and the others empty; returns the row.
    int AddRow(int index, const std::string& text, int image = 0);
    bool SetCellText(int row, int column, const std::string& text);
    bool DeleteRow(int row);
    void DeleteAllRows();
    // Stable: rows that compare equal keep their order.
    void Sort(int column, bool ascending);
    // A click on a heading: the current column ascending turns descending,
    // anything else sorts ascending.
    void OnHeadingClick(int column);

    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    int LastColumn() const { return ColumnCount() - 1; }
    const EditColumn& Column(int column) const { return m_columns[static_cast<size_t>(column)]; }
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The text of a cell; empty outside the list.
    const std::string& CellText(int row, int column) const;
    int RowImage(int row) const;
    // The row whose first column shows exactly text, or -1.
    int FindRow(const std::string& text) const;
    int SortColumn() const { return m_nSortColumn; }
    bool Ascending() const { return m_bAscending; }

protected:
    // Runs a change of the rows between the observer's reset calls.
    void Reset(const std::function<void()>& change);
    IEditListObserver*& ObserverSlot() { return m_pObserver; }

private:
    struct Row {
        std::vector<std::string> texts;
        int image = 0;
    };
    std::vector<EditColumn> m_columns;
    std::vector<Row> m_rows;
    int m_nSortColumn = -1;
    bool m_bAscending = true;
    IEditListObserver* m_pObserver = nullptr;
};

}  // namespace plc
