// The ".lad" file: element records, the rung arrays, and the checks that keep
// a damaged file from building a tree the editor cannot hold.

#include <cctype>
#include <cstring>

#include "editors/ladder/Block.h"
#include "editors/ladder/Coil.h"
#include "editors/ladder/Comment.h"
#include "editors/ladder/Contact.h"
#include "editors/ladder/LadderEditorDoc.h"
#include "editors/ladder/LadderServices.h"
#include "editors/ladder/LogicNode.h"
#include "platform/ArchiveFile.h"

namespace plc {

// These five records are the classes the document's Serialize accepts when it reads elements back,
// through kAccepted. A new element class needs a record here and an entry there.
const CRuntimeClass CCoil::classRuntime = MakeRuntimeClass<CCoil>("CCoil", 1, true);
const CRuntimeClass CContact::classRuntime = MakeRuntimeClass<CContact>("CContact", 1, true);
const CRuntimeClass CBlock::classRuntime = MakeRuntimeClass<CBlock>("CBlock", 1, true);
const CRuntimeClass CLogicNode::classRuntime = MakeRuntimeClass<CLogicNode>("CLogicNode", 1, true);
const CRuntimeClass CComment::classRuntime = MakeRuntimeClass<CComment>("CComment", 1, true);

namespace {

// Compared and copied as six bytes, without the terminating zero.
const char kMagic[] = "LADDER";
const char kMaker[] = "Vorna Automation Co. Ltd";

// Ends a load from any depth by throwing, so callers need no return after it. The document's
// Serialize has not yet replaced m_rungs at that point.
[[noreturn]] void Refuse() { throw CArchiveException(CArchiveException::genericException); }

// One field of a record, written or read by the archive's direction.
void Exchange(CArchive& ar, int32_t& value) {
    // One call serves both directions, so the order of fields on saving and loading cannot drift
    // apart.
    if (ar.IsStoring())
        ar.WriteI32(value);
    else
        value = ar.ReadI32();
}
void Exchange(CArchive& ar, uint32_t& value) {
    if (ar.IsStoring())
        ar.WriteU32(value);
    else
        value = ar.ReadU32();
}
// The overload is chosen by the field's declared type, so changing a field's type in its class
// also changes the file format.
void Exchange(CArchive& ar, uint8_t& value) {
    if (ar.IsStoring())
        ar.WriteU8(value);
    else
        value = ar.ReadU8();
}
void Exchange(CArchive& ar, std::string& value) {
    if (ar.IsStoring())
        ar.WriteString(value);
    else
        value = ar.ReadString();
}

// Bytes are taken as unsigned so that multi-byte text passes: 0xB5 as a signed char would be -75
// and fall under the 0x20 test.
void CheckName(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) Refuse();
}

void SerializePorts(CArchive& ar, std::vector<CVarDef>& ports) {
    if (ar.IsStoring()) {
        ar.WriteI32(static_cast<int32_t>(ports.size()));
        for (CVarDef& p : ports) p.Serialize(ar);
        return;
    }
    // The count is held against the bytes left before the vector is sized, so a damaged count
    // cannot ask for a huge allocation. With 100 bytes left, 100 / 14 gives 7 ports at most.
    int32_t count = ar.ReadI32();
    // A port record takes at least 14 bytes.
    if (count < 0 || static_cast<size_t>(count) > ar.GetRemaining() / 14) Refuse();
    ports.assign(static_cast<size_t>(count), CVarDef{});
    for (CVarDef& p : ports) p.Serialize(ar);
}

}  // namespace

// Each Serialize calls this on loading before it reads a field, since the layouts below are those
// of schema 1 alone.
void CLadderNode::CheckSchema(CArchive& ar, bool quiet) {
    if (ar.GetObjectSchema() == 1) return;
    if (!quiet) LadderMessage("不是合法版本的文件");
    throw CArchiveException(CArchiveException::badSchema);
}

// The indices are positions within the rung's element array. On saving they are only right if
// Flatten has just run over the rung; on loading they stay bare numbers until RelinkRung has
// checked them and turned them into owned children.
void CLadderNode::SerializeLinks(CArchive& ar) {
    Exchange(ar, m_nChildA);
    Exchange(ar, m_nChildB);
}

