#pragma once
// One PROGRAM instance of the task configuration: its own value stack with
// the program's variables and call frame, its executor, and the map of its
// variables' full names ("MAIN.x", "MAIN.a[3]", "MAIN.tmr.Q") through which
// the controller reads values and builds variable lists.
//
// The cells, the executor and the hooks belong to the task's thread; the name
// map and list are complete when Init returns and never change afterwards.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objfile/SourcePosition.h"
#include "link/MonitoredValueRecord.h"
#include "runtime/exec/ControllerState.h"
#include "runtime/exec/Executor.h"
#include "runtime/exec/ValueStack.h"
#include "runtime/exec/VariableMap.h"

namespace plc {

class CObjectFileLoader;
class CRuntimeNode;
class IClock;

class CProgramInstance {
public:
    static constexpr size_t kMaxNameLength = 256;

    // name: the instance's name (cut to 256 bytes); programNode: the
    // PROGRAM's node of the loaded project. Both tick counts take the clock's
    // current tick (none: the system clock).
    CProgramInstance(const std::string& name, CRuntimeNode* programNode,
                     const CObjectFileLoader* project = nullptr, IClock* clock = nullptr);
    ~CProgramInstance();
    CProgramInstance(const CProgramInstance&) = delete;
    CProgramInstance& operator=(const CProgramInstance&) = delete;

    // The value stack with the program's variables at their initial values,
    // the program's call frame, the executor and the name map. False (the
    // instance is not to be used) without memory for the stack (1), when the
    // variables do not fit on it (76), or when the executor cannot start.
    bool Init();

    // One normal cycle: the change flags cleared, state 0, the pre-cycle
    // hook, the program's body, the stack back where Init left it, state 4,
    // and the post-cycle hook (while the controller runs, when more than
    // 500 ms have passed since its last call; while it debugs, every cycle).
    void RunCycle();
    // One debug cycle: statement markers are examined; the state is left to
    // breakpoints and steps, and the post-cycle hook follows every cycle.
    void RunCycleDebug();
    // Whether the controller runs or debugs; none counts as running.
    void SetControllerState(const IControllerState* state) { m_pControllerState = state; }

    // The executor's run state: Pause 3, Resume 0, Stop 4, Step 2.
    void Pause() { SetState(CExecutor::rsHalt); }
    void Resume() { SetState(CExecutor::rsRun); }
    void Stop() { SetState(CExecutor::rsStop); }
    void Step() { SetState(CExecutor::rsStep); }
    void SetState(int32_t state);
    int32_t GetState() const;

    void SetPreCycleHook(ProgramHook hook) { m_preCycleHook = std::move(hook); }
    void SetPostCycleHook(ProgramHook hook) { m_postCycleHook = std::move(hook); }
    void SetBreakpointHook(ProgramHook hook);
    void SetStepHook(ProgramHook hook);
    // The resource's global value stack, for the executor.
    void SetGlobals(CValueStack* globals);
    // Listens to the codes the executor reports (also those of Init when
    // set before it).
    void SetErrorObserver(IRuntimeErrorSink* observer);

    const std::string& GetName() const { return m_strName; }
    CRuntimeNode* GetProgramNode() const { return m_pProgramNode; }
    std::optional<SourcePosition> GetPosition() const;
    const std::vector<std::string>& GetNameList() const { return m_names.Names(); }
    // Fills kind, value and flag of record for a registered full name; a
    // name that is not registered leaves record untouched (false).
    bool GetValue(const std::string& fullName, MonitoredValueRecord& record) const;
    void ClearChangeFlags() { m_names.ClearChangeFlags(); }

    CExecutor* GetExecutor() const { return m_pExecutor.get(); }
    CValueStack* GetStack() const { return m_pStack.get(); }
    // The first cell of the program's variables, and frame base and top as
    // they are after the program's call frame was pushed (every cycle ends
    // by going back to them).
    uint32_t FirstVariable() const { return m_nFirstVariable; }
    uint32_t FrameBase() const { return m_nFrameBase; }
    uint32_t FrameTop() const { return m_nFrameTop; }
    // The tick counts of the end of the last normal cycle and of the last
    // post-cycle notification.
    uint32_t LastCycleTick() const { return m_nLastCycleTick; }
    uint32_t LastNotifyTick() const { return m_nLastNotifyTick; }

private:
    bool BuildNameMap();

    IClock& m_clock;
    uint32_t m_nLastCycleTick;
    uint32_t m_nLastNotifyTick;
    CRuntimeNode* m_pProgramNode;
    const CObjectFileLoader* m_pProject;
    std::unique_ptr<CValueStack> m_pStack;
    std::unique_ptr<CExecutor> m_pExecutor;
    uint32_t m_nFirstVariable = 0;
    uint32_t m_nFrameBase = 0;
    uint32_t m_nFrameTop = 0;
    CVariableMap m_names{CVariableMap::StructureEntry::None};
    IRuntimeErrorSink* m_pErrorObserver = nullptr;
    const IControllerState* m_pControllerState = nullptr;
    ProgramHook m_postCycleHook;
    ProgramHook m_preCycleHook;
    std::string m_strName;
};

}  // namespace plc
