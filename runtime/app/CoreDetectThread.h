#pragma once
// The watch for the outside automation core. While the core is known to run,
// a thread of its own looks for the core's main window (its presence
// "THubletForm") every 50th pass of 100 ms and for the exit event
// "ZelvanePelagoNotifyExitEvent" on every pass. When either says the runtime
// must end, it clears the core-present flag, asks the main window to close
// (posted: the thread never waits for the user-interface thread) and ends.
//
// The runtime ends the thread itself through a signal of its own, never
// through the shared exit event, so ending one runtime cannot end another.
// Every wait for the thread is bounded.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plc {

class CNamedEvent;

// The names that stand for the core's windows and its exit event.
inline constexpr char kCoreTitlePresence[] = "数据采集";
inline constexpr char kCoreClassPresence[] = "THubletForm";
inline constexpr char kCoreExitEventName[] = "ZelvanePelagoNotifyExitEvent";

class CCoreDetectThread {
public:
    // One pass of the loop, and every how many passes the core is looked for.
    static constexpr std::chrono::milliseconds kPassTime{100};
    static constexpr int kPassesPerLook = 50;
    // How long Stop waits for the thread.
    static constexpr std::chrono::milliseconds kStopWait{3000};

    CCoreDetectThread();
    ~CCoreDetectThread();
    CCoreDetectThread(const CCoreDetectThread&) = delete;
    CCoreDetectThread& operator=(const CCoreDetectThread&) = delete;

    // The core-present flag, under the lock.
    bool CorePresent() const;
    void SetCorePresent(bool present);

    // Fills the parameter block and starts the thread. exitEvent may be none
    // (the event could not be made); closeMainWindow posts the main window's
    // close and is called from the thread. False when the thread runs
    // already or cannot start.
    bool Start(std::shared_ptr<CNamedEvent> exitEvent, std::function<void()> closeMainWindow);
    // Ends the thread through the private signal and waits (bounded) until it
    // has ended; nothing to wait for when it never started. After Stop no
    // close is posted any more. True when no thread is left running.
    bool Stop();

    bool Started() const { return m_hThread.joinable(); }
    // True once a started thread has left its loop and ended.
    bool HasEnded() const;

private:
    // The parameter block, shared with the thread so that it stays valid
    // for as long as the thread may run.
    struct DetectParam {
        mutable std::mutex lock;  // guards the flag
        int nCorePresent = 0;

        std::mutex signalLock;  // guards what follows
        std::condition_variable signal;
        bool stop = false;  // the private stop signal
        bool done = false;  // the done event
        std::function<void()> closeMainWindow;
        std::shared_ptr<CNamedEvent> exitEvent;
    };
    static void CoreDetectThreadProc(std::shared_ptr<DetectParam> param);

    std::shared_ptr<DetectParam> m_param;
    std::thread m_hThread;
};

}  // namespace plc
