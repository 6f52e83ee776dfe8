/*
 * Keeps the state behind choosing a function or function block, and lays out and paints its
 * preview. Open gathers the candidates, SetCategory filters and sorts them into m_typeItems, and
 * SelectType copies the chosen one into m_chosen through the item's index. The typed instance name
 * is held apart in m_strInstance, so it survives a change of type. CheckOk has to run before
 * Result if the name is to be checked and trimmed. The preview is first computed as plain geometry
 * and then drawn.
 */
#include "workspace/AddBlockModel.h"

#include <algorithm>
#include <cstring>

#include "workspace/CompileService.h"
#include "workspace/DialogValidators.h"

namespace plc {

const char* const kAddBlockCategoryTexts[3] = {"全部", "功能块", "功能"};

namespace {

constexpr char kBadInstanceName[] = "不合法的实例名称!";
constexpr char kBadInstanceTitle[] = "Pelago错误!";

// GBK byte order: bytes compared unsigned.
bool BytesBefore(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    // memcmp already compares bytes as unsigned; when the common part is equal the shorter text
    // goes first, so "AB" sorts before "ABC".
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    return c != 0 ? c < 0 : a.size() < b.size();
}

}  // namespace

void CAddBlockModel::Open(const std::vector<CPouInterface>& functions,
                          const std::vector<CPouInterface>& functionBlocks) {
    m_offered.clear();
    m_offered.insert(m_offered.end(), functions.begin(), functions.end());
    m_offered.insert(m_offered.end(), functionBlocks.begin(), functionBlocks.end());
    // The old type items index into the previous m_offered, so they must be rebuilt whenever it is
    // refilled.
    SetCategory(kCategoryAll);
}

void CAddBlockModel::Open(CCompileService& service) {
    // The function list first. The function-block build adds the functions
    // of the function-block folder's files (the system library's) to the
    // function list, so both lists are read once both are built.
    service.BuildFunctionList();
    service.BuildFunctionBlockList();
    Open(service.FunctionList(), service.FunctionBlockList());
}

void CAddBlockModel::FillTypes() {
    m_typeItems.clear();
    for (size_t i = 0; i < m_offered.size(); ++i) {
        const bool block = m_offered[i].m_bIsFunctionBlock == 1;
        if (m_nCategory == kCategoryFunctionBlocks && !block) continue;
        // The two filters test for 1 and for 0, so an entry with another flag value would be
        // listed only under kCategoryAll.
        if (m_nCategory == kCategoryFunctions && m_offered[i].m_bIsFunctionBlock != 0) continue;
        m_typeItems.push_back({m_offered[i].m_strTypeName, static_cast<int>(i)});
    }
    // Stable, so entries with the same name keep their offered order, a function ahead of a block.
    std::stable_sort(m_typeItems.begin(), m_typeItems.end(),
                     [](const AddBlockTypeItem& a, const AddBlockTypeItem& b) { return BytesBefore(a.text, b.text); });
}

void CAddBlockModel::SetCategory(int category) {
    // A value outside the enum falls back to kCategoryAll: 7 becomes 0.
    m_nCategory = category >= kCategoryAll && category <= kCategoryFunctions ? category : kCategoryAll;
    FillTypes();
    SelectType(m_typeItems.empty() ? -1 : 0);
}

void CAddBlockModel::SelectType(int row) {
    // An out-of-range row, -1 included, clears the whole choice, so m_bBlockChosen and m_chosen
    // never disagree with m_nSelectedType.
    if (row < 0 || row >= static_cast<int>(m_typeItems.size())) {
        m_nSelectedType = -1;
        m_bBlockChosen = false;
        m_chosen = CPouInterface();
        return;
    }
    m_nSelectedType = row;
    m_bBlockChosen = true;
    // The row is a sorted position, not an index into m_offered. With "SUB" and "ADD" offered in
    // that order, row 0 is "ADD" and its index is 1.
    m_chosen = m_offered[static_cast<size_t>(m_typeItems[static_cast<size_t>(row)].index)];
    m_chosen.m_strInstanceName = m_strInstance;
}

void CAddBlockModel::SetInstanceName(const std::string& name) {
    m_strInstance = name;
    // With nothing chosen the name is only remembered; SelectType puts it into the next chosen
    // interface.
    if (m_bBlockChosen) m_chosen.m_strInstanceName = name;
}

std::optional<MessageBoxRequest> CAddBlockModel::CheckOk() {
    // Nothing chosen is no error: the dialog may close and Result then gives nothing.
    if (!m_bBlockChosen) return std::nullopt;
    if (!IsValidIdentifier(m_strInstance))
        return MessageBoxRequest{kBadInstanceName, kBadInstanceTitle, MessageBoxIcon::Error, MessageBoxButtons::Ok};
    // Only the copy in m_chosen is trimmed; m_strInstance keeps the text as typed.
    m_chosen.m_strInstanceName = TrimSpaces(m_strInstance);
    return std::nullopt;
}

std::optional<CPouInterface> CAddBlockModel::Result() const {
    if (!m_bBlockChosen) return std::nullopt;
    return m_chosen;
}

// ---- The preview ----

PaintFont PreviewFont() {
    PaintFont font;
    font.face = "Courier New";
    font.height = 10;
    return font;
}

namespace {

constexpr int kBoxTop = 12;
constexpr int kRowPitch = 24;
constexpr int kPinLength = 18;
constexpr int kPinCircle = 6;
// The port names keep off the box's edges.
constexpr int kNameInset = 2;

PreviewPin Pin(std::string name, int nameX, int edgeX, int outerX, int row) {
    PreviewPin pin;
    // Row 0 has its name at y 24, its line at 30 and its circle from 27 to 33; each further row
    // lies 24 lower.
    const int y = kRowPitch + kRowPitch * row;
    pin.name = {{nameX, y}, std::move(name)};
    pin.from = {edgeX, y + 6};
    pin.to = {outerX, y + 6};
    pin.circle = {outerX - kPinCircle / 2, y + 6 - kPinCircle / 2, outerX + kPinCircle / 2, y + 6 + kPinCircle / 2};
    return pin;
}

}  // namespace

BlockPreview ComputeBlockPreview(const CPouInterface& pou, int areaWidth, IPainter& metrics) {
    metrics.SetFont(PreviewFont());
    auto width = [&](const std::string& text) { return text.empty() ? 0 : metrics.TextExtent(text).cx; };
    const size_t rows = std::max(pou.m_inputs.size(), pou.m_outputs.size());
    int textWidth = width(pou.m_strTypeName);
    for (size_t i = 0; i < rows; ++i) {
        // An input and an output on the same row share the box's width, so their names are
        // measured together; the longer port list sets the number of rows.
        std::string both = (i < pou.m_inputs.size() ? pou.m_inputs[i].m_strName : std::string()) +
                           (i < pou.m_outputs.size() ? pou.m_outputs[i].m_strName : std::string());
        textWidth = std::max(textWidth, width(both));
    }
    BlockPreview p;
    // The 20 extra pixels keep the two names of a row apart and off the edges. With an area of 300
    // and a text width of 80, the box runs from 100 to 200. Three rows put its bottom at 96, below
    // the last pin line at 78.
    p.box.left = (areaWidth - textWidth - 20) / 2;
    p.box.right = p.box.left + textWidth + 20;
    p.box.top = kBoxTop;
    p.box.bottom = static_cast<int>(rows) * kRowPitch + kRowPitch;
    // A block with a nonzero m_nSecondFlag takes the function colour, yet still gets an instance
    // name, since that depends on m_bIsFunctionBlock alone.
    const bool block = pou.m_bIsFunctionBlock == 1 && pou.m_nSecondFlag == 0;
    p.fill = block ? kPreviewBlockColour : kPreviewFunctionColour;
    const int centre = p.box.left + p.box.Width() / 2;
    p.typeName = {{centre - width(pou.m_strTypeName) / 2, kBoxTop}, pou.m_strTypeName};
    if (pou.m_bIsFunctionBlock == 1)
        p.instanceName = PreviewText{{centre - width(pou.m_strInstanceName) / 2, 0}, pou.m_strInstanceName};
    for (size_t i = 0; i < pou.m_inputs.size(); ++i)
        p.inputs.push_back(
            Pin(pou.m_inputs[i].m_strName, p.box.left + kNameInset, p.box.left, p.box.left - kPinLength, static_cast<int>(i)));
    for (size_t i = 0; i < pou.m_outputs.size(); ++i) {
        const std::string& name = pou.m_outputs[i].m_strName;
        // Output names are right-aligned by their measured width: with the edge at 200 and a name
        // 24 wide, the text starts at 174.
        p.outputs.push_back(
            Pin(name, p.box.right - kNameInset - width(name), p.box.right, p.box.right + kPinLength, static_cast<int>(i)));
    }
    return p;
}

void DrawBlockPreview(IPainter& painter, const CPouInterface* chosen, PaintSize area, PaintColour face) {
    painter.FillRect({0, 0, area.cx, area.cy}, face);
    if (!chosen) return;
    // Measuring with the painter itself also leaves PreviewFont() set on it, which the text drawn
    // below relies on.
    const BlockPreview p = ComputeBlockPreview(*chosen, area.cx, painter);
    painter.SetBackgroundMode(BackgroundMode::Transparent);
    painter.SetTextColour(Rgb(0, 0, 0));
    painter.SetPen({Rgb(0, 0, 0), 1, PenStyle::Solid});
    painter.SetBrush({p.fill, false});
    painter.DrawRectangle(p.box);
    auto text = [&](const PreviewText& t) {
        if (!t.text.empty()) painter.DrawText(t.topLeft, t.text);
    };
    text(p.typeName);
    if (p.instanceName) text(*p.instanceName);
    auto pins = [&](const std::vector<PreviewPin>& list, PaintColour colour) {
        for (const PreviewPin& pin : list) {
            text(pin.name);
            painter.DrawLine(pin.from, pin.to);
            // The brush still holds the box's fill or the previous list's colour, so it is set
            // before the circle is drawn.
            painter.SetBrush({colour, false});
            painter.DrawEllipse(pin.circle);
        }
    };
    pins(p.inputs, kPreviewInputPinColour);
    pins(p.outputs, kPreviewOutputPinColour);
}

}  // namespace plc
