#pragma once
// The interpreter of one program instance: it runs the instance's POU bodies
// from their code streams on the instance's value stack, on the thread of the
// task that holds the instance. This part holds what an instance needs of it:
// the run state under its lock, the shared run event that every statement
// waits on, the debug flag, the hooks and the error hook.
//
// Run states: 0 run, 2 single step, 3 halted, 4 stopped (the start). An
// executor in state 3 holds the shared run event reset, and the event is set
// again once no executor of the process is halted, so halting any program
// halts every program at its next statement until all of them go on; the
// start or end of another program's cycle lets none go. A stopped program
// passes the wait by its own state. The state is written under the lock;
// reading it is one atomic load, so the check before every statement costs
// next to nothing.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "objfile/SourcePosition.h"
#include "objfile/TokenCode.h"
#include "runtime/exec/CodeReader.h"
#include "runtime/exec/RunEvent.h"
#include "runtime/exec/RuntimeMessages.h"
#include "runtime/exec/Translation.h"
#include "runtime/load/RuntimeType.h"
#include "runtime/exec/ValueCell.h"

namespace plc {

class CObjectFileLoader;
class CProgramInstance;
class CRuntimeNode;
class CStepSession;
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
    void SetProject(const CObjectFileLoader* project) {
        m_pProject = project;
        m_bTypesReady = false;  // the basic types and the node table are the project's
    }
    const CObjectFileLoader* GetProject() const { return m_pProject; }

    // Opens the shared run event. False when it cannot be had.
    bool Init();
    // Lets go of the run event.
    void Release();

    void SetState(int32_t state);
    int32_t GetState() const { return m_nState.load(std::memory_order_acquire); }
    // The wait before every statement: returns at once unless some executor
    // of the process is halted or this one halted by itself (a program of
    // another task than the step's, at its marker).
    void WaitRunEvent() {
        if (m_pRunEvent) m_pRunEvent->Wait(m_nState, rsStop);
        if (m_nState.load(std::memory_order_acquire) == rsHalt) [[unlikely]] {
            bool stepping = false;
            AwaitInstruction(stepping);
        }
    }
    CRunEvent* RunEvent() const { return m_pRunEvent.get(); }

    void SetDebug(bool debug) {
        m_bDebug = debug;
        SetAttention(atDebug, debug);
    }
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
    // A step of the task list's session: 2, and the session decides at the
    // next marker whether this program ends the step, waits or halts.
    void BeginStep(CStepSession* session);
    // Lets go of a held stop (the state stays 4), for a start after the
    // task's thread has ended.
    void ReleaseStop();
    int32_t GetHold() const;
    // A breakpoint or a finished step: 3, only from 0 or 2 (only from 2
    // with stepOnly); answers whether the executor halted.
    bool Halt(bool stepOnly = false);
    // A program of another task than the step's at its marker: 3 from 2
    // without holding the run event, so the others go on; it waits on its
    // own state until the next command.
    bool HaltAlone();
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
    // Nothing is reported while an abandoned cycle unwinds.
    void ReportError(int32_t code) override;
    void SetErrorObserver(IRuntimeErrorSink* observer) { m_pErrorObserver = observer; }

    // ---- Running code (ExecutorStatements.cpp, ExecutorExpressions.cpp,
    // ExecutorCalls.cpp) ----

    // Statements, expressions and calls nest no deeper than this; beyond it
    // the cycle ends with code 76.
    static constexpr int kMaxNesting = 400;

    // Forgets what the last cycle left behind (a body ended by a fault).
    void BeginCycle();
    // Runs the body of the POU that owns node's type (a program, a function,
    // or the block of an instance) in the frame at the current frame base,
    // and returns from it: the top becomes that frame base, the frame base
    // the caller's.
    void RunPou(const CRuntimeNode& node);

