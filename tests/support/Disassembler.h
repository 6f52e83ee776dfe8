#pragma once
// Test helpers for code streams: a disassembler that turns a stream into
// readable words, and a builder that writes streams by hand (golden streams,
// malformed streams for the runtime's reader).
//
// A stream is little-endian 32-bit words; a position block (token 106) is
// followed by 13 raw bytes, so every later word may be unaligned. The
// disassembler reads every word byte by byte, never past the end, and accepts
// any bytes: what does not decode is shown as such, nothing is assumed.
//
// Offsets follow the reader's rule: an offset d in the word at address a
// designates a + d, and the word in front of it (a + d - 4) is the code the
// reader continues with. CASE table offsets are measured the same way from
// their own word.

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "objfile/SourcePosition.h"
#include "objfile/TokenCode.h"

namespace plc::test {

enum class WordKind {
    Token,       // a token code
    SymbolId,    // after 1, 2 and 69
    Line,        // after 112
    Offset,      // after 113
    Position,    // the 13 bytes after 106
    CaseCount,   // a CASE table: the number of rows
    CaseLow,     // ... each row: lowest value,
    CaseHigh,    // highest value,
    CaseOffset,  // and the offset to the arm
    Truncated,   // bytes at the end that do not make a whole word or block
};

struct StreamItem {
    WordKind kind;
    uint32_t address;  // byte position of the word or block
    int32_t value;     // the word; for Truncated the number of bytes left
    SourcePosition position;  // for Position

    // For Offset and CaseOffset: the designated address (address + value).
    int64_t Target() const { return static_cast<int64_t>(address) + value; }
};

// The word at a byte position; none when fewer than 4 bytes lie there.
inline std::optional<int32_t> StreamWordAt(const std::vector<uint8_t>& code, int64_t address) {
    if (address < 0 || address + 4 > static_cast<int64_t>(code.size())) return std::nullopt;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(code[static_cast<size_t>(address) + i]) << (8 * i);
    return static_cast<int32_t>(u);
}

// Decodes a stream into items. CASE tables are found through the CASE's own
// offset (55, 113, d): the table starts where that offset leads, right
// behind the ELSE or END_CASE word.
inline std::vector<StreamItem> Disassemble(const std::vector<uint8_t>& code) {
    std::vector<StreamItem> items;
    const int64_t size = static_cast<int64_t>(code.size());
    std::set<int64_t> tableStarts;
    int64_t pos = 0;
    int32_t lastToken = -1;  // the last token code read, -1 at the start

    auto take = [&](WordKind kind) -> bool {
        std::optional<int32_t> w = StreamWordAt(code, pos);
        if (!w) return false;
        items.push_back({kind, static_cast<uint32_t>(pos), *w, {}});
        pos += 4;
        return true;
    };

    while (pos < size) {
        if (tableStarts.count(pos) && (lastToken == tcELSE || lastToken == tcEND_CASE)) {
            tableStarts.erase(pos);
            if (!take(WordKind::CaseCount)) break;
            int64_t rows = items.back().value;
            if (rows < 0) rows = 0;
            for (int64_t r = 0; r < rows && pos < size; ++r)
                if (!take(WordKind::CaseLow) || !take(WordKind::CaseHigh) || !take(WordKind::CaseOffset)) break;
            continue;
        }
        if (!take(WordKind::Token)) break;
        const int32_t token = items.back().value;
        const int32_t before = lastToken;
        lastToken = token;
        switch (token) {
            case IDENTIFIER:
            case NUMBER:
            case tcFBCALLEND:
                take(WordKind::SymbolId);
                break;
            case tcLINE:
                take(WordKind::Line);
                break;
            case tcLOCATION:
                if (take(WordKind::Offset) && before == tcCASE) {
                    const StreamItem& off = items.back();
                    if (off.Target() > off.address && off.Target() <= size) tableStarts.insert(off.Target());
                }
                break;
            case tcPOSITION:
                if (pos + static_cast<int64_t>(SourcePosition::kSize) <= size) {
                    items.push_back({WordKind::Position, static_cast<uint32_t>(pos), 0,
                                     SourcePosition::Decode(code.data() + pos)});
                    pos += SourcePosition::kSize;
                }
                break;
            default:
                break;
        }
    }
    if (pos < size)
        items.push_back({WordKind::Truncated, static_cast<uint32_t>(pos), static_cast<int32_t>(size - pos), {}});
    return items;
}

// Names a symbol id for the text form ("#17(x)"); an empty answer shows the
// id alone.
using SymbolNamer = std::function<std::string(int32_t id)>;

// The text form: tokens as their codes, "#id" for symbol ids, "L<n> |" for
// line numbers, "+d"/"-d" for offsets, "{marker,position,pou,nodetype}" for
// position blocks, "[n: lo..hi +d, ...]" for CASE tables, "?<n>" for n bytes
// that end the stream without making a word.
inline std::string FormatStream(const std::vector<StreamItem>& items, const SymbolNamer& namer = {}) {
    std::string out;
    auto add = [&](const std::string& s) {
        if (!out.empty() && out.back() != '[') out += ' ';
        out += s;
    };
    auto signedText = [](int32_t v) { return (v >= 0 ? "+" : "") + std::to_string(v); };
    for (size_t i = 0; i < items.size(); ++i) {
        const StreamItem& it = items[i];
        switch (it.kind) {
            case WordKind::Token:
                add(std::to_string(it.value));
                break;
            case WordKind::SymbolId: {
                std::string s = "#" + std::to_string(it.value);
                if (namer) {
                    std::string name = namer(it.value);
                    if (!name.empty()) s += "(" + name + ")";
                }
                add(s);
                break;
            }
            case WordKind::Line:
                add("L" + std::to_string(it.value) + " |");
                break;
            case WordKind::Offset:
                add(signedText(it.value));
                break;
            case WordKind::Position:
                add("{" + std::to_string(it.position.marker) + "," + std::to_string(it.position.position) + "," +
                    std::to_string(it.position.pouId) + "," + std::to_string(it.position.nodeType) + "}");
                break;
            case WordKind::CaseCount:
                add("[" + std::to_string(it.value) + ":");
                if (i + 1 >= items.size() || items[i + 1].kind != WordKind::CaseLow) out += "]";
                break;
            case WordKind::CaseLow:
                add(std::to_string(it.value) + "..");
                break;
            case WordKind::CaseHigh:
                out += std::to_string(it.value);
                break;
            case WordKind::CaseOffset:
                add(signedText(it.value));
                if (i + 1 < items.size() && items[i + 1].kind == WordKind::CaseLow) out += ",";
                else out += "]";
                break;
            case WordKind::Truncated:
                add("?" + std::to_string(it.value));
                break;
        }
    }
    return out;
}

inline std::string FormatStream(const std::vector<uint8_t>& code, const SymbolNamer& namer = {}) {
    return FormatStream(Disassemble(code), namer);
}

// Writes a stream by hand.
class StreamBuilder {
public:
    StreamBuilder() = default;
    StreamBuilder(std::initializer_list<int32_t> words) { Words(words); }

