/*
 * Lays out a variable box, hit-tests it and keeps its net attached. The position is the left pin
 * and m_ptRight the right end, both at the box's mid-height. The kind decides which end carries
 * the single pin's net: the left for an output variable, the right for an input variable.
 */
#include "editors/fbd/FBDVar.h"

#include <algorithm>

#include "platform/Archive.h"
#include "editors/fbd/FBDFormat.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDNet.h"

namespace plc {

const CRuntimeClass CFBDVar::classCFBDVar = MakeRuntimeClass<CFBDVar>("CFBDVar", kFBDSchema);

namespace {
// Added on both sides of the text; FitToName repeats the sum as a literal 20, so change both
// together.
constexpr int kStubLength = 10;
}

CFBDVar::CFBDVar() : CFBDObject(kFBDTypeVar, -1, -1) {}

CFBDVar::CFBDVar(int x, int y) : CFBDObject(kFBDTypeVar, x, y) {}

void CFBDVar::Layout(const IFBDTextMetric*) {
    m_nStubUnit = 6;
    m_nRowUnit = 12;
    m_szText = {std::max(kFBDCharWidth, FBDLabelWidth(m_strName)), kFBDCharHeight};
    const int x = m_ptPos.x;
    const int y = m_ptPos.y;
    // A five-byte name at (100, 50) is 30 wide: the box spans x 100 to 150 and y 42 to 58, with
    // the right end at (150, 50).
    m_rcBounds = {x, y - m_szText.cy / 2 - 2, x + m_szText.cx + 2 * kStubLength, y + m_szText.cy / 2 + 2};
    m_ptRight = {x + m_szText.cx + 2 * kStubLength, y};
}

FBDRect CFBDVar::GetBoundRect() const {
    FBDRect rect = m_rcBounds;
    rect.left -= 3;
    rect.right += 3;
    return rect;
}

bool CFBDVar::HitTest(int x, int y, int& kind, int& pin) const {
    if (!GetBoundRect().Contains(x, y)) return false;
    pin = 1;
    // The split ignores the widened margin: for bounds 100 to 150, x = 124 picks the left side and
    // x = 125 the right.
    kind = x < (m_rcBounds.left + m_rcBounds.right) / 2 ? 1 : 2;
    return true;
}

FBDPoint CFBDVar::GetPinPoint(int kind, int) const {
    if (kind == 1) return m_ptPos;
    if (kind == 2) return m_ptRight;
    return {};
}

void CFBDVar::MoveBy(int dx, int dy) {
    CFBDObject::MoveBy(dx, dy);
    m_ptRight = {m_ptRight.x + dx, m_ptRight.y + dy};
    // An unconnected variable has no net to pull along.
    if (m_nKind == kFBDVarOutput) FollowSinkPin(m_pin, dx, dy, true);
    if (m_nKind == kFBDVarInput) FollowSourcePin(m_pin, dx, dy);
}

bool CFBDVar::GetText(std::string& text, int, int) const {
    text = m_strName;
    return true;
}

bool CFBDVar::SetText(const std::string& text, int, int) {
    m_strName = text;
    return true;
}

// Runs after all elements are loaded, as the indices may point further down the array.
void CFBDVar::ResolveLinks(const FBDObjectArray& elements) { ResolveEndPinLinks(m_pin, elements); }

void CFBDVar::FitToName() {
    // An output variable's net ends at the left pin, which a new name does not shift.
    if (m_nKind != kFBDVarInput) return;
    m_ptRight.x = m_ptPos.x + kFBDCharWidth * static_cast<int>(m_strName.size()) + 20;
    if (CFBDLine* line = AsLine(m_pin.pAttached)) {
        FBDPoint start = line->GetPosition();
        line->SetPosition(m_ptRight.x, start.y);
    }
}

void CFBDVar::Serialize(CArchive& ar) {
    SerializePosition(ar);
    if (ar.IsStoring()) {
        ar.WriteI32(m_nKind);
        ar.WriteString(m_strName);
        ar.WriteI32(m_ptRight.x);
        ar.WriteI32(m_ptRight.y);
        SerializePin(ar, m_pin);
        ar.WriteString(m_strType);
        return;
    }
    m_nKind = ar.ReadI32();
    m_strName = ar.ReadString();
    // The name is checked before the rest of the record is read.
    CheckFBDName(m_strName);
    m_ptRight.x = CheckFBDCoordinate(ar.ReadI32());
    m_ptRight.y = CheckFBDCoordinate(ar.ReadI32());
    SerializePin(ar, m_pin);
    m_strType = ar.ReadString();
    m_bNeedsLayout = 1;
}

}  // namespace plc