    // Runs the bodies in their translated form (on by default), normal and
    // debug cycles alike; a body the translator refused (a stream the
    // compiler does not write) does not run and reports its code. Off:
    // every body on the code stream's interpreter, the reference the
    // translated form is compared with (tests, fuzzing, benchmarks).
    void SetTranslation(bool on) { m_bTranslate = on; }
    bool IsTranslating() const { return m_bTranslate; }
    // What the translation of the project's bodies gave.
    struct TranslationFigures {
        size_t translated = 0;       // bodies with a translated form
        size_t refused = 0;          // bodies that do not run
        size_t instructionLists = 0; // instruction-list bodies among the translated
        size_t codeBytes = 0;        // the code streams of the translated ones
        size_t translatedBytes = 0;  // and their translated form
        size_t operations = 0;
        uint64_t nanoseconds = 0;    // the time all translations took
        size_t largestCodeBytes = 0; // the largest translated body's code
        uint64_t largestNanoseconds = 0;  // and its translation time
    };
    TranslationFigures GetTranslationFigures() const;
    // The translated form of a POU's body (translated now when it is not
    // yet); none without a project. Its ok says whether it is used.
    const exec::CTranslatedBody* TranslatedBodyOf(const CRuntimeNode* pou);

    // Counts the statements executed while on (off by default).
    void SetStatementCounting(bool on) {
        m_bCountStatements = on;
        SetAttention(atCount, on);
    }
    uint64_t StatementCount() const { return m_nStatements; }

    // Instruction lists: at most this many labels per body, and this many
    // records on the result list (beyond it the oldest record goes).
    static constexpr size_t kIlLabels = 256;
    static constexpr size_t kMaxIlResults = 256;
    // The records on the result list of the instruction-list body that runs
    // (0 outside one); for the hooks, on the task's thread.
    size_t IlResultCount() const { return m_ilResults.size() - m_nIlBase; }

    // An expression's value: the eight value bytes of a cell and its type
    // (ExecutorDetail.h).
    struct Operand;

    // The assignment conversions (also of arguments and IL stores): the value
    // of source type into the cell at address, for a target of target type.
    void Store(const CRuntimeType* target, uint32_t address, const CRuntimeType* source, const ValueCell& value);
    void StoreResult(const CRuntimeType* target, uint32_t address, const CRuntimeType* source,
                     const ValueCell& value);

private:
    class NestingGuard;
    enum class ListEnd { Terminator, Else, Unwound };
    enum Unwind : uint8_t { uwNone, uwBody, uwCycle };
    enum VariableMode { vmTarget = 0, vmValue = 1, vmAddress = 2 };

    // Whether constructs must unwind: a stop, a fault that ends the body or
    // the cycle, or a stream read past its end.
    bool Unwinding() const { return m_nUnwind != uwNone || m_reader.HasRunOut() || GetState() == rsStop; }
    void SetUnwind(uint8_t unwind) {
        m_nUnwind = unwind;
        SetAttention(atUnwind, unwind != uwNone);
    }

    // The attention word: one bit for each reason a statement start must
    // look before it runs (a state other than 0, which is a stop, a halt, a
    // step or a pause; the shared run event reset; something to unwind;
    // debugging, with its statement markers; the statement count). While it
    // is 0 a translated statement starts without any other test.
    enum Attention : uint32_t {
        atState = 1u << 0,
        atEvent = 1u << 1,
        atUnwind = 1u << 2,
        atDebug = 1u << 3,
        atCount = 1u << 4,
    };
    void SetAttention(uint32_t bit, bool on) {
        if (on) m_nAttention.fetch_or(bit, std::memory_order_acq_rel);
        else m_nAttention.fetch_and(~bit, std::memory_order_acq_rel);
    }
    bool NeedsAttention() const { return m_nAttention.load(std::memory_order_relaxed) != 0; }
    // The state under m_stateLock, with its bit of the attention word.
    void StoreState(int32_t state) {
        if (state == rsStep) m_bStepRan.store(false, std::memory_order_relaxed);  // a new step
        m_nState.store(state, std::memory_order_release);
        SetAttention(atState, state != rsRun);
    }
    // Whether the step under way has run an instruction (or a statement
    // after a halt) yet: an instruction's step ends at the next instruction
    // only then, so a step asked for while a hook ran at that instruction's
    // markers runs it instead of ending there at once.
    bool StepHasRun() const { return m_bStepRan.load(std::memory_order_relaxed); }
    void EndBody();
    void AbortCycle(int32_t code);
    // A body left while the state is 4 abandons the cycle.
    void LeaveBodyAtStop() {
        if (m_nUnwind == uwNone && GetState() == rsStop) SetUnwind(uwCycle);
    }
    // The run event after a change to state, under m_stateLock.
    void TrackRunEvent(int32_t state);
    void CommandLocked(int32_t state, CStepSession* session);
    CStepSession* StepSession();

