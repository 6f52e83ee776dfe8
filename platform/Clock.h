#pragma once
// Monotonic milliseconds and waits. Everything that measures a time-out or
// runs on a period takes an IClock, so tests can move time with FakeClock.

#include <atomic>
#include <cstdint>

namespace plc {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start; never goes backwards.
    virtual uint64_t NowMs() const = 0;
    // Waits for ms milliseconds of this clock's time.
    virtual void SleepMs(uint32_t ms) = 0;
};

// The system's monotonic clock.
class SteadyClock final : public IClock {
public:
    uint64_t NowMs() const override;
    void SleepMs(uint32_t ms) override;
};

// The process-wide SteadyClock.
IClock& SystemClock();

// A clock that moves only when told to; safe to read and move from any thread.
// SleepMs moves the clock by ms at once and returns.
class FakeClock final : public IClock {
public:
    explicit FakeClock(uint64_t startMs = 1000) : m_now(startMs) {}
    uint64_t NowMs() const override { return m_now.load(); }
    void SleepMs(uint32_t ms) override { Advance(ms); }
    void Advance(uint64_t ms) { m_now.fetch_add(ms); }

private:
    std::atomic<uint64_t> m_now;
};

}  // namespace plc
