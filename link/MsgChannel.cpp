/*
 * Carries framed requests and replies in both directions over short-lived sockets driven by an
 * event loop. Outbound, Exchange connects, sends and reads the reply while the idle flag keeps
 * other requests out. Inbound, an accepted connection collects its frame, queues in m_ready, is
 * handled by DispatchReady, and gets its reply written back. Waiting on the loop's thread serves
 * the loop, so handlers, timers and even Close can run inside a request; the state flags and the
 * order of steps below exist for that re-entry. The peer's address is shared between threads under
 * m_peerMutex.
 */
#include "link/MsgChannel.h"

#include <algorithm>
#include <chrono>

#include "link/LinkCodes.h"
#include "link/WireBytes.h"
#include "platform/Gbk.h"

namespace plc {
namespace {

// With kReadsPerEvent, one readiness event takes at most 16 * 64 KiB = 1 MiB from a connection.
constexpr size_t kReadChunk = 64 * 1024;
// Reads per readiness event, so that one busy connection cannot hold the loop.
constexpr int kReadsPerEvent = 16;
// Accepts per readiness event of the listener.
constexpr int kAcceptsPerEvent = 32;
// Deadlines are only looked at on this tick, so a connection may outlive its deadline by about
// this long.
constexpr uint32_t kReapPeriodMs = 100;

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

// One inbound connection. It moves from kReading (frame incomplete) to kReady (queued),
// kDispatching (handler running), kWriting (reply going out) and kAnswered (waiting for the peer's
// close). The loop's callback and m_ready hold raw pointers to it, so it must be destroyed through
// Drop, which removes both.
struct CMsgChannel::Connection {
    enum class State { kReading, kReady, kDispatching, kWriting, kAnswered };

    explicit Connection(uint32_t maxFrameBytes) : decoder(maxFrameBytes) {}

