#pragma once
// One message of the link in memory: its code and the bytes it owns. A
// handler receives the incoming message and leaves its reply in the same
// object.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plc {

struct CommMessage {
    uint16_t code = 0;
    std::vector<uint8_t> data;

    CommMessage() = default;
    explicit CommMessage(uint16_t c) : code(c) {}
    CommMessage(uint16_t c, std::vector<uint8_t> d) : code(c), data(std::move(d)) {}
    CommMessage(uint16_t c, const void* bytes, size_t size) { Set(c, bytes, size); }

    int32_t Length() const { return static_cast<int32_t>(data.size()); }
    bool IsEmpty() const { return code == 0 && data.empty(); }

    // Code 0 and no data: the empty reply.
    void Empty() {
        code = 0;
        std::vector<uint8_t>().swap(data);
    }
    void Set(uint16_t c, const void* bytes, size_t size) {
        code = c;
        const auto* p = static_cast<const uint8_t*>(bytes);
        data.assign(p, p + size);
    }
};

}  // namespace plc
