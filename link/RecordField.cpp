#include "link/RecordField.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace plc {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

void SetError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

}  // namespace

bool SetNameField(char* field, size_t size, std::string_view text, bool needNul) {
    std::memset(field, 0, size);
    const size_t room = needNul ? size - 1 : size;
    if (text.size() > room) return false;
    std::memcpy(field, text.data(), text.size());
    return true;
}

bool NameFieldTerminated(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

bool ReadFileBytes(const std::filesystem::path& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string* error) {
    bytes.clear();
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        SetError(error, "cannot open " + path.string());
        return false;
    }
    // Read in steps, so that a small file costs little whatever the limit.
    std::vector<uint8_t> buffer;
    uint8_t chunk[64 * 1024];
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, f.get());
        if (buffer.size() + got > maxBytes) {
            SetError(error, path.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
            return false;
        }
        buffer.insert(buffer.end(), chunk, chunk + got);
        if (got < sizeof chunk) break;
    }
    if (std::ferror(f.get())) {
        SetError(error, "cannot read " + path.string());
        return false;
    }
    bytes = std::move(buffer);
    return true;
}

}  // namespace plc
