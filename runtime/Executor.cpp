/*
 * Keeps one executor's run state and its hold on the shared run event in step under m_stateLock.
 */
#include "runtime/Executor.h"

namespace plc {

CExecutor::CExecutor(CValueStack& stack) : m_stack(stack) {}

CExecutor::~CExecutor() { Release(); }

bool CExecutor::Init() {
    // Release takes the same non-recursive lock, so it must run before Init locks it.
    Release();
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_pRunEvent = CRunEvent::Open();
    return m_pRunEvent != nullptr;
}

void CExecutor::Release() {
    std::lock_guard<std::mutex> lock(m_stateLock);
    // A halted executor lifts its hold before it lets go of the event, or the others would stay
    // blocked.
    if (m_bHoldsRunEvent && m_pRunEvent) m_pRunEvent->Unhold();
    m_bHoldsRunEvent = false;
    m_pRunEvent.reset();
}

void CExecutor::TrackRunEvent(int32_t state) {
    if (!m_pRunEvent) return;
    const bool halted = state == rsHalt;
    // Holds and releases stay paired: a second halt in a row changes nothing.
    if (halted == m_bHoldsRunEvent) return;
    m_bHoldsRunEvent = halted;
    if (halted)
        m_pRunEvent->Hold();
    else
        m_pRunEvent->Unhold();
}

void CExecutor::SetState(int32_t state) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    // A held stop or pause outlasts every change but the task's commands.
    if (m_nHold == holdStop ? state != rsStop : m_nHold == holdPause) return;
    m_nState.store(state, std::memory_order_release);
    m_stateChanged.notify_all();
    TrackRunEvent(state);
}

void CExecutor::ReportError(int32_t code) {
    if (m_pErrorObserver) m_pErrorObserver->ReportError(code);
}

}  // namespace plc
