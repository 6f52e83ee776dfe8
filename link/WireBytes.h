#pragma once
// Little-endian building and reading of wire data, byte by byte, so that
// neither the host's byte order nor alignment matters. The reader never reads
// past its end: it answers 0 instead and remembers that it ran short.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Bytes.h"

namespace plc {

class WireWriter {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v) { Unsigned(v, 2); }
    void U32(uint32_t v) { Unsigned(v, 4); }
    void I32(int32_t v) { Unsigned(static_cast<uint32_t>(v), 4); }
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        if (size > 0) m_bytes.insert(m_bytes.end(), p, p + size);
    }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    void Unsigned(uint32_t v, int size) {
        uint8_t bytes[4];
        PutLe32(bytes, v);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    std::vector<uint8_t> m_bytes;
};

class WireReader {
public:
    WireReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    explicit WireReader(const std::vector<uint8_t>& bytes) : WireReader(bytes.data(), bytes.size()) {}

    uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
    uint32_t U32() { return Unsigned(4); }
    int32_t I32() { return static_cast<int32_t>(Unsigned(4)); }
    // The next size bytes, or nothing (and short) when fewer remain.
    const uint8_t* Bytes(size_t size) {
        if (size > Left()) {
            m_short = true;
            m_pos = m_size;
            return nullptr;
        }
        const uint8_t* p = m_data + m_pos;
        m_pos += size;
        return p;
    }
    size_t Left() const { return m_size - m_pos; }
    bool Short() const { return m_short; }

private:
    uint32_t Unsigned(int size) {
        const uint8_t* p = Bytes(static_cast<size_t>(size));
        if (p == nullptr) return 0;
        return size == 4 ? GetLe32(p) : size == 2 ? GetLe16(p) : p[0];
    }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_short = false;
};

// The text of a fixed NUL-padded field: up to its first NUL, never past the
// field's end.
inline std::string FieldText(const char* field, size_t size) {
    size_t n = 0;
    while (n < size && field[n] != '\0') ++n;
    return std::string(field, n);
}

}  // namespace plc
