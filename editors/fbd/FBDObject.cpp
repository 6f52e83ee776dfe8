/*
 * Supplies the default behaviour of diagram objects and the file form of their pins. Links are
 * pointers in memory and element indices in a file. PreparePinStore derives the indices before
 * storing; after loading, the pointers stay null until ResolvePinLinks looks the indices up, which
 * needs the complete element array. The casts at the end rely on the type number each object
 * reports.
 */
#include "editors/fbd/FBDObject.h"

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDFormat.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDVar.h"
#include "platform/Archive.h"

namespace plc {

const CRuntimeClass CFBDObject::classCFBDObject = MakeRuntimeClass<CFBDObject>("CFBDObject", kFBDSchema);

CFBDObject::CFBDObject() = default;

CFBDObject::CFBDObject(int x, int y) : m_ptPos{x, y} {}

CFBDObject::CFBDObject(int type, int x, int y) : m_ptPos{x, y}, m_nType(type) {}

FBDPoint CFBDObject::GetPinPoint(int, int) const { return {}; }

bool CFBDObject::HitTest(int, int, int&, int&) const { return false; }

// Moves the position only; m_rcBounds keeps the old place until Layout computes it again.
void CFBDObject::MoveBy(int dx, int dy) {
    m_ptPos.x += dx;
    m_ptPos.y += dy;
}

bool CFBDObject::GetText(std::string&, int, int) const { return false; }

bool CFBDObject::SetText(const std::string&, int, int) { return false; }

// Both corners must lie inside, and the right and bottom edges are exclusive: bounds ending at x =
// 100 fit a rectangle whose right is 101, not 100.
bool CFBDObject::IsInRect(const FBDRect& rect) const {
    return rect.Contains(m_rcBounds.left, m_rcBounds.top) && rect.Contains(m_rcBounds.right, m_rcBounds.bottom);
}

// Returns the state before the call, so a caller can tell whether anything changed.
bool CFBDObject::Select(bool select) {
    const bool previous = m_bSelected != 0;
    m_bSelected = select ? 1 : 0;
    return previous;
}

bool CFBDObject::SetRubberBand(bool on) {
    const bool previous = m_bRubberBand != 0;
    m_bRubberBand = on ? 1 : 0;
    return previous;
}

std::string CFBDObject::GetDataType(int, int) const { return {}; }

void CFBDObject::Layout(const IFBDTextMetric*) {}

void CFBDObject::Serialize(CArchive& ar) { SerializePosition(ar); }

void CFBDObject::SerializePosition(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteI32(m_ptPos.x);
        ar.WriteI32(m_ptPos.y);
        return;
    }
    m_ptPos.x = CheckFBDCoordinate(ar.ReadI32());
    m_ptPos.y = CheckFBDCoordinate(ar.ReadI32());
    // Bounds are not stored, so a loaded object has none until it is laid out.
    m_bNeedsLayout = 1;
}

// Stored in file order: far kind, far number, attached index, far index,
// point, debug ID.
void SerializePin(CArchive& ar, FBDPin& pin) {
    // Seven 32-bit values make up the 28-byte record; the reading order below must match this
    // list.
    if (ar.IsStoring()) {
        for (int32_t v : {pin.farKind, pin.farNumber, pin.attachedIndex, pin.farIndex, pin.point.x, pin.point.y,
                          pin.debugId})
            ar.WriteI32(v);
        return;
    }
    // The reset also clears both pointers and the mark, which the record does not carry.
    pin = FBDPin{};
    pin.farKind = ar.ReadI32();
    if (pin.farKind < -1 || pin.farKind > 2) ThrowInvalidFBDFile();
    pin.farNumber = ar.ReadI32();
    pin.attachedIndex = ar.ReadI32();
    pin.farIndex = ar.ReadI32();
    pin.point.x = CheckFBDCoordinate(ar.ReadI32());
    pin.point.y = CheckFBDCoordinate(ar.ReadI32());
    pin.debugId = ar.ReadI32();
}

// Element indices must be current before this runs: a linked object whose index is still -1 would
// be stored as no link.
void PreparePinStore(FBDPin& pin) {
    pin.attachedIndex = pin.pAttached ? pin.pAttached->GetElementIndex() : -1;
    pin.farIndex = pin.pFar ? pin.pFar->GetElementIndex() : -1;
}

namespace {
CFBDObject* ElementAt(int index, const FBDObjectArray& elements) {
    if (index == -1) return nullptr;
    // With five elements, 0 to 4 are valid; 5 or -2 is rejected before it can index the array.
    if (index < -1 || index >= static_cast<int>(elements.size())) ThrowInvalidFBDFile();
    return elements[static_cast<size_t>(index)].get();
}
}  // namespace

void ResolvePinLinks(FBDPin& pin, const FBDObjectArray& elements) {
    pin.pAttached = ElementAt(pin.attachedIndex, elements);
    pin.pFar = ElementAt(pin.farIndex, elements);
}

void ResolveEndPinLinks(FBDPin& pin, const FBDObjectArray& elements) {
    ResolvePinLinks(pin, elements);
    // An unattached pin passes; any other attached element must be a segment.
    if (pin.pAttached && pin.pAttached->GetType() != kFBDTypeLine) ThrowInvalidFBDFile();
}

// The static_cast is valid because the type number is checked first; null in gives null out.
CFBDBlock* AsBlock(CFBDObject* object) {
    return object && object->GetType() == kFBDTypeBlock ? static_cast<CFBDBlock*>(object) : nullptr;
}
CFBDVar* AsVar(CFBDObject* object) {
    return object && object->GetType() == kFBDTypeVar ? static_cast<CFBDVar*>(object) : nullptr;
}
CFBDLine* AsLine(CFBDObject* object) {
    return object && object->GetType() == kFBDTypeLine ? static_cast<CFBDLine*>(object) : nullptr;
}
const CFBDBlock* AsBlock(const CFBDObject* object) {
    return object && object->GetType() == kFBDTypeBlock ? static_cast<const CFBDBlock*>(object) : nullptr;
}
const CFBDVar* AsVar(const CFBDObject* object) {
    return object && object->GetType() == kFBDTypeVar ? static_cast<const CFBDVar*>(object) : nullptr;
}

}  // namespace plc
