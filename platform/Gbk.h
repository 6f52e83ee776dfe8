#pragma once
// GBK is the text encoding of every char string of the system: in memory, in
// files and on the wire. These helpers convert at the edges (terminal, Qt) and
// keep double-byte characters whole when text has to be cut.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace plc {

// True when byte c starts a double-byte GBK character.
inline bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// UTF-8 -> GBK. Answers nothing when the text holds a character that GBK lacks
// or is not valid UTF-8: such text is refused, never written as something else.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

// GBK -> UTF-8. Answers nothing for bytes that are not valid GBK.
std::optional<std::string> GbkToUtf8(std::string_view gbk);

// GBK -> UTF-8 for display: invalid bytes become U+FFFD, so output never fails.
std::string GbkToUtf8Lossy(std::string_view gbk);

// The largest length <= maxBytes at which text can be cut without splitting a
// double-byte character.
size_t GbkCutLength(std::string_view text, size_t maxBytes);

// text cut to at most maxBytes bytes on a character boundary.
inline std::string GbkTruncate(std::string_view text, size_t maxBytes) {
    return std::string(text.substr(0, GbkCutLength(text, maxBytes)));
}

// The character boundaries around a byte column of a line of GBK text. The
// line is read from its start: a lead byte 0x81-0xFE takes the byte after it
// (whatever that byte is), every other byte stands alone, so a trail byte in
// 0x40-0x7E is never taken for a character of its own.
struct GbkBoundaries {
    size_t start;     // first byte of the character that holds the column
    size_t previous;  // first byte of the character before it (0 at the line start)
    size_t next;      // first byte after that character (the line's length at its end)
};

// The boundaries at column, which is clamped to the line's length; at the end
// of the line start and next are the length.
GbkBoundaries GbkCharBoundaries(std::string_view line, size_t column);

// Writes GBK text to a terminal stream (stdout or stderr) as UTF-8.
void PrintGbk(std::FILE* stream, std::string_view gbk);

}  // namespace plc
