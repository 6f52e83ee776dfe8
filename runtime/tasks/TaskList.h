#pragma once
// The tasks of a loaded project, which start, pause, resume, step and stop
// together. The list holds references; the resource owns the tasks.

#include <array>
#include <cstddef>
#include <string_view>

#include "runtime/exec/StepSession.h"

#include "link/TaskLimits.h"

namespace plc {

class CTask;

class CTaskList {
public:
    static constexpr int kMaxTasks = static_cast<int>(::plc::kMaxTasks);

    // Puts a task into the first empty slot; false for a sixth, for none and
    // for a task the list holds already.
    bool AddTask(CTask* task);

    // Starts every task's thread for normal or debug cycles (a thread that
    // still runs is stopped first, never doubled). False when a task could
    // not be started; the others are started all the same.
    bool StartAll();
    bool StartAllDebug();
    // Pause, resume and stop give up a step under way.
    void PauseAll();
    void ResumeAll();
    // A single step of every task, ended by the step task's first program to
    // reach its next marker (by any program's when no task bears that name);
    // false, with nothing changed, while the step before has not ended.
    bool StepAll(std::string_view stepTask = {});
    bool IsStepping() const { return m_step.InProgress(); }
    // Stops every task before waiting for the first thread, so that no task
    // begins a cycle while another is waited for. False when a thread did
    // not end in time (that task is kept and not started again while it runs).
    bool StopAll();

    int GetCount() const { return m_nCount; }
    CTask* GetTask(int slot) const {
        return slot >= 0 && slot < kMaxTasks ? m_tasks[static_cast<size_t>(slot)] : nullptr;
    }

private:
    bool Start(bool debug);
    void ForEach(void (CTask::*command)());

    std::array<CTask*, kMaxTasks> m_tasks{};
    CStepSession m_step;
    int m_nCount = 0;
};

}  // namespace plc
