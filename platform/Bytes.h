#pragma once
// Loads and stores of values at any byte address: little-endian 16-, 32- and
// 64-bit words and doubles for every file, record and wire format, whatever
// the host's byte order, and values in the host's own order for structures
// shared with a native library. On a little-endian host a little-endian load
// is one unaligned move.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace plc {

// A trivially copyable value in the host's byte order at any address.
template <typename T>
inline T LoadUnaligned(const void* src) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, src, sizeof value);
    return value;
}

template <typename T>
inline void StoreUnaligned(void* dest, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(dest, &value, sizeof value);
}

namespace bytes_detail {

template <typename U>
inline U GetLe(const uint8_t* src) {
    if constexpr (std::endian::native == std::endian::little) {
        return LoadUnaligned<U>(src);
    } else {
        U value = 0;
        for (size_t i = 0; i < sizeof(U); ++i) value |= static_cast<U>(src[i]) << (8 * i);
        return value;
    }
}

template <typename U>
inline void PutLe(uint8_t* dest, U value) {
    if constexpr (std::endian::native == std::endian::little) {
        StoreUnaligned(dest, value);
    } else {
        for (size_t i = 0; i < sizeof(U); ++i) dest[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

}  // namespace bytes_detail

inline uint16_t GetLe16(const uint8_t* src) { return bytes_detail::GetLe<uint16_t>(src); }
inline uint32_t GetLe32(const uint8_t* src) { return bytes_detail::GetLe<uint32_t>(src); }
inline uint64_t GetLe64(const uint8_t* src) { return bytes_detail::GetLe<uint64_t>(src); }
inline int32_t GetLeInt32(const uint8_t* src) { return static_cast<int32_t>(GetLe32(src)); }
inline double GetLeDouble(const uint8_t* src) { return std::bit_cast<double>(GetLe64(src)); }

inline void PutLe16(uint8_t* dest, uint16_t value) { bytes_detail::PutLe(dest, value); }
inline void PutLe32(uint8_t* dest, uint32_t value) { bytes_detail::PutLe(dest, value); }
inline void PutLe64(uint8_t* dest, uint64_t value) { bytes_detail::PutLe(dest, value); }
inline void PutLeInt32(uint8_t* dest, int32_t value) { PutLe32(dest, static_cast<uint32_t>(value)); }
inline void PutLeDouble(uint8_t* dest, double value) { PutLe64(dest, std::bit_cast<uint64_t>(value)); }

}  // namespace plc
