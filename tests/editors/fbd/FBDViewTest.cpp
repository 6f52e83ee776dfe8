// The FBD view's gestures and commands without a window: selection, the
// rubber band, drags, the insertion point, inserts, delete, undo and the
// enabling of every command.
#include "editors/fbd/FBDView.h"

#include <gtest/gtest.h>

#include "support/RecordingPainter.h"
#include "ViewFixture.h"

using namespace plc;
using namespace plc::fbdtest;

namespace {

// Gives every test the same three unconnected objects, already placed in the document, with one
// undo snapshot present. Points passed to the mouse handlers are logical coordinates; the host's
// cursorDevice is in device coordinates, and the two differ by the scroll position.
class FBDViewTest : public FBDViewFixture {
protected:
    FBDViewTest() {
        // A function block T1 at (200, 100): box 38 x 60, inputs at y 118 and
        // 142, output Q at (256, 118); variables X and Y.
        fb = built.FunctionBlock("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}}, 200, 100);
        x = built.Var("X", kFBDVarUnconnected, 50, 300);
        y = built.Var("Y", kFBDVarUnconnected, 50, 400);
        Fill();
    }
    // The recorded drawing is thrown away. Callers need the paint pass for what it does to the
    // view and its objects before the next click.
    void Paint() {
        test::RecordingPainter painter;
        view.OnDraw(painter);
    }
    CFBDBlock* fb;
    CFBDVar* x;
    CFBDVar* y;
};

TEST_F(FBDViewTest, ClickSelectsOneObjectWithThePinUnderThePoint) {
    // The y of the click picks the pin: 118 is IN, 142 is PT.
    Click({185, 118});  // T1's IN band
    EXPECT_TRUE(fb->IsSelected());
    EXPECT_TRUE(fb->IsInputPinSelected(1));
    EXPECT_TRUE(view.HasSelection());
    // A plain click replaces the selection, and the pin mark on T1 has to go with the block's own.
    Click({60, 300});
    EXPECT_TRUE(x->IsSelected());
    EXPECT_FALSE(fb->IsSelected());
    EXPECT_FALSE(fb->IsInputPinSelected(1));
    // A selected block clicked again takes the new pin alone.
    Click({185, 118});
    Click({185, 142});
    EXPECT_FALSE(fb->IsInputPinSelected(1));
    EXPECT_TRUE(fb->IsInputPinSelected(2));
    // Nothing lies at this point, so the click clears the selection.
    Click({700, 700});
    EXPECT_EQ(view.CountSelected(), 0);
    EXPECT_FALSE(view.HasSelection());
}

TEST_F(FBDViewTest, CtrlClickTogglesAndKeepsTheOthers) {
    Click({60, 300});
    Click({60, 400}, true);
    EXPECT_TRUE(x->IsSelected());
    EXPECT_TRUE(y->IsSelected());
    // Picking a block by a pin selects that pin in addition to what was selected before.
    Click({235, 118}, true);  // T1 by its output band
    EXPECT_TRUE(fb->IsOutputPinSelected(1));
    Click({60, 300}, true);
    EXPECT_FALSE(x->IsSelected());
    // Y and T1 are still selected. The flag may not drop until the last of them is toggled off
    // below.
    EXPECT_TRUE(view.HasSelection());
    Click({60, 400}, true);
    Click({235, 118}, true);
    EXPECT_FALSE(fb->IsOutputPinSelected(1));
    EXPECT_FALSE(view.HasSelection());
}

TEST_F(FBDViewTest, RubberBandSelectsAndCtrlBandToggles) {
    Drag({20, 280}, {120, 420});  // X and Y lie inside
    EXPECT_TRUE(x->IsSelected());
    EXPECT_TRUE(y->IsSelected());
    EXPECT_FALSE(fb->IsSelected());
    EXPECT_FALSE(view.IsRubberBandActive());
    EXPECT_TRUE(view.HasSelection());
    EXPECT_EQ(host.cursor, kFBDCursorArrow);
    // With Ctrl at the press the band toggles, even starting on an object.
    Drag({40, 285}, {120, 350}, true);
    // X lies inside the second band and is toggled off. Y, at y 400, lies below the band's edge at
    // 350 and keeps its selection.
    EXPECT_FALSE(x->IsSelected());
    EXPECT_TRUE(y->IsSelected());
    // A band that only touches an object selects nothing more.
    Drag({150, 90}, {230, 130}, true);
    EXPECT_FALSE(fb->IsSelected());
}

// The distance is taken from the press to the last mouse point: 30 right and 40 down, so X goes
// from (50, 300) to (80, 340). Y is not selected and stays.
TEST_F(FBDViewTest, DragMovesTheSelectionWithOneSnapshot) {
    const size_t snapshots = doc.GetUndo().GetUndoCount();
    view.OnLButtonDown({60, 300}, false);
    // The first move already starts the drag, shows the object in its dragged form and captures
    // the mouse.
    view.OnMouseMove({70, 310});
    EXPECT_TRUE(view.IsDragMoveActive());
    EXPECT_TRUE(x->IsRubberBand());
    EXPECT_TRUE(host.captured);
    view.OnMouseMove({80, 330});
    view.OnMouseMove({90, 340});
    view.OnLButtonUp({90, 340});
    EXPECT_EQ(x->GetPosition(), (FBDPoint{80, 340}));
    EXPECT_EQ(y->GetPosition(), (FBDPoint{50, 400}));
    EXPECT_FALSE(x->IsRubberBand());
    EXPECT_FALSE(host.captured);
    // Three moves still make one undo step; a snapshot per move would force the user to undo a
    // drag piece by piece.
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), snapshots + 1);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(FBDViewTest, DragStopsAtTheCanvasEdge) {
    view.OnLButtonDown({60, 300}, false);
    view.OnMouseMove({0, 300});
    view.OnMouseMove({-200, 250});
    view.OnLButtonUp({-200, 250});
    // The mouse went 260 left, which would put X at -210, so x is held at 0. The axes are limited
    // separately: y still follows by 50, to 250.
    EXPECT_EQ(x->GetPosition(), (FBDPoint{0, 250}));
}

TEST_F(FBDViewTest, NoDragWhileTheRuntimeRuns) {
    flags.runState = 1;
    Drag({60, 300}, {100, 340});
    EXPECT_EQ(x->GetPosition(), (FBDPoint{50, 300}));
    // The one snapshot is the fixture's own; a refused drag must not add another.
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 1u);
}

