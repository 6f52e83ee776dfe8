/*
 * Measures, draws and generates code for the coil that closes a rung. The logic hangs on the A
 * link, and CalcSize, Layout and GenerateST each handle it first, then add the coil's own part
 * from the result. Layout also draws what belongs to the whole rung: the wire from the logic to
 * the coil and the two rails. DrawValues later paints the online state over that picture, so it
 * relies on the position Layout left behind.
 */
#include "editors/ladder/Coil.h"

#include <algorithm>

#include "editors/ladder/LadderEditorView.h"
#include "editors/ladder/LadderServices.h"

namespace plc {

CCoil::CCoil() : CNamedNode(TypeCoil, "Coil") {}

// The coil adds one column to its logic and needs at least one row: logic of 3 by 2 cells gives 4
// by 2.
CellSize CCoil::CalcSize() {
    if (m_nRelation != Series) {
        LadderMessage("这个线圈结点  " + m_strName + "   计算尺寸失败！");
        return {0, 0};
    }
    CellSize a = m_pA ? m_pA->CalcSize() : CellSize{};
    return {a.cx + 1, std::max(1, a.cy)};
}

void CCoil::DrawKind(IPainter& painter) const {
    static const char* const kLetters[] = {nullptr, "/", "S", "R"};
    // The range test guards the array index; the null entry for a plain coil is never reached.
    if (m_nKind >= Negated && m_nKind <= Reset) DrawText(kLetters[m_nKind], 50, 25, 0, painter);
}

CellSize CCoil::Layout(CLadderEditorView& view, IPainter& painter) {
    if (m_nRelation != Series) {
        LadderMessage("这个线圈结点的关系出现了不可能的错误！");
        return {0, 0};
    }
    CellSize a;
    if (m_pA) a = LayoutChild(*m_pA, m_area, view, painter);
    // The coil takes the last column of its area however short the logic is: column 0 with width
    // 10 puts it in column 9.
    m_cell = {m_area.m_nColumn + m_area.m_nWidth - 1, m_area.m_nRow, m_area.m_nWidth, m_area.m_nRung};
    PaintPoint o = Origin();
    int wire = o.y + CLadderEditorView::kWireOffset;
    painter.SetPen(LadderPen(m_crLine, 1));
    painter.DrawLine({o.x, wire}, {o.x + 35, wire});
    painter.DrawLine({o.x + 65, wire}, {o.x + 100, wire});
    DrawKind(painter);
    painter.SetPen(LadderPen(m_crLine, 2));
    // The arcs have radius 10 around x 45 and 55, so they reach 35 and 65, where the two wire
    // pieces end.
    painter.DrawArc({o.x + 45, wire}, 10, 90, 180);
    painter.DrawArc({o.x + 55, wire}, 10, 90, -180);
    DrawText(m_strName, 50, 9, 0, painter);
    Register(view, m_nWidth, m_nHeight);

    int height = std::max(1, a.cy);
    painter.SetPen(LadderPen(m_crLine, 1));
    // Bridges the gap between the end of the logic and the coil; a.cx is the logic's width in
    // columns.
    painter.DrawLine({(m_area.m_nColumn + a.cx) * CLadderEditorView::kCellWidth, wire}, {o.x, wire});
    int top = m_cell.m_nRow * CLadderEditorView::kCellHeight;
    int bottom = (m_cell.m_nRow + height) * CLadderEditorView::kCellHeight;
    painter.SetPen(LadderPen(m_crLine, 3));
    int left = m_area.m_nColumn * CLadderEditorView::kCellWidth + 1;
    int right = (m_cell.m_nColumn + 1) * CLadderEditorView::kCellWidth;
    // The rails run over all rows of the rung, so parallel branches below the first row lie
    // between them too.
    painter.DrawLine({left, top}, {left, bottom});
    painter.DrawLine({right, top}, {right, bottom});
    return {m_cell.m_nColumn + 1, height};
}

void CCoil::DrawValues(CLadderEditorView& view, IPainter& painter) {
    DrawChildValues(view, painter);
    bool on = view.ValueText(view.ValueName(m_nScope, m_strName)) == "1";
    PaintPoint o = Origin();
    // The fill covers the middle of the coil, where the kind letter stands, so the letter is drawn
    // again afterwards. The colour follows the variable's own value, also for a negated coil.
    painter.FillRect({o.x + 46, o.y + 15, o.x + 54, o.y + 35}, on ? 0xFF0000 : 0xFFFFFF);
    DrawKind(painter);
}

std::string CCoil::GenerateST(LadderTextRun& run, int tempIndex) {
    run.AddVariable(m_strName + " : BOOL;\r\n");
    std::string line;
    if (m_pA) {
        // The logic generates before the coil's line is pushed, so lines it adds to the run come
        // ahead of the assignment that uses them.
        std::string a = m_pA->GenerateST(run, tempIndex);
        switch (m_nKind) {
        case Negated:
            // The brackets keep the logic together under NOT: X OR Y on coil Q gives Q := NOT (X
            // OR Y), where NOT X OR Y would negate X alone.
            line = m_strName + " := NOT (" + a + ");\r\n";
            break;
        case Set:
            // Set and reset read the coil's own old value, so it holds while the logic is FALSE.
            line = m_strName + " := " + m_strName + " OR (" + a + ");\r\n";
            break;
        case Reset:
            line = m_strName + " := " + m_strName + " AND NOT (" + a + ");\r\n";
            break;
        default:
            line = m_strName + " := " + a + ";\r\n";
            break;
        }
    } else {
        // The rail powers a coil without logic: plain and set coils switch on,
        // negated and reset coils off.
        bool on = m_nKind != Negated && m_nKind != Reset;
        line = m_strName + (on ? " := TRUE;\r\n" : " := FALSE;\r\n");
    }
    run.code.push_back(line);
    return line;
}

}  // namespace plc
