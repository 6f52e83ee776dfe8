#include "runtime/Executor.h"

namespace plc {

CExecutor::CExecutor(CValueStack& stack) : m_stack(stack) {}

CExecutor::~CExecutor() { Release(); }

bool CExecutor::Init() {
    m_pRunEvent = CRunEvent::Open();
    return m_pRunEvent != nullptr;
}

void CExecutor::Release() { m_pRunEvent.reset(); }

void CExecutor::SetState(int32_t state) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    // A held stop or pause outlasts every change but the task's commands.
    if (m_nHold == holdStop ? state != rsStop : m_nHold == holdPause) return;
    m_nState.store(state, std::memory_order_release);
    m_stateChanged.notify_all();
    if (!m_pRunEvent) return;
    if (state == rsHalt)
        m_pRunEvent->Reset();
    else if (state == rsRun || state == rsStep || state == rsStop)
        m_pRunEvent->Set();
}

void CExecutor::ReportError(int32_t code) {
    if (m_pErrorObserver) m_pErrorObserver->ReportError(code);
}

}  // namespace plc
