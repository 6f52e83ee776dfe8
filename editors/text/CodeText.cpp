#include "editors/text/CodeText.h"

#include "editors/text/CharClass.h"
#include "platform/Gbk.h"

namespace plc {

namespace {

// The width of the character at i: 2 for a lead byte with a byte after it.
size_t CharWidth(std::string_view s, size_t i) {
    return (IsGbkLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

}  // namespace

std::string MaskCodeLine(std::string_view line, bool& inComment) {
    std::string code(line);
    bool inString = false;
    size_t i = 0;
    // Comment and string ends are found byte by byte, as the compiler reads
    // them; their characters cannot be the trail byte of a GBK character.
    while (i < code.size()) {
        const char c = code[i];
        const bool pairAhead = i + 1 < code.size();
        if (inComment) {
            if (c == '*' && pairAhead && code[i + 1] == ')') {
                code[i] = code[i + 1] = ' ';
                inComment = false;
                i += 2;
            } else {
                code[i++] = ' ';
            }
        } else if (inString) {
            if (c == '\'') inString = false;
            code[i++] = ' ';
        } else if (c == '(' && pairAhead && code[i + 1] == '*') {
            code[i] = code[i + 1] = ' ';
            inComment = true;
            i += 2;
        } else if (c == '\'') {
            inString = true;
            code[i++] = ' ';
        } else {
            i += CharWidth(code, i);
        }
    }
    return code;
}

size_t FindWholeWord(std::string_view code, std::string_view word, size_t from) {
    if (word.empty()) return std::string_view::npos;
    bool afterIdentChar = false;
    size_t i = 0;
    while (i < code.size()) {
        const size_t width = CharWidth(code, i);
        if (i >= from && !afterIdentChar && code.compare(i, word.size(), word) == 0) {
            const size_t end = i + word.size();
            if (end == code.size() || !IsIdentifierChar(code[end])) return i;
        }
        afterIdentChar = width == 1 && IsIdentifierChar(code[i]);
        i += width;
    }
    return std::string_view::npos;
}

size_t FirstNonSpace(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] != ' ') return i;
    return std::string_view::npos;
}

}  // namespace plc
