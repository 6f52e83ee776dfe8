/*
 * Carries out IPainter calls on a QPainter held by reference, which must outlive this object. The
 * setters for pen, brush and background store the value and pass it on through the Apply methods;
 * the text colour is just stored, because Qt draws text with the same pen as lines. DrawText and
 * DrawTextInRect therefore save the painter, put in the text colour, draw and restore, so the line
 * pen survives. Rectangles pass through OutlineBox or FillBox, which turn exclusive edges into
 * Qt's sizes.
 */
#include "qtsupport/QtPainter.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "qtsupport/QtGbk.h"

namespace plc {
namespace {

// With left 10 and right 15 the width passed is 4, and the stroke covers pixels 10 to 14.
QRect OutlineBox(const PaintRect& r) {
    // Right and bottom exclusive: Qt strokes a rectangle one pen width past
    // its size, so a one-pixel outline of this box covers left..right-1.
    return QRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
}

// A fill adds no pen width, so the full size is passed: left 10 and right 15 fill pixels 10 to 14.
QRect FillBox(const PaintRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

Qt::PenStyle ToQtStyle(PenStyle style) {
    switch (style) {
        case PenStyle::Solid: return Qt::SolidLine;
        case PenStyle::Dash: return Qt::DashLine;
        case PenStyle::Dot: return Qt::DotLine;
        case PenStyle::None: break;
    }
    return Qt::NoPen;
}

// When both bits of a direction are set, right wins over centre and bottom over centre; with
// neither set the text goes left and top.
int ToQtAlign(unsigned align) {
    int flags = 0;
    if (align & AlignRight) flags |= Qt::AlignRight;
    else if (align & AlignHCenter) flags |= Qt::AlignHCenter;
    else flags |= Qt::AlignLeft;
    if (align & AlignBottom) flags |= Qt::AlignBottom;
    else if (align & AlignVCenter) flags |= Qt::AlignVCenter;
    else flags |= Qt::AlignTop;
    return flags;
}

}  // namespace

QColor ToQColor(PaintColour colour) { return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

QFont ToQFont(const PaintFont& font) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!font.face.empty()) {
        // A face the system lacks goes to the matcher, which also finds the
        // CJK font for Chinese faces.
        f.setFamilies({FromGbk(font.face), QStringLiteral("WenQuanYi Micro Hei Mono"),
                       QStringLiteral("WenQuanYi Micro Hei")});
    }
    const int height = std::abs(font.height);
    if (height > 0) f.setPixelSize(height);
    // A weight of 0 or less keeps the system font's own weight; larger values are held to 1000,
    // the top of Qt's scale.
    if (font.weight > 0) f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    return f;
}

CQtPainter::CQtPainter(QPainter& painter) : m_painter(painter) {
    m_icons = [](int id) { return QPixmap(QStringLiteral(":/icons/%1.png").arg(id)); };
    PaintFont start;
    // An empty face and a zero height make ToQFont leave the system's fixed font as it is.
    start.face.clear();
    start.height = 0;
    m_painter.setFont(ToQFont(start));
    ApplyPen();
    ApplyBrush();
    ApplyTextState();
}

void CQtPainter::ApplyPen() {
    if (m_pen.style == PenStyle::None) {
        m_painter.setPen(Qt::NoPen);
        return;
    }
    QPen pen(ToQColor(m_pen.colour));
    // A width of 0 would give Qt a cosmetic pen, one device pixel at any scale; at least 1 lets
    // lines scale with the painter, as in printing.
    pen.setWidth(std::max(1, m_pen.width));
    pen.setStyle(ToQtStyle(m_pen.style));
    // Flat caps keep a wide line from reaching past its end points, and mitre joins keep the
    // corners of outlines sharp.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(pen);
}

void CQtPainter::ApplyBrush() {
    if (m_brush.hollow) m_painter.setBrush(Qt::NoBrush);
    else m_painter.setBrush(ToQColor(m_brush.colour));
}

void CQtPainter::ApplyTextState() {
    // For Qt this mode also decides whether the gaps of dashed and dotted lines are filled; the
    // text methods paint their own background.
    m_painter.setBackgroundMode(m_mode == BackgroundMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter.setBackground(ToQColor(m_background));
}

void CQtPainter::SetPen(const PaintPen& pen) {
    m_pen = pen;
    ApplyPen();
}

void CQtPainter::SetBrush(const PaintBrush& brush) {
    m_brush = brush;
    ApplyBrush();
}

void CQtPainter::SetFont(const PaintFont& font) { m_painter.setFont(ToQFont(font)); }

void CQtPainter::SetTextColour(PaintColour colour) { m_textColour = colour; }

void CQtPainter::SetBackgroundColour(PaintColour colour) {
    m_background = colour;
    ApplyTextState();
}

void CQtPainter::SetBackgroundMode(BackgroundMode mode) {
    m_mode = mode;
    ApplyTextState();
}

void CQtPainter::DrawLine(PaintPoint from, PaintPoint to) { m_painter.drawLine(from.x, from.y, to.x, to.y); }

void CQtPainter::DrawPolyline(const std::vector<PaintPoint>& points) {
    if (points.empty()) return;
    QPolygon polygon;
    for (const PaintPoint& p : points) polygon << QPoint(p.x, p.y);
    m_painter.drawPolyline(polygon);
}

void CQtPainter::DrawRectangle(const PaintRect& rect) {
    // An empty or reversed rectangle draws nothing; OutlineBox would otherwise get a negative
    // size.
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    m_painter.drawRect(OutlineBox(rect));
}

void CQtPainter::DrawEllipse(const PaintRect& bounds) {
    if (bounds.Width() <= 0 || bounds.Height() <= 0) return;
    m_painter.drawEllipse(OutlineBox(bounds));
}

void CQtPainter::DrawArc(PaintPoint centre, int radius, double startDegrees, double sweepDegrees) {
    if (radius <= 0) return;
    // Qt's angles run the same way (0 at three o'clock, counter-clockwise),
    // in sixteenths of a degree.
    const QRect box(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
    // A start of 90 degrees becomes 1440 units, and 0.1 degree, 1.6 units, rounds to 2.
    m_painter.drawArc(box, static_cast<int>(std::lround(startDegrees * 16)),
                      static_cast<int>(std::lround(sweepDegrees * 16)));
}

void CQtPainter::FillRect(const PaintRect& rect, PaintColour colour) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    m_painter.fillRect(FillBox(rect), ToQColor(colour));
}

void CQtPainter::SetPixel(PaintPoint point, PaintColour colour) {
    // Filling a one-unit square takes the colour directly and leaves the current pen alone.
    m_painter.fillRect(QRect(point.x, point.y, 1, 1), ToQColor(colour));
}

void CQtPainter::DrawText(PaintPoint topLeft, std::string_view gbk) {
    if (gbk.empty()) return;
    const QString text = FromGbk(gbk);
    const QFontMetrics metrics = m_painter.fontMetrics();
    // The opaque background spans the advance width and the full font height, the same size that
    // TextExtent reports.
    const QRect box(topLeft.x, topLeft.y, metrics.horizontalAdvance(text), metrics.height());
    if (m_mode == BackgroundMode::Opaque) m_painter.fillRect(box, ToQColor(m_background));
    m_painter.save();
    m_painter.setPen(ToQColor(m_textColour));
    // The background is already filled above, so Qt must not paint its own behind the glyphs.
    m_painter.setBackgroundMode(Qt::TransparentMode);
    // Qt places this text by its baseline, hence the ascent: a top of 20 and an ascent of 12 put
    // the baseline at 32.
    m_painter.drawText(QPoint(topLeft.x, topLeft.y + metrics.ascent()), text);
    m_painter.restore();
}

void CQtPainter::DrawTextInRect(const PaintRect& rect, std::string_view gbk, unsigned align, bool clip) {
    if (gbk.empty()) return;
    const QString text = FromGbk(gbk);
    const QRect box = FillBox(rect);
    m_painter.save();
    // Intersecting keeps a clip that the caller has already set; restore brings it back
    // afterwards.
    if (clip) m_painter.setClipRect(box, Qt::IntersectClip);
    const int flags = ToQtAlign(align) | (clip ? 0 : Qt::TextDontClip);
    if (m_mode == BackgroundMode::Opaque) {
        // Just the area the aligned text takes up is filled, not the whole rectangle, and with
        // clip on it is cut to the rectangle.
        QRect used = m_painter.boundingRect(box, flags, text);
        if (clip) used = used.intersected(box);
        m_painter.fillRect(used, ToQColor(m_background));
    }
    m_painter.setPen(ToQColor(m_textColour));
    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.drawText(box, flags, text);
    m_painter.restore();
}

PaintSize CQtPainter::TextExtent(std::string_view gbk) {
    const QFontMetrics metrics = m_painter.fontMetrics();
    return {metrics.horizontalAdvance(FromGbk(gbk)), metrics.height()};
}

void CQtPainter::DrawIcon(int iconId, PaintPoint topLeft) {
    // A resolver set to an empty function turns icons off.
    if (!m_icons) return;
    const QPixmap picture = m_icons(iconId);
    if (!picture.isNull()) m_painter.drawPixmap(topLeft.x, topLeft.y, picture);
}

void CQtPainter::DrawFocusRect(const PaintRect& rect) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    // Saving and restoring keeps the painter's pen and brush in step with m_pen and m_brush.
    m_painter.save();
    QPen pen(Qt::black);
    pen.setStyle(Qt::DotLine);
    pen.setWidth(1);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(OutlineBox(rect));
    m_painter.restore();
}

}  // namespace plc
