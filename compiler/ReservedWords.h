#pragma once
// The reserved words of the language with their token codes. The scanner looks
// names up here; the runtime names its codes from a copy with one more row.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "objfile/TokenCode.h"

namespace plc {

struct ReservedWord {
    const char* name;
    TokenCode code;
};

// The compiler's table: 74 words, looked up exactly and case-sensitively.
std::span<const ReservedWord> ReservedWords();

// The runtime's copy: the compiler's 74 words and "RETURN" with code 107.
std::span<const ReservedWord> RuntimeReservedWords();

// The code of a word of the compiler's table; nothing for any other name.
// (The scanner consults this only for names of 2 to 20 characters.)
std::optional<TokenCode> FindReservedWord(std::string_view name);

}  // namespace plc
