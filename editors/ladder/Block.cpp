/*
 * Implements the ladder node for a block with named input and output ports: its size, drawing,
 * live values and structured text. Whatever feeds the block hangs on m_pA, which is placed to its
 * left and supplies the value of its first input. Sizes are counted in cells of 100 by 40 pixels,
 * and ports are spaced 20 pixels apart. Draw() and DrawValues() use the same port positions, so a
 * change to one has to be made in the other.
 */
#include "editors/ladder/Block.h"

#include <algorithm>

#include "editors/ladder/LadderEditorView.h"
#include "editors/ladder/LadderServices.h"

namespace plc {

namespace {
// Compares field by field, so a field added to CVarDef has to be added here too, or a change to it
// would go unnoticed.
bool SamePort(const CVarDef& a, const CVarDef& b) {
    return a.m_strName == b.m_strName && a.m_strType == b.m_strType && a.m_strInitValue == b.m_strInitValue &&
           a.m_strConnection == b.m_strConnection && a.m_strReserved5 == b.m_strReserved5 &&
           a.m_strReserved6 == b.m_strReserved6 && a.m_strReserved7 == b.m_strReserved7 &&
           a.m_strReserved8 == b.m_strReserved8 && a.m_strScope == b.m_strScope &&
           a.m_strReserved10 == b.m_strReserved10 && a.m_nReserved == b.m_nReserved;
}
bool SamePorts(const std::vector<CVarDef>& a, const std::vector<CVarDef>& b) {
    // The form with both end iterators returns false for lists of different length instead of
    // reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SamePort);
}
bool HasVariable(const std::vector<CVarDef>& list, const std::string& name) {
    for (const CVarDef& p : list)
        if (p.m_strName == name) return true;
    return false;
}
}  // namespace

bool CFBDefine::operator==(const CFBDefine& o) const {
    return m_strTypeName == o.m_strTypeName && m_strInstanceName == o.m_strInstanceName &&
           SamePorts(m_inputs, o.m_inputs) && SamePorts(m_outputs, o.m_outputs) && SamePorts(m_others, o.m_others);
}

CVarDef MakePort(const std::string& name, const std::string& type, const std::string& connection) {
    CVarDef p;
    p.m_strName = name;
    p.m_strType = type;
    p.m_strConnection = connection;
    return p;
}

CBlock::CBlock() : CLadderNode(TypeBlock, 2, 2) {}

void CBlock::UpdateHeight() {
    size_t ports = std::max(m_define.m_inputs.size(), m_define.m_outputs.size());
    // Two ports fit in a row, plus one row to spare, and never fewer than two rows. Five ports
    // give 5 / 2 + 1 = 3 rows: the last port is drawn at 25 + 4 * 20 = 105, inside the box that
    // ends at 116.
    m_nHeight = static_cast<int32_t>(std::max<size_t>(2, ports / 2 + 1));
}

// Locals are searched first, so a local hides a global of the same name. A connection found in
// neither list keeps the scope it had.
void CBlock::UpdatePortScopes(const std::vector<CVarDef>& locals, const std::vector<CVarDef>& globals) {
    for (auto* list : {&m_define.m_inputs, &m_define.m_outputs})
        for (CVarDef& port : *list) {
            if (HasVariable(locals, port.m_strConnection))
                port.m_strScope = "LOCAL";
            else if (HasVariable(globals, port.m_strConnection))
                port.m_strScope = "GLOBAL";
        }
}

CellSize CBlock::CalcSize() {
    UpdateHeight();
    if (m_nRelation != Series) {
        LadderMessage("这个块结点在计算尺寸时失败！", LadderIcon::Question);
        return {0, 0};
    }
    CellSize a = m_pA ? m_pA->CalcSize() : CellSize{};
    // The block adds two columns to what feeds it. An input part of 3 by 1 cells and a block two
    // rows high give 5 by 2.
    return {a.cx + 2, std::max(m_nHeight, a.cy)};
}

void CBlock::Draw(IPainter& painter) {
    PaintPoint o = Origin();
    const int w = m_nWidth;
    const int h = m_nHeight;
    int wire = o.y + CLadderEditorView::kWireOffset;
    painter.SetPen(LadderPen(m_crLine, 1));
    painter.DrawLine({o.x, wire}, {o.x + 50, wire});
    painter.DrawLine({o.x + 100 * w - 50, wire}, {o.x + 100 * w, wire});
    // For a block 2 wide and 2 high the box runs from 50 to 150 across and from 4 to 76 down,
    // which leaves 50 pixels of wire on either side.
    PaintRect box{o.x + 50, o.y + 4, o.x + 50 + 100 * (w - 1), o.y + 4 + 40 * h - 8};
    painter.SetBrush({0x8080FF, false});
    painter.DrawRectangle(box);
    m_rcDrawn = {box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
    DrawText(m_define.m_strTypeName, 50 * w, 13, 0, painter);
    DrawText(m_define.m_strInstanceName, 50 * w, -1, 0, painter);
    for (size_t i = 0; i < m_define.m_inputs.size(); ++i) {
        const CVarDef& port = m_define.m_inputs[i];
        int dy = 25 + 20 * static_cast<int>(i);
        painter.SetPen(LadderPen(m_crLine, 1));
        painter.DrawLine({box.left, o.y + dy}, {box.left - 10, o.y + dy});
        DrawText(port.m_strName, 50, dy, 1, painter);
        // EN, like ENO below, shows its name but no connection text.
        if (port.m_strName != "EN") DrawText(port.m_strConnection, 44, dy, 2, painter);
    }
    for (size_t j = 0; j < m_define.m_outputs.size(); ++j) {
        const CVarDef& port = m_define.m_outputs[j];
        int dy = 25 + 20 * static_cast<int>(j);
        painter.SetPen(LadderPen(m_crLine, 1));
        painter.DrawLine({box.right, o.y + dy}, {box.right + 10, o.y + dy});
        DrawText(port.m_strName, 100 * w - 50, dy, 2, painter);
        if (port.m_strName != "ENO") DrawText(port.m_strConnection, 100 * w - 44, dy, 1, painter);
    }
}

CellSize CBlock::Layout(CLadderEditorView& view, IPainter& painter) {
    UpdateHeight();
    // Outside a series the block is drawn at the start of its area and m_pA is not laid out.
    if (m_nRelation != Series) {
        LadderMessage("块结点出现了并联的情况", LadderIcon::Question);
        m_cell = m_area;
        Draw(painter);
        Register(view, m_nWidth, m_nHeight);
        return {2, m_nHeight};
    }
    CellSize a;
    if (m_pA) a = LayoutChild(*m_pA, m_area, view, painter);
    // The block moves right by the width of its input part: if that takes 3 columns, the block
    // starts at column + 3 and the whole returns 5 columns.
    m_cell = {m_area.m_nColumn + a.cx, m_area.m_nRow, m_area.m_nWidth, m_area.m_nRung};
    Draw(painter);
    Register(view, m_nWidth, m_nHeight);
    return {a.cx + 2, std::max(m_nHeight, a.cy)};
}

void CBlock::DrawValues(CLadderEditorView& view, IPainter& painter) {
    DrawChildValues(view, painter);
    PaintPoint o = Origin();
    const int w = m_nWidth;
    PaintColour oldText = 0x0000FF;
    auto drawValue = [&](const CVarDef& port, size_t index, bool input) {
        std::string name = view.PortValueName(port.m_strScope, port.m_strConnection);
        if (name.empty()) return;
        int k = static_cast<int>(index);
        int boxLeft = input ? o.x - 27 : o.x + 100 * w - 43;
        // The value goes where Draw() put the connection text, so a white box covers that first.
        // It is 70 wide and 16 high, centred on the port line: for port 0 it spans 17 to 33 around
        // 25.
        painter.FillRect({boxLeft, o.y + 17 + 20 * k, boxLeft + 70, o.y + 33 + 20 * k}, 0xFFFFFF);
        painter.SetTextColour(0x008000);
        painter.SetBackgroundColour(0xFFFFFF);
        painter.SetBackgroundMode(BackgroundMode::Opaque);
        std::string value = view.ValueText(name);
        if (input)
            DrawText(value, 44, 25 + 20 * k, 2, painter);
        else
            DrawText(value, 100 * w - 44, 25 + 20 * k, 1, painter);
        // The painter is shared with the nodes drawn next, so the text colour and background mode
        // are set again.
        painter.SetTextColour(oldText);
        painter.SetBackgroundMode(BackgroundMode::Transparent);
    };
    for (size_t i = 0; i < m_define.m_inputs.size(); ++i) drawValue(m_define.m_inputs[i], i, true);
    for (size_t j = 0; j < m_define.m_outputs.size(); ++j) drawValue(m_define.m_outputs[j], j, false);
}

// Writes the statements in running order: inputs, call, then outputs. For T1 of type TON with
// inputs IN and PT (connected to T#5s), outputs Q and ET (connected to Elapsed) and no m_pA, the
// code is T1.IN := TRUE; T1.PT := T#5s; T1(); Elapsed := T1.ET; and the result is T1.Q, which the
// caller uses as its expression.
std::string CBlock::GenerateST(LadderTextRun& run, int tempIndex) {
    const std::string& i = m_define.m_strInstanceName;
    run.AddVariable(i + " : " + m_define.m_strTypeName + ";\r\n");
    if (!m_define.m_inputs.empty()) {
        // m_pA adds its own statements to run before returning its expression, so they stand ahead
        // of this block's. With no m_pA the input is constantly TRUE.
        std::string a = m_pA ? m_pA->GenerateST(run, tempIndex) : std::string("TRUE");
        run.code.push_back(i + "." + m_define.m_inputs[0].m_strName + " := " + a + ";\r\n");
        for (size_t k = 1; k < m_define.m_inputs.size(); ++k) {
            const CVarDef& p = m_define.m_inputs[k];
            if (!p.m_strConnection.empty())
                run.code.push_back(i + "." + p.m_strName + " := " + p.m_strConnection + ";\r\n");
        }
    }
    run.code.push_back(i + "();\r\n");
    // Starts at 1 because the first output is handed back as the expression instead of being
    // assigned here.
    for (size_t k = 1; k < m_define.m_outputs.size(); ++k) {
        const CVarDef& q = m_define.m_outputs[k];
        if (!q.m_strConnection.empty())
            run.code.push_back(q.m_strConnection + " := " + i + "." + q.m_strName + ";\r\n");
    }
    return m_define.m_outputs.empty() ? i + "." : i + "." + m_define.m_outputs[0].m_strName;
}

}  // namespace plc
