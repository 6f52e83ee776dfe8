#pragma once
// Rebuilds the compiler's symbol tables from the object files of a project's
// bin folder: one node table indexed by symbol id, one type table, the name
// trees of the five tables, the chains, and each POU's code, parameters,
// temporaries and own table. The executor then works on these structures
// directly; they live as long as the loader.
//
// The files come over the network from whoever downloaded them, so the
// loader treats every byte as hostile and refuses a project it cannot run
// safely. What fails the load:
//   - config.o, type.o or one of the four node files missing, or its header
//     refused (the version message is shown for a refused header);
//   - a file that is not a regular file of at most kMaxFileBytes, or whose
//     body is not a whole number of records; a node name without its NUL;
//   - config.o without the node count, a node count outside 0..kMaxNodeCount,
//     or the count given twice;
//   - a node of an unknown kind, or of a kind that has no place in the file
//     it stands in (a POU outside typeNode.o and progNode.o, a global that is
//     no variable, a parameter, temporary or member of the wrong kind); a
//     node in two name tables or in two chains; a second record of a node or
//     of a type record that differs from the first;
//   - a type id that type.o lacks (-1 is the error type), a type record of
//     a negative id or of an unknown form, a subrange without a scalar base, an array without an
//     element type or whose bounds, element count and cells disagree, a
//     structure not named by a type name, cells outside 0..16383 or not those
//     of the form (scalars 1, functions 0), types that contain themselves or
//     nest deeper than kMaxTypeDepth;
//   - a member, parameter, temporary or global whose cells lie outside its
//     structure, instance, frame or the global stack, or overlap another's;
//   - a POU or structure whose name cannot be part of a file name;
//   - a code stream that CheckCodeStream refuses.
// What the loader tolerates, as the compiler's files allow:
//   - a record whose id lies outside the node table is ignored;
//   - a per-POU or per-structure file that is missing or whose header is
//     refused counts as missing: the table, chain or code stays empty;
//   - a POU without code has none and must never be run;
//   - config.o records of other tags are passed over; an array's index type
//     that type.o lacks stays none (nothing uses it).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "objfile/RecordCodec.h"
#include "platform/MessageBoxRequest.h"
#include "runtime/load/RuntimeNode.h"
#include "runtime/load/RuntimeTable.h"
#include "runtime/load/RuntimeType.h"

namespace plc {

// Where the loader reads object files from: the bin folder on disk, or a
// stand-in (tests, the fuzz target).
class IObjectFileSource {
public:
    enum class Result {
        Read,
        Missing,  // cannot be opened
        Damaged,  // not a regular file of at most limit bytes, or not readable to its end
    };
    virtual ~IObjectFileSource() = default;
    // The whole file of that name (GBK bytes, as the writer named it).
    virtual Result Read(const std::string& fileName, uint64_t limit, std::vector<uint8_t>& bytes) = 0;
};

// The files of a folder. A link in a file's place is not followed: the file
// counts as missing.
class CDiskObjectFileSource : public IObjectFileSource {
public:
    explicit CDiskObjectFileSource(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    Result Read(const std::string& fileName, uint64_t limit, std::vector<uint8_t>& bytes) override;

private:
    std::filesystem::path m_folder;
};

// A set of files held in memory, by name.
class CMemoryObjectFileSource : public IObjectFileSource {
public:
    using Files = std::map<std::string, std::vector<uint8_t>>;
    explicit CMemoryObjectFileSource(Files files) : m_files(std::move(files)) {}
    Result Read(const std::string& fileName, uint64_t limit, std::vector<uint8_t>& bytes) override;

private:
    Files m_files;
};

class CObjectFileLoader {
public:
    static constexpr int kSlotCount = 256;
    // The slots that receive the tables of the loaded project (kinds 0 to 4).
    enum TableSlot : int {
        slotUnused = 1,
        slotGlobals = 2,
        slotConstants = 3,
        slotTypes = 4,
        slotPrograms = 5,
    };
    // What LoadFile reads, and from which file of a POU OpenPouFile reads it.
    enum RecordKind : int32_t {
        rkNode = 0,    // "<name>.o"
        rkType = 1,
        rkCode = 2,    // "<name>.code.o"
        rkLocal = 3,   // "<name>.local.o"
        rkParam = 5,   // "<name>.param.o"
        rkTable = 6,   // "<name>.table.o"
        rkStruct = 7,  // "<name>.struct.o"
    };

    static constexpr int32_t kMaxNodeCount = 1 << 20;
    static constexpr uint64_t kMaxFileBytes = 64u << 20;
    static constexpr int kMaxTypeDepth = 32;

    // The records of one file.
    struct Records {
        std::vector<uint8_t> body;  // the file after its header
        size_t recordSize = 0;
        size_t count = 0;
        std::span<const uint8_t> Record(size_t i) const { return {body.data() + i * recordSize, recordSize}; }
    };
    enum class FileStatus {
        Loaded,
        Missing,  // cannot be opened (no message)
        Refused,  // the header's version is not 1, 0, 0 (the version message was shown)
        Damaged,  // not a regular file, too large, unreadable, or not whole records
        Unknown,  // a record kind without a size ("未知的文件类型!" was shown)
    };

    // Reads the files of binDir; messages go to boxes (none: standard error).
    explicit CObjectFileLoader(std::filesystem::path binDir, std::shared_ptr<IMessageBoxSink> boxes = nullptr);
    // Reads the files from source.
    CObjectFileLoader(std::shared_ptr<IObjectFileSource> source, std::shared_ptr<IMessageBoxSink> boxes = nullptr);
    ~CObjectFileLoader();
    CObjectFileLoader(const CObjectFileLoader&) = delete;
    CObjectFileLoader& operator=(const CObjectFileLoader&) = delete;

