/*
 * Reads and edits a settings file as a list of lines, each kept with its own line end so that
 * joining them gives the file back. Each public call loads the content, splits it and interprets
 * single lines with Parse; changes are made to the list, which is then joined and handed to
 * ReplaceFileAtomically. Writers hold one process-wide mutex from load to replacement, while
 * readers take no lock and rely on the file being swapped whole. A missing file is not an error:
 * reads give the default, removals succeed and WriteString starts from an empty list.
 */
#include "platform/IniFile.h"

#include <climits>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/CaseInsensitive.h"
#include "platform/FileIo.h"

namespace plc {
namespace {

// One line of the file: its text and the line end that followed it ("\n",
// "\r\n", or nothing for a last line without one).
struct Line {
    std::string text;
    std::string eol;
};

enum class LineKind { kOther, kSection, kKey };

// The views point into the text given to Parse, so that text must outlive them unchanged.
struct Parsed {
    LineKind kind = LineKind::kOther;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed and unquoted
};

std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

Parsed Parse(std::string_view text) {
    Parsed p;
    std::string_view t = Trim(text);
    if (t.empty() || t.front() == ';') return p;
    if (t.front() == '[') {
        size_t close = t.find(']');
        p.kind = LineKind::kSection;
        // The name ends at the first ']' and anything after it is ignored. Without a ']' the rest
        // of the line is the name.
        p.name = Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return p;
    }
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return p;
    p.kind = LineKind::kKey;
    p.name = Trim(t.substr(0, eq));
    p.value = Trim(t.substr(eq + 1));
    // The size test keeps a lone quote character from matching itself as both ends. Only one pair
    // is taken off, which is what StoredValue relies on.
    if (p.value.size() >= 2 && (p.value.front() == '"' || p.value.front() == '\'') &&
        p.value.back() == p.value.front())
        p.value = p.value.substr(1, p.value.size() - 2);
    return p;
}

std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        Line line;
        if (nl == std::string::npos) {
            line.text = content.substr(pos);
            pos = content.size();
        } else {
            line.text = content.substr(pos, nl - pos);
            line.eol = "\n";
            pos = nl + 1;
        }
        // A '\r' belongs to the line end only when a '\n' followed it. "a\r\nb" gives "a" with
        // "\r\n" and "b" with no end; a '\r' at the end of an unfinished last line stays in the
        // text.
        if (!line.eol.empty() && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.eol = "\r\n";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The whole file; nothing when it is missing. False when it exists but
// cannot be read or is too large.
bool ReadContent(const std::filesystem::path& path, std::optional<std::string>& content, std::string* error) {
    content.reset();
    FileReadResult read = ReadFileBounded(path, CIniFile::kMaxFileBytes, FileLinks::kFollow);
    switch (read.status) {
    case FileReadResult::Status::kRead:
        content.emplace(read.bytes.begin(), read.bytes.end());
        return true;
    case FileReadResult::Status::kCannotOpen:
        if (read.Missing()) return true;
        if (error) *error = "cannot open " + path.string();
        return false;
    case FileReadResult::Status::kTooLarge:
        if (error) *error = path.string() + " is larger than " + std::to_string(CIniFile::kMaxFileBytes) + " bytes";
        return false;
    default:
        if (error) *error = "cannot read " + path.string();
        return false;
    }
}

// Where section and key stand: the header line of the first matching
// section (or none), the first matching key line inside it (or none), and
// the last line that belongs to the section before its trailing blank lines.
struct Place {
    std::optional<size_t> section;
    std::optional<size_t> key;
    size_t lastOfSection = 0;
};

// Only the first section of that name is searched, and the search stops at the next header. For
// the lines "[A]", "x=1", "", "[B]" and an absent key in A, lastOfSection is 1, so a new key goes
// in before the blank line.
Place Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Place place;
    for (size_t i = 0; i < lines.size(); ++i) {
        Parsed p = Parse(lines[i].text);
        if (!place.section) {
            if (p.kind == LineKind::kSection && EqualsIgnoringCase(p.name, section)) {
                place.section = i;
                place.lastOfSection = i;
            }
            continue;
        }
        if (p.kind == LineKind::kSection) break;
        if (!Trim(lines[i].text).empty()) place.lastOfSection = i;
        if (p.kind == LineKind::kKey && EqualsIgnoringCase(p.name, key)) {
            place.key = i;
            break;
        }
    }
    return place;
}

bool HasAny(std::string_view text, std::string_view chars) {
    return text.find_first_of(chars) != std::string_view::npos;
}

// The explicit length 3 is needed because the NUL would otherwise end the literal.
const std::string_view kBreaks("\r\n\0", 3);

// Returns a reason, or null when the texts can be stored. Each refused character would make the
// written line read back differently: a ']' would end the section name early, and a '=' would move
// part of the key into the value.
const char* CheckTexts(std::string_view section, std::string_view key, std::string_view value) {
    if (Trim(section).empty() || HasAny(section, kBreaks) || HasAny(section, "]")) return "bad section name";
    std::string_view k = Trim(key);
    if (k.empty() || HasAny(key, kBreaks) || HasAny(key, "=") || k.front() == ';' || k.front() == '[')
        return "bad key name";
    if (HasAny(value, kBreaks)) return "a value may not hold a line break";
    return nullptr;
}

// Writes of this process take turns, so two threads never lose each other's key.
std::mutex& WriteMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

std::string CIniFile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    std::optional<std::string> content;
    if (!ReadContent(m_path, content, nullptr) || !content) return std::string(defaultValue);
    std::vector<Line> lines = SplitLines(*content);
    Place place = Find(lines, Trim(section), Trim(key));
    if (!place.key) return std::string(defaultValue);
    // The value is copied into a string here because the view points into lines, which dies on
    // return.
    return std::string(Parse(lines[*place.key].text).value);
}

int CIniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    std::string text = GetString(section, key);
    if (text.empty()) return defaultValue;
    size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    int base = 10;
    // The prefix is looked for after the sign, so "-0x1F" skips three characters and reads 1 * 16
    // + 15 = 31, giving -31.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
        if (digit < 0) break;
        value = value * base + digit;
        // Holding the value at INT_MAX + 1 after each digit keeps long text from overflowing long
        // long. The extra 1 leaves room for INT_MIN: "-99999999999" stops at 2147483648 and
        // becomes -2147483648, while the same digits without the sign are cut to 2147483647 below.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

namespace {

// The value as its line holds it: quoted when reading would otherwise lose
// something (blanks at either end, or quotes of its own around it), so that
// every value reads back as written.
std::string StoredValue(std::string_view value) {
    const bool quotedAlready =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    // Parse takes off one pair of quotes, so the value 'a' is stored as "'a'" and comes back with
    // its single quotes. An empty value needs no quotes.
    if (Trim(value) == value && !quotedAlready) return std::string(value);
    return "\"" + std::string(value) + "\"";
}

}  // namespace

bool CIniFile::WriteString(std::string_view section, std::string_view key, std::string_view rawValue,
                           std::string* error) {
    if (const char* bad = CheckTexts(section, key, rawValue)) {
        if (error) *error = bad;
        return false;
    }
    section = Trim(section);
    key = Trim(key);
    const std::string value = StoredValue(rawValue);

    // The lock is taken before the file is read. Taken later, two threads could start from the
    // same old content and the second replacement would drop the first one's change.
    std::lock_guard<std::mutex> lock(WriteMutex());
    std::optional<std::string> content;
    if (!ReadContent(m_path, content, error)) return false;
    std::vector<Line> lines = content ? SplitLines(*content) : std::vector<Line>{};

    // New lines take the first line end found in the file, so a "\r\n" file stays one; "\n" serves
    // an empty or missing file.
    std::string eol = "\n";
    for (const Line& l : lines)
        if (!l.eol.empty()) {
            eol = l.eol;
            break;
        }
    const std::string keyLine = [&] {
        std::string s(key);
        return s.append("=").append(value);
    }();

    Place place = Find(lines, section, key);
    if (place.key) {
        Line& line = lines[*place.key];
        // The key keeps its spelling and any indentation.
        std::string_view text = line.text;
        size_t start = text.find_first_not_of(" \t");
        std::string_view oldName = Parse(text).name;
        // Blanks around '=' are not kept: "  Key = 1" set to 2 becomes "  Key=2". The new string
        // is complete before the assignment, which matters because text and oldName still point
        // into line.text.
        line.text = std::string(text.substr(0, start)) + std::string(oldName) + "=" + std::string(value);
    } else if (place.section) {
        Line& before = lines[place.lastOfSection];
        // A last line without a line end must get one first, or the new key would run on in the
        // same line. This is done before the insert, which makes the reference invalid.
        if (before.eol.empty()) before.eol = eol;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.lastOfSection) + 1, Line{keyLine, eol});
    } else {
        if (!lines.empty()) {
            if (lines.back().eol.empty()) lines.back().eol = eol;
            // A blank line sets the new section apart unless the file already ends with one.
            if (!Trim(lines.back().text).empty()) lines.push_back(Line{"", eol});
        }
        lines.push_back(Line{"[" + std::string(section) + "]", eol});
        lines.push_back(Line{keyLine, eol});
    }

    std::string out;
    for (const Line& l : lines) out.append(l.text).append(l.eol);
    return ReplaceFileAtomically(m_path, out.data(), out.size(), error);
}

