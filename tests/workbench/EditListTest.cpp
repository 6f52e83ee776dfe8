/*
 * Checks the sorting of the edit list, its text comparison and the bookkeeping of its rows and
 * columns. Most sort tests build their table through one helper that fills column 0 with the texts
 * to sort and column 1 with each row's starting position. After a sort, column 1 therefore tells
 * where every row came from, which exposes equal keys that changed places and rows that were lost
 * or torn apart. The last test uses no helper and probes positions outside the table.
 */
#include "workbench/EditList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace plc {
namespace {

// Rows are appended one by one, and the index AddRow returns is the one used to fill column 1.
// Texts {"b", "a"} give the rows ("b", "0") and ("a", "1").
CEditList ListOf(const std::vector<std::string>& texts) {
    CEditList list;
    list.InsertEditColumn(0, "a", {}, kAlignLeft, 100, 0, 0);
    list.InsertEditColumn(1, "b", {}, kAlignCentre, 100, 1, 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        int row = list.AddRow(list.RowCount(), texts[i]);
        list.SetCellText(row, 1, std::to_string(i));  // where the row started
    }
    return list;
}

std::vector<std::string> Column(const CEditList& list, int column) {
    std::vector<std::string> out;
    for (int r = 0; r < list.RowCount(); ++r) out.push_back(list.CellText(r, column));
    return out;
}

struct SortCase {
    const char* what;
    std::vector<std::string> texts;
    int clicks;
    std::vector<std::string> expected;
};

TEST(EditListTest, HeadingClicksSortTheTable) {
    const SortCase cases[] = {
        {"digits by value", {"12", "9"}, 1, {"9", "12"}},
        {"letters as plain text", {"b", "B", "a", "ab"}, 1, {"B", "a", "ab", "b"}},
        {"dates by year first", {"01/02/2024", "31/12/2023"}, 1, {"31/12/2023", "01/02/2024"}},
        {"dates by month then day", {"02/03/2024", "01/03/2024", "31/01/2024"}, 1,
         {"31/01/2024", "01/03/2024", "02/03/2024"}},
        {"second click descending", {"12", "9", "100"}, 2, {"100", "12", "9"}},
        {"third click ascending", {"12", "9", "100"}, 3, {"9", "12", "100"}},
        {"an empty text is the value 0", {"5", "", "0"}, 1, {"", "0", "5"}},
        {"25-digit numbers exactly", {"1000000000000000000000001", "1000000000000000000000000", "99"}, 1,
         {"99", "1000000000000000000000000", "1000000000000000000000001"}},
        {"leading zeros do not count", {"010", "9", "0009"}, 1, {"9", "0009", "010"}},
        {"a date against a short text", {"01/01/2000", "x"}, 1, {"x", "01/01/2000"}},
    };
    for (const SortCase& c : cases) {
        CEditList list = ListOf(c.texts);
        // Clicks on one heading alternate the direction, beginning with ascending, so an odd count
        // must end ascending: three clicks on 12, 9, 100 give 9, 12, 100.
        for (int i = 0; i < c.clicks; ++i) list.OnHeadingClick(0);
        EXPECT_EQ(Column(list, 0), c.expected) << c.what;
        EXPECT_EQ(list.SortColumn(), 0);
        EXPECT_EQ(list.Ascending(), c.clicks % 2 == 1) << c.what;
    }
}

// The order of the arguments matters: "0" against "abc" compares as numbers and is equal, while
// "abc" against "12" compares as text. A sort over mixed texts cannot count on a consistent order.
TEST(EditListTest, ComparisonChoosesItsKindFromTheFirstText) {
    EXPECT_GT(CompareListTexts("12", "9x"), 0);        // "9x" counts as 9
    EXPECT_EQ(CompareListTexts("0", "abc"), 0);        // no digits: 0
    EXPECT_GT(CompareListTexts("abc", "12"), 0);       // plain text
    EXPECT_GT(CompareListTexts("01/01/2000", "x"), 0); // x's fields are 0
    EXPECT_EQ(CompareListTexts("00/00/0000", ""), 0);
    EXPECT_LT(CompareListTexts("01/01/1999", "01/01/2000"), 0);
}

TEST(EditListTest, EqualKeysKeepTheirOrderBothWays) {
    CEditList list = ListOf({"7", "3", "7", "3", "7"});
    list.Sort(0, true);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"1", "3", "0", "2", "4"}));
    list.Sort(0, false);
    // Descending is not the ascending result reversed, which would give 4, 2, 0, 3, 1. The 7s stay
    // in the order 0, 2, 4 and the 3s in the order 1, 3.
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"0", "2", "4", "1", "3"}));
}

