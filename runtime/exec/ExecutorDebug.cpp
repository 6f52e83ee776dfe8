// The executor's side of the task commands and of debugging: the held stop
// and pause, the halt of a breakpoint or a finished step, and what happens at
// the statement markers of a debug cycle.

#include "runtime/exec/BreakpointSource.h"
#include "runtime/exec/Executor.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/exec/StepSession.h"

namespace plc {
namespace {

const std::string& NameOf(const CProgramInstance* instance) {
    static const std::string none;
    return instance ? instance->GetName() : none;
}

}  // namespace

void CExecutor::Command(int32_t state) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    CommandLocked(state, nullptr);
}

void CExecutor::BeginStep(CStepSession* session) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    CommandLocked(rsStep, session);
}

void CExecutor::CommandLocked(int32_t state, CStepSession* session) {
    if (m_nHold == holdStop && state != rsStop) return;
    switch (state) {
    case rsStop:
        m_nHold = holdStop;
        break;
    case rsHalt:
        m_nHold = holdPause;
        break;
    case rsRun:
    case rsStep:
        m_nHold = holdNone;
        break;
    default:
        return;
    }
    m_pStepSession = session;
    StoreState(state);
    m_stateChanged.notify_all();
    TrackRunEvent(state);
    // A stopped program held by another's halt looks at its own state.
    if (state == rsStop && m_pRunEvent) m_pRunEvent->Wake();
}

void CExecutor::ReleaseStop() {
    std::lock_guard<std::mutex> lock(m_stateLock);
    if (m_nHold == holdStop) m_nHold = holdNone;
}

int32_t CExecutor::GetHold() const { return m_nHold.load(std::memory_order_acquire); }

bool CExecutor::HaltAlone() {
    std::lock_guard<std::mutex> lock(m_stateLock);
    if (m_nState.load(std::memory_order_relaxed) != rsStep) return false;
    StoreState(rsHalt);
    m_stateChanged.notify_all();
    return true;
}

CStepSession* CExecutor::StepSession() {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_pStepSession;
}

bool CExecutor::Halt(bool stepOnly) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    const int32_t state = m_nState.load(std::memory_order_relaxed);
    if (state != rsStep && (stepOnly || state != rsRun)) return false;
    StoreState(rsHalt);
    TrackRunEvent(rsHalt);
    return true;
}

void CExecutor::CheckBreakpoints(const SourcePosition& position) {
    m_position = position;
    // Counted under the list's lock; the hooks run after it was let go.
    const size_t matches = m_pBreakpoints ? m_pBreakpoints->CountMatches(position) : 0;
    if (matches == 0) return;
    // Halting before the hook runs: a resume, step or stop that arrives while
    // the hook waits for its replies is kept.
    Halt();
    m_bBreakpointHalted = true;
    // A step under way ends here: the breakpoint reports it.
    if (CStepSession* session = StepSession()) session->EndAtBreakpoint(*this);
    if (!m_breakpointHook) return;
    for (size_t i = 0; i < matches; ++i) m_breakpointHook(NameOf(m_pInstance));
}

void CExecutor::CheckStep() {
    const bool breakpoint = m_bBreakpointHalted;
    m_bBreakpointHalted = false;
    // A step that reached a breakpoint was reported by the breakpoint hook;
    // a step requested while that hook ran goes on to the next marker.
    if (breakpoint || GetState() != rsStep) return;
    CStepSession* session = StepSession();
    if (!session) {
        // A step of this program alone.
        if (Halt(true) && m_stepHook) m_stepHook(NameOf(m_pInstance));
        return;
    }
    switch (session->Arrive(*this)) {
    case CStepSession::Arrival::kWait:
        HaltAlone();
        return;
    case CStepSession::Arrival::kEnded:
        if (m_stepHook) m_stepHook(NameOf(m_pInstance));
        return;
    case CStepSession::Arrival::kLate:
        Halt(true);
        return;
    }
}

}  // namespace plc
