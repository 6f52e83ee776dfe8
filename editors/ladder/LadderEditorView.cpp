/*
 * Draws the rungs onto a painter and measures them in cells for scrolling, printing and the edit
 * limits. A full drawing empties the document's cell grid and lays out all rungs again, sending
 * those outside the exposed area through a layout-only painter. RefreshValues paints over that
 * result without a new layout, so it needs an earlier OnDraw. The view joins the document's view
 * list when constructed and leaves it once, on its own destruction or when the document closes
 * first.
 */
#include "editors/ladder/LadderEditorView.h"

#include <algorithm>

#include "editors/ladder/LadderEditorDoc.h"
#include "editors/ladder/LayoutOnlyPainter.h"
#include "editors/text/EditorServices.h"

namespace plc {

namespace {

// The band is far wider than the scroll area, so in practice the vertical overlap decides. Row 3
// with height 2 covers y 120 to 200; a height of 0 is tested as one row.
bool RowsExposed(int row, int height, const PaintRect& exposed) {
    PaintRect band{0, row * CLadderEditorView::kCellHeight, CLadderEditorView::kScrollWidth * 64,
                   (row + std::max(1, height)) * CLadderEditorView::kCellHeight};
    return band.Intersects(exposed);
}

}  // namespace

CLadderEditorView::CLadderEditorView(CLadderEditorDoc& doc) : m_doc(doc) { m_doc.AddView(this); }

CLadderEditorView::~CLadderEditorView() {
    // After OnDocumentClosing the reference may point at a destroyed document, so the flag is
    // asked instead.
    if (m_bAttached) m_doc.RemoveView(this);
}

void CLadderEditorView::OnDocumentClosing() {
    m_doc.RemoveView(this);
    m_bAttached = false;
}

void CLadderEditorView::RegisterCells(int32_t column, int32_t row, int32_t width, int32_t height, CLadderNode* node) {
    m_doc.GetGrid().SetRange(column, row, width, height, node);
}

std::string CLadderEditorView::ValueName(int32_t scope, const std::string& name) const {
    if (scope == 1) return name;
    if (scope == 2) return m_doc.GetOwnerName() + "." + name;
    return {};
}

std::string CLadderEditorView::PortValueName(const std::string& scopeText, const std::string& connection) const {
    // Without this, an unconnected local port would give the owner's name and a bare dot.
    if (connection.empty()) return {};
    if (scopeText == "GLOBAL") return connection;
    if (scopeText == "LOCAL") return m_doc.GetOwnerName() + "." + connection;
    return {};
}

std::string CLadderEditorView::ValueText(const std::string& valueName) const {
    std::string value;
    if (!valueName.empty()) m_doc.GetValueText(valueName, value);
    return value;
}

int CLadderEditorView::GetLadderWidth() const {
    int widest = 2;
    for (const auto& rung : m_doc.GetRungs()) widest = std::max(widest, static_cast<int>(rung->CalcSize().cx));
    return widest;
}

// Rungs stack downwards, so widths take the maximum and heights add up: rungs of 3 by 2 and 5 by 1
// cells give 500 by 120 pixels. The margin cell around the drawing is not included.
PaintSize CLadderEditorView::GetTotalSize() const {
    int rows = 0;
    for (const auto& rung : m_doc.GetRungs()) rows += rung->CalcSize().cy;
    return {GetLadderWidth() * kCellWidth, rows * kCellHeight};
}

bool CLadderEditorView::CheckLimits() const {
    int widest = 0;
    int rows = 0;
    for (const auto& rung : m_doc.GetRungs()) {
        CellSize s = rung->CalcSize();
        widest = std::max(widest, static_cast<int>(s.cx));
        rows += s.cy;
    }
    // The width limit is inclusive, the row limit is not. With the one-cell margin, 18 columns end
    // at x 1900 of 2000 and 127 rows at y 5120 of 5200, inside the scroll area.
    return widest <= kMaxRungWidth && rows < kMaxRows;
}

bool CLadderEditorView::IsBreakpointRung(const CLadderNode* root, int rung) const {
    if (!root || root->GetType() != CLadderNode::TypeCoil) return false;
    const auto& list = m_doc.GetBreakpointList();
    return std::find(list.begin(), list.end(), rung) != list.end();
}

void CLadderEditorView::SetStepRung(int rung) {
    // Saved before it is overwritten, so RefreshValues can tell which rung still shows the old
    // icon.
    m_nPrevStepRung = m_nStepRung;
    m_nStepRung = rung;
}

void CLadderEditorView::DrawBackground(IPainter& painter, const PaintRect& exposed) {
    painter.SetBackgroundColour(0xFFFFFF);
    painter.FillRect({0, 0, kScrollWidth - 1, kScrollHeight - 1}, 0xFFFFFF);
    if (!m_bGrid) return;
    for (int x = kCellWidth; x < kScrollWidth; x += kCellWidth) {
        // Drawing only exposed dots matters: the full area has 19 by 129 of them, each its own
        // SetPixel call.
        if (x < exposed.left || x >= exposed.right) continue;
        for (int y = kCellHeight; y < kScrollHeight; y += kCellHeight)
            if (y >= exposed.top && y < exposed.bottom) painter.SetPixel({x, y}, 0x000000);
    }
}

void CLadderEditorView::DrawRungIcons(IPainter& painter, const CLadderNode& root, int rung, int row) {
    // Icons sit left of the first cell, at half height of the rung's top row: row 3 gives y 140.
    // Both share this point, so the step icon is drawn second, over a breakpoint.
    PaintPoint at{kIconX, row * kCellHeight + kCellHeight / 2};
    if (IsBreakpointRung(&root, rung)) painter.DrawIcon(kBreakpointIcon, at);
    if (m_bStepMarker && root.GetType() == CLadderNode::TypeCoil && rung == m_nStepRung)
        painter.DrawIcon(kStepIcon, at);
}

void CLadderEditorView::OnDraw(IPainter& painter, const PaintRect& exposed) {
    DrawBackground(painter, exposed);
    painter.SetBackgroundMode(BackgroundMode::Transparent);
    painter.SetTextColour(0x000000);
    painter.SetFont(LadderElementFont());
    // Emptied before the early return, so a document without rungs keeps no old cells.
    m_doc.GetGrid().Clear();
    m_bLayoutStale = false;
    auto& rungs = m_doc.GetRungs();
    if (rungs.empty()) return;

    const int width = GetLadderWidth();
    CLayoutOnlyPainter layoutOnly(painter);
    std::vector<bool> drawn(rungs.size(), false);
    int row = 1;
    for (size_t i = 0; i < rungs.size(); ++i) {
        CLadderNode& root = *rungs[i];
        bool visible = RowsExposed(row, root.CalcSize().cy, exposed);
        drawn[i] = visible;
        root.SetArea({1, row, width, static_cast<int32_t>(i)});
        // Hidden rungs are laid out too: their cells must be in the grid, and their height places
        // the next rung. Heights 2 and 1 put the rungs at rows 1 and 3.
        CellSize size = root.Layout(*this, visible ? painter : static_cast<IPainter&>(layoutOnly));
        if (visible) DrawRungIcons(painter, root, static_cast<int>(i), row);
        row += size.cy;
    }

    if (!IsEditAllowed()) {
        painter.SetTextColour(0x0000FF);
        // Values go on in a second pass, over finished rungs, and only for those drawn this time.
        for (size_t i = 0; i < rungs.size(); ++i)
            if (drawn[i]) rungs[i]->DrawValues(*this, painter);
        painter.SetTextColour(0x000000);
    }

    if (m_doc.IsSelectionShown() && m_doc.GetSelected())
        m_doc.GetSelected()->DrawFocus(kCellWidth, kCellHeight, painter);
}

void CLadderEditorView::RefreshValues(IPainter& painter) {
    painter.SetTextColour(0x0000FF);
    painter.SetBackgroundMode(BackgroundMode::Transparent);
    m_rcStaleStep = {};
    // Rows are counted as in OnDraw, from 1, so the icon lands where the full drawing puts it.
    int row = 1;
    const auto& rungs = m_doc.GetRungs();
    for (size_t i = 0; i < rungs.size(); ++i) {
        CLadderNode& root = *rungs[i];
        root.DrawValues(*this, painter);
        if (m_bStepMarker && root.GetType() == CLadderNode::TypeCoil) {
            int rung = static_cast<int>(i);
            PaintPoint at{kIconX, row * kCellHeight + kCellHeight / 2};
            // The square is reported, not erased, since nothing is cleared here. At row 3 it is
            // {87, 140, 119, 172}.
            if (rung == m_nPrevStepRung && rung != m_nStepRung) m_rcStaleStep = {at.x, at.y, at.x + 32, at.y + 32};
            if (rung == m_nStepRung) painter.DrawIcon(kStepIcon, at);
        }
        row += root.CalcSize().cy;
    }
    painter.SetTextColour(0x000000);
}

}  // namespace plc
