#pragma once
// Reads one POU's code stream word by word for the executor. The stream is
// little-endian 32-bit words, and a position block (token 106) is followed by
// 13 raw bytes, so words need not be aligned.
//
// The stream comes from a downloaded file, so the reader never reads outside
// it: a word wanted past the end reads as the end-of-text code 107 (which
// ends every statement list) and marks the reader as run out; an offset that
// would lead outside the stream gives no target.

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/Bytes.h"
#include "objfile/SourcePosition.h"
#include "objfile/TokenCode.h"

namespace plc {

class CCodeReader {
public:
    // Where the reader stands: the stream and the cursor. Saved around a call
    // and put back on the return.
    struct Place {
        const uint8_t* code = nullptr;
        uint32_t size = 0;
        uint32_t cursor = 0;
    };

    void SetCode(const uint8_t* code, uint32_t size) {
        m_place = {code, code ? size : 0, 0};
        m_bRunOut = false;
    }
    const Place& GetPlace() const { return m_place; }
    void SetPlace(const Place& place) {
        m_place = place;
        m_bRunOut = false;
    }

    // The word at the cursor; the cursor moves on by 4 bytes.
    int32_t Next() {
        if (m_place.size - m_place.cursor < 4) return RunOut();
        const uint8_t* at = m_place.code + m_place.cursor;
        const int32_t word = GetLeInt32(at);
        m_place.cursor += 4;
        return word;
    }
    // The two words at the cursor, without moving it; false when the
    // stream holds fewer. Skip then passes over them with one move.
    bool PeekTwo(int32_t& first, int32_t& second) const {
        if (m_place.size - m_place.cursor < 8) return false;
        const uint8_t* at = m_place.code + m_place.cursor;
        first = GetLeInt32(at);
        second = GetLeInt32(at + 4);
        return true;
    }
    void SkipTwo() { m_place.cursor += 8; }  // only after PeekTwo answered true
    // The same for three words.
    bool PeekThree(int32_t& first, int32_t& second, int32_t& third) const {
        if (m_place.size - m_place.cursor < 12) return false;
        const uint8_t* at = m_place.code + m_place.cursor;
        first = GetLeInt32(at);
        second = GetLeInt32(at + 4);
        third = GetLeInt32(at + 8);
        return true;
    }
    void SkipThree() { m_place.cursor += 12; }  // only after PeekThree answered true
    // A plain word (an id, a line number, a CASE count or bound); 0 past the end.
    int32_t ReadWord() {
        int32_t word = Next();
        return m_bRunOut ? 0 : word;
    }

    // The offset after a 113 (the cursor stands on it): the designated
    // address, the offset word's address plus the offset less one word, which
    // is the word a jump makes current. False, with the offset read, when
    // that word lies outside the stream, or is not ahead of the offset when
    // forward is asked for (every location of a body leads forward).
    bool ReadTarget(uint32_t& target, bool forward = true) {
        const uint32_t at = m_place.cursor;
        const int32_t d = ReadWord();
        if (m_bRunOut) return false;
        const int64_t designated = int64_t{at} + d - 4;
        if (forward && designated <= int64_t{at}) return false;
        if (designated < 0 || designated + 4 > int64_t{m_place.size}) return false;
        target = static_cast<uint32_t>(designated);
        return true;
    }

    // Passes over the 13 bytes of a position block; gives its address, none
    // when the block is cut short.
    const uint8_t* SkipPosition() {
        if (m_place.size - m_place.cursor < SourcePosition::kSize) {
            RunOut();
            return nullptr;
        }
        const uint8_t* block = m_place.code + m_place.cursor;
        m_place.cursor += static_cast<uint32_t>(SourcePosition::kSize);
        return block;
    }

    uint32_t GetCursor() const { return m_place.cursor; }
    // Only to a place inside the stream (the end counts); false otherwise.
    bool SetCursor(uint32_t cursor) {
        if (cursor > m_place.size) return false;
        m_place.cursor = cursor;
        return true;
    }
    uint32_t Size() const { return m_place.size; }

    // Whether a word was wanted past the end of the stream.
    bool HasRunOut() const { return m_bRunOut; }

private:
    int32_t RunOut() {
        m_place.cursor = m_place.size;
        m_bRunOut = true;
        return END_OF_FILE;
    }

    Place m_place;
    bool m_bRunOut = false;
};

}  // namespace plc
