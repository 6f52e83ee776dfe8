// What the diagram paints, recorded: block colours, pin circles, junctions,
// notes, variable stubs, the online marks and the value boxes.
#include <gtest/gtest.h>

#include "support/RecordingPainter.h"
#include "ViewFixture.h"

using namespace plc;
using namespace plc::fbdtest;
using Op = test::RecordingPainter::Op;

namespace {

using Call = test::RecordingPainter::Call;

std::vector<Call> Rectangles(const test::RecordingPainter& p) { return p.Of(Op::Rectangle); }

// The colour is chosen in a fixed order: a second flag of 1 decides first, then selection, then
// whether the block is a function block or a function.
TEST(FBDDrawTest, BlockFillByFlags) {
    struct Case {
        const char* name;
        bool functionBlock;
        bool selected;
        int secondFlag;
        PaintColour fill;
    };
    const std::vector<Case> cases{
        {"function block", true, false, 0, Rgb(255, 128, 128)},
        {"function", false, false, 0, Rgb(128, 128, 255)},
        {"selected", true, true, 0, Rgb(192, 192, 192)},
        {"second flag wins over selection", true, true, 1, Rgb(128, 128, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPouInterface pou = MakeInterface("T", "I", {{"A", "BOOL"}}, {{"Q", "BOOL"}}, c.functionBlock);
        // The flag belongs to the interface, so it is set before the interface is handed to the
        // block.
        pou.m_nSecondFlag = c.secondFlag;
        CFBDBlock block(100, 100);
        block.SetInterface(pou);
        block.Select(c.selected);
        test::RecordingPainter painter;
        block.Draw(painter);
        const auto rects = Rectangles(painter);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0].brush.colour, c.fill);
        // The width depends on the names and is therefore taken from the block. With one pin row
        // the box is 36 high, from 100 to 136.
        EXPECT_EQ(rects[0].rect, (PaintRect{100, 100, 100 + block.GetWidth(), 136}));
        EXPECT_NE(painter.FindText("T"), nullptr);
        // The interface holds the instance name "I" in each case, but only a function block paints
        // it.
        EXPECT_EQ(painter.FindText("I") != nullptr, c.functionBlock);
    }
}

// With the block at (100, 100) the input rows are at y = 118 and 142, and stubs run 18 to the
// left, from 82 to 100. IN is wired and gets no circle, which leaves PT and Q.
TEST(FBDDrawTest, CirclesOnlyOnUnconnectedPins) {
    DiagramBuilder d;
    d.withLines = true;
    CFBDBlock* fb = d.FunctionBlock("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}}, 100, 100);
    CFBDVar* in = d.Input("S", 0, 118);
    d.Connect(in, 1, fb, 1);
    test::RecordingPainter painter;
    fb->Draw(painter);
    const auto circles = painter.Of(Op::Ellipse);
    ASSERT_EQ(circles.size(), 2u);  // PT and Q
    // The first argument picks the side, 1 for inputs and 2 for outputs; the second is the pin
    // number counted from 1.
    const FBDPoint pt = fb->GetPinPoint(1, 2);
    const FBDPoint q = fb->GetPinPoint(2, 1);
    // Circles have a radius of 3 around the pin's outer end, blue for an input and green for an
    // output.
    EXPECT_EQ(circles[0].rect, (PaintRect{pt.x - 3, pt.y - 3, pt.x + 3, pt.y + 3}));
    EXPECT_EQ(circles[0].brush.colour, Rgb(0, 0, 255));
    EXPECT_EQ(circles[1].rect, (PaintRect{q.x - 3, q.y - 3, q.x + 3, q.y + 3}));
    EXPECT_EQ(circles[1].brush.colour, Rgb(0, 255, 0));
    // Every pin has its stub to the box edge.
    EXPECT_TRUE(painter.HasLine({82, 118}, {100, 118}));
    EXPECT_TRUE(painter.HasLine({82, 142}, {100, 142}));
    EXPECT_TRUE(painter.HasLine({100 + fb->GetWidth(), 118}, {q.x, q.y}));
}

// One branch just continues the line and gets no dot. From two branches on there is one black dot
// at the line's end, however many branches there are: (60, 20) with radius 3 gives 57, 17 to 63,
// 23.
TEST(FBDDrawTest, JunctionDotFromTwoBranches) {
    for (size_t branches : {1u, 2u, 3u}) {
        SCOPED_TRACE(branches);
        CFBDLine line({10, 20}, {60, 20});
        for (size_t i = 0; i < branches; ++i) line.GetBranches().emplace_back();
        test::RecordingPainter painter;
        line.Draw(painter);
        EXPECT_TRUE(painter.HasLine({10, 20}, {60, 20}));
        const auto circles = painter.Of(Op::Ellipse);
        ASSERT_EQ(circles.size(), branches > 1 ? 1u : 0u);
        if (branches > 1) {
            EXPECT_EQ(circles[0].rect, (PaintRect{57, 17, 63, 23}));
            EXPECT_EQ(circles[0].brush.colour, Rgb(0, 0, 0));
        }
    }
}

TEST(FBDDrawTest, NoteIsACommentInGreen) {
    CFBDNote note(30, 40);
    note.SetText("start", 0, 0);
    test::RecordingPainter painter;
    note.Draw(painter);
    // The comment marks are added for painting only. "(*start*)" has nine bytes, so the bounds are
    // 9 * 16 = 144 wide and run from x = 30 to 174.
    const Call* text = painter.FindText("(*start*)");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->p1, (PaintPoint{30, 40}));
    EXPECT_EQ(text->textColour, Rgb(0, 255, 0));
    EXPECT_EQ(text->font.face, "Arial");
    EXPECT_EQ(text->mode, BackgroundMode::Transparent);
    // Bounds are the text's extent in the note font (16 x 32 per byte here).
    EXPECT_EQ(note.GetBounds(), (FBDRect{30, 40, 30 + 9 * 16, 72}));
    note.Select(true);
    // A second recorder is used because the first still holds the unselected text, which FindText
    // could return.
    test::RecordingPainter selected;
    note.Draw(selected);
    EXPECT_EQ(selected.FindText("(*start*)")->mode, BackgroundMode::Opaque);
    EXPECT_EQ(selected.FindText("(*start*)")->backgroundColour, Rgb(192, 192, 192));
}

TEST(FBDDrawTest, VariableStubsByKind) {
    struct Case {
        int kind;
        bool left, right;
        size_t circles;
    };
    // An output variable receives its value on the left and an input variable gives it on the
    // right, so each has one stub. An unconnected one shows both, with a circle at each end.
    const std::vector<Case> cases{{kFBDVarUnconnected, true, true, 2}, {kFBDVarOutput, true, false, 0},
                                  {kFBDVarInput, false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CFBDVar var(100, 50);
        var.SetText("AB", 0, 0);
        var.SetKind(c.kind);
        test::RecordingPainter painter;
        var.Draw(painter);
        // "AB": 12 wide, so the right end is at 100 + 12 + 20.
        EXPECT_EQ(painter.HasLine({100, 50}, {110, 50}), c.left);
        EXPECT_EQ(painter.HasLine({122, 50}, {132, 50}), c.right);
        EXPECT_EQ(painter.Of(Op::Ellipse).size(), c.circles);
        const Call* name = painter.FindText("AB");
        ASSERT_NE(name, nullptr);
        // The text starts after the left stub of 10 and is centred on the pin line: half the
        // height of 12 puts its top at 50 - 6 = 44.
        EXPECT_EQ(name->p1, (PaintPoint{110, 44}));
        EXPECT_TRUE(painter.Of(Op::Rectangle).empty());  // no frame
    }
}

// A block wired to the variable Lamp, with a breakpoint on Lamp, painted through the view. The
// tests change the shared flags and service values and then paint again.
class FBDOnlineDrawTest : public FBDViewFixture {
protected:
    FBDOnlineDrawTest() {
        fb = built.FunctionBlock("TON", "T1", {{"IN", "BOOL"}}, {{"Q", "BOOL"}}, 200, 100);
        out = built.Output("Lamp", 400, 118);
        built.Connect(fb, 1, out, 1);
        Fill();
        // The index in the entry is a placeholder that PrepareStore replaces. The elements must
        // already be in the document by then, so Fill comes first.
        doc.GetBreakpoints()[static_cast<uint32_t>(out->GetDebugId())] = {out->GetDebugId(), out, 0, 1, 0};
        doc.PrepareStore();
    }
    // Each call starts with an empty recorder, so a result holds the marks of one paint only.
    test::RecordingPainter Paint() {
        test::RecordingPainter painter;
        view.OnDraw(painter);
        return painter;
    }
    // Counting by id keeps breakpoint and debug marks apart, since both are recorded as icons.
    static size_t Icons(const test::RecordingPainter& p, int id) {
        size_t n = 0;
        for (const Call& c : p.Of(Op::Icon)) n += c.id == id ? 1 : 0;
        return n;
    }
    CFBDBlock* fb;
    CFBDVar* out;
};

TEST_F(FBDOnlineDrawTest, BreakpointMarksOnlyOnlineWithTheRuntimeStopped) {
    struct Case {
        bool online;
        int runState;
        size_t marks;
    };
    // The mark needs both conditions: online and run state 0. Run states 1 and 2 hide it even
    // while online.
    for (const Case& c : std::vector<Case>{{false, 0, 0}, {true, 0, 1}, {true, 1, 0}, {true, 2, 0}}) {
        SCOPED_TRACE(std::to_string(c.online) + " " + std::to_string(c.runState));
        flags.online = c.online;
        flags.runState = c.runState;
        const auto painter = Paint();
        ASSERT_EQ(Icons(painter, kFBDIconBreakpoint), c.marks);
        if (c.marks) {
            for (const Call& icon : painter.Of(Op::Icon)) {
                if (icon.id == kFBDIconBreakpoint) {
                    // The mark sits up and left of the variable's left end at (400, 118), by 16 in
                    // each direction.
                    EXPECT_EQ(icon.p1, (PaintPoint{400 - 16, 118 - 16}));
                }
            }
        }
    }
}

TEST_F(FBDOnlineDrawTest, DebugMarkOnlyWhileDebugging) {
    flags.online = true;
    // The position is set while the debug state does not yet allow the mark. It is kept, and
    // appears once the state becomes 2 without being set again.
    ASSERT_TRUE(view.ShowDebugPosition(fb->GetInputPin(1)->debugId));
    EXPECT_EQ(Icons(Paint(), kFBDIconDebug), 0u);
    flags.debugState = 2;
    const auto painter = Paint();
    ASSERT_EQ(Icons(painter, kFBDIconDebug), 1u);
    for (const Call& icon : painter.Of(Op::Icon)) {
        if (icon.id == kFBDIconDebug) {
            // The pin's outer end is at 200 - 18 = 182 and 100 + 18 = 118, so the mark is painted
            // at (166, 112).
            EXPECT_EQ(icon.p1, (PaintPoint{182 - 16, 118 - 6}));
        }
    }
}

TEST_F(FBDOnlineDrawTest, ValueBoxesAndNames) {
    flags.online = true;
    context.compileService.localVariables = {{"T1", "TON", ""}, {"Lamp", "BOOL", ""}};
    // This marks Lamp and T1 as local, so their values are looked up with the owner in front, as
    // in "Main.Lamp" and "Main.T1.IN".
    doc.SetOnlineDisplay(true);
    context.compileService.values = {{"Main.Lamp", "TRUE"}, {"Main.T1.IN", "FALSE"}, {"Main.T1.Q", "ON"}};
    doc.RefreshOnlineValues();
    ASSERT_TRUE(view.AreValuesShown());
    auto painter = Paint();
    // The value font: "A" is 6 x 12 here, so a box is 36 x 12.
    const Call* lamp = painter.FindText("TRUE");
    ASSERT_NE(lamp, nullptr);
    // The box ends 10 to the right of the variable's left end and starts one below the line: x
    // from 374 to 410, y from 119 to 131.
    EXPECT_EQ(lamp->rect, (PaintRect{400 - 36 + 10, 119, 410, 131}));
    EXPECT_EQ(lamp->textColour, Rgb(255, 0, 0));
    EXPECT_EQ(lamp->font.height, -12);
    const FBDPoint in = fb->GetPinPoint(1, 1);
    const Call* inValue = painter.FindText("FALSE");
    ASSERT_NE(inValue, nullptr);
    // At an input pin the box ends 16 to the right and starts 4 below. For the pin at (182, 118)
    // that is x from 162 to 198 and y from 122 to 134.
    EXPECT_EQ(inValue->rect, (PaintRect{in.x - 36 + 16, in.y + 4, in.x + 16, in.y + 16}));
    // Each box is filled white first, even for a name without value.
    size_t whiteFills = 0;
    // The height of 12 picks out the value boxes from other white fills. Three are expected: Lamp,
    // IN and Q.
    for (const Call& f : painter.Of(Op::Fill)) whiteFills += f.colour == Rgb(255, 255, 255) && f.rect.Height() == 12;
    EXPECT_EQ(whiteFills, 3u);

    // A global variable and a global instance go by their own names.
    context.compileService.localVariables.clear();
    // Switching on again works the scopes out from the list, now empty. Lamp and T1 become global
    // and lose the "Main." prefix in their value names.
    doc.SetOnlineDisplay(true);
    context.compileService.values = {{"Lamp", "G1"}, {"T1.IN", "G2"}};
    painter = Paint();
    EXPECT_NE(painter.FindText("G1"), nullptr);
    EXPECT_NE(painter.FindText("G2"), nullptr);
    // Once monitoring stops the next paint shows no values.
    flags.monitoring = false;
    // The monitoring flag is looked at when painting, so values vanish and return with it without
    // another refresh.
    EXPECT_EQ(Paint().FindText("G1"), nullptr);
    flags.monitoring = true;
    EXPECT_NE(Paint().FindText("G1"), nullptr);
    // Off line: no values.
    doc.SetOnlineDisplay(false);
    EXPECT_EQ(Paint().FindText("G1"), nullptr);
}

// Mark 3 gives the bare name and mark 6 puts the owner in front. A block port always has its
// instance name, and the owner comes before it unless the instance is global.
TEST(FBDValueNameTest, NamesByScopeAndInstance) {
    CFBDVar var(0, 0);
    var.SetText("X", 0, 0);
    var.SetScopeMark(3);
    EXPECT_EQ(var.ValueName("P"), "X");
    var.SetScopeMark(6);
    EXPECT_EQ(var.ValueName("P"), "P.X");
    CFBDBlock block(0, 0);
    block.SetInterface(MakeInterface("TON", "T", {{"IN", "BOOL"}}, {}, true));
    EXPECT_EQ(block.PortValueName("P", "IN"), "P.T.IN");
    block.SetGlobalInstance(true);
    EXPECT_EQ(block.PortValueName("P", "IN"), "T.IN");
}

TEST(FBDValueNameTest, FunctionsShowNoValues) {
    CFBDBlock block(0, 0);
    block.SetInterface(MakeInterface("ADD", "", {{"A", "INT"}}, {{"OUT", "INT"}}, false));
    // Laying the block out first rules out missing pin positions as the reason for an empty
    // recording.
    block.Layout();
    test::RecordingPainter painter;
    // The callback has a value for any name, so a single port looked up here would leave a call in
    // the recorder. Not even the white box may be painted.
    block.DrawOnlineValues(painter, "P", {36, 12}, [](const std::string&) { return std::string("1"); });
    EXPECT_TRUE(painter.calls.empty());
}

}  // namespace
