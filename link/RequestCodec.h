#pragma once
// The data of the development system's requests, written and read by one
// codec. The readers check every length against the data they are given.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plc {

// Request 1: the operation and the three integers of a position (position
// number, POU id, node type).
struct BreakpointRequest {
    uint8_t operation = 0;
    std::array<int32_t, 3> position{};

    static constexpr size_t kSize = 13;
    std::vector<uint8_t> Encode() const;
    static std::optional<BreakpointRequest> Decode(const std::vector<uint8_t>& data);
};

// Request 6: a remote file name ("name" or "Bin\name") and the file's bytes.
struct FileRequest {
    std::string name;
    std::vector<uint8_t> content;

    // The data length the request will have, n + m + 9.
    static uint64_t EncodedSize(size_t nameSize, size_t contentSize) { return nameSize + contentSize + 9; }
    std::vector<uint8_t> Encode() const;
    static std::optional<FileRequest> Decode(const std::vector<uint8_t>& data);
};

// Requests 2 and 5: a text with its terminating NUL.
std::vector<uint8_t> EncodeTextRequest(const std::string& text);
// The text up to its NUL; nothing when the data holds no NUL.
std::optional<std::string> DecodeTextRequest(const std::vector<uint8_t>& data);

}  // namespace plc
