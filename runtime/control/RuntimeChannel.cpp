/*
 * Lets one outgoing request run at a time and filters who may connect or ask. A sender claims the
 * channel by setting m_busy and m_holder under m_gateMutex, and SendHeld then sends with the mutex
 * free and gives the channel back. TryRequest gives up at once on a busy channel, while
 * RequestWhenFree waits for it.
 */
#include "runtime/control/RuntimeChannel.h"

#include <chrono>
#include <memory>

#include "runtime/control/RateLimitedLog.h"

namespace plc {
namespace {

// The limiter is shared because a std::function must be copyable and a log that owns a mutex is
// not. It keeps a reference to clock, which must outlive the channel.
ChannelSettings WithRateLimit(ChannelSettings settings, IClock& clock) {
    auto limit = std::make_shared<CRateLimitedLog>(clock, std::move(settings.log));
    settings.log = [limit](const std::string& text) { limit->Write(text); };
    return settings;
}

}  // namespace

CRuntimeChannel::CRuntimeChannel(IEventLoop& loop, CPeerPolicy policy, IClock& clock, ChannelSettings settings)
    : CMsgChannel(ChannelRole::kRuntime, loop, clock, WithRateLimit(std::move(settings), clock)),
      m_eventLoop(loop),
      m_sendClock(clock),
      m_policy(std::move(policy)) {
    SetPeerCheck([this](const SocketAddress& peer) { return m_policy.IsAllowed(peer); });
    SetRequestCheck([this](const SocketAddress& peer) { return IsPeerAddress(peer); });
}

// Closes while the members still exist, as the checks given to the base class use m_policy through
// this.
CRuntimeChannel::~CRuntimeChannel() { Close(); }

bool CRuntimeChannel::Busy() const {
    std::lock_guard<std::mutex> lock(m_gateMutex);
    return m_busy;
}

bool CRuntimeChannel::IsConnected() const { return CMsgChannel::IsConnected() && !Busy(); }

bool CRuntimeChannel::Request(CommMessage& message) { return TryRequest(message) == SendResult::kSent; }

CRuntimeChannel::SendResult CRuntimeChannel::TryRequest(CommMessage& message) {
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        if (m_busy) return SendResult::kBusy;
        m_busy = true;
        m_holder = std::this_thread::get_id();
    }
    return SendHeld(message);
}

bool CRuntimeChannel::RequestWhenFree(CommMessage& message, std::stop_token stop, uint32_t maxWaitMs) {
    if (stop.stop_requested()) return false;
    if (m_eventLoop.IsLoopThread()) return TryRequest(message) == SendResult::kSent;
    const uint64_t deadline = m_sendClock.NowMs() + maxWaitMs;
    {
        std::unique_lock<std::mutex> lock(m_gateMutex);
        ++m_waiting;
        bool free = false;
        for (;;) {
            if (stop.stop_requested()) break;
            if (!m_busy) {
                free = true;
                break;
            }
            // A thread that holds the channel itself would wait for its own request to end. The
            // deadline is tested after m_busy, so even a wait of 0 ms sends on a free channel.
            if (m_holder == std::this_thread::get_id() || m_sendClock.NowMs() >= deadline) break;
            // Short steps let the deadline be read from m_sendClock, which need not follow the
            // real time that wait_for uses.
            m_gateFree.wait_for(lock, stop, std::chrono::milliseconds(kBusyPollMs), [this] { return !m_busy; });
        }
        --m_waiting;
        if (!free) return false;
        m_busy = true;
        m_holder = std::this_thread::get_id();
    }
    return SendHeld(message) == SendResult::kSent;
}

size_t CRuntimeChannel::WaitingSenders() const {
    std::lock_guard<std::mutex> lock(m_gateMutex);
    return m_waiting;
}

// The caller must have claimed the channel. It is released whether or not the request succeeded,
// else later senders would stay locked out.
CRuntimeChannel::SendResult CRuntimeChannel::SendHeld(CommMessage& message) {
    const bool sent = CMsgChannel::Request(message);
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        m_busy = false;
        m_holder = std::thread::id{};
    }
    m_gateFree.notify_all();
    return sent ? SendResult::kSent : SendResult::kFailed;
}

}  // namespace plc
