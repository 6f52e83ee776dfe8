#pragma once
// The event pump that the programs' main threads run: it serves socket
// readiness and timers. A thread that waits for something (a reply) keeps
// its loop served by calling ServeOnce in small steps, so the listener's
// connections, timers and, in the Qt implementation, the user interface go on
// while it waits.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "platform/Clock.h"
#include "platform/Socket.h"

namespace plc {

class IEventLoop {
public:
    using WatchId = uint64_t;
    using TimerId = uint64_t;
    using WatchCallback = std::function<void(unsigned ready)>;
    using TimerCallback = std::function<void()>;

    virtual ~IEventLoop() = default;

    // Calls callback with the ready kIo* bits whenever fd is ready for one of
    // events. A watch with no events is kept but not served. These four calls
    // belong to the loop's thread; a callback may add or remove watches and
    // timers (its own too) and may serve the loop again.
    virtual WatchId Watch(int fd, unsigned events, WatchCallback callback) = 0;
    virtual void SetWatchEvents(WatchId id, unsigned events) = 0;
    virtual void Unwatch(WatchId id) = 0;
    // Calls callback every periodMs milliseconds until stopped.
    virtual TimerId StartTimer(uint32_t periodMs, TimerCallback callback) = 0;
    virtual void StopTimer(TimerId id) = 0;

    // Serves what is pending, waiting up to maxWaitMs for the first event.
    // False once a quit has been asked for.
    virtual bool ServeOnce(int maxWaitMs) = 0;
    // Asks the loop to end; from any thread. The request stays: every later
    // ServeOnce answers false, so waits nested in the loop end too.
    virtual void RequestQuit() = 0;
    virtual bool QuitRequested() const = 0;
    // True on the thread that runs this loop.
    virtual bool IsLoopThread() const = 0;
};

// The loop over poll(); it belongs to the thread that creates it. Timers run
// on the given clock, so a FakeClock drives them in tests.
class PollEventLoop final : public IEventLoop {
public:
    explicit PollEventLoop(IClock& clock = SystemClock());
    ~PollEventLoop() override;
    PollEventLoop(const PollEventLoop&) = delete;
    PollEventLoop& operator=(const PollEventLoop&) = delete;

    WatchId Watch(int fd, unsigned events, WatchCallback callback) override;
    void SetWatchEvents(WatchId id, unsigned events) override;
    void Unwatch(WatchId id) override;
    TimerId StartTimer(uint32_t periodMs, TimerCallback callback) override;
    void StopTimer(TimerId id) override;
    bool ServeOnce(int maxWaitMs) override;
    void RequestQuit() override;
    bool QuitRequested() const override { return m_quit.load(); }
    bool IsLoopThread() const override { return std::this_thread::get_id() == m_thread; }

    // Serves until a quit is asked for.
    void Run();

private:
    struct WatchEntry {
        int fd;
        unsigned events;
        std::shared_ptr<WatchCallback> callback;
    };
    struct TimerEntry {
        uint32_t period;
        uint64_t due;
        std::shared_ptr<TimerCallback> callback;
    };
    void RunDueTimers();

    IClock& m_clock;
    std::thread::id m_thread;
    SocketHandle m_wake;  // an eventfd that RequestQuit signals
    std::atomic<bool> m_quit{false};
    uint64_t m_nextId = 1;
    std::map<WatchId, WatchEntry> m_watches;
    std::map<TimerId, TimerEntry> m_timers;
};

}  // namespace plc