TEST_F(FBDViewTest, InsertionPointFollowsClicksOnEmptyCanvas) {
    EXPECT_TRUE(view.IsInsertionPointShown());
    // A fresh view already has an insertion point, so inserting works before the first click.
    EXPECT_EQ(view.GetInsertionPoint(), (FBDPoint{100, 50}));
    Click({500, 500});
    EXPECT_TRUE(view.IsInsertionPointShown());
    EXPECT_EQ(view.GetInsertionPoint(), (FBDPoint{500, 500}));
    Click({60, 300});
    // A click on an object takes the insertion point away and with it the insert commands, until
    // empty canvas is clicked again.
    EXPECT_FALSE(view.IsInsertionPointShown());
    EXPECT_FALSE(view.IsCommandEnabled(fbdcmd::kInsertVariable));
    Click({600, 100});
    EXPECT_TRUE(view.IsCommandEnabled(fbdcmd::kInsertVariable));
}

TEST_F(FBDViewTest, InsertsAdvanceAndTakeTheNextIds) {
    Click({500, 100});
    view.OnInsertVariable();
    CFBDVar* added = AsVar(doc.GetElements().back().get());
    ASSERT_NE(added, nullptr);
    // IDs 1-4 belong to T1, 5 and 6 to X and Y.
    EXPECT_EQ(added->GetDebugId(), 7);
    // Two variables exist, so the default name counts on to 3.
    EXPECT_EQ(added->GetName(), "VAR_3");
    EXPECT_EQ(added->GetTypeName(), "BOOL");
    EXPECT_EQ(added->GetPosition(), (FBDPoint{500, 100}));
    // A variable moves the insertion point down by 24, and the note below by 40, so repeated
    // inserts form a column.
    EXPECT_EQ(view.GetInsertionPoint(), (FBDPoint{500, 124}));
    EXPECT_TRUE(view.IsInsertionPointShown());
    ASSERT_EQ(declarations.calls.size(), 1u);
    EXPECT_EQ(declarations.calls[0], "Insert (6,7) VAR_3 BOOL '' 6");
    EXPECT_TRUE(doc.IsModified());
    // The fixture's snapshot plus one for the insert.
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 2u);

    view.OnInsertNote();
    // Notes are kept in a list of their own and take no debug id: the block inserted next starts
    // at 8, right after the variable's 7.
    EXPECT_EQ(doc.GetComments().size(), 1u);
    EXPECT_EQ(view.GetInsertionPoint(), (FBDPoint{500, 164}));

    dialogs.block = MakeInterface("CTU", "C1", {{"CU", "BOOL"}, {"R", "BOOL"}, {"PV", "INT"}},
                                  {{"Q", "BOOL"}, {"CV", "INT"}}, true);
    view.OnInsertBlock();
    CFBDBlock* block = AsBlock(doc.GetElements().back().get());
    ASSERT_NE(block, nullptr);
    // Ids go to the input pins first, then to the outputs, then to the block: 8 to 10, 11 and 12,
    // then 13.
    EXPECT_EQ(block->GetInputPin(1)->debugId, 8);
    EXPECT_EQ(block->GetOutputPin(2)->debugId, 12);
    EXPECT_EQ(block->GetDebugId(), 13);
    EXPECT_EQ(declarations.calls.back(), "Insert (6,7) C1 CTU '' 6");
    // C1 has three input pins, so the step is 3 * 24 + 30 = 102 and the point lands at y 266.
    EXPECT_EQ(view.GetInsertionPoint(), (FBDPoint{500, 164 + 3 * 24 + 30}));
    // A function declares nothing.
    dialogs.block = MakeInterface("ADD", "", {{"IN1", "INT"}, {"IN2", "INT"}}, {{"OUT", "INT"}}, false);
    view.OnInsertBlock();
    // The two calls are those for VAR_3 and C1; neither the note nor the function added one.
    EXPECT_EQ(declarations.calls.size(), 2u);
    // The function's pins take 14 to 16, which leaves 17 for the function itself.
    EXPECT_EQ(AsBlock(doc.GetElements().back().get())->GetDebugId(), 17);
}

