#pragma once
// How the lines of a text document fall onto printed pages: a line wraps at
// C bytes without cutting a double-byte character, a page holds N rows, and
// every page after the first starts where the one before it ended, also in
// the middle of a long line. Every row is printed exactly once.

#include <string_view>
#include <utility>
#include <vector>

#include "editors/text/TextLines.h"

namespace plc {

class CTextPagination {
public:
    // Where a page after the first starts.
    struct PageRecord {
        int page = 0;
        int line = 0;
        int column = 0;
        bool operator==(const PageRecord&) const = default;
    };
    // One printed row: bytes [start, end) of a line.
    struct Row {
        int line = 0;
        int start = 0;
        int end = 0;
        bool operator==(const Row&) const = default;
    };

    // The rows per page and the wrap width from the page and font sizes:
    // at least 1 row and 2 characters.
    static int RowsPerPage(double pageHeight, double rowHeight);
    static int WrapWidth(double pageWidth, double charWidth);

    // The rows of a line, as (start, end) pieces of at most wrap bytes that
    // end on character boundaries; a line whose last piece fills the wrap
    // width exactly (and an empty line) ends with an empty row.
    static std::vector<std::pair<int, int>> WrapLine(std::string_view line, int wrap);

    // Lays the lines out; rowsPerPage >= 1 and wrap >= 2 are enforced.
    void Paginate(const TextLines& lines, int rowsPerPage, int wrap);
    int GetPageCount() const { return m_nPages; }
    int GetRowCount() const { return m_nRows; }
    const std::vector<PageRecord>& GetRecords() const { return m_records; }
    int GetRowsPerPage() const { return m_nRowsPerPage; }
    int GetWrap() const { return m_nWrap; }
    // The rows of a page (1-based); none for a page outside the count.
    std::vector<Row> RowsOfPage(const TextLines& lines, int page) const;

private:
    int m_nRowsPerPage = 1;
    int m_nWrap = 2;
    int m_nRows = 0;
    int m_nPages = 1;
    std::vector<PageRecord> m_records;
};

}  // namespace plc