bool CIniFile::RemoveKey(std::string_view section, std::string_view key, std::string* error) {
    std::lock_guard<std::mutex> lock(WriteMutex());
    std::optional<std::string> content;
    if (!ReadContent(m_path, content, error)) return false;
    if (!content) return true;
    std::vector<Line> lines = SplitLines(*content);
    Place place = Find(lines, Trim(section), Trim(key));
    // With nothing to remove, the call succeeds without rewriting the file.
    if (!place.key) return true;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*place.key));
    std::string out;
    for (const Line& l : lines) out.append(l.text).append(l.eol);
    return ReplaceFileAtomically(m_path, out.data(), out.size(), error);
}

bool CIniFile::RemoveSection(std::string_view section, std::string* error) {
    std::lock_guard<std::mutex> lock(WriteMutex());
    std::optional<std::string> content;
    if (!ReadContent(m_path, content, error)) return false;
    if (!content) return true;
    std::vector<Line> lines = SplitLines(*content);
    section = Trim(section);
    bool removed = false;
    // Every header of that name goes with its lines, as a registry key is
    // one key however the file spells it.
    for (size_t i = 0; i < lines.size();) {
        Parsed p = Parse(lines[i].text);
        if (p.kind != LineKind::kSection || !EqualsIgnoringCase(p.name, section)) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < lines.size() && Parse(lines[end].text).kind != LineKind::kSection) ++end;
        // i stays where it is, because the erase moves the next header into its place; a second
        // section of the same name directly below is thus caught too. The range runs up to that
        // header, so comment lines go as well.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.begin() + static_cast<std::ptrdiff_t>(end));
        removed = true;
    }
    if (!removed) return true;
    std::string out;
    for (const Line& l : lines) out.append(l.text).append(l.eol);
    return ReplaceFileAtomically(m_path, out.data(), out.size(), error);
}

bool CIniFile::WriteInt(std::string_view section, std::string_view key, int value, std::string* error) {
    // Takes no lock of its own, as WriteString locks the mutex itself.
    return WriteString(section, key, std::to_string(value), error);
}

}  // namespace plc
