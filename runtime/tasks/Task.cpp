/*
 * Runs program instances in cycles on a thread of the task's own while other threads pause, step
 * and stop it. ThreadProc waits under the state lock for a deadline or a change of state, releases
 * the lock for the cycle and takes it again to look at the state. Commands change the state under
 * that lock and pass a run state to each executor. Start prepares and then launches; Stop requests
 * and then waits. The stop flag is also atomic, so a running cycle can see it without the lock.
 */
#include "runtime/tasks/Task.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "runtime/exec/Executor.h"
#include "runtime/tasks/PrioritySeam.h"
#include "runtime/exec/ProgramInstance.h"

namespace plc {
namespace {

thread_local CTask* t_pCurrentTask = nullptr;

void CommandProgram(CProgramInstance* program, int32_t state) {
    if (CExecutor* executor = program->GetExecutor()) executor->Command(state);
}

}  // namespace

// Clock and seam are kept as references, so the ones passed in must outlive the task.
CTask::CTask(const std::string& name, int32_t cycleMs, int32_t priority, IClock* clock, IPrioritySeam* seam)
    : m_strName(GbkTruncate(name, kMaxNameLength)),
      m_nCycleTime(std::max(cycleMs, 0)),
      m_nPriority(priority),
      m_clock(clock ? *clock : SystemClock()),
      m_seam(seam ? *seam : SystemPrioritySeam()) {}

CTask::~CTask() {
    RequestStop();
    if (WaitStopped()) return;
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        // Moved out under the lock but joined without it, because ThreadProc needs the lock to
        // finish.
        thread = std::move(m_thread);
    }
    // Joining the calling thread would throw, and destroying a joinable std::thread ends the
    // process, so a task destroyed on its own thread detaches it.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    else if (thread.joinable()) thread.detach();
}

int32_t CTask::ThreadPriority() const {
    // Worked out in 64 bits: a priority of 1000000000 would overflow int32 when multiplied and is
    // clamped instead.
    const int64_t value = int64_t{m_nPriority} * 4 - 12;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool CTask::AddProgram(CProgramInstance* program) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    // RunEach reads the slots without the lock, so nothing may be added while a thread lives.
    if (!program || m_nProgramCount >= kMaxPrograms || !m_bThreadEnded) return false;
    m_programs[static_cast<size_t>(m_nProgramCount++)] = program;
    return true;
}

CProgramInstance* CTask::GetProgram(int slot) const {
    return slot >= 0 && slot < m_nProgramCount ? m_programs[static_cast<size_t>(slot)] : nullptr;
}

bool CTask::HoldsProgram(const CProgramInstance* program) const {
    const auto end = m_programs.begin() + m_nProgramCount;
    return program && std::find(m_programs.begin(), end, program) != end;
}

int32_t CTask::GetState() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_nState;
}

bool CTask::IsThreadAlive() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return !m_bThreadEnded;
}

bool CTask::IsDebugging() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_bDebugMode;
}

void CTask::RunPrograms() { RunEach(&CProgramInstance::RunCycle); }

void CTask::RunProgramsDebug() { RunEach(&CProgramInstance::RunCycleDebug); }

void CTask::RunEach(void (CProgramInstance::*cycle)()) {
    for (int i = 0; i < m_nProgramCount; ++i) {
        if (IsStopping()) return;
        (m_programs[static_cast<size_t>(i)]->*cycle)();
    }
}

void CTask::Pause() { CommandAll(CExecutor::rsHalt, tsPaused); }

void CTask::Resume() { CommandAll(CExecutor::rsRun, tsRunning); }

void CTask::Step() { CommandAll(CExecutor::rsStep, std::nullopt); }

void CTask::Step(CStepSession* session) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    if (IsStopping() || m_nState == tsStopped) return;
    for (int i = 0; i < m_nProgramCount; ++i)
        if (CExecutor* executor = m_programs[static_cast<size_t>(i)]->GetExecutor()) executor->BeginStep(session);
}

void CTask::CommandAll(int32_t programState, std::optional<int32_t> taskState) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    // The lock spans this test and the commands below, so a stop cannot slip in between and have
    // its state followed by a run or halt.
    if (IsStopping() || m_nState == tsStopped) return;
    for (int i = 0; i < m_nProgramCount; ++i) CommandProgram(m_programs[static_cast<size_t>(i)], programState);
    // Step passes no task state, so a paused task stays paused while its programs move on.
    if (!taskState) return;
    m_nState = *taskState;
    m_changed.notify_all();
}

bool CTask::StopTogether(std::span<CTask* const> tasks) {
    for (CTask* task : tasks)
        if (task) task->RequestStop();
    // Each wait gets its own time-out when its turn comes, so two stuck tasks at 20 s can take 40
    // s. The loop goes on after a failure, so that the threads that did end are joined.
    bool all = true;
    for (CTask* task : tasks)
        if (task && !task->WaitStopped()) all = false;
    return all;
}

bool CTask::Stop() {
    RequestStop();
    return WaitStopped();
}

void CTask::RequestStop() {
    pid_t tid = 0;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        // Both conditions are needed: a task already stopped whose thread still lives is sent the
        // stop again.
        if (m_nState == tsStopped && m_bThreadEnded) return;
        m_bStopping.store(true, std::memory_order_release);
        // State 4 lets a halted program, and one held by another's halt, go:
        // it ends its cycle at its next statement.
        for (int i = 0; i < m_nProgramCount; ++i)
            CommandProgram(m_programs[static_cast<size_t>(i)], CExecutor::rsStop);
        m_nState = tsStopped;
        m_changed.notify_all();
        // The id is still 0 if the thread has not stored one yet; the priority change is then left
        // out.
        if (!m_bThreadEnded) tid = m_nThreadId.load();
    }
    // Called without the lock, so the system call does not hold up the thread, which needs the
    // lock to end. With the default seam the value 2 becomes nice -1.
    if (tid != 0) m_seam.SetThreadPriority(tid, kStopPriority);
}

