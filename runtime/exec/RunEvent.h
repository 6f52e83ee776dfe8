#pragma once
// The run event that every executor waits on before each statement: a
// manual-reset event of this process, made on first use, signalled at the
// start, and shared by every executor that opens it by its name, so that
// halting any program halts all programs at their next statement. It lives
// while an executor holds it; two runtimes on one machine never share it.
//
// The event is reset while any program is halted: each halted executor holds
// it (Hold), and the last one to go on again (Unhold) sets it, so a program
// that merely starts or ends a cycle never lets a halted one go. A stopped
// program passes the wait by its own state, which Wake makes the waiters see.
//
// Waiting on a set event costs one atomic load; only a reset event takes the
// lock and sleeps. An executor may also have the event mark a bit of its own
// attention word while the event is reset (Watch), so that its statements
// test one word for everything that needs them to look.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plc {

inline constexpr std::string_view kRunEventName = "PELAGO_RUNNING_EVENT_HANDLE";

class CRunEvent {
public:
    // The process's event of that name: the live one, or a new one, set.
    static std::shared_ptr<CRunEvent> Open(std::string_view name = kRunEventName);

    CRunEvent() = default;
    CRunEvent(const CRunEvent&) = delete;
    CRunEvent& operator=(const CRunEvent&) = delete;

    void Set();
    void Reset();
    // One more halted program: the event is reset.
    void Hold();
    // One halted program fewer: the last one sets the event.
    void Unhold();
    // Wakes every waiter to look at its own state (a stop).
    void Wake();
    // bit of word is set while the event is reset, from now on until Unwatch.
    void Watch(std::atomic<uint32_t>* word, uint32_t bit);
    void Unwatch(std::atomic<uint32_t>* word);
    bool IsSet() const { return m_bSet.load(std::memory_order_acquire); }
    // Returns at once while the event is set; else sleeps until it is.
    void Wait() {
        if (IsSet()) return;
        WaitSlow(nullptr, 0);
    }
    // The same, but also returns once state holds release (set before a Wake).
    void Wait(const std::atomic<int32_t>& state, int32_t release) {
        if (IsSet()) return;
        WaitSlow(&state, release);
    }

private:
    void WaitSlow(const std::atomic<int32_t>* state, int32_t release);
    // Under m_mutex: m_bSet and the watchers' bits.
    void Publish(bool set);

    struct Watcher {
        std::atomic<uint32_t>* word;
        uint32_t bit;
    };

    std::atomic<bool> m_bSet{true};
    int32_t m_nHolds = 0;  // halted programs, under m_mutex
    std::vector<Watcher> m_watchers;  // under m_mutex
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

}  // namespace plc
