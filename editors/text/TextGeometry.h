#pragma once
// The pixel layout of the text view: the left margin with the line numbers,
// the value column beside it (monitor mode only) and the text, scrolled.
// Line i stands at y = i * line height - vertical scroll, column c at
// x = margin + value column - horizontal scroll + c * character width.

#include <algorithm>

namespace plc {

struct TextGeometry {
    // The value column's width on entering monitor mode, and at the least
    // after a drag.
    static constexpr int kValueColumnWidth = 200;
    static constexpr int kMinValueColumnWidth = 34;
    // The horizontal range covers at least this many columns.
    static constexpr int kMinColumns = 255;
    // The vertical range covers at least this many lines.
    static constexpr int kMinLines = 100;

    int charWidth = 8;
    int lineHeight = 16;
    int marginWidth = 34;
    int valueColumnWidth = 0;
    int scrollX = 0;
    int scrollY = 0;

    enum Zone { zoneMargin, zoneValueColumn, zoneValueBorder, zoneText };

    int ValueColumnRight() const { return marginWidth + valueColumnWidth; }
    int TextLeft() const { return ValueColumnRight() - scrollX; }
    int XOfColumn(int column) const { return TextLeft() + column * charWidth; }
    int YOfLine(int line) const { return line * lineHeight - scrollY; }
    int LineAt(int y) const {
        const int v = y + scrollY;
        return v < 0 ? -1 : v / lineHeight;
    }
    // The column boundary nearest to x (0 left of the text).
    int ColumnAt(int x) const { return std::max(0, (x - TextLeft() + charWidth / 2) / charWidth); }

    // A press here selects the clicked line.
    bool InMarginClick(int x) const { return x < marginWidth - 4; }
    // A press here places the caret.
    bool InTextClick(int x) const { return x > ValueColumnRight() - 3; }
    // A press here holds the button down for a drag selection.
    bool InDragStart(int x) const { return x > ValueColumnRight() - 4; }

    // What the pointer is over: the value column's border (the sizing
    // cursor) only where it may be dragged, i.e. in monitor mode with the
    // edit gate closed.
    Zone ZoneAt(int x, bool canResize) const {
        const int border = ValueColumnRight();
        if (canResize && x >= border - 16 && x <= border + 8) return zoneValueBorder;
        if (x < marginWidth - 8) return zoneMargin;
        if (valueColumnWidth > 0 && x < border - 16) return zoneValueColumn;
        return zoneText;
    }
    // The value column's width for a drag to x.
    int DraggedValueColumnWidth(int x) const { return std::max(kMinValueColumnWidth, x - marginWidth); }

    // The margin: room for four digits, more past line 9999, and 2 pixels.
    static int MarginWidthFor(int lineCount, int digitWidth) {
        int digits = 4;
        for (int n = lineCount; n > 9999; n /= 10) ++digits;
        return digits * digitWidth + 2;
    }
    // The scroll ranges' total sizes.
    int TotalWidth(int longestLine) const { return std::max(kMinColumns, longestLine) * charWidth; }
    int TotalHeight(int lineCount) const { return std::max(kMinLines, lineCount) * lineHeight; }
};

}  // namespace plc
