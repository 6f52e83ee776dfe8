#pragma once
// The runtime's end of the link: the channel in its listening role (it waits
// on a fixed port, learns the development system's address and port from
// system message 252 and sends its notifications there), with the rules of
// who may talk to it:
// - a connection from a host that the peer policy does not allow is closed
//   unread;
// - a user request is served only when it comes from the host that announced
//   itself last (252); any other is closed unanswered;
// - refusals are logged to standard error, at most a few lines per window.
//
// One request of this side runs at a time. The send queue's timer and the
// loading on the user-interface thread try once (Request, TryRequest); the
// hooks on the task threads that send values and stop positions wait a
// bounded time for a busy channel (RequestWhenFree), and that wait ends at
// once when their task is stopping.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>

#include "link/MsgChannel.h"
#include "runtime/control/PeerPolicy.h"

namespace plc {

class CRuntimeChannel : public CMsgChannel {
public:
    enum class SendResult {
        kSent,    // the reply is in the message
        kBusy,    // another request of this side runs; nothing was sent
        kFailed,  // no peer, no connection or no reply; the message is as it was
    };

    // How long the hooks wait for a busy channel: as long as the request that
    // holds it may wait for its reply, so a stop position is not dropped
    // behind one slow reply.
    static constexpr uint32_t kDirectSendWaitMs = 15000;
    // The step of that wait, in which a freed channel or a stop is noticed.
    static constexpr int kBusyPollMs = 10;

    // settings.log receives the channel's lines through the rate limit
    // (standard error when unset).
    CRuntimeChannel(IEventLoop& loop, CPeerPolicy policy, IClock& clock = SystemClock(),
                    ChannelSettings settings = {});
    ~CRuntimeChannel() override;

    // Connected (252 came, 253 did not) and no request of this side runs.
    bool IsConnected() const override;
    // TryRequest, true when sent.
    bool Request(CommMessage& message) override;
    // Sends message as a user request to the announced development system,
    // unless another request of this side runs.
    SendResult TryRequest(CommMessage& message);
    // As TryRequest, but a busy channel is waited for, up to maxWaitMs of the
    // clock or until stop is requested, whichever comes first; once stop is
    // requested nothing is sent at all. On the event
    // loop's thread, and while this thread's own request runs further up its
    // stack, it does not wait. True when sent.
    bool RequestWhenFree(CommMessage& message, std::stop_token stop, uint32_t maxWaitMs = kDirectSendWaitMs);

    // How many RequestWhenFree calls wait for the channel now.
    size_t WaitingSenders() const;

    const CPeerPolicy& Policy() const { return m_policy; }

private:
    bool Busy() const;
    SendResult SendHeld(CommMessage& message);

    IEventLoop& m_eventLoop;
    IClock& m_sendClock;
    const CPeerPolicy m_policy;

    mutable std::mutex m_gateMutex;
    std::condition_variable_any m_gateFree;
    bool m_busy = false;
    size_t m_waiting = 0;
    std::thread::id m_holder;
};

}  // namespace plc
