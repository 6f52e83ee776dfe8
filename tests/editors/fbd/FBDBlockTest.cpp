/*
 * Pins down block geometry, hit testing, text access, pin selection and debug numbering with exact
 * values. The layout tests set an interface, lay the block out and read back coordinates, which
 * follow from 6 units per name byte and a row unit of 12. The hit tests probe points around the
 * same box. Pins are addressed by a pair: kind 1 for inputs and 2 for outputs, numbered from 1,
 * while kind 3 with pin 0 is the block itself. The debug-id tests check that a flat number leads
 * back to such a pair.
 */
#include "editors/fbd/FBDBlock.h"

#include <gtest/gtest.h>

#include "editors/fbd/FBDDebugId.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDVar.h"
#include "DiagramBuilder.h"

using namespace plc;

using fbdtest::MakeInterface;

namespace {

// The coordinates in the layout and hit tests rest on this block's 44 by 60 box, so adding a port
// or lengthening a name here shifts them.
CPouInterface Ton() {
    return MakeInterface("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}, {"ET", "TIME"}}, true);
}

struct SizeCase {
    const char* what;
    CPouInterface pou;
    int width;
    int height;
};

// Width is 6 per byte of the longest text plus 20, where the texts are the type name and each
// row's input and output names joined. Height is 12 plus 24 per row, with as many rows as the
// longer port list. For "uneven" that is two rows, 12 + 48 = 60, and an empty name plus
// "OVERFLOW", 8 * 6 + 20 = 68.
TEST(FBDBlockLayoutTest, CalcSizeOnTheFixedMetric) {
    const SizeCase cases[] = {
        // Rows "IN"+"Q" (3 bytes) and "PT"+"ET" (4 bytes): 4 * 6 + 20.
        {"ascii", Ton(), 44, 60},
        // The type name is the widest: 11 bytes.
        {"long type", MakeInterface("LIMIT_ALARM", "", {{"X", "INT"}}, {{"Q", "BOOL"}}, false), 86, 36},
        // A GBK character is two bytes, 12 wide: "输入" + "Q" = 5 bytes.
        {"gbk", MakeInterface("加法", "", {{"输入", "INT"}}, {{"Q", "INT"}}, false), 50, 36},
        // No ports, empty name: the margin and one row unit.
        {"empty", MakeInterface("", "", {}, {}, false), 20, 12},
        // More outputs than inputs: a missing input name counts as empty.
        {"uneven", MakeInterface("F", "", {{"A", "INT"}}, {{"Q", "INT"}, {"OVERFLOW", "BOOL"}}, false), 68, 60},
    };
    for (const SizeCase& c : cases) {
        CFBDBlock block(0, 0);
        block.SetInterface(c.pou);
        block.CalcSize();
        EXPECT_EQ(block.GetWidth(), c.width) << c.what;
        EXPECT_EQ(block.GetHeight(), c.height) << c.what;
        // Laid out at (10, 20): outputs three stub units right of the box.
        block.SetPosition(10, 20);
        block.Layout();
        for (int pin = 1; pin <= block.GetOutputCount(); ++pin)
            EXPECT_EQ(block.GetPinPoint(2, pin), (FBDPoint{10 + c.width + 18, 20 + 18 + 24 * (pin - 1)})) << c.what;
        // Input pins end three stub units left of the box, 10 - 18 = -8, so unlike the outputs
        // they don't depend on the width.
        for (int pin = 1; pin <= block.GetInputCount(); ++pin)
            EXPECT_EQ(block.GetPinPoint(1, pin), (FBDPoint{-8, 20 + 18 + 24 * (pin - 1)})) << c.what;
        EXPECT_EQ(block.GetBounds(), (FBDRect{10, 20, 10 + c.width, 20 + c.height})) << c.what;
    }
}

TEST(FBDBlockLayoutTest, PinPointsBoundsAndUnitsAfterLayout) {
    CFBDBlock block(100, 50);
    block.SetInterface(Ton());
    block.Layout();
    EXPECT_FALSE(block.NeedsLayout());
    EXPECT_EQ(block.GetStubUnit(), 6);
    EXPECT_EQ(block.GetRowUnit(), 12);
    EXPECT_EQ(block.GetBounds(), (FBDRect{100, 50, 144, 110}));
    // The bound rectangle adds the stubs and 3 more on both sides: 100 - 21 = 79 and 144 + 21 =
    // 165. A function block also gains one row unit on top for its instance name, 50 - 12 = 38.
    EXPECT_EQ(block.GetBoundRect(), (FBDRect{79, 38, 165, 110}));
    EXPECT_EQ(block.GetPinPoint(1, 1), (FBDPoint{82, 68}));
    EXPECT_EQ(block.GetPinPoint(1, 2), (FBDPoint{82, 92}));
    EXPECT_EQ(block.GetPinPoint(2, 1), (FBDPoint{162, 68}));
    EXPECT_EQ(block.GetPinPoint(2, 2), (FBDPoint{162, 92}));
    // Out of range or another kind: the position.
    EXPECT_EQ(block.GetPinPoint(1, 0), (FBDPoint{100, 50}));
    EXPECT_EQ(block.GetPinPoint(1, 3), (FBDPoint{100, 50}));
    EXPECT_EQ(block.GetPinPoint(3, 0), (FBDPoint{100, 50}));
}

TEST(FBDBlockLayoutTest, BoundsBeforeTheFirstLayoutAreOnlyThreeWider) {
    CFBDBlock block(100, 50);
    block.SetInterface(Ton());
    EXPECT_TRUE(block.NeedsLayout());
    EXPECT_EQ(block.GetStubUnit(), 0);
    // With a stub unit of 0 only the extra 3 remains, around an empty box at the origin; the
    // position (100, 50) has no effect until Layout runs.
    EXPECT_EQ(block.GetBoundRect(), (FBDRect{-3, 0, 3, 0}));
}

TEST(FBDBlockLayoutTest, FunctionBoundsAreNotWidenedUpwards) {
    CFBDBlock block(100, 50);
    block.SetInterface(MakeInterface("ADD", "", {{"IN1", "INT"}, {"IN2", "INT"}}, {{"OUT", "INT"}}, false));
    block.Layout();
    EXPECT_EQ(block.GetBoundRect().top, 50);
}

TEST(FBDBlockLayoutTest, MoveShiftsPositionAndPinPoints) {
    CFBDBlock block(100, 50);
    block.SetInterface(Ton());
    block.Layout();
    block.MoveBy(10, -5);
    EXPECT_EQ(block.GetPosition(), (FBDPoint{110, 45}));
    EXPECT_EQ(block.GetPinPoint(2, 2), (FBDPoint{172, 87}));
    // A second layout must not apply the move twice: recomputed from (110, 45), the pin lands on
    // the same point that MoveBy produced by shifting.
    block.Layout();
    EXPECT_EQ(block.GetPinPoint(2, 2), (FBDPoint{172, 87}));
}

// The kind and pin are compared even when no hit is expected, because HitTest can return false and
// still report kind 3, as on row 50.
struct HitCase {
    int x, y;
    bool hit;
    int kind, pin;
};

// A pin band is 12 rows high around the pin's y: 62 to 73 for the pin at 68, 86 to 97 for the one
// at 92. Input bands run from the widened left edge to 111, output bands from 132 to 164. Other
// points from row 51 down inside the widened rectangle count as the box, even (85, 74), which lies
// left of x 100.
TEST(FBDBlockHitTest, BandsEdgesAndInstanceName) {
    // Box (100, 50)-(144, 110), widened to 79...165 and 38 above; half = 12.
    CFBDBlock fb(100, 50);
    fb.SetInterface(Ton());
    fb.Layout();
    const HitCase cases[] = {
        {120, 50, false, 3, 0},   // exactly on the top edge
        {120, 49, true, 0, 0},    // just above: the instance-name band
        {120, 38, true, 0, 0},    // the band's top row
        {120, 37, false, 0, 0},   // above the band
        {79, 62, true, 1, 1},     // first input band, widened left edge
        {78, 62, false, 0, 0},    // outside
        {111, 73, true, 1, 1},    // last point of the band
        {112, 70, true, 3, 0},    // x + half is outside the band
        {85, 61, true, 3, 0},     // above the first band: the box
        {85, 74, true, 3, 0},     // between the bands
        {85, 86, true, 1, 2},     // second input
        {132, 62, true, 2, 1},    // first output band starts at right - half
        {131, 62, true, 3, 0},
        {164, 97, true, 2, 2},    // widened right edge, last row of the band
        {165, 70, false, 0, 0},   // right edge exclusive
        {120, 109, true, 3, 0},   // bottom row
        {120, 110, false, 0, 0},  // bottom edge exclusive
    };
    for (const HitCase& c : cases) {
        // No case expects -7, so an out parameter that HitTest left unwritten would fail the
        // comparison; a plain miss has to reset both to 0.
        int kind = -7, pin = -7;
        EXPECT_EQ(fb.HitTest(c.x, c.y, kind, pin), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(kind, c.kind) << c.x << "," << c.y;
        EXPECT_EQ(pin, c.pin) << c.x << "," << c.y;
    }
}

// A function has no instance-name band, so the row just above it, a hit with kind 0 on a function
// block, is a miss here.
TEST(FBDBlockHitTest, JustAboveAFunctionMisses) {
    CFBDBlock function(100, 50);
    function.SetInterface(MakeInterface("ADD", "", {{"IN1", "INT"}}, {{"OUT", "INT"}}, false));
    function.Layout();
    int kind = -7, pin = -7;
    EXPECT_FALSE(function.HitTest(110, 49, kind, pin));
    EXPECT_EQ(kind, 0);
    EXPECT_FALSE(function.HitTest(110, 50, kind, pin));
    EXPECT_EQ(kind, 3);
}

TEST(FBDBlockTextTest, TextAndTypeMappings) {
    CFBDBlock fb(0, 0);
    fb.SetInterface(Ton());
    std::string text;
    ASSERT_TRUE(fb.GetText(text, 0, 0));
    EXPECT_EQ(text, "T1");
    // For kind 0 the pin number picks the name: 0 gives the instance name, and the nonzero 5 gives
    // the type name.
    ASSERT_TRUE(fb.GetText(text, 0, 5));
    EXPECT_EQ(text, "TON");
    ASSERT_TRUE(fb.GetText(text, 1, 2));
    EXPECT_EQ(text, "PT");
    ASSERT_TRUE(fb.GetText(text, 2, 1));
    EXPECT_EQ(text, "Q");
    // A failed read must leave the caller's string as it was, so it is filled with a marker first.
    text = "kept";
    EXPECT_FALSE(fb.GetText(text, 1, 0));
    EXPECT_FALSE(fb.GetText(text, 2, 3));
    EXPECT_EQ(text, "kept");

    EXPECT_TRUE(fb.SetText("T2", 0, 0));
    EXPECT_TRUE(fb.SetText("ET2", 2, 2));
    EXPECT_FALSE(fb.SetText("X", 1, 9));
    EXPECT_EQ(fb.GetInstanceName(), "T2");
    EXPECT_EQ(fb.GetOutputPort(2)->m_strName, "ET2");

    // Kind 0 yields the type name here even with pin 0, and a pin that doesn't exist gives an
    // empty string instead of a failure result.
    EXPECT_EQ(fb.GetDataType(0, 0), "TON");
    EXPECT_EQ(fb.GetDataType(1, 2), "TIME");
    EXPECT_EQ(fb.GetDataType(2, 1), "BOOL");
    EXPECT_EQ(fb.GetDataType(2, 0), "");
    EXPECT_EQ(fb.GetDataType(1, 3), "");
    EXPECT_EQ(fb.GetFirstOutputType(), "BOOL");
}

TEST(FBDBlockTextTest, TempNameIsAcceptedOnlyByFunctions) {
    CFBDBlock fb(0, 0);
    fb.SetInterface(Ton());
    // The return value tells functions from function blocks, but the name is stored in both cases,
    // so false doesn't mean that nothing changed.
    EXPECT_FALSE(fb.SetTempName("T"));
    EXPECT_EQ(fb.GetTempName(), "T");
    CFBDBlock function(0, 0);
    function.SetInterface(MakeInterface("ABS", "", {{"IN", "INT"}}, {}, false));
    EXPECT_TRUE(function.SetTempName("U"));
    EXPECT_EQ(function.GetFirstOutputType(), "");
}

TEST(FBDBlockTest, SetInterfaceReplacesPortsPinsAndSelections) {
    CFBDBlock block(0, 0);
    block.SetInterface(Ton());
    block.Layout();
    // Input 2 is selected and then disappears, since the new interface has one input. Neither the
    // surviving number nor the vanished one may still report a selection.
    block.SelectInputPin(2, true);
    block.SetInterface(MakeInterface("ABS", "", {{"IN", "INT"}}, {{"OUT", "INT"}}, false));
    EXPECT_TRUE(block.NeedsLayout());
    EXPECT_EQ(block.GetInputCount(), 1);
    EXPECT_EQ(block.GetOutputCount(), 1);
    EXPECT_FALSE(block.IsInputPinSelected(1));
    EXPECT_FALSE(block.IsInputPinSelected(2));
    EXPECT_FALSE(block.IsFunctionBlock());
    // The replaced pins carry no debug id, so ids have to be assigned again after SetInterface,
    // the order DiagramBuilder::Block follows.
    EXPECT_EQ(block.GetInputPin(1)->debugId, -1);
    EXPECT_EQ(block.GetInputPin(1)->attachedIndex, -1);
}

TEST(FBDBlockTest, DeselectingClearsPinSelections) {
    CFBDBlock block(0, 0);
    block.SetInterface(Ton());
    block.Select(true);
    // Pins are selected through their own calls, yet deselecting the block has to clear them too,
    // or they would stay marked on an unselected block.
    block.SelectInputPin(1, true);
    block.SelectOutputPin(2, true);
    EXPECT_TRUE(block.Select(false));
    EXPECT_FALSE(block.IsInputPinSelected(1));
    EXPECT_FALSE(block.IsOutputPinSelected(2));
}

TEST(FBDObjectTest, IsInRectNeedsBothCornersInside) {
    CFBDBlock block(100, 50);
    block.SetInterface(MakeInterface("ABS", "", {{"IN", "INT"}}, {{"OUT", "INT"}}, false));
    block.Layout();  // bounds (100, 50)-(150, 86)
    EXPECT_EQ(block.GetBounds(), (FBDRect{100, 50, 150, 86}));
    // The lower right corner (150, 86) must itself lie inside, and the right and bottom edges are
    // exclusive, hence 151 and 87. The plain bounds count, not the widened rectangle, which would
    // start at 79 and fail this check.
    EXPECT_TRUE(block.IsInRect({100, 50, 151, 87}));
    EXPECT_FALSE(block.IsInRect({100, 50, 150, 87}));  // right edge exclusive
    EXPECT_FALSE(block.IsInRect({100, 50, 151, 86}));
    EXPECT_FALSE(block.IsInRect({101, 50, 151, 87}));
}

TEST(FBDObjectTest, NewObjectsAndPins) {
    CFBDVar var;
    EXPECT_EQ(var.GetPosition(), (FBDPoint{-1, -1}));
    EXPECT_EQ(var.GetElementIndex(), -1);
    EXPECT_TRUE(var.NeedsLayout());
    EXPECT_TRUE(var.IsOutlineShown());
    EXPECT_FALSE(var.IsSelected());
    EXPECT_EQ(var.GetType(), kFBDTypeVar);
    const FBDPin& pin = var.GetPin();
    // Indices and ids use -1 for "none" because 0 is a valid array index, while the far kind and
    // number start at 0.
    EXPECT_EQ(pin.attachedIndex, -1);
    EXPECT_EQ(pin.farIndex, -1);
    EXPECT_EQ(pin.debugId, -1);
    EXPECT_EQ(pin.farKind, 0);
    EXPECT_EQ(pin.farNumber, 0);
    EXPECT_EQ(CFBDLine({0, 0}, {0, 10}).GetType(), kFBDTypeLine);
    EXPECT_EQ(CFBDBlock().GetType(), kFBDTypeBlock);
}

TEST(FBDDebugIdTest, DecodesVariablesBlockPinsAndTheBlock) {
    fbdtest::DiagramBuilder d;
    d.Input("a");                                                         // 1
    d.FunctionBlock("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}, {"ET", "TIME"}}, 0, 0);  // 2..6
    d.Output("q");                                                        // 7
    struct Case {
        int id;
        int kind, pin;
        int element;
    };
    // A block takes one id per input, then one per output, then one for itself, so two inputs and
    // two outputs starting at 2 end at 6. Variables decode to kind 1 with pin 0, which keeps them
    // apart from block inputs, numbered from 1.
    const Case cases[] = {{1, 1, 0, 0}, {2, 1, 1, 1}, {3, 1, 2, 1}, {4, 2, 1, 1},
                          {5, 2, 2, 1}, {6, 3, 0, 1}, {7, 1, 0, 2}};
    for (const Case& c : cases) {
        int kind = -1, pin = -1;
        EXPECT_EQ(FindDebugID(d.elements, c.id, kind, pin), d.elements[c.element].get()) << c.id;
        EXPECT_EQ(kind, c.kind) << c.id;
        EXPECT_EQ(pin, c.pin) << c.id;
    }
    int kind = -1, pin = -1;
    EXPECT_EQ(FindDebugID(d.elements, 8, kind, pin), nullptr);
    EXPECT_EQ(FindDebugID(d.elements, 0, kind, pin), nullptr);
    EXPECT_EQ(NextFreeDebugId(d.elements), 8);
}

TEST(FBDDebugIdTest, NextFreeIdIgnoresLinesAndStartsAtOne) {
    FBDObjectArray elements;
    EXPECT_EQ(NextFreeDebugId(elements), 1);
    elements.push_back(std::make_unique<CFBDLine>(FBDPoint{0, 0}, FBDPoint{10, 0}));
    // A line fills an array slot but takes no id, so the next id can't be derived from the array
    // size.
    EXPECT_EQ(NextFreeDebugId(elements), 1);
    auto var = std::make_unique<CFBDVar>(0, 0);
    var->SetDebugId(70000);  // loaded as stored
    elements.push_back(std::move(var));
    // The next id follows the highest one present and isn't cut to 16 bits, which would turn 70001
    // into 4465.
    EXPECT_EQ(NextFreeDebugId(elements), 70001);
    int kind = 0, pin = 0;
    EXPECT_EQ(FindDebugID(elements, 70000, kind, pin), elements[1].get());
}

}  // namespace
