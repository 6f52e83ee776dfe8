/*
 * Checks colour packing, the half-open geometry of PaintRect, and the RecordingPainter double. The
 * double stores its current state with each drawing call, so a test can ask afterwards what was
 * drawn and how.
 */
#include <gtest/gtest.h>

#include "platform/Painter.h"
#include "support/RecordingPainter.h"

namespace plc::test {
namespace {

TEST(PainterColourTest, RgbPacksRedLowBlueHigh) {
    EXPECT_EQ(Rgb(0xFF, 0, 0), 0x0000FFu);
    EXPECT_EQ(Rgb(0, 0, 0xFF), 0xFF0000u);
    // Red 0x80 stays in the low byte, green 0x40 moves up 8 bits and blue 0x40 up 16, which gives
    // 0x404080.
    EXPECT_EQ(Rgb(0x80, 0x40, 0x40), 0x404080u);
    EXPECT_EQ(RedOf(0x404080), 0x80);
    EXPECT_EQ(GreenOf(0x404080), 0x40);
    EXPECT_EQ(BlueOf(0xFF0000), 0xFF);
}

TEST(PainterRectTest, RightAndBottomAreExclusive) {
    PaintRect r{10, 20, 30, 40};
    EXPECT_EQ(r.Width(), 20);
    EXPECT_TRUE(r.Contains({10, 20}));
    EXPECT_FALSE(r.Contains({30, 20}));
    EXPECT_FALSE(r.Contains({10, 40}));
    // This rectangle shares just the pixel (29, 39) with r.
    EXPECT_TRUE(r.Intersects({29, 39, 50, 50}));
    EXPECT_FALSE(r.Intersects({30, 0, 50, 50}));
}

TEST(RecordingPainterTest, CallsKeepTheStateTheyWereMadeIn) {
    RecordingPainter p;
    p.SetPen({0x404080, 2, PenStyle::Solid});
    p.DrawLine({0, 25}, {40, 25});
    p.SetTextColour(0x0000FF);
    p.SetBackgroundMode(BackgroundMode::Transparent);
    p.DrawText({5, 6}, "c001");
    ASSERT_EQ(p.calls.size(), 2u);
    EXPECT_EQ(p.calls[0].pen.width, 2);
    // The text colour was set after the line was drawn and must not reach back into that call.
    EXPECT_EQ(p.calls[0].textColour, 0u);
    EXPECT_EQ(p.calls[1].textColour, 0x0000FFu);
    EXPECT_EQ(p.calls[1].mode, BackgroundMode::Transparent);
    // The ends are given in reverse, so HasLine must ignore direction.
    EXPECT_TRUE(p.HasLine({40, 25}, {0, 25}));
    EXPECT_NE(p.FindText("c001"), nullptr);
}

TEST(RecordingPainterTest, FixedMetricsPerByte) {
    RecordingPainter p;
    p.SetFont({"Fixedsys", 12, 6, 100});
    EXPECT_EQ(p.TextExtent("t001"), (PaintSize{24, 12}));
    EXPECT_EQ(p.TextExtent("\xD6\xD0"), (PaintSize{12, 12}));  // one double-byte character
    p.SetFont({"face", -16, 0, 400});
    // With width 0 each byte counts as half the height: 2 * 8 = 16.
    EXPECT_EQ(p.TextExtent("ab"), (PaintSize{16, 16}));
}

}  // namespace
}  // namespace plc::test
