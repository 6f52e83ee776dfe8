/*
 * Edits the ports of a function or function block, held in input, output and internal lists, and
 * turns them into declaration text, table rows and a block drawing. A category and an index name
 * the selected port; Select copies that port into the entry fields, which InsertPort reads to make
 * a new one. Changes to a list's order or length renumber it and then adjust or clear the
 * selection, so it does not slip to another port. A function differs from a function block in
 * having one output, which carries its return type. Layout stores the geometry that SelectAt and
 * Draw share, so it has to run before them.
 */
#include "workspace/FuncDefModel.h"

#include <cstdio>
#include <utility>

#include "platform/Gbk.h"
#include "workspace/InitValueChecker.h"
#include "workspace/VarDef.h"

namespace plc {

// The position is the type index used by the whole model. InitValueMessage tests 0, 5, 6 and 10 by
// number, so reordering the table means changing it as well.
const char* const kFuncDefTypeNames[kFuncDefTypeCount] = {"BOOL", "SINT",  "INT",  "DINT", "REAL", "TIME",
                                                          "ARRAY", "BYTE", "WORD", "DWORD", "DATE"};
const char* const kFuncDefPortKindTexts[3] = {"输入变量", "输出变量", "内部变量"};
// Indexed by port category; Rows writes these texts and SelectRow matches against them.
const char* const kFuncDefSectionTexts[3] = {"VAR_INPUT", "VAR_OUTPUT", "VAR"};

namespace {

// Applies to inputs and to outputs separately; internal variables have no limit here.
constexpr size_t kMaxPorts = 19;
constexpr char kTitleInitValue[] = "初值输入错误……";
constexpr char kTitleWarning[] = "Warning";
constexpr char kCodeComment[] = "(*----------------请在下面书写程序代码----------------------*)\n\n\n";

MessageBoxRequest Warning(const char* text) {
    return {text, kTitleWarning, MessageBoxIcon::Warning, MessageBoxButtons::Ok};
}

// The message refusing value as the initial value of the type at index.
const char* InitValueMessage(int typeIndex, const std::string& value) {
    // Returns nullptr when the value is accepted. BOOL takes an empty text or exactly TRUE or
    // FALSE, so "true" is refused; ARRAY and DATE take any text. The index must be a valid table
    // position, which InsertPort ensures before calling.
    switch (typeIndex) {
        case 0: return value.empty() || value == "TRUE" || value == "FALSE" ? nullptr : "请输入TRUE或FALSE。";
        case 6:
        case 10: return nullptr;
        default: break;
    }
    CInitValueChecker checker(value);
    checker.SetType(kFuncDefTypeNames[typeIndex]);
    if (checker.Check()) return nullptr;
    return typeIndex == 5 ? "时间格式错误。" : "不是有效数字或超出允许范围。";
}

void AppendSection(std::string& text, const char* keyword, const std::vector<FuncDefPort>& ports, bool blankAfter) {
    // An empty list writes no section at all, not even the keyword. A port A of type INT with the
    // value 5 becomes "A : INT:=5;" after a tab.
    if (ports.empty()) return;
    text += keyword;
    text += "\n";
    for (const FuncDefPort& p : ports) {
        text += "\t" + p.name + " : " + p.type;
        if (!p.initValue.empty()) text += ":=" + p.initValue;
        text += ";\n";
    }
    text += blankAfter ? "END_VAR\n\n" : "END_VAR\n";
}

// The comparison is exact. An unknown type gives -1, which Select stores as "no type chosen" and
// InsertPort then refuses.
int TypeIndexOf(const std::string& type) {
    for (int i = 0; i < kFuncDefTypeCount; ++i)
        if (type == kFuncDefTypeNames[i]) return i;
    return -1;
}

// text cut on a character boundary so that it and a closing '*' fit limit
// pixels; the text itself when it fits.
std::string CutToWidth(IPainter& painter, const std::string& text, int limit) {
    if (painter.TextExtent(text).cx <= limit) return text;
    // The lone '*' is the fallback when not even one character fits, so the result can be wider
    // than a very small limit.
    std::string best = "*";
    size_t at = 0;
    while (at < text.size()) {
        // Advancing by character boundaries keeps a double-byte character whole. With 6 pixels per
        // byte and a limit of 20, "ABCD" measures 24; "AB*" fits at 18, "ABC*" does not, so "AB*"
        // is returned.
        size_t next = GbkCharBoundaries(text, at).next;
        std::string candidate = text.substr(0, next) + "*";
        if (painter.TextExtent(candidate).cx > limit) break;
        best = std::move(candidate);
        at = next;
    }
    return best;
}

}  // namespace

void CFuncDefModel::Init() {
    m_nTypeIndex = -1;
    m_nPortKind = kPortInput;
    ClearSelection();
    // A function starts with an output named after the POU, of type BOOL until ChooseType changes
    // it. Outputs already present are kept, so calling Init again adds no second one.
    if (!m_bFunctionBlock && m_aOutputs.empty()) m_aOutputs.push_back({m_strPouName, "BOOL", "", 0});
}

// Whatever is neither input nor output lands on the internal list, so a caller must rule out
// kPortNone itself.
std::vector<FuncDefPort>& CFuncDefModel::List(int category) {
    switch (category) {
        case kPortInput: return m_aInputs;
        case kPortOutput: return m_aOutputs;
        default: return m_aInternals;
    }
}

const std::vector<FuncDefPort>& CFuncDefModel::Ports(int category) const {
    // The cast only reuses the switch in List, which changes nothing in the model.
    return const_cast<CFuncDefModel*>(this)->List(category);
}

const FuncDefPort* CFuncDefModel::SelectedPort() const {
    // Also the validity test for the other methods: a non-null result means that m_nSelIndex may
    // index the list of m_nCategory.
    if (m_nCategory == kPortNone || m_nSelIndex < 0) return nullptr;
    const std::vector<FuncDefPort>& list = Ports(m_nCategory);
    return m_nSelIndex < static_cast<int>(list.size()) ? &list[static_cast<size_t>(m_nSelIndex)] : nullptr;
}

bool CFuncDefModel::IsSelectionFixed() const {
    return !m_bFunctionBlock && m_nCategory == kPortOutput && SelectedPort() != nullptr;
}

void CFuncDefModel::ClearSelection() {
    m_nCategory = kPortNone;
    m_nSelIndex = -1;
}

void CFuncDefModel::Select(int category, int index) {
    // The pair is stored first so that SelectedPort can check it. If it names no port, the
    // selection is cleared and the entry fields keep their old contents.
    m_nCategory = category;
    m_nSelIndex = index;
    const FuncDefPort* port = SelectedPort();
    if (!port) {
        ClearSelection();
        return;
    }
    m_strPortName = port->name;
    m_strInitValue = port->initValue;
    m_nPortKind = category;
    m_nTypeIndex = TypeIndexOf(port->type);
}

// Keeps each port's index equal to its position; needed after every insertion, removal or swap.
void CFuncDefModel::Renumber(int category) {
    std::vector<FuncDefPort>& list = List(category);
    for (size_t i = 0; i < list.size(); ++i) list[i].index = static_cast<int32_t>(i);
}

// All checks come before the first change, so a returned message means that the lists are
// untouched.
std::optional<MessageBoxRequest> CFuncDefModel::InsertPort() {
    if (m_nTypeIndex < 0 || m_nTypeIndex >= kFuncDefTypeCount) return Warning("请选择数据类型！");
    if (const char* message = InitValueMessage(m_nTypeIndex, m_strInitValue))
        return MessageBoxRequest{message, kTitleInitValue, MessageBoxIcon::None, MessageBoxButtons::Ok};
    // An unknown kind is treated as input.
    const int kind = m_nPortKind >= kPortInput && m_nPortKind <= kPortInternal ? m_nPortKind : kPortInput;
    if (kind == kPortInput && m_aInputs.size() >= kMaxPorts) return Warning("输入端口过多！");
    // A function's output list is already full with one entry.
    if (kind == kPortOutput && (m_aOutputs.size() >= kMaxPorts || (!m_bFunctionBlock && !m_aOutputs.empty())))
        return Warning("输出端口过多！");
    if (const char* message = CheckVarNameMessage(m_strPortName))
        return MessageBoxRequest{message, "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok};
    // Names must be unique across all three lists, not just within the target one; the comparison
    // is case-sensitive.
    for (int c = kPortInput; c <= kPortInternal; ++c)
        for (const FuncDefPort& p : Ports(c))
            if (p.name == m_strPortName) return Warning("输入端口中有相同的名字！");
    std::vector<FuncDefPort>& list = List(kind);
    const bool selectedHere = m_nCategory == kind && SelectedPort() != nullptr;
    // The new port goes in front of the selected one if that has the same kind, else to the front
    // of the list. With A, B, C and B selected, inserting X gives A, X, B, C.
    const size_t at = selectedHere ? static_cast<size_t>(m_nSelIndex) : 0;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
                FuncDefPort{m_strPortName, kFuncDefTypeNames[m_nTypeIndex], m_strInitValue, 0});
    Renumber(kind);
    // The selected port moved one down; it stays selected.
    if (selectedHere) ++m_nSelIndex;
    return std::nullopt;
}

void CFuncDefModel::DeletePort() {
    if (!SelectedPort() || IsSelectionFixed()) return;
    std::vector<FuncDefPort>& list = List(m_nCategory);
    list.erase(list.begin() + m_nSelIndex);
    // Has to precede ClearSelection, which resets the m_nCategory used here.
    Renumber(m_nCategory);
    ClearSelection();
}

void CFuncDefModel::MovePort(int delta) {
    if (!SelectedPort()) return;
    std::vector<FuncDefPort>& list = List(m_nCategory);
    const int to = m_nSelIndex + delta;
    // A move past either end does nothing, so the first port stays put on MovePortUp and the last
    // on MovePortDown.
    if (to < 0 || to >= static_cast<int>(list.size())) return;
    std::swap(list[static_cast<size_t>(m_nSelIndex)], list[static_cast<size_t>(to)]);
    Renumber(m_nCategory);
    m_nSelIndex = to;
}

void CFuncDefModel::MovePortUp() { MovePort(-1); }
void CFuncDefModel::MovePortDown() { MovePort(1); }

// Finds a port by the section and name that Rows produced for it. Without a match the current
// selection stays as it is.
void CFuncDefModel::SelectRow(const std::string& section, const std::string& name) {
    for (int c = kPortInput; c <= kPortInternal; ++c) {
        if (section != kFuncDefSectionTexts[c]) continue;
        const std::vector<FuncDefPort>& list = Ports(c);
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name) {
                Select(c, static_cast<int>(i));
                return;
            }
    }
}

