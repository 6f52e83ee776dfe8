#pragma once
// The 13-byte packed position of a statement: it follows token 106 in the code
// stream and is the payload of the stop-position notification.

#include <array>
#include <cstdint>
#include <cstring>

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
    static void Put(uint8_t* d, int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(u >> (8 * i));
    }
    static int32_t Get(const uint8_t* s) {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(s[i]) << (8 * i);
        return static_cast<int32_t>(u);
    }
};

}  // namespace plc
