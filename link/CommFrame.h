#pragma once
// The wire form of one message: an 8-byte little-endian header (kind, code,
// data length) and the data. Every connection carries one frame each way.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/CommMessage.h"

namespace plc {

// The largest frame data a receiver takes unless its settings say otherwise:
// room for a full value stack of 528-byte value records.
constexpr uint32_t kDefaultMaxFrameBytes = 32u * 1024 * 1024;

struct CommFrame {
    static constexpr size_t kHeaderSize = 8;
    static constexpr uint16_t kUserKind = 0;
    static constexpr uint16_t kSystemKind = 255;

    uint16_t kind = kUserKind;
    uint16_t code = 0;
    int32_t length = 0;

    // Kinds below 128 are user messages, the others system messages.
    static bool IsUserKind(uint16_t kind) { return kind < 128; }
};

// The bytes of one frame of kind carrying message.
std::vector<uint8_t> EncodeFrame(uint16_t kind, const CommMessage& message);

// Reads one frame from bytes as they arrive, in pieces of any size. A length
// above the cap stops it before anything is allocated for the data; a
// length of 0 or less means no data. Bytes after the frame are not taken.
class FrameDecoder {
public:
    enum class Status { kNeedMore, kComplete, kTooLarge };

    explicit FrameDecoder(uint32_t maxDataBytes = kDefaultMaxFrameBytes) : m_max(maxDataBytes) {}

    // Takes what it needs of the bytes; answers how many it took.
    size_t Feed(const uint8_t* bytes, size_t size);
    Status GetStatus() const { return m_status; }
    bool IsComplete() const { return m_status == Status::kComplete; }

    // The header as read so far (valid once 8 bytes arrived).
    const CommFrame& Header() const { return m_header; }
    // The complete frame's message; the decoder keeps nothing of it.
    CommMessage TakeMessage();
    // Back to the start, for another frame.
    void Reset();

private:
    uint32_t m_max;
    Status m_status = Status::kNeedMore;
    uint8_t m_headerBytes[CommFrame::kHeaderSize] = {};
    size_t m_headerHave = 0;
    CommFrame m_header;
    size_t m_dataWanted = 0;
    std::vector<uint8_t> m_data;
};

}  // namespace plc
