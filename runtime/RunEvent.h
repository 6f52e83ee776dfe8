#pragma once
// The run event that every executor waits on before each statement: a
// manual-reset event of this process, made on first use, signalled at the
// start, and shared by every executor that opens it by its name, so that
// halting any program halts all programs at their next statement. It lives
// while an executor holds it; two runtimes on one machine never share it.
//
// Waiting on a set event costs one atomic load; only a reset event takes the
// lock and sleeps.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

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
    bool IsSet() const { return m_bSet.load(std::memory_order_acquire); }
    // Returns at once while the event is set; else sleeps until it is.
    void Wait() {
        if (IsSet()) return;
        WaitSlow();
    }

private:
    void WaitSlow();

    std::atomic<bool> m_bSet{true};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

}  // namespace plc
