#include "workspace/InitValueChecker.h"

#include <cstdint>
#include <string_view>

namespace plc {

namespace {

constexpr size_t kMaxNumberChars = 63;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a number (digits with at most one '.') at pos; false when there is
// none or it is longer than a number may be.
bool ReadNumber(std::string_view text, size_t& pos, bool& integer) {
    size_t start = pos;
    size_t digits = 0, points = 0;
    while (pos < text.size() && (IsDigit(text[pos]) || (text[pos] == '.' && points == 0))) {
        if (text[pos] == '.')
            ++points;
        else
            ++digits;
        ++pos;
    }
    integer = points == 0;
    return digits > 0 && pos - start <= kMaxNumberChars;
}

// The whole text is one unsigned decimal integer not above max.
bool IsIntegerUpTo(std::string_view text, uint64_t max) {
    size_t pos = 0;
    bool integer = false;
    if (!ReadNumber(text, pos, integer) || !integer || pos != text.size()) return false;
    uint64_t value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > max) return false;
    }
    return true;
}

bool IsReal(std::string_view text) {
    size_t pos = 0;
    bool integer = false;
    return ReadNumber(text, pos, integer) && pos == text.size();
}

// 'T#' or 'TIME#', an optional '-', then duration components: a number and
// one of the units d, h, m, s, ms; after an integer component in d, h, m or
// s an optional '_' and a further component; ms or a real number ends it.
bool IsDuration(std::string_view text) {
    size_t pos;
    if (text.starts_with("T#"))
        pos = 2;
    else if (text.starts_with("TIME#"))
        pos = 5;
    else
        return false;
    if (pos < text.size() && text[pos] == '-') ++pos;
    if (pos >= text.size() || !IsDigit(text[pos])) return false;
    for (;;) {
        bool integer = false;
        if (!ReadNumber(text, pos, integer)) return false;
        if (pos >= text.size()) return false;  // no unit
        char unit = text[pos];
        bool ms = unit == 'm' && pos + 1 < text.size() && text[pos + 1] == 's';
        if (ms) {
            pos += 2;
            break;
        }
        if (unit != 'd' && unit != 'h' && unit != 'm' && unit != 's') return false;
        ++pos;
        if (!integer) break;
        if (pos < text.size() && text[pos] == '_') ++pos;
        if (pos >= text.size() || !IsDigit(text[pos])) break;
    }
    return pos == text.size();
}

}  // namespace

bool CInitValueChecker::Check() const {
    struct Range {
        const char* type;
        uint64_t max;
    };
    static const Range kIntegers[] = {
        {"SINT", 127},      {"INT", 32767},   {"DINT", 2147483647},
        {"BYTE", 255},      {"WORD", 65535},  {"DWORD", 2147483647},
    };
    const std::string_view value = m_strValue;
    for (const Range& range : kIntegers)
        if (m_strType == range.type) return value.empty() || IsIntegerUpTo(value, range.max);
    if (m_strType == "BOOL") return value.empty() || value == "TRUE" || value == "FALSE";
    if (m_strType == "REAL") return value.empty() || IsReal(value);
    if (m_strType == "TIME") return value.empty() || IsDuration(value);
    return false;
}

}  // namespace plc
