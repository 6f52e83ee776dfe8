/*
 * Writes the tables, type records, POU code and id counts of a compile as separate files into one
 * output folder. SetOutputDir has to succeed first; WriteTables and WriteConfig then create the
 * files through BeginFile and EndFile. Records bring their own files along: a POU's node first
 * writes that POU's files and a structure's record its member file, so an outer file can stay open
 * while inner ones are written. The first failure is reported once, removes the files created so
 * far and makes later writes answer false until SetOutputDir is called again.
 */
#include "compiler/ObjectFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>

#include "compiler/CompilerErrors.h"
#include "compiler/CompilerState.h"
#include "objfile/RecordCodec.h"
#include "compiler/SymbolNode.h"
#include "compiler/SymbolTable.h"
#include "compiler/TypeRecord.h"
#include "platform/CaseInsensitive.h"
#include "platform/DirectoryContents.h"
#include "platform/FileIo.h"

namespace plc {
namespace {

// Slots of the scope stack whose tables the node files list.
constexpr int32_t kGlobalsSlot = 2;
constexpr int32_t kConstantsSlot = 3;
constexpr int32_t kTypesSlot = 4;
constexpr int32_t kProgramsSlot = 7;

// A file on disk, written through a buffer of its own.
class DiskStream : public IObjectFileStream {
public:
    explicit DiskStream(std::unique_ptr<CFileOutput> file) : m_file(std::move(file)) {}

    // True may mean only that the bytes are buffered, so a disk error can first show at a later
    // Write or at Close. Callers have to check both answers.
    bool Write(std::span<const uint8_t> bytes) override {
        if (!m_file->IsOpen()) return false;
        m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
        return m_buffer.size() < kFlushSize || Flush();
    }

    bool Close() override {
        if (!m_file->IsOpen()) return false;
        bool ok = Flush();
        // Close stands in front of ok so that the file is closed even when the flush failed.
        return m_file->Close() && ok;
    }

private:
    static constexpr size_t kFlushSize = 64 * 1024;

    bool Flush() {
        // m_bLost is not set back: once a block is lost, each later Flush answers false even if
        // its own write succeeds. The buffer is emptied either way, so a lost block is not tried
        // again.
        if (!m_file->Write(m_buffer.data(), m_buffer.size())) m_bLost = true;
        m_buffer.clear();
        return !m_bLost;
    }

