#pragma once
// A small layer over POSIX TCP: addresses, non-blocking connected sockets and
// listeners. Every descriptor is created non-blocking and close-on-exec; the
// callers wait for readiness themselves (Wait, or an event loop), which is how
// connects and reads get their deadlines.

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plc {

// An IPv4 or IPv6 address with a port. An IPv4-mapped IPv6 address
// (::ffff:a.b.c.d, as a dual-stack listener reports IPv4 peers) is kept in its
// IPv4 form, so both spellings of one host compare equal.
class SocketAddress {
public:
    SocketAddress() = default;
    static SocketAddress FromSockaddr(const sockaddr* sa, socklen_t length);
    // A numeric host ("127.0.0.1", "::1"); no name lookup.
    static std::optional<SocketAddress> FromNumeric(const std::string& host, uint16_t port);

    bool IsValid() const { return m_length != 0; }
    int Family() const { return m_storage.ss_family; }
    // The numeric host text, IPv4 in dotted form.
    std::string Host() const;
    uint16_t Port() const;
    SocketAddress WithPort(uint16_t port) const;
    // "host:port", or "[host]:port" for IPv6.
    std::string ToString() const;

    bool SameHost(const SocketAddress& other) const;
    bool operator==(const SocketAddress& other) const { return SameHost(other) && Port() == other.Port(); }

    const sockaddr* Raw() const { return reinterpret_cast<const sockaddr*>(&m_storage); }
    socklen_t RawLength() const { return m_length; }

private:
    sockaddr_storage m_storage{};
    socklen_t m_length = 0;
};

// Every address a host name or numeric host resolves to, for TCP on port;
// empty when it resolves to nothing (an empty host resolves to nothing).
std::vector<SocketAddress> ResolveHost(const std::string& host, uint16_t port);

// The port of a decimal text with optional blanks around it; 0 when the text
// is not a number from 1 to 65535.
uint16_t ParsePort(const std::string& text);

enum class IoStatus { kOk, kWouldBlock, kClosed, kError };

// Readiness bits for Wait and the event loops.
enum IoEvent : unsigned { kIoReadable = 1, kIoWritable = 2 };

// A descriptor that owns itself; closed on destruction.
class SocketHandle {
public:
    SocketHandle() = default;
    explicit SocketHandle(int fd) : m_fd(fd) {}
    SocketHandle(SocketHandle&& other) noexcept : m_fd(other.Release()) {}
    SocketHandle& operator=(SocketHandle&& other) noexcept;
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    ~SocketHandle() { Close(); }

    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Close();
    int Release();
    // Waits up to timeoutMs (0: just look) for the events; answers the events
    // that are ready. A hang-up or an error counts as both readable and
    // writable, so that the following read or write tells what happened.
    unsigned Wait(unsigned events, int timeoutMs) const;
    std::optional<SocketAddress> LocalAddress() const;

private:
    int m_fd = -1;
};

// One TCP connection.
class TcpSocket : public SocketHandle {
public:
    TcpSocket() = default;
    explicit TcpSocket(int fd) : SocketHandle(fd) {}

    // Starts connecting to address, from source when it is given. kOk when the
    // connection stands at once, kWouldBlock while it is under way (wait for
    // kIoWritable, then FinishConnect), kError when it failed.
    IoStatus StartConnect(const SocketAddress& address, const SocketAddress* source = nullptr);
    // After the socket became writable: true when the connection stands.
    bool FinishConnect();

    // Sends what the socket takes now; sent tells how much. Never raises SIGPIPE.
    IoStatus Send(const void* data, size_t size, size_t& sent);
    // Reads what has arrived, up to size bytes. kClosed when the peer closed
    // its side and nothing is left.
    IoStatus Receive(void* data, size_t size, size_t& received);

    std::optional<SocketAddress> PeerAddress() const;
    void ShutdownWrite();
};

// A listening TCP socket.
class TcpListener : public SocketHandle {
public:
    // Listens on host (numeric; empty for every local address: IPv6 and IPv4
    // together where the system has IPv6, else IPv4) and port (0 for one of the
    // system's choosing), with SO_REUSEADDR. False when the address cannot be
    // bound (another listener holds the port) or listening fails.
    bool Listen(const std::string& host, uint16_t port, int backlog = 5);
    // The port in use; 0 when not listening.
    uint16_t Port() const;
    // Takes one pending connection; nothing when none waits.
    std::optional<TcpSocket> Accept(SocketAddress* peer = nullptr);
};

}  // namespace plc
