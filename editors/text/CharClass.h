#pragma once
// The class of every byte value, shared by the text document's identifier
// scan and declaration search and by the text view's colouring, word
// selection and whole-word find. Bytes 128-255 count as letters but never
// start an identifier.

#include <array>
#include <cstddef>
#include <cstdint>

namespace plc {

enum CharClassFlag : uint8_t {
    ccLetter = 0x01,      // A-Z, a-z, '_' and every byte 128-255
    ccDigit = 0x02,       // 0-9
    ccPunctuation = 0x04, // space and the ASCII punctuation 33-47, 58-64, 91-94, 96, 123-127
    ccControl = 0x08,     // 0-31
    ccOperator = 0x10,    // % * + - / : < = > @
    ccIdentStart = 0x20,  // A-Z, a-z and '_'
};

constexpr std::array<uint8_t, 256> MakeCharClassTable() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        uint8_t f = 0;
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (alpha || c >= 128) f |= ccLetter;
        if (alpha) f |= ccIdentStart;
        if (c >= '0' && c <= '9') f |= ccDigit;
        if (c < 32) f |= ccControl;
        if (c == ' ' || (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 ||
            (c >= 123 && c <= 127))
            f |= ccPunctuation;
        switch (c) {
            case '%': case '*': case '+': case '-': case '/': case ':': case '<': case '=': case '>': case '@':
                f |= ccOperator;
                break;
            default:
                break;
        }
        t[static_cast<size_t>(c)] = f;
    }
    return t;
}

inline constexpr std::array<uint8_t, 256> kCharClass = MakeCharClassTable();

constexpr uint8_t CharClassOf(char c) { return kCharClass[static_cast<unsigned char>(c)]; }
constexpr bool HasCharClass(char c, uint8_t flags) { return (CharClassOf(c) & flags) != 0; }

// An identifier starts with a letter or '_' and goes on over letters, '_'
// and digits.
constexpr bool IsIdentifierStart(char c) { return HasCharClass(c, ccIdentStart); }
constexpr bool IsIdentifierChar(char c) { return HasCharClass(c, ccIdentStart | ccDigit); }

}  // namespace plc