    // Slot 0 cleared; slots 1 to 5 get new tables of kinds 0 to 4.
    bool CreateTables();
    // Reads the project; false when it is refused (LastError says why).
    // Whatever a failed load built is freed.
    bool LoadAll();
    // Frees everything the load built and empties the slots.
    void Cleanup();

    // The PROGRAM of that name in slot 5; none.
    CRuntimeNode* FindProgramNode(std::string_view name) const;
    CRuntimeTable* GetSymbolTable(int slot) const;
    // None for an id outside 0 to NodeCount() - 1 and for an id no file gave.
    CRuntimeNode* GetNodeById(int32_t id) const {
        return id >= 0 && static_cast<size_t>(id) < m_nodes.size() ? m_nodes[static_cast<size_t>(id)].get() : nullptr;
    }
    int32_t NodeCount() const { return m_nNodeCount; }
    // The type record of an id; none when type.o has none.
    CRuntimeType* FindType(int32_t id) const;
    // The type table: the records of type.o in file order (a record that
    // several names share once).
    const std::vector<std::unique_ptr<CRuntimeType>>& Types() const { return m_types; }

    // Why the last load failed (English, with the file's name).
    const std::string& LastError() const { return m_strError; }

    // The records of a file of the bin folder.
    FileStatus LoadFile(const std::string& fileName, int32_t recordKind, Records& out);
    // The records of one of a POU's or structure's files.
    FileStatus OpenPouFile(const CRuntimeNode& node, int32_t recordKind, Records& out);
    // The size of a record of a kind; 0 for a kind without one.
    static size_t RecordSize(int32_t recordKind);

    // The last step of the load: marks the built-in functions of slot 4.
    // A loader takes the default registrar when it is made (the executor's
    // library sets it to RegisterBuiltins before main); another may be set,
    // and none skips the step.
    using BuiltinRegistrar = std::function<bool(CRuntimeTable& types)>;
    void SetBuiltinRegistrar(BuiltinRegistrar registrar) { m_builtins = std::move(registrar); }
    static void SetDefaultBuiltinRegistrar(BuiltinRegistrar registrar);

private:
    // Which file a node record comes from: it decides the kinds it may have.
    enum class Origin { Types, Constants, Globals, Programs, PouTable, Params, Locals, Members };

    static BuiltinRegistrar& DefaultBuiltinRegistrar();
    bool Load();
    FileStatus ReadRecords(const std::string& fileName, size_t recordSize, Records& out);
    // A file the load cannot do without: anything but its records fails it.
    bool Required(FileStatus status, std::string_view file);
    // A POU's or structure's file: missing or refused it counts as empty
    // (present false); damaged it fails the load.
    bool Optional(FileStatus status, const std::string& file, bool& present);
    bool LoadConfig();
    bool LoadTypes();
    bool LoadNodeFile(std::string_view name, int slot, Origin origin);
    bool RegisterNodes(const Records& records, CRuntimeTable* table, Origin origin, std::string_view file,
                       std::vector<CRuntimeNode*>* chain = nullptr);
    static bool KindFits(int32_t kind, Origin origin);
    CRuntimeNode* RegisterNode(const SymbolNodeImage& image, CRuntimeTable* table, bool& isNew);
    bool ResolveType(CRuntimeNode& node);
    bool LoadPouFiles(CRuntimeNode& pou);
    bool LoadTable(CRuntimeNode& pou);
    bool LoadCode(CRuntimeNode& pou);
    bool LoadChain(CRuntimeNode& owner, int32_t recordKind, Origin origin, CRuntimeNode*& first,
                   CRuntimeTable* table = nullptr);
    bool RelocateTypes();
    void ResolveOwners();
    bool LoadStructMembers(CRuntimeType& type);
    void ResolveBasicTypes();
    bool Validate();
    bool ValidateType(const CRuntimeType& type);
    bool ValidateNesting();
    bool ValidateVariables();
    bool ValidateCode();

    // A refused project: the reason is kept, and shown in a message unless
    // the loader's rule is silence (missing files) or a message of its own (a
    // refused header).
    bool Fail(const std::string& why);
    bool FailQuietly(const std::string& why);
    void ShowMessage(const std::string& text);
    CRuntimeTable* NewTable(int32_t kind);

    std::shared_ptr<IObjectFileSource> m_source;
    std::shared_ptr<IMessageBoxSink> m_boxes;
    std::array<CRuntimeTable*, kSlotCount> m_slots{};
    std::vector<std::unique_ptr<CRuntimeTable>> m_tables;  // the slot tables, the POU and member tables
    std::vector<std::unique_ptr<CRuntimeNode>> m_nodes;    // by id; grown as ids arrive
    int32_t m_nNodeCount = 0;
    std::vector<std::unique_ptr<CRuntimeType>> m_types;    // type.o in file order
    std::unordered_map<int32_t, CRuntimeType*> m_typeById;
    std::unordered_map<const CRuntimeType*, TypeRecordImage> m_typeImages;  // for relocation and checks
    std::vector<std::unique_ptr<CRuntimeType>> m_programTypes;  // one per PROGRAM node
    std::vector<CRuntimeNode*> m_pous;                     // every POU node, in the order of loading
    BuiltinRegistrar m_builtins;
    std::string m_strError;
    bool m_bShowError = false;
};

}  // namespace plc