    StreamBuilder& Word(int32_t word) {
        uint32_t u = static_cast<uint32_t>(word);
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    StreamBuilder& Words(std::initializer_list<int32_t> words) {
        for (int32_t w : words) Word(w);
        return *this;
    }
    // Token 106 and its 13 bytes.
    StreamBuilder& Position(const SourcePosition& position) {
        Word(tcPOSITION);
        return Block(position);
    }
    // The 13 bytes alone (to build broken streams).
    StreamBuilder& Block(const SourcePosition& position) {
        SourcePosition::Bytes b = position.Encode();
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    StreamBuilder& Bytes(std::initializer_list<uint8_t> bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // The byte position of the next word.
    uint32_t Here() const { return static_cast<uint32_t>(m_bytes.size()); }
    // Overwrites the word at a byte position (which must lie inside).
    StreamBuilder& Patch(uint32_t at, int32_t word) {
        uint32_t u = static_cast<uint32_t>(word);
        for (int i = 0; i < 4; ++i) m_bytes.at(at + i) = static_cast<uint8_t>(u >> (8 * i));
        return *this;
    }
    // Makes the offset word at `at` designate `target` (stores target - at).
    StreamBuilder& PointAt(uint32_t at, uint32_t target) {
        return Patch(at, static_cast<int32_t>(static_cast<int64_t>(target) - at));
    }
    // Makes the offset word at `at` designate the end as it stands.
    StreamBuilder& PointHere(uint32_t at) { return PointAt(at, Here()); }
    // An offset word to be pointed later: writes 0 and gives its position.
    uint32_t Reserve() {
        uint32_t at = Here();
        Word(0);
        return at;
    }
    // A CASE table row whose offset designates target.
    StreamBuilder& Row(int32_t low, int32_t high, uint32_t target) {
        Words({low, high});
        return PointAt(Reserve(), target);
    }

    const std::vector<uint8_t>& Data() const { return m_bytes; }
    operator const std::vector<uint8_t>&() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace plc::test
