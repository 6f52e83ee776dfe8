/*
 * Builds an in-memory project from a folder or map of object files: node records become
 * CRuntimeNode objects, type records become CRuntimeType objects, and ids in the records become
 * pointers between them. LoadAll drives one load: the node count first, then types, then the node
 * files, where a newly met program, function or function block pulls in its own table, code,
 * parameter and local files. Nodes, types and tables are owned by the loader's vectors; the slots,
 * chains and maps hold plain pointers into them, so Cleanup drops them together. Validation runs
 * once the pointers are set, and a failure at any step leaves an empty loader with the reason in
 * m_strError.
 */
#include "runtime/load/ObjectFileLoader.h"

#include <algorithm>
#include <cstdint>

#include "objfile/ObjectFile.h"
#include "platform/FileIo.h"
#include "runtime/load/CodeStreamCheck.h"
#include "runtime/load/MessageBoxSink.h"

namespace plc {
namespace {

// Shown by ReadRecords the moment a header is refused, apart from the box LoadAll may show at the
// end.
const char* const kVersionMessage = "文件版本不正确，请确认文件的正确性";
const char* const kUnknownKindMessage = "未知的文件类型!";
// LoadAll appends m_strError to this text, which is why it ends in a colon.
const char* const kDamagedMessage = "对象文件无效，工程未装载：";

// The largest cell count and offset end a variable can have: the cells of
// one value stack after cell 0.
constexpr int64_t kMaxCells = kValueCellCount - 1;
// Frame-relative variables (function inputs and locals, temporaries) and the
// globals count their offsets from 5, behind the five frame cells.
constexpr int32_t kFrameCells = 5;

// KindFits alone is not enough: for a POU's table file it accepts whatever is not a POU kind, so a
// number that is no kind would pass there without this test.
bool IsKnownKind(int32_t kind) {
    switch (kind) {
    case nkLiteral:
    case nkConstant:
    case nkTypeName:
    case nkMember:
    case nkConfiguration:
    case nkProgram:
    case nkAccessPath:
    case nkGlobal:
    case nkExternal:
    case nkFunction:
    case nkFunctionResult:
    case nkFunctionLocal:
    case nkFunctionInput:
    case nkFunctionBlock:
    case nkInput:
    case nkLocal:
    case nkOutput:
    case nkTemp:
    case nkFbCall:
    case nkLabel:
        return true;
    default:
        return false;
    }
}

// These are the kinds whose nodes bring files of their own. Keeping them out of a POU's table file
// is what stops the load from nesting POU inside POU.
bool IsPouKind(int32_t kind) { return kind == nkProgram || kind == nkFunction || kind == nkFunctionBlock; }

std::string Quote(std::string_view name) { return "'" + std::string(name) + "'"; }

// A variable's cells: its offset and how many.
struct CellRange {
    // Both numbers are 64 bits wide so that offset + cells cannot wrap around when a record holds
    // values near the 32-bit limits.
    int64_t offset;
    int64_t cells;
    // The node to name in the error message when this range is the one that collides.
    const CRuntimeNode* node;
};

// Whether cell ranges overlap: two parts of one structure, instance, frame or
// the globals never share a cell. A part without cells shares none.
const CRuntimeNode* FindOverlap(std::vector<CellRange> ranges) {
    // After sorting by offset, comparing a range with the end of the one before it is enough.
    // Cells 0-3 followed by a range at offset 4 pass; a range at offset 3 gives 3 < 4 and its node
    // is returned.
    std::sort(ranges.begin(), ranges.end(), [](const CellRange& a, const CellRange& b) { return a.offset < b.offset; });
    int64_t end = INT64_MIN;
    for (const CellRange& r : ranges) {
        // A part without cells must not move end either, or it could hide or cause a collision
        // between its neighbours.
        if (r.cells <= 0) continue;
        if (r.offset < end) return r.node;
        end = r.offset + r.cells;
    }
    return nullptr;
}

// What is wrong with a file the load cannot do without.
std::string StatusText(CObjectFileLoader::FileStatus status) {
    // The text follows a file name in the messages built by Required and Optional, so it has to
    // read on from it.
    switch (status) {
    case CObjectFileLoader::FileStatus::Missing: return "is missing";
    case CObjectFileLoader::FileStatus::Refused: return "has a header of another version";
    case CObjectFileLoader::FileStatus::Damaged: return "is not a file of whole records";
    default: return "cannot be read";
    }
}

// The parts of a structure or an instance: each inside the cells, none
// sharing a cell with another.
bool PartsFit(const CRuntimeNode* first, int64_t cells, int64_t lowest, const CRuntimeNode*& bad) {
    // Walks the chain through m_pNext, so it may run only after LoadChain has linked it. On
    // return, bad is the first part outside the cells, else one that overlaps, else null.
    std::vector<CellRange> ranges;
    for (const CRuntimeNode* part = first; part; part = part->m_pNext) {
        const int64_t offset = part->CellOffset();
        const int64_t partCells = part->Cells();
        // The end is exclusive: with 8 cells, a part at offset 6 with 2 cells fits (6 + 2 = 8),
        // and one at offset 7 with 2 cells does not.
        if (offset < lowest || offset + partCells > cells) {
            bad = part;
            return false;
        }
        ranges.push_back({offset, partCells, part});
    }
    bad = FindOverlap(std::move(ranges));
    return bad == nullptr;
}

}  // namespace

IObjectFileSource::Result CDiskObjectFileSource::Read(const std::string& fileName, uint64_t limit,
                                                      std::vector<uint8_t>& bytes) {
    // The limit is 64 bits wide and size_t may be narrower, so it is capped at SIZE_MAX first; a
    // plain cast could turn a large limit into a small one.
    FileReadResult read = ReadFileBounded(m_folder / fileName, static_cast<size_t>(std::min<uint64_t>(limit, SIZE_MAX)),
                                          FileLinks::kRefuse);
    // Only a file that cannot be opened counts as missing, which Optional lets pass. Other read
    // failures count as damage and stop the load.
    if (read.status == FileReadResult::Status::kCannotOpen) return Result::Missing;
    if (!read) return Result::Damaged;
    bytes = std::move(read.bytes);
    return Result::Read;
}

IObjectFileSource::Result CMemoryObjectFileSource::Read(const std::string& fileName, uint64_t limit,
                                                        std::vector<uint8_t>& bytes) {
    auto it = m_files.find(fileName);
    if (it == m_files.end()) return Result::Missing;
    // Applies the same limit as a caller asks of the disk source, so an oversized entry is
    // reported as damage and not cut short.
    if (it->second.size() > limit) return Result::Damaged;
    // The bytes are copied, not moved, so that a later load can read the same entry again.
    bytes = it->second;
    return Result::Read;
}

CObjectFileLoader::CObjectFileLoader(std::filesystem::path binDir, std::shared_ptr<IMessageBoxSink> boxes)
    : CObjectFileLoader(std::make_shared<CDiskObjectFileSource>(std::move(binDir)), std::move(boxes)) {}

CObjectFileLoader::CObjectFileLoader(std::shared_ptr<IObjectFileSource> source, std::shared_ptr<IMessageBoxSink> boxes)
    : m_source(std::move(source)),
      m_boxes(boxes ? std::move(boxes) : std::make_shared<CStderrMessageBoxSink>()),
      m_builtins(DefaultBuiltinRegistrar()) {}

// The registrar lives in a function-local static, which is built on first use, so it can be set
// during static initialization regardless of the order in which source files are initialized.
CObjectFileLoader::BuiltinRegistrar& CObjectFileLoader::DefaultBuiltinRegistrar() {
    static BuiltinRegistrar registrar;
    return registrar;
}

void CObjectFileLoader::SetDefaultBuiltinRegistrar(BuiltinRegistrar registrar) {
    DefaultBuiltinRegistrar() = std::move(registrar);
}

CObjectFileLoader::~CObjectFileLoader() { Cleanup(); }

// Runs before a load, after a failed one and in the destructor. It leaves m_strError alone, so the
// reason for a failure can still be read after LoadAll has emptied the loader. Pointers to nodes,
// types or tables handed out earlier are dangling from here on.
void CObjectFileLoader::Cleanup() {
    m_slots.fill(nullptr);
    m_pous.clear();
    m_nodes.clear();
    m_tables.clear();
    m_typeById.clear();
    m_typeImages.clear();
    m_types.clear();
    m_programTypes.clear();
    m_nNodeCount = 0;
}

// m_tables owns the table. The returned pointer stays valid while the vector grows, because the
// vector moves only the unique_ptr, not the table, and it ends with Cleanup.
CRuntimeTable* CObjectFileLoader::NewTable(int32_t kind) {
    m_tables.push_back(std::make_unique<CRuntimeTable>(kind));
    return m_tables.back().get();
}

bool CObjectFileLoader::CreateTables() {
    m_slots.fill(nullptr);
    // A table's kind is one less than its slot number, so slot 3 would get kind 2. The two
    // numberings must be kept in step.
    for (int slot = slotUnused; slot <= slotPrograms; ++slot) m_slots[static_cast<size_t>(slot)] = NewTable(slot - 1);
    return true;
}

// Null for a number outside the slots, and also for a valid slot before the first load or after a
// failed one, when the slots are cleared.
CRuntimeTable* CObjectFileLoader::GetSymbolTable(int slot) const {
    return slot >= 0 && slot < kSlotCount ? m_slots[static_cast<size_t>(slot)] : nullptr;
}

// The programs table also holds access paths and configurations, so a name found there is returned
// only if its node really is a program.
CRuntimeNode* CObjectFileLoader::FindProgramNode(std::string_view name) const {
    CRuntimeTable* programs = GetSymbolTable(slotPrograms);
    CRuntimeNode* node = programs ? programs->Lookup(name) : nullptr;
    return node && node->m_nKind == nkProgram ? node : nullptr;
}

// Null when type.o had no record of that id. The types made for programs are not in this map, so
// they cannot be found here by id.
CRuntimeType* CObjectFileLoader::FindType(int32_t id) const {
    auto it = m_typeById.find(id);
    return it != m_typeById.end() ? it->second : nullptr;
}

// Returns false so that a caller can record the reason and leave in one statement. The box is not
// shown here but by LoadAll, once, after the load has unwound.
bool CObjectFileLoader::Fail(const std::string& why) {
    m_strError = why;
    m_bShowError = true;
    return false;
}

// For failures that get no box from LoadAll; the reason is still kept in m_strError.
bool CObjectFileLoader::FailQuietly(const std::string& why) {
    m_strError = why;
    m_bShowError = false;
    return false;
}

void CObjectFileLoader::ShowMessage(const std::string& text) {
    MessageBoxRequest box;
    box.text = text;
    box.icon = MessageBoxIcon::Error;
    // No callback is passed since nothing waits for the box to close, so a sink has to cope with
    // an empty one, as the standard error sink does.
    m_boxes->Post(box, nullptr);
}

// ---------------------------------------------------------------------------
// Files

size_t CObjectFileLoader::RecordSize(int32_t recordKind) {
    switch (recordKind) {
    case rkNode:
    case rkLocal:
    case rkParam:
    case rkTable:
    case rkStruct:
        return kNodeRecordSize;
    case rkType:
        return kTypeRecordSize;
    // Code is a plain run of bytes. With a record size of 1 a body of any length is whole: 37
    // bytes are 37 records.
    case rkCode:
        return 1;
    default:
        // Zero marks an unknown kind. LoadFile must stop on it, because ReadRecords divides by the
        // record size.
        return 0;
    }
}

CObjectFileLoader::FileStatus CObjectFileLoader::ReadRecords(const std::string& fileName, size_t recordSize,
                                                             Records& out) {
    std::vector<uint8_t> bytes;
    switch (m_source->Read(fileName, kMaxFileBytes, bytes)) {
    case IObjectFileSource::Result::Read: break;
    case IObjectFileSource::Result::Missing: return FileStatus::Missing;
    case IObjectFileSource::Result::Damaged: return FileStatus::Damaged;
    }
    // The size is tested again because the source is an interface and an implementation might not
    // keep to the limit it was given.
    if (bytes.size() > kMaxFileBytes) return FileStatus::Damaged;

    std::span<const uint8_t> body;
    if (!ObjectFileBody(bytes, body)) {
        ShowMessage(kVersionMessage);
        return FileStatus::Refused;
    }
    // Trailing bytes short of a full record mean a truncated file, and the whole file is refused
    // before any record of it is decoded.
    if (body.size() % recordSize != 0) return FileStatus::Damaged;
    // The body is only a view, so it is copied into out before the local buffer goes away.
    out.body.assign(body.begin(), body.end());
    out.recordSize = recordSize;
    out.count = body.size() / recordSize;
    return FileStatus::Loaded;
}

// An unknown kind gets its message box here, so Required can treat the resulting status as already
// reported.
CObjectFileLoader::FileStatus CObjectFileLoader::LoadFile(const std::string& fileName, int32_t recordKind,
                                                          Records& out) {
    const size_t size = RecordSize(recordKind);
    if (size == 0) {
        ShowMessage(kUnknownKindMessage);
        return FileStatus::Unknown;
    }
    return ReadRecords(fileName, size, out);
}

CObjectFileLoader::FileStatus CObjectFileLoader::OpenPouFile(const CRuntimeNode& node, int32_t recordKind,
                                                             Records& out) {
    // The ending is chosen by record kind and added to the node's name. The node may also be the
    // type name of a structure, whose members are read through the same path.
    std::string_view ending;
    switch (recordKind) {
    case rkNode: ending = kObjectFileEnding; break;
    case rkCode: ending = kCodeFileEnding; break;
    case rkLocal: ending = kLocalFileEnding; break;
    case rkParam: ending = kParamFileEnding; break;
    case rkTable: ending = kTableFileEnding; break;
    case rkStruct: ending = kStructFileEnding; break;
    default: return FileStatus::Missing;
    }
    return LoadFile(node.m_strName + std::string(ending), recordKind, out);
}

// ---------------------------------------------------------------------------
// The load

bool CObjectFileLoader::LoadAll() {
    Cleanup();
    CreateTables();
    m_strError.clear();
    m_bShowError = false;
    // The steps only report success or failure; showing the message and removing a half-built
    // project happen here in one place, so a new step just has to return Fail or FailQuietly.
    if (Load()) return true;
    if (m_bShowError) ShowMessage(kDamagedMessage + m_strError);
    Cleanup();
    return false;
}

// The order matters. The node count bounds the ids accepted later, types must exist before
// ResolveType looks them up, and the type names must be registered before RelocateTypes can find
// the owners of structures. Owners are resolved again once the last node file is in, and the
// built-in functions are added only to a project that passed validation.
bool CObjectFileLoader::Load() {
    if (!LoadConfig() || !LoadTypes()) return false;
    if (!LoadNodeFile(kTypeNodeFileName, slotTypes, Origin::Types)) return false;
    if (!RelocateTypes()) return false;
    ResolveBasicTypes();
    if (!LoadNodeFile(kConstNodeFileName, slotConstants, Origin::Constants) ||
        !LoadNodeFile(kGlobalNodeFileName, slotGlobals, Origin::Globals) ||
        !LoadNodeFile(kProgramNodeFileName, slotPrograms, Origin::Programs))
        return false;
    ResolveOwners();
    if (!Validate()) return false;
    if (m_builtins && !m_builtins(*m_slots[slotTypes])) return Fail("the built-in functions could not be registered");
    return true;
}

// Only damage leads to the box LoadAll shows; the other failures end the load quietly.
bool CObjectFileLoader::Required(FileStatus status, std::string_view file) {
    if (status == FileStatus::Loaded) return true;
    const std::string why = std::string(file) + " " + StatusText(status);
    // A missing file has no message of its own, a refused header had its own.
    return status == FileStatus::Damaged ? Fail(why) : FailQuietly(why);
}

// Missing and refused files both count as absent and the load goes on, though a refused one has
// already shown its version message. The result says whether to continue, present whether there
// are records to use.
bool CObjectFileLoader::Optional(FileStatus status, const std::string& file, bool& present) {
    present = status == FileStatus::Loaded;
    return present || status == FileStatus::Missing || status == FileStatus::Refused ||
           Fail(file + " " + StatusText(status));
}

bool CObjectFileLoader::LoadConfig() {
    Records records;
    if (!Required(ReadRecords(std::string(kConfigFileName), kConfigRecordSize, records), kConfigFileName))
        return false;
    bool counted = false;
    for (const ConfigRecord& record : DecodeConfigRecords(records.body)) {
        if (record.tag != ctSymbolCount) continue;  // other tags are passed over
        // A second count is refused even if it equals the first.
        if (counted) return Fail("config.o gives the node count twice");
        // The count is an exclusive upper bound for ids: with 500, ids 0 to 499 are taken. Capping
        // it also caps how far m_nodes can grow.
        if (record.value < 0 || record.value > kMaxNodeCount)
            return Fail("config.o gives a node count of " + std::to_string(record.value));
        m_nNodeCount = record.value;
        counted = true;
    }
    if (!counted) return Fail("config.o gives no node count");
    return true;
}

// Only the numbers that stand in the record itself are copied here. References to other types wait
// for RelocateTypes, since a record may name an id that comes later in the file; the decoded image
// is kept for that.
bool CObjectFileLoader::LoadTypes() {
    Records records;
    if (!Required(LoadFile(std::string(kTypeFileName), rkType, records), kTypeFileName)) return false;
    for (size_t i = 0; i < records.count; ++i) {
        TypeRecordImage image;
        DecodeTypeRecord(records.Record(i), image);
        // Negative ids are refused, which keeps -1 free for ResolveType, where it stands for the
        // error type.
        if (image.id < 0) return Fail("type.o holds a record of id " + std::to_string(image.id));
        if (CRuntimeType* known = FindType(image.id)) {
            // A record that several names share stands once per name.
            if (!(m_typeImages[known] == image))
                return Fail("type.o holds two different records of id " + std::to_string(image.id));
            continue;
        }
        auto type = std::make_unique<CRuntimeType>(image.id, image.form);
        type->m_nSize = image.size;
        type->m_nCells = image.cells;
        // Both maps take the raw pointer before the type is moved into m_types; after the move the
        // local unique_ptr is null.
        m_typeById[image.id] = type.get();
        m_typeImages[type.get()] = image;
        m_types.push_back(std::move(type));
    }
    return true;
}

bool CObjectFileLoader::LoadNodeFile(std::string_view name, int slot, Origin origin) {
    Records records;
    if (!Required(LoadFile(std::string(name), rkNode, records), name)) return false;
    return RegisterNodes(records, m_slots[static_cast<size_t>(slot)], origin, name);
}

// Which kinds a node of each file may have.
bool CObjectFileLoader::KindFits(int32_t kind, Origin origin) {
    // Program nodes can come only from the program file, functions and function blocks only from
    // the type node file. Since no POU, member or chain file admits a POU kind, LoadPouFiles
    // cannot call itself again through RegisterNodes.
    switch (origin) {
    case Origin::Types: return kind == nkTypeName || kind == nkFunction || kind == nkFunctionBlock || kind == nkFbCall;
    case Origin::Constants: return kind == nkLiteral || kind == nkConstant;
    case Origin::Globals: return kind == nkGlobal || kind == nkExternal;
    case Origin::Programs: return kind == nkProgram || kind == nkAccessPath || kind == nkConfiguration;
    case Origin::PouTable: return !IsPouKind(kind);
    case Origin::Params: return kind == nkFunctionInput || kind == nkInput || kind == nkOutput || kind == nkLocal;
    case Origin::Locals: return kind == nkFunctionLocal || kind == nkTemp;
    case Origin::Members: return kind == nkMember;
    }
    return false;
}

// Takes each record from bytes to a registered node. With a chain, the nodes are also collected in
// file order for LoadChain to link.
bool CObjectFileLoader::RegisterNodes(const Records& records, CRuntimeTable* table, Origin origin,
                                      std::string_view file, std::vector<CRuntimeNode*>* chain) {
    for (size_t i = 0; i < records.count; ++i) {
        SymbolNodeImage image;
        if (!DecodeNodeRecord(records.Record(i), image))
            return Fail(std::string(file) + ": record " + std::to_string(i) + " has a name without its end");
        // A record outside the node table is ignored: it cannot be anyone's.
        if (image.id < 0 || image.id >= m_nNodeCount) continue;
        if (!IsKnownKind(image.kind) || !KindFits(image.kind, origin))
            return Fail(std::string(file) + ": node " + Quote(image.name) + " has kind " + std::to_string(image.kind) +
                        ", which has no place there");
        bool isNew = false;
        CRuntimeNode* node = RegisterNode(image, table, isNew);
        if (!node) return false;
        if (chain) {
            // A node has a single m_pNext, so it can be in one list only. The mark also catches a
            // node that stands twice in the same file, which would otherwise link the list into a
            // loop that the walks never leave.
            if (node->m_bChained) return Fail(std::string(file) + ": node " + Quote(image.name) + " is in two chains");
            node->m_bChained = true;
            chain->push_back(node);
        }
        // Only the first sighting of a POU loads its files; m_pous then lists each POU once for
        // the later checks.
        if (isNew && node->IsPou()) {
            m_pous.push_back(node);
            if (!LoadPouFiles(*node)) return false;
        }
    }
    return true;
}

// Finds or creates the node of this id and, if a table is given, enters it there. The caller must
// have checked that the id is not negative and lies below the node count.
CRuntimeNode* CObjectFileLoader::RegisterNode(const SymbolNodeImage& image, CRuntimeTable* table, bool& isNew) {
    const size_t id = static_cast<size_t>(image.id);
    // The vector is indexed by id and grows on demand: id 7 with three entries resizes it to 8 and
    // leaves 3 to 6 empty. Nodes are held by pointer, so growing does not move them.
    if (id >= m_nodes.size()) m_nodes.resize(id + 1);
    std::unique_ptr<CRuntimeNode>& entry = m_nodes[id];
    isNew = !entry;
    if (isNew) {
        entry = std::make_unique<CRuntimeNode>();
        entry->Assign(image);
        if (!ResolveType(*entry)) return nullptr;
    } else if (!entry->SameRecord(image)) {
        // The compiler writes one node into several files (its table and a
        // chain), always alike.
        Fail("node " + std::to_string(image.id) + " stands in two files with different contents");
        return nullptr;
    }
    CRuntimeNode* node = entry.get();
    if (table) {
        // The table a node is in is remembered, so a second insertion is refused, whether into
        // another table or again into the same one.
        if (node->m_pInTable) {
            Fail("node " + Quote(node->m_strName) + " is in two name tables");
            return nullptr;
        }
        table->InsertNode(node);
        node->m_pInTable = table;
    }
    return node;
}

bool CObjectFileLoader::ResolveType(CRuntimeNode& node) {
    if (node.m_bTypeResolved) return true;
    node.m_bTypeResolved = true;
    // Type id -1 maps to the shared error type and is accepted; any other id must have a record in
    // type.o.
    auto resolve = [this, &node](int32_t id, CRuntimeType*& into) {
        if (id == -1) {
            into = CRuntimeType::ErrorType();
            return true;
        }
        into = FindType(id);
        return into != nullptr ||
               Fail("node " + Quote(node.m_strName) + " refers to type id " + std::to_string(id) + ", which type.o lacks");
    };
    // A program's type is made here rather than looked up. It is owned by m_programTypes and sized
    // by the program's own variable cells, so validation can check its variables like those of a
    // function block.
    if (node.m_nKind == nkProgram) {
        // A program's type: an instance type of its own, as large as its variables.
        auto type = std::make_unique<CRuntimeType>(node.m_nTypeId, tfPou);
        type->m_pOwner = &node;
        type->m_nCells = node.m_nParamCells;
        node.m_pType = type.get();
        m_programTypes.push_back(std::move(type));
    } else if (!resolve(node.m_nTypeId, node.m_pType)) {
        return false;
    }
    // Functions carry a second type id, for the result; it follows the same rules as the first.
    if (node.m_nKind == nkFunction && !resolve(node.m_nResultTypeId, node.m_pResultType)) return false;
    return true;
}

bool CObjectFileLoader::LoadPouFiles(CRuntimeNode& pou) {
    // The name becomes part of file names in the bin folder.
    if (pou.m_strName.empty() || pou.m_strName.find('/') != std::string::npos)
        return Fail("the POU " + Quote(pou.m_strName) + " has a name that cannot name its files");
    return LoadTable(pou) && LoadCode(pou) && LoadChain(pou, rkParam, Origin::Params, pou.m_pFirstParam) &&
           LoadChain(pou, rkLocal, Origin::Locals, pou.m_pFirstLocal);
}

bool CObjectFileLoader::LoadTable(CRuntimeNode& pou) {
    // The table is made before the file is looked for, so a POU without a table file still has an
    // empty table and not a null pointer.
    pou.m_pPouTable = NewTable(pou.m_nPouTableLevel);
    Records records;
    const std::string file = pou.m_strName + std::string(kTableFileEnding);
    bool present = false;
    if (!Optional(OpenPouFile(pou, rkTable, records), file, present)) return false;
    return !present || RegisterNodes(records, pou.m_pPouTable, Origin::PouTable, file);
}

bool CObjectFileLoader::LoadCode(CRuntimeNode& pou) {
    Records records;
    bool present = false;
    if (!Optional(OpenPouFile(pou, rkCode, records), pou.m_strName + std::string(kCodeFileEnding), present))
        return false;
    if (!present) return true;  // no code: never run
    pou.m_code = std::move(records.body);
    // An empty body counts as no code, so ValidateCode passes it over.
    pou.m_bHasCode = !pou.m_code.empty();
    return true;
}

// Reads one file of parameters, locals or members and links its nodes in record order; first
// receives the head, or null if the file is absent or has no usable records.
bool CObjectFileLoader::LoadChain(CRuntimeNode& owner, int32_t recordKind, Origin origin, CRuntimeNode*& first,
                                  CRuntimeTable* table) {
    first = nullptr;
    Records records;
    const std::string file = owner.m_strName + std::string(recordKind == rkParam   ? kParamFileEnding
                                                           : recordKind == rkLocal ? kLocalFileEnding
                                                                                   : kStructFileEnding);
    bool present = false;
    if (!Optional(OpenPouFile(owner, recordKind, records), file, present)) return false;
    if (!present) return true;  // an empty chain
    std::vector<CRuntimeNode*> chain;
    if (!RegisterNodes(records, table, origin, file, &chain)) return false;
    // Linking waits until the whole file is registered. For nodes A, B, C it sets A to B, B to C
    // and C to null.
    for (size_t i = 0; i < chain.size(); ++i) chain[i]->m_pNext = i + 1 < chain.size() ? chain[i + 1] : nullptr;
    first = chain.empty() ? nullptr : chain.front();
    return true;
}

// Turns the ids in the type images into pointers. Loading structure members in this loop may add
// nodes and tables but never entries to m_types, so the iteration stays valid.
bool CObjectFileLoader::RelocateTypes() {
    for (const std::unique_ptr<CRuntimeType>& holder : m_types) {
        CRuntimeType& type = *holder;
        const TypeRecordImage& image = m_typeImages[&type];
        const std::string what = "the type record of id " + std::to_string(type.m_nId);
        type.m_pOwner = GetNodeById(image.ownerId);
        switch (type.m_nForm) {
        case tfEnumeration:
            type.m_pFirstConstant = GetNodeById(image.FirstConstantId());
            type.m_nHigh = image.EnumHighest();
            break;
        case tfSubrange:
            type.m_pBaseType = FindType(image.BaseTypeId());
            type.m_nLow = image.SubrangeLowest();
            type.m_nHigh = image.SubrangeHighest();
            // The base type, like the element type of an array, is required here because
            // ValidateType follows the pointer without testing it. The index type of an array may
            // be null.
            if (!type.m_pBaseType) return Fail(what + " is a subrange without its base type");
            break;
        case tfArray:
            type.m_pElementType = FindType(image.ElementTypeId());
            type.m_pIndexType = FindType(image.IndexTypeId());
            type.m_nLow = image.LowestIndex();
            type.m_nHigh = image.HighestIndex();
            type.m_nCount = image.ElementCount();
            if (!type.m_pElementType) return Fail(what + " is an array without its element type");
            break;
        case tfStructure:
            if (!LoadStructMembers(type)) return false;
            break;
        default:
            break;
        }
    }
    return true;
}

bool CObjectFileLoader::LoadStructMembers(CRuntimeType& type) {
    CRuntimeNode* owner = type.m_pOwner;
    // The owner must be a type name entered in the types table. This also guarantees ValidateType
    // a non-null owner for a structure.
    if (!owner || owner->m_nKind != nkTypeName || owner->m_pInTable != m_slots[slotTypes])
        return Fail("the structure of type id " + std::to_string(type.m_nId) + " is not named by a type name");
    // The member table doubles as the mark that this structure's members were loaded, so a second
    // record with the same owner is refused.
    if (owner->m_pMemberTable) return Fail("the structure " + Quote(owner->m_strName) + " has two type records");
    if (owner->m_strName.empty() || owner->m_strName.find('/') != std::string::npos)
        return Fail("the structure " + Quote(owner->m_strName) + " has a name that cannot name its file");
    owner->m_pMemberTable = NewTable(owner->Value());
    // The same file fills both the member table, for lookup by name, and the member chain, for
    // walking in order.
    return LoadChain(*owner, rkStruct, Origin::Members, owner->m_pFirstMember, owner->m_pMemberTable);
}

// A record's owner may be a node of a file read after type.o (a program's
// instance type is owned by its PROGRAM node); structures had theirs at once.
void CObjectFileLoader::ResolveOwners() {
    for (const std::unique_ptr<CRuntimeType>& type : m_types)
        if (type->m_nForm != tfStructure) type->m_pOwner = GetNodeById(m_typeImages[type.get()].ownerId);
}

void CObjectFileLoader::ResolveBasicTypes() {
    struct Basic {
        const char* name;
        BasicType slot;
        int32_t form;  // the form the record must have to count
    };
    static const Basic kBasics[] = {
        {"BOOL", btBOOL, tfEnumeration}, {"BYTE", btBYTE, tfScalar},       {"DINT", btDINT, tfScalar},
        {"DWORD", btDWORD, tfScalar},    {"INT", btINT, tfScalar},         {"FBCALL", btFBCALL, tfFbCall},
        {"REAL", btREAL, tfScalar},      {"SINT", btSINT, tfScalar},       {"TIME", btTIME, tfScalar},
        {"WORD", btWORD, tfScalar},      {"ANY_NUM", btANY_NUM, tfScalar}, {"ANY_BIT", btANY_BIT, tfScalar},
        {"DATE", btDATE, tfScalar},
    };
    // A basic name that is absent or has the wrong form leaves null in its slot and does not fail
    // the load, so users of the slots must expect null.
    CRuntimeTable& types = *m_slots[slotTypes];
    for (const Basic& basic : kBasics) {
        CRuntimeNode* node = types.Lookup(basic.name);
        CRuntimeType* record = node ? node->m_pType : nullptr;
        // Only a record of this load, and of the right form, is a basic type.
        if (record && (record == CRuntimeType::ErrorType() || record->m_nForm != basic.form)) record = nullptr;
        if (basic.slot < kBasicTypeSlots) types.m_pBasicTypes[static_cast<size_t>(basic.slot)] = record;
        // The two ANY types get a slot but do not mark their record. If two names share a record,
        // the later row of the list decides its m_nBasic.
        if (record && basic.slot != btANY_NUM && basic.slot != btANY_BIT) record->m_nBasic = basic.slot;
    }
}

// ---------------------------------------------------------------------------
// Checks of the whole project

bool CObjectFileLoader::Validate() {
    // The checks stop at the first failure, so m_strError describes that one alone. Types are
    // checked before the variables and code that depend on them.
    for (const auto& type : m_types)
        if (!ValidateType(*type)) return false;
    for (const auto& type : m_programTypes)
        if (!ValidateType(*type)) return false;
    return ValidateNesting() && ValidateVariables() && ValidateCode();
}

bool CObjectFileLoader::ValidateType(const CRuntimeType& type) {
    const std::string what = "the type record of id " + std::to_string(type.m_nId);
    // Negative counts are refused here, so the overlap and fit checks work with sizes from 0 to
    // kMaxCells.
    if (type.m_nCells < 0 || type.m_nCells > kMaxCells)
        return Fail(what + " has " + std::to_string(type.m_nCells) + " cells");
    const CRuntimeNode* bad = nullptr;
    switch (type.m_nForm) {
    case tfScalar:
    case tfEnumeration:
        if (type.m_nCells != 1) return Fail(what + " is a scalar of " + std::to_string(type.m_nCells) + " cells");
        return true;
    case tfSubrange:
        if (type.m_nCells != 1) return Fail(what + " is a subrange of " + std::to_string(type.m_nCells) + " cells");
        if (type.m_pBaseType->m_nForm != tfScalar && type.m_pBaseType->m_nForm != tfEnumeration)
            return Fail(what + " is a subrange of a type that is no scalar");
        return true;
    case tfArray: {
        // Computed in 64 bits, as bounds spanning the full 32-bit range give 4294967296 elements.
        // Bounds 1 and 10 give 10, which must equal the count in the record.
        const int64_t count = int64_t{type.m_nHigh} - type.m_nLow + 1;
        if (type.m_nHigh < type.m_nLow || count != type.m_nCount || count > kValueCellCount)
            return Fail(what + " is an array whose bounds and element count disagree");
        // More cells than needed are allowed, fewer are not: 10 elements of 3 cells pass with 32
        // cells and fail with 29. The element type may not have been checked yet, but it has its
        // own turn in Validate.
        if (count * type.m_pElementType->m_nCells > type.m_nCells)
            return Fail(what + " is an array with fewer cells than its elements take");
        return true;
    }
    case tfStructure:
        // The owner is not tested for null, because LoadStructMembers refused a structure without
        // one.
        if (!PartsFit(type.m_pOwner->m_pFirstMember, type.m_nCells, 0, bad))
            return Fail("the member " + Quote(bad->m_strName) + " lies outside the cells of its structure " +
                        Quote(type.m_pOwner->m_strName) + " or on another member's");
        return true;
    case tfPou: {
        const CRuntimeNode* owner = type.m_pOwner;
        if (!owner || (owner->m_nKind != nkFunctionBlock && owner->m_nKind != nkProgram))
            return Fail(what + " is an instance type not named by a function block");
        // Only the parameter chain lives in the instance. The temporaries in the local chain
        // belong to the call's frame and are checked in ValidateVariables.
        if (!PartsFit(owner->m_pFirstParam, type.m_nCells, 0, bad))
            return Fail("the variable " + Quote(bad->m_strName) + " lies outside the cells of " +
                        Quote(owner->m_strName) + " or on another variable's");
        return true;
    }
    case tfFunction:
    case tfFbCall:
        if (type.m_nCells != 0) return Fail(what + " takes cells, which its form has none of");
        return true;
    default:
        return Fail(what + " has the unknown form " + std::to_string(type.m_nForm));
    }
}

// No type contains itself, and none nests deeper than kMaxTypeDepth.
bool CObjectFileLoader::ValidateNesting() {
    enum class Mark { Open, Done };
    struct State {
        Mark mark;
        int height;
    };
    // Finished types are remembered with their height, so a type used in many places is walked
    // once.
    std::unordered_map<const CRuntimeType*, State> states;
    // The height of a type's nesting, or -1 for a type that contains itself
    // or lies deeper than the limit (the walk never goes further down).
    std::function<int(const CRuntimeType*, int)> heightOf = [&](const CRuntimeType* type, int level) -> int {
        // A part without a type adds no height.
        if (!type) return 0;
        auto it = states.find(type);
        // Meeting a type still marked Open means the walk came back to it from inside itself, as
        // with a structure that has an array of itself as a member.
        if (it != states.end()) return it->second.mark == Mark::Done ? it->second.height : -1;
        if (level > kMaxTypeDepth) return -1;
        states[type] = {Mark::Open, 0};
        std::vector<const CRuntimeType*> parts;
        if (type->m_nForm == tfSubrange) parts.push_back(type->m_pBaseType);
        if (type->m_nForm == tfArray) parts.push_back(type->m_pElementType);
        const CRuntimeNode* owner = type->m_pOwner;
        if (type->m_nForm == tfStructure && owner)
            for (const CRuntimeNode* m = owner->m_pFirstMember; m; m = m->m_pNext) parts.push_back(m->m_pType);
        if (type->m_nForm == tfPou && owner)
            for (const CRuntimeNode* p = owner->m_pFirstParam; p; p = p->m_pNext) parts.push_back(p->m_pType);
        // A type without parts has height 1. A structure of such types has 2, and an array of that
        // structure 3.
        int height = 1;
        for (const CRuntimeType* part : parts) {
            const int inner = heightOf(part, level + 1);
            if (inner < 0) return -1;
            height = std::max(height, inner + 1);
        }
        // Looked up anew, because the recursive calls may have inserted entries and made the
        // earlier iterator invalid.
        states[type] = {Mark::Done, height};
        return height;
    };
    auto check = [&](const CRuntimeType& type) {
        const int height = heightOf(&type, 0);
        // The height is tested as well as the level: a finished part is answered from states
        // without going down, so a type can be too high although no single walk went too deep.
        return (height >= 0 && height <= kMaxTypeDepth) ||
               Fail("the type record of id " + std::to_string(type.m_nId) + " contains itself or nests too deeply");
    };
    for (const auto& type : m_types)
        if (!check(*type)) return false;
    for (const auto& type : m_programTypes)
        if (!check(*type)) return false;
    return true;
}

bool CObjectFileLoader::ValidateVariables() {
    // The globals lie behind the global stack's five frame cells.
    std::vector<CellRange> globals;
    const CRuntimeNode* bad = nullptr;
    m_slots[slotGlobals]->ForEachPreOrder([&](CRuntimeNode& global) {
        const int64_t offset = global.CellOffset();
        // Keeps the first global out of range, while the remaining ones are still collected. The
        // overlap test below runs only if none was out of range.
        if (!bad && (offset < kFrameCells || offset + global.Cells() > kMaxCells)) bad = &global;
        globals.push_back({offset, global.Cells(), &global});
    });
    if (!bad) bad = FindOverlap(std::move(globals));
    if (bad) return Fail("the global " + Quote(bad->m_strName) + " lies outside the global cells or on another's");

    for (const CRuntimeNode* pou : m_pous) {
        const bool function = pou->m_nKind == nkFunction;
        // The parameter file admits the kinds of both functions and function blocks, so whether
        // they suit this POU can be told only here. The locals below are tested the same way.
        for (const CRuntimeNode* p = pou->m_pFirstParam; p; p = p->m_pNext)
            if ((p->m_nKind == nkFunctionInput) != function)
                return Fail("the parameter " + Quote(p->m_strName) + " of " + Quote(pou->m_strName) +
                            " has a kind of another kind of POU");
        for (const CRuntimeNode* l = pou->m_pFirstLocal; l; l = l->m_pNext)
            if ((l->m_nKind == nkFunctionLocal) != function)
                return Fail("the local " + Quote(l->m_strName) + " of " + Quote(pou->m_strName) +
                            " has a kind of another kind of POU");
        // A call's frame: a function's inputs and locals, or the temporaries
        // of a program or function block, behind the five frame cells.
        std::vector<CellRange> frame;
        // Returns the first variable outside the frame, or null after adding the whole chain. The
        // cast gives both returns the same type, which the lambda needs.
        auto add = [&](const CRuntimeNode* first) {
            for (const CRuntimeNode* v = first; v; v = v->m_pNext) {
                const int64_t offset = v->CellOffset();
                if (offset < kFrameCells || offset + v->Cells() > kMaxCells) return v;
                frame.push_back({offset, v->Cells(), v});
            }
            return static_cast<const CRuntimeNode*>(nullptr);
        };
        // A function's inputs share the frame with its locals, so both go into one list: an input
        // at offset 5 with one cell and a local also at 5 collide, a local at 6 does not. For
        // programs and function blocks the parameters are instance cells and stay out.
        if (function) bad = add(pou->m_pFirstParam);
        if (!bad) bad = add(pou->m_pFirstLocal);
        if (!bad) bad = FindOverlap(std::move(frame));
        if (bad)
            return Fail("the variable " + Quote(bad->m_strName) + " of " + Quote(pou->m_strName) +
                        " lies outside its frame or on another's");
    }
    return true;
}

bool CObjectFileLoader::ValidateCode() {
    for (const CRuntimeNode* pou : m_pous) {
        std::string why;
        // The instruction list flag selects which words may close the body, so it must match the
        // language the code was compiled from. The reason returned includes the byte position, and
        // the file name is put before it.
        if (pou->m_bHasCode && !CheckCodeStream(pou->m_code, pou->m_bInstructionList, &why))
            return Fail(pou->m_strName + ".code.o: " + why);
    }
    return true;
}

}  // namespace plc
