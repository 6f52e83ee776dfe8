#pragma once
// A task: up to five program instances run one after the other, cycle after
// cycle, on a thread of the task's own, at the task's cycle time and
// priority. The task list starts, pauses, resumes, steps and stops all tasks
// together; a task's commands reach its programs' executors.
//
// Timing: cycles start on deadlines of the clock, so they do not drift. A
// cycle that ends after its successor's start is followed directly by the
// next one, whose successor then starts a cycle time later: missed periods
// are skipped, never caught up. Likewise after a pause. Between cycles, and
// while paused, the thread waits on its stop event with the time left as
// time-out, so a stop never waits for an interval to pass.
//
// A stop always wins: it is held by the task and by each of its executors
// until the task is started again, so neither the start of a cycle nor a
// breakpoint or step hook that returns late can undo it, and every cycle and
// every program of the task looks at it. Stop waits a bounded time for the
// thread; a thread that did not end by then is kept (Stop answers false), and
// the task is not started again while it lives.
//
// Threads: the commands come from the runtime's user-interface thread, the
// task's thread runs the cycles and the controller's hooks. The task state,
// the stop and the thread's end are guarded by the state lock; the program
// slots are filled before the thread starts and not changed while it runs.

#include <sys/types.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "link/TaskLimits.h"

namespace plc {

class CProgramInstance;
class CStepSession;
class IClock;
class IPrioritySeam;

class CTask {
public:
    static constexpr int kMaxPrograms = static_cast<int>(::plc::kMaxProgramsPerTask);
    static constexpr size_t kMaxNameLength = 64;
    // A paused thread looks at its state at least this often.
    static constexpr uint32_t kPauseWaitMs = 1000;
    // How long Stop waits for the thread: longer than the longest wait of a
    // hook's request (15 s), which ends early when the task is stopping.
    static constexpr uint32_t kDefaultJoinTimeoutMs = 20000;
    // The thread priority value a stopping thread gets (the highest normal level).
    static constexpr int32_t kStopPriority = 2;

    enum TaskState : int32_t {
        tsRunning = 0,
        tsPaused = 1,
        tsStopped = 2,
    };

    // name: cut to 64 bytes; cycleMs: the cycle time (below 0 counts as 0);
    // priority: 1 to 5 as configured. clock and seam: none takes the
    // system's.
    CTask(const std::string& name, int32_t cycleMs, int32_t priority, IClock* clock = nullptr,
          IPrioritySeam* seam = nullptr);
    // Stops the task; waits for its thread as long as it takes, since the
    // thread uses what the task's owner frees next.
    ~CTask();
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // Puts a program into the next slot; false when five are there, for
    // none, and while the thread runs.
    bool AddProgram(CProgramInstance* program);

    // One normal cycle of every program, in slot order; a stop ends it
    // before the next program.
    void RunPrograms();
    // One debug cycle of every program, in slot order.
    void RunProgramsDebug();

    // Every program 3 (held) and the task state 1.
    void Pause();
    // Every program 0 and the task state 0.
    void Resume();
    // Every program 2: each runs to its next statement marker.
    void Step();
    // The same as part of a step session of the task list.
    void Step(CStepSession* session);
    // Stops the task and waits for its thread: every program 4 (held), the
    // task state 2, the stop event. False when the thread did not end within
    // the join time-out; it is then kept and waited for by the next Stop.
    bool Stop();
    // Stop in two halves, so that a list stops all its tasks before it
    // waits for the first.
    void RequestStop();
    bool WaitStopped();
    // Stops every task of the list before it waits for the first; false
    // when a thread did not end in time.
    static bool StopTogether(std::span<CTask* const> tasks);

    // The task list's start: task state 0 and a new thread that runs normal
    // or debug cycles; a debug start first gives every program 0. A thread
    // that still runs is stopped first (a task never has two). False when
    // that stop failed or no thread could be made (the task then has none).
    bool Start(bool debug);
    // Start in two halves, so that a list sets every program's state before
    // any thread runs (a program that halts at once must not be let go by
    // the start of the next task): PrepareStart stops a running thread and
    // sets the states, Launch makes the thread.
    bool PrepareStart(bool debug);
    bool Launch();

    const std::string& GetName() const { return m_strName; }
    int32_t GetCycleTime() const { return m_nCycleTime; }
    int32_t GetPriority() const { return m_nPriority; }
    // The value handed to the priority seam: priority × 4 − 12.
    int32_t ThreadPriority() const;
    int32_t GetState() const;
    int GetProgramCount() const { return m_nProgramCount; }
    CProgramInstance* GetProgram(int slot) const;
    bool HoldsProgram(const CProgramInstance* program) const;

    // The stop was requested and the task has not been started since.
    bool IsStopping() const { return m_bStopping.load(std::memory_order_acquire); }
    bool IsThreadAlive() const;
    bool IsDebugging() const;
    // The clock time at which the cycle now running was due (its deadline
    // on the cycle grid, or its own start after an overrun or a pause).
    uint64_t CycleDue() const { return m_nCycleDue.load(std::memory_order_relaxed); }
    // The kernel thread id of the task's thread; 0 before it ran.
    pid_t ThreadId() const { return m_nThreadId.load(); }

    // The task whose thread calls; none on other threads. A hook uses it to
    // end a wait early when its task is being stopped.
    static CTask* Current();
    // Waits up to ms of the task's clock for a stop; answers whether the task
    // is stopping.
    bool WaitForStop(uint32_t ms);

    void SetJoinTimeoutMs(uint32_t ms) { m_nJoinTimeoutMs = ms; }

private:
    void ThreadProc();
    void RunEach(void (CProgramInstance::*cycle)());
    // A command to every program, and the task state it leaves (none:
    // unchanged); nothing while the task is stopping or stopped.
    void CommandAll(int32_t programState, std::optional<int32_t> taskState);

    int m_nProgramCount = 0;
    int32_t m_nState = tsStopped;  // under m_stateLock
    mutable std::mutex m_stateLock;
    std::string m_strName;
    std::condition_variable m_changed;  // the stop event, a change of state, the thread's end
    std::atomic<bool> m_bStopping{false};
    int32_t m_nCycleTime;
    int32_t m_nPriority;
    std::atomic<pid_t> m_nThreadId{0};
    std::atomic<uint64_t> m_nCycleDue{0};
    std::thread m_thread;
    std::array<CProgramInstance*, kMaxPrograms> m_programs{};

    IClock& m_clock;
    IPrioritySeam& m_seam;
    bool m_bDebugMode = false;     // under m_stateLock
    bool m_bThreadEnded = true;    // under m_stateLock
    bool m_bPrepared = false;      // under m_stateLock
    uint32_t m_nJoinTimeoutMs = kDefaultJoinTimeoutMs;
};

}  // namespace plc
