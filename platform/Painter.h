#pragma once
// A drawing surface for the diagram editors, free of any GUI toolkit: the
// ladder and FBD models lay themselves out and draw onto an IPainter; the Qt
// views adapt a QPainter to it, tests record the calls.
//
// Coordinates are logical pixels, y downwards. A rectangle is given by its
// corners as drawing code names them: left/top inclusive, right/bottom
// exclusive (the box covers right - left by bottom - top pixels). Colours are
// 0x00BBGGRR, the form diagram files store. Text is GBK bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plc {

// 0x00BBGGRR.
using PaintColour = uint32_t;

constexpr PaintColour Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<PaintColour>(r) | (static_cast<PaintColour>(g) << 8) | (static_cast<PaintColour>(b) << 16);
}
constexpr uint8_t RedOf(PaintColour c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GreenOf(PaintColour c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t BlueOf(PaintColour c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

struct PaintPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PaintPoint&) const = default;
};

struct PaintSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const PaintSize&) const = default;
};

struct PaintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PaintRect&) const = default;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(PaintPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool Intersects(const PaintRect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

enum class PenStyle { Solid, Dash, Dot, None };

struct PaintPen {
    PaintColour colour = 0;
    int width = 1;
    PenStyle style = PenStyle::Solid;
    bool operator==(const PaintPen&) const = default;
};

struct PaintBrush {
    PaintColour colour = 0xFFFFFF;
    bool hollow = false;  // outlines only, nothing filled
    bool operator==(const PaintBrush&) const = default;
};

// A font by description; the adapter picks the nearest it has. height is the
// character height in pixels (a negative value, as diagram files store it,
// means the same size); width 0 lets the face choose.
struct PaintFont {
    std::string face;
    int height = 12;
    int width = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const PaintFont&) const = default;
};

// How text is put down: over what is there, or on a box of the background
// colour.
enum class BackgroundMode { Transparent, Opaque };

// Alignment flags for DrawTextInRect.
enum TextAlign : unsigned {
    AlignLeft = 0x01,
    AlignRight = 0x02,
    AlignHCenter = 0x04,
    AlignTop = 0x10,
    AlignBottom = 0x20,
    AlignVCenter = 0x40,
};

class IPainter {
public:
    virtual ~IPainter() = default;

    // State used by the calls below until changed.
    virtual void SetPen(const PaintPen& pen) = 0;
    virtual void SetBrush(const PaintBrush& brush) = 0;
    virtual void SetFont(const PaintFont& font) = 0;
    virtual void SetTextColour(PaintColour colour) = 0;
    virtual void SetBackgroundColour(PaintColour colour) = 0;
    virtual void SetBackgroundMode(BackgroundMode mode) = 0;

    // Lines and outlines with the pen; closed shapes filled with the brush.
    virtual void DrawLine(PaintPoint from, PaintPoint to) = 0;
    virtual void DrawPolyline(const std::vector<PaintPoint>& points) = 0;
    virtual void DrawRectangle(const PaintRect& rect) = 0;
    virtual void DrawEllipse(const PaintRect& bounds) = 0;
    // A circular arc: angles in degrees, 0 pointing right, counter-clockwise
    // positive (as on paper, although y grows downwards); the sweep may be
    // negative.
    virtual void DrawArc(PaintPoint centre, int radius, double startDegrees, double sweepDegrees) = 0;

    // A filled rectangle without outline, in the given colour.
    virtual void FillRect(const PaintRect& rect, PaintColour colour) = 0;
    virtual void SetPixel(PaintPoint point, PaintColour colour) = 0;

    // Text in the font and text colour with its top-left corner at the point;
    // in opaque mode on a box of the background colour.
    virtual void DrawText(PaintPoint topLeft, std::string_view gbk) = 0;
    // Text aligned in a rectangle (TextAlign flags), cut at its edges when
    // clip is set.
    virtual void DrawTextInRect(const PaintRect& rect, std::string_view gbk, unsigned align, bool clip) = 0;
    // The size the text takes in the current font.
    virtual PaintSize TextExtent(std::string_view gbk) = 0;

    // An icon of the application's resources by its id, top-left at the point.
    virtual void DrawIcon(int iconId, PaintPoint topLeft) = 0;
    // The dotted selection mark around a rectangle.
    virtual void DrawFocusRect(const PaintRect& rect) = 0;
};

}  // namespace plc
