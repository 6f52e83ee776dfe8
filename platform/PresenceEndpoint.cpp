/*
 * Exchanges one request and one reply per connection over a local stream socket, as lists of byte
 * strings with length prefixes. Start binds the socket and launches a thread that runs Serve,
 * which hands connections one at a time to ServeConnection and so to the handler; Stop wakes that
 * thread through an eventfd and joins it. EndpointRequest is the client side and shares the
 * framing and the deadline helpers with the server. The members are set before the thread starts
 * and closed after it ends, so they need no lock.
 */
#include "platform/PresenceEndpoint.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "platform/Bytes.h"

namespace plc {

namespace {

using Clock = std::chrono::steady_clock;

// A connection that sends or receives nothing for this long is dropped, so
// a stuck client cannot block the endpoint.
constexpr int kServeTimeoutMs = 5000;

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

void PutU32(std::string& out, uint32_t v) {
    uint8_t b[4];
    PutLe32(b, v);
    out.append(reinterpret_cast<const char*>(b), sizeof b);
}

uint32_t GetU32(const char* p) { return GetLe32(reinterpret_cast<const uint8_t*>(p)); }

// Stops at 0, because poll would take a negative value as no limit.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// The time left is worked out anew after a signal, so interruptions do not stretch the deadline.
// Once it has passed, poll still looks once, so data that is already there is accepted. A true
// result can also mean an error or hang-up, which the following recv or send reports.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd pfd{fd, events, 0};
        int rc = ::poll(&pfd, 1, MsLeft(deadline));
        if (rc > 0) return true;
        if (rc == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Reads exactly size bytes, however the stream splits them. The deadline is for the whole read and
// does not start again with each piece; a peer that closes early makes it fail.
bool ReadAll(int fd, char* data, size_t size, Clock::time_point deadline) {
    while (size > 0) {
        if (!WaitFor(fd, POLLIN, deadline)) return false;
        ssize_t n = ::recv(fd, data, size, MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    size_t done = 0;
    while (done < bytes.size()) {
        if (!WaitFor(fd, POLLOUT, deadline)) return false;
        // MSG_NOSIGNAL turns a vanished peer into an error return, where SIGPIPE would by default
        // end the process.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::optional<Fields> ReadMessage(int fd, Clock::time_point deadline, std::string* error) {
    char head[4];
    if (!ReadAll(fd, head, 4, deadline)) {
        SetError(error, "no reply from the endpoint");
        return std::nullopt;
    }
    uint32_t size = GetU32(head);
    // Checked before the body is allocated, so the sender's number cannot ask for more memory than
    // the limit.
    if (size > kMaxEndpointMessage) {
        SetError(error, "endpoint message too long");
        return std::nullopt;
    }
    std::string body(size, '\0');
    if (!ReadAll(fd, body.data(), size, deadline)) {
        SetError(error, "endpoint message cut short");
        return std::nullopt;
    }
    auto fields = DecodeFields(body);
    if (!fields) SetError(error, "malformed endpoint message");
    return fields;
}

bool FillAddress(const std::filesystem::path& path, sockaddr_un& addr, std::string* error) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // The path needs room for its closing NUL: with the 108 bytes of sun_path on Linux, 107
    // characters fit and 108 are refused.
    if (text.empty() || text.size() >= sizeof addr.sun_path) {
        SetError(error, "endpoint path too long for a local socket: " + text);
        return false;
    }
    std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

// The message is the body's length, then the body: a field count and, for each field, its length
// and bytes. For {"ab", "c"} the body takes 4 + (4 + 2) + (4 + 1) = 15 bytes, so the message has
// 19 and starts with 15.
std::string EncodeFields(const Fields& fields) {
    std::string body;
    PutU32(body, static_cast<uint32_t>(fields.size()));
    for (const auto& f : fields) {
        PutU32(body, static_cast<uint32_t>(f.size()));
        body += f;
    }
    std::string message;
    PutU32(message, static_cast<uint32_t>(body.size()));
    return message + body;
}

std::optional<Fields> DecodeFields(std::string_view body) {
    if (body.size() < 4) return std::nullopt;
    uint32_t count = GetU32(body.data());
    size_t pos = 4;
    // Every field takes at least its four length bytes.
    if (count > (body.size() - pos) / 4) return std::nullopt;
    Fields fields;
    fields.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (body.size() - pos < 4) return std::nullopt;
        uint32_t len = GetU32(body.data() + pos);
        pos += 4;
        // Compared with what is left, not as pos + len, so a huge length cannot wrap around. pos
        // never passes the end, which keeps the subtraction valid.
        if (len > body.size() - pos) return std::nullopt;
        fields.emplace_back(body.substr(pos, len));
        pos += len;
    }
    // Bytes left over after the last field make the whole body invalid.
    if (pos != body.size()) return std::nullopt;
    return fields;
}

CPresenceEndpoint::~CPresenceEndpoint() { Stop(); }

bool CPresenceEndpoint::Start(const std::filesystem::path& socketPath, EndpointHandler handler,
                              std::string* error) {
    // A second Start first ends the earlier service. Failures after this leave the endpoint
    // stopped.
    Stop();
    sockaddr_un addr;
    if (!FillAddress(socketPath, addr, error)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError(error, std::string("cannot make a local socket: ") + std::strerror(errno));
        return false;
    }
    ::unlink(socketPath.c_str());
    // bind fails on a path that exists, even when nobody listens there, hence the unlink just
    // before.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        SetError(error, "cannot listen on " + socketPath.string() + ": " + std::strerror(errno));
        ::close(fd);
        return false;
    }
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        SetError(error, std::string("cannot make a wake-up event: ") + std::strerror(errno));
        ::close(fd);
        ::unlink(socketPath.c_str());
        return false;
    }
    m_path = socketPath;
    m_handler = std::move(handler);
    m_listenFd = fd;
    m_wakeFd = wake;
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void CPresenceEndpoint::Stop() {
    // The thread must be gone before the descriptors are closed, since Serve polls them. A
    // connection in progress is finished first, so this can wait for the handler and for both
    // socket timeouts. With nothing started, the call does nothing.
    if (m_thread.joinable()) {
        uint64_t one = 1;
        ssize_t written = ::write(m_wakeFd, &one, sizeof one);
        (void)written;  // a failed write leaves the counter readable all the same
        m_thread.join();
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_path.c_str());
    }
    if (m_wakeFd >= 0) ::close(m_wakeFd);
    m_listenFd = m_wakeFd = -1;
    m_path.clear();
}

void CPresenceEndpoint::Serve() {
    for (;;) {
        pollfd pfds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        int rc = ::poll(pfds, 2, -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at before the listening socket, so a stop request wins over clients still in the
        // queue.
        if (pfds[1].revents) return;
        if (!(pfds[0].revents & POLLIN)) continue;
        int conn = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) continue;
        ServeConnection(conn);
        ::close(conn);
    }
}

void CPresenceEndpoint::ServeConnection(int fd) {
    auto deadline = Clock::now() + std::chrono::milliseconds(kServeTimeoutMs);
    auto request = ReadMessage(fd, deadline, nullptr);
    // A broken or late request gets no reply; the client just sees the connection close.
    if (!request) return;
    Fields reply;
    try {
        reply = m_handler(*request);
    } catch (const std::exception& e) {
        // Turns a handler's exception into an ordinary two-field reply, which the client receives
        // as a successful exchange and has to recognise by its first field.
        reply = {"error", e.what()};
    }
    // The reply gets a fresh 5000 ms, because the handler may have used up the time allowed for
    // reading.
    WriteAll(fd, EncodeFields(reply), Clock::now() + std::chrono::milliseconds(kServeTimeoutMs));
}

std::optional<Fields> EndpointRequest(const std::filesystem::path& socketPath, const Fields& request,
                                      int timeoutMs, std::string* error) {
    sockaddr_un addr;
    if (!FillAddress(socketPath, addr, error)) return std::nullopt;
    std::string message = EncodeFields(request);
    // The limit applies to the body, so the 4 bytes of the length prefix are taken off, matching
    // the check in ReadMessage.
    if (message.size() - 4 > kMaxEndpointMessage) {
        SetError(error, "request too long");
        return std::nullopt;
    }
    // One deadline covers connecting, sending and waiting for the reply. A negative timeout counts
    // as 0 here, not as endless.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    // Non-blocking, so that a full queue makes connect return at once and the loop below can watch
    // the deadline.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        SetError(error, std::string("cannot make a local socket: ") + std::strerror(errno));
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // A full backlog answers EAGAIN on a local socket: try again until the deadline.
    while (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if ((errno != EAGAIN && errno != EINTR) || MsLeft(deadline) == 0) {
            SetError(error, "cannot connect to " + socketPath.string() + ": " + std::strerror(errno));
            return std::nullopt;
        }
        ::usleep(2000);
    }
    if (!WriteAll(fd, message, deadline)) {
        SetError(error, "cannot send the request");
        return std::nullopt;
    }
    return ReadMessage(fd, deadline, error);
}

}  // namespace plc
