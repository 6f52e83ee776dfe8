/*
 * Draws through the painter adapter into a small in-memory image, then reads single pixels or
 * counts the inked ones, so edges and fills are checked to the pixel. The image tests hand their
 * drawing to Paint, which builds a painter for that one call, and look at the pixels once it has
 * returned. Colour and font conversion are tested without drawing, and the last test checks that
 * repeated calls give the same printer.
 */
#include "qtsupport/QtPainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include "qtsupport/QtGbk.h"
#include "qtsupport/SharedPrinter.h"
#include "support/OffscreenApp.h"

namespace plc {
namespace {

constexpr PaintColour kRed = Rgb(255, 0, 0);
constexpr PaintColour kBlue = Rgb(0, 0, 255);
constexpr PaintColour kGreen = Rgb(0, 160, 0);

// A white 100 x 60 image drawn through the adapter.
class QtPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::OffscreenApp();
        // A QImage made from a size starts with uninitialised pixels, and the checks take white to
        // mean untouched.
        image.fill(Qt::white);
    }
    // Both painters end when this returns, so the pixels are read after drawing has finished.
    // Pens, brushes and fonts set in one call do not carry over to another.
    template <typename Draw>
    void Paint(Draw draw) {
        QPainter qp(&image);
        CQtPainter painter(qp);
        draw(painter);
    }
    // Drops the alpha byte, leaving 0xRRGGBB. Red is therefore 0xFF0000 here, the reverse of the
    // byte order that ToQColor takes.
    QRgb At(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
    bool IsWhite(int x, int y) const { return At(x, y) == 0xFFFFFF; }
    // Pixels of the image that are not white inside a box.
    int Inked(int left, int top, int right, int bottom) const {
        // Right and bottom are excluded, so the box 50, 10, 60, 20 holds 10 x 10 = 100 pixels.
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += !IsWhite(x, y);
        return n;
    }
    QImage image{100, 60, QImage::Format_RGB32};
};

TEST_F(QtPainterTest, ColoursAreStoredBlueGreenRed) {
    EXPECT_EQ(ToQColor(0x00FF0000), QColor(0, 0, 255));
    EXPECT_EQ(ToQColor(0x000000FF), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(Rgb(1, 2, 3)), QColor(1, 2, 3));
}

TEST_F(QtPainterTest, AnOutlineCoversLeftToRightMinusOneAndTheBrushFillsInside) {
    Paint([](IPainter& p) {
        p.SetPen({kRed, 1, PenStyle::Solid});
        p.SetBrush({kBlue, false});
        p.DrawRectangle({10, 10, 20, 16});
    });
    // Outline on columns 10 and 19, rows 10 and 15; nothing at 20 or 16.
    EXPECT_EQ(At(10, 10), 0xFF0000u);
    EXPECT_EQ(At(19, 15), 0xFF0000u);
    EXPECT_TRUE(IsWhite(20, 12));
    EXPECT_TRUE(IsWhite(15, 16));
    EXPECT_TRUE(IsWhite(9, 12));
    EXPECT_EQ(At(15, 12), 0x0000FFu);  // filled inside
}

TEST_F(QtPainterTest, AHollowBrushLeavesTheInsideAndAFillCoversExactlyItsBox) {
    Paint([](IPainter& p) {
        // No pen is set here, so the outline checked at (10, 20) comes from the pen the painter
        // starts with.
        p.SetBrush({kBlue, true});
        p.DrawRectangle({10, 10, 30, 30});
        p.FillRect({50, 10, 60, 20}, kGreen);
        p.FillRect({70, 10, 70, 20}, kGreen);  // empty: nothing
        p.SetPixel({80, 40}, kRed);
    });
    EXPECT_TRUE(IsWhite(20, 20));
    EXPECT_FALSE(IsWhite(10, 20));
    EXPECT_EQ(Inked(50, 10, 60, 20), 100);
    // One pixel wider on each side and still 100, so the fill has not spilled over its box.
    EXPECT_EQ(Inked(49, 9, 61, 21), 100);
    EXPECT_EQ(Inked(65, 5, 75, 25), 0);
    EXPECT_EQ(At(80, 40), 0xFF0000u);
    EXPECT_EQ(Inked(78, 38, 83, 43), 1);
}

TEST_F(QtPainterTest, OpaqueTextSitsOnItsBackgroundAndTransparentTextDoesNot) {
    PaintSize size;
    Paint([&](IPainter& p) {
        p.SetFont({"", 12});
        p.SetTextColour(kRed);
        p.SetBackgroundColour(kBlue);
        p.SetBackgroundMode(BackgroundMode::Opaque);
        // Measured after the font is set, because the checks below use this size to find the
        // corners of both texts.
        size = p.TextExtent("AB");
        p.DrawText({5, 5}, "AB");
        p.SetBackgroundMode(BackgroundMode::Transparent);
        p.DrawText({5, 35}, "AB");
    });
    ASSERT_GT(size.cx, 0);
    ASSERT_GT(size.cy, 0);
    // The box of the opaque text is blue where no glyph stands, and ink of
    // red stands inside it; the transparent text leaves white around it.
    EXPECT_EQ(At(5, 5), 0x0000FFu);
    // The last pixel inside the box: the extent counts pixels from column 5, so the final column
    // is 5 + cx - 1.
    EXPECT_EQ(At(5 + size.cx - 1, 5 + size.cy - 1), 0x0000FFu);
    EXPECT_TRUE(IsWhite(5 + size.cx + 1, 6));
    EXPECT_TRUE(IsWhite(5, 35));
    EXPECT_GT(Inked(5, 35, 5 + size.cx, 35 + size.cy), 0);
    // Smoothed glyph edges blend red with white, so any pixel with strong red and little blue
    // counts. White itself fails on its blue of 255.
    bool red = false;
    for (int y = 35; y < 35 + size.cy; ++y)
        for (int x = 5; x < 5 + size.cx; ++x) red = red || (qRed(image.pixel(x, y)) > 200 && qBlue(image.pixel(x, y)) < 100);
    EXPECT_TRUE(red);
}

TEST_F(QtPainterTest, TextExtentGrowsWithTheTextAndMeasuresGbk) {
    Paint([](IPainter& p) {
        p.SetFont({"", 14});
        const PaintSize one = p.TextExtent("W");
        const PaintSize three = p.TextExtent("WWW");
        EXPECT_EQ(three.cy, one.cy);
        // Three letters need not measure exactly three times one, so only more than double is
        // asked for.
        EXPECT_GT(three.cx, 2 * one.cx);
        EXPECT_GT(p.TextExtent("温度").cx, 0);
        EXPECT_EQ(p.TextExtent("").cx, 0);
    });
}

TEST_F(QtPainterTest, TextInARectIsAlignedAndCutAtItsEdgesWhenClipped) {
    Paint([](IPainter& p) {
        p.SetFont({"", 20});
        p.SetBackgroundMode(BackgroundMode::Transparent);
        // Eight letters at this size are much wider than the 30 pixel box, so without the clip ink
        // would run past column 40.
        p.DrawTextInRect({10, 10, 40, 30}, "WWWWWWWW", AlignLeft | AlignTop, true);
        p.DrawTextInRect({10, 40, 90, 60}, "W", AlignRight | AlignVCenter, false);
    });
    // Stops at row 35 to stay clear of the second text, whose box starts at row 40 and reaches
    // past column 40.
    EXPECT_EQ(Inked(40, 0, 100, 35), 0);  // nothing past the clipped box
    EXPECT_GT(Inked(10, 10, 40, 30), 0);
    EXPECT_EQ(Inked(10, 40, 60, 60), 0);  // right-aligned: the left half stays white
    EXPECT_GT(Inked(60, 40, 90, 60), 0);
}

TEST_F(QtPainterTest, IconsComeFromTheResolverAndAnUnknownOneDrawsNothing) {
    Paint([](IPainter& p) {
        // The cast holds because Paint passes a CQtPainter to every drawing.
        auto& qt = static_cast<CQtPainter&>(p);
        qt.SetIconResolver([](int id) {
            // Stays a null pixmap for ids other than 150, which is how the resolver says it has no
            // icon.
            QPixmap pixmap;
            if (id == 150) {
                pixmap = QPixmap(4, 4);
                pixmap.fill(Qt::red);
            }
            return pixmap;
        });
        p.DrawIcon(150, {30, 30});
        p.DrawIcon(999, {60, 30});
    });
    EXPECT_EQ(Inked(30, 30, 34, 34), 16);
    EXPECT_EQ(At(31, 31), 0xFF0000u);
    // The whole image holds just the 4 x 4 = 16 pixels of icon 150, so icon 999 left no mark
    // anywhere.
    EXPECT_EQ(Inked(0, 0, 100, 60), 16);
}

TEST_F(QtPainterTest, ArcsEllipsesPolylinesAndTheFocusMark) {
    Paint([](IPainter& p) {
        p.SetPen({kRed, 1, PenStyle::Solid});
        // The upper half of a circle round (20, 30): counter-clockwise from 0.
        p.DrawArc({20, 30}, 10, 0, 180);
        p.SetBrush({0, true});
        p.DrawEllipse({50, 10, 70, 30});
        p.DrawPolyline({{75, 50}, {90, 50}, {90, 55}});
        p.DrawFocusRect({2, 2, 8, 8});
    });
    EXPECT_GT(Inked(9, 19, 32, 30), 0);   // the upper half
    // Starts two rows below the centre at row 30, which leaves room for the pen's width at the
    // ends of the arc.
    EXPECT_EQ(Inked(9, 32, 32, 42), 0);   // nothing below the centre line
    EXPECT_TRUE(IsWhite(60, 20));         // a hollow ellipse
    EXPECT_GT(Inked(50, 10, 70, 30), 0);
    EXPECT_FALSE(IsWhite(80, 50));
    EXPECT_FALSE(IsWhite(90, 53));
    EXPECT_GT(Inked(2, 2, 8, 8), 0);
    EXPECT_TRUE(IsWhite(4, 4));
}

TEST_F(QtPainterTest, FontsKeepSizeWeightAndStyle) {
    // The negative height of -16 must come out as a pixel size of 16, and the weight of 700 as
    // bold.
    PaintFont font{"Courier New", -16, 0, 700, true, true, false};
    const QFont f = ToQFont(font);
    EXPECT_EQ(f.pixelSize(), 16);
    EXPECT_EQ(f.weight(), QFont::Bold);
    EXPECT_TRUE(f.italic());
    EXPECT_TRUE(f.underline());
    EXPECT_FALSE(f.strikeOut());
    EXPECT_EQ(f.families().value(0), QStringLiteral("Courier New"));
    // A Chinese face keeps its name first and finds a CJK font behind it.
    const QFont song = ToQFont({"宋体", 12});
    EXPECT_EQ(song.families().value(0), FromGbk("宋体"));
    EXPECT_GT(song.families().size(), 1);
}

TEST(SharedPrinterTest, OnePrinterForEveryCaller) {
    test::OffscreenApp();
    QPrinter& first = SharedPrinter();
    // Set through the first reference and read back through a new call, so a setting made by one
    // caller is seen by the next.
    first.setDocName(QStringLiteral("page set-up"));
    EXPECT_EQ(&SharedPrinter(), &first);
    EXPECT_EQ(SharedPrinter().docName(), QStringLiteral("page set-up"));
}

}  // namespace
}  // namespace plc
