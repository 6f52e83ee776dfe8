#pragma once
// The interpreter of one program instance: it runs the instance's POU bodies
// from their code streams on the instance's value stack, on the thread of the
// task that holds the instance. This part holds what an instance needs of it:
// the run state under its lock, the shared run event that every statement
// waits on, the debug flag, the hooks and the error hook.
//
// Run states: 0 run, 2 single step, 3 halted, 4 stopped (the start). Setting
// 0, 2 or 4 sets the shared run event, 3 resets it, so halting any program
// halts every program of the process at its next statement. The state is
// written under the lock; reading it is one atomic load, so the check before
// every statement costs next to nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "compiler/SourcePosition.h"
#include "runtime/RunEvent.h"
#include "runtime/RuntimeMessages.h"

namespace plc {

class CObjectFileLoader;
class CProgramInstance;
class CValueStack;
class IBreakpointSource;

// A hook of the controller, given the program's name.
using ProgramHook = std::function<void(const std::string& programName)>;

class CExecutor : public IRuntimeErrorSink {
public:
    enum RunState : int32_t {
        rsRun = 0,
        rsStep = 2,
        rsHalt = 3,
        rsStop = 4,
    };

    // Runs on the instance's value stack.
    explicit CExecutor(CValueStack& stack);
    ~CExecutor() override;
    CExecutor(const CExecutor&) = delete;
    CExecutor& operator=(const CExecutor&) = delete;

    void SetInstance(CProgramInstance* instance) { m_pInstance = instance; }
    CProgramInstance* GetInstance() const { return m_pInstance; }
    // The loaded project whose nodes the code streams name.
    void SetProject(const CObjectFileLoader* project) { m_pProject = project; }
    const CObjectFileLoader* GetProject() const { return m_pProject; }

    // Opens the shared run event. False when it cannot be had.
    bool Init();
    // Lets go of the run event.
    void Release();

    void SetState(int32_t state);
    int32_t GetState() const { return m_nState.load(std::memory_order_acquire); }
    // The wait before every statement: returns at once unless some executor
    // of the process is halted.
    void WaitRunEvent() {
        if (m_pRunEvent) m_pRunEvent->Wait();
    }
    CRunEvent* RunEvent() const { return m_pRunEvent.get(); }

    void SetDebug(bool debug) { m_bDebug = debug; }
    bool IsDebug() const { return m_bDebug; }

    void SetBreakpointHook(ProgramHook hook) { m_breakpointHook = std::move(hook); }
    void SetStepHook(ProgramHook hook) { m_stepHook = std::move(hook); }

    // The position block of the statement marker last met in debug mode.
    std::optional<SourcePosition> GetPosition() const { return m_position; }
    void ClearPosition() { m_position.reset(); }

    // Task commands and debugging (ExecutorDebug.cpp).
    //
    // What a command of the task list holds until the next command: a stop
    // holds the executor at 4 (no state but 4 is taken until ReleaseStop),
    // a pause holds it at 3 (SetState changes nothing until a resume or a
    // step), so neither the start or end of a cycle nor a hook that returns
    // late overwrites a stop or a pause.
    enum Hold : int32_t {
        holdNone = 0,
        holdPause = 1,
        holdStop = 2,
    };
    // A command: 4 stop (held), 3 pause (held), 0 resume, 2 step (both clear
    // a pause). Nothing but another stop while a stop is held.
    void Command(int32_t state);
    // Lets go of a held stop (the state stays 4), for a start after the
    // task's thread has ended.
    void ReleaseStop();
    int32_t GetHold() const;
    // A breakpoint or a finished step: 3, only from 0 or 2 (only from 2
    // with stepOnly); answers whether the executor halted.
    bool Halt(bool stepOnly = false);
    // The breakpoint list that statement markers are compared with.
    void SetBreakpointSource(const IBreakpointSource* source) { m_pBreakpoints = source; }
    // Advance's calls while the debug flag is set: CheckBreakpoints for
    // every statement marker as it is passed over (the position becomes
    // current; a matching breakpoint halts all programs and calls the
    // breakpoint hook once per matching record), then CheckStep once when
    // the statement's first code is current (a pending single step halts
    // there and calls the step hook, unless a breakpoint at these markers
    // already halted the program).
    void CheckBreakpoints(const SourcePosition& position);
    void CheckStep();

    // The resource's global value stack.
    void SetGlobals(CValueStack* globals) { m_pGlobals = globals; }
    CValueStack* GetGlobals() const { return m_pGlobals; }
    CValueStack& GetStack() const { return m_stack; }

    // The runtime error hook: it records and shows nothing, and execution
    // goes on after every report. An observer (a test, a log) may listen.
    void ReportError(int32_t code) override;
    void SetErrorObserver(IRuntimeErrorSink* observer) { m_pErrorObserver = observer; }

private:
    CProgramInstance* m_pInstance = nullptr;
    const CObjectFileLoader* m_pProject = nullptr;
    std::shared_ptr<CRunEvent> m_pRunEvent;
    bool m_bDebug = false;
    CValueStack& m_stack;
    std::atomic<int32_t> m_nState{rsStop};
    std::mutex m_stateLock;
    ProgramHook m_breakpointHook;
    ProgramHook m_stepHook;
    std::optional<SourcePosition> m_position;
    std::atomic<int32_t> m_nHold{holdNone};  // written under m_stateLock
    const IBreakpointSource* m_pBreakpoints = nullptr;
    bool m_bBreakpointHalted = false;  // a breakpoint halted at the markers being passed
    CValueStack* m_pGlobals = nullptr;
    IRuntimeErrorSink* m_pErrorObserver = nullptr;
};

}  // namespace plc