// The step of 24 leads from y 276 to 300, exactly where X sits. An insertion point is not shown on
// top of an object, so the next insert has to wait for a click on empty canvas.
TEST_F(FBDViewTest, InsertOntoAnObjectLeavesNoInsertionPoint) {
    Click({50, 276});  // a variable inserted here advances onto X
    view.OnInsertVariable();
    EXPECT_FALSE(view.IsInsertionPointShown());
    EXPECT_FALSE(view.IsCommandEnabled(fbdcmd::kInsertVariable));
}

TEST_F(FBDViewTest, DefaultNamesSkipNamesInUse) {
    // Two boxes: "VAR_3" would be next; a box holds it, a declaration holds VAR_4.
    x->SetText("VAR_3", 0, 0);
    // A default name has to be free in both places, the boxes of the diagram and the declared
    // local variables, because a variable can be declared without being drawn.
    context.compileService.localVariables = {{"VAR_4", "INT", ""}};
    Click({500, 100});
    view.OnInsertVariable();
    EXPECT_EQ(AsVar(doc.GetElements().back().get())->GetName(), "VAR_5");
}

// New ids continue after the highest one in use, so a single object at the limit blocks further
// inserts. The refusal comes before anything is added or declared, so diagram and declarations
// stay in step.
TEST_F(FBDViewTest, DebugIdsBeyondTheMarkerRangeAreRefused) {
    x->SetDebugId(kFBDMaxDebugId);
    Click({500, 100});
    const size_t before = doc.GetElements().size();
    view.OnInsertVariable();
    EXPECT_EQ(doc.GetElements().size(), before);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "调试编号已用完，不能再插入！");
    EXPECT_EQ(boxes.asked[0].title, "Pelago错误!");
    EXPECT_TRUE(declarations.calls.empty());
}

