/*
 * Splits bytes into lines and joins them again, for files as for undo snapshots. A snapshot is the
 * encoded text behind eight bytes of caret position, so its two functions leave the text to the
 * line functions.
 */
#include "editors/text/TextLines.h"

#include "platform/Bytes.h"

namespace plc {

std::string ExpandTabs(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        if (c == '\t')
            out.append(kTabWidth, ' ');
        else
            out.push_back(c);
    }
    return out;
}

TextLines DecodeTextLines(std::string_view bytes) {
    TextLines lines;
    size_t begin = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        lines.push_back(ExpandTabs(bytes.substr(begin, i - begin)));
        // CR LF counts as one line end, so "a\r\nb" gives two lines without an empty one between
        // them. The bounds test stops a CR in the last byte from reading past the view.
        i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        begin = i;
    }
    // "a\n" leaves begin at the size and adds nothing, so the final CR LF written by
    // EncodeTextLines does not grow the text by a line. With empty input the second test supplies
    // the one empty line.
    if (begin < bytes.size() || lines.empty()) lines.push_back(ExpandTabs(bytes.substr(begin)));
    return lines;
}

std::string EncodeTextLines(const TextLines& lines) {
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string out;
    out.reserve(size);
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

namespace {

void PutInt32(std::string& out, int32_t v) {
    uint8_t b[4];
    PutLeInt32(b, v);
    out.append(reinterpret_cast<const char*>(b), sizeof b);
}

int32_t GetInt32(std::string_view in) { return GetLeInt32(reinterpret_cast<const uint8_t*>(in.data())); }

}  // namespace

std::string EncodeTextSnapshot(const TextSnapshot& snapshot) {
    std::string out;
    PutInt32(out, snapshot.caretLine);
    PutInt32(out, snapshot.caretColumn);
    out += EncodeTextLines(snapshot.lines);
    return out;
}

std::optional<TextSnapshot> DecodeTextSnapshot(std::string_view bytes) {
    if (bytes.size() < 8) return std::nullopt;
    TextSnapshot snapshot;
    snapshot.caretLine = GetInt32(bytes.substr(0, 4));
    snapshot.caretColumn = GetInt32(bytes.substr(4, 4));
    snapshot.lines = DecodeTextLines(bytes.substr(8));
    return snapshot;
}

}  // namespace plc
