/*
 * Builds, converts and reads fixed-size value records, working straight on the struct's bytes. The
 * factories start from one zeroed record with its name and kind set, then fill only the value
 * field; Encode and Decode copy the whole struct and pass the kind separately through the wire
 * helpers. The typed readers do not check the kind, so a caller must pick the matching one, as
 * FormatValue does by its switch.
 */
#include "link/MonitoredValueRecord.h"

#include <cstdio>
#include <cstring>

#include "link/WireBytes.h"
#include "platform/Bytes.h"
#include "platform/Gbk.h"

namespace plc {
namespace {

// Zeroing the record first is what terminates the strings: at most 255 bytes are copied into a
// 256-byte field, so a NUL remains.
MonitoredValueRecord Named(const std::string& name, MonitoredValueKind kind) {
    MonitoredValueRecord r{};
    std::string cut = GbkTruncate(name, MonitoredValueRecord::kNameSize - 1);
    std::memcpy(r.name, cut.data(), cut.size());
    r.kind = kind;
    return r;
}

}  // namespace

MonitoredValueRecord MonitoredValueRecord::Decode(const uint8_t* bytes) {
    MonitoredValueRecord r;
    std::memcpy(&r, bytes, kSize);
    // The plain copy leaves the kind as it lay on the wire, so it is read again from the same four
    // bytes by the wire reader.
    WireReader kind(bytes + offsetof(MonitoredValueRecord, kind), 4);
    r.kind = kind.U32();
    r.name[kNameSize - 1] = '\0';
    // Harmless for numbers too: they take up at most the first 8 bytes, so byte 255 is not part of
    // them.
    r.value[kValueSize - 1] = 0;
    return r;
}

void MonitoredValueRecord::Encode(uint8_t* bytes) const {
    std::memcpy(bytes, this, kSize);
    WireWriter w;
    w.U32(kind);
    std::memcpy(bytes + offsetof(MonitoredValueRecord, kind), w.Take().data(), 4);
}

MonitoredValueRecord MonitoredValueRecord::Integer(const std::string& name, int32_t v) {
    MonitoredValueRecord r = Named(name, kValueInteger);
    WireWriter w;
    w.I32(v);
    std::memcpy(r.value, w.Take().data(), 4);
    return r;
}

MonitoredValueRecord MonitoredValueRecord::Real(const std::string& name, double v, MonitoredValueKind kind) {
    MonitoredValueRecord r = Named(name, kind);
    PutLeDouble(r.value, v);
    return r;
}

MonitoredValueRecord MonitoredValueRecord::Bool(const std::string& name, bool v) {
    MonitoredValueRecord r = Named(name, kValueBool);
    r.value[0] = v ? 1 : 0;
    return r;
}

MonitoredValueRecord MonitoredValueRecord::Text(const std::string& name, const std::string& text,
                                                MonitoredValueKind kind) {
    MonitoredValueRecord r = Named(name, kind);
    std::string cut = GbkTruncate(text, kValueSize - 1);
    std::memcpy(r.value, cut.data(), cut.size());
    return r;
}

std::string MonitoredValueRecord::Name() const { return FieldText(name, kNameSize); }

int32_t MonitoredValueRecord::IntegerValue() const {
    WireReader r(value, 4);
    return r.I32();
}

double MonitoredValueRecord::RealValue() const {
    return GetLeDouble(value);
}

std::string MonitoredValueRecord::TextValue() const {
    return FieldText(reinterpret_cast<const char*>(value), kValueSize);
}

// The buffer holds the longest %f text of a double: a sign, 309 digits, the point and 6 decimals,
// 317 characters. A TIME of 1500.0 gives "T#1500ms", because "%0.f" prints no decimals.
std::string MonitoredValueRecord::FormatValue() const {
    char text[400];
    switch (kind) {
    case kValueInteger:
        std::snprintf(text, sizeof text, "%d", IntegerValue());
        return text;
    case kValueReal:
        std::snprintf(text, sizeof text, "%f", RealValue());
        return text;
    case kValueBool:
        std::snprintf(text, sizeof text, "%d", ByteValue());
        return text;
    case kValueTime:
        std::snprintf(text, sizeof text, "T#%0.fms", RealValue());
        return text;
    case kValueNone:
    case kValueHexText:
        return TextValue();
    default:
        return {};
    }
}

std::vector<MonitoredValueRecord> DecodeValueRecords(const uint8_t* data, size_t length) {
    std::vector<MonitoredValueRecord> records;
    records.reserve(length / MonitoredValueRecord::kSize);
    // With 1100 bytes, records are read at 0 and 528; the next would end at 1584, so the last 44
    // bytes are left.
    for (size_t at = 0; at + MonitoredValueRecord::kSize <= length; at += MonitoredValueRecord::kSize)
        records.push_back(MonitoredValueRecord::Decode(data + at));
    return records;
}

std::vector<uint8_t> EncodeValueRecords(const std::vector<MonitoredValueRecord>& records) {
    std::vector<uint8_t> bytes(records.size() * MonitoredValueRecord::kSize);
    for (size_t i = 0; i < records.size(); ++i) records[i].Encode(bytes.data() + i * MonitoredValueRecord::kSize);
    return bytes;
}

}  // namespace plc