// The stored type is compared with the one already set in the object and never copied over it, so
// the type tag keeps matching the C++ class. RelinkRung's static_casts rest on that. The relation
// is taken as read and judged there too.
void CLadderNode::SerializeType(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteI32(m_nType);
        ar.WriteI32(m_nRelation);
    } else {
        if (ar.ReadI32() != m_nType) Refuse();
        m_nRelation = ar.ReadI32();
    }
}

// The order of these calls is the record's layout: name and kind stand before the type, and the
// size comes last. Blocks, groups and comments store no size.
void CNamedNode::Serialize(CArchive& ar) {
    if (ar.IsLoading()) CheckSchema(ar);
    SerializeLinks(ar);
    Exchange(ar, m_strName);
    Exchange(ar, m_nKind);
    SerializeType(ar);
    Exchange(ar, m_nWidth);
    Exchange(ar, m_nHeight);
}

void CLogicNode::Serialize(CArchive& ar) {
    if (ar.IsLoading()) CheckSchema(ar);
    SerializeLinks(ar);
    SerializeType(ar);
}

// With no size in the record, the height is brought up to date from the ports, which is why
// UpdateHeight comes after the three lists and only on loading.
void CBlock::Serialize(CArchive& ar) {
    if (ar.IsLoading()) CheckSchema(ar);
    SerializeLinks(ar);
    SerializeType(ar);
    Exchange(ar, m_define.m_strTypeName);
    Exchange(ar, m_define.m_strInstanceName);
    SerializePorts(ar, m_define.m_inputs);
    SerializePorts(ar, m_define.m_outputs);
    SerializePorts(ar, m_define.m_others);
    if (ar.IsLoading()) UpdateHeight();
}

// A comment's record has no type or relation, so SerializeType must not be called here. The font
// fields follow the file's order and cannot be regrouped. A wrong schema throws without a message.
void CComment::Serialize(CArchive& ar) {
    if (ar.IsLoading()) CheckSchema(ar, true);
    SerializeLinks(ar);
    LadderFont& f = m_font;
    Exchange(ar, m_strText);
    Exchange(ar, m_crText);
    Exchange(ar, f.charSet);
    Exchange(ar, f.clipPrecision);
    Exchange(ar, f.escapement);
    Exchange(ar, f.height);
    Exchange(ar, f.italic);
    Exchange(ar, f.orientation);
    Exchange(ar, f.outPrecision);
    Exchange(ar, f.pitchAndFamily);
    Exchange(ar, f.quality);
    Exchange(ar, f.strikeOut);
    Exchange(ar, f.underline);
    Exchange(ar, f.weight);
    Exchange(ar, f.width);
    Exchange(ar, f.face);  // kept whole: no fixed field to overrun
}

