#pragma once
// The 528-byte record that carries one variable's value from the runtime, the
// same layout on the wire and in the development system's value store.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plc {

enum MonitoredValueKind : uint32_t {
    kValueInteger = 0,  // SINT, INT, DINT: a signed 32-bit integer
    kValueReal = 1,     // REAL: a double
    kValueBool = 2,     // BOOL: one byte, 1 or 0
    kValueTime = 3,     // TIME: a double of milliseconds
    kValueNone = 4,     // any other type: an empty text
    kValueHexText = 5,  // BYTE, WORD, DWORD: the text "0x%X"
};

struct MonitoredValueRecord {
    static constexpr size_t kSize = 528;
    static constexpr size_t kNameSize = 256;
    static constexpr size_t kValueSize = 256;

    char name[kNameSize];  // NUL-terminated; the key of the value
    uint32_t kind;         // a MonitoredValueKind
    uint8_t reserved1[4];
    uint8_t value[kValueSize];  // little-endian number or NUL-terminated text
    uint8_t flag;               // the runtime's cell flag, carried unread
    uint8_t reserved2[7];

    // A record read from kSize wire bytes. The name and a text value end at
    // the last byte of their fields at the latest.
    static MonitoredValueRecord Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;

    // Records filled for a name (cut to 255 bytes) and a value of each form.
    static MonitoredValueRecord Integer(const std::string& name, int32_t v);
    static MonitoredValueRecord Real(const std::string& name, double v, MonitoredValueKind kind = kValueReal);
    static MonitoredValueRecord Bool(const std::string& name, bool v);
    static MonitoredValueRecord Text(const std::string& name, const std::string& text,
                                     MonitoredValueKind kind = kValueHexText);

    std::string Name() const;
    int32_t IntegerValue() const;
    double RealValue() const;
    uint8_t ByteValue() const { return value[0]; }
    std::string TextValue() const;
    // The text the development system shows: "%d", "%f", "%d" of the byte,
    // "T#%0.fms", or the text; empty for a kind it does not know.
    std::string FormatValue() const;
};

static_assert(sizeof(MonitoredValueRecord) == MonitoredValueRecord::kSize);
static_assert(offsetof(MonitoredValueRecord, kind) == 256);
static_assert(offsetof(MonitoredValueRecord, value) == 264);
static_assert(offsetof(MonitoredValueRecord, flag) == 520);

// The whole records in length bytes (a remainder is ignored).
std::vector<MonitoredValueRecord> DecodeValueRecords(const uint8_t* data, size_t length);
std::vector<uint8_t> EncodeValueRecords(const std::vector<MonitoredValueRecord>& records);

}  // namespace plc