TEST_F(FBDViewTest, DeleteAsksOnlyForConnectedObjects) {
    Click({60, 300});
    // X has no connection, so it goes without a question.
    view.OnDelete();
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_EQ(Count(kFBDTypeVar), 1u);
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 2u);
    // Y connected to T1.IN: the question comes, No keeps everything.
    view.OnConnectMode();
    // Starts at Y's right side, bends at x 120 and ends on T1's IN pin, which makes three line
    // segments.
    Click({75, 400});
    Click({120, 200});
    Click({185, 118});
    view.OnConnectMode();
    Paint();
    Click({60, 400});
    // Answers are queued before the command that asks, because the message box returns at once in
    // these tests.
    boxes.answers.push_back(MessageBoxAnswer::No);
    view.OnDelete();
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "要删除这些物体,\n其它相关连的线都要被删除,\n是否继续?");
    EXPECT_EQ(boxes.asked[0].title, "Pelago警告!");
    EXPECT_EQ(boxes.asked[0].buttons, MessageBoxButtons::YesNo);
    EXPECT_EQ(Count(kFBDTypeLine), 3u);
    boxes.answers.push_back(MessageBoxAnswer::Yes);
    view.OnDelete();
    EXPECT_EQ(Count(kFBDTypeLine), 0u);
    EXPECT_EQ(Count(kFBDTypeVar), 0u);
    // T1 stays while its line is deleted, so its pin must let go of the line; otherwise it would
    // point to a destroyed object.
    EXPECT_EQ(fb->GetInputPin(1)->pAttached, nullptr);
}

// A snapshot holds the state after a change, so the newest one equals the present diagram. Undo
// needs an older one beneath it and does nothing with a single snapshot.
TEST_F(FBDViewTest, UndoNeedsTwoSnapshotsAndLeavesTheModifiedFlag) {
    view.OnUndo();
    EXPECT_EQ(doc.GetElements().size(), 3u);
    Click({500, 100});
    view.OnInsertVariable();
    // Cleared by hand after the insert has set it, to show that neither undo nor redo sets it
    // again.
    doc.SetModifiedFlag(false);
    view.OnUndo();
    EXPECT_EQ(doc.GetElements().size(), 3u);
    EXPECT_FALSE(doc.IsModified());
    view.OnRedo();
    EXPECT_EQ(doc.GetElements().size(), 4u);
    EXPECT_FALSE(doc.IsModified());
}

