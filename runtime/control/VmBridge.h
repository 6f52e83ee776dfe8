#pragma once
// The one door between the target controller and the interpreter. It makes
// and frees the interpreter's objects of a project (resource, task list,
// object-file loader), forwards the task commands, puts the controller's
// hooks on the program instances and turns variables into value records and
// texts.
//
// Tasks and program instances are named by the handles that creating them
// gives: a program that two tasks run has two instances, and each is hooked,
// read and asked for its position on its own.
//
// Threads: creating, freeing, the task commands and the variable lists of a
// load run on the user-interface thread while no task thread runs a cycle;
// the globals' operations, ProgramValues and GetPosition run on task threads
// from the hooks.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objfile/SourcePosition.h"
#include "link/MonitoredValueRecord.h"
#include "runtime/exec/BreakpointSource.h"
#include "runtime/exec/ControllerState.h"

namespace plc {

class CObjectFileLoader;
class CProgramInstance;
class CResource;
class CRuntimeTable;
class CTask;
class CTaskList;
class IClock;
class IMessageBoxSink;
class IPrioritySeam;
class IRuntimeErrorSink;

using VmTaskId = int;
using VmProgramId = int;
inline constexpr int kNoVmObject = -1;

// A hook of the controller, called on the task's thread with the program's name.
using VmHook = std::function<void(const std::string& programName)>;
using ValueRecords = std::vector<MonitoredValueRecord>;

// What the interpreter reads of the controller: whether it runs or debugs
// (the program instances call their post-cycle hook by it) and the
// breakpoints the executors compare every statement with.
class IVmHost : public IControllerState {
public:
    virtual const IBreakpointSource& Breakpoints() const = 0;
};

class IVmBridge {
public:
    virtual ~IVmBridge() = default;

    // Who the interpreter asks about the run state and the breakpoints.
    virtual void SetHost(IVmHost* host) = 0;

    // A fresh interpreter over an object-file folder: frees the one before,
    // loads every object file and creates the global variables. False (and
    // nothing left) when the project cannot be loaded.
    virtual bool Create(const std::filesystem::path& binFolder) = 0;
    // Frees the interpreter's objects; stops any task thread first.
    virtual void Free() = 0;
    virtual bool HasProject() const = 0;

    // A task; kNoVmObject when the resource refuses it.
    virtual VmTaskId CreateTask(const std::string& name, uint32_t intervalMs, uint32_t priority) = 0;
    // A new instance of the loaded program of that name, assigned to the
    // task; kNoVmObject when no such program is loaded, the instance cannot
    // be made or the task refuses it.
    virtual VmProgramId AssignProgram(const std::string& programName, VmTaskId task) = 0;
    // Whether the loaded object files hold a program of that name with code.
    virtual bool HasProgram(const std::string& programName) const = 0;

    // The task commands. A task whose thread runs gets no second one.
    virtual bool StartAll() = 0;
    virtual bool StartAllDebug() = 0;
    // False when no task list exists.
    virtual bool PauseAll() = 0;
    virtual bool ResumeAll() = 0;
    // Stops every task and waits for its thread; false when no task list exists.
    virtual bool StopAll() = 0;
    // A single step of every task, ended by a program of the step task (by
    // any program when no task bears that name); false while the step
    // before has not ended.
    virtual bool StepAll(const std::string& stepTask) = 0;

    // The hooks of one instance; false for an instance that does not exist.
    virtual bool SetPreCycleHook(VmProgramId program, VmHook hook) = 0;
    virtual bool SetPostCycleHook(VmProgramId program, VmHook hook) = 0;
    virtual bool SetStepHook(VmProgramId program, VmHook hook) = 0;
    virtual bool SetBreakpointHook(VmProgramId program, VmHook hook) = 0;

    // The globals' step before every program cycle: their change flags are cleared.
    virtual void PrepareGlobals() = 0;
    // Sets a global from a text, as the resource parses it; its result.
    virtual bool SetGlobalFromText(const std::string& name, const std::string& text) = 0;
    // A global's value as the text handed to the core: "%d" for integers and
    // BOOL (0 or 1), "%f" for REAL, "%.0f" for TIME, the decimal value of a
    // bit string. None for a name that is no global and for a global without
    // a readable value (a STRING, a structure).
    virtual std::optional<std::string> FormatGlobal(const std::string& name) = 0;