    // Statements (ExecutorStatements.cpp; the hot helpers inline in
    // ExecutorDetail.h).
    void Advance();
    void AdvanceOverMarkers();
    bool Jump(uint32_t target);
    bool ReadLocation(uint32_t& target);
    bool Expect(int32_t code);
    ListEnd ExecStatementList();
    void ExecStatement();
    struct NodeInfo;
    // target's entry of the node table, when it is a scalar's, saves looking at the node.
    void ExecAssignment(const CRuntimeNode& target, const NodeInfo* info = nullptr);
    void ExecIf();
    void ExecWhile();
    void ExecRepeat();
    void ExecFor();
    void ExecCase();
    void ExecFbCall();

    // Calls (ExecutorCalls.cpp).
    const CRuntimeType* CallFunction(const CRuntimeNode& function);
    const CRuntimeType* CallUserFunction(const CRuntimeNode& function);
    const CRuntimeType* CallBuiltin(const CRuntimeNode& function);
    bool EvalBuiltinArgs(const CRuntimeNode& function);
    template <class EvalArgument>
    void EvalArguments(const CRuntimeNode& function, EvalArgument&& evalArgument);
    void EvalUserArgument(const CRuntimeNode& parameter);
    void CallFunctionBlock(const CRuntimeNode& instance);
    void CallUserBlock(const CRuntimeNode& instance, uint32_t address);
    bool PushLocals(const CRuntimeNode& pou);

    // Translated bodies (ExecutorTranslated.cpp): one for every POU the
    // project's bodies call or the instance runs, translated once.
    struct BodyCache : exec::IBodyLookup {
        const exec::CTranslatedBody* BodyOf(const CRuntimeNode* pou) const override;
        void Clear();
        mutable std::unordered_map<const CRuntimeNode*, std::unique_ptr<exec::CTranslatedBody>> bodies;
        mutable std::vector<exec::CTranslatedBody*> pending;
    };
    void TranslatePending();
    void TranslateProject();
    bool Unwinds() const { return m_nUnwind != uwNone || GetState() == rsStop; }
    bool Attend();
    // overflow: the statement's own level reaches past the nesting bound.
    bool AttendStatement(const exec::CTranslatedBody& body, int32_t position, bool overflow = false);
    void PassMarkers(const exec::CTranslatedBody& body, int32_t position);
    // Runs body and every translated body it calls in one loop: a call
    // keeps its caller's place in a record of m_calls and enters the
    // callee's operations; nothing of it recurses on the thread's stack.
    void RunTranslated(const exec::CTranslatedBody& body);
    struct CallRecord;
    bool EnterCallee(const exec::TCallSite& site, int depth, uint32_t instanceData, uint32_t base, uint32_t blockTop,
                     bool block);
    bool CallsTranslated(const exec::TCallSite& site) const;
    // Instruction-list bodies (ExecutorIl.cpp). A record of the result
    // list: a cell's eight value bytes, its flag and its type.
    struct IlResult {
        uint64_t value = 0;
        uint8_t flag = 0;
        const CRuntimeType* type = nullptr;
    };
    // The code positions recorded for the labels of one run, by index; 0
    // for none.
    using IlLabels = std::array<uint32_t, kIlLabels>;
    void RunInstructionList();
    void ExecInstruction(bool& done, IlLabels& labels, bool& stepped);
    bool AwaitInstruction(bool& stepping);
    void WaitWhileHalted();
    void PushResult(uint64_t value, uint8_t flag, const CRuntimeType* type);
    IlResult CurrentResult() const;
    IlResult PopResult();
    void SetCurrentResult(const IlResult& result);
    IlResult FalseResult() const;