namespace {

// Checks one rung's elements as read and links them into a tree; the root.
// Refused: indices outside the element's own position + 1 ... count - 1, an
// element referenced twice or never, links the element's relation does not
// follow, a root other than a coil or comment, a coil or comment below the
// root, a block off the coil's A chain, relations and kinds outside their
// class's values, coils and contacts not 1 x 1, blocks without an input or
// an output, control characters in names, rungs deeper than the limit.
std::unique_ptr<CLadderNode> RelinkRung(std::vector<std::unique_ptr<CLadderNode>>& elements) {
    // One forward pass is enough: a child's index must be higher than its parent's, so parent, inA
    // and depth are final for element i when the loop reaches it. The same rule makes cycles
    // impossible.
    const size_t n = elements.size();
    if (n == 0) Refuse();
    std::vector<int32_t> parent(n, -1);
    std::vector<bool> inA(n, false);
    std::vector<int32_t> depth(n, 0);
    for (size_t i = 0; i < n; ++i) {
        CLadderNode& e = *elements[i];
        if (i > 0 && parent[i] < 0) Refuse();  // never referenced
        // The root has depth 0, so an element 8192 links below it is still accepted and the next
        // one down is refused.
        if (depth[i] > kMaxLadderDepth) Refuse();
        for (int32_t link : {e.m_nChildA, e.m_nChildB}) {
            // Only -1 means no link. Other negative values fail the next test as not above i,
            // before the index is cast to size_t.
            if (link == -1) continue;
            if (link <= static_cast<int32_t>(i) || static_cast<size_t>(link) >= n) Refuse();
            // This also catches an element whose A and B links name the same child, so inA is
            // never ambiguous.
            if (parent[static_cast<size_t>(link)] >= 0) Refuse();  // referenced twice
            parent[static_cast<size_t>(link)] = static_cast<int32_t>(i);
            inA[static_cast<size_t>(link)] = link == e.m_nChildA;
            depth[static_cast<size_t>(link)] = depth[i] + 1;
        }
        const bool series = e.GetRelation() == CLadderNode::Series;
        const bool parallel = e.GetRelation() == CLadderNode::Parallel;
        switch (e.GetType()) {
        case CLadderNode::TypeCoil: {
            auto& coil = static_cast<CCoil&>(e);
            if (i != 0 || !series || e.m_nChildB != -1) Refuse();
            if (coil.GetKind() < CCoil::Plain || coil.GetKind() > CCoil::Reset) Refuse();
            if (e.m_nWidth != 1 || e.m_nHeight != 1) Refuse();
            CheckName(coil.m_strName);
            break;
        }
        case CLadderNode::TypeContact: {
            auto& contact = static_cast<CContact&>(e);
            if (i == 0 || !(series || parallel)) Refuse();
            // A contact may fill only the link its relation follows, the one Followed returns: A
            // in series, B in parallel.
            if (series ? e.m_nChildB != -1 : e.m_nChildA != -1) Refuse();
            if (contact.GetKind() != CContact::NormallyOpen && contact.GetKind() != CContact::Negated) Refuse();
            if (e.m_nWidth != 1 || e.m_nHeight != 1) Refuse();
            CheckName(contact.m_strName);
            break;
        }
        case CLadderNode::TypeBlock: {
            auto& block = static_cast<CBlock&>(e);
            const int32_t p = parent[i];
            // For the first element p is -1, so this test has to stand before p is used as an
            // index.
            if (i == 0 || !series || e.m_nChildB != -1 || !inA[i]) Refuse();
            const int32_t pt = elements[static_cast<size_t>(p)]->GetType();
            // Blocks form an unbroken run down from the coil. A contact or group between them is
            // refused, and AddLeft's search for the innermost block depends on this.
            if (pt != CLadderNode::TypeCoil && pt != CLadderNode::TypeBlock) Refuse();
            if (block.m_define.m_inputs.empty() || block.m_define.m_outputs.empty()) Refuse();
            CheckName(block.m_define.m_strTypeName);
            CheckName(block.m_define.m_strInstanceName);
            for (const auto* list : {&block.m_define.m_inputs, &block.m_define.m_outputs})
                for (const CVarDef& port : *list) {
                    CheckName(port.m_strName);
                    CheckName(port.m_strConnection);
                }
            break;
        }
        case CLadderNode::TypeGroup:
            // Groups may fill both links or neither, so only the position and the relation are
            // checked.
            if (i == 0 || !(series || parallel)) Refuse();
            break;
        case CLadderNode::TypeComment:
            if (i != 0 || e.m_nChildA != -1 || e.m_nChildB != -1) Refuse();
            break;
        default:
            Refuse();
        }
    }
    // Children stand after their parents: link from the end.
    for (size_t i = n; i-- > 0;) {
        CLadderNode& e = *elements[i];
        // A slot is emptied when the element's parent, at a lower index, takes it. Going upwards,
        // elements[i] would already be null at its own turn. With links 0 to 1 to 2, element 2
        // moves into 1, then 1 into 0.
        if (e.m_nChildA != -1) e.SetA(std::move(elements[static_cast<size_t>(e.m_nChildA)]));
        if (e.m_nChildB != -1) e.SetB(std::move(elements[static_cast<size_t>(e.m_nChildB)]));
    }
    // The move is spelled out because a vector element is not a local that return would move by
    // itself. The other slots are null by now, each having been taken by its one parent.
    return std::move(elements[0]);
}

}  // namespace