    TcpSocket socket;
    SocketAddress peer;
    FrameDecoder decoder;
    State state = State::kReading;
    uint64_t acceptedAt = 0;
    // Enforced by ReapExpired in kReading and kWriting only; in the other states the value is
    // stale and ignored.
    uint64_t deadline = 0;
    bool anyByte = false;  // a byte of its frame has arrived
    std::vector<uint8_t> reply;
    size_t replySent = 0;
    IEventLoop::WatchId watch = 0;
    // Set when the channel closes while the handler runs; DispatchReady then drops the connection
    // instead of replying.
    bool closeAfterDispatch = false;
};

CMsgChannel::CMsgChannel(ChannelRole role, IEventLoop& loop, IClock& clock, ChannelSettings settings)
    : m_role(role), m_loop(loop), m_clock(clock), m_settings(std::move(settings)) {}

CMsgChannel::~CMsgChannel() { Close(); }

// ---- opening and closing ----

bool CMsgChannel::Open(const std::string& address) {
    Close();
    if (m_role == ChannelRole::kRuntime) return StartListening(ParsePort(address));

    std::string host, portText;
    size_t colon = address.find(':');
    if (colon != std::string::npos) {
        host = Trim(address.substr(0, colon));
        portText = address.substr(colon + 1);
    }
    uint16_t port = ParsePort(portText);
    {
        // The peer must be stored before the announcement, because ConnectToPeer takes its
        // addresses from here.
        std::lock_guard<std::mutex> lock(m_peerMutex);
        m_peerHost = host;
        m_peerPort = port;
        m_peerAddresses = ResolveHost(host, port);
    }
    // The listener comes first: the port the system picks for it is what the announcement carries.
    if (!StartListening(0)) return false;

    bool announced = false;
    // Exchange expects its caller to hold the idle flag. If another thread's request has it, the
    // announcement is not sent and Open fails.
    if (TryAcquireIdle()) {
        WireWriter w;
        w.U32(m_listeningPort);
        CommMessage hello(SYS_ANNOUNCE_PORT, w.Take());
        announced = Exchange(CommFrame::kSystemKind, hello);
        ReleaseIdle();
    }
    if (!announced) {
        StopListening();
        return false;
    }
    // Close says goodbye only when this is set, so a failed Open sends none.
    m_announced = true;
    return true;
}

// The goodbye goes out before the listener stops and before the peer addresses are cleared, since
// Exchange needs them. The idle flag is held until the end, so no request of another thread can
// start halfway through.
void CMsgChannel::Close() {
    if (m_closing) return;  // a handler served inside the wait below closed us
    m_closing = true;
    bool haveIdle = AcquireIdleForClose();
    if (m_role == ChannelRole::kDevelopment && m_announced) {
        if (haveIdle) {
            // The result is not looked at: closing goes on whether or not the runtime answers.
            CommMessage bye(SYS_LEAVE);
            Exchange(CommFrame::kSystemKind, bye);
        } else {
            m_settings.Log("closed inside a running request; the runtime was not told goodbye");
        }
    }
    m_announced = false;
    m_connected = false;
    StopListening();
    {
        std::lock_guard<std::mutex> lock(m_peerMutex);
        m_peerAddresses.clear();
    }
    if (haveIdle) ReleaseIdle();
    m_closing = false;
}

bool CMsgChannel::StartListening(uint16_t port) {
    if (!m_listener.Listen(m_settings.listenHost, port, 5)) {
        m_settings.Log("cannot listen on port " + std::to_string(port));
        return false;
    }
    // Read back from the listener, because a requested port of 0 is replaced by the system's
    // choice.
    m_listeningPort = m_listener.Port();
    m_listenWatch = m_loop.Watch(m_listener.Fd(), kIoReadable, [this](unsigned) { OnAccept(); });
    m_reapTimer = m_loop.StartTimer(kReapPeriodMs, [this] { ReapExpired(); });
    return true;
}

// An id of 0 means no watch or timer, so calling this on a channel that is not listening, or
// twice, does nothing more.
void CMsgChannel::StopListening() {
    if (m_listenWatch != 0) m_loop.Unwatch(m_listenWatch);
    if (m_reapTimer != 0) m_loop.StopTimer(m_reapTimer);
    m_listenWatch = 0;
    m_reapTimer = 0;
    m_listener.Close();
    m_listeningPort = 0;
    CloseConnections();
}

// ---- the idle flag ----

bool CMsgChannel::TryAcquireIdle() {
    bool expected = true;
    // The atomic exchange lets exactly one of several competing threads turn true into false; the
    // others fail without waiting.
    if (!m_idle.compare_exchange_strong(expected, false)) return false;
    // Lets AcquireIdleForClose tell its own thread's request from another thread's.
    m_requestThread.store(std::this_thread::get_id());
    return true;
}

// Tries again after each pass of up to kPassMs. On the loop's thread the pass serves the loop, so
// inbound work goes on meanwhile; on another thread, or when the loop is asked to quit, it sleeps
// instead. False means the caller is itself inside a request and must not send or release the
// flag.
bool CMsgChannel::AcquireIdleForClose() {
    for (;;) {
        if (TryAcquireIdle()) return true;
        // This thread's own request is running further up the stack: it cannot
        // end before we return.
        if (m_requestThread.load() == std::this_thread::get_id()) return false;
        // Another thread's request ends within its own deadlines.
        if (!(m_loop.IsLoopThread() && m_loop.ServeOnce(kPassMs)))
            std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
    }
}

void CMsgChannel::ReleaseIdle() {
    // The id is cleared before the flag is set. The other way round, a thread that took the flag
    // in between would have its id wiped.
    m_requestThread.store(std::thread::id{});
    m_idle.store(true);
}

// ---- requests ----

bool CMsgChannel::Request(CommMessage& message) {
    if (!TryAcquireIdle()) return false;
    bool ok = Exchange(CommFrame::kUserKind, message);
    ReleaseIdle();
    return ok;
}

// Runs connect, send and receive on one socket that lives only for this call. The thread is
// checked once, and that answer picks the way of waiting for all three steps. The message changes
// only when a whole reply has arrived.
bool CMsgChannel::Exchange(uint16_t kind, CommMessage& message) {
    const bool useLoop = m_loop.IsLoopThread();
    TcpSocket socket;
    if (!ConnectToPeer(socket, useLoop)) return false;
    uint64_t sentAt = 0;
    if (!SendAll(socket, EncodeFrame(kind, message), useLoop, sentAt)) return false;
    // The reply gets its full time from the last write, however long connecting and sending took.
    return ReadReply(socket, message, useLoop, sentAt + kReplyWaitMs);
}

bool CMsgChannel::ConnectToPeer(TcpSocket& socket, bool useLoop) {
    // One deadline covers all addresses together: if the first takes 10000 ms to fail, the rest
    // share the remaining 5000 ms.
    const uint64_t deadline = m_clock.NowMs() + kReplyWaitMs;
    for (const SocketAddress& address : PeerAddresses()) {
        IoStatus st = socket.StartConnect(address);
        if (st == IoStatus::kOk) return true;
        if (st != IoStatus::kWouldBlock) continue;
        WaitOutcome w = WaitFor(socket, kIoWritable, deadline, useLoop);
        // Ready may also mean that the connection was refused, so FinishConnect decides; on
        // failure the next address is tried.
        if (w == WaitOutcome::kReady && socket.FinishConnect()) return true;
        socket.Close();
        // After a timeout or a quit there is no time left for further addresses.
        if (w != WaitOutcome::kReady) return false;
    }
    return false;
}

bool CMsgChannel::SendAll(TcpSocket& socket, const std::vector<uint8_t>& bytes, bool useLoop, uint64_t& sentAt) {
    size_t done = 0;
    while (done < bytes.size()) {
        // The reply time runs from the write that completes the frame.
        sentAt = m_clock.NowMs();
        size_t sent = 0;
        IoStatus st = socket.Send(bytes.data() + done, bytes.size() - done, sent);
        // A write that would block may still have taken some bytes, so they are counted before the
        // status is judged.
        done += sent;
        if (st == IoStatus::kOk) return true;
        if (st != IoStatus::kWouldBlock) return false;
        // The peer must keep taking the frame: the time runs from the last progress.
        if (WaitFor(socket, kIoWritable, m_clock.NowMs() + kReplyWaitMs, useLoop) != WaitOutcome::kReady)
            return false;
    }
    return true;
}

// The deadline is fixed, so bytes that trickle in do not extend it. It is checked only when
// nothing is left to read. A connection closed before the reply is complete ends in failure.
bool CMsgChannel::ReadReply(TcpSocket& socket, CommMessage& message, bool useLoop, uint64_t deadline) {
    FrameDecoder decoder(m_settings.maxFrameBytes);
    std::vector<uint8_t> buffer(kReadChunk);
    for (;;) {
        size_t got = 0;
        IoStatus st = socket.Receive(buffer.data(), buffer.size(), got);
        if (st == IoStatus::kOk) {
            decoder.Feed(buffer.data(), got);  // bytes after the reply are of no interest
            if (decoder.IsComplete()) {
                message = decoder.TakeMessage();
                return true;
            }
            if (decoder.GetStatus() == FrameDecoder::Status::kTooLarge) {
                m_settings.Log("reply of " + std::to_string(decoder.Header().length) + " bytes is over the limit; dropped");
                return false;
            }
            continue;
        }
        if (st != IoStatus::kWouldBlock) return false;
        if (WaitFor(socket, kIoReadable, deadline, useLoop) != WaitOutcome::kReady) return false;
    }
}

// Waits in steps of kPassMs until the socket is ready or the deadline passes. Without the loop it
// polls the socket itself; with it, a temporary watch sets a local flag while the loop serves
// everything else. kQuit can only come from the loop.
CMsgChannel::WaitOutcome CMsgChannel::WaitFor(const TcpSocket& socket, unsigned events, uint64_t deadline,
                                              bool useLoop) {
    if (!useLoop) {
        for (;;) {
            // The socket is looked at before the clock, so one that is ready counts even when the
            // deadline has just passed.
            if (socket.Wait(events, kPassMs) != 0) return WaitOutcome::kReady;
            if (m_clock.NowMs() >= deadline) return WaitOutcome::kTimedOut;
        }
    }
    // A socket that is ready already needs no watch and no pass of the loop.
    if (socket.Wait(events, 0) != 0) return WaitOutcome::kReady;
    bool ready = false;
    IEventLoop::WatchId id = m_loop.Watch(socket.Fd(), events, [&ready](unsigned) { ready = true; });
    WaitOutcome outcome = WaitOutcome::kTimedOut;
    for (;;) {
        if (m_clock.NowMs() >= deadline) break;
        if (!m_loop.ServeOnce(kPassMs)) {
            outcome = WaitOutcome::kQuit;
            break;
        }
        if (ready) {
            outcome = WaitOutcome::kReady;
            break;
        }
    }
    // The watch's callback refers to the local flag, so it must be gone before this method
    // returns; that is why the loop above leaves by break.
    m_loop.Unwatch(id);
    return outcome;
}

// ---- the peer ----

std::vector<SocketAddress> CMsgChannel::PeerAddresses() const {
    // Returns a copy, so that ConnectToPeer can go through the addresses, and wait, without
    // holding the mutex.
    std::lock_guard<std::mutex> lock(m_peerMutex);
    return m_peerAddresses;
}

std::string CMsgChannel::PeerHost() const {
    std::lock_guard<std::mutex> lock(m_peerMutex);
    return m_peerHost;
}

int32_t CMsgChannel::PeerPort() const {
    std::lock_guard<std::mutex> lock(m_peerMutex);
    return m_peerPort;
}

bool CMsgChannel::IsPeerAddress(const SocketAddress& address) const {
    std::lock_guard<std::mutex> lock(m_peerMutex);
    // Ports are left out of the comparison, since a peer connects from another port than the one
    // it listens on.
    return std::any_of(m_peerAddresses.begin(), m_peerAddresses.end(),
                       [&](const SocketAddress& a) { return a.SameHost(address); });
}

bool CMsgChannel::PeerAllowed(const SocketAddress& peer) const {
    // A check that is set replaces the role's own rule altogether; it does not add to it.
    if (m_peerCheck) return m_peerCheck(peer);
    return m_role == ChannelRole::kRuntime || IsPeerAddress(peer);
}

// ---- inbound connections ----

void CMsgChannel::OnAccept() {
    for (int i = 0; i < kAcceptsPerEvent; ++i) {
        SocketAddress peer;
        std::optional<TcpSocket> socket = m_listener.Accept(&peer);
        // No more connections are pending, or accepting failed; the next readiness event carries
        // on.
        if (!socket) return;
        if (!PeerAllowed(peer)) {
            m_settings.Log("refused a connection from " + peer.ToString());
            continue;
        }
        // A connection whose reply has gone out is replaced by the new one.
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            // The iterator moves on before Drop erases the element; in a std::list the other
            // iterators stay valid.
            Connection* c = (it++)->get();
            if (c->state == Connection::State::kAnswered) Drop(c, nullptr);
        }
        if (m_connections.size() >= kMaxInboundConnections && !DropLongestWaiting()) {
            m_settings.Log("refused a connection from " + peer.ToString() + ": too many open connections");
            continue;
        }
        auto c = std::make_unique<Connection>(m_settings.maxFrameBytes);
        c->socket = std::move(*socket);
        c->peer = peer;
        // acceptedAt stays fixed and ranks connections in DropLongestWaiting, while the deadline
        // moves on. Accepted at 1000, a connection has until 4000 to send its first byte.
        c->acceptedAt = m_clock.NowMs();
        c->deadline = c->acceptedAt + kFirstByteWaitMs;
        // The list owns the object through a pointer, so this address stays the same when the list
        // changes, until Drop.
        Connection* raw = c.get();
        c->watch = m_loop.Watch(raw->socket.Fd(), kIoReadable,
                                [this, raw](unsigned ready) { OnConnectionReady(raw, ready); });
        m_connections.push_back(std::move(c));
    }
}

// Idle connections must not keep a development system out: the one that has
// waited longest without completing its frame goes.
bool CMsgChannel::DropLongestWaiting() {
    Connection* longest = nullptr;
    for (const auto& c : m_connections)
        if (c->state == Connection::State::kReading && (!longest || c->acceptedAt < longest->acceptedAt))
            longest = c.get();
    // Connections whose frame is complete are never chosen, so a request already queued or being
    // handled is not lost to a newcomer.
    if (!longest) return false;
    Drop(longest, "closed a connection that sent no whole frame to make room");
    return true;
}

// Queued and dispatching connections ignore events: their frame is complete and their reply does
// not exist yet.
void CMsgChannel::OnConnectionReady(Connection* c, unsigned ready) {
    switch (c->state) {
    case Connection::State::kReading:
    case Connection::State::kAnswered:  // to notice the peer's close
        ReadArrived(c);
        break;
    case Connection::State::kWriting:
        if (ready & kIoWritable) WriteReply(c);
        break;
    default:
        break;
    }
}

void CMsgChannel::ReadArrived(Connection* c) {
    // The buffer is shared by all connections. That works because the bytes are fed to the decoder
    // before a handler can run and read other connections into it.
    m_readBuffer.resize(kReadChunk);
    for (int i = 0; i < kReadsPerEvent; ++i) {
        size_t got = 0;
        IoStatus st = c->socket.Receive(m_readBuffer.data(), m_readBuffer.size(), got);
        if (st == IoStatus::kWouldBlock) return;
        const bool answered = c->state == Connection::State::kAnswered;
        if (st != IoStatus::kOk) {
            Drop(c, answered ? nullptr : "connection closed before its frame was complete");
            return;
        }
        if (answered) continue;  // bytes after the frame are of no interest
        if (!c->anyByte && got > 0) {
            c->anyByte = true;
            // Set once, at the first byte: if that comes at 2500, the whole frame must be there by
            // 17500. Later bytes do not extend it.
            c->deadline = m_clock.NowMs() + kReplyWaitMs;  // the time a frame may take
        }
        c->decoder.Feed(m_readBuffer.data(), got);
        if (c->decoder.GetStatus() == FrameDecoder::Status::kTooLarge) {
            Drop(c, "frame length over the limit");
            return;
        }
        if (c->decoder.IsComplete()) {
            c->state = Connection::State::kReady;
            // Stops events while the frame waits and is handled; WriteReply turns them on again.
            m_loop.SetWatchEvents(c->watch, 0);
            m_ready.push_back(c);
            DispatchReady();
            // Must return at once: DispatchReady may have dropped and destroyed this connection.
            return;
        }
    }
}

void CMsgChannel::DispatchReady() {
    // Frames are handled one at a time: one that completes while a handler
    // runs (the handler may serve the loop) waits for that handler to return.
    if (m_dispatching) return;
    m_dispatching = true;
    while (!m_ready.empty()) {
        Connection* c = m_ready.front();
        m_ready.pop_front();
        // Kept for after the handler, because the reply goes out under the kind of its request.
        const uint16_t kind = c->decoder.Header().kind;
        if (CommFrame::IsUserKind(kind) && m_requestCheck && !m_requestCheck(c->peer)) {
            Drop(c, "refused a user request");
            continue;
        }
        // Set before the handler runs. If the handler serves the loop or closes the channel, this
        // state keeps ReapExpired, DropLongestWaiting and CloseConnections from destroying the
        // connection under it.
        c->state = Connection::State::kDispatching;
        CommMessage message = c->decoder.TakeMessage();
        if (CommFrame::IsUserKind(kind))
            OnUserRequest(message);
        else
            OnSystemMessage(message, c->peer);
        if (c->closeAfterDispatch) {
            Drop(c, nullptr);
            continue;
        }
        // The handler has put its reply in place of the request, so the same message is encoded.
        c->reply = EncodeFrame(kind, message);
        c->replySent = 0;
        c->state = Connection::State::kWriting;
        c->deadline = m_clock.NowMs() + kReplyWaitMs;
        // Writes at once instead of waiting for an event. The connection may be gone afterwards,
        // so nothing here touches it again.
        WriteReply(c);
    }
    m_dispatching = false;
}

// Sends what is left from replySent on. If the socket is full, the writable event calls this
// again; the deadline set in DispatchReady is not extended by partial writes.
void CMsgChannel::WriteReply(Connection* c) {
    size_t sent = 0;
    IoStatus st = c->socket.Send(c->reply.data() + c->replySent, c->reply.size() - c->replySent, sent);
    c->replySent += sent;
    if (st == IoStatus::kOk) {
        c->state = Connection::State::kAnswered;
        // The swap gives the memory back, which clear() would not, as an answered connection may
        // stay open for a while.
        std::vector<uint8_t>().swap(c->reply);
        m_loop.SetWatchEvents(c->watch, kIoReadable);  // to notice the peer's close
    } else if (st == IoStatus::kWouldBlock) {
        m_loop.SetWatchEvents(c->watch, kIoWritable);
    } else {
        Drop(c, "connection closed before its reply was written");
    }
}

// Answered connections have no time limit here; they go when the peer closes or when the next one
// is accepted.
void CMsgChannel::ReapExpired() {
    const uint64_t now = m_clock.NowMs();
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        Connection* c = (it++)->get();
        if (now < c->deadline) continue;
        if (c->state == Connection::State::kReading)
            Drop(c, c->anyByte ? "frame did not arrive in time" : "nothing arrived in time");
        else if (c->state == Connection::State::kWriting)
            Drop(c, "reply could not be written in time");
    }
}

