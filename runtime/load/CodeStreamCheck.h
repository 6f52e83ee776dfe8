#pragma once
// The check of a POU's code stream before anything runs it. The stream comes
// from a downloaded file, so its structure is checked word by word the way
// the compiler wrote it: every token with its operands (the ids after 1, 2
// and 69, the line after 112, the offset after 113, the 13 bytes after 106,
// the CASE table after the arms), IF and CASE properly nested, every location
// leading forward to a word inside the stream, every CASE row leading to a
// word of its own CASE's arms, and the body ending in its closing word
// (END_PROGRAM, END_FUNCTION, END_FUNCTION_BLOCK, or for instruction list the
// first return instruction) followed by at most the one word of the token
// after it.
//
// Ids are not checked here: an id without a node reads as no node.

#include <cstdint>
#include <span>
#include <string>

namespace plc {

// False, with the reason in why, when the stream is not one the compiler
// writes.
bool CheckCodeStream(std::span<const uint8_t> code, bool instructionList, std::string* why = nullptr);

}  // namespace plc
