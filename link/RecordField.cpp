/*
 * Fills fixed-size name fields and loads size-limited files, answering false on failure; only the
 * file read also gives a reason, and only to a caller that passed a string.
 */
#include "link/RecordField.h"

#include <cstring>

#include "platform/FileIo.h"

namespace plc {
namespace {

void SetError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

}  // namespace

bool SetNameField(char* field, size_t size, std::string_view text, bool needNul) {
    std::memset(field, 0, size);
    // A 32-byte field holds 31 bytes of text with needNul, 32 without. With needNul, size must be
    // at least 1, or the subtraction wraps.
    const size_t room = needNul ? size - 1 : size;
    if (text.size() > room) return false;
    std::memcpy(field, text.data(), text.size());
    return true;
}

bool NameFieldTerminated(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

bool ReadFileBytes(const std::filesystem::path& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string* error) {
    // Emptied before the read, so no failure branch leaves bytes of an earlier call behind.
    bytes.clear();
    FileReadResult read = ReadFileBounded(path, maxBytes, FileLinks::kFollow);
    switch (read.status) {
    case FileReadResult::Status::kRead:
        bytes = std::move(read.bytes);
        return true;
    case FileReadResult::Status::kCannotOpen:
        SetError(error, "cannot open " + path.string());
        return false;
    case FileReadResult::Status::kTooLarge:
        SetError(error, path.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
        return false;
    default:
        SetError(error, "cannot read " + path.string());
        return false;
    }
}

}  // namespace plc
