#pragma once
// Passes the state and the text measurements through, drops every drawing:
// rungs outside the exposed rectangle are laid out and registered through
// it. The elements' own labels, which only place text, are skipped whole
// when they are drawn onto it.

#include "platform/Painter.h"

namespace plc {

class CLayoutOnlyPainter : public IPainter {
public:
    explicit CLayoutOnlyPainter(IPainter& target) : m_target(target) {}
    void SetPen(const PaintPen&) override {}
    void SetBrush(const PaintBrush&) override {}
    void SetFont(const PaintFont& font) override { m_target.SetFont(font); }
    void SetTextColour(PaintColour colour) override { m_target.SetTextColour(colour); }
    void SetBackgroundColour(PaintColour colour) override { m_target.SetBackgroundColour(colour); }
    void SetBackgroundMode(BackgroundMode mode) override { m_target.SetBackgroundMode(mode); }
    void DrawLine(PaintPoint, PaintPoint) override {}
    void DrawPolyline(const std::vector<PaintPoint>&) override {}
    void DrawRectangle(const PaintRect&) override {}
    void DrawEllipse(const PaintRect&) override {}
    void DrawArc(PaintPoint, int, double, double) override {}
    void FillRect(const PaintRect&, PaintColour) override {}
    void SetPixel(PaintPoint, PaintColour) override {}
    void DrawText(PaintPoint, std::string_view) override {}
    void DrawTextInRect(const PaintRect&, std::string_view, unsigned, bool) override {}
    PaintSize TextExtent(std::string_view gbk) override { return m_target.TextExtent(gbk); }
    void DrawIcon(int, PaintPoint) override {}
    void DrawFocusRect(const PaintRect&) override {}

private:
    IPainter& m_target;
};

}  // namespace plc
