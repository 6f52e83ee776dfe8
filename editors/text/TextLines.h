#pragma once
// The one codec between bytes and the lines of a text document, used for the
// text files and for the document's undo snapshots.
//
// Reading: a line ends at LF, at CR LF or at a lone CR; the last line needs no
// line end; an empty text is one empty line, so a text never has zero lines.
// Every TAB becomes eight spaces; every other byte is kept as it was read
// (long lines, invalid GBK, control bytes). Writing puts CR LF after every
// line, the last one too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plc {

using TextLines = std::vector<std::string>;

inline constexpr size_t kTabWidth = 8;

// The line with every TAB replaced by eight spaces.
std::string ExpandTabs(std::string_view line);

TextLines DecodeTextLines(std::string_view bytes);
std::string EncodeTextLines(const TextLines& lines);

// A snapshot: the caret line and column as two little-endian 32-bit
// integers, then the lines as in a file.
struct TextSnapshot {
    int32_t caretLine = 0;
    int32_t caretColumn = 0;
    TextLines lines;
};
std::string EncodeTextSnapshot(const TextSnapshot& snapshot);
// None when the bytes are too short to hold the caret.
std::optional<TextSnapshot> DecodeTextSnapshot(std::string_view bytes);

}  // namespace plc
