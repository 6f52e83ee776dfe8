/*
 * Pins down, as tables of expected values, when ladder editor commands are enabled or checked,
 * what the context menu offers and greys out, and how tooltip text is cut from command strings.
 * The enabling tests pass a plain state struct to free query functions, so no window or open
 * document is needed and no test depends on another. For editing commands a closed gate overrides
 * the selection, while the breakpoint command depends on online state, run state and selection.
 * The context menu's disabled list is checked on its own, because it does not mirror the enabling
 * rules for every selection.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "editors/ladder/LadderCommands.h"

namespace plc {
namespace {

using namespace ladder_cmd;
using Sel = LadderSelection;

// The defaults describe an offline, stopped editor holding one undo snapshot, which is not yet
// enough to undo. The grid flag is not set here; the check mark test relies on it starting off. In
// run, the tables below use 0 for stopped, 1 for running and 2 for paused.
LadderCommandState State(bool gate, Sel sel, bool online = false, int run = 0, size_t undo = 1, size_t redo = 0) {
    LadderCommandState s;
    s.gate = gate;
    s.selection = sel;
    s.online = online;
    s.runState = run;
    s.undoCount = undo;
    s.redoCount = redo;
    return s;
}

// Which selections enable an editing command while the gate is open.
struct EditRule {
    int id;
    std::vector<Sel> enabledFor;
};

TEST(LadderCommandsTest, EditingCommandsFollowTheSelectionWhileTheGateIsOpen) {
    const std::vector<Sel> all{Sel::None, Sel::Contact, Sel::Coil, Sel::Block, Sel::Comment};
    // Differs from all only in lacking None, so kInsertRung is the one rule here that must also
    // hold with nothing selected.
    const std::vector<Sel> any{Sel::Contact, Sel::Coil, Sel::Block, Sel::Comment};
    const std::vector<EditRule> rules{
        {kRightContact, {Sel::Contact}},
        {kParallelContact, {Sel::Contact}},
        {kLeftContact, {Sel::Contact, Sel::Coil}},
        {kInsertBlock, {Sel::Coil}},
        {kInsertRung, all},
        {kInsertComment, any},
        {kDeleteElement, {Sel::Contact, Sel::Block, Sel::Comment}},
        {kDeleteRung, any},
        {kProperties, any},
    };
    for (const EditRule& rule : rules)
        for (Sel sel : all) {
            // A selection absent from the list is asserted to be disabled, not skipped. For
            // kLeftContact, Coil is found once and expects true, while Block is found zero times
            // and expects false.
            const bool expected = std::count(rule.enabledFor.begin(), rule.enabledFor.end(), sel) > 0;
            EXPECT_EQ(IsLadderCommandEnabled(rule.id, State(true, sel)), expected)
                << rule.id << " selection " << static_cast<int>(sel);
            // Closed gate: nothing that edits, whatever is selected, online or not.
            EXPECT_FALSE(IsLadderCommandEnabled(rule.id, State(false, sel)));
            EXPECT_FALSE(IsLadderCommandEnabled(rule.id, State(false, sel, true, 1)));
        }
}

TEST(LadderCommandsTest, UndoRedoBreakpointGridAndPrintTable) {
    struct Case {
        const char* what;
        int id;
        LadderCommandState state;
        bool enabled;
    };
    // The thresholds differ: undo needs two snapshots, because the first has nothing before it to
    // return to, while redo needs just one. The breakpoint rows vary one condition at a time
    // around online, stopped and a contact, coil or block; the gate is both open and closed among
    // the enabled rows, so it must not matter.
    const Case cases[] = {
        {"undo with only the first snapshot", kUndo, State(true, Sel::None, false, 0, 1, 0), false},
        {"undo with two snapshots", kUndo, State(true, Sel::None, false, 0, 2, 0), true},
        {"undo, gate closed", kUndo, State(false, Sel::None, false, 0, 5, 0), false},
        {"redo without redo snapshots", kRedo, State(true, Sel::None, false, 0, 3, 0), false},
        {"redo with one", kRedo, State(true, Sel::Coil, false, 0, 1, 1), true},
        {"redo, gate closed", kRedo, State(false, Sel::Coil, false, 0, 1, 2), false},
        {"breakpoint online, stopped, coil", kToggleBreakpoint, State(false, Sel::Coil, true, 0), true},
        {"breakpoint on a contact, gate open", kToggleBreakpoint, State(true, Sel::Contact, true, 0), true},
        {"breakpoint on a block", kToggleBreakpoint, State(false, Sel::Block, true, 0), true},
        {"breakpoint on a comment", kToggleBreakpoint, State(false, Sel::Comment, true, 0), false},
        {"breakpoint with nothing selected", kToggleBreakpoint, State(false, Sel::None, true, 0), false},
        {"breakpoint offline", kToggleBreakpoint, State(true, Sel::Coil, false, 0), false},
        {"breakpoint while running", kToggleBreakpoint, State(false, Sel::Coil, true, 1), false},
        {"breakpoint while paused", kToggleBreakpoint, State(false, Sel::Coil, true, 2), false},
        {"grid, gate closed", kShowGrid, State(false, Sel::None, true, 1), true},
        {"print preview, gate closed", kPrintPreview, State(false, Sel::None, true, 1), true},
        {"print, gate open", kPrint, State(true, Sel::Coil), true},
        {"the edit menu's delete", kEditClear, State(true, Sel::Contact), false},
        {"an id the view does not know", 32720, State(true, Sel::Contact), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLadderCommandEnabled(c.id, c.state), c.enabled) << c.what;
}

TEST(LadderCommandsTest, OnlyTheGridCarriesACheckMark) {
    LadderCommandState s = State(true, Sel::None);
    // Walking the full id list means a newly added command is held to this rule without editing
    // the test.
    for (int id : LadderCommandIds()) {
        EXPECT_EQ(IsLadderCommandCheckable(id), id == kShowGrid) << id;
        EXPECT_FALSE(IsLadderCommandChecked(id, s)) << id;
    }
    s.grid = true;
    EXPECT_TRUE(IsLadderCommandChecked(kShowGrid, s));
    // A second id guards against a check that returns the grid flag for whatever id is asked.
    EXPECT_FALSE(IsLadderCommandChecked(kInsertRung, s));
}

TEST(LadderCommandsTest, ContextMenuItemsAndWhatEachSelectionDisables) {
    // Vector equality makes the order of the menu items part of the expectation.
    EXPECT_EQ(LadderContextMenuItems(), (std::vector<int>{kDeleteElement, kDeleteRung, kInsertBlock, kRightContact,
                                                          kLeftContact, kParallelContact, kInsertRung, kProperties}));
    struct Case {
        Sel sel;
        std::vector<int> disabled;
    };
    // Deleting an element is greyed out here for blocks and comments, although the command rule
    // above enables it for both. Changing one table does not imply changing the other.
    const Case cases[] = {
        {Sel::None, {kDeleteElement, kDeleteRung, kInsertBlock, kRightContact, kLeftContact, kParallelContact,
                     kProperties}},
        {Sel::Contact, {kInsertBlock}},
        {Sel::Coil, {kRightContact, kParallelContact, kDeleteElement}},
        {Sel::Block, {kRightContact, kLeftContact, kParallelContact, kDeleteElement, kInsertBlock}},
        {Sel::Comment, {kRightContact, kLeftContact, kParallelContact, kDeleteElement, kInsertBlock}},
    };
    for (const Case& c : cases) {
        std::vector<int> got = LadderContextMenuDisabled(c.sel);
        std::vector<int> want = c.disabled;
        // Sorting both sides leaves the order of disabled items free, yet a missing, extra or
        // repeated id still fails.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << static_cast<int>(c.sel);
    }
}

TEST(LadderCommandsTest, TooltipsAreTheTextAfterTheLineFeed) {
    // The full string holds a description, a line feed and the short text; only the part after the
    // line feed is the tooltip. kUndo shows that a command can yield an empty one.
    EXPECT_EQ(LadderCommandString(kInsertRung), "添加一个梯级\n梯级");
    EXPECT_EQ(LadderCommandTooltip(kInsertRung), "梯级");
    EXPECT_EQ(LadderCommandTooltip(kInsertBlock), "插入功能/功能块");
    EXPECT_EQ(LadderCommandTooltip(kToggleBreakpoint), "断点设置");
    EXPECT_EQ(LadderCommandTooltip(kUndo), "");
    for (int id : LadderContextMenuItems()) EXPECT_FALSE(LadderCommandTooltip(id).empty()) << id;
}

}  // namespace
}  // namespace plc
