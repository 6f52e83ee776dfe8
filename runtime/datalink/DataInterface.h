#pragma once
// The data-interface library of the outside automation core ("libLodex20.so"
// in the program folder): its two packed records and its eight functions.
// Shared by the runtime, which loads the library, and by the library itself.
//
// A "bool" result is a 32-bit value of which only the low byte counts.
// Texts handed out through an error-text slot are released with FreePChar.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/Bytes.h"

namespace plc {

inline constexpr const char* kDataInterfaceLibrary = "libLodex20.so";

enum TagDataType : uint32_t { kTagReal = 0, kTagBool = 1, kTagString = 2 };
enum TagAccess : uint32_t { kAccessNone = 0, kAccessRead = 1, kAccessWrite = 2, kAccessBoth = 3 };

#pragma pack(push, 1)

// One tag of the core's namespace, 49 bytes.
struct NamespaceRecord {
    uint32_t bindIndex;  // set by the runtime to the record's position before binding
    char name[33];       // NUL-terminated
    uint32_t itemId;     // the core's identifier of the tag
    uint32_t dataType;   // TagDataType
    uint32_t access;     // TagAccess
};

// One value read or written, 28 bytes. The value is a double for REAL, a
// u32 0 or 1 for BOOL in the first four bytes, and for STRING a pointer to a
// NUL-terminated text filling the whole eight bytes.
struct DataRecord {
    uint32_t itemId;
    double timeStamp;  // milliseconds of the tick count
    uint32_t reserved;
    uint32_t dataType;
    unsigned char value[8];

    // The library fills the value in the host's byte order.
    double RealValue() const { return LoadUnaligned<double>(value); }
    void SetReal(double v) { StoreUnaligned(value, v); }
    uint32_t BoolValue() const { return LoadUnaligned<uint32_t>(value); }
    void SetBool(uint32_t v) {
        std::memset(value, 0, sizeof value);
        StoreUnaligned(value, v);
    }
    const char* StringValue() const { return LoadUnaligned<const char*>(value); }
    void SetString(const char* p) { StoreUnaligned(value, p); }
};

#pragma pack(pop)

static_assert(sizeof(NamespaceRecord) == 49);
static_assert(offsetof(NamespaceRecord, name) == 4);
static_assert(offsetof(NamespaceRecord, itemId) == 37);
static_assert(offsetof(NamespaceRecord, dataType) == 41);
static_assert(offsetof(NamespaceRecord, access) == 45);
static_assert(sizeof(DataRecord) == 28);
static_assert(offsetof(DataRecord, timeStamp) == 4);
static_assert(offsetof(DataRecord, reserved) == 12);
static_assert(offsetof(DataRecord, dataType) == 16);
static_assert(offsetof(DataRecord, value) == 20);
static_assert(sizeof(char*) <= 8, "a STRING pointer must fit the value field");

// The library's functions.
extern "C" {
using InitProxyFn = uint32_t (*)(char** errorText);
using GetNameSpaceFn = uint32_t (*)(uint32_t* count, NamespaceRecord* records);
using BindDataFn = uint32_t (*)(uint32_t count, NamespaceRecord** records, uint8_t* results);
using RequestAllDataFn = void (*)();
using OnDataReadFn = uint32_t (*)(uint32_t* count, DataRecord* records, char** errorText);
using OnDataWriteFn = uint32_t (*)(uint32_t count, DataRecord* records, char** errorText);
using FreePCharFn = void (*)(char* text);
using CloseProxyFn = void (*)();
}

inline bool LibraryBool(uint32_t result) { return (result & 0xFF) != 0; }

}  // namespace plc