bool CTask::WaitStopped() {
    std::unique_lock<std::mutex> lock(m_stateLock);
    // Nothing to wait for: the task was never launched, or its thread has been joined already.
    if (!m_thread.joinable()) return true;
    // The task's own thread (a hook) cannot wait for itself.
    if (m_thread.get_id() == std::this_thread::get_id()) return false;
    const uint64_t deadline = m_clock.NowMs() + m_nJoinTimeoutMs;
    // The wait gives up the lock, which lets ThreadProc report its end. On a time-out m_thread
    // stays in place, so a later call can wait for it again.
    if (!m_clock.WaitUntil(m_changed, lock, deadline, [this] { return m_bThreadEnded; })) return false;
    // Leaves m_thread empty for the next Launch, since assigning over a joinable std::thread ends
    // the process.
    std::thread ended = std::move(m_thread);
    lock.unlock();
    ended.join();
    return true;
}

bool CTask::Start(bool debug) { return PrepareStart(debug) && Launch(); }

bool CTask::PrepareStart(bool debug) {
    // The task's own thread cannot restart the task, as it would have to join itself first.
    if (Current() == this) return false;
    if (IsThreadAlive() && !Stop()) return false;
    if (!WaitStopped()) return false;  // an ended thread not joined yet
    std::lock_guard<std::mutex> lock(m_stateLock);
    // Cleared only once the old thread is joined; any earlier, that thread could miss the stop and
    // carry on.
    m_bStopping.store(false, std::memory_order_release);
    m_nState = tsRunning;
    m_bDebugMode = debug;
    for (int i = 0; i < m_nProgramCount; ++i) {
        CProgramInstance* program = m_programs[static_cast<size_t>(i)];
        // Each executor holds the stop by itself, so it is lifted here, before the run command of
        // a debug start.
        if (CExecutor* executor = program->GetExecutor()) executor->ReleaseStop();
        if (debug) CommandProgram(program, CExecutor::rsRun);
    }
    m_bPrepared = true;
    return true;
}

bool CTask::Launch() {
    std::lock_guard<std::mutex> lock(m_stateLock);
    // One PrepareStart allows one Launch, so a second call cannot make a second thread. A stop
    // that arrives between the two is not lost: the new thread finds the flag and leaves before
    // its first cycle.
    if (!m_bPrepared) return false;
    m_bPrepared = false;
    // Set before the thread exists, so that a stop or AddProgram sees it as alive from the start;
    // taken back if it cannot be made.
    m_bThreadEnded = false;
    try {
        m_thread = std::thread([this] { ThreadProc(); });
    } catch (const std::system_error&) {
        m_bThreadEnded = true;
        return false;
    }
    return true;
}

CTask* CTask::Current() { return t_pCurrentTask; }

bool CTask::WaitForStop(uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_stateLock);
    // Pause and resume signal m_changed too; the condition keeps them from ending the wait.
    return m_clock.WaitUntil(m_changed, lock, m_clock.NowMs() + ms, [this] { return IsStopping(); });
}

void CTask::ThreadProc() {
    t_pCurrentTask = this;
    const pid_t tid = CurrentThreadId();
    m_nThreadId.store(tid);
    m_seam.SetThreadPriority(tid, ThreadPriority());

    const uint64_t cycle = static_cast<uint64_t>(m_nCycleTime);
    // Due at once, so the first cycle starts without waiting for a cycle time.
    uint64_t due = m_clock.NowMs();  // the start of the next cycle
    bool paused = false;
    std::unique_lock<std::mutex> lock(m_stateLock);
    while (!IsStopping() && m_nState != tsStopped) {
        if (m_nState == tsPaused) {
            // The condition also covers a resume, and the time-out only brings the loop round to
            // test again.
            m_clock.WaitUntil(m_changed, lock, m_clock.NowMs() + kPauseWaitMs,
                              [this] { return IsStopping() || m_nState != tsPaused; });
            paused = true;
            continue;
        }
        // Being slightly late does not move the grid. With a cycle of 100 ms and a due time of
        // 1100, a start at 1105 keeps 1100 as its base, and only one at 1200 or later resets it.
        const uint64_t now = m_clock.NowMs();
        if (now < due) {
            m_clock.WaitUntil(m_changed, lock, due, [this] { return IsStopping() || m_nState != tsRunning; });
            continue;
        }
        // Late by a whole cycle or more, or back from a pause: the periods
        // missed are skipped and this start sets the pace.
        if (now - due >= cycle || paused) due = now;
        paused = false;
        m_nCycleDue.store(due, std::memory_order_relaxed);
        const bool debug = m_bDebugMode;
        // Commands must get through during a cycle: a program halted inside it would otherwise
        // hold the very lock that Resume needs to let it go.
        lock.unlock();
        if (debug)
            RunProgramsDebug();
        else
            RunPrograms();
        const uint64_t end = m_clock.NowMs();
        // With a cycle of 100 ms and a start due at 1000, ending at 1040 leaves the next start at
        // 1100. Ending at 1130 moves it to 1130 and the one after to 1230. A cycle time of 0 runs
        // cycles back to back.
        due += cycle;
        // An overrun: the next cycle follows at once and sets the pace.
        if (end >= due) due = end;
        lock.lock();
    }
    // The lock is held again here, and the programs are not touched after this, so their slots may
    // be filled once more.
    m_bThreadEnded = true;
    m_changed.notify_all();
}

}  // namespace plc
