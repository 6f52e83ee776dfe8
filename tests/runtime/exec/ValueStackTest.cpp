/*
 * Checks CValueStack, a bounded array of cells with a movable top and a current frame, by what its
 * calls return and leave in the cells. Each test starts on a freshly initialised stack whose
 * errors go to a recorder, so a refused push shows as a false result, an unmoved top and a
 * recorded 76. Nodes built by the kit feed PushDefaults and WriteDefaults, which turn declarations
 * into cells.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "runtime/RuntimeTypeKit.h"
#include "runtime/exec/ValueStack.h"

namespace plc {
namespace {

using test::RecordingErrors;
using test::RuntimeTypeKit;

// 0.1 as it reads back after passing through float: 0.100000001490116...
const double kTenthAsFloat = static_cast<double>(0.1f);

class ValueStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        stack.SetErrorSink(&errors);
        ASSERT_TRUE(stack.Init());
    }
    // Pushes integers until the top is the last cell.
    void Fill() {
        while (stack.Top() < CValueStack::kLastCell) ASSERT_TRUE(stack.PushInt(7));
    }

    CValueStack stack;
    RecordingErrors errors;
    RuntimeTypeKit kit;
};

// Cell numbers start at 1, so the first push after Init lands in cell 6.
TEST_F(ValueStackTest, InitLeavesFiveZeroCellsWithTheFrameAtCellOne) {
    EXPECT_EQ(stack.Top(), 5u);
    EXPECT_EQ(stack.GetFrame(), 1u);
    for (uint32_t i = 1; i <= 5; ++i) EXPECT_EQ(stack.Cell(i)->GetInt(), 0) << i;
    EXPECT_EQ(stack.Cell(0), nullptr);
    EXPECT_EQ(stack.Cell(CValueStack::kCellCount), nullptr);
    EXPECT_NE(stack.Cell(CValueStack::kLastCell), nullptr);
}

// The narrowing shows at the ninth decimal of 0.1. Doubles beyond about 3.4e38 become infinity of
// the same sign.
TEST_F(ValueStackTest, RealsPassThroughFloatPrecision) {
    ASSERT_TRUE(stack.PushReal(0.1f));
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.15f", stack.TopCell()->GetDouble());
    EXPECT_STREQ(shown, "0.100000001490116");
    EXPECT_EQ(stack.TopCell()->m_flag, 0);
    EXPECT_EQ(ThroughFloat(0.1), static_cast<double>(0.1f));
    EXPECT_EQ(ThroughFloat(1e300), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ThroughFloat(-1e300), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(ThroughFloat(std::nan(""))));
}

TEST_F(ValueStackTest, PushBeyondTheLastCellReportsSeventySixAndWritesNothing) {
    Fill();
    // A copy, since a pointer would compare the cell with itself. Fill leaves 7 here, so a stray 1
    // would show.
    const ValueCell before = *stack.TopCell();
    EXPECT_FALSE(stack.PushInt(1));
    EXPECT_FALSE(stack.PushReal(1.0f));
    EXPECT_EQ(stack.Top(), CValueStack::kLastCell);
    EXPECT_EQ(stack.TopCell()->GetInt(), before.GetInt());
    EXPECT_EQ(errors.codes, (std::vector<int32_t>{76, 76}));
}

// The top goes from 5 to 10, so base is 6. PushFrame records the current frame, 1, but does not
// make the new one current; SetFrame does, and returns the frame it replaces.
TEST_F(ValueStackTest, FrameIsPushedWholeOrNotAtAll) {
    stack.SetFrame(1);
    ASSERT_TRUE(stack.PushFrame(stack.HandleOf(6)));
    const uint32_t base = stack.Top() - 4;
    EXPECT_EQ(stack.Cell(base + CallFrame::kResult)->GetInt(), 0);
    EXPECT_EQ(stack.Cell(base + CallFrame::kCallerFrame)->GetHandle(), stack.HandleOf(1));
    EXPECT_EQ(stack.Cell(base + CallFrame::kRestoreFrame)->GetHandle(), stack.HandleOf(1));
    EXPECT_EQ(stack.Cell(base + CallFrame::kReturnPosition)->GetInt(), 0);
    EXPECT_EQ(stack.Cell(base + CallFrame::kInstanceData)->GetHandle(), stack.HandleOf(6));
    EXPECT_EQ(stack.SetFrame(base), 1u);
    EXPECT_EQ(stack.GetFrame(), base);

    Fill();
    // Three cells are free where a frame needs five. One 76 covers the whole frame, not one for
    // each missing cell.
    stack.SetTop(CValueStack::kLastCell - 3);
    EXPECT_FALSE(stack.PushFrame(0));
    EXPECT_EQ(stack.Top(), CValueStack::kLastCell - 3);
    EXPECT_EQ(errors.codes, (std::vector<int32_t>{76}));
}

// A handle combines an area with a cell index, so the globals' handle for cell 6 gives null on a
// stack of another area, although cell 6 exists there too.
TEST_F(ValueStackTest, HandlesNameOnlyTheirOwnArea) {
    CValueStack globals(CellArea::Globals);
    ASSERT_TRUE(globals.Init());
    const uint32_t h = globals.HandleOf(6);
    EXPECT_EQ(HandleArea(h), CellArea::Globals);
    EXPECT_EQ(HandleIndex(h), 6u);
    EXPECT_EQ(globals.CellOf(h), globals.Cell(6));
    EXPECT_EQ(stack.CellOf(h), nullptr);
    EXPECT_EQ(stack.CellOf(kNullHandle), nullptr);
    EXPECT_EQ(globals.CellOf(MakeHandle(CellArea::Globals, CValueStack::kCellCount)), nullptr);
}

// Every type pushes exactly the cells the compiler gave it, so the frame
// pushed behind a variable never overlaps it.
TEST_F(ValueStackTest, DefaultsTakeExactlyTheCellsOfTheirType) {
    CRuntimeType* point = kit.Structure("POINT", {kit.IntVar("x", kit.Int(), 3, nkMember),
                                                  kit.RealVar("y", kit.Real(), 0.5, nkMember)});
    CRuntimeType* timer = kit.Block("TON", {kit.Var("IN", kit.Bool(), nkInput), kit.RealVar("PT", kit.Time(), 250)});
    struct Case {
        const char* what;
        CRuntimeType* type;
        int32_t cells;
    };
    // Array bounds are inclusive, so 2..4 takes 3 cells, and sizes multiply through nesting: three
    // POINTs of two cells take 6.
    const Case cases[] = {
        {"DATE", kit.Date(), 1},
        {"subrange", kit.Subrange(kit.Int(), 1, 9), 1},
        {"array of INT", kit.Array(kit.Int(), 2, 4), 3},
        {"array of REAL", kit.Array(kit.Real(), 0, 9), 10},
        {"array of structures", kit.Array(point, 1, 3), 6},
        {"array of arrays", kit.Array(kit.Array(kit.Dint(), 1, 2), 1, 3), 6},
        {"array of instances", kit.Array(timer, 1, 2), 4},
        {"structure", point, 2},
        {"instance", timer, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t top = stack.Top();
        ASSERT_TRUE(stack.PushDefaults(*kit.Var("v", c.type)));
        EXPECT_EQ(stack.Top() - top, static_cast<uint32_t>(c.cells));
    }
    EXPECT_TRUE(errors.codes.empty());
}

TEST_F(ValueStackTest, DefaultsCarryTheDeclaredInitialValues) {
    CRuntimeType* point = kit.Structure("POINT", {kit.IntVar("x", kit.Int(), 3, nkMember),
                                                  kit.RealVar("y", kit.Real(), 0.1, nkMember)});
    struct Case {
        const char* what;
        CRuntimeNode* node;
        std::vector<double> reals;   // expected per cell, as doubles (NaN: read as integer)
        std::vector<int32_t> ints;
    };
    // NaN never equals itself, so the loop asks isnan. Both lists need one entry per cell: ints
    // sets the expected count, and its 0 beside a real is a filler that is not compared.
    const double I = std::nan("");
    const Case cases[] = {
        {"INT", kit.IntVar("a", kit.Int(), 7), {I}, {7}},
        {"BOOL", kit.IntVar("b", kit.Bool(), 1), {I}, {1}},
        {"WORD", kit.IntVar("w", kit.Word(), 255), {I}, {255}},
        {"DATE", kit.IntVar("d", kit.Date(), 12345), {I}, {12345}},
        {"subrange of INT", kit.IntVar("s", kit.Subrange(kit.Int(), 1, 9), 4), {I}, {4}},
        {"REAL", kit.RealVar("r", kit.Real(), 0.1), {kTenthAsFloat}, {0}},
        {"TIME", kit.RealVar("t", kit.Time(), 1500.0), {1500.0}, {0}},
        {"array of INT ignores an initial value", kit.IntVar("arr", kit.Array(kit.Int(), 1, 2), 9), {I, I}, {0, 0}},
        {"structure", kit.Var("p", point), {I, kTenthAsFloat}, {3, 0}},
        {"array of structures", kit.Var("ps", kit.Array(point, 1, 2)), {I, kTenthAsFloat, I, kTenthAsFloat},
         {3, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t first = stack.Top() + 1;
        ASSERT_TRUE(stack.PushDefaults(*c.node));
        ASSERT_EQ(stack.Top() + 1 - first, c.ints.size());
        for (size_t i = 0; i < c.ints.size(); ++i) {
            const ValueCell& cell = *stack.Cell(first + static_cast<uint32_t>(i));
            if (std::isnan(c.reals[i]))
                EXPECT_EQ(cell.GetInt(), c.ints[i]) << i;
            else
                EXPECT_DOUBLE_EQ(cell.GetDouble(), c.reals[i]) << i;
            EXPECT_EQ(cell.m_flag, 0);
        }
    }
}

TEST_F(ValueStackTest, InstanceVariablesGetTheirValuesAtTheirOwnOffsets) {
    // The chain lists the variables in another order than their cells.
    CRuntimeNode* a = kit.IntVar("a", kit.Int(), 11);
    CRuntimeNode* b = kit.IntVar("b", kit.Int(), 22);
    CRuntimeNode* program = kit.Program("P", {a, b});
    // m_value holds the variable's cell offset inside the instance: a goes to the second cell, b
    // to the first. The initial values 11 and 22 are stored apart from it.
    a->m_value.SetInt(1);
    b->m_value.SetInt(0);
    const uint32_t first = stack.Top() + 1;
    ASSERT_TRUE(stack.PushDefaults(*program));
    EXPECT_EQ(stack.Cell(first)->GetInt(), 22);
    EXPECT_EQ(stack.Cell(first + 1)->GetInt(), 11);
}

TEST_F(ValueStackTest, DefaultsThatDoNotFitReportSeventySixAndPushNothing) {
    CRuntimeNode* big = kit.Var("big", kit.Array(kit.Int(), 1, 16000));
    // The top reaches 16005. A second array would end at 32005, beyond the last cell.
    ASSERT_TRUE(stack.PushDefaults(*big));
    const uint32_t top = stack.Top();
    // Differs from the default 0, so an overwrite would be noticed.
    stack.Cell(top)->SetInt(5);
    EXPECT_FALSE(stack.PushDefaults(*big));
    EXPECT_EQ(stack.Top(), top);
    EXPECT_EQ(stack.Cell(top)->GetInt(), 5);
    EXPECT_EQ(errors.codes, (std::vector<int32_t>{76}));
}

// WriteDefaults takes the first cell to write and leaves the top alone, even when writing above
// it. Three elements from kLastCell - 1 would end one cell too far; from kLastCell - 2 they end
// exactly on the last.
TEST_F(ValueStackTest, WriteDefaultsRefusesCellsOutsideTheArea) {
    CRuntimeNode* arr = kit.Var("arr", kit.Array(kit.Int(), 1, 3));
    EXPECT_FALSE(stack.WriteDefaults(*arr, 0));
    EXPECT_FALSE(stack.WriteDefaults(*arr, CValueStack::kLastCell - 1));
    EXPECT_TRUE(stack.WriteDefaults(*arr, CValueStack::kLastCell - 2));
    EXPECT_EQ(stack.Top(), 5u);
}

}  // namespace
}  // namespace plc