// A connection in progress goes whenever objects go or the document reloads.
TEST_F(FBDViewTest, ConnectionInProgressIsAbandonedWhenObjectsGo) {
    // Abandoning matters because a connection in progress holds a pointer to its source object.
    // The cases run one after another on the same view, so each has to leave Y in place for the
    // next.
    struct Case {
        const char* name;
        std::function<void()> act;
        bool abandoned;
    };
    const std::vector<Case> cases{
        {"undo", [&] { view.OnUndo(); }, true},
        {"redo",
         [&] {
             // This undo already ends the connection, so a new one is started before redo is
             // tried.
             view.OnUndo();
             Paint();
             Click({75, 400});
             // Inside the lambda a failed ASSERT returns from the lambda alone; the loop goes on
             // with its own checks.
             ASSERT_TRUE(view.GetConnection().inProgress);
             view.OnRedo();
         },
         true},
        {"connect mode off and on",
         [&] {
             view.OnConnectMode();
             view.OnConnectMode();
         },
         false},
        {"Ctrl+A and Del",
         [&] {
             // Empties the diagram, so this case has to stay last: the others begin with a click
             // on Y.
             view.OnSelectAll();
             view.OnDelete();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.GetUndo().TakeSnapshot();  // something to undo
        if (!view.IsConnectMode()) view.OnConnectMode();
        Paint();
        Click({75, 400});  // Y's right side
        ASSERT_TRUE(view.GetConnection().inProgress);
        c.act();
        // Switching connect mode off and on again keeps the connection, in contrast to the other
        // cases.
        EXPECT_EQ(view.GetConnection().inProgress, !c.abandoned);
        if (c.abandoned) {
            // A cleared flag is not enough: a source pointer left behind could refer to an object
            // that no longer exists.
            EXPECT_EQ(view.GetConnection().source.pObject, nullptr);
            EXPECT_FALSE(host.captured);
        }
        // Ends connect mode and a connection that survived, so the next case starts afresh.
        view.OnRButtonDown({0, 0});
    }
}

TEST_F(FBDViewTest, RightClickLeavesConnectModeAndAbandons) {
    view.OnConnectMode();
    Click({75, 400});
    // The mouse stays captured while a connection is in progress, and the right click has to
    // release it too.
    ASSERT_TRUE(host.captured);
    view.OnRButtonDown({700, 700});
    EXPECT_FALSE(view.IsConnectMode());
    EXPECT_FALSE(view.GetConnection().inProgress);
    EXPECT_FALSE(host.captured);
}

TEST_F(FBDViewTest, UpdatePassSwitchesConnectModeOffWhileEditingIsBlocked) {
    view.OnConnectMode();
    // The first pass, with editing allowed, must leave the mode alone. The second sees a debug
    // state and switches it off, so the user can't go on wiring a diagram that is blocked.
    view.OnUpdateCommands();
    EXPECT_TRUE(view.IsConnectMode());
    flags.debugState = 1;
    view.OnUpdateCommands();
    EXPECT_FALSE(view.IsConnectMode());
}

TEST(FBDCommandEnablingTest, EveryCommandByStateAndFlags) {
    using namespace fbdcmd;
    // The base state allows all the editing commands. A case changes a few fields of it and lists
    // everything that is still enabled, so a command missing from its list is expected to be
    // disabled.
    FBDCommandState idle;
    idle.context.exists = true;
    idle.insertionPointShown = true;
    idle.hasSelection = true;
    // The smallest count at which undo is possible; redo needs one entry.
    idle.undoCount = 2;
    idle.redoCount = 1;
    struct Case {
        const char* name;
        std::function<void(FBDCommandState&)> change;
        std::vector<int> enabled;
    };
    const std::vector<Case> cases{
        {"idle", [](FBDCommandState&) {},
         {kInsertNote, kInsertBlock, kInsertVariable, kConnectMode, kSelectAll, kDelete, kUndo, kRedo}},
        {"no context", [](FBDCommandState& s) { s.context.exists = false; }, {kSelectAll}},
        {"running", [](FBDCommandState& s) { s.context.runState = 1; }, {kSelectAll}},
        {"paused", [](FBDCommandState& s) { s.context.runState = 2; }, {kSelectAll}},
        {"debugging", [](FBDCommandState& s) { s.context.debugState = 1; }, {kSelectAll}},
        {"no insertion point", [](FBDCommandState& s) { s.insertionPointShown = false; },
         {kConnectMode, kSelectAll, kDelete, kUndo, kRedo}},
        {"nothing selected, one snapshot, no redo",
         [](FBDCommandState& s) {
             s.hasSelection = false;
             s.undoCount = 1;
             s.redoCount = 0;
         },
         {kInsertNote, kInsertBlock, kInsertVariable, kConnectMode, kSelectAll}},
        {"online, breakpoint target",
         [](FBDCommandState& s) {
             // A breakpoint needs both an online state and a suitable target. It is also the one
             // command besides select all that stays available while debugging, though not while
             // the runtime runs.
             s.context.online = true;
             s.breakpointTarget = true;
             s.propertiesTarget = true;
         },
         {kInsertNote, kInsertBlock, kInsertVariable, kConnectMode, kSelectAll, kDelete, kUndo, kRedo,
          kToggleBreakpoint, kProperties}},
        {"online and debugging",
         [](FBDCommandState& s) {
             s.context.online = true;
             s.context.debugState = 2;
             s.breakpointTarget = true;
         },
         {kSelectAll, kToggleBreakpoint}},
        {"online and running",
         [](FBDCommandState& s) {
             s.context.online = true;
             s.context.runState = 1;
             s.breakpointTarget = true;
         },
         {kSelectAll}},
    };
    // A new command has to be added here as well, or no case checks it.
    const std::vector<int> all{kInsertNote, kInsertBlock, kInsertVariable, kConnectMode, kSelectAll,
                               kDelete,     kUndo,        kRedo,           kToggleBreakpoint, kProperties};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case, so changes don't add up.
        FBDCommandState s = idle;
        c.change(s);
        for (int id : all) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
            EXPECT_EQ(IsFBDCommandEnabled(id, s), expected) << id;
        }
    }
}

