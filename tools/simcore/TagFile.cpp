/*
 * Turns the text of a tag file into SimTag records, and single values from text and back.
 * LoadTagFile reads the file whole and hands it to ParseTagFile, which takes three words from each
 * line and gives the rest to ParseTagValue. The first bad line ends the parse, so a caller gets
 * all the tags or none. No state is kept between calls.
 */
#include "tools/simcore/TagFile.h"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace plc::simcore {

namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Splitting GBK text by bytes works because the second byte of a GBK character is 0x40 or higher,
// so it never looks like a blank, a newline or '#'.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next word of a line, moving pos past it and the blanks after it.
std::string_view NextWord(std::string_view line, size_t& pos) {
    size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    std::string_view word = line.substr(start, pos - start);
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    return word;
}

// The numbers are the ones TypeName, ParseTagValue and FormatTagValue switch on; a new type needs
// a case in each.
std::optional<uint32_t> ParseType(std::string_view word) {
    std::string w = Upper(word);
    if (w == "REAL") return 0;
    if (w == "BOOL") return 1;
    if (w == "STRING") return 2;
    return std::nullopt;
}

std::optional<uint32_t> ParseAccess(std::string_view word) {
    std::string w = Upper(word);
    // The position in this array is the access number, so "write" and "2" both give 2. Reordering
    // the names would change what tag files mean.
    const char* names[] = {"NONE", "READ", "WRITE", "BOTH"};
    for (uint32_t i = 0; i < 4; ++i)
        if (w == names[i] || w == std::to_string(i)) return i;
    return std::nullopt;
}

}  // namespace

const char* TypeName(uint32_t type) {
    switch (type) {
        case 0: return "REAL";
        case 1: return "BOOL";
        case 2: return "STRING";
        default: return "?";
    }
}

const char* AccessName(uint32_t access) {
    switch (access) {
        case 0: return "none";
        case 1: return "read";
        case 2: return "write";
        case 3: return "both";
        default: return "?";
    }
}

std::optional<TagValue> ParseTagValue(uint32_t type, std::string_view text) {
    TagValue value;
    switch (type) {
        case 0: {
            const char* begin = text.data();
            const char* end = begin + text.size();
            // std::from_chars takes no leading plus, so "+2.5" is read from the 2 on.
            if (begin != end && *begin == '+') ++begin;
            auto [ptr, ec] = std::from_chars(begin, end, value.real);
            // from_chars stops at the first character it cannot use: "12abc" parses as 12 with ptr
            // at the 'a', and the ptr test refuses it. A number out of range for a double, such as
            // 1e999, comes back in ec.
            if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
            return value;
        }
        case 1: {
            std::string w = Upper(text);
            if (w == "TRUE" || w == "1") value.boolean = true;
            else if (w == "FALSE" || w == "0") value.boolean = false;
            else return std::nullopt;
            return value;
        }
        case 2:
            value.text = std::string(text);
            return value;
        default:
            return std::nullopt;
    }
}

std::string FormatTagValue(uint32_t type, const TagValue& value) {
    switch (type) {
        case 0: {
            char buffer[64];
            // Without a precision, to_chars writes the shortest text that reads back as the same
            // double, so 0.1 shows as "0.1"; 64 bytes hold any such text.
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.real);
            return ec == std::errc() ? std::string(buffer, end) : std::string("?");
        }
        case 1:
            return value.boolean ? "TRUE" : "FALSE";
        default:
            return value.text;
    }
}

std::optional<std::vector<SimTag>> ParseTagFile(std::string_view text, std::string* error) {
    std::vector<SimTag> tags;
    std::set<std::string> names;
    size_t lineNo = 0;
    // Captures lineNo by reference, so the message names the line being parsed when it is called.
    auto fail = [&](const std::string& reason) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + reason;
        return std::nullopt;
    };
    size_t start = 0;
    // A start of text.size() + 1 marks the end. "A\nB" has size 3: the passes begin at 0 and 2,
    // then start becomes 4. Text ending in a newline gives one more, empty line, which is skipped;
    // empty text gives an empty list, not a failure.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        // Counted before blank and '#' lines are skipped, so the number matches what an editor
        // shows.
        ++lineNo;
        while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
        size_t pos = 0;
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        if (pos == line.size() || line[pos] == '#') continue;
        SimTag tag;
        tag.name = std::string(NextWord(line, pos));
        std::string_view typeWord = NextWord(line, pos);
        std::string_view accessWord = NextWord(line, pos);
        // NextWord has already passed the blanks, so "MSG STRING read hello world" leaves "hello
        // world" with its inner space.
        std::string_view initial = line.substr(pos);
        if (tag.name.size() > kMaxTagNameBytes) return fail("tag name longer than 32 bytes: " + tag.name);
        // Names are compared with their case, so "Pump" and "PUMP" are two tags.
        if (!names.insert(tag.name).second) return fail("tag " + tag.name + " named twice");
        auto type = ParseType(typeWord);
        if (!type) return fail("unknown type \"" + std::string(typeWord) + "\" (REAL, BOOL or STRING)");
        auto access = ParseAccess(accessWord);
        if (!access) return fail("unknown access \"" + std::string(accessWord) + "\" (none, read, write or both)");
        tag.type = *type;
        tag.access = *access;
        if (!initial.empty()) {
            auto value = ParseTagValue(tag.type, initial);
            if (!value) return fail("initial value \"" + std::string(initial) + "\" is no " + TypeName(tag.type));
            tag.value = *value;
        }
        if (tags.size() == kMaxTags) return fail("more than " + std::to_string(kMaxTags) + " tags");
        // Ids follow the order of the tags, not the line numbers: the first tag gets 101, the
        // second 102, whatever comments lie between. Moving a tag in the file changes its id.
        tag.itemId = kFirstItemId + static_cast<uint32_t>(tags.size());
        tags.push_back(std::move(tag));
    }
    return tags;
}

std::optional<std::vector<SimTag>> LoadTagFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Kept apart from *error so that the file name can go in front of "line N: reason".
    std::string inner;
    auto tags = ParseTagFile(text.str(), &inner);
    if (!tags && error) *error = file.string() + ", " + inner;
    return tags;
}

}  // namespace plc::simcore