void CFuncDefModel::ChoosePortKind(int kind) {
    m_nPortKind = kind;
    ClearSelection();
    // A function's output cannot be added to, so choosing that kind selects the existing one for
    // editing. Select also overwrites the name, value and type entry fields with that port's own.
    if (!m_bFunctionBlock && kind == kPortOutput && !m_aOutputs.empty()) Select(kPortOutput, 0);
}

void CFuncDefModel::ChooseType(int index) {
    m_nTypeIndex = index >= 0 && index < kFuncDefTypeCount ? index : -1;
    // With a port selected, the choice is written to it at once; otherwise it only waits in
    // m_nTypeIndex for InsertPort.
    if (m_nTypeIndex < 0 || !SelectedPort()) return;
    List(m_nCategory)[static_cast<size_t>(m_nSelIndex)].type = kFuncDefTypeNames[m_nTypeIndex];
}

void CFuncDefModel::EditPortName(const std::string& text) {
    m_strPortName = text;
    const FuncDefPort* port = SelectedPort();
    // Typing never renames the port. As soon as the text differs from its name the selection is
    // dropped, so that a later ChooseType sets the type for a new port instead of altering this
    // one.
    if (port && (CheckVarNameMessage(text) != nullptr || text != port->name)) ClearSelection();
}

