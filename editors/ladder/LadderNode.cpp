/*
 * Holds what ladder elements have in common: ownership of the children, placement, label and focus
 * drawing, and flattening for the file. Children are owned through the A and B links, while
 * m_pParent is a plain back pointer that SetA, SetB and LayoutChild renew. Drawing works from
 * m_cell, so an element must be placed before Origin, Register, DrawText or DrawFocus is used. The
 * size, layout and text methods are empty defaults.
 */
#include "editors/ladder/LadderNode.h"

#include <algorithm>

#include "editors/ladder/LadderEditorView.h"
#include "editors/ladder/LadderServices.h"
#include "editors/ladder/LayoutOnlyPainter.h"

namespace plc {

PaintFont LadderElementFont() { return PaintFont{"Fixedsys", 12, 6, 100}; }

PaintPen LadderPen(PaintColour colour, int width) { return PaintPen{colour, width, PenStyle::Solid}; }

CLadderNode::CLadderNode(int32_t type, int32_t width, int32_t height)
    : m_nWidth(width), m_nHeight(height), m_nType(type) {
    m_cell.SetPosition(0);
}

CLadderNode::~CLadderNode() {
    // A deep chain is taken apart iteratively along its longer side, so that
    // deleting a rung never recurses as deep as the rung is long.
    std::vector<std::unique_ptr<CLadderNode>> pending;
    if (m_pA) pending.push_back(std::move(m_pA));
    if (m_pB) pending.push_back(std::move(m_pB));
    while (!pending.empty()) {
        std::unique_ptr<CLadderNode> n = std::move(pending.back());
        pending.pop_back();
        // Both children leave n before it is destroyed at the end of the pass, so its own
        // destructor finds nothing to take apart and the nesting stays shallow.
        if (n->m_pA) pending.push_back(std::move(n->m_pA));
        if (n->m_pB) pending.push_back(std::move(n->m_pB));
    }
}

CellSize CLadderNode::CalcSize() { return {0, 0}; }

CellSize CLadderNode::Layout(CLadderEditorView&, IPainter&) { return {0, 0}; }

void CLadderNode::DrawValues(CLadderEditorView& view, IPainter& painter) { DrawChildValues(view, painter); }

void CLadderNode::DrawChildValues(CLadderEditorView& view, IPainter& painter) {
    if (m_pA) m_pA->DrawValues(view, painter);
    if (m_pB) m_pB->DrawValues(view, painter);
}

std::string CLadderNode::GenerateST(LadderTextRun&, int) { return {}; }

CLadderNode* CLadderNode::Followed() const {
    switch (m_nType) {
    case TypeCoil:
    case TypeBlock:
        return m_pA.get();
    case TypeContact:
        return m_nRelation == Series ? m_pA.get() : m_nRelation == Parallel ? m_pB.get() : nullptr;
    default:
        return nullptr;
    }
}

// The child held before is destroyed, so a caller that wants to keep it has to move it out first,
// as InsertBeforeCoil does.
void CLadderNode::SetA(std::unique_ptr<CLadderNode> child) {
    m_pA = std::move(child);
    if (m_pA) m_pA->m_pParent = this;
}

void CLadderNode::SetB(std::unique_ptr<CLadderNode> child) {
    m_pB = std::move(child);
    if (m_pB) m_pB->m_pParent = this;
}

PaintPoint CLadderNode::Origin() const {
    return {m_cell.m_nColumn * CLadderEditorView::kCellWidth, m_cell.m_nRow * CLadderEditorView::kCellHeight};
}

CellSize CLadderNode::LayoutChild(CLadderNode& child, const CCellRect& area, CLadderEditorView& view,
                                  IPainter& painter) {
    child.m_pParent = this;
    child.SetArea(area);
    return child.Layout(view, painter);
}

void CLadderNode::Register(CLadderEditorView& view, int32_t width, int32_t height) {
    view.RegisterCells(m_cell.m_nColumn, m_cell.m_nRow, width, height, this);
}

void CLadderNode::DrawText(const std::string& text, int x, int y, int alignment, IPainter& painter) const {
    // Off the exposed rows the label would be measured only to be dropped.
    if (dynamic_cast<CLayoutOnlyPainter*>(&painter)) return;
    painter.SetFont(LadderElementFont());
    PaintSize size = painter.TextExtent(text);
    int tx = x;
    int ty = y;
    // A label 24 wide and 12 high at (40, 20) starts at x 28 when centred, 41 for alignment 1 and
    // 15 for alignment 2, with its top at 14 each time.
    switch (alignment) {
    case 0:
        tx = x - size.cx / 2;
        ty = y - size.cy / 2;
        break;
    case 1:
        tx = x + 1;
        ty = y - size.cy / 2;
        break;
    case 2:
        tx = x - size.cx - 1;
        ty = y - size.cy / 2;
        break;
    default:
        LadderMessage("没有这种字体排列方式");
        break;
    }
    PaintPoint o = Origin();
    painter.DrawText({o.x + tx, o.y + ty}, text);
}

void CLadderNode::DrawFocus(int cellWidth, int cellHeight, IPainter& painter) const {
    painter.DrawFocusRect({m_cell.m_nColumn * cellWidth + 2, m_cell.m_nRow * cellHeight + 2,
                           (m_cell.m_nColumn + m_nWidth) * cellWidth - 2, (m_cell.m_nRow + m_nHeight) * cellHeight - 2});
}

void CLadderNode::Flatten(std::vector<CLadderNode*>& array) {
    array.push_back(this);
    if (m_pA) {
        // The index is taken before the call because the child pushes itself first. A root with A,
        // A's own child and B gives 0, 1, 2 and 3, so the root's m_nChildB is 3. Children thus
        // always stand after their parent, as RelinkRung demands.
        m_nChildA = static_cast<int32_t>(array.size());
        m_pA->Flatten(array);
    } else {
        m_nChildA = -1;
    }
    if (m_pB) {
        m_nChildB = static_cast<int32_t>(array.size());
        m_pB->Flatten(array);
    } else {
        m_nChildB = -1;
    }
}

void CLadderNode::AddUnique(const std::string& text, std::vector<std::string>& array) {
    for (auto it = array.rbegin(); it != array.rend(); ++it)
        if (*it == text) return;
    array.push_back(text);
}

}  // namespace plc
