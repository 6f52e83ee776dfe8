#include "runtime/exec/StepSession.h"

#include <algorithm>

#include "runtime/exec/Executor.h"

namespace plc {

bool CStepSession::Begin(std::vector<Member> members, const std::function<void()>& letGo) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bActive) return false;
    m_bHasStepTask = std::any_of(members.begin(), members.end(), [](const Member& m) { return m.inStepTask; });
    m_members = std::move(members);
    m_bActive = true;
    // Under the lock: a program that reaches its marker at once waits in
    // Arrive until every program has its state 2, so none gets it after
    // the step has ended.
    letGo();
    return true;
}

bool CStepSession::InProgress() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bActive;
}

CStepSession::Arrival CStepSession::Arrive(CExecutor& executor) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bActive) return Arrival::kLate;
    if (m_bHasStepTask) {
        const auto member = std::find_if(m_members.begin(), m_members.end(),
                                         [&](const Member& m) { return m.executor == &executor; });
        if (member == m_members.end() || !member->inStepTask) return Arrival::kWait;
    }
    m_bActive = false;
    // Halted before the others, so that none of them can take the run
    // event's hold from under it.
    const bool halted = executor.Halt(true);
    HaltOthersLocked(executor);
    return halted ? Arrival::kEnded : Arrival::kLate;
}

void CStepSession::EndAtBreakpoint(CExecutor& executor) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bActive) return;
    m_bActive = false;
    HaltOthersLocked(executor);
}

void CStepSession::Cancel() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bActive = false;
}

void CStepSession::HaltOthersLocked(const CExecutor& winner) {
    for (const Member& m : m_members)
        if (m.executor && m.executor != &winner) m.executor->Halt();
}

}  // namespace plc
