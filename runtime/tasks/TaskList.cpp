/*
 * Drives a fixed array of task pointers in which a null entry is an empty slot. Starting, pausing,
 * resuming and stopping first cancel the shared step session, so that none of them meets a
 * half-finished step. A start then goes over the slots in three passes: stop requests, preparation
 * and launch.
 */
#include "runtime/tasks/TaskList.h"

#include <algorithm>

#include "runtime/exec/Executor.h"
#include "runtime/exec/ProgramInstance.h"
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
    m_step.Cancel();
    // Threads that still run are all told to stop before any task starts
    // again, so that no old cycle runs beside a new one.
    for (CTask* task : m_tasks)
        if (task && task->IsThreadAlive()) task->RequestStop();
    // Every program gets its state before the first thread runs.
    bool all = true;
    // Remembers the outcome by slot: if slot 1 of three tasks cannot be prepared, slots 0 and 2
    // are still launched and the result is false.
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

void CTaskList::PauseAll() {
    m_step.Cancel();
    ForEach(&CTask::Pause);
}

void CTaskList::ResumeAll() {
    m_step.Cancel();
    ForEach(&CTask::Resume);
}

// Unlike the other group commands this does not cancel first: Begin decides whether a new step may
// start. Programs without an executor do not become members.
bool CTaskList::StepAll(std::string_view stepTask) {
    std::vector<CStepSession::Member> members;
    for (CTask* task : m_tasks) {
        if (!task) continue;
        // With no name given, no member is marked as belonging to the step task.
        const bool inStepTask = !stepTask.empty() && task->GetName() == stepTask;
        for (int slot = 0; slot < task->GetProgramCount(); ++slot)
            if (CExecutor* executor = task->GetProgram(slot)->GetExecutor()) members.push_back({executor, inStepTask});
    }
    return m_step.Begin(std::move(members), [this] {
        for (CTask* task : m_tasks)
            if (task) task->Step(&m_step);
    });
}

bool CTaskList::StopAll() {
    m_step.Cancel();
    return CTask::StopTogether(m_tasks);
}

void CTaskList::ForEach(void (CTask::*command)()) {
    for (CTask* task : m_tasks)
        if (task) (task->*command)();
}

}  // namespace plc
