#pragma once
// The IO-tag mapping file "<project>.cxt": the tags of the outside automation
// core that a project uses. It is a plain sequence of 34-byte IoTagRecords;
// each is a byte copy of a record of the runtime's tag-namespace reply
// (request 7), which has the same form. The record count is the file length
// divided by 34; a remainder is ignored.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "link/RecordField.h"
#include "link/WireBytes.h"

namespace plc {

enum IoTagType : uint8_t {
    kIoTagReal = 0,
    kIoTagBool = 1,
    kIoTagString = 2,
};

enum IoTagAccess : uint8_t {
    kIoAccessNone = 0,
    kIoAccessRead = 1,       // read from the core
    kIoAccessWrite = 2,      // written to the core
    kIoAccessReadWrite = 3,
};

struct IoTagRecord {
    static constexpr size_t kSize = 34;

    // The tag's name in the core's namespace, zero behind it. A name of 32
    // bytes fills the field and has no NUL.
    char name[kRecordNameBytes] = {};
    uint8_t type = kIoTagReal;     // an IoTagType
    uint8_t access = kIoAccessNone;  // an IoTagAccess

    // The name up to its NUL, at most the 32 bytes of the field.
    std::string Name() const { return FieldText(name, sizeof name); }
    // The name cut to 32 bytes on a character boundary; false when it was cut.
    bool SetName(std::string_view text);

    static bool IsKnownType(uint8_t t) { return t <= kIoTagString; }
    static bool IsKnownAccess(uint8_t a) { return a <= kIoAccessReadWrite; }
    // Access 1 or 3: the core's value goes into the program.
    bool IsInput() const { return access == kIoAccessRead || access == kIoAccessReadWrite; }
    // Access 2 or 3: the program's value goes to the core.
    bool IsOutput() const { return access == kIoAccessWrite || access == kIoAccessReadWrite; }

    void EncodeTo(WireWriter& w) const;
    static IoTagRecord DecodeFrom(WireReader& r);
};

// "<project>.cxt", the name the development system gives the file.
std::string IoTagFileName(std::string_view projectName);

// The texts the development system shows: "REAL", "BOOL", "STRING" and
// "无", "可读", "可写", "读写" (GBK); empty for a value outside the range.
std::string IoTagTypeText(uint8_t type);
std::string IoTagAccessText(uint8_t access);

std::vector<uint8_t> EncodeIoTags(const std::vector<IoTagRecord>& records);
// Every whole record of the data, in order; the bytes are taken as they are
// (type and access unchecked: see IsKnownType and IsKnownAccess).
std::vector<IoTagRecord> DecodeIoTags(const uint8_t* data, size_t size);
inline std::vector<IoTagRecord> DecodeIoTags(const std::vector<uint8_t>& bytes) {
    return DecodeIoTags(bytes.data(), bytes.size());
}

// A larger file is refused rather than read.
inline constexpr size_t kIoTagFileLimit = 16 * 1024 * 1024;

// DecodeIoTags over the file at path. False with a reason in *error, and
// records empty, when it cannot be read or is larger than kIoTagFileLimit.
bool ReadIoTagFile(const std::filesystem::path& path, std::vector<IoTagRecord>& records, std::string* error);

}  // namespace plc
