#pragma once
// The simulated core's tag namespace file (GBK text), one tag a line:
//
//     NAME TYPE ACCESS [initial value]
//
// TYPE is REAL, BOOL or STRING; ACCESS is none, read, write or both (or 0 to
// 3: read means the runtime reads the tag from the core, write that it writes
// it to the core). The initial value is the rest of the line (a STRING may
// hold spaces); without one a tag starts at 0, FALSE or the empty text.
// Empty lines and lines starting with '#' are skipped.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plc::simcore {

inline constexpr size_t kMaxTagNameBytes = 32;
inline constexpr size_t kMaxTags = 4096;
inline constexpr uint32_t kFirstItemId = 101;

struct TagValue {
    double real = 0.0;
    bool boolean = false;
    std::string text;
};

struct SimTag {
    std::string name;
    uint32_t type = 0;    // 0 REAL, 1 BOOL, 2 STRING
    uint32_t access = 0;  // 0 none, 1 read, 2 write, 3 both
    uint32_t itemId = 0;  // kFirstItemId + position
    TagValue value;
};

// Parses a value text for a tag type: REAL a whole decimal number, BOOL
// TRUE/FALSE/1/0 (any case), STRING any text. Nothing when it does not parse.
std::optional<TagValue> ParseTagValue(uint32_t type, std::string_view text);
// The value as the core shows it: REAL shortest decimal, BOOL TRUE/FALSE.
std::string FormatTagValue(uint32_t type, const TagValue& value);
const char* TypeName(uint32_t type);
const char* AccessName(uint32_t access);

// Parses the text of a tag file; nothing with "line N: reason" in *error.
std::optional<std::vector<SimTag>> ParseTagFile(std::string_view text, std::string* error);
std::optional<std::vector<SimTag>> LoadTagFile(const std::filesystem::path& file, std::string* error);

}  // namespace plc::simcore
