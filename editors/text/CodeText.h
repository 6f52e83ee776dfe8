#pragma once
// Lines of structured text as code: what is left of a line once its comments
// and strings are blanked, and whole-word search in it. Double-byte GBK
// characters are stepped over whole, so a trail byte in 0x40-0x7E is never
// taken for a letter.

#include <cstddef>
#include <string>
#include <string_view>

namespace plc {

// The line with every byte of a comment ("(*" ... "*)", which may span
// lines: inComment carries the state from line to line) and of a string
// ('...', which ends with its line) replaced by a space. The result has the
// line's length, so its columns are the line's.
std::string MaskCodeLine(std::string_view line, bool& inComment);

// The column of the first occurrence of word at or after from that starts on
// a character boundary and is neither preceded nor followed by a letter,
// digit or '_'; npos when there is none or word is empty.
size_t FindWholeWord(std::string_view code, std::string_view word, size_t from = 0);

// The first column that is not a space; npos for a line of spaces only.
size_t FirstNonSpace(std::string_view text, size_t from = 0);

}  // namespace plc
