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
#include <optional>
#include <string>
#include <vector>

#include "compiler/SourcePosition.h"
#include "link/MonitoredValueRecord.h"

namespace plc {

class CBreakpointList;

using VmTaskId = int;
using VmProgramId = int;
inline constexpr int kNoVmObject = -1;

// A hook of the controller, called on the task's thread with the program's name.
using VmHook = std::function<void(const std::string& programName)>;
using ValueRecords = std::vector<MonitoredValueRecord>;

// What the interpreter reads of the controller.
class IVmHost {
public:
    virtual ~IVmHost() = default;
    // The controller runs the tasks normally, or debugs them; the program
    // instances call their post-cycle hook by these.
    virtual bool IsRunning() const = 0;
    virtual bool IsDebugging() const = 0;
    // The breakpoints the executors compare every statement with.
    virtual const CBreakpointList& Breakpoints() const = 0;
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

    // The task commands. A task whose thread runs gets no second one.
    virtual bool StartAll() = 0;
    virtual bool StartAllDebug() = 0;
    // False when no task list exists.
    virtual bool PauseAll() = 0;
    virtual bool ResumeAll() = 0;
    // Stops every task and waits for its thread; false when no task list exists.
    virtual bool StopAll() = 0;
    virtual bool StepAll() = 0;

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

}  // namespace plc
