// The statement level: reading on through statement markers, statement
// lists, assignments, IF, WHILE, REPEAT, FOR, CASE and function-block calls
// with parameters.
//
// Every construct starts with its own first code current and leaves the code
// after it current. After a stop (state 4), and after a fault in the stream
// that ends the body, every construct unwinds at once: nothing more is read
// and no jump is taken. Jumps only go to words inside the stream, and
// location markers only lead forward, so a damaged stream cannot make a
// construct run on without end; loops end at a stop.

#include "runtime/exec/ExecutorDetail.h"

namespace plc {

using namespace exec;

void CExecutor::BeginCycle() {
    SetUnwind(uwNone);
    m_nDepth = 0;
    m_nCalls = 0;
    m_nRegisterTop = 0;
    if (!m_bTypesReady) PrepareTypes();
}

void CExecutor::EndBody() {
    if (m_nUnwind == uwNone) SetUnwind(uwBody);
}

void CExecutor::AbortCycle(int32_t code) {
    if (m_nUnwind != uwCycle && code != reNone) ReportError(code);
    SetUnwind(uwCycle);
}

// ---------------------------------------------------------------------------
// Reading on

// The markers in front of a statement, once Advance has read the first
// one. In a debug cycle each marker is compared with the breakpoints as it
// is passed, and a pending single step halts once the statement's first code
// is current.
void CExecutor::AdvanceOverMarkers() {
    int32_t code = tcPOSITION;
    bool marker = false;
    while (code == tcPOSITION) {
        const uint8_t* block = m_reader.SkipPosition();
        if (!block) {
            code = END_OF_FILE;
            break;
        }
        if (m_bDebug) {
            CheckBreakpoints(SourcePosition::Decode(block));
            marker = true;
        }
        code = m_reader.Next();
    }
    m_nCode = code;
    if (marker) CheckStep();
}

bool CExecutor::Jump(uint32_t target) {
    if (!m_reader.SetCursor(target)) {
        EndBody();
        return false;
    }
    Advance();
    return true;
}

// The location marker of a construct: the current code must be 113. A
// missing marker, or one leading nowhere, ends the body.
bool CExecutor::ReadLocation(uint32_t& target) {
    if (m_nCode == tcLOCATION && m_reader.ReadTarget(target)) return true;
    EndBody();
    return false;
}

// A code that must stand here (THEN, DO, :=); without it the body ends.
bool CExecutor::Expect(int32_t code) {
    if (m_nCode == code) return true;
    EndBody();
    return false;
}


// ---------------------------------------------------------------------------
// Statement lists and statements

CExecutor::ListEnd CExecutor::ExecStatementList() {
    Advance();
    for (;;) {
        if (IsListEnd(m_nCode)) break;
        if (m_nCode == tcELSE) return ListEnd::Else;
        if (Unwinding()) return ListEnd::Unwound;
        ExecStatement();
    }
    if (Unwinding()) return ListEnd::Unwound;
    if (m_nCode != END_OF_FILE) Advance();  // the terminator: END_IF, UNTIL and so on
    return ListEnd::Terminator;
}

void CExecutor::ExecStatement() {
    if (m_nCode == tcLINE) {
        // The line number and the statement's first code with one move of
        // the cursor where the stream holds both.
        int32_t line;
        int32_t code;
        if (m_reader.PeekTwo(line, code)) {
            m_reader.SkipTwo();
            m_nLine = line;
            m_nCode = code;
            if (code == tcPOSITION) AdvanceOverMarkers();
        } else {
            m_nLine = m_reader.ReadWord();
            Advance();
        }
    }
    WaitRunEvent();
    if (Unwinding()) return;  // a stop that released the wait, or a fault
    NestingGuard guard(*this);
    if (!guard) return;
    if (m_bCountStatements) ++m_nStatements;
    switch (m_nCode) {
    case IDENTIFIER: {
        const NodeInfo* info;
        const CRuntimeNode* node = ReadNodeInfo(info);
        if (info && info->role == roScalar) {
            ExecAssignment(*node, info);
        } else if (node && node->m_nKind == nkFunction) {
            CallFunction(*node);
            m_stack.Pop();  // the result
        } else if (node && node->m_nKind == nkFbCall) {
            ExecFbCall();
        } else if (node && IsVariable(*node)) {
            ExecAssignment(*node);
        } else {
            ReportError(reNoStatement);
            EndBody();
        }
        break;
    }
    case tcIF:
        ExecIf();
        break;
    case tcCASE:
        ExecCase();
        break;
    case tcWHILE:
        ExecWhile();
        break;
    case tcFOR:
        ExecFor();
        break;
    case tcREPEAT:
        ExecRepeat();
        break;
    case tcELSE:
        return;  // left for the IF or CASE it belongs to
    default:
        // Neither a statement nor the end of a list: the body ends here
        // rather than meeting the code again and again.
        if (!IsListEnd(m_nCode)) {
            ReportError(reNoStatement);
            EndBody();
        }
        return;
    }
    if (Unwinding()) return;
    while (m_nCode == SEMICOLON) Advance();
}

// target := expression, the target with its indexes and members; a
// function's result takes its value by the same rules.
void CExecutor::ExecAssignment(const CRuntimeNode& target, const NodeInfo* info) {
    const CRuntimeType* targetType = info ? info->type : TypeOf(&target);
    ValueCell* cell = info ? ScalarCell(*info) : VariableCell(target);
    int32_t assign;
    int32_t first;
    if (info && m_reader.PeekTwo(assign, first) && assign == COLONEQUAL && first != tcPOSITION) {
        // A scalar of the node table: the := and the expression's first code
        // with one move of the cursor.
        m_reader.SkipTwo();
        m_nCode = first;
        const Operand value = EvalValue();
        if (!Unwinding() && !StoreDirect(cell, targetType, value)) StoreScalar(targetType, cell, value);
        return;
    }
    Advance();
    if (m_nCode == COLONEQUAL && (info || targetType->Resolved()->m_nForm != tfArray)) {
        // The variable itself, a scalar.
        Advance();
        const Operand value = EvalValue();
        // A function's result the same way.
        if (!Unwinding() && !StoreDirect(cell, targetType, value)) StoreScalar(targetType, cell, value);
        return;
    }
    uint32_t address = VariableAddress(target);
    if (m_nCode == LBRACKET || m_nCode == PERIOD) targetType = ApplySelectors(targetType, address);
    if (!Expect(COLONEQUAL)) return;
    Advance();
    const Operand value = EvalValue();
    if (!Unwinding()) StoreOperand(targetType, address, value);
}

// 50, 113 A, condition, 51, THEN list, [52, 113 B, ELSE list,] 54. The THEN
// list says why it ended: at the ELSE, whose marker B leads past END_IF, or
// at END_IF, which it consumed.
void CExecutor::ExecIf() {
    Advance();
    uint32_t elseOrEnd;
    if (!ReadLocation(elseOrEnd)) return;
    Advance();
    const int32_t condition = IntValueOf(EvalValue());
    if (Unwinding() || !Expect(tcTHEN)) return;
    if (condition == 1) {
        if (ExecStatementList() != ListEnd::Else) return;
        Advance();
        uint32_t end;
        if (ReadLocation(end)) Jump(end);
        return;
    }
    if (!Jump(elseOrEnd) || m_nCode != tcELSE) return;
    Advance();
    uint32_t end;
    if (!ReadLocation(end)) return;
    ExecStatementList();  // it consumes END_IF
}

// 58, 113 X, condition, 59, list, 60. The condition is evaluated before
// every iteration; X leads past END_WHILE.
void CExecutor::ExecWhile() {
    Advance();
    uint32_t end;
    if (!ReadLocation(end)) return;
    const uint32_t condition = m_reader.GetCursor();
    for (;;) {
        Advance();
        const int32_t value = IntValueOf(EvalValue());
        if (Unwinding() || !Expect(tcDO)) return;
        if (value != 1) break;
        if (ExecStatementList() == ListEnd::Else) EndBody();  // an ELSE has no place in a loop
        if (Unwinding()) return;
        m_reader.SetCursor(condition);
        WaitRunEvent();
    }
    Jump(end);
}

// 65, list, 66 (UNTIL, consumed by the list), condition, 67. The body runs
// at least once and again while the condition is not exactly 1.
void CExecutor::ExecRepeat() {
    const uint32_t body = m_reader.GetCursor();
    for (;;) {
        if (ExecStatementList() == ListEnd::Else) EndBody();
        if (Unwinding()) return;
        const int32_t value = IntValueOf(EvalValue());
        if (Unwinding()) return;
        if (value == 1) break;
        m_reader.SetCursor(body);
        WaitRunEvent();
    }
    if (Expect(tcEND_REPEAT)) Advance();
}

// 61, 113 X, 1, variable, 8, start, 62, end, 59, list, 64. Both bounds are
// evaluated once; the executor's own counter runs from start to end in steps
// of 1 and is written into the variable before each iteration, so the
// variable ends at the end value, and an end of the largest integer ends the
// loop after that iteration.
void CExecutor::ExecFor() {
    Advance();
    uint32_t end;
    if (!ReadLocation(end)) return;
    Advance();
    if (!Expect(IDENTIFIER)) return;
    const CRuntimeNode* variable = ReadNode();
    if (!variable || !IsVariable(*variable)) {
        EndBody();
        return;
    }
    const uint32_t address = static_cast<uint32_t>(IntOf(EvalVariable(*variable, vmTarget)));
    if (!Expect(COLONEQUAL)) return;
    Advance();
    const int64_t first = IntValueOf(EvalValue());
    if (Unwinding() || !Expect(tcTO)) return;
    Advance();
    const int64_t last = IntValueOf(EvalValue());
    if (Unwinding() || !Expect(tcDO)) return;
    const uint32_t body = m_reader.GetCursor();
    for (int64_t counter = first; counter <= last; ++counter) {
        if (ValueCell* cell = CellAt(address)) cell->SetInt(static_cast<int32_t>(counter));
        if (ExecStatementList() == ListEnd::Else) EndBody();
        if (Unwinding()) return;
        m_reader.SetCursor(body);
        WaitRunEvent();
    }
    Jump(end);
}

// 55, 113 T, selector, 56, arms, [52 | 57 at T], table, [ELSE statement, 57].
// The table's rows are tried in order; the first whose range holds the
// selector leads to its arm, which runs exactly one statement and then takes
// the arm's exit marker past END_CASE. A row must lead into the CASE's own
// arms, before the table.
void CExecutor::ExecCase() {
    Advance();
    const uint32_t marker = m_reader.GetCursor();
    uint32_t tableWord;
    if (!ReadLocation(tableWord)) return;
    Advance();
    const int32_t selector = IntValueOf(EvalValue());
    if (Unwinding()) return;
    m_reader.SetCursor(tableWord);
    const int32_t atTable = m_reader.Next();
    const uint32_t rows = static_cast<uint32_t>(m_reader.ReadWord());
    if (m_reader.HasRunOut() || rows > (m_reader.Size() - m_reader.GetCursor()) / 12) {
        EndBody();
        return;
    }
    for (uint32_t row = 0; row < rows; ++row) {
        const int32_t low = m_reader.ReadWord();
        const int32_t high = m_reader.ReadWord();
        if (selector < low || selector > high) {
            m_reader.ReadWord();
            continue;
        }
        uint32_t arm;
        if (!m_reader.ReadTarget(arm, false) || arm <= marker || arm >= tableWord) {
            EndBody();
            return;
        }
        Jump(arm);
        ExecStatement();
        if (Unwinding()) return;
        uint32_t exit;
        if (ReadLocation(exit)) Jump(exit);
        return;
    }
    if (atTable == tcELSE) {
        Advance();
        ExecStatement();
        if (Unwinding()) return;
        Advance();  // END_CASE
        return;
    }
    ReportError(reNoCaseLabel);
    Advance();  // the code after END_CASE follows the table
}

// 1, FBCALL, 9, {1, instance, 16, 1, parameter, 8, expression, 15 or 10},
// 69, instance: each parameter is an assignment to the instance's member,
// then the block runs.
void CExecutor::ExecFbCall() {
    Advance();
    if (!Expect(LPAREN)) return;
    Advance();
    while (m_nCode == IDENTIFIER) {
        const CRuntimeNode* instance = ReadNode();
        if (!instance || !IsVariable(*instance)) {
            EndBody();
            return;
        }
        ExecAssignment(*instance);
        if (Unwinding()) return;
        if (m_nCode == RPAREN) break;
        if (!Expect(COMMA)) return;
        Advance();
    }
    if (!Expect(RPAREN)) return;
    Advance();
    if (!Expect(tcFBCALLEND)) return;
    const CRuntimeNode* instance = ReadNode();
    if (!instance) {
        EndBody();
        return;
    }
    CallFunctionBlock(*instance);
}

}  // namespace plc