    // Expressions (ExecutorExpressions.cpp).
    const CRuntimeType* EvalExpression();
    Operand EvalValue();
    Operand EvalLevel(int level);
    Operand EvalOperators(Operand left, int level);
    Operand CombineLogical(int32_t op, const Operand& left, const Operand& right);
    Operand CombineComparison(int32_t op, Operand& left, Operand& right);
    Operand CombineAdditive(int32_t op, Operand& left, Operand& right);
    Operand CombineMultiplicative(int32_t op, Operand& left, Operand& right);
    Operand EvalPrimary();
    Operand EvalOtherName(const CRuntimeNode* node);
    Operand EvalNested();
    Operand EvalLiteral();
    Operand EvalConstant(const CRuntimeNode& constant);
    Operand EvalVariable(const CRuntimeNode& node, int mode);
    const CRuntimeType* ApplySelectors(const CRuntimeType* type, uint32_t& address);
    const CRuntimeType* IndexArray(const CRuntimeType* type, uint32_t& address);
    const CRuntimeType* SelectMember(const CRuntimeType* type, uint32_t& address);
    void ToDoubles(Operand& left, Operand& right);
    void StoreOperand(const CRuntimeType* target, uint32_t address, const Operand& value);
    void StoreArray(const CRuntimeType* target, uint32_t address, const CRuntimeType* source, uint32_t sourceAddress);
    uint32_t VariableAddress(const CRuntimeNode& node);
    ValueCell* VariableCell(const CRuntimeNode& node);
    void EnterFrame(uint32_t base, uint32_t instanceData);
    void StoreScalar(const CRuntimeType* target, ValueCell* cell, const Operand& value);
    ValueCell* CellAt(uint32_t address);
    ValueCell& Top();
    void PushInt(int32_t value);
    void PushOperand(const Operand& operand);
    Operand PopOperand(const CRuntimeType* type);
    const CRuntimeType* PushNone();
    const CRuntimeNode* ReadNode();
    // What the primaries need of a node, found once for each node of the
    // project (PrepareTypes): a scalar variable's type and where its cell
    // lies, a literal's value. Beside the node, which stays the source.
    enum NodeRole : uint8_t { roOther, roScalar, roLiteral };
    struct NodeInfo {
        const CRuntimeNode* node = nullptr;
        const CRuntimeType* type = nullptr;  // a scalar's type, a literal's value type
        uint64_t bits = 0;                   // a literal's value
        int32_t offset = 0;                  // a scalar's first cell from its base
        uint16_t span = 1;                   // and its cells
        uint8_t role = roOther;
        uint8_t base = 0;  // the area: exec::kAreaFrame, kAreaInstance or kAreaGlobals
    };
    static_assert(sizeof(NodeInfo) == 32, "an entry's index is a shift");
    // Up to this many nodes get a table; a larger project goes without.
    static constexpr int32_t kMaxNodeInfo = 1 << 16;
    // The node named by the next word, as ReadNode finds it, with its entry
    // of the table (none without one).
    const CRuntimeNode* ReadNodeInfo(const NodeInfo*& info);
    void PrepareNodeInfo();
    ValueCell* AreaCells(uint8_t area, int64_t& room);
    ValueCell* ScalarCell(const NodeInfo& info);
    bool EvalPlainIndex(int64_t& index);
    const CRuntimeType* BasicTypeRecord(BasicType basic) const;
    void PrepareTypes();