TEST(EditListTest, AnotherColumnSortsAscendingFirst) {
    CEditList list = ListOf({"b", "a"});
    list.OnHeadingClick(0);
    list.OnHeadingClick(1);
    EXPECT_EQ(list.SortColumn(), 1);
    EXPECT_TRUE(list.Ascending());
    // The first click leaves column 1 as 1, 0, so this order can only come from the second sort.
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"0", "1"}));
}

TEST(EditListTest, RandomMixedTextsAlwaysSortToAPermutation) {
    // The fixed seed makes each run produce the same texts, so a failure can be repeated.
    std::mt19937 rng(26);
    const char* pieces[] = {"", "0", "12", "9", "007", "31/12/2023", "01/02/2024", "ab", "AB", "x",
                            "99999999999999999999999999", "1/1/2000", "12a", "\xb1\xe4", "/"};
    std::vector<std::string> texts;
    for (int i = 0; i < 10000; ++i) {
        std::string t = pieces[rng() % std::size(pieces)];
        if (rng() % 3 == 0) t += pieces[rng() % std::size(pieces)];
        texts.push_back(t);
    }
    CEditList list = ListOf(texts);
    for (bool ascending : {true, false}) {
        list.Sort(0, ascending);
        ASSERT_EQ(list.RowCount(), 10000);
        std::vector<std::string> origins = Column(list, 1);
        // Counts how often each starting position turns up. The row count alone would miss one row
        // lost and another doubled.
        std::vector<int> seen(10000, 0);
        for (int row = 0; row < list.RowCount(); ++row) {
            const size_t i = static_cast<size_t>(std::stoi(origins[static_cast<size_t>(row)]));
            ++seen[i];
            ASSERT_EQ(list.CellText(row, 0), texts[i]);  // each row moved whole
        }
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
    }
}

// Insert positions past the end are clamped, reads outside the table give an empty text, and
// writes or deletes outside it return false. A column added later gives the existing row an empty
// cell.
TEST(EditListTest, RowsOwnOneTextPerColumn) {
    CEditList list;
    list.InsertEditColumn(0, "x", {"c1", "c2"}, kAlignLeft, 100, 0, 2);
    const int row = list.AddRow(5, "first", 3);  // beyond the end: appended
    EXPECT_EQ(row, 0);
    list.InsertEditColumn(9, "y", {}, kAlignCentre, 80, 1, 0);
    EXPECT_EQ(list.LastColumn(), 1);
    EXPECT_EQ(list.Column(0).choices, (std::vector<std::string>{"c1", "c2"}));
    EXPECT_EQ(list.CellText(0, 1), "");
    EXPECT_TRUE(list.SetCellText(0, 1, "v"));
    EXPECT_FALSE(list.SetCellText(0, 2, "v"));
    EXPECT_FALSE(list.SetCellText(1, 0, "v"));
    EXPECT_EQ(list.RowImage(0), 3);
    EXPECT_EQ(list.CellText(7, 0), "");
    EXPECT_EQ(list.AddRow(0, "second"), 0);
    EXPECT_EQ(list.CellText(1, 0), "first");
    EXPECT_FALSE(list.DeleteRow(2));
    EXPECT_TRUE(list.DeleteRow(0));
    EXPECT_EQ(list.CellText(0, 1), "v");
    list.DeleteAllRows();
    EXPECT_EQ(list.RowCount(), 0);
}

}  // namespace
}  // namespace plc
