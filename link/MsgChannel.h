#pragma once
// A program's end of the link. It listens for the peer's frames (one frame and
// one reply per connection), hands user requests to its owner, answers system
// messages itself, and sends its own requests, each over a fresh connection,
// waiting up to 15000 ms for the reply.
//
// The development system's role listens on a port of the system's choosing and
// announces it to the runtime (252) on Open, says goodbye (253) on Close and
// takes connections only from the runtime's addresses. The runtime's role
// listens on a fixed port, learns the development system's address and port
// from 252 and forgets it on 253.
//
// Open, Close and the listening side belong to the thread of the event loop.
// Request may come from any thread: on the loop's thread the wait keeps the
// loop served (so inbound frames are answered while a reply is awaited), on
// any other thread it waits on its own socket only. One request runs at a
// time; another one made meanwhile fails at once.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/CommFrame.h"
#include "link/IMsgChannelOwner.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Socket.h"

namespace plc {

enum class ChannelRole { kDevelopment, kRuntime };

struct ChannelSettings {
    // The largest frame data taken from the peer; a longer frame closes its
    // connection.
    uint32_t maxFrameBytes = kDefaultMaxFrameBytes;
    // The numeric address to listen on; empty for every local address.
    std::string listenHost;
    // Where refused connections and dropped frames are told (GBK text, any
    // thread); stderr when unset.
    std::function<void(const std::string&)> log;

    void Log(const std::string& text) const;
};

class CMsgChannel {
public:
    // The reply wait of every request; callers cannot choose another. A
    // connection whose frame has not arrived this long after its first byte
    // is closed, and so is one whose reply could not be written in this time.
    static constexpr uint32_t kReplyWaitMs = 15000;
    // A connection that has sent nothing this long after its accept is
    // closed: a peer that connects sends its frame at once.
    static constexpr uint32_t kFirstByteWaitMs = 3000;
    // The step of every wait: the loop is served, or the socket looked at,
    // at least this often.
    static constexpr int kPassMs = 10;
    // Inbound connections open at once. At the limit, the connection that
    // has waited longest without completing its frame is closed to make
    // room; when every one is past its frame, the new one is refused.
    static constexpr size_t kMaxInboundConnections = 16;

    using PeerCheck = std::function<bool(const SocketAddress& peer)>;

    CMsgChannel(ChannelRole role, IEventLoop& loop, IClock& clock = SystemClock(), ChannelSettings settings = {});
    virtual ~CMsgChannel();
    CMsgChannel(const CMsgChannel&) = delete;
    CMsgChannel& operator=(const CMsgChannel&) = delete;

    // Development role: address is "host:port" (split at the first ':', both
    // parts trimmed; no colon gives an empty host and port 0); true when the
    // listener is up and the runtime answered the announcement. Runtime role:
    // address is the port to listen on ("0": one of the system's choosing);
    // nothing is sent. Any failure leaves no listener. Open first closes what
    // the channel held.
    virtual bool Open(const std::string& address);
    virtual void SetOwner(IMsgChannelOwner* owner) { m_owner = owner; }
    // Development role: says goodbye (253) when the runtime had answered the
    // announcement. Then closes the listener and every inbound connection
    // (one whose handler runs is closed when it returns, unanswered). Waits
    // for a request that another thread is running.
    virtual void Close();
    // Runtime role: a development system has announced itself, not left since,
    // and no request of this side runs.
    virtual bool IsConnected() const { return m_connected.load() && m_idle.load(); }
    // Sends message as a user request and puts the reply in its place. False
    // when another request runs, there is no peer, the connection fails, no
    // reply comes within kReplyWaitMs, the connection closes or the loop is
    // asked to quit; message is then left as it was.
    virtual bool Request(CommMessage& message);

    // Decides on every accepted connection whether it is served; a refused one
    // is closed unread and logged. Unset: the development role takes only its
    // runtime's addresses, the runtime role everyone.
    void SetPeerCheck(PeerCheck check) { m_peerCheck = std::move(check); }
    // Decides on every user request, by the address it came from, whether it
    // is served; a refused one is closed unanswered and logged. System
    // messages are not asked about. Unset: every request is served.
    void SetRequestCheck(PeerCheck check) { m_requestCheck = std::move(check); }

    ChannelRole Role() const { return m_role; }
    bool IsListening() const { return m_listener.IsOpen(); }
    uint16_t ListeningPort() const { return m_listeningPort; }
    // Where requests go: the addresses the development role's host resolved
    // to, or the runtime role's last announced peer.
    std::vector<SocketAddress> PeerAddresses() const;
    std::string PeerHost() const;
    int32_t PeerPort() const;
    // True when address is one of the peer's addresses (any port).
    bool IsPeerAddress(const SocketAddress& address) const;

protected:
    void OnAccept();
    void OnUserRequest(CommMessage& message);
    void OnSystemMessage(CommMessage& message, const SocketAddress& from);

private:
    struct Connection;
    enum class WaitOutcome { kReady, kTimedOut, kQuit };

    bool StartListening(uint16_t port);
    void StopListening();
    bool TryAcquireIdle();
    bool AcquireIdleForClose();
    void ReleaseIdle();

    // One outbound frame and its reply; the caller holds the idle flag.
    bool Exchange(uint16_t kind, CommMessage& message);
    bool ConnectToPeer(TcpSocket& socket, bool useLoop);
    bool SendAll(TcpSocket& socket, const std::vector<uint8_t>& bytes, bool useLoop, uint64_t& sentAt);
    bool ReadReply(TcpSocket& socket, CommMessage& message, bool useLoop, uint64_t deadline);
    WaitOutcome WaitFor(const TcpSocket& socket, unsigned events, uint64_t deadline, bool useLoop);

    bool PeerAllowed(const SocketAddress& peer) const;
    void OnConnectionReady(Connection* c, unsigned ready);
    void ReadArrived(Connection* c);
    void DispatchReady();
    void WriteReply(Connection* c);
    void ReapExpired();
    // At the connection limit: closes the connection that has waited longest
    // without completing its frame; false when none is still reading.
    bool DropLongestWaiting();
    void Drop(Connection* c, const char* why);
    void CloseConnections();

    const ChannelRole m_role;
    IEventLoop& m_loop;
    IClock& m_clock;
    const ChannelSettings m_settings;
    IMsgChannelOwner* m_owner = nullptr;
    PeerCheck m_peerCheck;
    PeerCheck m_requestCheck;

    std::atomic<bool> m_idle{true};
    std::atomic<std::thread::id> m_requestThread{};
    std::atomic<bool> m_connected{false};
    bool m_announced = false;
    bool m_closing = false;

    mutable std::mutex m_peerMutex;
    std::string m_peerHost;
    int32_t m_peerPort = 0;
    std::vector<SocketAddress> m_peerAddresses;

    TcpListener m_listener;
    uint16_t m_listeningPort = 0;
    IEventLoop::WatchId m_listenWatch = 0;
    IEventLoop::TimerId m_reapTimer = 0;
    std::list<std::unique_ptr<Connection>> m_connections;
    std::deque<Connection*> m_ready;
    bool m_dispatching = false;
    std::vector<uint8_t> m_readBuffer;
};

}  // namespace plc
