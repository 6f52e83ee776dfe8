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
    void Enqueue(uint16_t code, const void* data, size_t length);
    void Enqueue(uint16_t code, const std::vector<uint8_t>& data) { Enqueue(code, data.data(), data.size()); }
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
    std::deque<CommMessage> m_queue;  // oldest first
};

}  // namespace plc