std::optional<MessageBoxRequest> CFuncDefModel::CheckOk() const {
    if (!m_bFunctionBlock && m_aOutputs.size() != 1)
        return MessageBoxRequest{"功能必须有一个输出端口！", "错误...", MessageBoxIcon::Error, MessageBoxButtons::Ok};
    return std::nullopt;
}

bool CFuncDefModel::BuildDeclaration(std::string& text) const {
    text.clear();
    if (m_bFunctionBlock)
        text = "FUNCTION_BLOCK  " + m_strPouName;
    else
        text = "FUNCTION  " + m_strPouName + ": " + (m_aOutputs.empty() ? std::string() : m_aOutputs.front().type);
    text += "\n";
    AppendSection(text, "VAR_INPUT", m_aInputs, true);
    if (m_bFunctionBlock) AppendSection(text, "VAR_OUTPUT", m_aOutputs, true);
    AppendSection(text, "VAR", m_aInternals, false);
    text += kCodeComment;
    text += m_bFunctionBlock ? "END_FUNCTION_BLOCK\n" : "END_FUNCTION\n";
    return true;
}

// This empties a function's output too; CheckOk then refuses until Init or InsertPort supplies
// one.
void CFuncDefModel::ClearPorts() {
    m_aInputs.clear();
    m_aOutputs.clear();
    m_aInternals.clear();
    ClearSelection();
}

std::vector<FuncDefRow> CFuncDefModel::Rows() const {
    std::vector<FuncDefRow> rows;
    for (int c = kPortInput; c <= kPortInternal; ++c)
        for (const FuncDefPort& p : Ports(c)) rows.push_back({p.name, p.type, p.initValue, kFuncDefSectionTexts[c]});
    return rows;
}

// ---- The drawing ----

PaintFont CFuncDefModel::DrawingFont() {
    PaintFont font;
    font.face = "宋体";
    font.height = 12;
    return font;
}

void CFuncDefModel::Layout(PaintSize area, PaintSize extentOf56) {
    m_area = area;
    // The block takes the middle third of the width with a 20 pixel margin above and below: an
    // area of 300 by 200 gives left 100, top 20, right 200, bottom 180.
    m_rcBlock = {area.cx / 3, 20, area.cx * 2 / 3, area.cy - 20};
    m_nBoxWidth = extentOf56.cx;
    m_nRowHeight = extentOf56.cy;
}