    // The records of an instance's variables in its list order; none when it
    // does not exist.
    virtual std::optional<ValueRecords> ProgramVariables(VmProgramId program) = 0;
    // Every global variable's record; none while no project is loaded.
    virtual std::optional<ValueRecords> GlobalVariables() = 0;
    // The instance's records followed by every global's; none when it does
    // not exist.
    virtual std::optional<ValueRecords> ProgramValues(VmProgramId program) = 0;
    // The position block of the statement at which the instance stands; none
    // outside a halt.
    virtual std::optional<SourcePosition> GetPosition(VmProgramId program) = 0;
};

// What the interpreter of a project is made with; every part may be none.
struct VmBridgeSetup {
    IClock* clock = nullptr;                 // the tasks' timing; none: the system clock
    IPrioritySeam* prioritySeam = nullptr;   // the task threads' priorities; none: the system's
    std::shared_ptr<IMessageBoxSink> boxes;  // the loader's messages; none: standard error
    IRuntimeErrorSink* errors = nullptr;     // where the executors' run-time codes are told
    // Marks the built-in functions among the loaded project's types; none:
    // the loader's own step (RegisterBuiltins).
    std::function<bool(CRuntimeTable& types)> builtins;
};

// The bridge over the real interpreter: the object-file loader, the resource
// with its globals, tasks and program instances, and the task list.
class CVmBridge : public IVmBridge {
public:
    explicit CVmBridge(VmBridgeSetup setup = {});
    ~CVmBridge() override;
    CVmBridge(const CVmBridge&) = delete;
    CVmBridge& operator=(const CVmBridge&) = delete;

    void SetHost(IVmHost* host) override;
    bool Create(const std::filesystem::path& binFolder) override;
    // The loader prepares its tables and reads every object file; then the
    // resource creates the global variables. False, with nothing left, when
    // either fails.
    bool Load();
    void Free() override;
    bool HasProject() const override { return m_pResource != nullptr; }

    VmTaskId CreateTask(const std::string& name, uint32_t intervalMs, uint32_t priority) override;
    VmProgramId AssignProgram(const std::string& programName, VmTaskId task) override;
    bool HasProgram(const std::string& programName) const override;

    bool StartAll() override;
    bool StartAllDebug() override;
    bool PauseAll() override;
    bool ResumeAll() override;
    bool StopAll() override;
    bool StepAll(const std::string& stepTask) override;

    bool SetPreCycleHook(VmProgramId program, VmHook hook) override;
    bool SetPostCycleHook(VmProgramId program, VmHook hook) override;
    bool SetStepHook(VmProgramId program, VmHook hook) override;
    bool SetBreakpointHook(VmProgramId program, VmHook hook) override;

    void PrepareGlobals() override;
    bool SetGlobalFromText(const std::string& name, const std::string& text) override;
    std::optional<std::string> FormatGlobal(const std::string& name) override;

    std::optional<ValueRecords> ProgramVariables(VmProgramId program) override;
    std::optional<ValueRecords> GlobalVariables() override;
    std::optional<ValueRecords> ProgramValues(VmProgramId program) override;
    std::optional<SourcePosition> GetPosition(VmProgramId program) override;

    // The interpreter's objects, none while no project is loaded.
    CResource* GetResource() const { return m_pResource.get(); }
    CObjectFileLoader* GetLoader() const { return m_pLoader.get(); }
    CTaskList* GetTaskList() const { return m_pTaskList.get(); }
    CProgramInstance* GetProgram(VmProgramId program) const;

private:
    CTask* GetTask(VmTaskId task) const;
    bool SetHook(VmProgramId program, void (CProgramInstance::*set)(VmHook), VmHook hook);
    void AppendVariables(const CProgramInstance& program, ValueRecords& records) const;
    void AppendGlobals(ValueRecords& records) const;

    VmBridgeSetup m_setup;
    IVmHost* m_pHost = nullptr;
    std::unique_ptr<CObjectFileLoader> m_pLoader;
    std::unique_ptr<CResource> m_pResource;
    std::unique_ptr<CTaskList> m_pTaskList;
    std::vector<CTask*> m_tasks;            // by VmTaskId; the resource owns them
    std::vector<CProgramInstance*> m_programs;  // by VmProgramId; the resource owns them
};

// The text FormatGlobal gives a value record of a global: "%d" of an integer
// or of a BOOL's byte, "%f" of a REAL, "%.0f" of a TIME, the decimal value of
// a bit string's "0x%X" text; none for kind 4 and any other. Independent of
// the locale.
std::optional<std::string> GlobalValueText(const MonitoredValueRecord& record);

}  // namespace plc
