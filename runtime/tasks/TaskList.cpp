#include "runtime/tasks/TaskList.h"

#include <algorithm>

#include "runtime/tasks/Task.h"

namespace plc {

bool CTaskList::AddTask(CTask* task) {
    if (!task || std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end()) return false;
    auto slot = std::find(m_tasks.begin(), m_tasks.end(), nullptr);
    if (slot == m_tasks.end()) return false;
    *slot = task;
    ++m_nCount;
    return true;
}

bool CTaskList::Start(bool debug) {
    // Threads that still run are all told to stop before any task starts
    // again, so that no old cycle runs beside a new one.
    for (CTask* task : m_tasks)
        if (task && task->IsThreadAlive()) task->RequestStop();
    // Every program gets its state before the first thread runs.
    bool all = true;
    std::array<bool, kMaxTasks> prepared{};
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        prepared[i] = m_tasks[i] && m_tasks[i]->PrepareStart(debug);
        if (m_tasks[i] && !prepared[i]) all = false;
    }
    for (size_t i = 0; i < m_tasks.size(); ++i)
        if (prepared[i] && !m_tasks[i]->Launch()) all = false;
    return all;
}

bool CTaskList::StartAll() { return Start(false); }

bool CTaskList::StartAllDebug() { return Start(true); }

void CTaskList::PauseAll() { ForEach(&CTask::Pause); }

void CTaskList::ResumeAll() { ForEach(&CTask::Resume); }

void CTaskList::StepAll() { ForEach(&CTask::Step); }

bool CTaskList::StopAll() { return CTask::StopTogether(m_tasks); }

void CTaskList::ForEach(void (CTask::*command)()) {
    for (CTask* task : m_tasks)
        if (task) (task->*command)();
}

}  // namespace plc
