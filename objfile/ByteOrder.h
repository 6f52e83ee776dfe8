#pragma once
// Little-endian 32-bit words stored and read byte by byte, so that neither the
// host's byte order nor the alignment of the address matters.

#include <cstdint>

namespace plc {

inline void PutLe32(uint8_t* dest, uint32_t value) {
    for (int i = 0; i < 4; ++i) dest[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t GetLe32(const uint8_t* src) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(src[i]) << (8 * i);
    return value;
}

inline void PutLeInt32(uint8_t* dest, int32_t value) { PutLe32(dest, static_cast<uint32_t>(value)); }
inline int32_t GetLeInt32(const uint8_t* src) { return static_cast<int32_t>(GetLe32(src)); }

}  // namespace plc
