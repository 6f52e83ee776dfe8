// The project file on hostile bytes: the project document reads them as a
// ".qvp". Promises: reading never fails otherwise than by setting the
// load-failed flag; a file it accepts is stored again as a file it accepts,
// and storing that once more gives the same bytes.

#include <cstdlib>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "platform/Archive.h"
#include "workspace/WkspTreeDoc.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

std::vector<uint8_t> Store(plc::CWkspTreeDoc& doc) {
    plc::CMemFile mem;
    plc::CArchive ar(mem, plc::CArchive::store);
    doc.Serialize(ar);
    return mem.GetBytes();
}

bool Load(plc::CWkspTreeDoc& doc, const std::vector<uint8_t>& bytes) {
    doc.DeleteContents();
    plc::CMemFile mem(bytes);
    plc::CArchive ar(mem, plc::CArchive::load);
    doc.Serialize(ar);
    return !doc.m_bLoadFailed;
}

}  // namespace

PLC_FUZZ_TARGET(project_file) {
    plc::CWkspTreeDoc doc("/nonexistent", nullptr, nullptr, nullptr);
    doc.m_strProjectName = "P";
    if (!Load(doc, std::vector<uint8_t>(data, data + size))) {
        Check(doc.m_pTree->GetCount() == 0 || doc.m_bLoadFailed);
        return 0;
    }
    std::vector<uint8_t> once = Store(doc);
    Check(Load(doc, once));
    Check(Store(doc) == once);
    return 0;
}
