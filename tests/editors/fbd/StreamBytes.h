// Expected byte streams written by hand: little-endian numbers, archive
// strings and class tags.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace plc::fbdtest {

class StreamBytes {
public:
    std::vector<uint8_t> bytes;

    StreamBytes& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    StreamBytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    StreamBytes& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    StreamBytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    StreamBytes& I32s(std::initializer_list<int32_t> values) {
        for (int32_t v : values) I32(v);
        return *this;
    }
    StreamBytes& Raw(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    StreamBytes& Str(const std::string& text) {
        if (text.size() < 255)
            U8(static_cast<uint8_t>(text.size()));
        else
            U8(0xFF).U16(static_cast<uint16_t>(text.size()));
        return Raw(text);
    }
    // A class seen for the first time in the stream.
    StreamBytes& NewClass(const std::string& name, uint16_t schema = 2) {
        return U16(0xFFFF).U16(schema).U16(static_cast<uint16_t>(name.size())).Raw(name);
    }
    StreamBytes& KnownClass(uint16_t index) { return U16(static_cast<uint16_t>(0x8000 | index)); }
    // A pin record in file order.
    StreamBytes& Pin(int32_t farKind, int32_t farNumber, int32_t attached, int32_t far, int32_t x, int32_t y,
                     int32_t debugId) {
        return I32s({farKind, farNumber, attached, far, x, y, debugId});
    }
    // The header as every store writes it.
    StreamBytes& Header(uint8_t v0 = 1, uint8_t v1 = 0, uint8_t v2 = 0, uint8_t v3 = 1) {
        Raw("FBD").U8(0).U8(0).U8(0).U8(v0).U8(v1).U8(v2).U8(v3).Raw("Vorna Automation Co. Ltd");
        for (int i = 34; i < 100; ++i) U8(0);
        return *this;
    }
};

}  // namespace plc::fbdtest
