/*
 * Looks up directory entries whose fixed part may differ from the wanted name in ASCII case.
 * Lookups go through one scan of the folder listing in FindFixedEnding, which compares with
 * EqualsIgnoringCase, and the two resolving functions add a path to fall back on when the scan
 * finds nothing. No listing is kept between calls, so a lookup shows the folder as it is at that
 * moment.
 */
#include "platform/CaseInsensitive.h"

#include <dirent.h>

#include <memory>
#include <string>

#include "platform/Gbk.h"

namespace plc {
namespace {

unsigned char FoldAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    bool trail = false;  // the byte before was a lead byte of a character in a
    for (size_t i = 0; i < a.size(); ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        // After lead byte 0xB0, the trail bytes 0x41 and 0x61 make two different characters,
        // though alone they are A and a.
        if (trail) {
            if (ca != cb) return false;
            trail = false;
            continue;
        }
        if (FoldAscii(ca) != FoldAscii(cb)) return false;
        // Equal lead bytes in both names, so both have a trail byte next.
        trail = IsGbkLeadByte(ca);
    }
    return true;
}

std::optional<std::filesystem::path> FindFixedEnding(const std::filesystem::path& folder,
                                                     std::string_view exactPart, std::string_view ending) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) return std::nullopt;
    const size_t length = exactPart.size() + ending.size();
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view name(entry->d_name);
        if (name == "." || name == ".." || name.size() != length) continue;
        if (name.substr(0, exactPart.size()) != exactPart) continue;
        std::string_view tail = name.substr(exactPart.size());
        // An exact hit ends the scan. Otherwise it has to run to the end, because readdir promises
        // no order.
        if (tail == ending) {
            best = std::string(name);
            break;
        }
        // For "Bin" with entries "bin" and "BIN", "BIN" is kept, as 'B' (0x42) sorts before 'b'
        // (0x62).
        if (EqualsIgnoringCase(tail, ending) && (!best || name < *best)) best = std::string(name);
    }
    if (!best) return std::nullopt;
    return folder / *best;
}

std::optional<std::filesystem::path> FindFixedName(const std::filesystem::path& folder, std::string_view name) {
    return FindFixedEnding(folder, {}, name);
}

std::filesystem::path ResolveFixedName(const std::filesystem::path& folder, std::string_view name) {
    if (auto found = FindFixedName(folder, name)) return *found;
    return folder / std::string(name);
}

std::filesystem::path ResolveFixedLastComponent(const std::filesystem::path& path, std::string_view name) {
    // "Project/Bin/" names the same folder as "Project/Bin".
    std::filesystem::path trimmed = path.has_filename() ? path : path.parent_path();
    std::filesystem::path last = trimmed.filename();
    if (last.empty() || !EqualsIgnoringCase(last.native(), name)) return path;
    // Searching with the path's own spelling lets an entry spelled that way win over one spelled
    // like name.
    if (auto found = FindFixedName(trimmed.parent_path(), last.native())) return *found;
    return path;
}

}  // namespace plc
