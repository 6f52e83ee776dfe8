/*
 * Keeps the columns and rows of a list and sorts the rows by comparing cell texts. Changes to the
 * number or order of rows, and new columns, run through Reset, which brackets them with the
 * observer's calls; a changed cell is reported alone. Each row holds at least as many texts as
 * there are columns, which lets Sort and SetCellText index a row by a checked column number.
 */
#include "workbench/EditList.h"

#include <algorithm>

namespace plc {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for an empty text as well, which is how an empty cell comes to sort as 0.
bool AllDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), IsDigit);
}

// The leading digits of s without their leading zeros ("" is 0).
std::string LeadingValue(const std::string& s) {
    size_t end = 0;
    while (end < s.size() && IsDigit(s[end])) ++end;
    size_t start = 0;
    while (start < end && s[start] == '0') ++start;
    return s.substr(start, end - start);
}

int CompareValues(const std::string& a, const std::string& b) {
    const std::string x = LeadingValue(a), y = LeadingValue(b);
    // Without leading zeros the longer number is the larger: "0100" gives "100", which beats "99"
    // by length. No conversion to an integer takes place, so long numbers cannot overflow.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Checks the shape alone, not the calendar: "99/99/0000" passes.
bool IsDate(const std::string& s) {
    if (s.size() != 10 || s[2] != '/' || s[5] != '/') return false;
    for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!IsDigit(s[i])) return false;
    return true;
}

// The number in s at [pos, pos + len) by its leading digits; 0 past the end.
int DateField(const std::string& s, size_t pos, size_t len) {
    int value = 0;
    for (size_t i = pos; i < pos + len && i < s.size() && IsDigit(s[i]); ++i) value = value * 10 + (s[i] - '0');
    return value;
}

}  // namespace

int CompareListTexts(const std::string& a, const std::string& b) {
    if (AllDigits(a)) return CompareValues(a, b);
    if (IsDate(a)) {
        // Year first, then month, then day: "01/02/2024" comes after "15/01/2024" because the
        // years are equal and month 2 is above 1.
        for (auto [pos, len] : {std::pair<size_t, size_t>{6, 4}, {3, 2}, {0, 2}}) {
            const int x = DateField(a, pos, len), y = DateField(b, pos, len);
            if (x != y) return x < y ? -1 : 1;
        }
        return 0;
    }
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CEditList::InsertEditColumn(int index, const std::string& heading, const std::vector<std::string>& choices,
                                int alignment, int width, int /*subItem*/, int editorKind) {
    const int at = std::clamp(index, 0, ColumnCount());
    Reset([&] {
        m_columns.insert(m_columns.begin() + at, EditColumn{at, heading, choices, alignment, width, editorKind});
        for (size_t i = 0; i < m_columns.size(); ++i) m_columns[i].index = static_cast<int>(i);
        // Existing rows get an empty text at the same place, so that their texts stay aligned with
        // the columns.
        for (Row& row : m_rows) row.texts.insert(row.texts.begin() + at, std::string());
    });
    return at;
}

int CEditList::AddRow(int index, const std::string& text, int image) {
    const int at = std::clamp(index, 0, RowCount());
    Reset([&] {
        Row row;
        // At least one text even without columns, because the next line writes texts[0].
        row.texts.resize(std::max<size_t>(m_columns.size(), 1));
        row.texts[0] = text;
        row.image = image;
        m_rows.insert(m_rows.begin() + at, std::move(row));
    });
    return at;
}

bool CEditList::SetCellText(int row, int column, const std::string& text) {
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return false;
    m_rows[static_cast<size_t>(row)].texts[static_cast<size_t>(column)] = text;
    // The row keeps its place: a changed text in the sorted column does not sort the list again.
    if (m_pObserver) m_pObserver->CellChanged(row, column);
    return true;
}

bool CEditList::DeleteRow(int row) {
    if (row < 0 || row >= RowCount()) return false;
    Reset([&] { m_rows.erase(m_rows.begin() + row); });
    return true;
}

void CEditList::DeleteAllRows() {
    Reset([&] { m_rows.clear(); });
}

void CEditList::Sort(int column, bool ascending) {
    // Remembered even when there is nothing to sort, so the next click on this heading still
    // changes direction.
    m_nSortColumn = column;
    m_bAscending = ascending;
    if (column < 0 || column >= ColumnCount() || m_rows.size() < 2) return;
    const size_t c = static_cast<size_t>(column);
    // True when right must come before left. The comparison looks at its
    // first text only to choose its kind, so it is no strict weak order:
    // a merge that moves right only on its word keeps equal rows in order
    // and stays defined whatever the texts.
    auto rightFirst = [&](const Row& left, const Row& right) {
        // Descending swaps the arguments instead of negating the result, so equal rows stay put in
        // both directions.
        return ascending ? CompareListTexts(left.texts[c], right.texts[c]) > 0
                         : CompareListTexts(right.texts[c], left.texts[c]) > 0;
    };
    Reset([&] {
        std::vector<Row> buffer(m_rows.size());
        // Merges sorted runs of doubling width: five rows take passes of width 1, 2 and 4.
        for (size_t width = 1; width < m_rows.size(); width *= 2) {
            for (size_t lo = 0; lo < m_rows.size(); lo += 2 * width) {
                // Both ends are cut to the row count. With five rows and width 2, the run at 4 has
                // mid and hi at 5 and is moved over unchanged.
                const size_t mid = std::min(lo + width, m_rows.size());
                const size_t hi = std::min(lo + 2 * width, m_rows.size());
                size_t i = lo, j = mid, k = lo;
                while (i < mid && j < hi)
                    buffer[k++] = std::move(rightFirst(m_rows[i], m_rows[j]) ? m_rows[j++] : m_rows[i++]);
                while (i < mid) buffer[k++] = std::move(m_rows[i++]);
                while (j < hi) buffer[k++] = std::move(m_rows[j++]);
            }
            // The merged rows become the source of the next pass; the moved-from rows in buffer
            // are overwritten by it.
            m_rows.swap(buffer);
        }
    });
}

void CEditList::OnHeadingClick(int column) {
    Sort(column, !(column == m_nSortColumn && m_bAscending));
}

const std::string& CEditList::CellText(int row, int column) const {
    // Static, so that the reference returned for a cell outside the list stays valid.
    static const std::string kEmpty;
    if (row < 0 || row >= RowCount() || column < 0) return kEmpty;
    const Row& r = m_rows[static_cast<size_t>(row)];
    return static_cast<size_t>(column) < r.texts.size() ? r.texts[static_cast<size_t>(column)] : kEmpty;
}

int CEditList::RowImage(int row) const {
    return row < 0 || row >= RowCount() ? 0 : m_rows[static_cast<size_t>(row)].image;
}

int CEditList::FindRow(const std::string& text) const {
    for (int i = 0; i < RowCount(); ++i)
        if (CellText(i, 0) == text) return i;
    return -1;
}

void CEditList::Reset(const std::function<void()>& change) {
    if (m_pObserver) m_pObserver->BeginRowsReset();
    change();
    if (m_pObserver) m_pObserver->EndRowsReset();
}

}  // namespace plc