    std::unique_ptr<CFileOutput> m_file;
    bool m_bLost = false;  // a write failed: the file misses bytes
    std::vector<uint8_t> m_buffer;
};

class DiskOutput : public IObjectFileOutput {
public:
    // A refused open and a lack of memory both come back as nullptr, which BeginFile turns into
    // error 5.
    std::unique_ptr<IObjectFileStream> Create(const std::string& path) override {
        try {
            auto file = std::make_unique<CFileOutput>();
            if (!file->Open(path, FileLinks::kRefuse)) return nullptr;
            return std::make_unique<DiskStream>(std::move(file));
        } catch (const std::bad_alloc&) {
            return nullptr;  // the file, if opened, closes with it
        }
    }
    void Remove(const std::string& path) override { ::unlink(path.c_str()); }
};

// A POU or structure name that can stand as the start of a file name in the
// output folder: never a path of its own.
bool IsFileNameSafe(const std::string& name) {
    // A "/" would lead into another folder, and a zero byte would end the path early in the system
    // calls, which take C strings.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Calls visit for every node that goes into a node file: the nodes of the
// four tables, the members of structure type names, and the chains and
// tables of every POU among them, each once.
template <class Visit>
void ForEachWrittenNode(Visit&& visit) {
    std::unordered_set<const CSymbolNode*> seen;
    std::vector<const CSymbolNode*> pending;
    // Nodes are marked when they are queued, not when they are visited. A node reached through
    // both a chain and a table is therefore visited once, and references that lead back to a node
    // cannot keep the loop running.
    auto add = [&](const CSymbolNode* node) {
        if (node && seen.insert(node).second) pending.push_back(node);
    };
    for (int32_t slot : {kTypesSlot, kGlobalsSlot, kConstantsSlot, kProgramsSlot})
        if (const CSymbolTable* table = GetScopeTable(slot)) table->ForEachPreOrder([&](const CSymbolNode& n) { add(&n); });
    while (!pending.empty()) {
        const CSymbolNode* node = pending.back();
        pending.pop_back();
        visit(*node);
        for (const CSymbolNode* m : NodeChain(node->m_pFirstMember)) add(m);
        if (!node->IsPou()) continue;
        for (const CSymbolNode* p : NodeChain(node->m_pFirstParam)) add(p);
        for (const CSymbolNode* l : NodeChain(node->m_pFirstLocal)) add(l);
        if (node->m_pPouTable) node->m_pPouTable->ForEachPreOrder([&](const CSymbolNode& n) { add(&n); });
    }
}

// The type file takes no error records and none with a negative id; a null pointer is refused too,
// so callers can pass a node's type unchecked.
bool IsWritable(const CTypeRecord* type) { return type && !type->IsError() && type->m_nId >= 0; }

}  // namespace

IObjectFileOutput& DiskObjectFileOutput() {
    static DiskOutput output;
    return output;
}

// The writer keeps a reference and does not own the output, so an output passed in must outlive
// it.
CObjectFileWriter::CObjectFileWriter(IObjectFileOutput* output)
    : m_output(output ? *output : DiskObjectFileOutput()) {}

// The old state is cleared before anything can fail, and the folder is stored only at the very
// end. After a false answer m_strOutputDir is therefore empty, and WriteTables and WriteConfig
// fail instead of writing into the previous folder.
bool CObjectFileWriter::SetOutputDir(const std::string& path) {
    m_strOutputDir.clear();
    m_created.clear();
    m_createdNames.clear();
    m_bFailed = false;
    std::optional<std::string> checked = FolderPathWithoutTrailingSlash(path);
    if (!checked) return false;

    std::string folder = ResolveFixedLastComponent(*checked, "Bin").native();
    struct stat st {};
    // lstat does not follow a link, so a link named like the folder is refused and the contents of
    // its target are not deleted. A folder is created only when lstat reports that nothing is
    // there.
    if (::lstat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return false;  // a file, or a link (to a folder or not)
        if (!DeleteDirectoryContents(folder)) return false;
    } else if (errno != ENOENT || ::mkdir(folder.c_str(), 0755) != 0) {
        return false;  // mkdir fails with ENOENT when the parent is missing too
    }
    m_strOutputDir = folder;
    return true;
}

std::string CObjectFileWriter::PathOf(const std::string& name) const {
    if (!m_strOutputDir.empty() && m_strOutputDir.back() == '/') return m_strOutputDir + name;
    return m_strOutputDir + "/" + name;
}

// Always answers false, so that callers can return its result directly. Only the first call
// reports and removes; a failure that passes up through several open files thus gives one message,
// with the name of the file where it began.
bool CObjectFileWriter::Fail(const std::string& name) {
    if (m_bFailed) return false;
    m_bFailed = true;
    ReportErrorCode(5);
    OutputError(" %s\n", name.c_str());
    // Some of these files may still be open, such as the node file whose POU was being written.
    // Unlinking takes away the name, and EndFile still closes the stream later.
    for (const std::string& path : m_created) m_output.Remove(path);
    m_created.clear();
    return false;
}

void CObjectFileWriter::FailIn(const IObjectFileStream& file) {
    // Streams know no names, so the name for the message comes from m_openFiles. A stream without
    // an entry there is reported with an empty name.
    auto it = m_openFiles.find(&file);
    Fail(it != m_openFiles.end() ? it->second : std::string());
}

std::unique_ptr<IObjectFileStream> CObjectFileWriter::BeginFile(const std::string& name, ObjectFileKind kind) {
    if (m_bFailed) return nullptr;
    if (m_strOutputDir.empty() || !IsFileNameSafe(name)) {
        Fail(name);
        return nullptr;
    }
    std::string path = PathOf(name);
    // Two POUs of one name would overwrite each other's files.
    if (!m_createdNames.insert(name).second) {
        Fail(name);
        return nullptr;
    }
    std::unique_ptr<IObjectFileStream> file = m_output.Create(path);
    if (!file) {
        Fail(name);
        return nullptr;
    }
    // Listed only after Create succeeded, so that Fail does not remove a path this writer failed
    // to create. The stream's name has to be entered before the header is written, because a
    // failing header write looks it up through FailIn.
    m_created.push_back(path);
    m_openFiles[file.get()] = name;
    if (!WriteHeader(*file, kind)) {
        // The stream is destroyed on return and a later one may get the same address, so its entry
        // must not stay behind.
        m_openFiles.erase(file.get());
        return nullptr;
    }
    return file;
}

// Takes over the stream and closes it in every case, also after a failure elsewhere. A failed
// close counts as a failed file, since buffered bytes may be lost only then.
bool CObjectFileWriter::EndFile(std::unique_ptr<IObjectFileStream> file, const std::string& name) {
    m_openFiles.erase(file.get());
    bool closed = file->Close();
    if (m_bFailed) return false;  // something inside failed already; its files are gone
    return closed || Fail(name);
}

bool CObjectFileWriter::Write(IObjectFileStream& file, std::span<const uint8_t> bytes) {
    if (m_bFailed) return false;
    if (file.Write(bytes)) return true;
    FailIn(file);
    return false;
}

bool CObjectFileWriter::WriteHeader(IObjectFileStream& file, ObjectFileKind kind) {
    ObjectHeaderBytes header = EncodeObjectHeader(kind);
    return Write(file, header);
}

bool CObjectFileWriter::WriteNodeRecord(IObjectFileStream& file, const CSymbolNode& node) {
    if (m_bFailed) return false;
    // The node is entered in the set before its files are written, so a POU met again inside its
    // own chains or table does not start them a second time. This happens before the node's own
    // record is encoded, and a failure in the POU's files keeps that record from being written.
    if (node.IsPou() && m_pouFilesWritten.insert(&node).second && !WritePouFiles(node)) return false;
    NodeRecordBytes bytes{};
    if (!EncodeNodeRecord(node.ToImage(), bytes)) {
        FailIn(file);
        return false;
    }
    return Write(file, bytes);
}

bool CObjectFileWriter::WriteTypeRecord(IObjectFileStream& file, const CTypeRecord& record) {
    if (m_bFailed) return false;
    // Several type names can share one record; the set lets its member file be written only once.
    // Without an owner there is no name for the file, so such a structure gets its record alone.
    if (record.m_nForm == tfStructure && record.m_pOwner && m_structFilesWritten.insert(&record).second &&
        !WriteStructFile(record))
        return false;
    return Write(file, EncodeTypeRecord(record.ToImage()));
}

// A node file: the table's nodes in pre-order, or the chain in order.
bool CObjectFileWriter::WriteNodeFile(const std::string& name, ObjectFileKind kind, const CSymbolTable* table,
                                      const CSymbolNode* chain) {
    std::unique_ptr<IObjectFileStream> file = BeginFile(name, kind);
    if (!file) return false;
    bool ok = true;
    if (table) {
        // The walk has no way to stop early, so ok turns the remaining visits into no-ops after a
        // failure.
        table->ForEachPreOrder([&](const CSymbolNode& node) { ok = ok && WriteNodeRecord(*file, node); });
    } else {
        for (const CSymbolNode* node : NodeChain(const_cast<CSymbolNode*>(chain)))
            if (!(ok = WriteNodeRecord(*file, *node))) break;
    }
    // EndFile stands first so that the file is closed and its entry dropped even when ok is
    // already false.
    return EndFile(std::move(file), name) && ok;
}

// A part with no content gets no file: a POU without parameters and code leaves at most its local
// and table files. The first part that fails ends the method.
bool CObjectFileWriter::WritePouFiles(const CSymbolNode& pou) {
    const std::string& name = pou.m_strName;
    if (pou.m_pFirstLocal && !WriteNodeFile(name + std::string(kLocalFileEnding), ofkNode, nullptr, pou.m_pFirstLocal))
        return false;
    if (pou.m_pFirstParam && !WriteNodeFile(name + std::string(kParamFileEnding), ofkNode, nullptr, pou.m_pFirstParam))
        return false;
    if (pou.m_pPouTable && !pou.m_pPouTable->IsEmpty() &&
        !WriteNodeFile(name + std::string(kTableFileEnding), ofkTable, pou.m_pPouTable.get(), nullptr))
        return false;
    if (pou.CodeLength() > 0) {
        std::string codeName = name + std::string(kCodeFileEnding);
        std::unique_ptr<IObjectFileStream> file = BeginFile(codeName, ofkCode);
        if (!file) return false;
        bool ok = Write(*file, pou.m_code);
        return EndFile(std::move(file), codeName) && ok;
    }
    return true;
}

// Needs a record with an owner, which WriteTypeRecord has checked. An owner without members gives
// a file that holds only the header.
bool CObjectFileWriter::WriteStructFile(const CTypeRecord& record) {
    const CSymbolNode& owner = *record.m_pOwner;
    return WriteNodeFile(owner.m_strName + std::string(kStructFileEnding), ofkNode, nullptr, owner.m_pFirstMember);
}

// Every record that some written node or record refers to but no name of
// the types table holds: the index subranges and inner dimensions of arrays,
// subrange types of variables, the records of programs. By id.
std::vector<const CTypeRecord*> CObjectFileWriter::AnonymousTypes(
    const std::unordered_set<const CTypeRecord*>& named) const {
    std::unordered_set<const CTypeRecord*> seen;
    std::vector<const CTypeRecord*> pending;
    auto add = [&](const CTypeRecord* type) {
        if (IsWritable(type) && seen.insert(type).second) pending.push_back(type);
    };
    ForEachWrittenNode([&](const CSymbolNode& node) {
        add(node.m_pType);
        // The result type is followed for functions only.
        if (node.m_nKind == nkFunction) add(node.m_pResultType);
    });
    std::vector<const CTypeRecord*> anonymous;
    while (!pending.empty()) {
        const CTypeRecord* type = pending.back();
        pending.pop_back();
        // Named records are left out of the result but still followed, because a named array can
        // refer to an index subrange that has no name.
        if (!named.contains(type)) anonymous.push_back(type);
        if (type->m_nForm == tfSubrange) add(type->m_pBaseType);
        if (type->m_nForm == tfArray) {
            add(type->m_pElementType);
            add(type->m_pIndexType);
        }
    }
    // The stack yields records in an order that depends on the walk; sorting by id makes the file
    // independent of it.
    std::sort(anonymous.begin(), anonymous.end(),
              [](const CTypeRecord* a, const CTypeRecord* b) { return a->m_nId < b->m_nId; });
    return anonymous;
}

bool CObjectFileWriter::WriteTypeFile(const CSymbolTable& types) {
    std::string name(kTypeFileName);
    std::unique_ptr<IObjectFileStream> file = BeginFile(name, ofkType);
    if (!file) return false;
    bool ok = true;
    std::unordered_set<const CTypeRecord*> named;
    types.ForEachPreOrder([&](const CSymbolNode& node) {
        if (!ok || !IsWritable(node.m_pType)) return;
        // Remembers what the type file already holds, so that AnonymousTypes does not return it
        // again below.
        named.insert(node.m_pType);
        ok = WriteTypeRecord(*file, *node.m_pType);
    });
    if (ok) {
        for (const CTypeRecord* type : AnonymousTypes(named))
            if (!(ok = WriteTypeRecord(*file, *type))) break;
    }
    return EndFile(std::move(file), name) && ok;
}

bool CObjectFileWriter::WriteTables() {
    if (m_bFailed) return false;
    if (m_strOutputDir.empty()) return Fail(std::string(kTypeFileName));
    // A second call has to write everything anew. With the old entries kept, POU and structure
    // files would be skipped, and the repeated names would be refused by BeginFile as duplicates.
    m_pouFilesWritten.clear();
    m_structFilesWritten.clear();
    m_createdNames.clear();
    // An empty slot is no failure; its files are simply not written.
    if (const CSymbolTable* types = GetScopeTable(kTypesSlot)) {
        if (!WriteTypeFile(*types)) return false;
        if (!WriteNodeFile(std::string(kTypeNodeFileName), ofkNode, types, nullptr)) return false;
    }
    const struct {
        int32_t slot;
        std::string_view name;
    } nodeFiles[] = {{kGlobalsSlot, kGlobalNodeFileName},
                     {kConstantsSlot, kConstNodeFileName},
                     {kProgramsSlot, kProgramNodeFileName}};
    for (const auto& f : nodeFiles)
        if (const CSymbolTable* table = GetScopeTable(f.slot))
            if (!WriteNodeFile(std::string(f.name), ofkNode, table, nullptr)) return false;
    return true;
}

bool CObjectFileWriter::WriteConfig() {
    if (m_bFailed) return false;
    std::string name(kConfigFileName);
    if (m_strOutputDir.empty()) return Fail(name);
    m_createdNames.erase(name);  // a second call replaces the file
    std::unique_ptr<IObjectFileStream> file = BeginFile(name, ofkConfig);
    if (!file) return false;
    // The counts are read at the time of the call, so this belongs after the compile has taken its
    // last id and before UseIdCounters or Reset. With ids 0, 1 and 2 issued the count is 3.
    const CIdCounters& counters = CompilerState::Instance().IdCounters();
    bool ok = Write(*file, EncodeConfigRecord({ctSymbolCount, counters.m_nNextSymbolId})) &&
              Write(*file, EncodeConfigRecord({ctTypeCount, counters.m_nTypeCount}));
    return EndFile(std::move(file), name) && ok;
}

}  // namespace plc
