/*
 * Implements the stored form, the bounds and the pin upkeep of a net segment. PrepareStore,
 * Serialize and ResolveLinks treat the start pin and then the branches alike, handing them to the
 * shared pin helpers. Links need the complete element array, so ResolveLinks is a step apart from
 * reading.
 */
#include "editors/fbd/FBDLine.h"

#include <algorithm>

#include "platform/Archive.h"
#include "editors/fbd/FBDFormat.h"

namespace plc {

const CRuntimeClass CFBDLine::classCFBDLine = MakeRuntimeClass<CFBDLine>("CFBDLine", kFBDSchema);

CFBDLine::CFBDLine() : CFBDObject(kFBDTypeLine, -1, -1) {}

// Only x decides the orientation: a start and end with equal x, even the same point, give a
// vertical segment.
CFBDLine::CFBDLine(FBDPoint start, FBDPoint end)
    : CFBDObject(kFBDTypeLine, start.x, start.y), m_bHorizontal(start.x != end.x ? 1 : 0), m_ptEnd(end) {}

void CFBDLine::ClearMarks() {
    m_bEndShifted = 0;
    m_startPin.mark = 0;
    for (FBDPin& branch : m_branches) branch.mark = 0;
}

void CFBDLine::PrepareStore() {
    PreparePinStore(m_startPin);
    for (FBDPin& branch : m_branches) PreparePinStore(branch);
}

void CFBDLine::ResolveLinks(const FBDObjectArray& elements) {
    ResolvePinLinks(m_startPin, elements);
    for (FBDPin& branch : m_branches) ResolvePinLinks(branch, elements);
}

// The bounds reach 5 units to either side and not past the ends: (10,20) to (50,20) gives 10, 15,
// 50, 25.
void CFBDLine::Layout(const IFBDTextMetric*) {
    const FBDPoint p = m_ptPos;
    if (m_bHorizontal)
        m_rcBounds = {std::min(p.x, m_ptEnd.x), p.y - 5, std::max(p.x, m_ptEnd.x), p.y + 5};
    else
        m_rcBounds = {p.x - 5, std::min(p.y, m_ptEnd.y), p.x + 5, std::max(p.y, m_ptEnd.y)};
}

// Reading must follow the order of writing field by field, as nothing in the record names its
// fields.
void CFBDLine::Serialize(CArchive& ar) {
    SerializePosition(ar);
    if (ar.IsStoring()) {
        ar.WriteI32(m_bHorizontal);
        ar.WriteI32(m_ptEnd.x);
        ar.WriteI32(m_ptEnd.y);
        SerializePin(ar, m_startPin);
        ar.WriteI32(static_cast<int32_t>(m_branches.size()));
        for (FBDPin& branch : m_branches) SerializePin(ar, branch);
        return;
    }
    m_bHorizontal = ar.ReadI32();
    m_ptEnd.x = CheckFBDCoordinate(ar.ReadI32());
    m_ptEnd.y = CheckFBDCoordinate(ar.ReadI32());
    SerializePin(ar, m_startPin);
    const int32_t count = ar.ReadI32();
    // Each branch is a 28-byte pin record: a count the stream cannot hold is damage.
    if (count < 0 || static_cast<size_t>(count) > ar.GetRemaining() / kFBDPinRecordSize) ThrowInvalidFBDFile();
    m_branches.assign(static_cast<size_t>(count), FBDPin{});
    for (FBDPin& branch : m_branches) SerializePin(ar, branch);
    m_bNeedsLayout = 1;
}

}  // namespace plc
