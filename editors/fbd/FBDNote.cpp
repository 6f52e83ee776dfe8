/*
 * Measures and stores a free text that has no pins, so moving it never touches a net.
 */
#include "editors/fbd/FBDNote.h"

#include "editors/fbd/FBDFormat.h"
#include "platform/Archive.h"

namespace plc {

const CRuntimeClass CFBDNote::classCFBDNote = MakeRuntimeClass<CFBDNote>("CFBDNote", kFBDSchema);

CFBDNote::CFBDNote() : CFBDObject(kFBDTypeNote, -1, -1) {}

CFBDNote::CFBDNote(int x, int y) : CFBDObject(kFBDTypeNote, x, y) {}

// Without a metric the old bounds stay. At (100, 50) an extent of 60 by 12 gives a box from (100,
// 50) to (160, 62).
void CFBDNote::Layout(const IFBDTextMetric* noteMetric) {
    if (!noteMetric) return;
    const FBDSize extent = noteMetric->TextExtent(GetShownText());
    m_rcBounds = {m_ptPos.x, m_ptPos.y, m_ptPos.x + extent.cx, m_ptPos.y + extent.cy};
}

void CFBDNote::Serialize(CArchive& ar) {
    SerializePosition(ar);
    if (ar.IsStoring())
        ar.WriteString(m_strText);
    else
        m_strText = ar.ReadString();
}

}  // namespace plc
