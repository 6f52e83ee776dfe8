// The tasks and program instances of the resource.

#include <algorithm>

#include "runtime/exec/Executor.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/tasks/Resource.h"
#include "runtime/tasks/Task.h"

namespace plc {

CTask* CResource::CreateTask(const std::string& name, int32_t cycleMs, int32_t priority) {
    // Only program instances are checked: two tasks may share a name, and FindTask then gives the
    // one in the lower slot.
    if (FindProgram(name)) return nullptr;
    auto slot = std::find(m_tasks.begin(), m_tasks.end(), nullptr);
    if (slot == m_tasks.end()) return nullptr;
    *slot = std::make_unique<CTask>(name, cycleMs, priority, m_pClock, m_pSeam);
    ++m_nTaskCount;
    return slot->get();
}

CProgramInstance* CResource::CreateProgram(const std::string& name, CRuntimeNode* programNode) {
    auto slot = std::find(m_programs.begin(), m_programs.end(), nullptr);
    if (slot == m_programs.end() || !programNode) return nullptr;
    // Built outside the array and moved in last, so a failed Init frees the instance and leaves
    // the slot and the count as they were.
    auto program = std::make_unique<CProgramInstance>(name, programNode, m_pProject, m_pClock);
    // Comes before Init, so that the observer is already in place while Init runs.
    if (m_pErrors) program->SetErrorObserver(m_pErrors);
    if (!program->Init()) return nullptr;
    // Takes the stack as it is at this moment. CreateGlobals has to run first, since it makes a
    // new stack and tells no existing instance about it.
    program->SetGlobals(m_pGlobalStack.get());
    if (CExecutor* executor = program->GetExecutor()) executor->SetBreakpointSource(m_pBreakpoints);
    *slot = std::move(program);
    ++m_nProgramCount;
    return slot->get();
}

bool CResource::AssignProgram(const std::string& programName, const std::string& taskName) {
    // A name that is not found becomes a null pointer, which the other overload refuses.
    return AssignProgram(FindProgram(programName), FindTask(taskName));
}

bool CResource::AssignProgram(CProgramInstance* program, CTask* task) {
    if (!program || !task) return false;
    // One thread per instance: an instance that a task holds goes to no other.
    for (const auto& held : m_tasks)
        if (held && held->HoldsProgram(program)) return false;
    // The search above includes this task, so giving it the same program twice is refused too.
    // AddProgram can still say no when its slots are full or its thread is alive.
    return task->AddProgram(program);
}

CProgramInstance* CResource::FindProgram(const std::string& name) const {
    for (const auto& program : m_programs)
        if (program && program->GetName() == name) return program.get();
    return nullptr;
}

CTask* CResource::FindTask(const std::string& name) const {
    for (const auto& task : m_tasks)
        if (task && task->GetName() == name) return task.get();
    return nullptr;
}

CTask* CResource::GetTask(int slot) const {
    return slot >= 0 && slot < kMaxTasks ? m_tasks[static_cast<size_t>(slot)].get() : nullptr;
}

CProgramInstance* CResource::GetProgram(int slot) const {
    return slot >= 0 && slot < kMaxPrograms ? m_programs[static_cast<size_t>(slot)].get() : nullptr;
}

void CResource::SetBreakpointSource(const IBreakpointSource* breakpoints) {
    m_pBreakpoints = breakpoints;
    for (const auto& program : m_programs)
        if (program && program->GetExecutor()) program->GetExecutor()->SetBreakpointSource(breakpoints);
}

bool CResource::StopTasks() {
    // Empty slots stay null in this list, and StopTogether passes over them.
    std::array<CTask*, kMaxTasks> tasks{};
    std::transform(m_tasks.begin(), m_tasks.end(), tasks.begin(), [](const auto& task) { return task.get(); });
    return CTask::StopTogether(tasks);
}

void CResource::ReleaseTasks() {
    // The answer is not needed: it only tells whether the threads ended in time, and each task's
    // destructor waits again.
    StopTasks();
    // A task whose thread did not end in time waits for it as long as it
    // takes before it goes: the thread still uses the instances.
    for (auto& task : m_tasks) task.reset();
    m_nTaskCount = 0;
    // Instances go after the tasks, which hold plain pointers to them and whose threads run their
    // cycles.
    for (auto& program : m_programs) program.reset();
    m_nProgramCount = 0;
}

}  // namespace plc
