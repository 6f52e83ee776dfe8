// Breakpoints toggled from the view, the debug position, in-place renames
// and the properties command, with a fake client and recording declaration
// services.
#include <gtest/gtest.h>

#include "support/RecordingPainter.h"
#include "workspace/DialogValidators.h"
#include "ViewFixture.h"

using namespace plc;
using namespace plc::fbdtest;

namespace {

// Drives breakpoint toggling and the debug position on an online diagram with one object of each
// sort the toggle tells apart: a block, an output variable, an input variable and an unconnected
// one. The fake client records each request, so a test can compare what was sent with what the
// document's breakpoint map holds afterwards.
class FBDOnlineViewTest : public FBDViewFixture {
protected:
    FBDOnlineViewTest() {
        // T1 at (200, 100): IN at (182, 118), PT at (182, 142), Q at (256, 118).
        fb = built.FunctionBlock("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}}, 200, 100);
        out = built.Output("Lamp", 400, 300);
        in = built.Input("Start", 50, 300);
        loose = built.Var("Loose", kFBDVarUnconnected, 50, 400);
        Fill();
        flags.online = true;
    }
    void Select(FBDPoint p) { Click(p); }
    CFBDBlock* fb;
    CFBDVar* out;
    CFBDVar* in;
    CFBDVar* loose;
};

// The command needs exactly one selected object that can hold a breakpoint: an output variable, or
// a block picked by an input pin or its box. An output pin disables it.
TEST_F(FBDOnlineViewTest, ToggleEnablingBySelectionAndState) {
    struct Case {
        const char* name;
        std::function<void()> select;
        bool enabled;
    };
    const std::vector<Case> cases{
        {"output variable", [&] { Select({410, 300}); }, true},
        {"input variable", [&] { Select({60, 300}); }, false},
        {"unconnected variable", [&] { Select({60, 400}); }, false},
        {"block by an input pin", [&] { Select({185, 118}); }, true},
        {"block by its box", [&] { Select({220, 150}); }, true},
        {"block by its output pin", [&] { Select({250, 118}); }, false},
        {"two objects",
         [&] {
             Select({410, 300});
             // The true flag adds to the selection instead of replacing it, so both variables are
             // selected here.
             Click({60, 300}, true);
         },
         false},
        {"nothing", [&] { Select({700, 700}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        EXPECT_EQ(view.IsCommandEnabled(fbdcmd::kToggleBreakpoint), c.enabled);
    }
    // The flags are changed cumulatively on one enabled selection: runState 2 disables, going back
    // to 0 with debugState 1 enables, and then clearing online disables again although debugState
    // is still 1.
    Select({410, 300});
    flags.runState = 2;
    EXPECT_FALSE(view.IsCommandEnabled(fbdcmd::kToggleBreakpoint));
    flags.runState = 0;
    flags.debugState = 1;
    EXPECT_TRUE(view.IsCommandEnabled(fbdcmd::kToggleBreakpoint));
    flags.online = false;
    EXPECT_FALSE(view.IsCommandEnabled(fbdcmd::kToggleBreakpoint));
}

// One toggle on an unchanged selection sets and the next clears. The map is keyed by debug id, and
// its entry points back to the object.
TEST_F(FBDOnlineViewTest, SetAndClearSendIdPouAndNodeType) {
    Select({410, 300});
    view.ToggleBreakpoint();
    const int id = out->GetDebugId();
    ASSERT_EQ(context.client.calls.size(), 1u);
    EXPECT_TRUE(context.client.calls[0].set);
    EXPECT_EQ(context.client.calls[0].position[0], id);
    EXPECT_EQ(context.client.calls[0].position[1], 7);
    EXPECT_EQ(context.client.calls[0].position[2], 6);
    ASSERT_TRUE(doc.GetBreakpoints().contains(static_cast<uint32_t>(id)));
    EXPECT_EQ(doc.GetBreakpoints().at(static_cast<uint32_t>(id)).pObject, out);
    view.ToggleBreakpoint();
    ASSERT_EQ(context.client.calls.size(), 2u);
    EXPECT_FALSE(context.client.calls[1].set);
    EXPECT_TRUE(doc.GetBreakpoints().empty());

    // A block: the first selected input pin decides.
    Select({185, 142});
    // The click at (185, 142) lands on PT, so the entry is keyed by that pin's own debug id, not
    // the block's, and stores pin number 2, counted from 1.
    view.ToggleBreakpoint();
    const int pt = fb->GetInputPin(2)->debugId;
    ASSERT_TRUE(doc.GetBreakpoints().contains(static_cast<uint32_t>(pt)));
    EXPECT_EQ(doc.GetBreakpoints().at(static_cast<uint32_t>(pt)).pin, 2);
    // Selected by the box, no input pin: nothing is sent.
    Select({220, 150});
    view.ToggleBreakpoint();
    // Still three calls: set and clear for the variable, then the set for PT. The command is
    // enabled for a block selected by its box, yet toggling it sends nothing.
    EXPECT_EQ(context.client.calls.size(), 3u);
}

// 999 entries plus the one for the output variable fill the map to 1000. The next toggle is
// refused before the client is asked, so just one call is recorded.
TEST_F(FBDOnlineViewTest, TheThousandthEntryIsTheLast) {
    // The ids run from 100 to 1098 and must differ from those of the fixture's objects: a shared
    // id would turn the toggle below into a clear.
    for (int i = 0; i < 999; ++i) {
        auto var = std::make_unique<CFBDVar>(600, 10 * i);
        var->SetKind(kFBDVarOutput);
        var->SetDebugId(100 + i);
        // The raw pointer has to be taken before the move two lines down, which empties var; the
        // object itself stays at the same address.
        doc.GetBreakpoints()[static_cast<uint32_t>(100 + i)] = {100 + i, var.get(), -1, 1, 0};
        doc.GetElements().push_back(std::move(var));
    }
    Select({410, 300});
    view.ToggleBreakpoint();
    EXPECT_EQ(doc.GetBreakpoints().size(), 1000u);
    Select({185, 118});
    view.ToggleBreakpoint();
    EXPECT_EQ(doc.GetBreakpoints().size(), 1000u);
    EXPECT_EQ(context.client.calls.size(), 1u);
}

// The map follows the client's answer, not the request: a refused set adds nothing and a refused
// clear removes nothing, with one beep for each. The accepted set in between is silent, which is
// why the count ends at 2.
TEST_F(FBDOnlineViewTest, FailedSendLeavesTheMapAndBeeps) {
    context.client.answer = 0;
    Select({410, 300});
    view.ToggleBreakpoint();
    EXPECT_TRUE(doc.GetBreakpoints().empty());
    EXPECT_EQ(host.beeps, 1);
    context.client.answer = 1;
    view.ToggleBreakpoint();
    ASSERT_EQ(doc.GetBreakpoints().size(), 1u);
    context.client.answer = 0;
    view.ToggleBreakpoint();
    EXPECT_EQ(doc.GetBreakpoints().size(), 1u);
    EXPECT_EQ(host.beeps, 2);
}

// The mark sits at the object's own position for a block or variable, and at the pin's point for
// an input assignment.
TEST_F(FBDOnlineViewTest, DebugPositionMarksAndScrollsIntoView) {
    struct Case {
        const char* name;
        int id;
        FBDPoint mark;
    };
    const std::vector<Case> cases{
        {"block call", fb->GetDebugId(), {200, 100}},
        {"input assignment", fb->GetInputPin(2)->debugId, {182, 142}},
        {"output variable", out->GetDebugId(), {400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(view.ShowDebugPosition(c.id));
        EXPECT_TRUE(view.IsDebugMarkShown());
        EXPECT_EQ(view.GetDebugPoint(), c.mark);
    }
    // An unknown id reports failure and leaves the mark where the last successful call put it,
    // here on the output variable.
    EXPECT_FALSE(view.ShowDebugPosition(999));
    EXPECT_EQ(view.GetDebugPoint(), (FBDPoint{400, 300}));
    // An object outside the visible area comes to the middle.
    host.scroll = {800, 1000};
    EXPECT_TRUE(view.ShowDebugPosition(out->GetDebugId()));
    // With the scroll origin at (100, 100), the variable at (400, 300) lies 300 right of it and
    // 200 below, the middle of the visible area.
    EXPECT_EQ(host.scroll, (FBDPoint{100, 100}));
    // The document marks and activates its views.
    doc.ShowDebugPosition(fb->GetDebugId());
    EXPECT_EQ(view.GetDebugPoint(), (FBDPoint{200, 100}));
    // One activation in total: the direct calls on the view above caused none, the call through
    // the document did.
    EXPECT_EQ(host.activations, 1);
}

// Drives in-place renames and the properties command on a block, a variable and a note. The
// recording declaration services show which declaration calls each edit leads to, and the undo
// count shows whether it took a snapshot.
class FBDRenameTest : public FBDViewFixture {
protected:
    FBDRenameTest() {
        fb = built.FunctionBlock("TON", "T1", {{"IN", "BOOL"}}, {{"Q", "BOOL"}}, 200, 100);
        var1 = built.Var("VAR_1", kFBDVarUnconnected, 50, 300);
        doc.GetComments().push_back(std::make_unique<CFBDNote>(400, 400));
        Fill();
        // The expected declaration calls take their type and initial value from this list, for
        // example INT and '5' for VAR_1.
        context.compileService.localVariables = {{"VAR_1", "INT", "5"}, {"T1", "TON", ""}};
        test::RecordingPainter painter;
        view.OnDraw(painter);
    }
    // Selects and double-clicks, then types into the editor.
    void Rename(FBDPoint p, const std::string& text) {
        Click(p);
        view.OnLButtonDblClk(p, false);
        // Set after the double-click, so it replaces whatever opening the editor put there. It is
        // set even when no editor opened, so tests of refused renames must check editorVisible.
        host.editorText = text;
    }
    CFBDBlock* fb;
    CFBDVar* var1;
};

TEST_F(FBDRenameTest, VariableRenameRenamesTheDeclaration) {
    Rename({60, 300}, "Start");
    ASSERT_TRUE(host.editorVisible);
    // The box is 100 wide and 20 high, centred on x 75, with its bottom 8 above the variable's y
    // of 300.
    EXPECT_EQ(host.editorRect, (FBDRect{25, 272, 125, 292}));  // centred above the widened bounds
    view.OnEditEnter();
    EXPECT_EQ(var1->GetName(), "Start");
    EXPECT_FALSE(host.editorVisible);
    ASSERT_EQ(declarations.calls.size(), 1u);
    EXPECT_EQ(declarations.calls[0], "Modify (6,7) VAR_1->Start INT '5' 6");
    // The count is 1 before any edit, so 2 means the rename took one snapshot.
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 2u);
    EXPECT_TRUE(doc.IsModified());
}

// Another box still uses VAR_1, so its declaration must stay. The new name is inserted beside it
// with the same type and initial value.
TEST_F(FBDRenameTest, SecondBoxKeepsTheOldDeclaration) {
    doc.GetElements().push_back(std::make_unique<CFBDVar>(50, 500));
    AsVar(doc.GetElements().back().get())->SetText("VAR_1", 0, 0);
    Rename({60, 300}, "Start");
    view.OnEditEnter();
    ASSERT_EQ(declarations.calls.size(), 1u);
    EXPECT_EQ(declarations.calls[0], "Insert (6,7) Start INT '5' 6");
}

// Start already has a declaration, so nothing is inserted or modified; VAR_1, which no box uses
// any more, is just deleted.
TEST_F(FBDRenameTest, RenameOntoADeclaredNameRemovesTheOldOne) {
    context.compileService.localVariables.push_back({"Start", "BOOL", ""});
    Rename({60, 300}, "Start");
    view.OnEditEnter();
    ASSERT_EQ(declarations.calls.size(), 1u);
    EXPECT_EQ(declarations.calls[0], "Delete (6,7) VAR_1 6");
}

// The cases build on each other through one box: a refused name leaves the result of the case
// before. The last one trims to the name already there, so it takes no snapshot and raises no
// error.
TEST_F(FBDRenameTest, NamesAndTrimming) {
    struct Case {
        const char* typed;
        const char* result;  // the box's name afterwards
        bool error;
        bool snapshot;
    };
    const std::vector<Case> cases{
        {"  Motor  ", "Motor", false, true}, {"1abc", "Motor", true, false},  {"end_if", "Motor", true, false},
        {"a]b", "Motor", true, false},       {"A[1].x", "A[1].x", false, true}, {" A[1].x ", "A[1].x", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t snapshots = doc.GetUndo().GetUndoCount();
        const size_t errors = boxes.asked.size();
        Rename({60, 300}, c.typed);
        view.OnEditEnter();
        EXPECT_EQ(var1->GetName(), c.result);
        EXPECT_EQ(boxes.asked.size(), errors + (c.error ? 1 : 0));
        if (c.error) {
            EXPECT_EQ(boxes.asked.back().text, "变量名: \"" + TrimSpaces(c.typed) + "\" 不是合法的变量名!");
            EXPECT_EQ(boxes.asked.back().title, "Pelago错误!");
        }
        EXPECT_EQ(doc.GetUndo().GetUndoCount(), snapshots + (c.snapshot ? 1 : 0));
        EXPECT_FALSE(host.editorVisible);
    }
    // 255 bytes are too long.
    Rename({60, 300}, "A" + std::string(254, 'b'));
    view.OnEditEnter();
    EXPECT_EQ(var1->GetName(), "A[1].x");
}

TEST_F(FBDRenameTest, TextGbkLacksKeepsTheOldName) {
    Rename({60, 300}, "X");
    // X is a valid name, so the refusal comes from this flag alone.
    host.unsavable = true;
    view.OnEditEnter();
    EXPECT_EQ(var1->GetName(), "VAR_1");
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "文本中含有无法保存的字符！");
}

TEST_F(FBDRenameTest, InstanceBandOnlyAndEscapeDrops) {
    // The body of a block starts no rename.
    Rename({220, 140}, "T2");
    EXPECT_FALSE(host.editorVisible);
    EXPECT_FALSE(view.IsRenameActive());
    // Its instance band does.
    Rename({219, 95}, "T2");
    ASSERT_TRUE(host.editorVisible);
    // For an instance name the editor is 150 wide, against 100 for the variable, and centred on
    // the band's x of 219.
    EXPECT_EQ(host.editorRect, (FBDRect{219 - 75, 68, 219 + 75, 88}));
    view.OnEditEscape();
    EXPECT_EQ(fb->GetInstanceName(), "T1");
    Rename({219, 95}, "T2");
    view.OnEditEnter();
    EXPECT_EQ(fb->GetInstanceName(), "T2");
    ASSERT_EQ(declarations.calls.size(), 1u);
    EXPECT_EQ(declarations.calls[0], "Modify (6,7) T1->T2 TON '' 6");
    Rename({219, 95}, "2T");
    view.OnEditEnter();
    EXPECT_EQ(boxes.asked.back().text, "变量名: \"2T\" 不是合法的实例名称!");
    EXPECT_EQ(fb->GetInstanceName(), "T2");
}

// Unlike a variable's name, the text keeps its outer spaces and reaches no declaration service.
TEST_F(FBDRenameTest, NoteTakesTheTextUnchecked) {
    test::RecordingPainter painter;
    view.OnDraw(painter);
    Rename({410, 410}, " any text ");
    view.OnEditEnter();
    std::string text;
    doc.GetComments()[0]->GetText(text, 0, 0);
    EXPECT_EQ(text, " any text ");
    EXPECT_TRUE(declarations.calls.empty());
}

TEST_F(FBDRenameTest, LeftClickEndsTheRenameWithASnapshot) {
    Rename({60, 300}, "Pump");
    const size_t snapshots = doc.GetUndo().GetUndoCount();
    Click({700, 700});
    EXPECT_EQ(var1->GetName(), "Pump");
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), snapshots + 1);
    // A right click ends one without.
    Rename({60, 300}, "Fan");
    view.OnRButtonDown({700, 700});
    EXPECT_EQ(var1->GetName(), "Fan");
    // The count has not moved since the left click, although the right click did apply the new
    // name.
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), snapshots + 1);
}

TEST_F(FBDRenameTest, NoRenameWhileTheRuntimeRunsOrInConnectMode) {
    flags.runState = 1;
    Rename({60, 300}, "X");
    EXPECT_FALSE(host.editorVisible);
    flags.runState = 0;
    view.OnConnectMode();
    // Double-clicks directly instead of using Rename, whose first click would count as a
    // connection click in this mode.
    view.OnLButtonDblClk({60, 300}, false);
    EXPECT_FALSE(host.editorVisible);
}

// Name and type are trimmed before use. Unlike an in-place rename, which modifies the declaration,
// this path deletes the old one and inserts the new.
TEST_F(FBDRenameTest, LocalPropertiesPath) {
    Click({60, 300});
    ASSERT_TRUE(view.CanShowProperties());
    dialogs.answer = FBDVarProperties{" Speed ", "  INT ", "7", true};
    view.OnProperties();
    EXPECT_EQ(dialogs.shown.name, "VAR_1");
    EXPECT_EQ(dialogs.shown.type, "INT");
    EXPECT_EQ(dialogs.shown.initialValue, "5");
    EXPECT_TRUE(dialogs.shown.local);
    EXPECT_EQ(var1->GetName(), "Speed");
    EXPECT_EQ(var1->GetTypeName(), "INT");
    const std::vector<std::string> expected{"Delete (6,7) VAR_1 6", "Insert (6,7) Speed INT '7' 6"};
    EXPECT_EQ(declarations.calls, expected);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 2u);
}

TEST_F(FBDRenameTest, GlobalPropertiesPath) {
    context.compileService.globalVariables = {{"Alarm", "BOOL", "0"}};
    var1->SetText("Alarm", 0, 0);
    Click({60, 300});
    dialogs.answer = FBDVarProperties{"Alarm", "BOOL", "TRUE", false};
    view.OnProperties();
    EXPECT_FALSE(dialogs.shown.local);
    // The declared value 0 of a BOOL is shown as FALSE.
    EXPECT_EQ(dialogs.shown.initialValue, "FALSE");
    // The local deletes end in 6 and the global call in 3. Alarm is already in the global list, so
    // it is modified rather than inserted.
    const std::vector<std::string> expected{"Delete (6,7) Alarm 6", "Delete (6,7) Alarm 6",
                                            "Modify (6,7) Alarm->Alarm BOOL 'TRUE' 3"};
    EXPECT_EQ(declarations.calls, expected);
    // Not global yet: inserted as one.
    declarations.calls.clear();
    dialogs.answer = FBDVarProperties{"Bell", "BOOL", "FALSE", false};
    view.OnProperties();
    EXPECT_EQ(declarations.calls.back(), "Insert (6,7) Bell BOOL 'FALSE' 3");
}

TEST_F(FBDRenameTest, PropertiesCancelledOrUnchangedTakeNoSnapshot) {
    Click({60, 300});
    view.OnProperties();  // no answer: cancelled
    EXPECT_TRUE(declarations.calls.empty());
    dialogs.answer = FBDVarProperties{"VAR_1", "INT", "5", true};
    view.OnProperties();
    // Confirming the values that were shown counts as no change: the count stays at its starting 1
    // and the document unmodified.
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 1u);
    EXPECT_FALSE(doc.IsModified());
}

// Properties of a block belong to its selected pin, input or output, and are only shown: no
// declaration call follows.
TEST_F(FBDRenameTest, PinPropertiesShowNameAndType) {
    Click({220, 140});  // the box: no pin selected
    EXPECT_FALSE(view.CanShowProperties());
    Click({185, 118});
    ASSERT_TRUE(view.CanShowProperties());
    view.OnProperties();
    ASSERT_EQ(dialogs.pinShown.size(), 1u);
    EXPECT_EQ(dialogs.pinShown[0], "IN:BOOL");
    Click({250, 118});
    view.OnProperties();
    EXPECT_EQ(dialogs.pinShown[1], "Q:BOOL");
    EXPECT_TRUE(declarations.calls.empty());
}

}  // namespace
