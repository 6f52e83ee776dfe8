/*
 * Keeps a project as plain data in place of interpreted programs: Create marks it present,
 * CreateTask and AssignProgram return indexes into two vectors, and the hook setters store
 * callbacks in the chosen instance until a test plays a cycle, a step or a halt. Starting and
 * stopping merely change a mode, from which overlapping starts are counted. One mutex guards the
 * log, tasks, instances and mode, and it is released before a hook runs, so that hooks can call
 * the bridge again. The public fields are set by the test ahead of the calls that read them.
 */
#pragma once
// An interpreter stand-in for the controller's tests: it records every call
// as a line, knows the programs and globals it is told about, and lets a test
// play the task threads by calling an instance's hooks. It also checks the
// one rule the controller must keep about threads: a task never gets a
// second thread while one runs.

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/control/VmBridge.h"

namespace plc::test {

class FakeVmBridge : public IVmBridge {
public:
    enum class Threads { kNone, kNormal, kDebug };

    // One assignment of a program to a task. A program assigned twice has two instances, each with
    // its own hooks and position.
    struct Instance {
        std::string program;
        VmTaskId task = kNoVmObject;
        VmHook pre, post, step, breakpoint;
        std::optional<SourcePosition> position;
    };

    // What the fake knows.
    std::set<std::string> programs{"Main"};
    std::map<std::string, ValueRecords> programVariables;  // by program name
    ValueRecords globals;
    std::map<std::string, std::string> formattedGlobals;  // FormatGlobal's answers
    bool stopTimesOut = false;
    bool createSucceeds = true;
    bool refuseStep = false;       // a step before the last one has ended
    std::string refuseCreateBelow;
    std::string lastStepTask;

