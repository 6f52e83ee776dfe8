#pragma once
// Pieces shared by the fixed-layout project files that cross from the
// development system to the runtime (task configuration, IO-tag mapping):
// the name fields of their records and a bounded read of a whole file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plc {

// The size of every name field of these records.
inline constexpr size_t kRecordNameBytes = 32;

// Fills field with text and zeroes every byte behind it. With needNul the
// text must leave room for its terminator (at most size - 1 bytes), else it
// may fill the whole field. False, and the field all zero, when it does not fit.
bool SetNameField(char* field, size_t size, std::string_view text, bool needNul);

// True when the field holds a NUL within its size.
bool NameFieldTerminated(const char* field, size_t size);

// Reads the whole file into bytes. False with a reason in *error when it
// cannot be opened or read, or is larger than maxBytes (then nothing is read).
bool ReadFileBytes(const std::filesystem::path& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string* error);

}  // namespace plc
