/*
 * Wraps non-blocking TCP sockets and their IPv4 and IPv6 addresses. Addresses from the system pass
 * through FromSockaddr, which reduces IPv4-mapped IPv6 to plain IPv4, so a peer looks the same
 * whichever socket family accepted it. A client calls StartConnect, waits for writability when
 * that would block, and then calls FinishConnect. Send and Receive report kWouldBlock instead of
 * waiting; Wait is the place to block until the socket is ready.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plc {
namespace {

bool IsV4Mapped(const sockaddr_in6& a) { return IN6_IS_ADDR_V4MAPPED(&a.sin6_addr); }

int NewSocket(int family) { return ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP); }

// A closed handle (-1) makes the system call fail, and a family other than IPv4 or IPv6 gives an
// invalid address; both answer nothing.
std::optional<SocketAddress> AddressOf(int fd, bool peer) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    sockaddr* sa = reinterpret_cast<sockaddr*>(&ss);
    int rc = peer ? ::getpeername(fd, sa, &len) : ::getsockname(fd, sa, &len);
    if (rc != 0) return std::nullopt;
    SocketAddress a = SocketAddress::FromSockaddr(sa, len);
    if (!a.IsValid()) return std::nullopt;
    return a;
}

}  // namespace

// A null pointer, another family or a length too short for its family leaves the result invalid.
SocketAddress SocketAddress::FromSockaddr(const sockaddr* sa, socklen_t length) {
    SocketAddress a;
    if (sa == nullptr) return a;
    if (sa->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        std::memcpy(&a.m_storage, sa, sizeof(sockaddr_in));
        a.m_length = sizeof(sockaddr_in);
    } else if (sa->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        sockaddr_in6 v6;
        std::memcpy(&v6, sa, sizeof v6);
        if (IsV4Mapped(v6)) {
            sockaddr_in v4{};
            v4.sin_family = AF_INET;
            v4.sin_port = v6.sin6_port;
            // A mapped address carries the IPv4 address in the last 4 of its 16 bytes, already in
            // network order, as is the port.
            std::memcpy(&v4.sin_addr, v6.sin6_addr.s6_addr + 12, 4);
            std::memcpy(&a.m_storage, &v4, sizeof v4);
            a.m_length = sizeof v4;
        } else {
            std::memcpy(&a.m_storage, &v6, sizeof v6);
            a.m_length = sizeof v6;
        }
    }
    return a;
}

// Accepts only literal addresses and never looks up a name. IPv4 is tried first, and text that is
// neither form answers nothing.
std::optional<SocketAddress> SocketAddress::FromNumeric(const std::string& host, uint16_t port) {
    sockaddr_in v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        return FromSockaddr(reinterpret_cast<sockaddr*>(&v4), sizeof v4);
    }
    sockaddr_in6 v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        return FromSockaddr(reinterpret_cast<sockaddr*>(&v6), sizeof v6);
    }
    return std::nullopt;
}

// Answers an empty string for an invalid address, as text starts zeroed.
std::string SocketAddress::Host() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (Family() == AF_INET) {
        auto* v4 = reinterpret_cast<const sockaddr_in*>(&m_storage);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    } else if (Family() == AF_INET6) {
        auto* v6 = reinterpret_cast<const sockaddr_in6*>(&m_storage);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    return text;
}

uint16_t SocketAddress::Port() const {
    if (Family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&m_storage)->sin_port);
    if (Family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&m_storage)->sin6_port);
    return 0;
}

// Changes a copy; an invalid address comes back still invalid.
SocketAddress SocketAddress::WithPort(uint16_t port) const {
    SocketAddress a = *this;
    if (Family() == AF_INET) reinterpret_cast<sockaddr_in*>(&a.m_storage)->sin_port = htons(port);
    if (Family() == AF_INET6) reinterpret_cast<sockaddr_in6*>(&a.m_storage)->sin6_port = htons(port);
    return a;
}

// The brackets keep the colons of an IPv6 address apart from the one before the port.
std::string SocketAddress::ToString() const {
    std::string port = std::to_string(Port());
    return Family() == AF_INET6 ? "[" + Host() + "]:" + port : Host() + ":" + port;
}

// Ports are ignored. The IPv6 scope counts, because the same link-local address on two interfaces
// can mean two hosts.
bool SocketAddress::SameHost(const SocketAddress& other) const {
    if (Family() != other.Family()) return false;
    if (Family() == AF_INET) {
        auto* a = reinterpret_cast<const sockaddr_in*>(&m_storage);
        auto* b = reinterpret_cast<const sockaddr_in*>(&other.m_storage);
        return a->sin_addr.s_addr == b->sin_addr.s_addr;
    }
    if (Family() == AF_INET6) {
        auto* a = reinterpret_cast<const sockaddr_in6*>(&m_storage);
        auto* b = reinterpret_cast<const sockaddr_in6*>(&other.m_storage);
        return std::memcmp(&a->sin6_addr, &b->sin6_addr, sizeof a->sin6_addr) == 0 &&
               a->sin6_scope_id == b->sin6_scope_id;
    }
    return false;
}

// Blocks while the name is looked up. The system's order is kept, and a failed lookup or empty
// name gives an empty list.
std::vector<SocketAddress> ResolveHost(const std::string& host, uint16_t port) {
    std::vector<SocketAddress> out;
    if (host.empty()) return out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a fixed socket type the lookup may list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return out;
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        SocketAddress a = SocketAddress::FromSockaddr(ai->ai_addr, ai->ai_addrlen);
        if (!a.IsValid()) continue;
        // No service was passed to getaddrinfo, so the port is filled in here, before the
        // comparison with entries that already have theirs.
        a = a.WithPort(port);
        bool seen = false;
        for (const auto& b : out) seen = seen || b == a;
        if (!seen) out.push_back(a);
    }
    ::freeaddrinfo(list);
    return out;
}

// Blanks are allowed around the digits but not between them. 0 stands for empty, malformed or too
// large text, and also for a literal "0".
uint16_t ParsePort(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos) return 0;
    uint32_t value = 0;
    for (size_t i = b; i <= e; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        // Checking after each digit keeps value at 65535 or less before the next multiplication,
        // so it cannot overflow: "70000" reaches 7000, then 70000, and is refused.
        if (value > 65535) return 0;
    }
    return static_cast<uint16_t>(value);
}

SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
    // A self-move must do nothing, since Close would end the very descriptor to be kept.
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

void SocketHandle::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// The caller becomes the owner and has to close the descriptor.
int SocketHandle::Release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

// Answers the subset of events that is ready; 0 means a timeout, a failed poll or a closed handle.
// A negative timeout waits without limit.
unsigned SocketHandle::Wait(unsigned events, int timeoutMs) const {
    if (m_fd < 0) return 0;
    pollfd p{};
    p.fd = m_fd;
    if (events & kIoReadable) p.events |= POLLIN;
    if (events & kIoWritable) p.events |= POLLOUT;
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0) return 0;
    unsigned ready = 0;
    // An error or hangup reports everything asked for, so the caller goes on to its read or write
    // and gets the actual status there.
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return events;
    if (p.revents & POLLIN) ready |= kIoReadable;
    if (p.revents & POLLOUT) ready |= kIoWritable;
    return ready & events;
}

std::optional<SocketAddress> SocketHandle::LocalAddress() const { return AddressOf(Fd(), false); }

// kOk means connected at once and kWouldBlock that the attempt is under way; on kError the socket
// is closed. An earlier connection of this object is dropped in every case.
IoStatus TcpSocket::StartConnect(const SocketAddress& address, const SocketAddress* source) {
    Close();
    if (!address.IsValid()) return IoStatus::kError;
    SocketHandle fresh(NewSocket(address.Family()));
    if (!fresh.IsOpen()) return IoStatus::kError;
    static_cast<SocketHandle&>(*this) = std::move(fresh);
    // The source must be of the same family as the target, for which the socket was made. Its port
    // may be 0 to let the system choose.
    if (source != nullptr && ::bind(Fd(), source->Raw(), source->RawLength()) != 0) {
        Close();
        return IoStatus::kError;
    }
    int rc;
    do {
        rc = ::connect(Fd(), address.Raw(), address.RawLength());
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return IoStatus::kOk;
    if (errno == EINPROGRESS) return IoStatus::kWouldBlock;
    Close();
    return IoStatus::kError;
}

// SO_ERROR holds the outcome of the attempt, but it also reads 0 while the attempt is still
// pending. Only a connected socket has a peer address, so that decides; when it is missing, the
// result is false but the socket stays open.
bool TcpSocket::FinishConnect() {
    int err = 0;
    socklen_t len = sizeof err;
    if (!IsOpen() || ::getsockopt(Fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
        Close();
        return false;
    }
    return PeerAddress().has_value();
}

// sent is valid for every result. If 6000 of 10000 bytes fit before the buffer is full, the answer
// is kWouldBlock with sent = 6000, and the caller continues from there.
IoStatus TcpSocket::Send(const void* data, size_t size, size_t& sent) {
    sent = 0;
    if (!IsOpen()) return IoStatus::kError;
    while (sent < size) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE that
        // would end the process by default.
        ssize_t n = ::send(Fd(), static_cast<const char*>(data) + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return IoStatus::kWouldBlock;
        return errno == EPIPE || errno == ECONNRESET ? IoStatus::kClosed : IoStatus::kError;
    }
    return IoStatus::kOk;
}

IoStatus TcpSocket::Receive(void* data, size_t size, size_t& received) {
    received = 0;
    if (!IsOpen()) return IoStatus::kError;
    for (;;) {
        ssize_t n = ::recv(Fd(), data, size, 0);
        if (n > 0) {
            received = static_cast<size_t>(n);
            return IoStatus::kOk;
        }
        // Zero bytes mean that the peer has finished sending, unless zero bytes were asked for.
        if (n == 0) return size == 0 ? IoStatus::kOk : IoStatus::kClosed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return IoStatus::kWouldBlock;
        return errno == ECONNRESET ? IoStatus::kClosed : IoStatus::kError;
    }
}

std::optional<SocketAddress> TcpSocket::PeerAddress() const { return AddressOf(Fd(), true); }

void TcpSocket::ShutdownWrite() {
    // Only the sending side ends; data from the peer can still be received.
    if (IsOpen()) ::shutdown(Fd(), SHUT_WR);
}

// host is a literal address or empty for all interfaces; a name leaves no candidates and fails.
// With port 0 the system picks one, which Port then reports.
bool TcpListener::Listen(const std::string& host, uint16_t port, int backlog) {
    Close();
    std::vector<SocketAddress> candidates;
    if (host.empty()) {
        // The IPv6 wildcard with IPV6_V6ONLY off takes IPv4 peers too.
        candidates.push_back(*SocketAddress::FromNumeric("::", port));
        candidates.push_back(*SocketAddress::FromNumeric("0.0.0.0", port));
    } else if (auto a = SocketAddress::FromNumeric(host, port)) {
        candidates.push_back(*a);
    }
    for (const auto& a : candidates) {
        SocketHandle s(NewSocket(a.Family()));
        if (!s.IsOpen()) continue;
        // Address reuse lets a restarted server bind while old connections on the port linger in
        // TIME_WAIT. Both options must be set before bind to have effect.
        int one = 1, zero = 0;
        ::setsockopt(s.Fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (a.Family() == AF_INET6 && host.empty())
            ::setsockopt(s.Fd(), IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        if (::bind(s.Fd(), a.Raw(), a.RawLength()) != 0) {
            // A port taken is taken for every family; only a missing IPv6
            // stack is worth the IPv4 try.
            if (errno == EADDRINUSE) return false;
            continue;
        }
        if (::listen(s.Fd(), backlog) != 0) return false;
        // The listener takes over the descriptor only after bind and listen have both succeeded.
        static_cast<SocketHandle&>(*this) = std::move(s);
        return true;
    }
    return false;
}

uint16_t TcpListener::Port() const {
    auto a = LocalAddress();
    return a ? a->Port() : 0;
}

// Nothing is answered both when no connection is waiting and when accept fails.
std::optional<TcpSocket> TcpListener::Accept(SocketAddress* peer) {
    if (!IsOpen()) return std::nullopt;
    for (;;) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the
        // flags are given again.
        int fd = ::accept4(Fd(), reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            if (peer != nullptr) *peer = SocketAddress::FromSockaddr(reinterpret_cast<sockaddr*>(&ss), len);
            return TcpSocket(fd);
        }
        // ECONNABORTED concerns one connection that ended while queued, so the next one is tried.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return std::nullopt;
    }
}

}  // namespace plc