    // IVmBridge
    void SetHost(IVmHost* host) override { m_host = host; }
    bool Create(const std::filesystem::path& binFolder) override {
        // Dropping the old project first means a second Create logs "Free" before its own line,
        // and a refused one leaves no project behind.
        Free();
        Log("Create " + binFolder.filename().string());
        if (!createSucceeds) return false;
        // Object files that do not load: those of a folder below one named so.
        if (!refuseCreateBelow.empty() && binFolder.parent_path().filename() == refuseCreateBelow) return false;
        m_project = true;
        return true;
    }
    // Logs only when there was a project. Ids start from 0 again afterwards, while the log and the
    // count of second starts are kept.
    void Free() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Written to the log directly, because Log would lock the mutex already held here.
        if (m_project) m_log.push_back("Free");
        m_project = false;
        m_threads = Threads::kNone;
        m_tasks.clear();
        m_instances.clear();
    }
    bool HasProject() const override { return m_project; }
    VmTaskId CreateTask(const std::string& name, uint32_t intervalMs, uint32_t priority) override {
        Log("CreateTask " + name + " " + std::to_string(intervalMs) + " " + std::to_string(priority));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(name);
        return static_cast<VmTaskId>(m_tasks.size() - 1);
    }
    bool HasProgram(const std::string& programName) const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return programs.count(programName) != 0;
    }
    // The call is logged even when it is refused for an unknown program or task id. Instance ids
    // run on across tasks: Main in task 0, then Aux and Main in task 1, get 0, 1 and 2.
    VmProgramId AssignProgram(const std::string& programName, VmTaskId task) override {
        Log("AssignProgram " + programName + " " + std::to_string(task));
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!programs.count(programName) || task < 0 || static_cast<size_t>(task) >= m_tasks.size())
            return kNoVmObject;
        Instance instance;
        instance.program = programName;
        instance.task = task;
        m_instances.push_back(std::move(instance));
        return static_cast<VmProgramId>(m_instances.size() - 1);
    }
    bool StartAll() override { return StartThreads(Threads::kNormal, "StartAll"); }
    bool StartAllDebug() override { return StartThreads(Threads::kDebug, "StartAllDebug"); }
    // Without a project the && stops before Log, so the refused pause leaves no line.
    bool PauseAll() override { return m_project && Log("PauseAll"); }
    bool ResumeAll() override { return Log("ResumeAll"); }
    bool StopAll() override {
        if (!m_project) return false;
        Log("StopAll");
        // The mode is left as it was, so a start after this timeout counts as a second one.
        if (stopTimesOut) return false;  // a thread that did not end in time keeps running
        std::lock_guard<std::mutex> lock(m_mutex);
        m_threads = Threads::kNone;
        return true;
    }
    bool StepAll(const std::string& stepTask) override {
        lastStepTask = stepTask;
        // Log stands first so that a refused step is recorded too.
        return Log("StepAll") && !refuseStep;
    }
    bool SetPreCycleHook(VmProgramId p, VmHook hook) override { return SetHook(p, &Instance::pre, std::move(hook)); }
    bool SetPostCycleHook(VmProgramId p, VmHook hook) override {
        return SetHook(p, &Instance::post, std::move(hook));
    }
    bool SetStepHook(VmProgramId p, VmHook hook) override { return SetHook(p, &Instance::step, std::move(hook)); }
    bool SetBreakpointHook(VmProgramId p, VmHook hook) override {
        return SetHook(p, &Instance::breakpoint, std::move(hook));
    }
    void PrepareGlobals() override { Log("PrepareGlobals"); }
    bool SetGlobalFromText(const std::string& name, const std::string& text) override {
        return Log("SetGlobal " + name + "=" + text);
    }
    std::optional<std::string> FormatGlobal(const std::string& name) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = formattedGlobals.find(name);
        if (it == formattedGlobals.end()) return std::nullopt;
        return it->second;
    }
    std::optional<ValueRecords> ProgramVariables(VmProgramId p) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Exists(p)) return std::nullopt;
        // A known instance whose program has no entry yields an empty list; nullopt is kept for an
        // unknown id.
        return programVariables[m_instances[static_cast<size_t>(p)].program];
    }
    std::optional<ValueRecords> GlobalVariables() override {
        if (!m_project) return std::nullopt;
        return globals;
    }
    std::optional<ValueRecords> ProgramValues(VmProgramId p) override {
        auto records = ProgramVariables(p);
        // The program's own records come first and the globals after them.
        if (records) records->insert(records->end(), globals.begin(), globals.end());
        return records;
    }
    // Gives nullopt both for an unknown id and for an instance whose position was never set.
    std::optional<SourcePosition> GetPosition(VmProgramId p) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Exists(p)) return std::nullopt;
        return m_instances[static_cast<size_t>(p)].position;
    }

    // The test's side.
    std::vector<std::string> Calls() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }
    // Matches by prefix, so "StartAll" also counts "StartAllDebug" lines, and "Create" counts
    // "CreateTask" lines.
    size_t CountCalls(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& line : Calls()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    void ClearCalls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.clear();
    }
    Threads RunningThreads() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }
    // Starts made while the tasks' threads still ran.
    int SecondThreads() const { return m_secondThreads; }
    IVmHost* Host() const { return m_host; }
    size_t InstanceCount() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_instances.size();
    }
    Instance GetInstance(VmProgramId p) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy, and at() throws for an id out of range; a negative one turns into a huge
        // index and throws as well.
        return m_instances.at(static_cast<size_t>(p));
    }
    void SetPosition(VmProgramId p, std::optional<SourcePosition> position) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_instances.at(static_cast<size_t>(p)).position = position;
    }
    // One cycle of an instance as a task thread runs it: the pre-cycle hook,
    // then the post-cycle hook.
    void RunCycle(VmProgramId p) const {
        // The hook is called from this copy with the mutex free. Under the lock, a hook that asked
        // for ProgramVariables would deadlock.
        Instance i = GetInstance(p);
        if (i.pre) i.pre(i.program);
        if (i.post) i.post(i.program);
    }
    void HitBreakpoint(VmProgramId p) const {
        Instance i = GetInstance(p);
        if (i.breakpoint) i.breakpoint(i.program);
    }
    void TakeStep(VmProgramId p) const {
        Instance i = GetInstance(p);
        if (i.step) i.step(i.program);
    }

private:
    // Returns true so that callers can use it inside their result. It takes the mutex, so it must
    // not be called with the lock held.
    bool Log(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(line);
        return true;
    }
    // Reads the vector without locking; the caller holds the mutex.
    bool Exists(VmProgramId p) const { return p >= 0 && static_cast<size_t>(p) < m_instances.size(); }
    // The member pointer picks which of the four hooks is replaced, so the setters share one range
    // check.
    bool SetHook(VmProgramId p, VmHook Instance::*slot, VmHook hook) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Exists(p)) return false;
        m_instances[static_cast<size_t>(p)].*slot = std::move(hook);
        return true;
    }
    bool StartThreads(Threads mode, const std::string& name) {
        Log(name);
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted rather than refused: the start still succeeds and its mode replaces the earlier
        // one. Start, timed-out stop, start gives a count of 1.
        if (m_threads != Threads::kNone) ++m_secondThreads;
        m_threads = mode;
        return true;
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
    IVmHost* m_host = nullptr;
    // Atomic because HasProject and others read it without the mutex.
    std::atomic<bool> m_project{false};
    Threads m_threads = Threads::kNone;
    int m_secondThreads = 0;
    std::vector<std::string> m_tasks;
    std::vector<Instance> m_instances;
};

}  // namespace plc::test