void CFuncDefModel::SelectAt(PaintPoint point) {
    int category = kPortNone;
    // The whole strip left of the block counts as input, and a strip one block width wide on its
    // right as output; a click on the block itself clears the selection.
    if (point.x >= 0 && point.x < m_rcBlock.left)
        category = kPortInput;
    else if (point.x >= m_rcBlock.right && point.x < m_rcBlock.right + m_rcBlock.Width())
        category = kPortOutput;
    const int first = m_rcBlock.top + 5;
    // The height test prevents a division by zero. Points above the first row must be caught here,
    // because a small negative offset would divide to 0 and select row 0.
    if (category == kPortNone || m_nRowHeight <= 0 || point.y < first) {
        ClearSelection();
        return;
    }
    // With the block's top at 20 and rows 12 high, y = 50 gives (50 - 25) / 12 = 2, the third
    // port.
    const int row = (point.y - first) / m_nRowHeight;
    if (row >= static_cast<int>(Ports(category).size())) {
        ClearSelection();
        return;
    }
    Select(category, row);
}

void CFuncDefModel::Draw(IPainter& painter) const {
    const PaintRect& body = m_rcBlock;
    const int w = body.Width();
    painter.SetFont(DrawingFont());
    painter.SetBackgroundMode(BackgroundMode::Transparent);
    painter.SetTextColour(Rgb(0, 0, 0));
    painter.SetPen({Rgb(0, 0, 0), 1, PenStyle::Solid});
    painter.SetBrush({Rgb(255, 255, 255), false});
    // The white frame reaches half a block width beyond each side and 20 pixels above and below,
    // and is drawn first so that the block lies on top.
    painter.DrawRectangle({body.left - w / 2, body.top - 20, body.right + w / 2, body.bottom + 20});
    painter.SetBrush({kFuncDefBodyColour, false});
    painter.DrawRectangle(body);

    // Leaves room for the port box and a gap of 2, so that box, gap and name fit in one block
    // width, the same reach SelectAt gives the output side.
    const int nameLimit = w - m_nBoxWidth - 2;
    struct Placed {
        PaintPoint at;
        std::string text;
        int width;
    };
    // Where a port's name goes: right-aligned left of its box for an input,
    // left-aligned right of it for an output.
    auto place = [&](int category, size_t row) {
        // The same row formula positions the boxes below and is inverted in SelectAt; all three
        // have to change together, or clicks would hit the wrong port.
        const int y = body.top + 5 + static_cast<int>(row) * m_nRowHeight;
        std::string name = CutToWidth(painter, Ports(category)[row].name, nameLimit);
        const int width = painter.TextExtent(name).cx;
        // For an input with the block's left at 100, a box 12 wide and a name 30 wide, x is 100 -
        // 12 - 2 - 30 = 56.
        const int x = category == kPortInput ? body.left - m_nBoxWidth - 2 - width : body.right + m_nBoxWidth + 2;
        return Placed{{x, y}, std::move(name), width};
    };
    for (int category : {kPortInput, kPortOutput}) {
        const std::vector<FuncDefPort>& ports = Ports(category);
        for (size_t row = 0; row < ports.size(); ++row) {
            const int y = body.top + 5 + static_cast<int>(row) * m_nRowHeight;
            const PaintRect box = category == kPortInput
                                      ? PaintRect{body.left - m_nBoxWidth, y, body.left, y + m_nRowHeight}
                                      : PaintRect{body.right, y, body.right + m_nBoxWidth, y + m_nRowHeight};
            painter.FillRect(box, kFuncDefPortBoxColour);
            char number[16];
            // Numbers start at 01 while rows start at 0.
            std::snprintf(number, sizeof number, "%02d", static_cast<int>(row) + 1);
            painter.DrawTextInRect(box, number, AlignHCenter | AlignVCenter, false);
            const Placed name = place(category, row);
            painter.DrawText(name.at, name.text);
        }
    }
    const std::string pou = CutToWidth(painter, m_strPouName, w);
    painter.DrawText({body.left + (w - painter.TextExtent(pou).cx) / 2, body.top + 20}, pou);

    // The selected name is painted a second time over its plain version, at the position place
    // computes again. Internal variables are not drawn, so a selected one gets no highlight.
    if (const FuncDefPort* selected = SelectedPort(); selected && m_nCategory != kPortInternal) {
        const Placed name = place(m_nCategory, static_cast<size_t>(m_nSelIndex));
        painter.FillRect({name.at.x - 1, name.at.y, name.at.x + name.width + 1, name.at.y + m_nRowHeight},
                         kFuncDefSelectedBack);
        painter.SetTextColour(kFuncDefSelectedText);
        painter.DrawText(name.at, name.text);
        painter.SetTextColour(Rgb(0, 0, 0));
    }
}

}  // namespace plc
