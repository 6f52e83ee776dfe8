#pragma once
// A painter for tests: records every drawing call with the state it was made
// in, and measures text with fixed metrics: each byte is the font's width wide
// (half its height when the width is 0), a line is the font's height high.

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Painter.h"

namespace plc::test {

class RecordingPainter : public IPainter {
public:
    enum class Op { Line, Polyline, Rectangle, Ellipse, Arc, Fill, Pixel, Text, TextInRect, Icon, FocusRect };

    struct Call {
        Op op;
        PaintPoint p1;      // line start, text position, arc centre, pixel, icon
        PaintPoint p2;      // line end
        PaintRect rect;     // rectangle, ellipse bounds, fill, text box, focus
        std::vector<PaintPoint> points;
        std::string text;
        int id = 0;         // icon id, arc radius
        double start = 0;   // arc
        double sweep = 0;
        unsigned align = 0;
        PaintColour colour = 0;  // fill, pixel
        // State at the call.
        PaintPen pen;
        PaintBrush brush;
        PaintFont font;
        PaintColour textColour = 0;
        PaintColour backgroundColour = 0xFFFFFF;
        BackgroundMode mode = BackgroundMode::Opaque;
    };

    void SetPen(const PaintPen& pen) override { m_pen = pen; }
    void SetBrush(const PaintBrush& brush) override { m_brush = brush; }
    void SetFont(const PaintFont& font) override { m_font = font; }
    void SetTextColour(PaintColour colour) override { m_textColour = colour; }
    void SetBackgroundColour(PaintColour colour) override { m_background = colour; }
    void SetBackgroundMode(BackgroundMode mode) override { m_mode = mode; }

    void DrawLine(PaintPoint from, PaintPoint to) override {
        Call& c = Add(Op::Line);
        c.p1 = from;
        c.p2 = to;
    }
    void DrawPolyline(const std::vector<PaintPoint>& points) override { Add(Op::Polyline).points = points; }
    void DrawRectangle(const PaintRect& rect) override { Add(Op::Rectangle).rect = rect; }
    void DrawEllipse(const PaintRect& bounds) override { Add(Op::Ellipse).rect = bounds; }
    void DrawArc(PaintPoint centre, int radius, double startDegrees, double sweepDegrees) override {
        Call& c = Add(Op::Arc);
        c.p1 = centre;
        c.id = radius;
        c.start = startDegrees;
        c.sweep = sweepDegrees;
    }
    void FillRect(const PaintRect& rect, PaintColour colour) override {
        Call& c = Add(Op::Fill);
        c.rect = rect;
        c.colour = colour;
    }
    void SetPixel(PaintPoint point, PaintColour colour) override {
        Call& c = Add(Op::Pixel);
        c.p1 = point;
        c.colour = colour;
    }
    void DrawText(PaintPoint topLeft, std::string_view gbk) override {
        Call& c = Add(Op::Text);
        c.p1 = topLeft;
        c.text = std::string(gbk);
    }
    void DrawTextInRect(const PaintRect& rect, std::string_view gbk, unsigned align, bool) override {
        Call& c = Add(Op::TextInRect);
        c.rect = rect;
        c.text = std::string(gbk);
        c.align = align;
    }
    PaintSize TextExtent(std::string_view gbk) override { return Extent(m_font, gbk); }
    void DrawIcon(int iconId, PaintPoint topLeft) override {
        Call& c = Add(Op::Icon);
        c.id = iconId;
        c.p1 = topLeft;
    }
    void DrawFocusRect(const PaintRect& rect) override { Add(Op::FocusRect).rect = rect; }

    static PaintSize Extent(const PaintFont& font, std::string_view gbk) {
        int height = std::abs(font.height);
        int perByte = font.width != 0 ? std::abs(font.width) : height / 2;
        return {static_cast<int>(gbk.size()) * perByte, height};
    }

    // The calls of one kind, in order.
    std::vector<Call> Of(Op op) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.op == op) out.push_back(c);
        return out;
    }
    // The first text call with exactly this text; null when none.
    const Call* FindText(std::string_view text) const {
        for (const Call& c : calls)
            if ((c.op == Op::Text || c.op == Op::TextInRect) && c.text == text) return &c;
        return nullptr;
    }
    bool HasLine(PaintPoint a, PaintPoint b) const {
        for (const Call& c : calls)
            if (c.op == Op::Line && ((c.p1 == a && c.p2 == b) || (c.p1 == b && c.p2 == a))) return true;
        return false;
    }

    std::vector<Call> calls;

private:
    Call& Add(Op op) {
        Call c;
        c.op = op;
        c.pen = m_pen;
        c.brush = m_brush;
        c.font = m_font;
        c.textColour = m_textColour;
        c.backgroundColour = m_background;
        c.mode = m_mode;
        calls.push_back(std::move(c));
        return calls.back();
    }

    PaintPen m_pen;
    PaintBrush m_brush;
    PaintFont m_font;
    PaintColour m_textColour = 0;
    PaintColour m_background = 0xFFFFFF;
    BackgroundMode m_mode = BackgroundMode::Opaque;
};

}  // namespace plc::test
