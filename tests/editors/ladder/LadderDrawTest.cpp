/*
 * Draws ladder bodies into a recording painter and checks the recorded calls, the cells given to
 * the elements and the grid that maps cells back to elements. A cell is 100 pixels wide and 40
 * high with its corner at (column * 100, row * 40), so the first rung starts at (100, 40) and its
 * wire runs at y 65. Tests fill the document and draw before they read calls, cells or grid. The
 * last test goes past the view and draws text straight from a contact.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "LadderFixture.h"
#include "editors/ladder/LadderEditorView.h"
#include "support/RecordingPainter.h"

namespace plc::test {
namespace {

using Op = RecordingPainter::Op;

class LadderDrawTest : public ::testing::Test {
protected:
    void Add(NodePtr rung) { doc.GetRungs().push_back(std::move(rung)); }
    // Starts from an empty call list, so the counts in a test cover just the latest drawing.
    void Draw() {
        painter.calls.clear();
        view.OnDraw(painter);
    }
    // Vertical lines of a pen width at an x.
    std::vector<RecordingPainter::Call> Verticals(int x, int width) const {
        std::vector<RecordingPainter::Call> out;
        for (const auto& c : painter.Of(Op::Line))
            if (c.p1.x == x && c.p2.x == x && c.pen.width == width) out.push_back(c);
        return out;
    }
    CLadderEditorDoc doc;
    FakeLadderServices services;
    // Declared after the document it refers to, so it is built later and destroyed earlier; the
    // order of these members matters.
    CLadderEditorView view{doc};
    RecordingPainter painter;
    // The gate reads the flag when it is called, so a test can switch editing off or on after
    // setup.
    void SetUp() override { view.SetEditGate([this] { return services.editAllowed; }); }
    RecordingMessages messages;
};

TEST_F(LadderDrawTest, NoRungsDrawOnlyTheBackground) {
    doc.Select(nullptr);
    Draw();
    ASSERT_EQ(painter.Of(Op::Fill).size(), 1u);
    EXPECT_EQ(painter.Of(Op::Fill)[0].rect, (PaintRect{0, 0, 1999, 5199}));
    EXPECT_EQ(painter.Of(Op::Fill)[0].colour, 0xFFFFFFu);
    // Nothing but the background may be recorded while the dots are off.
    EXPECT_EQ(painter.calls.size(), 1u);
    view.SetGrid(true);
    Draw();
    auto dots = painter.Of(Op::Pixel);
    // The dots stand at the cell corners inside the 1999 by 5199 background: x from 100 to 1900
    // gives 19, y from 40 to 5160 gives 129.
    EXPECT_EQ(dots.size(), 19u * 129u);
    EXPECT_EQ(dots.front().p1, (PaintPoint{100, 40}));
    EXPECT_EQ(dots.front().colour, 0u);
    EXPECT_TRUE(painter.Of(Op::FocusRect).empty());
    EXPECT_TRUE(painter.Of(Op::Line).empty());
}

TEST_F(LadderDrawTest, ALoneCoilHasItsRailsAndWire) {
    Add(Coil("t001"));
    Draw();
    auto left = Verticals(101, 3);
    auto right = Verticals(300, 3);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(left[0].p1.y, 40);
    EXPECT_EQ(left[0].p2.y, 80);
    // Even without contacts the coil stands in column 2. Column 1 holds just wire, which is why
    // cell (1, 1) is empty below.
    EXPECT_EQ(doc.GetRungs()[0]->m_cell.m_nColumn, 2);
    EXPECT_TRUE(painter.HasLine({100, 65}, {200, 65}));
    EXPECT_EQ(left[0].pen.colour, 0x00404080u);
    // The coil's arcs and name.
    auto arcs = painter.Of(Op::Arc);
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[0].p1, (PaintPoint{245, 65}));
    EXPECT_EQ(arcs[0].sweep, 180);
    EXPECT_EQ(arcs[1].p1, (PaintPoint{255, 65}));
    EXPECT_EQ(arcs[1].sweep, -180);
    const auto* name = painter.FindText("t001");
    ASSERT_NE(name, nullptr);
    // Characters measure 6 by 12 pixels: t001 is 24 wide, so it starts 12 left of and 6 above its
    // centre (250, 49).
    EXPECT_EQ(name->p1, (PaintPoint{200 + 50 - 12, 40 + 9 - 6}));
    EXPECT_EQ(name->font.face, "Fixedsys");
    EXPECT_EQ(doc.GetGrid().Get(2, 1), doc.GetRungs()[0].get());
    EXPECT_EQ(doc.GetGrid().Get(1, 1), nullptr);
}

TEST_F(LadderDrawTest, TheWidestRungSetsWhereEveryCoilStands) {
    Add(Coil("t001", Chain({"c1", "c2", "c3"})));
    Add(Coil("t002"));
    // Three contacts and the coil make four columns, and the lone coil t002 moves from column 2 to
    // column 4 with them.
    EXPECT_EQ(view.GetLadderWidth(), 4);
    Draw();
    EXPECT_EQ(doc.GetRungs()[0]->m_cell.m_nColumn, 4);
    EXPECT_EQ(doc.GetRungs()[1]->m_cell.m_nColumn, 4);
    EXPECT_EQ(doc.GetRungs()[1]->m_cell.m_nRow, 2);
    // Row 2 starts at y 80, so its wire is at 80 + 25 = 105, and it spans the three empty columns.
    EXPECT_TRUE(painter.HasLine({100, 105}, {400, 105}));
    // 4 columns of 100 by 2 rows of 40; the margin before column 1 is not included.
    EXPECT_EQ(view.GetTotalSize(), (PaintSize{400, 80}));
    // Contacts: bars, wires and registration.
    EXPECT_TRUE(painter.HasLine({140, 55}, {140, 75}));
    EXPECT_EQ(doc.GetGrid().Get(2, 1)->GetName(), "c2");
    EXPECT_EQ(doc.GetGrid().Get(4, 2)->GetName(), "t002");
}

TEST_F(LadderDrawTest, ParallelLinkRunsAlongTheUpperRowAndDown) {
    // c1 in parallel with the branch c2 -> c3 below it.
    Add(Coil("t001", SeriesGroup(Contact("c1", 2, 0, nullptr, ParallelGroup(Chain({"c2", "c3"}))))));
    Draw();
    // Left link at column 1 from the upper wire (65) to the lower (105).
    EXPECT_TRUE(painter.HasLine({100, 65}, {100, 105}));
    // The lower branch is two columns wide and c1 one, so the upper wire is extended from 200 to
    // 300 before the right link goes down.
    EXPECT_TRUE(painter.HasLine({200, 65}, {300, 65}));
    EXPECT_TRUE(painter.HasLine({300, 65}, {300, 105}));
    EXPECT_EQ(doc.GetGrid().Get(1, 2)->GetName(), "c2");
    EXPECT_EQ(doc.GetGrid().Get(2, 2)->GetName(), "c3");
    // Parents were set by the layout.
    EXPECT_EQ(doc.GetGrid().Get(2, 2)->m_pParent, doc.GetGrid().Get(1, 2));
}

TEST_F(LadderDrawTest, ALowerBranchShorterThanTheUpperIsJoinedBelow) {
    Add(Coil("t001", SeriesGroup(ParallelGroup(Chain({"c1", "c2"}), Contact("c3", 2)))));
    Draw();
    EXPECT_TRUE(painter.HasLine({100, 65}, {100, 105}));
    EXPECT_TRUE(painter.HasLine({300, 65}, {300, 105}));
    // Here c3 is the short one: the missing column is filled on the lower wire, drawn from the
    // right link back to 200.
    EXPECT_TRUE(painter.HasLine({300, 105}, {200, 105}));
}

TEST_F(LadderDrawTest, BlockBoxStubsAndPortTexts) {
    auto block = Block("fb1", "TON3", {MakePort("EN", "BOOL", "x"), MakePort("IN", "BOOL", "in1"), MakePort("PT", "TIME")},
                       {MakePort("ENO", "BOOL", "y"), MakePort("Q", "BOOL", "q1")}, Chain({"c1"}));
    Add(Coil("t001", Chain({"c0"}, std::move(block))));
    Draw();
    // The block stands after c0 and c1: column 3, row 1.
    auto rects = painter.Of(Op::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    // The block covers two columns from x 300, with the box inset 50 on both sides. Ports are 20
    // apart, so three inputs at 65, 85 and 105 need the second row.
    EXPECT_EQ(rects[0].rect, (PaintRect{350, 44, 450, 116}));
    EXPECT_EQ(rects[0].brush.colour, 0x8080FFu);
    // All three inputs get a stub, PT too although nothing is connected to it.
    for (int y : {65, 85, 105}) EXPECT_TRUE(painter.HasLine({350, y}, {340, y})) << y;
    for (int y : {65, 85}) EXPECT_TRUE(painter.HasLine({450, y}, {460, y})) << y;
    EXPECT_NE(painter.FindText("in1"), nullptr);
    EXPECT_NE(painter.FindText("q1"), nullptr);
    EXPECT_EQ(painter.FindText("x"), nullptr);  // EN shows no connection
    EXPECT_EQ(painter.FindText("y"), nullptr);  // nor ENO
    // The type name centred at (100, 13), the instance at (100, -1).
    EXPECT_EQ(painter.FindText("TON3")->p1, (PaintPoint{300 + 100 - 12, 40 + 13 - 6}));
    EXPECT_EQ(painter.FindText("fb1")->p1, (PaintPoint{300 + 100 - 9, 40 - 1 - 6}));
    // The port name right-aligned ends 1 pixel left of x.
    EXPECT_EQ(painter.FindText("Q")->p1, (PaintPoint{300 + 150 - 6 - 1, 40 + 45 - 6}));
    // The block is registered in all four cells it covers, so a lookup at any of them finds it.
    for (int c = 3; c <= 4; ++c)
        for (int r = 1; r <= 2; ++r) EXPECT_EQ(doc.GetGrid().Get(c, r)->GetName(), "fb1");
}

TEST_F(LadderDrawTest, IconsFocusAndColours) {
    Add(Coil("t001", Chain({"c1"})));
    Add(Comment("note"));
    Add(Coil("t002"));
    doc.ToggleBreakpoint(0);
    doc.ToggleBreakpoint(1);  // a comment rung shows none
    doc.ToggleBreakpoint(2);
    view.SetStepMarker(true);
    view.SetStepRung(2);
    doc.Select(doc.GetRungs()[0]->m_pA.get());
    Draw();
    auto icons = painter.Of(Op::Icon);
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[0].id, 150);
    EXPECT_EQ(icons[0].p1, (PaintPoint{87, 60}));
    EXPECT_EQ(icons[1].id, 150);
    // The comment takes one row, so t002 is in row 3 and its icon 20 pixels below the top of that
    // row, at 140.
    EXPECT_EQ(icons[1].p1, (PaintPoint{87, 3 * 40 + 20}));
    // The step icon comes after the breakpoint icons, in addition to the breakpoint its own rung
    // carries.
    EXPECT_EQ(icons[2].id, 153);
    auto focus = painter.Of(Op::FocusRect);
    ASSERT_EQ(focus.size(), 1u);
    // The cell of c1, (100, 40) to (200, 80), shrunk by 2 pixels on each side.
    EXPECT_EQ(focus[0].rect, (PaintRect{102, 42, 198, 78}));
    // Editing allowed: no value boxes, only the background.
    EXPECT_EQ(painter.Of(Op::Fill).size(), 1u);
    // The comment in its own font and colour.
    const auto* text = painter.FindText("(*note*)");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textColour, 0x00FF00u);
    EXPECT_EQ(text->font.face, "宋体");
    EXPECT_EQ(text->p1, (PaintPoint{100, 80}));
    doc.SetSelectionShown(false);
    Draw();
    EXPECT_TRUE(painter.Of(Op::FocusRect).empty());
}

TEST_F(LadderDrawTest, OnlineValuesFillByStateAndShowPorts) {
    doc.SetOwnerName("prog");
    services.editAllowed = false;
    services.locals = {MakePort("c2", "BOOL"), MakePort("p1", "TIME")};
    services.globals = {MakePort("c1", "BOOL"), MakePort("t001", "BOOL"), MakePort("c2", "BOOL")};
    // Global names are looked up as they are, local ones with the owner name in front. c2 is in
    // both lists but has a value under its local form alone, so a wrong scope would leave it
    // without one.
    services.values = {{"c1", "0"}, {"prog.c2", "1"}, {"t001", "1"}, {"prog.p1", "T#5s"}};
    auto block = Block("fb1", "T", {MakePort("EN", "BOOL"), MakePort("PT", "TIME", "p1")}, {MakePort("ENO", "BOOL")},
                       Contact("c1", 1, 1, Contact("c2", 1, 0)));
    Add(Coil("t001", std::move(block)));
    // Resolves the scopes, which the value names depend on, so it comes before the drawing.
    doc.SetOnlineDisplay(true);
    Draw();
    auto fills = painter.Of(Op::Fill);
    auto fillAt = [&](int x) -> const RecordingPainter::Call* {
        // The width of 8 keeps out the background and the value boxes. A state fill starts 46
        // pixels into its cell: 146 is column 1, 546 is column 5.
        for (const auto& f : fills)
            if (f.rect.left == x && f.rect.Width() == 8) return &f;
        return nullptr;
    };
    // Negated c1 reads "0": it conducts, blue. c2 (local, "1") blue too.
    ASSERT_NE(fillAt(146), nullptr);
    EXPECT_EQ(fillAt(146)->colour, 0xFF0000u);
    EXPECT_EQ(fillAt(146)->rect, (PaintRect{146, 55, 154, 75}));
    ASSERT_NE(fillAt(246), nullptr);
    EXPECT_EQ(fillAt(246)->colour, 0xFF0000u);
    // The coil at column 5 is on.
    ASSERT_NE(fillAt(546), nullptr);
    EXPECT_EQ(fillAt(546)->colour, 0xFF0000u);
    // The local port value in green on white, right-aligned at 44.
    const auto* value = painter.FindText("T#5s");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->textColour, 0x008000u);
    EXPECT_EQ(value->mode, BackgroundMode::Opaque);
    // Four characters of 6 pixels end 1 pixel left of 344, so the text starts at 319.
    EXPECT_EQ(value->p1, (PaintPoint{300 + 44 - 24 - 1, 40 + 45 - 6}));
    bool box = false;
    for (const auto& f : fills)
        if (f.rect == PaintRect{273, 77, 343, 93} && f.colour == 0xFFFFFFu) box = true;
    EXPECT_TRUE(box);
    // Local names first: c2 is local although also global.
    EXPECT_EQ(doc.GetRungs()[0]->m_pA->m_pA->m_pA->m_nScope, 2);
    EXPECT_EQ(doc.GetRungs()[0]->m_nScope, 1);
    EXPECT_EQ(static_cast<CBlock*>(doc.GetRungs()[0]->m_pA.get())->m_define.m_inputs[1].m_strScope, "LOCAL");
}

TEST_F(LadderDrawTest, NegatedContactReadingZeroIsFilledBlue) {
    services.editAllowed = false;
    services.globals = {MakePort("c1", "BOOL")};
    services.values = {{"c1", "0"}};
    Add(Coil("t001", Contact("c1", 1, 1)));
    // Online display is not switched on here: resolved scopes and a closed edit gate are enough
    // for the values to be drawn.
    doc.UpdateScopes();
    Draw();
    bool blue = false;
    for (const auto& f : painter.Of(Op::Fill))
        if (f.rect == PaintRect{146, 55, 154, 75}) blue = f.colour == 0xFF0000u;
    EXPECT_TRUE(blue);
    // Editing allowed: no values at all.
    services.editAllowed = true;
    Draw();
    EXPECT_EQ(painter.Of(Op::Fill).size(), 1u);
}

TEST_F(LadderDrawTest, RungsOutsideTheExposedAreaAreRegisteredButNotDrawn) {
    for (int i = 0; i < 10; ++i) Add(Coil("t" + std::to_string(i), Chain({"c" + std::to_string(i)})));
    painter.calls.clear();
    // Rungs count from 0 and rows from 1, so with one row per rung y 200 / 40 = 5 is rung 4.
    view.OnDraw(painter, {0, 200, 2000, 240});  // row 5 only: rung 4
    EXPECT_NE(painter.FindText("t4"), nullptr);
    EXPECT_EQ(painter.FindText("t3"), nullptr);
    EXPECT_EQ(painter.FindText("t5"), nullptr);
    EXPECT_EQ(doc.GetGrid().Get(2, 10)->GetName(), "t9");
    EXPECT_EQ(doc.GetGrid().Get(1, 1)->GetName(), "c0");
}

// Measures as the recording painter does and keeps every text it measured.
class MeasuringPainter : public RecordingPainter {
public:
    // The base does the measuring, so the layout gets the same sizes as with the plain recorder.
    PaintSize TextExtent(std::string_view gbk) override {
        measured.emplace_back(gbk);
        return RecordingPainter::TextExtent(gbk);
    }
    // Searches inside the texts, so a comment line is found by one word whatever surrounds it.
    bool Measured(const std::string& part) const {
        return std::any_of(measured.begin(), measured.end(),
                           [&](const std::string& m) { return m.find(part) != std::string::npos; });
    }
    std::vector<std::string> measured;
};

// A long body repaints a few rungs: the others are placed and registered,
// but their labels are not measured (only a comment's lines, whose size
// depends on them).
TEST_F(LadderDrawTest, RungsOutsideTheExposedAreaAreLaidOutWithoutMeasuringTheirLabels) {
    Add(Comment("first\r\nsecond"));
    for (int i = 0; i < 6; ++i) Add(Coil("t" + std::to_string(i), Chain({"c" + std::to_string(i)})));
    Draw();
    const int lastRow = doc.GetRungs().back()->m_cell.m_nRow;
    ASSERT_GT(lastRow, 6);
    MeasuringPainter measuring;
    // The comment takes one row and the coils rows 2 to 7, so this exposes y 280 to 320, the last
    // rung alone.
    view.OnDraw(measuring, {0, lastRow * 40, 2000, lastRow * 40 + 40});
    EXPECT_TRUE(measuring.Measured("t5"));
    EXPECT_TRUE(measuring.Measured("c5"));
    EXPECT_TRUE(measuring.Measured("first"));
    for (const char* hidden : {"t0", "c0", "t4", "c4"}) EXPECT_FALSE(measuring.Measured(hidden)) << hidden;
    // Placed as in the full drawing.
    ASSERT_NE(doc.GetGrid().Get(1, lastRow), nullptr);
    EXPECT_EQ(doc.GetGrid().Get(1, lastRow)->GetName(), "c5");
    const int firstRow = doc.GetRungs()[1]->m_cell.m_nRow;
    ASSERT_NE(doc.GetGrid().Get(1, firstRow), nullptr);
    EXPECT_EQ(doc.GetGrid().Get(1, firstRow)->GetName(), "c0");
}

TEST_F(LadderDrawTest, RefreshValuesMovesTheStepIcon) {
    Add(Coil("t001"));
    Add(Coil("t002"));
    Draw();
    view.SetStepMarker(true);
    view.SetStepRung(0);
    view.SetStepRung(1);
    painter.calls.clear();
    // Both step changes come before this refresh, yet a single icon is drawn, for rung 1 at y 2 *
    // 40 + 20 = 100. The place of the icon at rung 0 is reported as the stale rectangle, 32 by 32
    // pixels.
    view.RefreshValues(painter);
    auto icons = painter.Of(Op::Icon);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].p1, (PaintPoint{87, 100}));
    EXPECT_EQ(view.StaleStepIcon(), (PaintRect{87, 60, 119, 92}));
    // Going offline clears the step marker, even though this test did not go online first.
    doc.SetOnlineDisplay(false);
    EXPECT_FALSE(view.GetStepMarker());
}

TEST_F(LadderDrawTest, LimitsAndWideComments) {
    // Seventeen contacts and the coil make 18 columns, the widest rung accepted; one contact more
    // is refused.
    Add(Coil("t", Chain(std::vector<std::string>(17, "c"))));
    EXPECT_TRUE(view.CheckLimits());
    doc.GetRungs()[0] = Coil("t", Chain(std::vector<std::string>(18, "c")));
    EXPECT_FALSE(view.CheckLimits());
    doc.GetRungs().clear();
    // 127 rungs still pass, 128 do not.
    for (int i = 0; i < 127; ++i) Add(Coil("t"));
    EXPECT_TRUE(view.CheckLimits());
    Add(Coil("t"));
    EXPECT_FALSE(view.CheckLimits());
    // A comment much wider than the grid: its cells are found, none written out of bounds.
    doc.GetRungs().clear();
    Add(Comment(std::string(5000, 'x') + "\r\nline two"));
    Draw();
    CLadderNode* comment = doc.GetRungs()[0].get();
    // The width in cells is rounded up: 5004 * 8 = 40032 pixels give 401 columns, so column 300
    // belongs to the comment and column 402 is empty.
    EXPECT_EQ(comment->m_nWidth, (5004 * 8 + 99) / 100);
    EXPECT_EQ(comment->m_nHeight, 1);
    EXPECT_EQ(doc.GetGrid().Get(300, 1), comment);
    EXPECT_EQ(doc.GetGrid().Get(comment->m_nWidth + 1, 1), nullptr);
    // The second line starts 16 pixels below the first, so both fit into one row of 40.
    EXPECT_EQ(painter.FindText("line two*)")->p1, (PaintPoint{100, 56}));
}

TEST_F(LadderDrawTest, BadRelationsShowTheirMessage) {
    auto coil = Coil("t");
    coil->SetRelation(2);
    Add(std::move(coil));
    auto block = Block("fb", "T", {MakePort("EN", "BOOL")}, {MakePort("ENO", "BOOL")});
    block->SetRelation(2);
    Add(Coil("t2", std::move(block)));
    Draw();
    bool coilMessage = false;
    bool blockMessage = false;
    // Scans everything shown, so neither the order of the messages nor a repeated one matters.
    for (const auto& m : messages.shown) {
        coilMessage |= m.text == "这个线圈结点的关系出现了不可能的错误！";
        blockMessage |= m.text == "块结点出现了并联的情况" && m.icon == LadderIcon::Question;
    }
    EXPECT_TRUE(coilMessage);
    EXPECT_TRUE(blockMessage);
    EXPECT_EQ(painter.Of(Op::Rectangle).size(), 1u);  // the block is still drawn
}

}  // namespace
}  // namespace plc::test

namespace plc::test {
namespace {

TEST(LadderTextAlignTest, AlignmentsAroundThePoint) {
    RecordingMessages messages;
    RecordingPainter painter;
    auto contact = Contact("c", 1);
    contact->m_cell = {2, 3, 4, 0};  // corner (200, 120)
    // 0 centres the text on the point, 1 starts it 1 pixel to the right and 2 ends it 1 pixel to
    // the left. 7 is no known alignment: the text is still drawn, unshifted at (250, 145), and one
    // message is shown.
    for (int align : {0, 1, 2, 7}) contact->DrawText("abcd", 50, 25, align, painter);
    auto texts = painter.Of(RecordingPainter::Op::Text);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].p1, (PaintPoint{200 + 50 - 12, 120 + 25 - 6}));
    EXPECT_EQ(texts[1].p1, (PaintPoint{200 + 51, 120 + 19}));
    EXPECT_EQ(texts[2].p1, (PaintPoint{200 + 50 - 24 - 1, 120 + 19}));
    EXPECT_EQ(texts[3].p1, (PaintPoint{250, 145}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "没有这种字体排列方式");
    EXPECT_EQ(texts[0].font.width, 6);
    EXPECT_EQ(texts[0].font.height, 12);
}

}  // namespace
}  // namespace plc::test
