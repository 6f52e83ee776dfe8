#pragma once
// The diagram editors' drawing surface (IPainter) over a QPainter, for the
// views, the dialogs' previews and printing. It starts in the state a fresh
// device context has: a black one-pixel pen, a white brush, black text on an
// opaque white background, the system's fixed-pitch font.
//
// Rectangles keep the drawing code's convention (right and bottom
// exclusive): an outline covers exactly the pixels from left to right - 1,
// and a fill the same box. Text crosses into Qt through FromGbk. Icons are
// looked up by id in the Qt resources as ":/icons/<id>.png" unless a
// resolver is set; an id without a picture draws nothing.

#include <QFont>
#include <QPixmap>

#include <functional>

#include "platform/Painter.h"

class QPainter;

namespace plc {

class CQtPainter : public IPainter {
public:
    explicit CQtPainter(QPainter& painter);

    // Where the pictures of DrawIcon come from.
    void SetIconResolver(std::function<QPixmap(int iconId)> resolver) { m_icons = std::move(resolver); }

    void SetPen(const PaintPen& pen) override;
    void SetBrush(const PaintBrush& brush) override;
    void SetFont(const PaintFont& font) override;
    void SetTextColour(PaintColour colour) override;
    void SetBackgroundColour(PaintColour colour) override;
    void SetBackgroundMode(BackgroundMode mode) override;

    void DrawLine(PaintPoint from, PaintPoint to) override;
    void DrawPolyline(const std::vector<PaintPoint>& points) override;
    void DrawRectangle(const PaintRect& rect) override;
    void DrawEllipse(const PaintRect& bounds) override;
    void DrawArc(PaintPoint centre, int radius, double startDegrees, double sweepDegrees) override;
    void FillRect(const PaintRect& rect, PaintColour colour) override;
    void SetPixel(PaintPoint point, PaintColour colour) override;
    void DrawText(PaintPoint topLeft, std::string_view gbk) override;
    void DrawTextInRect(const PaintRect& rect, std::string_view gbk, unsigned align, bool clip) override;
    PaintSize TextExtent(std::string_view gbk) override;
    void DrawIcon(int iconId, PaintPoint topLeft) override;
    void DrawFocusRect(const PaintRect& rect) override;

private:
    void ApplyPen();
    void ApplyBrush();
    void ApplyTextState();

    QPainter& m_painter;
    PaintPen m_pen;
    PaintBrush m_brush;
    PaintColour m_textColour = 0;
    PaintColour m_background = 0xFFFFFF;
    BackgroundMode m_mode = BackgroundMode::Opaque;
    std::function<QPixmap(int)> m_icons;
};

// The QColor of a 0x00BBGGRR colour.
QColor ToQColor(PaintColour colour);
// The QFont nearest to a font description: face (GBK; a face the system
// lacks falls back through the font matcher, a CJK face to the installed
// CJK font), pixel height (the sign ignored; 0 the default size), weight,
// italic, underline and strike-out.
QFont ToQFont(const PaintFont& font);

}  // namespace plc
