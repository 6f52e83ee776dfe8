/*
 * Checks the geometry of variable boxes, connection lines and notes, built directly and without a
 * diagram or a view. Objects are created at a position, given their text and then laid out; bounds
 * and end points are read after that, because setting a text alone resizes nothing. A variable
 * also passes a new width on to the line attached to its pin.
 */
#include "editors/fbd/FBDVar.h"

#include <gtest/gtest.h>

#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDNote.h"

using namespace plc;

namespace {

struct VarCase {
    const char* name;
    FBDRect bounds;
    FBDPoint right;
};

TEST(FBDVarLayoutTest, BoundsAndRightEndFromTheName) {
    // The width is 6 per GBK byte plus 20, with at least one byte counted: "Start" gives 5 * 6 +
    // 20 = 50, from 10 to 60. The box reaches 8 above and below the position, which is the middle
    // of its left edge.
    const VarCase cases[] = {
        {"", {10, 32, 36, 48}, {36, 40}},         // 6 x 12 at least: 26 wide
        {"Start", {10, 32, 60, 48}, {60, 40}},    // 5 bytes
        {"启动", {10, 32, 54, 48}, {54, 40}},     // 2 GBK characters, 4 bytes
    };
    for (const VarCase& c : cases) {
        CFBDVar var(10, 40);
        var.SetText(c.name, 0, 0);
        var.Layout();
        EXPECT_EQ(var.GetBounds(), c.bounds) << c.name;
        EXPECT_EQ(var.GetRightEnd(), c.right) << c.name;
        // The rectangle from GetBoundRect is 3 wider on both sides but no taller.
        FBDRect wide = c.bounds;
        wide.left -= 3;
        wide.right += 3;
        EXPECT_EQ(var.GetBoundRect(), wide) << c.name;
        EXPECT_EQ(var.GetPinPoint(1, 1), (FBDPoint{10, 40}));
        EXPECT_EQ(var.GetPinPoint(2, 1), c.right);
        // An unknown pin kind gives the origin, not an error.
        EXPECT_EQ(var.GetPinPoint(0, 0), (FBDPoint{0, 0}));
    }
}

TEST(FBDVarHitTest, LeftHalfIsTheInputSide) {
    CFBDVar var(10, 40);
    var.Layout();  // bounds 10...36, middle 23, widened 7...39
    // The odd start values show that a miss leaves both results untouched.
    int kind = -7, pin = -7;
    EXPECT_FALSE(var.HitTest(6, 40, kind, pin));
    EXPECT_EQ(kind, -7);
    EXPECT_TRUE(var.HitTest(7, 40, kind, pin));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(pin, 1);
    EXPECT_TRUE(var.HitTest(22, 32, kind, pin));
    EXPECT_EQ(kind, 1);
    // The middle, 23, already belongs to the right side. Left and top edges are inside, right and
    // bottom edges are not: 7 and 32 hit, 39 and 48 miss.
    EXPECT_TRUE(var.HitTest(23, 47, kind, pin));
    EXPECT_EQ(kind, 2);
    EXPECT_FALSE(var.HitTest(23, 48, kind, pin));
    EXPECT_FALSE(var.HitTest(39, 40, kind, pin));
}

// Two letters end at 10 + 32 = 42, six at 10 + 56 = 66. Once the variable is an input, the start
// of the attached line moves along by the same 24 and its far end stays, so the connection remains
// closed.
TEST(FBDVarTest, FitToNameMovesTheRightEndAndTheSegmentOfAReadVariable) {
    CFBDVar var(10, 40);
    var.SetText("ab", 0, 0);
    var.Layout();
    CFBDLine line({var.GetRightEnd().x, 40}, {200, 40});
    var.GetPin().pAttached = &line;
    var.SetText("abcdef", 0, 0);
    var.FitToName();  // kind 0: nothing happens
    EXPECT_EQ(var.GetRightEnd().x, 42);
    var.SetKind(kFBDVarInput);
    var.FitToName();
    EXPECT_EQ(var.GetRightEnd(), (FBDPoint{66, 40}));
    EXPECT_EQ(line.GetPosition(), (FBDPoint{66, 40}));
    EXPECT_EQ(line.GetEnd(), (FBDPoint{200, 40}));
}

TEST(FBDLineTest, OrientationBoundsAndJunction) {
    CFBDLine horizontal({50, 20}, {10, 20});
    horizontal.Layout();
    EXPECT_TRUE(horizontal.IsHorizontal());
    // The line was drawn from right to left; the bounds still come out with left below right, plus
    // 5 on each side across its direction.
    EXPECT_EQ(horizontal.GetBounds(), (FBDRect{10, 15, 50, 25}));
    CFBDLine vertical({50, 20}, {50, 80});
    vertical.Layout();
    EXPECT_FALSE(vertical.IsHorizontal());
    EXPECT_EQ(vertical.GetBounds(), (FBDRect{45, 20, 55, 80}));
    // The flag is never recomputed.
    vertical.SetEnd({90, 20});
    EXPECT_FALSE(vertical.IsHorizontal());

    // A single branch just continues the line; a junction takes two.
    horizontal.GetBranches().emplace_back();
    EXPECT_FALSE(horizontal.HasJunction());
    horizontal.GetBranches().emplace_back();
    EXPECT_TRUE(horizontal.HasJunction());
}

TEST(FBDLineTest, ClearMarksClearsEveryMark) {
    CFBDLine line({0, 0}, {10, 0});
    line.m_bEndShifted = 1;
    line.GetStartPin().mark = 1;
    line.GetBranches().push_back({});
    line.GetBranches()[0].mark = 1;
    line.ClearMarks();
    EXPECT_EQ(line.m_bEndShifted, 0);
    EXPECT_EQ(line.GetStartPin().mark, 0);
    EXPECT_EQ(line.GetBranches()[0].mark, 0);
}

// A metric with simple numbers, 10 wide per byte and 32 high, so the note's bounds don't depend on
// a font.
class TenPerByte : public IFBDTextMetric {
public:
    FBDSize TextExtent(std::string_view text) const override { return {10 * static_cast<int>(text.size()), 32}; }
};

TEST(FBDNoteTest, BoundsComeFromTheMetricOfTheShownText) {
    CFBDNote note(5, 7);
    note.SetText("hi", 0, 0);
    EXPECT_EQ(note.GetShownText(), "(*hi*)");
    note.Layout();  // no metric: nothing measured
    EXPECT_EQ(note.GetBounds(), (FBDRect{}));
    TenPerByte metric;
    note.Layout(&metric);
    // The shown text is measured with its comment signs: 6 bytes give 60, so the right edge is 5 +
    // 60 = 65 and the bottom 7 + 32 = 39.
    EXPECT_EQ(note.GetBounds(), (FBDRect{5, 7, 65, 39}));
    std::string text;
    EXPECT_TRUE(note.GetText(text, 0, 0));
    EXPECT_EQ(text, "hi");
}

}  // namespace
