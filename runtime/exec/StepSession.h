#pragma once
// One single step of the debugged tasks, from the request to the stop.
//
// A step names a task, the step task. Every program of every task runs on
// to its next statement marker; the step ends when a program of the step
// task reaches its marker first: that program halts and reports the step,
// and every other program is halted at once. A program of another task that
// reaches its marker before the step ends halts only itself (it waits on its
// own state, not on the run event), so it never holds back the step task.
// A step whose task names no task of the list is ended by the first program
// to reach a marker. A breakpoint met during a step ends it too.
//
// A new step is taken only once the one before has ended; a resume, pause
// or stop gives the step up. The session is the task list's; the executors
// it steps keep a pointer to it while they step.
//
// Locks: the session's lock is taken before a task's and an executor's
// state locks (to give the programs their state, to halt the others), never
// while either is held.

#include <functional>
#include <mutex>
#include <vector>

namespace plc {

class CExecutor;

class CStepSession {
public:
    // What a program that reached its marker during a step does.
    enum class Arrival {
        kWait,   // another task's program: halts itself without holding the others
        kEnded,  // it ended the step (it is halted, the others too): it reports
        kLate,   // no step is under way any more: it halts quietly
    };

    struct Member {
        CExecutor* executor = nullptr;
        bool inStepTask = false;
    };

    // Begins a step over these programs and runs letGo, which gives them
    // state 2, before any of them can end the step; false (nothing changes)
    // while the step before has not ended.
    bool Begin(std::vector<Member> members, const std::function<void()>& letGo);
    bool InProgress() const;
    // A program of the step reached its next marker.
    Arrival Arrive(CExecutor& executor);
    // A breakpoint halted executor: a step under way ends, and every other
    // program is halted.
    void EndAtBreakpoint(CExecutor& executor);
    // The step is given up (a resume, a pause, a stop).
    void Cancel();

private:
    void HaltOthersLocked(const CExecutor& winner);

    mutable std::mutex m_lock;
    bool m_bActive = false;
    bool m_bHasStepTask = false;
    std::vector<Member> m_members;
};

}  // namespace plc
