/*
 * Builds and checks the fixed header of object files and converts the configuration records behind
 * it. A reader first gets the body from ObjectFileBody, which accepts a file by its version bytes
 * alone, and then cuts that body into records. Bodies are views into the caller's bytes, so those
 * bytes must outlive them.
 */
#include "objfile/ObjectFile.h"

#include <algorithm>

#include "platform/Bytes.h"

namespace plc {

std::string_view ObjectHeaderText(int32_t kind) {
    switch (kind) {
    case ofkNode: return "Object file of the PLC compiler: node file";
    case ofkType: return "Object file of the PLC compiler: type file";
    case ofkCode: return "Object file of the PLC compiler: code file";
    case ofkTable: return "Object file of the PLC compiler: table file";
    case ofkConfig: return "Object file of the PLC compiler: config file";
    default: return {};
    }
}

ObjectHeaderBytes EncodeObjectHeader(ObjectFileKind kind) {
    ObjectHeaderBytes header{};
    std::string_view text = ObjectHeaderText(kind);
    std::copy(text.begin(), text.end(), header.begin());  // the rest of the field stays zero
    // Writes bytes 256 to 258; byte 259 keeps the zero from the initialisation.
    std::copy(kObjectFileVersion.begin(), kObjectFileVersion.end(), header.begin() + kObjectHeaderTextSize);
    return header;
}

bool CheckObjectHeader(std::span<const uint8_t> file) {
    // Must come first, since the comparison reads up to byte 258 without a bounds check of its
    // own.
    if (file.size() < kObjectHeaderSize) return false;
    return std::equal(kObjectFileVersion.begin(), kObjectFileVersion.end(), file.begin() + kObjectHeaderTextSize);
}

bool ObjectFileBody(std::span<const uint8_t> file, std::span<const uint8_t>& body) {
    if (!CheckObjectHeader(file)) {
        body = {};
        return false;
    }
    body = file.subspan(kObjectHeaderSize);
    return true;
}

size_t WholeRecordCount(std::span<const uint8_t> body, size_t recordSize) {
    // The guard avoids a division by zero. A 20-byte body with 8-byte records gives 2.
    return recordSize ? body.size() / recordSize : 0;
}

ConfigRecordBytes EncodeConfigRecord(const ConfigRecord& record) {
    ConfigRecordBytes bytes{};
    PutLeInt32(bytes.data(), record.tag);
    PutLeInt32(bytes.data() + 4, record.value);
    return bytes;
}

bool DecodeConfigRecord(std::span<const uint8_t> record, ConfigRecord& out) {
    if (record.size() != kConfigRecordSize) return false;
    out.tag = GetLeInt32(record.data());
    out.value = GetLeInt32(record.data() + 4);
    return true;
}

std::vector<ConfigRecord> DecodeConfigRecords(std::span<const uint8_t> body) {
    // Sizing by whole records keeps each subspan below inside the body and exactly 8 bytes long,
    // so the decoding cannot fail. For 20 bytes the records start at 0 and 8, and the last 4 bytes
    // are dropped.
    std::vector<ConfigRecord> records(WholeRecordCount(body, kConfigRecordSize));
    for (size_t i = 0; i < records.size(); ++i)
        DecodeConfigRecord(body.subspan(i * kConfigRecordSize, kConfigRecordSize), records[i]);
    return records;
}

}  // namespace plc
