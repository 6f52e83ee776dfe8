#pragma once
// Monotonic milliseconds and waits. Everything that measures a time-out or
// runs on a period takes an IClock, so tests can move time with FakeClock.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

namespace plc {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start; never goes backwards.
    virtual uint64_t NowMs() const = 0;
    // Waits for ms milliseconds of this clock's time.
    virtual void SleepMs(uint32_t ms) = 0;
    // Waits on cv, whose mutex lock holds, until wake() holds or this clock
    // reaches deadlineMs; answers wake(). Whoever makes wake() true does so
    // under that mutex and notifies cv. A deadline that has passed returns at
    // once.
    virtual bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadlineMs,
                           const std::function<bool()>& wake);
};

// The system's monotonic clock.
class SteadyClock final : public IClock {
public:
    uint64_t NowMs() const override;
    void SleepMs(uint32_t ms) override;
    // Wakes at the deadline itself, not a rounded millisecond later.
    bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadlineMs,
                   const std::function<bool()>& wake) override;
};

// The process-wide SteadyClock.
IClock& SystemClock();

// A clock that moves only when told to; safe to read and move from any thread.
// SleepMs moves the clock by ms at once and returns. WaitUntil blocks until
// wake() holds or another thread has moved the clock to the deadline (it
// looks again every real millisecond); the deadlines being waited for can be
// read, so a test knows when a thread waits and for which time.
class FakeClock final : public IClock {
public:
    explicit FakeClock(uint64_t startMs = 1000) : m_now(startMs) {}
    uint64_t NowMs() const override { return m_now.load(); }
    void SleepMs(uint32_t ms) override { Advance(ms); }
    void Advance(uint64_t ms) { m_now.fetch_add(ms); }
    // Moves the clock to ms unless it is already there or later.
    void AdvanceTo(uint64_t ms);
    bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadlineMs,
                   const std::function<bool()>& wake) override;
    // The deadlines of the WaitUntil calls in progress, earliest first.
    std::multiset<uint64_t> Deadlines() const;

private:
    std::atomic<uint64_t> m_now;
    mutable std::mutex m_waitLock;
    std::multiset<uint64_t> m_deadlines;
};

}  // namespace plc
