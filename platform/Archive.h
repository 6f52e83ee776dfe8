#pragma once
// The framework archive: one byte form shared by the project file, the FBD
// and ladder files and the editors' undo snapshots. Numbers are
// little-endian and unaligned; strings carry a length prefix and no
// terminator; objects carry class tags resolved through the classes the
// reader names. An archive stores into or loads from a backend:
//  - memory (CMemFile), a growable buffer, for snapshots;
//  - a file: loading reads the whole file at once; storing collects the
//    bytes and replaces the file only on Commit, so an archive dropped
//    without Commit leaves the old file as it was.
// Every read is checked against the bytes that remain, so damaged or hostile
// input raises CArchiveException and never allocates more than it holds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plc {

class CArchive;

class CArchiveException : public std::runtime_error {
public:
    enum Cause { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema, badString };
    explicit CArchiveException(Cause cause);
    Cause m_cause;
};

class CFileException : public std::runtime_error {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        diskFull = 13,
    };
    CFileException(Cause cause, std::string fileName);
    Cause m_cause;
    std::string m_strFileName;  // GBK
};

class CObject;

// What the archive knows of a serialisable class: its name (ASCII), its
// schema, whether other schemas may be loaded (versionable) and how to make
// an empty object of it.
struct CRuntimeClass {
    const char* m_lpszClassName;
    uint16_t m_wSchema;
    bool m_bVersionable;
    std::unique_ptr<CObject> (*m_pfnCreateObject)();
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const = 0;
    virtual void Serialize(CArchive& ar) = 0;
};

// The runtime class of T, named name: T must derive from CObject and be
// default-constructible.
template <class T>
constexpr CRuntimeClass MakeRuntimeClass(const char* name, uint16_t schema, bool versionable = false) {
    return CRuntimeClass{name, schema, versionable, []() -> std::unique_ptr<CObject> { return std::make_unique<T>(); }};
}

// A growable byte buffer that archives store into and load from.
class CMemFile {
public:
    CMemFile() = default;
    explicit CMemFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
    std::vector<uint8_t>& GetBytes() { return m_bytes; }
    size_t GetLength() const { return m_bytes.size(); }
    void SetLength(size_t length) { m_bytes.resize(length); }

private:
    std::vector<uint8_t> m_bytes;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // Over memory: storing appends to the buffer; loading reads it from its
    // start. The buffer must outlive the archive.
    CArchive(CMemFile& file, Mode mode);
    // Over a file (GBK path). Loading reads the whole file now and throws
    // CFileException when it cannot be read or is larger than
    // kMaxFileBytes; storing writes nothing until Commit.
    CArchive(const std::string& path, Mode mode);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    static constexpr size_t kMaxFileBytes = 64u << 20;

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

    // File store: replaces the file with everything stored, atomically;
    // throws CFileException when that fails (the old file stays). Nothing for
    // the other backends.
    void Commit();

    // Raw bytes and fixed-size numbers.
    void Write(const void* data, size_t size);
    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void Read(void* data, size_t size);
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }

    // Strings: below 255 bytes one length byte; below 0xFFFE, 0xFF and a u16;
    // else 0xFF, 0xFFFF and a u32; then the bytes.
    void WriteString(std::string_view text);
    std::string ReadString();

    // Element counts: a u16 below 0xFFFF, else 0xFFFF and a u32. Reading
    // refuses a count larger than the bytes that remain (every element of
    // our formats takes at least one byte).
    void WriteCount(uint32_t count);
    uint32_t ReadCount();

    // Objects with their class tags; every class and object written or read
    // takes the next number of the archive's running index, starting at 1.
    void WriteObject(const CObject& object);
    // Reads one object of one of the accepted classes. A class that is not
    // accepted is badClass; a null tag, an object back-reference or a class
    // index that names no class read so far is badIndex; a stored schema
    // other than the class's own is badSchema for a class that is not
    // versionable (before the object reads anything).
    std::unique_ptr<CObject> ReadObject(std::span<const CRuntimeClass* const> accepted);
    // The schema stored with the object being read.
    uint16_t GetObjectSchema() const { return m_nObjectSchema; }

    // Loading: the bytes not read yet.
    size_t GetRemaining() const { return m_data.size() - m_pos; }
    // Loading: throws endOfFile unless at least size bytes remain.
    void Require(size_t size) const;

private:
    void WriteClass(const CRuntimeClass* cls);

    Mode m_mode;
    // Storing: the bytes go here (the memory file's buffer or m_own).
    std::vector<uint8_t>* m_out = nullptr;
    // Loading: what is read, and how far.
    std::span<const uint8_t> m_data;
    size_t m_pos = 0;
    std::vector<uint8_t> m_own;
    std::string m_path;  // the file backend's path, GBK
    bool m_bFile = false;

    // Running index: 0 is the null tag, 1 the first class or object.
    uint32_t m_nMapCount = 1;
    // Storing: the index of each class written; loading: the class (or null
    // for an object) and schema of each index.
    std::vector<std::pair<const CRuntimeClass*, uint32_t>> m_storedClasses;
    struct LoadEntry {
        const CRuntimeClass* cls;
        uint16_t schema;
    };
    std::vector<LoadEntry> m_loadTable;
    uint16_t m_nObjectSchema = 0;
};

}  // namespace plc