// Unwatches first, so that no callback can reach the connection, then takes it out of the queue,
// and destroys it last. Callers must not use the pointer afterwards. A null reason drops it
// without a log line.
void CMsgChannel::Drop(Connection* c, const char* why) {
    if (why != nullptr) m_settings.Log(std::string(why) + " (" + c->peer.ToString() + ")");
    m_loop.Unwatch(c->watch);
    c->socket.Close();
    m_ready.erase(std::remove(m_ready.begin(), m_ready.end(), c), m_ready.end());
    m_connections.remove_if([c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
}

void CMsgChannel::CloseConnections() {
    // Emptying the queue also ends the loop in DispatchReady when the channel is closed from
    // inside a handler.
    m_ready.clear();
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        Connection* c = (it++)->get();
        if (c->state == Connection::State::kDispatching)
            c->closeAfterDispatch = true;  // its handler is still running
        else
            Drop(c, nullptr);
    }
}

// ---- handling the peer's frames ----

void CMsgChannel::OnUserRequest(CommMessage& message) {
    // Without an owner the request still gets a reply, an empty one, so the peer does not wait for
    // its timeout.
    if (m_owner != nullptr)
        m_owner->OnUserRequest(message);
    else
        message.Empty();
}

void CMsgChannel::OnSystemMessage(CommMessage& message, const SocketAddress& from) {
    if (m_role == ChannelRole::kRuntime) {
        if (message.code == SYS_ANNOUNCE_PORT) {
            WireReader r(message.data);
            uint32_t port = r.U32();
            // The port travels as 32 bits, so values such as 0 or 65536 can arrive and must be
            // kept out before the cast to 16 bits. A message that fails these tests leaves the
            // peer as it was.
            if (!r.Short() && from.IsValid() && port >= 1 && port <= 65535) {
                std::lock_guard<std::mutex> lock(m_peerMutex);
                m_peerHost = from.Host();
                m_peerPort = static_cast<int32_t>(port);
                // The host comes from the connection itself and only the port from the message:
                // the connection's own port is not the one the peer listens on.
                m_peerAddresses = {from.WithPort(static_cast<uint16_t>(port))};
                m_connected = true;
            }
        } else if (message.code == SYS_LEAVE && m_owner != nullptr) {
            m_connected = false;
            m_owner->DropChannel(0);
        }
    }
    // System messages are answered with an empty frame; its arrival is what makes the sender's
    // Exchange succeed.
    message.Empty();
}

void ChannelSettings::Log(const std::string& text) const {
    if (log)
        log(text);
    else
        PrintGbk(stderr, "link: " + text + "\n");
}

}  // namespace plc