// The layout is a header, a rung count, then for each rung its element count and its elements in
// pre-order. Loading looks only at header bytes 0 to 7.
void CLadderEditorDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        uint8_t header[kHeaderSize] = {};
        std::memcpy(header, kMagic, 6);
        header[6] = 0x01;
        header[9] = 0x01;
        // Copies the text without its terminating zero into bytes 10 to 33.
        std::memcpy(header + 10, kMaker, 24);
        ar.Write(header, sizeof header);
        ar.WriteI32(static_cast<int32_t>(m_rungs.size()));
        for (const auto& rung : m_rungs) {
            std::vector<CLadderNode*> elements;
            // Must come before the objects are written, as it sets the child indices that
            // SerializeLinks stores.
            rung->Flatten(elements);
            ar.WriteCount(static_cast<uint32_t>(elements.size()));
            for (CLadderNode* e : elements) ar.WriteObject(*e);
        }
    } else {
        uint8_t header[kHeaderSize];
        ar.Read(header, sizeof header);
        ClearSelection();
        if (std::memcmp(header, kMagic, 6) != 0) {
            LadderMessage("不能打开该文件类型！");
            // Set before the throw so that OnOpenDocument does not add a second message to the one
            // just shown.
            m_bHeaderRefused = true;
            Refuse();
        }
        if (header[6] != 0x01 || header[7] != 0x00) {
            LadderMessage("打开文件版本不正确！");
            m_bHeaderRefused = true;
            Refuse();
        }
        static const CRuntimeClass* const kAccepted[] = {&CCoil::classRuntime, &CContact::classRuntime,
                                                         &CBlock::classRuntime, &CLogicNode::classRuntime,
                                                         &CComment::classRuntime};
        // Rungs gather in a local vector, so an exception halfway frees them and leaves m_rungs as
        // it was.
        std::vector<std::unique_ptr<CLadderNode>> rungs;
        const int32_t count = ar.ReadI32();
        for (int32_t r = 0; r < count; ++r) {
            const uint32_t size = ar.ReadCount();
            std::vector<std::unique_ptr<CLadderNode>> elements;
            elements.reserve(size);
            for (uint32_t k = 0; k < size; ++k) {
                std::unique_ptr<CObject> object = ar.ReadObject(kAccepted);
                // The downcast relies on kAccepted listing only node classes. The earlier reserve
                // means this call never reallocates, so the released pointer goes straight to its
                // new owner.
                elements.emplace_back(static_cast<CLadderNode*>(object.release()));
            }
            rungs.push_back(RelinkRung(elements));
        }
        m_rungs = std::move(rungs);
    }
    // The grid holds plain pointers to elements, and those of the replaced rungs are gone, so it
    // is emptied before the views are updated.
    m_grid.Clear();
    UpdateAllViews();
}

bool CLadderEditorDoc::OnNewDocument() {
    if (!CPouDoc::OnNewDocument()) return false;
    m_undo.ResetHistory();
    return true;
}

bool CLadderEditorDoc::OnOpenDocument(const std::string& path) {
    // Cleared before and after each open, so one refused header cannot silence the report of a
    // later failure.
    m_bHeaderRefused = false;
    if (CPouDoc::OnOpenDocument(path)) {
        m_undo.ResetHistory();
        return true;
    }
    // A refused header has said why; anything else gets the open failure.
    if (!m_bHeaderRefused) ReportOpenFailure(path);
    m_bHeaderRefused = false;
    return false;
}

// For example, "/plc/main.lad" gives "/plc/main.ST".
std::string CLadderEditorDoc::SideFileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) dot = nameStart;
    return path.substr(0, dot) + ".ST";
}

// Letter case is ignored, so "MAIN.LAD" passes. The cast to unsigned char is needed because
// tolower is undefined for negative values.
bool CLadderEditorDoc::IsLadderFileName(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".lad";
}

bool CLadderEditorDoc::OnSaveDocument(const std::string& path) {
    std::string text = GetSourceText();
    // Only a CFileException is swallowed; other exceptions still end the save.
    try {
        WriteArchiveFile(SideFileName(path), std::vector<uint8_t>(text.begin(), text.end()));
    } catch (const CFileException&) {
        // The side file is a convenience copy; the ladder file still goes.
    }
    if (CPouDoc::OnSaveDocument(path)) return true;
    ReportSaveFailure(path);
    return false;
}

}  // namespace plc
