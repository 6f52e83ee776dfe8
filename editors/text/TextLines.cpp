#include "editors/text/TextLines.h"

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
        i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        begin = i;
    }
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
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

int32_t GetInt32(std::string_view in) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return static_cast<int32_t>(u);
}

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
