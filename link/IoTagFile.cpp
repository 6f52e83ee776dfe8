/*
 * Converts tag records to and from their packed form, 32 name bytes followed by type and access.
 * ReadIoTagFile loads the bytes under a size limit and passes them to DecodeIoTags, which builds
 * the records one by one; EncodeIoTags goes the other way.
 */
#include "link/IoTagFile.h"

#include <cstring>

#include "platform/Gbk.h"

namespace plc {

bool IoTagRecord::SetName(std::string_view text) {
    // A two-byte character lying across bytes 32 and 33 is dropped whole, leaving 31 bytes and a
    // false result.
    const size_t cut = GbkCutLength(text, sizeof name);
    SetNameField(name, sizeof name, text.substr(0, cut), false);
    return cut == text.size();
}

void IoTagRecord::EncodeTo(WireWriter& w) const {
    w.Bytes(name, sizeof name);
    w.U8(type);
    w.U8(access);
}

IoTagRecord IoTagRecord::DecodeFrom(WireReader& r) {
    IoTagRecord rec;
    // When the reader gives null, the name keeps its initial zeros.
    if (const uint8_t* p = r.Bytes(sizeof rec.name)) std::memcpy(rec.name, p, sizeof rec.name);
    rec.type = r.U8();
    rec.access = r.U8();
    return rec;
}

std::string IoTagFileName(std::string_view projectName) { return std::string(projectName) + ".cxt"; }

std::string IoTagTypeText(uint8_t type) {
    static const char* const kTexts[] = {"REAL", "BOOL", "STRING"};
    return IoTagRecord::IsKnownType(type) ? kTexts[type] : "";
}

std::string IoTagAccessText(uint8_t access) {
    static const char* const kTexts[] = {"无", "可读", "可写", "读写"};
    return IoTagRecord::IsKnownAccess(access) ? kTexts[access] : "";
}

std::vector<uint8_t> EncodeIoTags(const std::vector<IoTagRecord>& records) {
    WireWriter w;
    for (const IoTagRecord& rec : records) rec.EncodeTo(w);
    return w.Take();
}

std::vector<IoTagRecord> DecodeIoTags(const uint8_t* data, size_t size) {
    std::vector<IoTagRecord> records;
    records.reserve(size / IoTagRecord::kSize);
    // The remainder is cut off first, or the loop would decode a partial record: 70 bytes become
    // 68, two records.
    WireReader r(data, size - size % IoTagRecord::kSize);
    while (r.Left() > 0) records.push_back(IoTagRecord::DecodeFrom(r));
    return records;
}

bool ReadIoTagFile(const std::filesystem::path& path, std::vector<IoTagRecord>& records, std::string* error) {
    records.clear();
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, kIoTagFileLimit, bytes, error)) return false;
    records = DecodeIoTags(bytes);
    return true;
}

}  // namespace plc
