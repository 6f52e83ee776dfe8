// The cycles of a program instance: the hooks around one run of the
// program's body, and the stack put back where Init left it.

#include "platform/Clock.h"
#include "runtime/exec/ProgramInstance.h"

namespace plc {

namespace {

constexpr uint32_t kNotifyIntervalMs = 500;

}  // namespace

void CProgramInstance::RunCycle() {
    if (!m_pExecutor || !m_pProgramNode) return;
    ClearChangeFlags();
    m_pExecutor->SetDebug(false);
    m_pExecutor->SetState(CExecutor::rsRun);
    if (m_preCycleHook) m_preCycleHook(m_strName);
    m_pExecutor->BeginCycle();
    m_pExecutor->RunPou(*m_pProgramNode);
    m_pStack->SetFrame(m_nFrameBase);
    m_pStack->SetTop(m_nFrameTop);
    m_pExecutor->SetState(CExecutor::rsStop);

    const uint32_t now = static_cast<uint32_t>(m_clock.NowMs());
    m_nLastCycleTick = now;
    if (!m_postCycleHook) return;
    const bool running = !m_pControllerState || m_pControllerState->IsRunning();
    const bool debugging = m_pControllerState && m_pControllerState->IsDebugging();
    if (running && now - m_nLastNotifyTick > kNotifyIntervalMs) {
        m_postCycleHook(m_strName);
        m_nLastNotifyTick = now;
    }
    if (debugging) m_postCycleHook(m_strName);
}

void CProgramInstance::RunCycleDebug() {
    if (!m_pExecutor || !m_pProgramNode) return;
    ClearChangeFlags();
    m_pExecutor->SetDebug(true);
    if (m_preCycleHook) m_preCycleHook(std::string());
    m_pExecutor->BeginCycle();
    m_pExecutor->RunPou(*m_pProgramNode);
    m_pStack->SetFrame(m_nFrameBase);
    m_pStack->SetTop(m_nFrameTop);
    if (m_postCycleHook) m_postCycleHook(m_strName);
    m_pExecutor->ClearPosition();
}

}  // namespace plc
