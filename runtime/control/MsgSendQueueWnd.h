#pragma once
// The queue that spaces the runtime's queued notifications out over a timer:
// the task threads queue the values of their programs, and the timer on the
// user-interface thread sends one of them per tick to the development system
// (every 100 ms while debugging, every 500 ms while monitoring). It keeps at
// most a maximum of messages; a newer one pushes the oldest out.
//
// Enqueue may come from any thread; Start, Stop and the ticks belong to the
// thread of the event loop. One lock serialises queuing against taking a
// message off for sending; the send itself runs outside it, so a task thread
// never waits for the network to queue.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "link/CommMessage.h"
#include "platform/EventLoop.h"

namespace plc {

class CRuntimeChannel;

class CMsgSendQueueWnd {
public:
    static constexpr int16_t kDefaultMaxLength = 10;

    explicit CMsgSendQueueWnd(IEventLoop& loop);
    ~CMsgSendQueueWnd();
    CMsgSendQueueWnd(const CMsgSendQueueWnd&) = delete;
    CMsgSendQueueWnd& operator=(const CMsgSendQueueWnd&) = delete;

    // Remembers the channel (not owned), empties the queue and runs the timer
    // with the period; a running timer takes the new period.
    void Start(uint32_t periodMs, CRuntimeChannel* channel);
    // Stops the timer and empties the queue.
    void Stop();
    // The most messages kept; the oldest beyond it are dropped at once. Not
    // more than zero keeps none.
    void SetMaxLength(int16_t n);
    // Queues a message with a copy of the data; the oldest go while more than
    // the maximum wait.
    // source names what the message is about (a program whose values it
    // carries), so that DropFrom can find it; empty for none.
    void Enqueue(uint16_t code, const void* data, size_t length, const std::string& source = {});
    void Enqueue(uint16_t code, const std::vector<uint8_t>& data, const std::string& source = {}) {
        Enqueue(code, data.data(), data.size(), source);
    }
    // Drops every queued message of that code and source: values that a
    // newer notification sent straight away makes out of date.
    void DropFrom(uint16_t code, const std::string& source);
    // Drops every queued message.
    void Clear();

    // One tick of the timer: when the channel is connected and free and a
    // message waits, the oldest is taken off and sent (whatever the outcome,
    // it is not queued again). A busy channel skips the tick and keeps the
    // message.
    void OnTimer();

    size_t Length() const;
    bool IsRunning() const { return m_timer != 0; }
    uint32_t Period() const { return m_period; }

private:
    void TrimLocked();

    IEventLoop& m_loop;
    CRuntimeChannel* m_channel = nullptr;
    IEventLoop::TimerId m_timer = 0;
    uint32_t m_period = 0;

    mutable std::mutex m_mutex;
    int16_t m_maxLength = kDefaultMaxLength;
    struct Queued {
        CommMessage message;
        std::string source;
    };
    std::deque<Queued> m_queue;  // oldest first
    // The message the timer took off and tries to send: dropped when
    // DropFrom matched it meanwhile, so that a busy channel does not bring
    // it back.
    struct InFlight {
        uint16_t code = 0;
        std::string source;
        bool dropped = false;
    };
    InFlight m_inFlight;
};

}  // namespace plc