TEST(FBDPrintScaleTest, DiagramWidthFillsTheSameWidthOfPaper) {
    struct Case {
        FBDSize extent;
        int horzRes, vertRes, dpiX, dpiY;
        FBDPrintScale expected;
    };
    // The results fit 640 and 480 times dpi / 96, scaled by 640 / w. Here w is the largest of 640,
    // the diagram's width, and its height (at least 480) times horzRes / vertRes. For the tall
    // diagram w is 2000 * 4960 / 7016, about 1414, which turns 4000 and 3000 into 1810 and 1357.
    // Results are whole numbers and can end just below the exact value, as 3999 does for 4000.
    const std::vector<Case> cases{
        // A4 portrait at 600 dpi: the page is narrower than 640 x 480.
        {{100, 100}, 4960, 7016, 600, 600, {640, 480, 3999, 3000}},
        // Landscape at 300 dpi: the extent widens to the page's proportions.
        {{100, 100}, 3508, 2480, 300, 300, {640, 480, 1885, 1413}},
        // A wide diagram shrinks both ways alike.
        {{1280, 300}, 4960, 7016, 600, 600, {640, 480, 1999, 1500}},
        // A tall one widens to the page's proportions and shrinks.
        {{640, 2000}, 4960, 7016, 600, 600, {640, 480, 1810, 1357}},
        // 72 dpi screen-like printer.
        {{0, 0}, 640, 480, 72, 72, {640, 480, 479, 360}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeFBDPrintScale(c.extent, c.horzRes, c.vertRes, c.dpiX, c.dpiY), c.expected)
            << c.extent.cx << "x" << c.extent.cy << " at " << c.dpiX;
}

// The mouse move makes the first scroll step itself and starts the timer; ticks repeat the step
// from the cursor's device position, so scrolling goes on while the mouse rests.
TEST_F(FBDViewTest, AutoScrollRunsWhileTheBandIsOutsideAndStops) {
    host.client = {300, 200};
    view.OnLButtonDown({200, 50}, false);
    host.cursorDevice = {320, 100};  // 20 right of the client area
    view.OnMouseMove({320, 100});
    EXPECT_TRUE(view.IsRubberBandActive());
    EXPECT_TRUE(host.timer);
    // A step is the distance outside plus one: 320 - 300 + 1 = 21.
    EXPECT_EQ(host.scroll, (FBDPoint{21, 0}));
    view.OnTimer();
    EXPECT_EQ(host.scroll, (FBDPoint{42, 0}));
    host.cursorDevice = {100, 100};
    // With the cursor back inside, this tick stops the timer and does not scroll.
    view.OnTimer();
    EXPECT_FALSE(host.timer);
    EXPECT_EQ(host.scroll, (FBDPoint{42, 0}));
    // Device x 100 plus the scroll of 42.
    view.OnLButtonUp({142, 100});
    EXPECT_FALSE(view.IsRubberBandActive());
}

// Dragging Y, whose net runs to T1's IN, out of a 300 x 200 client area
// scrolled to (0, 300): the view scrolls, and Y keeps under the mouse.
struct EdgeCase {
    const char* name;
    FBDPoint outside;      // device point the mouse is held at
    FBDPoint scrollStep;   // one auto-scroll step
};

// Lets the test library print a parameter by its name in messages instead of as raw bytes.
void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class FBDDragAutoScrollTest : public FBDViewTest, public ::testing::WithParamInterface<EdgeCase> {
protected:
    // Four points give three line segments from Y's right end to T1's IN. The snapshot comes after
    // the wiring, so the counts in the tests start from the connected diagram.
    FBDDragAutoScrollTest() {
        const FBDPoint a = y->GetPinPoint(2, 1);
        const FBDPoint b = fb->GetPinPoint(1, 1);
        BuildLineChain(doc.GetElements(), {a, {120, a.y}, {120, b.y}, b}, {y, 2, 1}, {fb, 1, 1});
        doc.GetUndo().TakeSnapshot();
        host.client = {300, 200};
        // Scrolled down by 300, Y at y 400 appears at device y 100, inside the client area, and
        // can be pressed there.
        host.scroll = {0, 300};
    }
    // Uses the scroll at the time of the call. The same device point gives another result after a
    // tick, so it has to be asked again.
    FBDPoint Logical(FBDPoint device) const { return {device.x + host.scroll.x, device.y + host.scroll.y}; }
};

TEST_P(FBDDragAutoScrollTest, DraggedObjectsFollowTheScrollUntilTheMouseIsBack) {
    const EdgeCase& c = GetParam();
    const size_t snapshots = doc.GetUndo().GetUndoCount();
    const FBDPoint start = y->GetPosition();
    const FBDPoint press{60, 400};  // device (60, 100)
    view.OnLButtonDown(press, false);
    host.cursorDevice = c.outside;
    view.OnMouseMove(Logical(c.outside));
    ASSERT_TRUE(view.IsDragMoveActive());
    EXPECT_TRUE(host.timer);
    EXPECT_EQ(host.scroll, (FBDPoint{c.scrollStep.x, 300 + c.scrollStep.y}));
    for (int tick = 0; tick < 3; ++tick) view.OnTimer();
    // One step came from the mouse move and three from the ticks.
    EXPECT_EQ(host.scroll, (FBDPoint{4 * c.scrollStep.x, 300 + 4 * c.scrollStep.y}));
    // Y moved by the mouse's logical distance, the scrolled part included.
    const FBDPoint mouse = Logical(c.outside);
    // For the right edge the scroll is 84, so the mouse is at 404 and Y at 50 + 404 - 60 = 394.
    // Without the scrolled part Y would fall behind the mouse with every tick.
    EXPECT_EQ(y->GetPosition(), (FBDPoint{start.x + mouse.x - press.x, start.y + mouse.y - press.y}));
    EXPECT_TRUE(IsNetConsistent(doc.GetElements()));
    // The drag is still open; the snapshot comes with the release below.
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), snapshots);

    // Back inside the client area: the next tick stops and nothing moves.
    host.cursorDevice = {150, 100};
    view.OnTimer();
    EXPECT_FALSE(host.timer);
    const FBDPoint scrolled = host.scroll;
    const FBDPoint held = y->GetPosition();
    // A tick that arrives after the stop has no effect.
    view.OnTimer();
    EXPECT_EQ(host.scroll, scrolled);
    EXPECT_EQ(y->GetPosition(), held);
    // Releases at the last logical point the drag followed, so Y gets no further movement.
    view.OnLButtonUp(mouse);
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), snapshots + 1);
    EXPECT_TRUE(IsNetConsistent(doc.GetElements()));
}

