/*
 * Holds messages between the threads that queue them and a timer that tries to send one per tick.
 * A tick takes the head off under the lock, sends it unlocked and puts it back only if the channel
 * was busy. m_inFlight stands for that message during the send, so DropFrom can still reach it.
 * Start empties the queue, so messages queued before it are lost.
 */
#include "runtime/control/MsgSendQueueWnd.h"

#include "runtime/control/RuntimeChannel.h"

namespace plc {

CMsgSendQueueWnd::CMsgSendQueueWnd(IEventLoop& loop) : m_loop(loop) {}

// The timer's callback holds this, so the timer must end before the object does.
CMsgSendQueueWnd::~CMsgSendQueueWnd() { Stop(); }

void CMsgSendQueueWnd::Start(uint32_t periodMs, CRuntimeChannel* channel) {
    m_channel = channel;
    Clear();
    if (m_timer != 0) m_loop.StopTimer(m_timer);
    m_period = periodMs;
    m_timer = m_loop.StartTimer(periodMs, [this] { OnTimer(); });
}

void CMsgSendQueueWnd::Stop() {
    if (m_timer != 0) m_loop.StopTimer(m_timer);
    m_timer = 0;
    Clear();
}

void CMsgSendQueueWnd::SetMaxLength(int16_t n) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxLength = n;
    TrimLocked();
}

void CMsgSendQueueWnd::Enqueue(uint16_t code, const void* data, size_t length, const std::string& source) {
    Queued queued{CommMessage(code, data, length), source};
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(queued));
    TrimLocked();
}

void CMsgSendQueueWnd::DropFrom(uint16_t code, const std::string& source) {
    // Declared before the lock and so destroyed after it: the removed messages are freed with the
    // mutex already released.
    std::deque<Queued> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_inFlight.code == code && m_inFlight.source == source) m_inFlight.dropped = true;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->message.code == code && it->source == source) {
            dropped.push_back(std::move(*it));
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
}

void CMsgSendQueueWnd::Clear() {
    std::deque<Queued> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    dropped.swap(m_queue);
}

void CMsgSendQueueWnd::OnTimer() {
    CRuntimeChannel* channel = m_channel;
    if (channel == nullptr || !channel->IsConnected()) return;
    Queued queued;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty()) return;
        queued = std::move(m_queue.front());
        m_queue.pop_front();
        // Set under the same lock as the pop; otherwise DropFrom could run in between and find the
        // message in neither place.
        m_inFlight = {queued.message.code, queued.source, false};
    }
    const bool busy = channel->TryRequest(queued.message) == CRuntimeChannel::SendResult::kBusy;
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool outOfDate = m_inFlight.dropped;
    m_inFlight = {};
    if (!busy || outOfDate) return;
    // A task thread took the channel since it was looked at: the message
    // goes back to the head, still the oldest, unless newer ones pushed it
    // out, or that thread's notification made it out of date meanwhile (a
    // busy channel leaves the message as it was).
    m_queue.push_front(std::move(queued));
    // With a maximum of 10 and ten messages queued during the send, the returned head makes eleven
    // and goes again here.
    TrimLocked();
}

size_t CMsgSendQueueWnd::Length() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

// The caller holds m_mutex. The size is compared as a signed number, so a maximum of -1 empties
// the queue, and the empty check then ends the loop.
void CMsgSendQueueWnd::TrimLocked() {
    while (!m_queue.empty() && static_cast<int>(m_queue.size()) > m_maxLength) m_queue.pop_front();
}

}  // namespace plc
