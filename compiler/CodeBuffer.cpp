/*
 * Builds the code stream by moving one end mark, m_nEnd, through storage that Allocate sizes once
 * and that does not grow. Appends write at the end mark, markers slide in front of the last word,
 * and FixUp later patches the offset word that InsertLocationMarker stored as 0. Appends and
 * inserts ask Fits before they touch a byte, so a refused store leaves the stream as it was.
 */
#include "compiler/CodeBuffer.h"

#include <algorithm>
#include <new>

#include "platform/Bytes.h"
#include "compiler/CompilerErrors.h"
#include "compiler/SymbolNode.h"
#include "objfile/TokenCode.h"

namespace plc {

bool CCodeBuffer::Allocate() {
    try {
        m_storage.assign(kCapacity, 0);
    } catch (const std::bad_alloc&) {
        ReportErrorCode(1);
        return false;
    }
    m_nEnd = 0;
    return true;
}

// The buffer has no context of its own for the error line, so the message
// stands on a line of its own, as the scanner's do.
bool CCodeBuffer::Fits(uint32_t bytes) const {
    // m_nEnd stays within the storage, so this subtraction cannot wrap. At 16380 a word still
    // fits, but a marker pair of 8 bytes does not.
    if (bytes <= m_storage.size() - m_nEnd) return true;
    ReportErrorCode(82);
    OutputError("\n");
    return false;
}

void CCodeBuffer::StoreWord(uint32_t position, int32_t word) { PutLeInt32(m_storage.data() + position, word); }

bool CCodeBuffer::Append(int32_t word) {
    if (!Fits(4)) return false;
    StoreWord(m_nEnd, word);
    m_nEnd += 4;
    return true;
}

bool CCodeBuffer::AppendId(const CSymbolNode* node) { return node && Append(node->m_nId); }

bool CCodeBuffer::AppendRaw(int32_t value) { return Append(value); }

bool CCodeBuffer::AppendRelative(uint32_t position) {
    // With the end at 20, position 8 stores -12.
    return Append(static_cast<int32_t>(static_cast<int64_t>(position) - static_cast<int64_t>(m_nEnd)));
}

bool CCodeBuffer::AppendPositionBlock(const SourcePosition& position) {
    if (!Fits(SourcePosition::kSize)) return false;
    SourcePosition::Bytes bytes = position.Encode();
    std::copy(bytes.begin(), bytes.end(), m_storage.begin() + m_nEnd);
    m_nEnd += SourcePosition::kSize;
    return true;
}

CCodeBuffer::Location CCodeBuffer::InsertPair(int32_t code, int32_t word) {
    if (!Fits(8)) return std::nullopt;
    uint32_t at = m_nEnd >= 4 ? m_nEnd - 4 : m_nEnd;  // in front of the last word
    // The last word has to move before the pair overwrites it. With the end at 12, at is 8: the
    // word goes to 16, code to 8 and word to 12.
    if (at < m_nEnd) StoreWord(at + 8, WordAt(at));
    StoreWord(at, code);
    StoreWord(at + 4, word);
    m_nEnd += 8;
    return at + 4;
}

bool CCodeBuffer::InsertLineMarker(int32_t line) { return InsertPair(tcLINE, line).has_value(); }

CCodeBuffer::Location CCodeBuffer::InsertLocationMarker() { return InsertPair(tcLOCATION, 0); }

int32_t CCodeBuffer::FixUp(Location location) {
    if (!location || *location > m_nEnd || m_nEnd - *location < 4) return 0;
    int32_t before = WordAt(*location);
    StoreWord(*location, static_cast<int32_t>(m_nEnd - *location));
    return before;
}

std::optional<std::vector<uint8_t>> CCodeBuffer::Extract() {
    // Kept before the reset because the copy still needs it; the bytes stay in m_storage until new
    // code overwrites them.
    uint32_t length = m_nEnd;
    m_nEnd = 0;
    try {
        return std::vector<uint8_t>(m_storage.begin(), m_storage.begin() + length);
    } catch (const std::bad_alloc&) {
        ReportErrorCode(1);
        return std::nullopt;
    }
}

int32_t CCodeBuffer::WordAt(uint32_t position) const {
    if (position > m_nEnd || m_nEnd - position < 4) return 0;
    return GetLeInt32(m_storage.data() + position);
}

}  // namespace plc
