/*
 * Measures, draws and generates code for a contact together with the elements linked after it. The
 * relation decides the direction: in series the walk goes on through A to the right, in parallel
 * through B one row down. Each method handles its own cell and combines it with the result of the
 * linked element, so sizes and expressions build up from the far end of the chain back to the
 * caller.
 */
#include "editors/ladder/Contact.h"

#include <algorithm>

#include "editors/ladder/LadderEditorView.h"
#include "editors/ladder/LadderServices.h"
#include "editors/ladder/LogicNode.h"

namespace plc {

CContact::CContact() : CNamedNode(TypeContact, "Contact") {}

// In series widths add up and the taller part sets the height; in parallel heights add up and the
// wider part sets the width. A contact above a branch of 2 by 1 cells gives 2 by 2.
CellSize CContact::CalcSize() {
    if (m_nRelation == Series) {
        CellSize a = m_pA ? m_pA->CalcSize() : CellSize{};
        return {1 + a.cx, std::max(1, a.cy)};
    }
    if (m_nRelation == Parallel) {
        CellSize b = m_pB ? m_pB->CalcSize() : CellSize{};
        return {std::max(1, b.cx), 1 + b.cy};
    }
    LadderMessage("这个开关结点  " + m_strName + "  计算尺寸时出错！");
    return {0, 0};
}

void CContact::Draw(IPainter& painter) {
    PaintPoint o = Origin();
    int wire = o.y + CLadderEditorView::kWireOffset;
    painter.SetPen(LadderPen(m_crLine, 1));
    painter.DrawLine({o.x, wire}, {o.x + 40, wire});
    painter.DrawLine({o.x + 60, wire}, {o.x + 100, wire});
    if (m_nKind == Negated) DrawText("/", 50, 25, 0, painter);
    painter.SetPen(LadderPen(m_crLine, 2));
    painter.DrawLine({o.x + 40, o.y + 15}, {o.x + 40, o.y + 35});
    painter.DrawLine({o.x + 60, o.y + 15}, {o.x + 60, o.y + 35});
    DrawText(m_strName, 50, 7, 0, painter);
    // The recorded rectangle is narrower than the cell: it leaves out the outer 30 pixels of wire
    // on either side.
    m_rcDrawn = {o.x + 30, o.y + 1, o.x + 70, o.y + 39};
}

CellSize CContact::Layout(CLadderEditorView& view, IPainter& painter) {
    m_cell = m_area;
    Draw(painter);
    Register(view, m_nWidth, m_nHeight);
    if (m_nRelation == Series) {
        CellSize a;
        if (m_pA) a = LayoutChild(*m_pA, {m_area.m_nColumn + 1, m_area.m_nRow, m_area.m_nWidth, m_area.m_nRung}, view, painter);
        return {1 + a.cx, std::max(1, a.cy)};
    }
    if (m_nRelation == Parallel) {
        CellSize b;
        if (m_pB) {
            b = LayoutChild(*m_pB, {m_area.m_nColumn, m_area.m_nRow + 1, m_area.m_nWidth, m_area.m_nRung}, view, painter);
            // The links come after the branch because they need its size; {1, 1} is the contact's
            // own.
            DrawParallelLinks(painter, m_crLine, m_cell.m_nColumn, m_cell.m_nRow, {1, 1}, b);
        }
        return {std::max(1, b.cx), 1 + b.cy};
    }
    LadderMessage("这个逻辑结点没有初始化");
    return {0, 0};
}

void CContact::DrawValues(CLadderEditorView& view, IPainter& painter) {
    bool on = view.ValueText(view.ValueName(m_nScope, m_strName)) == "1";
    // Any value text other than "1" counts as off, so a negated contact is then shown as
    // conducting.
    bool conducts = (m_nKind == NormallyOpen && on) || (m_nKind == Negated && !on);
    PaintPoint o = Origin();
    painter.FillRect({o.x + 46, o.y + 15, o.x + 54, o.y + 35}, conducts ? 0xFF0000 : 0xFFFFFF);
    // The fill has just covered the slash.
    if (m_nKind == Negated) DrawText("/", 50, 25, 0, painter);
    DrawChildValues(view, painter);
}

std::string CContact::GenerateST(LadderTextRun& run, int tempIndex) {
    run.AddVariable(m_strName + " : BOOL;\r\n");
    std::string self;
    if (m_nKind == NormallyOpen)
        self = m_strName;
    else if (m_nKind == Negated)
        self = "(NOT " + m_strName + ")";
    // Without a known relation there is no operator to join with, so the result is empty, though
    // the variable is already declared in the run.
    if (m_nRelation != Series && m_nRelation != Parallel) {
        LadderMessage("开关" + m_strName + "关系未知");
        return {};
    }
    CLadderNode* next = Followed();
    // The rest is generated before self is tested, so the elements after this one enter their
    // variables in the run even when this contact yields no expression.
    std::string rest = next ? next->GenerateST(run, tempIndex) : std::string();
    if (self.empty()) return {};
    if (!next) return self;
    // A negated X in series with Y gives "(NOT X) AND Y"; X in parallel with Y gives "X OR Y".
    return self + (m_nRelation == Series ? " AND " : " OR ") + rest;
}

}  // namespace plc
