// How the diagram objects paint themselves: the normal picture, the drag
// outline (while the drag-outline flag is set) and the online values.
#include <algorithm>
#include <string>

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDNote.h"
#include "editors/fbd/FBDVar.h"
#include "platform/Painter.h"

namespace plc {

namespace {

constexpr PaintColour kBlack = Rgb(0, 0, 0);
constexpr PaintColour kWhite = Rgb(255, 255, 255);
constexpr PaintColour kSelectedFill = Rgb(192, 192, 192);
constexpr PaintColour kPinBand = Rgb(160, 160, 160);
constexpr PaintColour kInputDot = Rgb(0, 0, 255);
constexpr PaintColour kOutputDot = Rgb(0, 255, 0);
constexpr PaintColour kOutlineGreen = Rgb(0, 127, 0);
constexpr PaintColour kOutlineNavy = Rgb(0, 0, 128);
constexpr int kDotRadius = 3;
constexpr int kStub = 10;
// Port names keep clear of the frame; the box's 20-pixel margin leaves room.
constexpr int kLabelInset = 2;

// Built on first use and shared from then on, so the returned reference stays valid between
// paints.
const PaintFont& LabelFont() {
    static const PaintFont font{"Courier New", -10};
    return font;
}
const PaintFont& NoteFont() {
    static const PaintFont font{"Arial", -32};
    return font;
}

PaintPoint P(FBDPoint p) { return {p.x, p.y}; }
PaintRect R(const FBDRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Leaves its own pen and brush selected, so callers set theirs again before drawing anything that
// depends on them.
void Dot(IPainter& painter, FBDPoint centre, PaintColour fill) {
    painter.SetPen({kBlack});
    painter.SetBrush({fill});
    painter.DrawEllipse({centre.x - kDotRadius, centre.y - kDotRadius, centre.x + kDotRadius, centre.y + kDotRadius});
}

// Text from the label font, centred on x with its top at y.
void CentredText(IPainter& painter, int x, int y, const std::string& text) {
    // One character of slack on each side keeps the text from being clipped when halving an odd
    // width loses a pixel. For a width of 40 at x = 100, the rectangle runs from 80 -
    // kFBDCharWidth to 120 + kFBDCharWidth.
    const int half = FBDLabelWidth(text) / 2 + kFBDCharWidth;
    painter.DrawTextInRect({x - half, y, x + half, y + kFBDCharHeight}, text, AlignHCenter | AlignTop, false);
}

// Measures notes in the painter's note font.
class PainterMetric : public IFBDTextMetric {
public:
    // Keeps a reference only, so the painter must outlive the metric.
    explicit PainterMetric(IPainter& painter) : m_painter(painter) {}
    // Measures with whatever font is selected, which is why CFBDNote::Draw sets the note font
    // before its layout.
    FBDSize TextExtent(std::string_view gbk) const override {
        const PaintSize size = m_painter.TextExtent(gbk);
        return {size.cx, size.cy};
    }

private:
    IPainter& m_painter;
};

// The white fill wipes the previous value, so a shorter new one leaves no old characters behind.
void ValueText(IPainter& painter, const PaintRect& box, const std::string& text) {
    painter.FillRect(box, kWhite);
    painter.DrawTextInRect(box, text, AlignLeft | AlignTop, true);
}

}  // namespace

// Layout runs first so that the frame and pin points used below match the current position and
// ports. The drag outline then returns early with just the frame and pin stubs; the full picture
// adds fill, names, selection bands and dots.
void CFBDBlock::Draw(IPainter& painter) {
    Layout();
    const int x = m_ptPos.x;
    const int y = m_ptPos.y;
    const int mid = x + m_nWidth / 2;
    if (IsRubberBand()) {
        painter.SetPen({kOutlineGreen});
        painter.SetBrush({kWhite, true});
        painter.DrawRectangle(R(m_rcBounds));
        for (const FBDPin& p : m_inputPins) painter.DrawLine(P(p.point), {x, p.point.y});
        for (const FBDPin& p : m_outputPins) painter.DrawLine({x + m_nWidth, p.point.y}, P(p.point));
        return;
    }
    PaintColour fill = IsFunctionBlock() ? Rgb(255, 128, 128) : Rgb(128, 128, 255);
    // This flag outranks selection: such a block stays blue even when selected. Otherwise grey
    // replaces the red of a function block or the blue of a function.
    if (m_interface.m_nSecondFlag)
        fill = Rgb(128, 128, 255);
    else if (IsSelected())
        fill = kSelectedFill;
    painter.SetFont(LabelFont());
    painter.SetTextColour(kBlack);
    painter.SetBackgroundMode(BackgroundMode::Transparent);
    painter.SetPen({kBlack});
    painter.SetBrush({fill});
    painter.DrawRectangle(R(m_rcBounds));
    CentredText(painter, mid, y + 1, m_interface.m_strTypeName);
    // The instance name sits one row unit above the frame, while the type name is inside it.
    if (IsFunctionBlock()) CentredText(painter, mid, y - m_nRowUnit, m_interface.m_strInstanceName);
    for (size_t i = 0; i < m_inputPins.size(); ++i) {
        const FBDPin& p = m_inputPins[i];
        const int row = static_cast<int>(i);
        // Painted before the name and the stub, which it would otherwise cover. It ends 5 pixels
        // short of the middle, and the output band starts 5 past it, so the two never meet.
        if (m_inputSelected[i]) painter.FillRect({p.point.x, p.point.y - 5, mid - 5, p.point.y + 5}, kPinBand);
        painter.DrawText({x + kLabelInset, y + m_nRowUnit * (2 * row + 1)}, m_interface.m_inputs[i].m_strName);
        painter.SetPen({kBlack});
        painter.DrawLine(P(p.point), {x, p.point.y});
        // A dot marks a pin with nothing attached; it comes after the stub so that the line does
        // not cross it.
        if (!p.pAttached) Dot(painter, p.point, kInputDot);
    }
    for (size_t i = 0; i < m_outputPins.size(); ++i) {
        const FBDPin& p = m_outputPins[i];
        const int row = static_cast<int>(i);
        const std::string& name = m_interface.m_outputs[i].m_strName;
        if (m_outputSelected[i]) painter.FillRect({mid + 5, p.point.y - 5, p.point.x, p.point.y + 5}, kPinBand);
        // Right-aligned by subtracting the label width: with x = 100, a box width of 80 and a
        // label 30 wide, the name starts at 148.
        painter.DrawText({x + m_nWidth - kLabelInset - FBDLabelWidth(name), y + m_nRowUnit * (2 * row + 1)}, name);
        painter.SetPen({kBlack});
        painter.DrawLine({x + m_nWidth, p.point.y}, P(p.point));
        if (!p.pAttached) Dot(painter, p.point, kOutputDot);
    }
}

// m_ptPos is the left end of the variable at half its height, so the text and the outline extend
// cy / 2 above and, for the outline, below y.
void CFBDVar::Draw(IPainter& painter) {
    Layout();
    const int x = m_ptPos.x;
    const int y = m_ptPos.y;
    const int cy = m_szText.cy;
    // An output variable has only a left stub and an input variable only a right one. An
    // unconnected variable has both, each ending in a dot.
    const auto stubs = [&] {
        if (m_nKind != kFBDVarInput) painter.DrawLine({x, y}, {x + kStub, y});
        if (m_nKind != kFBDVarOutput) painter.DrawLine({m_ptRight.x - kStub, y}, P(m_ptRight));
        if (m_nKind == kFBDVarUnconnected) {
            Dot(painter, m_ptPos, kInputDot);
            Dot(painter, m_ptRight, kOutputDot);
        }
    };
    if (IsRubberBand()) {
        painter.SetPen({kOutlineNavy});
        painter.SetBrush({kWhite, true});
        painter.DrawRectangle({x + kStub, y - cy / 2, m_ptRight.x - kStub, y + cy / 2});
        painter.SetPen({kOutlineNavy});
        stubs();
        // The outline rectangle covers just the text, so the bounds are set wider to take in both
        // stub positions.
        m_rcBounds = {x, y - cy / 2, m_ptRight.x, y + cy / 2};
        return;
    }
    const PaintColour back = IsSelected() ? kSelectedFill : kWhite;
    // The background goes down before the stubs and text, since it spans the whole bounds and
    // would erase them.
    painter.FillRect(R(m_rcBounds), back);
    painter.SetBackgroundColour(back);
    painter.SetPen({kBlack});
    stubs();
    painter.SetFont(LabelFont());
    painter.SetTextColour(kBlack);
    painter.SetBackgroundMode(BackgroundMode::Transparent);
    painter.DrawText({x + kStub, y - cy / 2}, m_strName);
}

void CFBDLine::Draw(IPainter& painter) {
    Layout();
    const FBDPoint a = m_ptPos;
    // The end is projected onto the line's axis, so the stroke is exactly straight: a horizontal
    // line from (10, 20) with its end at (50, 23) is drawn to (50, 20).
    const FBDPoint b = m_bHorizontal ? FBDPoint{m_ptEnd.x, a.y} : FBDPoint{a.x, m_ptEnd.y};
    if (IsRubberBand()) {
        // min and max keep the rectangle ordered when the end is dragged left or up, and the 3
        // pixels either side give a thin line some area. From (50, 20) to x = 10 the bounds are
        // 10, 17, 50, 23.
        if (m_bHorizontal)
            m_rcBounds = {std::min(a.x, m_ptEnd.x), a.y - 3, std::max(a.x, m_ptEnd.x), a.y + 3};
        else
            m_rcBounds = {a.x - 3, std::min(a.y, m_ptEnd.y), a.x + 3, std::max(a.y, m_ptEnd.y)};
        painter.SetPen({kBlack});
        painter.DrawLine(P(a), P(b));
        return;
    }
    if (IsSelected()) painter.FillRect(R(m_rcBounds), kSelectedFill);
    painter.SetPen({kBlack});
    painter.DrawLine(P(a), P(b));
    if (HasJunction()) Dot(painter, m_ptEnd, kBlack);
}

void CFBDNote::Draw(IPainter& painter) {
    // The font must be selected before Layout, which measures the text through the painter.
    painter.SetFont(NoteFont());
    const PainterMetric metric(painter);
    Layout(&metric);
    if (IsRubberBand()) {
        painter.SetPen({kOutlineGreen});
        painter.SetBrush({kWhite, true});
        painter.DrawRectangle(R(m_rcBounds));
        return;
    }
    painter.SetTextColour(Rgb(0, 255, 0));
    // Selection shows only as an opaque background behind the characters; no rectangle is filled.
    if (IsSelected()) {
        painter.SetBackgroundMode(BackgroundMode::Opaque);
        painter.SetBackgroundColour(kSelectedFill);
    } else {
        painter.SetBackgroundMode(BackgroundMode::Transparent);
        painter.SetBackgroundColour(kWhite);
    }
    painter.DrawText(P(m_ptPos), GetShownText());
}

std::string CFBDVar::ValueName(const std::string& ownerName) const {
    return m_nScopeMark == 3 ? m_strName : ownerName + "." + m_strName;
}

void CFBDVar::DrawOnlineValue(IPainter& painter, const std::string& ownerName, FBDValueBox box,
                              const FBDValueLookup& valueOf) const {
    const int x = m_ptPos.x;
    const int y = m_ptPos.y;
    PaintRect rect;
    // The box hangs on the connected side and overlaps the variable by 10 pixels. With a width of
    // 60, an output at x = 200 gets 150 to 210, and an input whose right end is 300 gets 290 to
    // 350. An unconnected variable has its box lower down, starting inside its left stub.
    if (m_nKind == kFBDVarOutput)
        rect = {x - box.width + 10, y + 1, x + 10, y + 1 + box.height};
    else if (m_nKind == kFBDVarInput)
        rect = {m_ptRight.x - 10, y + 1, m_ptRight.x - 10 + box.width, y + 1 + box.height};
    else
        rect = {x + 10, y + 8, x + 10 + box.width, y + 8 + box.height};
    ValueText(painter, rect, valueOf(ValueName(ownerName)));
}

std::string CFBDBlock::PortValueName(const std::string& ownerName, const std::string& port) const {
    // For owner Main, instance T1 and port Q this gives Main.T1.Q, or T1.Q when the instance is
    // global.
    const std::string& instance = m_interface.m_strInstanceName;
    return m_bGlobalInstance ? instance + "." + port : ownerName + "." + instance + "." + port;
}

void CFBDBlock::DrawOnlineValues(IPainter& painter, const std::string& ownerName, FBDValueBox box,
                                 const FBDValueLookup& valueOf) const {
    // A plain function has no instance name from which a port name could be built.
    if (!IsFunctionBlock()) return;
    // Boxes extend outwards from the block and overlap the pin by 16 pixels. With a width of 60,
    // an input pin at x = 200 gets 156 to 216 and an output pin at x = 300 gets 284 to 344.
    for (size_t i = 0; i < m_inputPins.size(); ++i) {
        const FBDPoint p = m_inputPins[i].point;
        ValueText(painter, {p.x - box.width + 16, p.y + 4, p.x + 16, p.y + 4 + box.height},
                  valueOf(PortValueName(ownerName, m_interface.m_inputs[i].m_strName)));
    }
    for (size_t i = 0; i < m_outputPins.size(); ++i) {
        const FBDPoint p = m_outputPins[i].point;
        ValueText(painter, {p.x - 16, p.y + 4, p.x - 16 + box.width, p.y + 4 + box.height},
                  valueOf(PortValueName(ownerName, m_interface.m_outputs[i].m_strName)));
    }
}

}  // namespace plc
