/*
 * Implements a block on the FBD diagram: its ports, connection pins, geometry and file record.
 * SetInterface or a loading Serialize builds ports, pins and selection flags as parallel lists and
 * sets m_bNeedsLayout. Layout then measures the box and places the pins, and HitTest and
 * GetBoundRect work from those results. Ports and pins are addressed by a kind (1 input, 2 output)
 * and a number counted from 1.
 */
#include "editors/fbd/FBDBlock.h"

#include <algorithm>

#include "platform/Archive.h"
#include "editors/fbd/FBDFormat.h"
#include "editors/fbd/FBDNet.h"

namespace plc {

const CRuntimeClass CFBDBlock::classCFBDBlock = MakeRuntimeClass<CFBDBlock>("CFBDBlock", kFBDSchema);

namespace {
constexpr int kStubUnit = 6;
constexpr int kRowUnit = 12;
constexpr int kLabelMargin = 20;

// Turns a pin number counted from 1 into an element: with two items, pins 1 and 2 give items[0]
// and items[1], while 0 and 3 give nullptr.
template <typename T>
T* AtPin(std::vector<T>& items, int pin) {
    return pin >= 1 && pin <= static_cast<int>(items.size()) ? &items[static_cast<size_t>(pin - 1)] : nullptr;
}
template <typename T>
const T* AtPin(const std::vector<T>& items, int pin) {
    return pin >= 1 && pin <= static_cast<int>(items.size()) ? &items[static_cast<size_t>(pin - 1)] : nullptr;
}
}  // namespace

CFBDBlock::CFBDBlock() : CFBDObject(kFBDTypeBlock, -1, -1) {}

CFBDBlock::CFBDBlock(int x, int y) : CFBDObject(kFBDTypeBlock, x, y) {}

FBDPin* CFBDBlock::GetInputPin(int pin) { return AtPin(m_inputPins, pin); }
FBDPin* CFBDBlock::GetOutputPin(int pin) { return AtPin(m_outputPins, pin); }
const FBDPin* CFBDBlock::GetInputPin(int pin) const { return AtPin(m_inputPins, pin); }
const FBDPin* CFBDBlock::GetOutputPin(int pin) const { return AtPin(m_outputPins, pin); }
const CPouPort* CFBDBlock::GetInputPort(int pin) const { return AtPin(m_interface.m_inputs, pin); }
const CPouPort* CFBDBlock::GetOutputPort(int pin) const { return AtPin(m_interface.m_outputs, pin); }

// Ports, pins and selection flags must keep equal lengths, because one pin number indexes all
// three. Pins are rebuilt with default contents, so whatever the old ones held does not carry
// over.
void CFBDBlock::SetInterface(const CPouInterface& pouInterface) {
    m_interface.m_strTypeName = pouInterface.m_strTypeName;
    m_interface.m_strInstanceName = pouInterface.m_strInstanceName;
    m_interface.m_inputs.clear();
    m_interface.m_outputs.clear();
    m_inputPins.clear();
    m_outputPins.clear();
    m_inputSelected.clear();
    m_outputSelected.clear();
    for (const CPouPort& port : pouInterface.m_inputs) {
        m_interface.m_inputs.push_back(port);
        m_inputPins.emplace_back();
        m_inputSelected.push_back(0);
    }
    for (const CPouPort& port : pouInterface.m_outputs) {
        m_interface.m_outputs.push_back(port);
        m_outputPins.emplace_back();
        m_outputSelected.push_back(0);
    }
    m_interface.m_nSecondFlag = pouInterface.m_nSecondFlag;
    m_interface.m_bIsFunctionBlock = pouInterface.m_bIsFunctionBlock;
    m_bNeedsLayout = 1;
}

// The width fits the type name and the widest row, where an input and an output label share the
// line, plus a margin of 20. Height is 24 per row plus 12, so three inputs and one output give 3 *
// 24 + 12 = 84.
void CFBDBlock::CalcSize() {
    const auto& inputs = m_interface.m_inputs;
    const auto& outputs = m_interface.m_outputs;
    const size_t rows = std::max(inputs.size(), outputs.size());
    int width = FBDLabelWidth(m_interface.m_strTypeName) + kLabelMargin;
    for (size_t r = 0; r < rows; ++r) {
        const int inWidth = r < inputs.size() ? FBDLabelWidth(inputs[r].m_strName) : 0;
        const int outWidth = r < outputs.size() ? FBDLabelWidth(outputs[r].m_strName) : 0;
        width = std::max(width, inWidth + outWidth + kLabelMargin);
    }
    m_nWidth = width;
    m_nHeight = static_cast<int>(rows) * 2 * kRowUnit + kRowUnit;
}

void CFBDBlock::Layout(const IFBDTextMetric*) {
    m_nStubUnit = kStubUnit;
    m_nRowUnit = kRowUnit;
    // Labels are measured only when the flag asks for it; the rectangle and pin points below are
    // recomputed on each call because they also depend on m_ptPos.
    if (m_bNeedsLayout) {
        CalcSize();
        m_bNeedsLayout = 0;
    }
    const int x = m_ptPos.x;
    const int y = m_ptPos.y;
    m_rcBounds = {x, y, x + m_nWidth, y + m_nHeight};
    // Input points lie 18 left of the box at y + 18, y + 42, y + 66 and so on, each in the middle
    // of its HitTest band.
    for (size_t i = 0; i < m_inputPins.size(); ++i)
        m_inputPins[i].point = {x - 3 * m_nStubUnit, y + 3 * kStubUnit + 2 * m_nRowUnit * static_cast<int>(i)};
    for (size_t i = 0; i < m_outputPins.size(); ++i)
        m_outputPins[i].point = {x + m_nWidth + 3 * m_nStubUnit,
                                 y + 3 * kStubUnit + 2 * m_nRowUnit * static_cast<int>(i)};
}

FBDRect CFBDBlock::GetBoundRect() const {
    FBDRect rect = m_rcBounds;
    // Reaches 3 beyond the pin points, which sit 3 * m_nStubUnit outside the box. A function block
    // also gets one row above the box for its instance name.
    const int widen = 3 * m_nStubUnit + 3;
    rect.left -= widen;
    rect.right += widen;
    if (IsFunctionBlock()) rect.top -= m_nRowUnit;
    return rect;
}

// Sets kind to 1 or 2 over a pin band, 3 elsewhere in the box and 0 in the instance-name band. A
// point outside also leaves 0, and the top edge gives 3 with a false result, so callers must test
// the result and not kind alone.
bool CFBDBlock::HitTest(int px, int py, int& kind, int& pin) const {
    kind = 0;
    pin = 0;
    const FBDRect outer = GetBoundRect();
    if (!outer.Contains(px, py)) return false;
    if (py < m_rcBounds.top && IsFunctionBlock()) return true;  // the instance-name band
    if (py <= m_rcBounds.top) {
        kind = 3;
        return false;
    }
    const int x = m_ptPos.x;
    const int y = m_ptPos.y;
    // Keeps a strip of about 20 in the middle for neither side: at width 100, half is 40, so input
    // bands end at x + 40 and output bands start at x + 60.
    const int half = (m_nWidth - 20) / 2;
    for (int i = 1; i <= GetInputCount(); ++i) {
        const FBDRect band{outer.left, y + 12 * (2 * i - 1), x + half, y + 24 * i};
        if (band.Contains(px, py)) {
            kind = 1;
            pin = i;
            return true;
        }
    }
    for (int j = 1; j <= GetOutputCount(); ++j) {
        const FBDRect band{m_rcBounds.right - half, y + 12 * (2 * j - 1), outer.right, y + 24 * j};
        if (band.Contains(px, py)) {
            kind = 2;
            pin = j;
            return true;
        }
    }
    kind = 3;
    return true;
}

FBDPoint CFBDBlock::GetPinPoint(int kind, int pin) const {
    const FBDPin* found = kind == 1 ? GetInputPin(pin) : kind == 2 ? GetOutputPin(pin) : nullptr;
    return found ? found->point : m_ptPos;
}

void CFBDBlock::MoveBy(int dx, int dy) {
    CFBDObject::MoveBy(dx, dy);
    for (FBDPin& p : m_inputPins) p.point = {p.point.x + dx, p.point.y + dy};
    for (FBDPin& p : m_outputPins) p.point = {p.point.x + dx, p.point.y + dy};
    // All pins are moved before this, so the link helpers see the block's points in their new
    // places.
    for (FBDPin& p : m_inputPins) FollowSinkPin(p, dx, dy, false);
    for (FBDPin& p : m_outputPins) FollowSourcePin(p, dx, dy);
}

bool CFBDBlock::GetText(std::string& text, int kind, int pin) const {
    if (kind == 0) {
        // Under kind 0 the pin argument picks the name: 0 the instance name, any other value the
        // type name.
        text = pin == 0 ? m_interface.m_strInstanceName : m_interface.m_strTypeName;
        return true;
    }
    const CPouPort* port = kind == 1 ? GetInputPort(pin) : kind == 2 ? GetOutputPort(pin) : nullptr;
    if (!port) return false;
    text = port->m_strName;
    return true;
}

bool CFBDBlock::SetText(const std::string& text, int kind, int pin) {
    if (kind == 0) {
        (pin == 0 ? m_interface.m_strInstanceName : m_interface.m_strTypeName) = text;
        return true;
    }
    auto& ports = kind == 1 ? m_interface.m_inputs : m_interface.m_outputs;
    // ports refers to the outputs for an unknown kind, so kind is tested again before the lookup.
    CPouPort* port = kind == 1 || kind == 2 ? AtPin(ports, pin) : nullptr;
    if (!port) return false;
    port->m_strName = text;
    return true;
}

std::string CFBDBlock::GetDataType(int kind, int pin) const {
    if (kind == 0) return m_interface.m_strTypeName;
    const CPouPort* port = kind == 1 ? GetInputPort(pin) : kind == 2 ? GetOutputPort(pin) : nullptr;
    return port ? port->m_strType : std::string();
}

bool CFBDBlock::Select(bool select) {
    const bool previous = CFBDObject::Select(select);
    // Deselecting the block also drops its pin selections; selecting it leaves them as they are.
    if (!select) {
        std::fill(m_inputSelected.begin(), m_inputSelected.end(), 0);
        std::fill(m_outputSelected.begin(), m_outputSelected.end(), 0);
    }
    return previous;
}

bool CFBDBlock::IsInputPinSelected(int pin) const {
    const int* flag = AtPin(m_inputSelected, pin);
    return flag && *flag;
}
bool CFBDBlock::IsOutputPinSelected(int pin) const {
    const int* flag = AtPin(m_outputSelected, pin);
    return flag && *flag;
}
void CFBDBlock::SelectInputPin(int pin, bool select) {
    if (int* flag = AtPin(m_inputSelected, pin)) *flag = select ? 1 : 0;
}
void CFBDBlock::SelectOutputPin(int pin, bool select) {
    if (int* flag = AtPin(m_outputSelected, pin)) *flag = select ? 1 : 0;
}

void CFBDBlock::ClearMarks() {
    for (FBDPin& p : m_inputPins) p.mark = 0;
    for (FBDPin& p : m_outputPins) p.mark = 0;
}

void CFBDBlock::PrepareStore() {
    for (FBDPin& p : m_inputPins) PreparePinStore(p);
    for (FBDPin& p : m_outputPins) PreparePinStore(p);
}

void CFBDBlock::ResolveLinks(const FBDObjectArray& elements) {
    for (FBDPin& p : m_inputPins) ResolveEndPinLinks(p, elements);
    for (FBDPin& p : m_outputPins) ResolveEndPinLinks(p, elements);
}

bool CFBDBlock::SetTempName(const std::string& name) {
    // Stored for function blocks too, although the result is then false.
    m_strTempName = name;
    return !IsFunctionBlock();
}

std::string CFBDBlock::GetFirstOutputType() const {
    return m_interface.m_outputs.empty() ? std::string() : m_interface.m_outputs.front().m_strType;
}

// Numbers run through the inputs, the outputs and then the block: with first = 10, two inputs and
// one output get 10, 11 and 12, and the block gets 13.
void CFBDBlock::AssignDebugIds(int first) {
    int id = first;
    for (FBDPin& p : m_inputPins) p.debugId = id++;
    for (FBDPin& p : m_outputPins) p.debugId = id++;
    m_nDebugId = id;
}

// Both directions must keep the same order: position, debug id, two counts, interface, input pins,
// output pins.
void CFBDBlock::Serialize(CArchive& ar) {
    SerializePosition(ar);
    if (ar.IsStoring()) {
        ar.WriteI32(m_nDebugId);
        ar.WriteI32(GetInputCount());
        ar.WriteI32(GetOutputCount());
        ar << m_interface;
        for (FBDPin& p : m_inputPins) SerializePin(ar, p);
        for (FBDPin& p : m_outputPins) SerializePin(ar, p);
        return;
    }
    m_nDebugId = ar.ReadI32();
    const int32_t n = ar.ReadI32();
    const int32_t m = ar.ReadI32();
    ar >> m_interface;
    // The counts repeat what the interface holds, and a mismatch is rejected before they size the
    // pin and flag lists.
    if (n != static_cast<int32_t>(m_interface.m_inputs.size()) ||
        m != static_cast<int32_t>(m_interface.m_outputs.size()))
        ThrowInvalidFBDFile();
    CheckFBDName(m_interface.m_strTypeName);
    CheckFBDName(m_interface.m_strInstanceName);
    for (const CPouPort& port : m_interface.m_inputs) CheckFBDName(port.m_strName);
    for (const CPouPort& port : m_interface.m_outputs) CheckFBDName(port.m_strName);
    m_inputPins.assign(static_cast<size_t>(n), FBDPin{});
    m_outputPins.assign(static_cast<size_t>(m), FBDPin{});
    m_inputSelected.assign(static_cast<size_t>(n), 0);
    m_outputSelected.assign(static_cast<size_t>(m), 0);
    for (FBDPin& p : m_inputPins) SerializePin(ar, p);
    for (FBDPin& p : m_outputPins) SerializePin(ar, p);
    m_bNeedsLayout = 1;
}

}  // namespace plc