TEST_P(FBDDragAutoScrollTest, ReleaseOutsideStopsTheScroll) {
    view.OnLButtonDown({60, 400}, false);
    host.cursorDevice = GetParam().outside;
    view.OnMouseMove(Logical(GetParam().outside));
    ASSERT_TRUE(host.timer);
    view.OnLButtonUp(Logical(GetParam().outside));
    EXPECT_FALSE(host.timer);
    EXPECT_FALSE(view.IsAutoScrolling());
    const FBDPoint scrolled = host.scroll;
    const FBDPoint held = y->GetPosition();
    // A timer message can still be waiting when the button goes up, so a late tick must neither
    // scroll nor move the dropped object.
    view.OnTimer();
    EXPECT_EQ(host.scroll, scrolled);
    EXPECT_EQ(y->GetPosition(), held);
}

// Steps are again the distance outside plus one: 230 - 200 + 1 = 31 at the bottom, 11 and 6 at the
// corner. An axis on which the mouse is inside gets 0.
INSTANTIATE_TEST_SUITE_P(Edges, FBDDragAutoScrollTest,
                         ::testing::Values(EdgeCase{"Right", {320, 100}, {21, 0}},
                                           EdgeCase{"Bottom", {100, 230}, {0, 31}},
                                           EdgeCase{"BottomRight", {310, 205}, {11, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FBDViewTest, ConnectionPreviewFollowsTheScroll) {
    host.client = {300, 200};
    view.OnConnectMode();
    Click({75, 400});  // Y's right end: a connection starts
    ASSERT_TRUE(view.GetConnection().inProgress);
    host.scroll = {0, 300};
    host.cursorDevice = {320, 50};
    view.OnMouseMove({320, 350});
    view.OnTimer();
    EXPECT_EQ(host.scroll, (FBDPoint{42, 300}));
    // Two steps of 21 make 42, so the resting mouse at device x 320 is now over 362. The tick has
    // to move the preview itself, since no mouse move follows the scroll.
    EXPECT_EQ(view.GetConnection().previewPoint, (FBDPoint{362, 350}));
}

TEST_F(FBDViewTest, SpacePansByTheMouseDistance) {
    host.scroll = {100, 100};
    view.OnKeyDown(CFBDView::Key::Space);
    EXPECT_TRUE(view.IsPanning());
    EXPECT_EQ(host.cursor, kFBDCursorPan);
    view.OnLButtonDown({200, 200}, false);  // device (100, 100)
    view.OnMouseMove({180, 170});           // device (80, 70)
    // The mouse went 20 left and 30 up, and the scroll grows by the same amounts, so the canvas
    // sticks to the mouse. Device points are compared because logical ones shift with the scroll
    // during the pan.
    EXPECT_EQ(host.scroll, (FBDPoint{120, 130}));
    // Logical (200, 200) is device (80, 70) under the new scroll, so the mouse has not moved
    // since.
    view.OnLButtonUp({200, 200});
    view.OnKeyUp(CFBDView::Key::Space);
    EXPECT_FALSE(view.IsPanning());
    EXPECT_FALSE(host.captured);
    // While Space is held a press pans, and no object is dragged.
    EXPECT_EQ(x->GetPosition(), (FBDPoint{50, 300}));
}

}  // namespace
