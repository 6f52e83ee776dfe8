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

void CRunEvent::Publish(bool set) {
    m_bSet.store(set, std::memory_order_release);
    for (const Watcher& watcher : m_watchers) {
        if (set) watcher.word->fetch_and(~watcher.bit, std::memory_order_acq_rel);
        else watcher.word->fetch_or(watcher.bit, std::memory_order_acq_rel);
    }
}

void CRunEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Publish(true);
    }
    m_changed.notify_all();
}

void CRunEvent::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    Publish(false);
}

void CRunEvent::Hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nHolds;
    Publish(false);
}

void CRunEvent::Unhold() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_nHolds > 0) --m_nHolds;
        if (m_nHolds > 0) return;
        Publish(true);
    }
    m_changed.notify_all();
}

void CRunEvent::Watch(std::atomic<uint32_t>* word, uint32_t bit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_watchers.push_back({word, bit});
    if (m_bSet.load(std::memory_order_relaxed)) word->fetch_and(~bit, std::memory_order_acq_rel);
    else word->fetch_or(bit, std::memory_order_acq_rel);
}

void CRunEvent::Unwatch(std::atomic<uint32_t>* word) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_watchers, [word](const Watcher& watcher) { return watcher.word == word; });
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
