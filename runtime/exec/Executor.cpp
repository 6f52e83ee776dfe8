#include "runtime/exec/Executor.h"

#include "runtime/exec/Builtins.h"
#include "runtime/load/ObjectFileLoader.h"

namespace plc {
namespace {

// The built-in functions are bound by every loader as its last step. They
// live with the executor that calls them, so the executor's library hands
// the binding to the loader when the program starts; every program that
// runs a project links this file with the executor.
[[maybe_unused]] const bool kBuiltinsBoundByLoader = [] {
    CObjectFileLoader::SetDefaultBuiltinRegistrar([](CRuntimeTable& types) { return RegisterBuiltins(types); });
    return true;
}();

}  // namespace

CExecutor::CExecutor(CValueStack& stack) : m_stack(stack) {}

CExecutor::~CExecutor() { Release(); }

bool CExecutor::Init() {
    Release();
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_pRunEvent = CRunEvent::Open();
    if (m_pRunEvent) m_pRunEvent->Watch(&m_nAttention, atEvent);
    return m_pRunEvent != nullptr;
}

void CExecutor::Release() {
    std::lock_guard<std::mutex> lock(m_stateLock);
    if (m_bHoldsRunEvent && m_pRunEvent) m_pRunEvent->Unhold();
    m_bHoldsRunEvent = false;
    if (m_pRunEvent) m_pRunEvent->Unwatch(&m_nAttention);
    m_pRunEvent.reset();
    SetAttention(atEvent, false);
}

void CExecutor::TrackRunEvent(int32_t state) {
    if (!m_pRunEvent) return;
    const bool halted = state == rsHalt;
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
    if (state != rsStep) m_pStepSession = nullptr;
    StoreState(state);
    m_stateChanged.notify_all();
    TrackRunEvent(state);
}

// Once a cycle is abandoned (a 76, or a stop that ended a body), what is
// left of the statement under way is unwound, not run: it reports nothing
// more.
void CExecutor::ReportError(int32_t code) {
    if (m_nUnwind == uwCycle) return;
    if (m_pErrorObserver) m_pErrorObserver->ReportError(code);
}

}  // namespace plc
