/*
 * Turns a CommMessage into header and data, and rebuilds one from bytes that come in pieces. Feed
 * fills the header, across calls if need be, checks its length, then gathers data until the status
 * is complete; the caller then takes the message and calls Reset before the next frame.
 */
#include "link/CommFrame.h"

#include <algorithm>
#include <cstring>

#include "link/WireBytes.h"

namespace plc {

std::vector<uint8_t> EncodeFrame(uint16_t kind, const CommMessage& message) {
    WireWriter w;
    w.U16(kind);
    w.U16(message.code);
    w.I32(message.Length());
    w.Bytes(message.data.data(), message.data.size());
    return w.Take();
}

size_t FrameDecoder::Feed(const uint8_t* bytes, size_t size) {
    size_t used = 0;
    if (m_headerHave < CommFrame::kHeaderSize && m_status == Status::kNeedMore) {
        size_t n = std::min(size, CommFrame::kHeaderSize - m_headerHave);
        if (n > 0) std::memcpy(m_headerBytes + m_headerHave, bytes, n);
        m_headerHave += n;
        used += n;
        if (m_headerHave < CommFrame::kHeaderSize) return used;
        WireReader r(m_headerBytes, sizeof m_headerBytes);
        m_header.kind = r.U16();
        m_header.code = r.U16();
        m_header.length = r.I32();
        // The sign is tested first: cast to unsigned, -1 would be 4294967295 and be refused
        // instead of meaning no data.
        if (m_header.length > 0 && static_cast<uint32_t>(m_header.length) > m_max) {
            m_status = Status::kTooLarge;
            return used;
        }
        m_dataWanted = m_header.length > 0 ? static_cast<size_t>(m_header.length) : 0;
    }
    if (m_status != Status::kNeedMore) return used;
    // The data buffer grows with what arrives, never ahead of it.
    size_t n = std::min(size - used, m_dataWanted - m_data.size());
    m_data.insert(m_data.end(), bytes + used, bytes + used + n);
    // Example: 20 bytes holding a frame of length 3 give 8 + 3 = 11 taken; the other 9 stay with
    // the caller.
    used += n;
    if (m_data.size() == m_dataWanted) m_status = Status::kComplete;
    return used;
}

CommMessage FrameDecoder::TakeMessage() {
    CommMessage m;
    m.code = m_header.code;
    m.data = std::move(m_data);
    m_data.clear();
    return m;
}

void FrameDecoder::Reset() {
    m_status = Status::kNeedMore;
    m_headerHave = 0;
    m_header = CommFrame{};
    m_dataWanted = 0;
    m_data.clear();
}

}  // namespace plc
