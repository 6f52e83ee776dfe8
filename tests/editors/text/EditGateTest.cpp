/*
 * Checks when the text may be edited, when a breakpoint may be toggled, and the pixel arithmetic
 * of the text view. Both gates need a service context and a run state of zero. Editing also needs
 * debug state and monitoring at zero and no compile under way, whereas breakpoints need the target
 * online and accept a halted debug state.
 */
#include "editors/text/EditGate.h"

#include <gtest/gtest.h>

#include "editors/text/TextGeometry.h"
#include "support/FakeEditorServices.h"

namespace plc {
namespace {

TEST(EditGateTest, OpenOnlyWithAContextWhoseFlagsAreAllZero) {
    EXPECT_FALSE(IsEditingAllowed(nullptr));
    test::FakeServiceContext context;
    EXPECT_TRUE(IsEditingAllowed(&context));
    context.flags.online = 1;  // online alone keeps it open
    EXPECT_TRUE(IsEditingAllowed(&context));
    using Flags = test::FakeServiceContext::Flags;
    // A pointer to member names the one flag a row sets. Each row gets a new context, so a refusal
    // is due to that flag alone.
    struct Row {
        int Flags::*flag;
        int value;
    };
    for (const Row& r : {Row{&Flags::runState, 1}, Row{&Flags::runState, 2}, Row{&Flags::debugState, 1},
                         Row{&Flags::monitoring, 1}}) {
        test::FakeServiceContext c;
        c.flags.*r.flag = r.value;
        EXPECT_FALSE(IsEditingAllowed(&c));
    }
    test::FakeServiceContext compiling;
    compiling.compiling = true;
    EXPECT_FALSE(IsEditingAllowed(&compiling));
}

TEST(EditGateTest, BreakpointsNeedAnOnlineStoppedTargetAndATextBody) {
    EXPECT_FALSE(CanToggleBreakpoint(nullptr, 2));
    test::FakeServiceContext context;
    EXPECT_FALSE(CanToggleBreakpoint(&context, 2));  // offline
    context.flags.online = 1;
    EXPECT_TRUE(CanToggleBreakpoint(&context, 2));
    EXPECT_FALSE(CanToggleBreakpoint(&context, 0));  // a declaration part
    context.flags.debugState = 2;                    // halted: still stopped
    EXPECT_TRUE(CanToggleBreakpoint(&context, 2));
    context.flags.runState = 1;
    EXPECT_FALSE(CanToggleBreakpoint(&context, 2));
}

TEST(TextGeometryTest, PixelsToLinesColumnsAndZones) {
    TextGeometry g;
    g.charWidth = 8;
    g.lineHeight = 16;
    g.marginWidth = 34;
    g.scrollY = 20;
    // Lines scroll, so 3 * 16 - 20 = 28.
    EXPECT_EQ(g.YOfLine(3), 28);
    EXPECT_EQ(g.LineAt(0), 1);
    // -21 + 20 gives -1, which must round down to line -1; plain integer division would give 0.
    EXPECT_EQ(g.LineAt(-21), -1);
    EXPECT_EQ(g.XOfColumn(2), 50);
    EXPECT_EQ(g.ColumnAt(50), 2);
    EXPECT_EQ(g.ColumnAt(53), 2);
    // Columns round to the nearest character edge: (54 - 34) / 8 is 2.5 and goes up to 3, while 53
    // gives 2.375 and stays at 2.
    EXPECT_EQ(g.ColumnAt(54), 3);
    EXPECT_EQ(g.ColumnAt(0), 0);
    EXPECT_EQ(g.ZoneAt(25, false), TextGeometry::zoneMargin);
    EXPECT_EQ(g.ZoneAt(27, false), TextGeometry::zoneText);
    g.valueColumnWidth = 200;  // border at 234
    EXPECT_EQ(g.ZoneAt(100, false), TextGeometry::zoneValueColumn);
    EXPECT_EQ(g.ZoneAt(220, false), TextGeometry::zoneText);
    // The border at 234 can be hit from 16 pixels before it to 8 behind it, 218 to 242.
    EXPECT_EQ(g.ZoneAt(218, true), TextGeometry::zoneValueBorder);
    EXPECT_EQ(g.ZoneAt(242, true), TextGeometry::zoneValueBorder);
    EXPECT_EQ(g.ZoneAt(243, true), TextGeometry::zoneText);
    // The width is the drag position less the margin, but at least 34: 134 gives 100, while 40
    // would give 6.
    EXPECT_EQ(g.DraggedValueColumnWidth(40), 34);
    EXPECT_EQ(g.DraggedValueColumnWidth(134), 100);
    EXPECT_TRUE(g.InTextClick(232));
    EXPECT_FALSE(g.InTextClick(231));
    EXPECT_TRUE(g.InMarginClick(29));
    EXPECT_FALSE(g.InMarginClick(30));
}

TEST(TextGeometryTest, MarginAndScrollRanges) {
    // Room for at least four digits plus 2 pixels: 4 * 8 + 2 = 34, and each further digit adds 8.
    EXPECT_EQ(TextGeometry::MarginWidthFor(1, 8), 34);
    EXPECT_EQ(TextGeometry::MarginWidthFor(9999, 8), 34);
    EXPECT_EQ(TextGeometry::MarginWidthFor(10000, 8), 42);
    EXPECT_EQ(TextGeometry::MarginWidthFor(123456, 8), 50);
    TextGeometry g;
    // The scroll range never drops below 255 columns and 100 lines; longer texts extend it.
    EXPECT_EQ(g.TotalWidth(10), 255 * g.charWidth);
    EXPECT_EQ(g.TotalWidth(300), 300 * g.charWidth);
    EXPECT_EQ(g.TotalHeight(5), 100 * g.lineHeight);
    EXPECT_EQ(g.TotalHeight(500), 500 * g.lineHeight);
}

}  // namespace
}  // namespace plc
