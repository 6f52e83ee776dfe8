/*
 * Stores and loads the archive's byte form. Storing funnels through Write into one vector; loading
 * goes through Require and a read position over one span. A file archive works on its own buffer,
 * filled by the constructor when loading and written out by Commit when storing. Objects and their
 * classes share a running number that both directions must advance in the same order, since a
 * later object names its class by that number.
 */
#include "platform/Archive.h"

#include <cstring>

#include "platform/ArchiveFile.h"
#include "platform/Bytes.h"
#include "platform/FileSystem.h"

namespace plc {

namespace {

constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr size_t kMaxClassName = 64;

const char* ArchiveCauseText(CArchiveException::Cause cause) {
    switch (cause) {
        case CArchiveException::none: return "no archive error";
        case CArchiveException::genericException: return "archive error";
        case CArchiveException::readOnly: return "archive is loading";
        case CArchiveException::endOfFile: return "archive ends early";
        case CArchiveException::writeOnly: return "archive is storing";
        case CArchiveException::badIndex: return "archive holds a bad object index";
        case CArchiveException::badClass: return "archive holds an unknown class";
        case CArchiveException::badSchema: return "archive holds a class of another schema";
        case CArchiveException::badString: return "archive holds a bad string length";
    }
    return "archive error";
}

}  // namespace

CArchiveException::CArchiveException(Cause cause) : std::runtime_error(ArchiveCauseText(cause)), m_cause(cause) {}

CFileException::CFileException(Cause cause, std::string fileName)
    : std::runtime_error("file error"), m_cause(cause), m_strFileName(std::move(fileName)) {}

// Storing keeps a pointer to the caller's vector and appends after what it already holds. Loading
// keeps a span over it, so the buffer must not be resized while the archive reads.
CArchive::CArchive(CMemFile& file, Mode mode) : m_mode(mode) {
    if (mode == store)
        m_out = &file.GetBytes();
    else
        m_data = file.GetBytes();
}

CArchive::CArchive(const std::string& path, Mode mode) : m_mode(mode), m_path(path), m_bFile(true) {
    if (mode == store) {
        m_out = &m_own;
    } else {
        if (FileFaultFails(kFileOpRead, path)) throw CFileException(CFileException::genericException, path);
        m_own = ReadArchiveFile(path, kMaxFileBytes);
        m_data = m_own;
    }
}

CArchive::~CArchive() = default;

// The destructor does not call this. m_own is not cleared, so a second Commit writes the whole
// content again, with anything stored in between.
void CArchive::Commit() {
    if (m_bFile && m_mode == store && !WriteFileAtomic(m_path, m_own))
        throw CFileException(CFileException::genericException, m_path);
}

void CArchive::Write(const void* data, size_t size) {
    if (m_mode != store) throw CArchiveException(CArchiveException::readOnly);
    const auto* p = static_cast<const uint8_t*>(data);
    m_out->insert(m_out->end(), p, p + size);
}

void CArchive::WriteU8(uint8_t v) { Write(&v, 1); }

void CArchive::WriteU16(uint16_t v) {
    uint8_t b[2];
    PutLe16(b, v);
    Write(b, 2);
}

void CArchive::WriteU32(uint32_t v) {
    uint8_t b[4];
    PutLe32(b, v);
    Write(b, 4);
}

void CArchive::Require(size_t size) const {
    if (m_mode != load) throw CArchiveException(CArchiveException::writeOnly);
    // Compares with the remainder instead of adding size to m_pos, a sum that could wrap for a
    // huge length.
    if (size > GetRemaining()) throw CArchiveException(CArchiveException::endOfFile);
}

void CArchive::Read(void* data, size_t size) {
    Require(size);
    // An empty archive's span may have a null data pointer, which memcpy must not be given even
    // for zero bytes.
    if (size) std::memcpy(data, m_data.data() + m_pos, size);
    m_pos += size;
}

uint8_t CArchive::ReadU8() {
    uint8_t b;
    Read(&b, 1);
    return b;
}

uint16_t CArchive::ReadU16() {
    uint8_t b[2];
    Read(b, 2);
    return GetLe16(b);
}

uint32_t CArchive::ReadU32() {
    uint8_t b[4];
    Read(b, 4);
    return GetLe32(b);
}

void CArchive::WriteString(std::string_view text) {
    size_t len = text.size();
    // A length of 300 is written as FF 2C 01. The 16-bit form stops short of 0xFFFE, a value
    // ReadString refuses there, so lengths 0xFFFE and 0xFFFF take the 32-bit form.
    if (len < 0xFF) {
        WriteU8(static_cast<uint8_t>(len));
    } else if (len < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(static_cast<uint16_t>(len));
    } else {
        if (len > 0xFFFFFFFFu) throw CArchiveException(CArchiveException::badString);
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<uint32_t>(len));
    }
    Write(text.data(), len);
}

