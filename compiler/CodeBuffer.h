#pragma once
// The code stream of the POU being compiled: 32-bit words, little-endian,
// stored and read byte by byte because a 13-byte position block leaves every
// later word unaligned. The compiler empties the buffer into the POU's node
// when the POU ends (Extract), so it holds one POU's code at a time.
//
// Every store first checks that it fits into the 16384 bytes; when it does not
// it reports error 82 and stores nothing, and compiling goes on.

#include <cstdint>
#include <optional>
#include <vector>

#include "objfile/SourcePosition.h"

namespace plc {

class CSymbolNode;

class CCodeBuffer {
public:
    static constexpr uint32_t kCapacity = 16384;

    // The byte position of an offset word in the buffer, valid until the next
    // Extract; none when the marker did not fit.
    using Location = std::optional<uint32_t>;

    virtual ~CCodeBuffer() = default;

    // Obtains the storage. Out of memory: error 1 and false. Until then
    // nothing fits.
    bool Allocate();

    // A word at the end. False when it did not fit.
    bool Append(int32_t word);
    // The node's id; no node stores nothing and reports nothing.
    bool AppendId(const CSymbolNode* node);
    // A value stored unchanged (CASE counts and bounds).
    bool AppendRaw(int32_t value);
    // The byte distance from the word being stored to position (negative for
    // a position earlier in the buffer).
    bool AppendRelative(uint32_t position);
    // The 13 bytes of a position block.
    bool AppendPositionBlock(const SourcePosition& position);

    // Puts 112 and the line in front of the last stored word (at the end of
    // an empty buffer).
    bool InsertLineMarker(int32_t line);
    // Puts 113 and 0 in front of the last stored word; the location of the 0.
    Location InsertLocationMarker();
    // Stores at location the byte distance from it to the current end and
    // gives the value that stood there. A location that is none or no longer
    // inside the stored code changes nothing and gives 0.
    int32_t FixUp(Location location);

    uint32_t GetEnd() const { return m_nEnd; }

    // A copy of the stored code, and the buffer starts over. Out of memory:
    // error 1 and no copy (the buffer starts over all the same).
    std::optional<std::vector<uint8_t>> Extract();

    // The word at a byte position; 0 outside the stored code.
    int32_t WordAt(uint32_t position) const;
    const uint8_t* Data() const { return m_storage.data(); }

private:
    bool Fits(uint32_t bytes) const;
    void StoreWord(uint32_t position, int32_t word);
    Location InsertPair(int32_t code, int32_t word);  // the position of word

    std::vector<uint8_t> m_storage;
    uint32_t m_nEnd = 0;
};

}  // namespace plc
