#pragma once
// The 13-byte packed position of a statement: it follows token 106 in the code
// stream and is the payload of the stop-position notification.

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/Bytes.h"

namespace plc {

struct SourcePosition {
    uint8_t marker = 0;    // the marker text's second number (editors write 1)
    int32_t position = 0;  // line index from 0, FBD debug ID or rung index
    int32_t pouId = 0;     // second POU key
    int32_t nodeType = 0;  // first POU key: the project node type

    static constexpr size_t kSize = 13;
    using Bytes = std::array<uint8_t, kSize>;

    Bytes Encode() const {
        Bytes b{};
        b[0] = marker;
        Put(b.data() + 1, position);
        Put(b.data() + 5, pouId);
        Put(b.data() + 9, nodeType);
        return b;
    }
    static SourcePosition Decode(const uint8_t* b) {
        SourcePosition p;
        p.marker = b[0];
        p.position = Get(b + 1);
        p.pouId = Get(b + 5);
        p.nodeType = Get(b + 9);
        return p;
    }
    bool operator==(const SourcePosition&) const = default;

private:
    static void Put(uint8_t* d, int32_t v) { PutLeInt32(d, v); }
    static int32_t Get(const uint8_t* s) { return GetLeInt32(s); }
};

}  // namespace plc