    CCodeReader m_reader;
    int32_t m_nCode = NO_TOKEN;    // the code most recently read through Advance
    int32_t m_nLine = 0;           // the line of the statement last begun
    // Where the running body's variables lie: its instance data (a handle),
    // and the cells from its frame base and from its instance data with the
    // number of cells up to the end of their areas.
    struct Frame {
        uint32_t instanceData = 0;
        ValueCell* cells = nullptr;
        int64_t room = 0;
        ValueCell* instanceCells = nullptr;
        int64_t instanceRoom = 0;
    };
    Frame m_frame;
    uint8_t m_nUnwind = uwNone;
    int m_nDepth = 0;
    bool m_bCountStatements = false;
    uint64_t m_nStatements = 0;
    bool m_bTypesReady = false;
    std::array<const CRuntimeType*, kBasicTypeSlots> m_basicTypes{};
    std::vector<NodeInfo> m_nodeInfo;  // by node id
    BodyCache m_bodies;
    uint64_t m_nTranslationNs = 0;
    bool m_bTranslate = true;
    // The callee's body as a translated call site found it (none: RunPou
    // looks it up).
    const exec::CTranslatedBody* m_pNextBody = nullptr;
    // The registers of the translated bodies under way, each body's from
    // the one its caller ends at (m_nRegisterTop); every call raises the
    // nesting count, so kMaxNesting + 1 bodies' worth is all there can be.
    static constexpr uint32_t kRegisterCells = (kMaxNesting + 1) * exec::CTranslatedBody::kMaxRegisters;
    std::unique_ptr<uint64_t[]> m_pRegisters;
    uint32_t m_nRegisterTop = 0;
    // What a call from a translated body into a translated one keeps of
    // the caller while the callee runs, and what its return undoes.
    struct CallRecord {
        const exec::CTranslatedBody* body = nullptr;  // the caller's
        const exec::TOp* pc = nullptr;                // where it goes on
        int64_t labelsUpTo = -1;                      // an instruction list's labels recorded
        size_t ilBase = 0;                            // the result list's base its own caller had
        Frame frame;                                  // the caller's variables
        uint32_t registers = 0;                       // its first register
        uint32_t frameHandle = 0;                     // its frame base as a handle
        uint32_t base = 0;                            // the callee's frame base
        uint32_t callerFrame = 0;                     // the frame base to go back to
        uint32_t blockTop = 0;                        // a block call's top before its frame
        int depth = 0;                                // the nesting count the caller runs at
        bool block = false;
        bool stepPending = false;                     // an instruction list's step under way
    };
    // The callers of the translated bodies under way, the innermost last:
    // the first m_nCalls records (room for kMaxNesting + 1 once a body ran).
    std::vector<CallRecord> m_calls;
    uint32_t m_nCalls = 0;
    ValueCell m_scratch{};  // stands in for a top cell when the stack has none

    CProgramInstance* m_pInstance = nullptr;
    const CObjectFileLoader* m_pProject = nullptr;
    std::shared_ptr<CRunEvent> m_pRunEvent;
    bool m_bDebug = false;
    bool m_bHoldsRunEvent = false;  // in state 3, holding the run event reset; under m_stateLock
    CValueStack& m_stack;
    std::atomic<int32_t> m_nState{rsStop};
    std::atomic<uint32_t> m_nAttention{atState};  // the start's state 4
    std::mutex m_stateLock;
    std::condition_variable m_stateChanged;  // notified under m_stateLock when the state is set
    ProgramHook m_breakpointHook;
    ProgramHook m_stepHook;
    std::optional<SourcePosition> m_position;
    std::atomic<int32_t> m_nHold{holdNone};  // written under m_stateLock
    const IBreakpointSource* m_pBreakpoints = nullptr;
    bool m_bBreakpointHalted = false;  // a breakpoint halted at the markers being passed
    std::atomic<bool> m_bStepRan{false};  // StepHasRun
    CStepSession* m_pStepSession = nullptr;  // the step under way; under m_stateLock
    CValueStack* m_pGlobals = nullptr;
    IRuntimeErrorSink* m_pErrorObserver = nullptr;
    // The result list of the instruction-list bodies that run; a body called
    // from one keeps its records from m_nIlBase on.
    std::vector<IlResult> m_ilResults;
    size_t m_nIlBase = 0;
};

}  // namespace plc