std::string CArchive::ReadString() {
    size_t len = ReadU8();
    if (len == 0xFF) {
        uint16_t w = ReadU16();
        if (w == 0xFFFE) throw CArchiveException(CArchiveException::badString);
        len = w == 0xFFFF ? ReadU32() : w;
    }
    Require(len);
    std::string text(reinterpret_cast<const char*>(m_data.data() + m_pos), len);
    m_pos += len;
    return text;
}

void CArchive::WriteCount(uint32_t count) {
    if (count < 0xFFFF) {
        WriteU16(static_cast<uint16_t>(count));
    } else {
        WriteU16(0xFFFF);
        WriteU32(count);
    }
}

uint32_t CArchive::ReadCount() {
    uint32_t count = ReadU16();
    if (count == 0xFFFF) count = ReadU32();
    Require(count);
    return count;
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
    // Classes are matched by address, so a class needs one CRuntimeClass object; two with the same
    // name would be written as two classes.
    for (const auto& [known, index] : m_storedClasses) {
        if (known != cls) continue;
        // 0x8000 | 0x7FFF would be 0xFFFF, the new-class tag, so from index 0x7FFF on the 32-bit
        // form is used. Index 1 gives the tag 0x8001.
        if (index < kBigObjectTag) {
            WriteU16(static_cast<uint16_t>(kClassTag | index));
        } else {
            WriteU16(kBigObjectTag);
            WriteU32(kBigClassTag | index);
        }
        return;
    }
    size_t nameLen = std::strlen(cls->m_lpszClassName);
    WriteU16(kNewClassTag);
    WriteU16(cls->m_wSchema);
    WriteU16(static_cast<uint16_t>(nameLen));
    Write(cls->m_lpszClassName, nameLen);
    m_storedClasses.emplace_back(cls, m_nMapCount++);
}

// For two objects of one class in a fresh archive, with nothing nested, the class takes 1 and the
// objects 2 and 3; the second object's tag is 0x8001. The count rises before Serialize because
// nested objects take the numbers that follow.
void CArchive::WriteObject(const CObject& object) {
    WriteClass(object.GetRuntimeClass());
    ++m_nMapCount;  // the object's own number
    const_cast<CObject&>(object).Serialize(*this);
}

std::unique_ptr<CObject> CArchive::ReadObject(std::span<const CRuntimeClass* const> accepted) {
    uint16_t tag = ReadU16();
    const CRuntimeClass* cls = nullptr;
    uint16_t schema = 0;
    if (tag == kNewClassTag) {
        schema = ReadU16();
        uint16_t nameLen = ReadU16();
        if (nameLen == 0 || nameLen > kMaxClassName) throw CArchiveException(CArchiveException::badClass);
        std::string name(nameLen, '\0');
        Read(name.data(), nameLen);
        for (char c : name)
            if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E)
                throw CArchiveException(CArchiveException::badClass);
        for (const CRuntimeClass* candidate : accepted)
            if (candidate && name == candidate->m_lpszClassName) cls = candidate;
        if (!cls) throw CArchiveException(CArchiveException::badClass);
        if (!cls->m_bVersionable && schema != cls->m_wSchema) throw CArchiveException(CArchiveException::badSchema);
        m_loadTable.push_back({cls, schema});
        ++m_nMapCount;
    } else {
        // Widens a 16-bit tag to the 32-bit layout by moving its class bit to the top: 0x8001
        // becomes 0x80000001, index 1.
        uint32_t objTag = tag == kBigObjectTag ? ReadU32()
                                               : ((static_cast<uint32_t>(tag & kClassTag) << 16) | (tag & 0x7FFFu));
        // A null tag or a reference to an object read before: no format of
        // ours writes them.
        if (tag == kNullTag || !(objTag & kBigClassTag)) throw CArchiveException(CArchiveException::badIndex);
        uint32_t index = objTag & ~kBigClassTag;
        if (index == 0 || index >= m_nMapCount) throw CArchiveException(CArchiveException::badIndex);
        // Number 0 is the null tag, so the entry for index 1 sits at position 0. An entry without
        // a class marks a number taken by an object.
        const LoadEntry& entry = m_loadTable[index - 1];
        if (!entry.cls) throw CArchiveException(CArchiveException::badIndex);
        cls = entry.cls;
        schema = entry.schema;
        bool known = false;
        // A class met earlier may have been accepted by another call, so it is checked against
        // this call's list too. Its schema was checked when the class was introduced.
        for (const CRuntimeClass* candidate : accepted) known = known || candidate == cls;
        if (!known) throw CArchiveException(CArchiveException::badClass);
    }
    // The object's own number, before its contents (which may hold objects).
    m_loadTable.push_back({nullptr, 0});
    ++m_nMapCount;
    std::unique_ptr<CObject> object = cls->m_pfnCreateObject();
    // A nested ReadObject replaces this value and does not restore it, so a Serialize that needs
    // its schema must ask for it before reading nested objects.
    m_nObjectSchema = schema;
    object->Serialize(*this);
    return object;
}

}  // namespace plc
