/*
 * Wraps lines into rows and counts the rows into pages. Paginate stores the row and page counts
 * and a start record for each page after the first; RowsOfPage begins at such a record and wraps
 * again from there. It therefore needs the same lines that Paginate was given.
 */
#include "editors/text/TextPagination.h"

#include <algorithm>
#include <cmath>

#include "platform/Gbk.h"

namespace plc {

int CTextPagination::RowsPerPage(double pageHeight, double rowHeight) {
    // Written as a negation so that a NaN height also ends here instead of in the division.
    if (!(rowHeight > 0)) return 1;
    // Six rows of the page stay unused: 800 / 16 = 50 gives 44.
    return std::max(1, static_cast<int>(std::floor(pageHeight / rowHeight)) - 6);
}

int CTextPagination::WrapWidth(double pageWidth, double charWidth) {
    if (!(charWidth > 0)) return 2;
    return std::max(2, static_cast<int>(std::floor(pageWidth / charWidth)) - 8);
}

std::vector<std::pair<int, int>> CTextPagination::WrapLine(std::string_view line, int wrap) {
    wrap = std::max(wrap, 2);
    std::vector<std::pair<int, int>> pieces;
    size_t start = 0;
    while (start < line.size()) {
        const size_t length = GbkCutLength(line.substr(start), static_cast<size_t>(wrap));
        pieces.emplace_back(static_cast<int>(start), static_cast<int>(start + length));
        start += length;
    }
    // With wrap 5, ten single-byte characters give (0,5), (5,10) and the empty row (10,10).
    if (pieces.empty() || pieces.back().second - pieces.back().first == wrap)
        pieces.emplace_back(static_cast<int>(line.size()), static_cast<int>(line.size()));
    return pieces;
}

void CTextPagination::Paginate(const TextLines& lines, int rowsPerPage, int wrap) {
    m_nRowsPerPage = std::max(rowsPerPage, 1);
    m_nWrap = std::max(wrap, 2);
    m_records.clear();
    int total = 0;
    int limit = m_nRowsPerPage;  // the first row of the next page
    int page = 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto pieces = WrapLine(lines[i], m_nWrap);
        const int rows = static_cast<int>(pieces.size());
        // Every page boundary that falls inside this line gets its record.
        while (total + rows > limit) {
            ++page;
            // With 44 rows per page, 40 rows so far and a line of 10 rows, page 2 starts at piece
            // 44 - 40 = 4. The index is not negative, because total never passes limit between
            // lines.
            m_records.push_back({page, static_cast<int>(i), pieces[static_cast<size_t>(limit - total)].first});
            limit += m_nRowsPerPage;
        }
        total += rows;
    }
    m_nRows = total;
    m_nPages = std::max(1, (total + m_nRowsPerPage - 1) / m_nRowsPerPage);
}

std::vector<CTextPagination::Row> CTextPagination::RowsOfPage(const TextLines& lines, int page) const {
    std::vector<Row> rows;
    if (page < 1 || page > m_nPages) return rows;
    int line = 0;
    int column = 0;
    if (page > 1) {
        // Page 1 has no record, so page 2 is at index 0.
        const PageRecord& r = m_records[static_cast<size_t>(page - 2)];
        line = r.line;
        column = r.column;
    }
    for (; line < static_cast<int>(lines.size()) && static_cast<int>(rows.size()) < m_nRowsPerPage; ++line) {
        for (const auto& [start, end] : WrapLine(lines[static_cast<size_t>(line)], m_nWrap)) {
            // Pieces before the recorded column belong to the page before.
            if (start < column) continue;
            if (static_cast<int>(rows.size()) >= m_nRowsPerPage) break;
            rows.push_back({line, start, end});
        }
        column = 0;
    }
    return rows;
}

}  // namespace plc
