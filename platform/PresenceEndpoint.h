#pragma once
// The local request/reply endpoint that a presence can carry: a Unix-domain
// socket in the runtime scope folder. A request and its reply are each one
// list of byte strings (fields); every request uses a connection of its own.
//
// Wire form of a message: u32 total length, then u32 field count and per
// field u32 length and the bytes (little-endian). Messages over
// kMaxEndpointMessage bytes are refused.

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace plc {

using Fields = std::vector<std::string>;
using EndpointHandler = std::function<Fields(const Fields& request)>;

inline constexpr size_t kMaxEndpointMessage = 4u << 20;

std::string EncodeFields(const Fields& fields);
// Nothing for a malformed body (counts or lengths that do not fit).
std::optional<Fields> DecodeFields(std::string_view body);

// Serves requests on one socket path from a thread of its own, one connection
// at a time, until Stop. A handler that throws answers {"error", what}.
class CPresenceEndpoint {
public:
    CPresenceEndpoint() = default;
    ~CPresenceEndpoint();
    CPresenceEndpoint(const CPresenceEndpoint&) = delete;
    CPresenceEndpoint& operator=(const CPresenceEndpoint&) = delete;

    // Binds the path (a stale socket file there is replaced) and starts serving.
    bool Start(const std::filesystem::path& socketPath, EndpointHandler handler, std::string* error = nullptr);
    void Stop();
    bool IsServing() const { return m_thread.joinable(); }

private:
    void Serve();
    void ServeConnection(int fd);

    std::filesystem::path m_path;
    EndpointHandler m_handler;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::thread m_thread;
};

// Sends one request to the endpoint at the socket path and answers the reply;
// nothing (with the reason in *error) when it cannot connect, the exchange
// takes longer than timeoutMs or the reply is malformed.
std::optional<Fields> EndpointRequest(const std::filesystem::path& socketPath, const Fields& request,
                                      int timeoutMs, std::string* error = nullptr);

}  // namespace plc
