/*
 * Supplies real and hand-moved milliseconds, and waits that end on a condition or a deadline. The
 * general wait loops on NowMs, the steady clock hands its deadline to the condition variable, and
 * the fake clock looks again at short real intervals, because moving it notifies no one. In each
 * of them the condition is tested before the time, so a wait whose condition already holds
 * succeeds even past its deadline.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace plc {

uint64_t SteadyClock::NowMs() const {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyClock::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool IClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadlineMs,
                       const std::function<bool()>& wake) {
    while (!wake()) {
        const uint64_t now = NowMs();
        if (now >= deadlineMs) return false;
        cv.wait_for(lock, std::chrono::milliseconds(deadlineMs - now));
    }
    return true;
}

bool SteadyClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadlineMs,
                            const std::function<bool()>& wake) {
    using namespace std::chrono;
    const steady_clock::time_point deadline{duration_cast<steady_clock::duration>(milliseconds(deadlineMs))};
    return cv.wait_until(lock, deadline, wake);
}

void FakeClock::AdvanceTo(uint64_t ms) {
    uint64_t now = m_now.load();
    // A failed exchange reloads now, so the loop ends once the clock stands at ms or later, and a
    // concurrent Advance is not undone.
    while (now < ms && !m_now.compare_exchange_weak(now, ms)) {
    }
}

bool FakeClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadlineMs,
                          const std::function<bool()>& wake) {
    std::multiset<uint64_t>::iterator mine;
    {
        std::lock_guard<std::mutex> guard(m_waitLock);
        // Equal deadlines get separate entries, and the iterator stays valid while other waits
        // insert and erase theirs.
        mine = m_deadlines.insert(deadlineMs);
    }
    bool woken = wake();
    while (!woken && NowMs() < deadlineMs) {
        cv.wait_for(lock, std::chrono::milliseconds(1));
        woken = wake();
    }
    std::lock_guard<std::mutex> guard(m_waitLock);
    m_deadlines.erase(mine);
    return woken;
}

std::multiset<uint64_t> FakeClock::Deadlines() const {
    std::lock_guard<std::mutex> guard(m_waitLock);
    return m_deadlines;
}

IClock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace plc
