#include "runtime/control/MsgSendQueueWnd.h"

#include "runtime/control/RuntimeChannel.h"

namespace plc {

CMsgSendQueueWnd::CMsgSendQueueWnd(IEventLoop& loop) : m_loop(loop) {}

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

void CMsgSendQueueWnd::Enqueue(uint16_t code, const void* data, size_t length) {
    CommMessage message(code, data, length);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(message));
    TrimLocked();
}

void CMsgSendQueueWnd::Clear() {
    std::deque<CommMessage> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    dropped.swap(m_queue);
}

void CMsgSendQueueWnd::OnTimer() {
    CRuntimeChannel* channel = m_channel;
    if (channel == nullptr || !channel->IsConnected()) return;
    CommMessage message;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty()) return;
        message = std::move(m_queue.front());
        m_queue.pop_front();
    }
    if (channel->TryRequest(message) != CRuntimeChannel::SendResult::kBusy) return;
    // A task thread took the channel since it was looked at: the message
    // goes back to the head, still the oldest, unless newer ones pushed it out.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_front(std::move(message));
    TrimLocked();
}

size_t CMsgSendQueueWnd::Length() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void CMsgSendQueueWnd::TrimLocked() {
    while (!m_queue.empty() && static_cast<int>(m_queue.size()) > m_maxLength) m_queue.pop_front();
}

}  // namespace plc
