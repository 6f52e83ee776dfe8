/*
 * Tests the list model that serves as either worksheet or watch list, depending on the mode given
 * at construction. The worksheet is rebuilt from project records and keeps the user's sort. The
 * watch list collects display names and fills its value column by asking a callback for each name.
 * The enabling rule of the watch menu is a separate function, tested as a table of states.
 */
#include "workbench/ValueList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace plc {
namespace {

TEST(ValueListTest, ModesHaveTheirColumns) {
    CValueList worksheet(kWorksheetListMode), watch(kWatchListMode);
    ASSERT_EQ(worksheet.ColumnCount(), 5);
    ASSERT_EQ(watch.ColumnCount(), 3);
    EXPECT_EQ(worksheet.Column(1).heading, "工作表");
    EXPECT_EQ(worksheet.Column(2).heading, "IO地址");
    EXPECT_EQ(watch.Column(1).heading, "数值");
    for (const CValueList* l : {&worksheet, &watch})
        for (int c = 0; c < l->ColumnCount(); ++c) {
            EXPECT_EQ(l->Column(c).width, 100);
            EXPECT_EQ(l->Column(c).editorKind, 0);
            EXPECT_EQ(l->Column(c).alignment, c == 0 ? kAlignLeft : kAlignCentre);
            EXPECT_EQ(l->Column(c).choices, (std::vector<std::string>{"只读", "读写"}));
        }
}

TEST(ValueListTest, WatchMenuGreying) {
    // Offline, everything is grey. Online, adding is always possible, deleting needs a selection
    // and clearing needs at least one row. The row with a selection but zero rows shows that
    // deleting looks at the selection alone.
    struct Case {
        bool online, selection;
        int rows;
        bool add, del, clear;
    } cases[] = {
        {false, false, 0, false, false, false}, {false, true, 3, false, false, false},
        {false, false, 3, false, false, false}, {true, false, 0, true, false, false},
        {true, true, 0, true, true, false},     {true, false, 2, true, false, true},
        {true, true, 2, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WatchCommandEnabled(kAddWatchVariable, c.online, c.selection, c.rows), c.add);
        EXPECT_EQ(WatchCommandEnabled(kDeleteWatchVariable, c.online, c.selection, c.rows), c.del);
        EXPECT_EQ(WatchCommandEnabled(kClearWatchList, c.online, c.selection, c.rows), c.clear);
        // An id that is none of the three commands stays disabled in every state.
        EXPECT_FALSE(WatchCommandEnabled(50054, c.online, c.selection, c.rows));
    }
}

TEST(ValueListTest, TheProjectsRecordsKeepTheirOwnerForTheWorksheet) {
    // These records carry the initial value before the owner. The conversion must drop it, or "5"
    // would land in the worksheet column next to the name.
    const std::vector<VarRecord> records = {{"a", "INT", "5", "Heater"}, {"g", "REAL", "", kGlobalOwner}};
    CValueList sheet(kWorksheetListMode);
    sheet.RebuildWorksheet(ToProjectVarRecords(records));
    ASSERT_EQ(sheet.RowCount(), 2);
    EXPECT_EQ(sheet.CellText(0, 0), "a");
    EXPECT_EQ(sheet.CellText(0, 1), "Heater");  // the owner, not the initial value
    EXPECT_EQ(sheet.CellText(0, 3), "INT");
    EXPECT_EQ(sheet.CellText(1, 1), kGlobalOwner);
    CValueList watch(kWatchListMode);
    watch.AddWatchVariables(ToProjectVarRecords(records));
    // The watch list puts the owner in front of the name, except for a global variable, which
    // stands alone. The worksheet above shows the global owner as a text of its own.
    EXPECT_EQ(watch.CellText(0, 0), "Heater.a");
    EXPECT_EQ(watch.CellText(1, 0), "g");
}

TEST(ValueListTest, WatchAddsDisplayNamesOnce) {
    CValueList watch(kWatchListMode);
    const std::vector<ProjectVarRecord> chosen = {
        {"Count", "INT", "Main"}, {"Speed", "REAL", kGlobalOwner}, {"Count", "INT", "Main"},
        {"Count", "DINT", "Other"}, {"main.count", "INT", kGlobalOwner}};
    // Five records give four rows because the second Main.Count repeats the first. The same
    // variable name under Other is a different display name and stays.
    EXPECT_EQ(watch.AddWatchVariables(chosen), 4);
    EXPECT_EQ(watch.AddWatchVariables({{"Speed", "REAL", kGlobalOwner}}), 0);
    ASSERT_EQ(watch.RowCount(), 4);
    EXPECT_EQ(watch.CellText(0, 0), "Main.Count");
    EXPECT_EQ(watch.CellText(1, 0), "Speed");
    EXPECT_EQ(watch.CellText(2, 0), "Other.Count");
    EXPECT_EQ(watch.CellText(3, 0), "main.count");  // exact bytes: not Main.Count
    EXPECT_EQ(watch.CellText(0, 1), "");
    EXPECT_EQ(watch.CellText(2, 2), "DINT");
    CValueList worksheet(kWorksheetListMode);
    // In worksheet mode the call adds nothing and reports zero.
    EXPECT_EQ(worksheet.AddWatchVariables(chosen), 0);
}

TEST(ValueListTest, RefreshTakesTheStoresTextAndKeepsUnknownNames) {
    CValueList watch(kWatchListMode);
    watch.AddWatchVariables({{"A", "INT", kGlobalOwner}, {"T", "TIME", "Main"}, {"Gone", "BOOL", kGlobalOwner}});
    std::map<std::string, std::string> store = {{"A", "5"}, {"Main.T", "T#1s500ms"}, {"Gone", "TRUE"}};
    // The callback gets the full display name, such as "Main.T", and a buffer to fill. Its result
    // tells whether the name is known, and on false the row keeps its previous value.
    auto format = [&](const std::string& name, char* text) {
        auto it = store.find(name);
        if (it == store.end()) {
            text[0] = 0;
            return false;
        }
        std::strncpy(text, it->second.c_str(), CValueList::kValueTextSize - 1);
        return true;
    };
    watch.RefreshWatchValues(format);
    EXPECT_EQ(watch.CellText(0, 1), "5");
    EXPECT_EQ(watch.CellText(1, 1), "T#1s500ms");
    EXPECT_EQ(watch.CellText(2, 1), "TRUE");
    store.erase("Gone");
    store["A"] = std::string(255, 'x');  // the longest text is never cut
    watch.RefreshWatchValues(format);
    EXPECT_EQ(watch.CellText(0, 1), std::string(255, 'x'));
    // The name is gone from the store and the callback has blanked its buffer, yet the cell still
    // shows the last value.
    EXPECT_EQ(watch.CellText(2, 1), "TRUE");
}

TEST(ValueListTest, WorksheetRebuildKeepsTheUsersSort) {
    CValueList worksheet(kWorksheetListMode);
    worksheet.RebuildWorksheet({{"b", "INT", "Main"}, {"a", "BOOL", kGlobalOwner}});
    EXPECT_EQ(worksheet.CellText(0, 0), "b");  // the model's order until a click
    EXPECT_EQ(worksheet.CellText(0, 1), "Main");
    EXPECT_EQ(worksheet.CellText(0, 3), "INT");
    EXPECT_EQ(worksheet.CellText(0, 2), "");
    // The first click sorts the column ascending and the second reverses it.
    worksheet.OnHeadingClick(0);
    worksheet.OnHeadingClick(0);  // descending
    // The new rows replace the old ones, so three remain and not five. They arrive as a, c, b and
    // come out as c, b, a under the sort chosen before.
    worksheet.RebuildWorksheet({{"a", "INT", "P"}, {"c", "INT", "P"}, {"b", "INT", "P"}});
    ASSERT_EQ(worksheet.RowCount(), 3);
    EXPECT_EQ(worksheet.CellText(0, 0), "c");
    EXPECT_EQ(worksheet.CellText(2, 0), "a");
    EXPECT_EQ(worksheet.AddVariableRow("x", "y", "z"), 1);
    CValueList watch(kWatchListMode);
    // A watch list answers 1 as well but gains no row, so the result alone does not tell whether a
    // row was added.
    EXPECT_EQ(watch.AddVariableRow("x", "y", "z"), 1);
    EXPECT_EQ(watch.RowCount(), 0);
}

}  // namespace
}  // namespace plc
