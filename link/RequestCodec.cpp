/*
 * Turns requests into wire bytes and back through WireWriter and WireReader. Each Encode and its
 * Decode must handle the fields in the same order, since the data carries no field tags. The
 * reader remembers running short, so several reads can be made first and checked together before
 * their results are used.
 */
#include "link/RequestCodec.h"

#include <algorithm>

#include "link/WireBytes.h"

namespace plc {

std::vector<uint8_t> BreakpointRequest::Encode() const {
    WireWriter w;
    w.U8(operation);
    for (int32_t v : position) w.I32(v);
    return w.Take();
}

std::optional<BreakpointRequest> BreakpointRequest::Decode(const std::vector<uint8_t>& data) {
    // Only a minimum: bytes after the first 13 are ignored.
    if (data.size() < kSize) return std::nullopt;
    WireReader r(data);
    BreakpointRequest b;
    b.operation = r.U8();
    for (int32_t& v : b.position) v = r.I32();
    return b;
}

std::vector<uint8_t> FileRequest::Encode() const {
    WireWriter w;
    w.I32(static_cast<int32_t>(name.size()));
    w.Bytes(name.data(), name.size());
    w.U8(0);
    w.I32(static_cast<int32_t>(content.size()));
    w.Bytes(content.data(), content.size());
    return w.Take();
}

std::optional<FileRequest> FileRequest::Decode(const std::vector<uint8_t>& data) {
    WireReader r(data);
    int32_t n = r.I32();
    if (r.Short() || n < 0) return std::nullopt;
    // May be null when n exceeds the data; the Short test below comes before its first use.
    const uint8_t* name = r.Bytes(static_cast<size_t>(n));
    uint8_t nul = r.U8();
    int32_t m = r.I32();
    // The content must fill the data exactly. With n = 3 and m = 2 the request is 4 + 3 + 1 + 4 +
    // 2 = 14 bytes, and a fifteenth byte refuses it.
    if (r.Short() || nul != 0 || m < 0 || static_cast<size_t>(m) != r.Left()) return std::nullopt;
    const uint8_t* content = r.Bytes(static_cast<size_t>(m));
    FileRequest f;
    f.name.assign(reinterpret_cast<const char*>(name), static_cast<size_t>(n));
    if (f.name.find('\0') != std::string::npos) return std::nullopt;
    if (m > 0) f.content.assign(content, content + m);
    return f;
}

std::vector<uint8_t> EncodeTextRequest(const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

// Bytes behind the first NUL are ignored, so a text encoded with an inner NUL comes back cut
// there.
std::optional<std::string> DecodeTextRequest(const std::vector<uint8_t>& data) {
    auto nul = std::find(data.begin(), data.end(), uint8_t{0});
    if (nul == data.end()) return std::nullopt;
    return std::string(data.begin(), nul);
}

}  // namespace plc
