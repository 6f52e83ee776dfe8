/*
 * Measures, places and translates groups of ladder elements by combining the results of their two
 * child links. Sizes come up from the children, while positions go down from the group's area,
 * each second child shifted by the size of the first. Code generation writes statements to the
 * shared run and returns an expression for the caller to embed. A missing child counts as an empty
 * size.
 */
#include "editors/ladder/LogicNode.h"

#include <algorithm>

#include "editors/ladder/LadderEditorView.h"
#include "editors/ladder/LadderServices.h"

namespace plc {

CLogicNode::CLogicNode() : CLadderNode(TypeGroup, 0, 0) {}

CellSize CLogicNode::CalcSize() {
    CellSize a = m_pA ? m_pA->CalcSize() : CellSize{};
    CellSize b = m_pB ? m_pB->CalcSize() : CellSize{};
    if (m_nRelation == Series) return {a.cx + b.cx, std::max(a.cy, b.cy)};
    if (m_nRelation == Parallel) return {std::max(a.cx, b.cx), a.cy + b.cy};
    LadderMessage("逻辑结点在计算尺寸时出错！");
    return {0, 0};
}

CellSize CLogicNode::Layout(CLadderEditorView& view, IPainter& painter) {
    m_cell = m_area;
    if (m_nRelation == Series) {
        // B is placed first because A starts where B ends. With the group at column 4 and B 2 wide
        // and 3 high, A starts at column 6; if A is one cell, the group returns 3 by 3.
        CellSize b;
        if (m_pB) b = LayoutChild(*m_pB, m_area, view, painter);
        CellSize a;
        if (m_pA)
            a = LayoutChild(*m_pA, {m_area.m_nColumn + b.cx, m_area.m_nRow, m_area.m_nWidth, m_area.m_nRung}, view,
                            painter);
        return {b.cx + a.cx, std::max(b.cy, a.cy)};
    }
    if (m_nRelation == Parallel) {
        CellSize a;
        if (m_pA) a = LayoutChild(*m_pA, m_area, view, painter);
        CellSize b;
        if (m_pB) {
            b = LayoutChild(*m_pB, {m_area.m_nColumn, m_area.m_nRow + a.cy, m_area.m_nWidth, m_area.m_nRung}, view,
                            painter);
            // The links need the sizes of both parts, so they are drawn after both have been laid
            // out.
            DrawParallelLinks(painter, m_crLine, m_cell.m_nColumn, m_cell.m_nRow, a, b);
        }
        return {std::max(a.cx, b.cx), a.cy + b.cy};
    }
    LadderMessage("这个逻辑结点没有初始化");
    return {0, 0};
}

std::string CLogicNode::GenerateST(LadderTextRun& run, int tempIndex) {
    if (m_nRelation != Series && m_nRelation != Parallel) {
        LadderMessage(std::string("逻辑结点") + "关系未知！");
        return {};
    }
    std::string temp = "TEMP" + std::to_string(tempIndex);
    // One declaration serves each nesting depth: index 1 with an empty list adds TEMP1, and a
    // later group at the same depth finds it present.
    if (run.temporaries.size() < static_cast<size_t>(tempIndex)) run.temporaries.push_back(temp + " : BOOL;\r\n");
    CLadderNode* content = m_nRelation == Series ? m_pB.get() : m_pA.get();
    CLadderNode* rest = m_nRelation == Series ? m_pA.get() : m_pB.get();
    // A group without content passes the power through, as its drawing shows.
    std::string value = content ? content->GenerateST(run, tempIndex + 1) : std::string("TRUE");
    // Storing the content first keeps its grouping: X OR Y followed by Z gives TEMP1 := X OR Y and
    // returns TEMP1 AND Z, where plain text would bind Y AND Z first. It also frees the deeper
    // temporaries for the rest to reuse.
    run.code.push_back(temp + " := " + value + ";\r\n");
    if (!rest) return temp;
    return temp + (m_nRelation == Series ? " AND " : " OR ") + rest->GenerateST(run, tempIndex + 1);
}

void DrawParallelLinks(IPainter& painter, PaintColour colour, int32_t column, int32_t row, CellSize upper,
                       CellSize lower) {
    const int cw = CLadderEditorView::kCellWidth;
    const int ch = CLadderEditorView::kCellHeight;
    int top = row * ch + CLadderEditorView::kWireOffset;
    int bottom = (row + upper.cy) * ch + CLadderEditorView::kWireOffset;
    int left = column * cw;
    int xu = (column + upper.cx) * cw;
    int xl = (column + lower.cx) * cw;
    painter.SetPen(LadderPen(colour, 1));
    painter.DrawLine({left, top}, {left, bottom});
    // The right link stands at the wider part's end, and the narrower part's wire is extended to
    // it. Widths 3 and 1 from column 1 put it at column 4, with the lower wire drawn from 2 to 4.
    if (xl < xu) {
        painter.DrawLine({xu, top}, {xu, bottom});
        painter.DrawLine({xu, bottom}, {xl, bottom});
    } else {
        if (xu < xl) painter.DrawLine({xu, top}, {xl, top});
        painter.DrawLine({xl, top}, {xl, bottom});
    }
}

}  // namespace plc
