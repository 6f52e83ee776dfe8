// Instruction-list bodies: one instruction after the other, each behind its
// optional label definition, its line marker and its statement markers, on a
// list of results whose last record is the current result.
//
// Before every instruction, once its markers have been passed, the body
// waits on the shared run event as every statement does, so a halt anywhere
// halts it too; while its own state is 3 it sleeps until the state changes.
// A single step runs one instruction and halts in front of the next one,
// once that one's markers are passed, so the position it reports is the
// line that runs next, as at a breakpoint. Nine instructions run: LD,
// AND, OR, ANDLD, ORLD, ST, JMP, CAL and RET; every other code ends the body
// with 71. A jump goes only to the position recorded for its label in this
// run, a place the body has passed before; a label not yet recorded ends the
// body with 71 as well. A result that is missing counts as FALSE.

#include "runtime/exec/ExecutorDetail.h"

namespace plc {

using namespace exec;

void CExecutor::RunInstructionList() {
    // A body called from another keeps its results above the caller's.
    const size_t callerBase = m_nIlBase;
    m_nIlBase = m_ilResults.size();
    IlLabels labels{};
    bool done = false;
    bool stepped = false;
    Advance();
    while (!done && !Unwinding()) ExecInstruction(done, labels, stepped);
    if (stepped && StepHasRun()) CheckStep();  // the step of the last instruction ends with the body
    m_ilResults.erase(m_ilResults.begin() + static_cast<std::ptrdiff_t>(m_nIlBase), m_ilResults.end());
    m_nIlBase = callerBase;
}

void CExecutor::ExecInstruction(bool& done, IlLabels& labels, bool& stepped) {
    auto notExecuted = [&] {
        if (!m_reader.HasRunOut()) ReportError(reNoIlInstruction);  // a cut stream just ends
        done = true;
    };
    // A label definition: 1, the label, ":". Its position is the word after
    // the ":", where the labelled line's marker stands.
    if (m_nCode == IDENTIFIER) {
        const CRuntimeNode* label = ReadNode();
        if (!label || label->m_nKind != nkLabel || label->m_nOrder < 0 ||
            static_cast<size_t>(label->m_nOrder) >= kIlLabels)
            return notExecuted();
        Advance();
        if (m_nCode != COLON) return notExecuted();
        labels[static_cast<size_t>(label->m_nOrder)] = m_reader.GetCursor();
        Advance();
    }
    if (m_nCode == tcLINE) {
        m_nLine = m_reader.ReadWord();
        Advance();  // over the statement markers, which may halt here
    }
    // The step of the instruction before ends here, unless a marker ended
    // it (a step asked for at that marker has run nothing yet).
    if (stepped) {
        stepped = false;
        if (StepHasRun()) CheckStep();
    }
    bool stepping = false;
    if (!AwaitInstruction(stepping) || Unwinding()) {
        done = true;
        return;
    }
    if (m_bCountStatements) ++m_nStatements;

    switch (m_nCode) {
    case tcLD: {
        Advance();
        const Operand value = EvalValue();
        if (!Unwinding()) PushResult(value.bits, 0, value.type);
        break;
    }
    case tcAND:
    case tcOR: {
        // Both compared with exactly 1: a current result of 2 is FALSE.
        const bool isAnd = m_nCode == tcAND;
        const IlResult current = CurrentResult();
        Advance();
        const Operand operand = EvalValue();
        if (Unwinding()) break;
        const bool a = IntValueOf(Operand{current.value, current.type}) == 1;
        const bool b = IntValueOf(operand) == 1;
        const bool result = isAnd ? a && b : a || b;
        SetCurrentResult({IntOperand(result ? 1 : 0, nullptr).bits, 0, BasicTypeRecord(btBOOL)});
        break;
    }
    case tcANDLD:
    case tcORLD: {
        const bool isAnd = m_nCode == tcANDLD;
        const IlResult a = PopResult();
        const IlResult b = PopResult();
        const bool x = IntValueOf(Operand{a.value, a.type}) == 1;
        const bool y = IntValueOf(Operand{b.value, b.type}) == 1;
        const bool result = isAnd ? x && y : x || y;
        PushResult(IntOperand(result ? 1 : 0, nullptr).bits, a.flag, BasicTypeRecord(btBOOL));
        Advance();
        break;
    }
    case tcST: {
        // The current result stays.
        Advance();
        const CRuntimeNode* target = m_nCode == IDENTIFIER ? ReadNode() : nullptr;
        if (!target || !IsVariable(*target)) return notExecuted();
        const Operand address = EvalVariable(*target, vmTarget);
        if (Unwinding()) break;
        const IlResult current = CurrentResult();
        StoreOperand(address.type, static_cast<uint32_t>(IntOf(address)), Operand{current.value, current.type});
        break;
    }
    case tcJMP: {
        // Always taken: the instruction has no condition.
        Advance();
        const CRuntimeNode* label = m_nCode == IDENTIFIER ? ReadNode() : nullptr;
        if (!label || label->m_nKind != nkLabel || label->m_nOrder < 0 ||
            static_cast<size_t>(label->m_nOrder) >= kIlLabels)
            return notExecuted();
        const uint32_t position = labels[static_cast<size_t>(label->m_nOrder)];
        if (position == 0 || !m_reader.SetCursor(position)) return notExecuted();
        Advance();
        break;
    }
    case tcCAL: {
        Advance();
        const CRuntimeNode* instance = m_nCode == IDENTIFIER ? ReadNode() : nullptr;
        if (!instance) return notExecuted();
        CallFunctionBlock(*instance);
        break;
    }
    case tcRET:
        done = true;
        break;
    default:
        // NOT, XOR, the comparisons, the negated and conditional forms, S, R
        // and the end of the text.
        return notExecuted();
    }
    stepped = stepping;
}

// The wait before an instruction: on the run event while some program is
// halted (this one too: a halted executor holds the event), then, should the
// event let it go while its own state is still 3, on that state. False at a
// stop.
bool CExecutor::AwaitInstruction(bool& stepping) {
    for (;;) {
        if (m_pRunEvent) m_pRunEvent->Wait(m_nState, rsStop);
        const int32_t state = GetState();
        if (state != rsHalt) {
            stepping = state == rsStep;
            if (stepping) m_bStepRan.store(true, std::memory_order_relaxed);
            return state != rsStop;
        }
        WaitWhileHalted();
    }
}

void CExecutor::WaitWhileHalted() {
    std::unique_lock<std::mutex> lock(m_stateLock);
    m_stateChanged.wait(lock, [this] { return m_nState.load(std::memory_order_acquire) != rsHalt; });
}

// ---------------------------------------------------------------------------
// The result list

// A new current result; the oldest record of the body goes when the list is
// full, never the new one.
}  // namespace plc
