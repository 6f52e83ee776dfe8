#include "runtime/exec/RunEvent.h"

#include <map>

namespace plc {

std::shared_ptr<CRunEvent> CRunEvent::Open(std::string_view name) {
    static std::mutex registryMutex;
    static std::map<std::string, std::weak_ptr<CRunEvent>, std::less<>> registry;
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = registry.find(name);
    if (it != registry.end()) {
        if (std::shared_ptr<CRunEvent> live = it->second.lock()) return live;
    }
    auto event = std::make_shared<CRunEvent>();
    registry[std::string(name)] = event;
    return event;
}

void CRunEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bSet.store(true, std::memory_order_release);
    }
    m_changed.notify_all();
}

void CRunEvent::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSet.store(false, std::memory_order_release);
}

void CRunEvent::Hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nHolds;
    m_bSet.store(false, std::memory_order_release);
}

void CRunEvent::Unhold() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_nHolds > 0) --m_nHolds;
        if (m_nHolds > 0) return;
        m_bSet.store(true, std::memory_order_release);
    }
    m_changed.notify_all();
}

void CRunEvent::Wake() {
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_changed.notify_all();
}

void CRunEvent::WaitSlow(const std::atomic<int32_t>* state, int32_t release) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] {
        return m_bSet.load(std::memory_order_acquire) || (state && state->load(std::memory_order_acquire) == release);
    });
}

}  // namespace plc
