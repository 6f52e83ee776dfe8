/*
 * Validates GBK names by walking them one character at a time. SplitGbkPath proves the encoding
 * and cuts at separators; IsValidBareName then requires a single part and hands the name to
 * IsValidNameComponent, which relies on that proof and skips trail bytes unchecked.
 */
#include "link/ProjectName.h"

#include "platform/Gbk.h"

namespace plc {

namespace {

bool IsGbkTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }
bool IsSeparator(unsigned char c) { return c == '\\' || c == '/'; }

}  // namespace

std::optional<std::vector<std::string_view>> SplitGbkPath(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsGbkLeadByte(c)) {
            // A lead byte that ends the text or lacks a proper trail byte refuses the whole text,
            // not just one part.
            if (i + 1 >= text.size() || !IsGbkTrailByte(static_cast<unsigned char>(text[i + 1]))) return std::nullopt;
            i += 2;
            continue;
        }
        if (c >= 0x80) return std::nullopt;  // 0x80 and 0xFF start no GBK character
        if (IsSeparator(c)) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    // The tail is pushed even when empty: "a\" gives "a" and "", and empty text gives one empty
    // part.
    parts.push_back(text.substr(start));
    return parts;
}

bool IsValidNameComponent(std::string_view part, size_t maxBytes) {
    if (part.empty() || part.size() > maxBytes || part == "." || part == "..") return false;
    for (size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        if (IsGbkLeadByte(c)) {
            // Together with the loop's own step this passes both bytes.
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F || c == ':') return false;
    }
    return true;
}

bool IsValidBareName(std::string_view name, size_t maxBytes) {
    auto parts = SplitGbkPath(name);
    return parts && parts->size() == 1 && IsValidNameComponent(name, maxBytes);
}

bool IsValidProjectName(std::string_view name) { return IsValidBareName(name, kMaxProjectNameBytes); }

}  // namespace plc
