/*
 * Checks how lines are wrapped into rows and rows are dealt out to pages for a given page height
 * and width. The page count and the page start records are compared with worked cases, and a
 * shared helper then walks the pages to show that no row is lost, repeated or moved.
 */
#include "editors/text/TextPagination.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Gbk.h"

namespace plc {
namespace {

using Record = CTextPagination::PageRecord;

// Every row of every page, in order, must be the wrap of every line once.
void ExpectEveryRowOnce(const TextLines& lines, const CTextPagination& p) {
    std::vector<CTextPagination::Row> printed;
    for (int page = 1; page <= p.GetPageCount(); ++page) {
        // Pages count from 1, and only the last may hold fewer rows than the page allows.
        const auto rows = p.RowsOfPage(lines, page);
        EXPECT_LE(static_cast<int>(rows.size()), p.GetRowsPerPage());
        if (page < p.GetPageCount()) {
            EXPECT_EQ(static_cast<int>(rows.size()), p.GetRowsPerPage()) << page;
        }
        printed.insert(printed.end(), rows.begin(), rows.end());
    }
    std::vector<CTextPagination::Row> expected;
    // The wrap width is read back from the object, since Paginate raises values that are too
    // small.
    for (size_t i = 0; i < lines.size(); ++i)
        for (const auto& [start, end] : CTextPagination::WrapLine(lines[i], p.GetWrap()))
            expected.push_back({static_cast<int>(i), start, end});
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(static_cast<int>(expected.size()), p.GetRowCount());
    EXPECT_TRUE(p.RowsOfPage(lines, p.GetPageCount() + 1).empty());
}

TEST(TextPaginationTest, PagesAndRecords) {
    struct Row {
        const char* name;
        TextLines lines;
        // n is the rows per page, c the wrap width in bytes. A record holds page, line and byte
        // offset, and page 1 has none. In the last case "x" and bytes 0-4 fill page 1, so the
        // later pages start at offsets 4, 12 and 20.
        int n, c;
        int pages;
        std::vector<Record> records;
    };
    const Row rows[] = {
        {"EmptyDocument", {""}, 5, 10, 1, {}},
        {"ExactlyNLines", {"a", "b", "c"}, 3, 10, 1, {}},
        {"OneOverN", {"a", "b", "c", "d"}, 3, 10, 2, {{2, 3, 0}}},
        {"LineOfExactlyC", {"abcd"}, 1, 4, 2, {{2, 0, 4}}},
        {"LineOverThreePages", {"x", std::string(25, 'a')}, 2, 4, 4, {{2, 1, 4}, {3, 1, 12}, {4, 1, 20}}},
    };
    for (const Row& r : rows) {
        CTextPagination p;
        p.Paginate(r.lines, r.n, r.c);
        EXPECT_EQ(p.GetPageCount(), r.pages) << r.name;
        EXPECT_EQ(p.GetRecords(), r.records) << r.name;
        ExpectEveryRowOnce(r.lines, p);
    }
}

TEST(TextPaginationTest, WrappingNeverSplitsADoubleByteCharacter) {
    // "a" then double-byte characters (one with the trail byte '@'): the
    // wrap at 4 falls in the middle of the second one.
    const std::string line = "a中\x81\x40文b";
    const auto pieces = CTextPagination::WrapLine(line, 4);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], std::make_pair(0, 3));
    EXPECT_EQ(pieces[1], std::make_pair(3, 7));
    EXPECT_EQ(pieces[2], std::make_pair(7, 8));
    for (const auto& [start, end] : pieces) EXPECT_EQ(GbkCutLength(std::string_view(line).substr(static_cast<size_t>(start)), static_cast<size_t>(end - start)), static_cast<size_t>(end - start));
    CTextPagination p;
    p.Paginate({line, "z"}, 2, 4);
    EXPECT_EQ(p.GetPageCount(), 2);
    EXPECT_EQ(p.GetRecords(), (std::vector<Record>{{2, 0, 7}}));
    ExpectEveryRowOnce({line, "z"}, p);
}

TEST(TextPaginationTest, MetricsKeepAtLeastOneRowAndTwoColumns) {
    EXPECT_EQ(CTextPagination::RowsPerPage(1000, 10), 94);
    EXPECT_EQ(CTextPagination::RowsPerPage(50, 10), 1);
    EXPECT_EQ(CTextPagination::RowsPerPage(50, 0), 1);
    EXPECT_EQ(CTextPagination::WrapWidth(800, 10), 72);
    EXPECT_EQ(CTextPagination::WrapWidth(50, 10), 2);
    CTextPagination p;
    // Zeros are raised to 1 row and 2 columns, so "abc" becomes the rows 0-2 and 2-3 on two pages.
    p.Paginate({"abc"}, 0, 0);
    EXPECT_EQ(p.GetRowsPerPage(), 1);
    EXPECT_EQ(p.GetWrap(), 2);
    EXPECT_EQ(p.GetPageCount(), 2);
    ExpectEveryRowOnce({"abc"}, p);
}

}  // namespace
}  // namespace plc
