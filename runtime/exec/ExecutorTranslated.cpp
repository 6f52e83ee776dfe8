// Running translated bodies: one flat loop over the operations (computed
// goto under g++ and clang, a switch elsewhere), the expression values in
// registers. A call into a translated body enters the callee's operations
// in the same loop: the caller's place goes into a record of the executor's
// call list and comes back at the callee's end, so calls nest without
// recursing on the thread's stack; a callee without a translated form goes
// through RunPou, which reports it. Before every statement and at every
// turn of a loop one test of the attention word (the shared run event set,
// this executor's state 0, nothing to unwind) decides whether the slow path
// runs: the wait on the run event and the end of the body at a stop or a
// fault of the cycle. A body whose nesting could reach past the bound
// where it runs (a call chain hundreds deep) passes every operation
// through a check of its side table first, and ends the cycle with 76 at
// the operation where the nesting count would pass it.

#include <cstring>

#include "runtime/exec/ExecutorDetail.h"
#include "runtime/exec/Translation.h"

namespace plc {

using namespace exec;

// ---------------------------------------------------------------------------
// The bodies of the project

const CTranslatedBody* CExecutor::BodyCache::BodyOf(const CRuntimeNode* pou) const {
    if (!pou) return nullptr;
    auto [it, added] = bodies.try_emplace(pou);
    if (added) {
        it->second = std::make_unique<CTranslatedBody>();
        it->second->pou = pou;
        pending.push_back(it->second.get());
    }
    return it->second.get();
}

void CExecutor::BodyCache::Clear() {
    bodies.clear();
    pending.clear();
}

void CExecutor::TranslatePending() {
    while (!m_bodies.pending.empty()) {
        CTranslatedBody* body = m_bodies.pending.back();
        m_bodies.pending.pop_back();
        const auto start = std::chrono::steady_clock::now();
        TranslateBody(*body->pou, *m_pProject, m_basicTypes.data(), m_bodies, *body);
        body->nanoseconds = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
        m_nTranslationNs += body->nanoseconds;
    }
}

// Every POU of the project with a body, translated once.
void CExecutor::TranslateProject() {
    m_bodies.Clear();
    m_nTranslationNs = 0;
    if (!m_pProject) return;
    const int32_t count = m_pProject->NodeCount();
    for (int32_t id = 0; id < count; ++id) {
        const CRuntimeNode* node = m_pProject->GetNodeById(id);
        if (node && node->IsPou() && node->m_bHasCode && !node->m_code.empty()) m_bodies.BodyOf(node);
    }
    TranslatePending();
}

const CTranslatedBody* CExecutor::TranslatedBodyOf(const CRuntimeNode* pou) {
    if (!m_pProject || !pou) return nullptr;
    if (!m_bTypesReady) PrepareTypes();  // the translation needs the basic types (and makes every body)
    const CTranslatedBody* body = m_bodies.BodyOf(pou);
    TranslatePending();
    return body;
}

CExecutor::TranslationFigures CExecutor::GetTranslationFigures() const {
    TranslationFigures figures;
    for (const auto& [pou, body] : m_bodies.bodies) {
        if (!body->ok) {
            ++figures.refused;
            continue;
        }
        ++figures.translated;
        if (body->instructionList) ++figures.instructionLists;
        figures.codeBytes += pou->m_code.size();
        figures.translatedBytes += body->Bytes();
        figures.operations += body->ops.size();
        if (pou->m_code.size() > figures.largestCodeBytes) {
            figures.largestCodeBytes = pou->m_code.size();
            figures.largestNanoseconds = body->nanoseconds;
        }
    }
    figures.nanoseconds = m_nTranslationNs;
    return figures;
}

// ---------------------------------------------------------------------------
// The loop

namespace {

inline int32_t Int(uint64_t bits) { return static_cast<int32_t>(static_cast<uint32_t>(bits)); }
inline uint64_t FromInt(int32_t value) { return static_cast<uint32_t>(value); }
inline double Dbl(uint64_t bits) { return std::bit_cast<double>(bits); }
inline uint64_t FromDbl(double value) { return std::bit_cast<uint64_t>(value); }
inline uint64_t Bits(const ValueCell& cell) {
    uint64_t bits;
    std::memcpy(&bits, cell.m_value, sizeof bits);
    return bits;
}

}  // namespace

// The slow path of the attention test: false when the body must end.
bool CExecutor::Attend() {
    if (Unwinds()) return false;
    WaitRunEvent();
    return !Unwinds();
}

// A statement start whose attention word is set, in the interpreter's order:
// the statement's markers (compared with the breakpoints, then a pending
// step), the wait on the run event, the count.
// A statement that reaches past the nesting bound ends the cycle after
// its wait, before it is counted.
bool CExecutor::AttendStatement(const CTranslatedBody& body, int32_t position, bool overflow) {
    if (Unwinds()) return false;
    if (m_bDebug) PassMarkers(body, position);
    WaitRunEvent();
    if (Unwinds()) return false;
    if (overflow) {
        AbortCycle(reStackOverflow);
        return false;
    }
    if (m_bCountStatements) ++m_nStatements;
    return true;
}

// The statement markers of a side-table entry, in a debug cycle: each
// position block compared with the breakpoints as it is passed, then a
// pending single step, as Advance passes them in the code stream.
void CExecutor::PassMarkers(const CTranslatedBody& body, int32_t position) {
    if (position < 0 || static_cast<size_t>(position) >= body.positions.size()) return;
    const TPosition& at = body.positions[static_cast<size_t>(position)];
    if (at.blocks == 0) return;
    const std::vector<uint8_t>& code = body.pou->m_code;
    constexpr uint32_t kStride = 4 + static_cast<uint32_t>(SourcePosition::kSize);
    for (uint32_t i = 0; i < at.blocks; ++i) {
        const size_t offset = size_t{at.firstBlock} + size_t{i} * kStride;
        if (offset + SourcePosition::kSize > code.size()) break;
        CheckBreakpoints(SourcePosition::Decode(code.data() + offset));
    }
    CheckStep();
}

// A call from a translated body into a translated body, up to the
// callee's first operation: what RunPou does for it, without what only the
// interpreter needs. The frame at base was pushed by the caller, whose
// frame base is the stack's until the callee runs (a block's call: the top
// was blockTop before the frame). True when the callee's body is to run,
// with the caller's record last of m_calls (the places in the caller's
// body are the loop's to fill in); otherwise the call is over (beyond the
// nesting bound, at a stop, or its locals found no room) and its frame gone.
inline bool CExecutor::EnterCallee(const TCallSite& site, int depth, uint32_t instanceData, uint32_t base,
                                   uint32_t blockTop, bool block) {
    const CTranslatedBody& body = *site.body;
    const uint32_t callerFrame = m_stack.GetFrame();
    m_stack.SetFrame(base);
    if (ValueCell* ret = m_stack.Cell(base + CallFrame::kReturnPosition))
        ret->SetHandle(MakeHandle(CellArea::Code, site.cursor));
    m_nDepth = depth + site.depth + 1;
    if (m_nDepth > kMaxNesting || m_nCalls >= m_calls.size() ||
        m_nRegisterTop + static_cast<uint32_t>(body.registers) > kRegisterCells) {
        AbortCycle(reStackOverflow);
    } else if (!Unwinds()) {
        CallRecord& record = m_calls[m_nCalls];
        record.frame = m_frame;
        record.depth = depth;
        record.base = base;
        record.callerFrame = callerFrame;
        record.blockTop = blockTop;
        record.block = block;
        EnterFrame(base, instanceData);
        if (!body.pou->m_pFirstLocal || PushLocals(*body.pou)) {
            ++m_nCalls;
            return true;
        }
        m_frame = record.frame;
    }
    LeaveBodyAtStop();
    m_nDepth = depth;
    m_stack.SetTop(base);
    m_stack.SetFrame(callerFrame);
    if (block) m_stack.SetTop(blockTop);
    return false;
}

// Whether a call site's callee runs in the caller's loop: a translated body.
inline bool CExecutor::CallsTranslated(const TCallSite& site) const {
    return site.body && site.body->ok && m_bTranslate && site.body->pou->IsPou();
}

// An instruction-list body keeps its results above its caller's, as
// RunInstructionList does; the step of its last instruction ends with it.
void CExecutor::RunTranslated(const CTranslatedBody& entry) {
    if (!m_pRegisters) {
        m_pRegisters = std::make_unique_for_overwrite<uint64_t[]>(kRegisterCells);
        m_calls.resize(kMaxNesting + 1);
        m_ilResults.reserve(kMaxIlResults + 1);
    }
    const uint32_t callers = m_nCalls;  // the records of the loops outside this one
    const uint32_t firstRegister = m_nRegisterTop;
    if (firstRegister + static_cast<uint32_t>(entry.registers) > kRegisterCells) return AbortCycle(reStackOverflow);
    uint64_t* const registers = m_pRegisters.get();

    // The body that runs: its operations, registers and nesting count.
    const CTranslatedBody* body = &entry;
    const TOp* ops = body->ops.data();
    const TCaseRow* rows = body->rows.data();
    uint64_t* R = registers + firstRegister;
    m_nRegisterTop = firstRegister + static_cast<uint32_t>(body->registers);
    int depth = m_nDepth;
    int64_t labelsUpTo = -1;   // an instruction list's labels are recorded up to this operation
    bool stepPending = false;  // an instruction list's instruction under way runs as a step
    size_t ilBase = m_nIlBase;  // the result list's base when the body ends
    if (body->instructionList) m_nIlBase = m_ilResults.size();
    const CCodeReader::Place place = m_reader.GetPlace();
    const CTranslatedBody* callee = nullptr;

    // Where each area's cells begin and how many there are from there.
    ValueCell* base[3];
    int64_t room[3];
    uint32_t handle[3];
    // The frame's and the instance's, as the body's variables lie; the
    // globals' stay for every body.
    auto frameAreas = [&] {
        base[kAreaFrame] = m_frame.cells;
        room[kAreaFrame] = m_frame.room;
        handle[kAreaFrame] = m_stack.HandleOf(m_stack.GetFrame());
        base[kAreaInstance] = m_frame.instanceCells;
        room[kAreaInstance] = m_frame.instanceRoom;
        handle[kAreaInstance] = m_frame.instanceData;
    };
    frameAreas();
    base[kAreaGlobals] = AreaCells(kAreaGlobals, room[kAreaGlobals]);
    handle[kAreaGlobals] = m_pGlobals ? m_pGlobals->HandleOf(m_pGlobals->GetFrame()) : kNullHandle;
    auto cellOf = [&](const TOp& op) -> ValueCell* {
        const int64_t at = op.x;
        return at >= 0 && at + op.y <= room[op.b] ? base[op.b] + at : nullptr;
    };
    // The value of the one-cell index variable of opElemAddressV and
    // opElemLoadV (b area, x offset), as opLoadVar loads it.
    auto indexValue = [&](const TOp& op) -> uint64_t {
        const int64_t at = op.x;
        return at >= 0 && at + 1 <= room[op.b] ? Bits(base[op.b][at]) : 0;
    };
    // A variable's value as opLoadVar loads it.
    auto variable = [&](const TOp& op) -> uint64_t {
        const ValueCell* cell = cellOf(op);
        return cell ? Bits(*cell) : 0;
    };
    // A call goes through RunPou as the interpreter's does: the nesting
    // count it would have, the cursor it would hold.
    auto enter = [&](const TCallSite& site) {
        m_nDepth = depth + site.depth;
        m_reader.SetPlace({place.code, place.size, site.cursor});
        m_pNextBody = site.body;
    };
    auto leave = [&]() { m_nDepth = depth; };
    // A variable's element or member as opAddress and opIndex or opMember
    // find it one after the other; straight from the area's cells where
    // the selection cannot leave them.
    auto elementIndex = [&](const TSelection& s, int32_t value) {
        int64_t index = value;
        if (index < s.low || index > s.high) {
            ReportError(reValueRange);
            index = index < s.low ? s.low : s.high;
        }
        return index;
    };
    auto elementHandle = [&](const TSelection& s, int64_t index) {
        const uint32_t first = OffsetHandle(handle[s.area], s.offset, s.cells);
        const int64_t stride = s.stride;
        return OffsetHandle(first, (index - s.low) * stride, stride > 0 ? stride : 1);
    };
    auto plain = [&](const TSelection& s) { return s.extent != 0 && s.extent <= room[s.area]; };
    auto element = [&](const TOp& op, int32_t value) {
        const TSelection& s = *static_cast<const TSelection*>(op.p);
        const int64_t index = elementIndex(s, value);
        if (plain(s)) return handle[s.area] + static_cast<uint32_t>(s.offset + (index - s.low) * s.stride);
        return elementHandle(s, index);
    };
    auto elementCell = [&](const TOp& op, int32_t value) -> const ValueCell* {
        const TSelection& s = *static_cast<const TSelection*>(op.p);
        const int64_t index = elementIndex(s, value);
        if (plain(s)) return base[s.area] + s.offset + (index - s.low) * s.stride;
        return CellAt(elementHandle(s, index));
    };
    auto member = [&](const TOp& op) {
        const TSelection& s = *static_cast<const TSelection*>(op.p);
        if (plain(s)) return handle[s.area] + static_cast<uint32_t>(s.offset + s.stride);
        return OffsetHandle(OffsetHandle(handle[s.area], s.offset, s.cells), s.stride);
    };
    auto memberCell = [&](const TOp& op) -> const ValueCell* {
        const TSelection& s = *static_cast<const TSelection*>(op.p);
        if (plain(s)) return base[s.area] + s.offset + s.stride;
        return CellAt(OffsetHandle(OffsetHandle(handle[s.area], s.offset, s.cells), s.stride));
    };
    auto attention = [&] { return NeedsAttention(); };
    // Whether the nesting the interpreter's count reaches where an
    // operation begins lies past the bound.
    auto overflows = [&](const TOp& at) {
        return depth + body->nests[static_cast<size_t>(&at - ops)] > kMaxNesting;
    };

    const TOp* pc = ops;
    const TOp* op;
#define OP (*op)
#if defined(__GNUC__)
#define PLC_OPS(X)                                                                                              \
    X(opEnd) X(opStmt) X(opMarkers) X(opLoopCheck) X(opUnwindCheck) X(opJump) X(opJumpNot1) X(opJumpIf1) X(opForTest) X(opForSet) X(opForNext) \
    X(opCase) X(opReport) X(opConst) X(opLoadVar) X(opAddress) X(opIndex) X(opMember) X(opLoadAt) X(opAddI)       \
    X(opSubI) X(opMulI) X(opDivI) X(opModI) X(opAddD) X(opSubD) X(opMulD) X(opDivD) X(opNegI) X(opNegD) X(opNot)  \
    X(opOr) X(opXor) X(opAnd) X(opCmpI) X(opCmpD) X(opCmpL) X(opToDouble) X(opToInt) X(opStoreInt)               \
    X(opStoreReal) X(opStoreVar) X(opStoreAt) X(opPush) X(opPop) X(opPushDefaults) X(opArgConvert) X(opArgArray)  \
    X(opTopToDouble) X(opTopToInt) X(opCallBegin) X(opCallUser) X(opBuiltinBegin) X(opCallBuiltin)              \
    X(opCallBlock) X(opResult) X(opElemAddress) X(opElemLoad) X(opMemberAddress) X(opMemberLoad)                 \
    X(opStoreAtInt) X(opStoreAtReal) X(opAddIK) X(opSubIK) X(opMulIK) X(opCmpIK) X(opAddIV) X(opSubIV) X(opMulIV)  \
    X(opCmpIV) X(opAddDK) X(opSubDK) X(opMulDK) X(opAddDV) X(opSubDV) X(opMulDV) X(opIlInstr) X(opIlLabel)        \
    X(opIlJumpAhead) X(opIlNotRun) X(opIlLoad) X(opIlLogic) X(opIlLogicLd) X(opIlStore) X(opAddVarK)           \
    X(opJumpNotLtIK) X(opJumpNotGtIK) X(opJumpNotLeIK) X(opJumpNotGeIK) X(opJumpNotEqIK) X(opJumpNotNeIK)         \
    X(opJumpNotLtIV) X(opJumpNotGtIV) X(opJumpNotLeIV) X(opJumpNotGeIV) X(opJumpNotEqIV) X(opJumpNotNeIV)         \
    X(opElemAddressV) X(opElemLoadV) X(opJumpNotLtVK) X(opJumpNotGtVK) X(opJumpNotLeVK) X(opJumpNotGeVK)          \
    X(opJumpNotEqVK) X(opJumpNotNeVK) X(opLoopJump) X(opLoopForNext)
#define PLC_LABEL(name) &&L_##name,
    static void* const kLabels[] = {PLC_OPS(PLC_LABEL)};
    static_assert(sizeof kLabels / sizeof kLabels[0] == kOpCount, "a label for every operation");
#define PLC_CHECKED(name) &&checked,
    static void* const kChecked[] = {PLC_OPS(PLC_CHECKED)};
#undef PLC_CHECKED
#undef PLC_LABEL
#undef PLC_OPS
    // A body that may reach past the nesting bound where it runs passes
    // every operation through the check first.
    void* const* dispatch = kLabels;
#define CHECK_NESTING() dispatch = depth + body->depth > kMaxNesting ? kChecked : kLabels
#define CASE(name) L_##name:
#define NEXT                       \
    op = pc++;                     \
    goto* dispatch[op->code]
    CHECK_NESTING();
    NEXT;
checked:
    if (op->code == opStmt) {
        if (!AttendStatement(*body, OP.x, overflows(OP))) goto bodyEnd;
        NEXT;
    }
    if (overflows(OP)) {
        AbortCycle(reStackOverflow);
        goto bodyEnd;
    }
    goto* kLabels[op->code];
#else
    bool checking = false;
#define CHECK_NESTING() checking = depth + body->depth > kMaxNesting
#define CASE(name) case name:
#define NEXT goto next
    CHECK_NESTING();
next:
    op = pc++;
    if (checking) {
        if (op->code == opStmt) {
            if (!AttendStatement(*body, OP.x, overflows(OP))) goto bodyEnd;
            goto next;
        }
        if (overflows(OP)) {
            AbortCycle(reStackOverflow);
            goto bodyEnd;
        }
    }
    switch (op->code) {
#endif

    CASE(opEnd) { goto bodyEnd; }
    CASE(opStmt) {
        if (attention() && !AttendStatement(*body, OP.x)) goto bodyEnd;
        NEXT;
    }
    CASE(opMarkers) {
        if (attention()) {
            if (OP.a && Unwinds()) goto bodyEnd;
            if (m_bDebug) PassMarkers(*body, OP.x);
        }
        NEXT;
    }
    CASE(opLoopCheck) {
        // As the interpreter's loops: a stop ends them, then the wait; what
        // a stop during the wait ends is the loop's next statement.
        if (attention()) {
            if (Unwinds()) goto bodyEnd;
            WaitRunEvent();
        }
        NEXT;
    }
    CASE(opUnwindCheck) {
        if (Unwinds()) goto bodyEnd;
        NEXT;
    }
    CASE(opJump) {
        pc = ops + OP.x;
        NEXT;
    }
    CASE(opJumpNot1) {
        if (Int(R[OP.a]) != 1) pc = ops + OP.x;
        NEXT;
    }
    CASE(opJumpIf1) {
        if (Int(R[OP.a]) == 1) pc = ops + OP.x;
        NEXT;
    }
    CASE(opForTest) {
        const int64_t counter = Int(R[OP.a]);
        const int64_t last = Int(R[OP.b]);
        R[OP.a] = static_cast<uint64_t>(counter);
        R[OP.b] = static_cast<uint64_t>(last);
        if (counter > last) pc = ops + OP.x;
        NEXT;
    }
    CASE(opForSet) {
        if (ValueCell* cell = CellAt(static_cast<uint32_t>(R[OP.a]))) cell->SetInt(Int(R[OP.b]));
        NEXT;
    }
    CASE(opForNext) {
        const int64_t counter = static_cast<int64_t>(R[OP.a]) + 1;
        R[OP.a] = static_cast<uint64_t>(counter);
        if (counter <= static_cast<int64_t>(R[OP.b])) pc = ops + OP.x;
        NEXT;
    }
    CASE(opCase) {
        const int32_t selector = Int(R[OP.a]);
        const TCaseRow* row = rows + OP.x;
        const TCaseRow* const end = row + OP.y;
        pc = ops + OP.z;
        for (; row != end; ++row) {
            if (selector >= row->low && selector <= row->high) {
                pc = ops + row->target;
                break;
            }
        }
        NEXT;
    }
    CASE(opReport) {
        ReportError(OP.x);
        NEXT;
    }
    CASE(opConst) {
        R[OP.a] = OP.v;
        NEXT;
    }
    CASE(opLoadVar) {
        const ValueCell* cell = cellOf(OP);
        R[OP.a] = cell ? Bits(*cell) : 0;
        NEXT;
    }
    CASE(opAddress) {
        R[OP.a] = OP.x < 0 ? kNullHandle : OffsetHandle(handle[OP.b], OP.x, OP.y);
        NEXT;
    }
    CASE(opIndex) {
        int64_t index = Int(R[OP.b]);
        if (index < OP.x || index > OP.y) {
            ReportError(reValueRange);
            index = index < OP.x ? OP.x : OP.y;
        }
        const int64_t stride = OP.z;
        R[OP.a] = OffsetHandle(static_cast<uint32_t>(R[OP.a]), (index - OP.x) * stride, stride > 0 ? stride : 1);
        NEXT;
    }
    CASE(opMember) {
        R[OP.a] = OffsetHandle(static_cast<uint32_t>(R[OP.a]), OP.x);
        NEXT;
    }
    CASE(opLoadAt) {
        const ValueCell* cell = CellAt(static_cast<uint32_t>(R[OP.a]));
        R[OP.a] = cell ? Bits(*cell) : 0;
        NEXT;
    }
    CASE(opAddI) {
        R[OP.a] = FromInt(WrapAdd(Int(R[OP.a]), Int(R[OP.a + 1])));
        NEXT;
    }
    CASE(opSubI) {
        R[OP.a] = FromInt(WrapSub(Int(R[OP.a]), Int(R[OP.a + 1])));
        NEXT;
    }
    CASE(opMulI) {
        R[OP.a] = FromInt(WrapMul(Int(R[OP.a]), Int(R[OP.a + 1])));
        NEXT;
    }
    CASE(opDivI) {
        const int32_t a = Int(R[OP.a]);
        const int32_t b = Int(R[OP.a + 1]);
        if (b == 0) {
            ReportError(reDivideByZero);
            R[OP.a] = FromInt(a);
        } else {
            R[OP.a] = FromInt(b == -1 ? WrapNeg(a) : a / b);
        }
        NEXT;
    }
    CASE(opModI) {
        const int32_t a = Int(R[OP.a]);
        const int32_t b = Int(R[OP.a + 1]);
        if (b == 0) {
            ReportError(reDivideByZero);
            R[OP.a] = FromInt(a);
        } else {
            R[OP.a] = FromInt(b == -1 ? 0 : a % b);
        }
        NEXT;
    }
    CASE(opAddD) {
        R[OP.a] = FromDbl(Dbl(R[OP.a]) + Dbl(R[OP.a + 1]));
        NEXT;
    }
    CASE(opSubD) {
        R[OP.a] = FromDbl(Dbl(R[OP.a]) - Dbl(R[OP.a + 1]));
        NEXT;
    }
    CASE(opMulD) {
        R[OP.a] = FromDbl(Dbl(R[OP.a]) * Dbl(R[OP.a + 1]));
        NEXT;
    }
    CASE(opDivD) {
        const double divisor = Dbl(R[OP.a + 1]);
        if (divisor == 0.0) ReportError(reDivideByZero);
        else R[OP.a] = FromDbl(Dbl(R[OP.a]) / divisor);
        NEXT;
    }
    CASE(opNegI) {
        R[OP.a] = FromInt(WrapNeg(Int(R[OP.a])));
        NEXT;
    }
    CASE(opNegD) {
        R[OP.a] = FromDbl(-Dbl(R[OP.a]));
        NEXT;
    }
    CASE(opNot) {
        R[OP.a] = FromInt(Int(R[OP.a]) != 1 ? 1 : 0);
        NEXT;
    }
    CASE(opOr) {
        R[OP.a] = FromInt(Int(R[OP.a]) != 0 || Int(R[OP.a + 1]) != 0 ? 1 : 0);
        NEXT;
    }
    CASE(opXor) {
        R[OP.a] = FromInt(Int(R[OP.a]) != Int(R[OP.a + 1]) ? 1 : 0);
        NEXT;
    }
    CASE(opAnd) {
        R[OP.a] = FromInt(Int(R[OP.a]) != 0 && Int(R[OP.a + 1]) != 0 ? 1 : 0);
        NEXT;
    }
    CASE(opCmpI) {
        R[OP.a] = FromInt(CompareBy(OP.x, Int(R[OP.a]), Int(R[OP.a + 1])) ? 1 : 0);
        NEXT;
    }
    CASE(opCmpD) {
        R[OP.a] = FromInt(CompareBy(OP.x, Dbl(R[OP.a]), Dbl(R[OP.a + 1])) ? 1 : 0);
        NEXT;
    }
    CASE(opCmpL) {
        R[OP.a] =
            FromInt(CompareBy(OP.x, SaturateToInt64(Dbl(R[OP.a])), SaturateToInt64(Dbl(R[OP.a + 1]))) ? 1 : 0);
        NEXT;
    }
    CASE(opToDouble) {
        R[OP.a] = FromDbl(static_cast<double>(Int(R[OP.a])));
        NEXT;
    }
    CASE(opToInt) {
        R[OP.a] = FromInt(SaturateToInt32(Dbl(R[OP.a])));
        NEXT;
    }
    CASE(opStoreInt) {
        if (ValueCell* cell = cellOf(OP)) {
            const int32_t value = Int(R[OP.a]);
            if (cell->GetInt() != value) cell->m_flag = 1;
            cell->SetInt(value);
        }
        NEXT;
    }
    CASE(opStoreReal) {
        if (ValueCell* cell = cellOf(OP)) {
            const uint64_t bits = R[OP.a];
            if (std::memcmp(cell->m_value, &bits, sizeof bits) != 0) cell->m_flag = 1;
            std::memcpy(cell->m_value, &bits, sizeof bits);
        }
        NEXT;
    }
    CASE(opStoreVar) {
        const TTypes& types = *static_cast<const TTypes*>(OP.p);
        const int64_t at = OP.x;
        ValueCell* cell = at >= 0 && at + types.cells <= room[OP.b] ? base[OP.b] + at : nullptr;
        const Operand value{R[OP.a], types.source};
        if (!StoreDirect(cell, types.target, value)) StoreScalar(types.target, cell, value);
        NEXT;
    }
    CASE(opStoreAt) {
        const TTypes& types = *static_cast<const TTypes*>(OP.p);
        StoreOperand(types.target, static_cast<uint32_t>(R[OP.b]), Operand{R[OP.a], types.source});
        NEXT;
    }
    CASE(opPush) {
        ValueCell* cell = m_stack.PushCell();
        if (!cell) {
            AbortCycle(reNone);  // 76 is the stack's own report
            goto bodyEnd;
        }
        std::memcpy(cell->m_value, &R[OP.a], sizeof cell->m_value);
        cell->m_flag = 0;
        NEXT;
    }
    CASE(opPop) {
        m_stack.Pop();
        NEXT;
    }
    CASE(opPushDefaults) {
        if (!m_stack.PushDefaults(*static_cast<const CRuntimeNode*>(OP.p))) {
            AbortCycle(reNone);
            goto bodyEnd;
        }
        NEXT;
    }
    CASE(opArgConvert) {
        const TTypes& types = *static_cast<const TTypes*>(OP.p);
        Store(types.target, m_stack.HandleOf(m_stack.Top()), types.source, Top());
        NEXT;
    }
    CASE(opArgArray) {
        const TTypes& types = *static_cast<const TTypes*>(OP.p);
        const ValueCell value = Top();
        m_stack.Pop();
        const uint32_t first = m_stack.Top() + 1;
        if (!m_stack.PushDefaults(*types.node)) {
            AbortCycle(reNone);
            goto bodyEnd;
        }
        Store(types.target, m_stack.HandleOf(first), types.source, value);
        NEXT;
    }
    CASE(opTopToDouble) {
        ValueCell& cell = Top();
        cell.SetDouble(static_cast<double>(cell.GetInt()));
        NEXT;
    }
    CASE(opTopToInt) {
        ValueCell& cell = Top();
        cell.SetInt(SaturateToInt32(cell.GetDouble()));
        NEXT;
    }
    CASE(opCallBegin) {
        R[OP.a] = m_stack.Top() + 1;
        if (!m_stack.PushFrame(kNullHandle)) {
            AbortCycle(reNone);
            goto bodyEnd;
        }
        NEXT;
    }
    CASE(opCallUser) {
        const TCallSite& site = *static_cast<const TCallSite*>(OP.p);
        const uint32_t frame = static_cast<uint32_t>(R[OP.a]);
        if (CallsTranslated(site)) {
            if (EnterCallee(site, depth, kNullHandle, frame, 0, false)) {
                callee = site.body;
                goto enterBody;  // its return leaves the result cell on top
            }
        } else {
            m_stack.SetFrame(frame);
            enter(site);
            RunPou(*site.node);
            leave();
        }
        if (Unwinds()) goto bodyEnd;
        NEXT;
    }
    CASE(opBuiltinBegin) {
        R[OP.a] = m_stack.Top() + 1;
        NEXT;
    }
    CASE(opCallBuiltin) {
        const TCallSite& site = *static_cast<const TCallSite*>(OP.p);
        const uint32_t result = static_cast<uint32_t>(R[OP.a]);
        if (m_stack.Top() < result) {
            PushInt(0);
            if (m_nUnwind != uwNone) goto bodyEnd;
        }
        if (site.node->m_pfnBuiltin) site.node->m_pfnBuiltin(m_stack);
        m_stack.SetTop(result);
        NEXT;
    }
    CASE(opCallBlock) {
        const TCallSite& site = *static_cast<const TCallSite*>(OP.p);
        const uint32_t address = static_cast<uint32_t>(R[OP.a]);
        if (address != kNullHandle) {
            const uint32_t top = m_stack.Top();
            if (!m_stack.PushFrame(address)) {
                AbortCycle(reNone);
                goto bodyEnd;
            }
            if (CallsTranslated(site)) {
                if (EnterCallee(site, depth, address, top + 1, top, true)) {
                    callee = site.body;
                    goto enterBody;
                }
            } else {
                m_stack.SetFrame(top + 1);
                enter(site);
                RunPou(*site.node);
                leave();
                m_stack.SetTop(top);
            }
            if (Unwinds()) goto bodyEnd;
        }
        NEXT;
    }
    CASE(opResult) {
        R[OP.a] = Bits(Top());
        m_stack.Pop();
        NEXT;
    }
    CASE(opElemAddress) {
        R[OP.a] = element(OP, Int(R[OP.b]));
        NEXT;
    }
    CASE(opElemLoad) {
        const ValueCell* cell = elementCell(OP, Int(R[OP.b]));
        R[OP.a] = cell ? Bits(*cell) : 0;
        NEXT;
    }
    CASE(opMemberAddress) {
        R[OP.a] = member(OP);
        NEXT;
    }
    CASE(opMemberLoad) {
        const ValueCell* cell = memberCell(OP);
        R[OP.a] = cell ? Bits(*cell) : 0;
        NEXT;
    }
    CASE(opAddIK) {
        R[OP.a] = FromInt(WrapAdd(Int(R[OP.a]), OP.x));
        NEXT;
    }
    CASE(opSubIK) {
        R[OP.a] = FromInt(WrapSub(Int(R[OP.a]), OP.x));
        NEXT;
    }
    CASE(opMulIK) {
        R[OP.a] = FromInt(WrapMul(Int(R[OP.a]), OP.x));
        NEXT;
    }
    CASE(opCmpIK) {
        R[OP.a] = FromInt(CompareBy(OP.y, Int(R[OP.a]), OP.x) ? 1 : 0);
        NEXT;
    }
    CASE(opAddIV) {
        R[OP.a] = FromInt(WrapAdd(Int(R[OP.a]), Int(variable(OP))));
        NEXT;
    }
    CASE(opSubIV) {
        R[OP.a] = FromInt(WrapSub(Int(R[OP.a]), Int(variable(OP))));
        NEXT;
    }
    CASE(opMulIV) {
        R[OP.a] = FromInt(WrapMul(Int(R[OP.a]), Int(variable(OP))));
        NEXT;
    }
    CASE(opCmpIV) {
        R[OP.a] = FromInt(CompareBy(OP.z, Int(R[OP.a]), Int(variable(OP))) ? 1 : 0);
        NEXT;
    }
    CASE(opAddDK) {
        R[OP.a] = FromDbl(Dbl(R[OP.a]) + Dbl(OP.v));
        NEXT;
    }
    CASE(opSubDK) {
        R[OP.a] = FromDbl(Dbl(R[OP.a]) - Dbl(OP.v));
        NEXT;
    }
    CASE(opMulDK) {
        R[OP.a] = FromDbl(Dbl(R[OP.a]) * Dbl(OP.v));
        NEXT;
    }
    CASE(opAddDV) {
        R[OP.a] = FromDbl(Dbl(R[OP.a]) + Dbl(variable(OP)));
        NEXT;
    }
    CASE(opSubDV) {
        R[OP.a] = FromDbl(Dbl(R[OP.a]) - Dbl(variable(OP)));
        NEXT;
    }
    CASE(opMulDV) {
        R[OP.a] = FromDbl(Dbl(R[OP.a]) * Dbl(variable(OP)));
        NEXT;
    }
    CASE(opStoreAtInt) {
        if (ValueCell* cell = CellAt(static_cast<uint32_t>(R[OP.b]))) {
            const int32_t value = Int(R[OP.a]);
            if (cell->GetInt() != value) cell->m_flag = 1;
            cell->SetInt(value);
        }
        NEXT;
    }
    CASE(opStoreAtReal) {
        if (ValueCell* cell = CellAt(static_cast<uint32_t>(R[OP.b]))) {
            const uint64_t bits = R[OP.a];
            if (std::memcmp(cell->m_value, &bits, sizeof bits) != 0) cell->m_flag = 1;
            std::memcpy(cell->m_value, &bits, sizeof bits);
        }
        NEXT;
    }
    CASE(opIlInstr) {
        // The loop's test of RunInstructionList first, then the step of the
        // instruction before and the wait.
        if (stepPending || attention()) {
            if (Unwinds()) goto bodyEnd;
            if (m_bDebug) PassMarkers(*body, OP.x);
            if (stepPending) {
                stepPending = false;
                if (StepHasRun()) CheckStep();
            }
            bool stepping = false;
            if (!AwaitInstruction(stepping) || Unwinds()) goto bodyEnd;
            stepPending = stepping;
            if (m_bCountStatements) ++m_nStatements;
        }
        NEXT;
    }
    CASE(opIlLabel) {
        if (OP.x > labelsUpTo) labelsUpTo = OP.x;
        NEXT;
    }
    CASE(opIlJumpAhead) {
        if (labelsUpTo < OP.x) {
            stepPending = false;
            ReportError(reNoIlInstruction);
            goto bodyEnd;
        }
        pc = ops + OP.x;
        NEXT;
    }
    CASE(opIlNotRun) {
        if (OP.a) stepPending = false;
        ReportError(reNoIlInstruction);
        goto bodyEnd;
    }
    CASE(opIlLoad) {
        PushResult(R[OP.a], 0, static_cast<const CRuntimeType*>(OP.p));
        NEXT;
    }
    CASE(opIlLogic) {
        const IlResult current = CurrentResult();
        const bool a = IntValueOf(Operand{current.value, current.type}) == 1;
        const bool b = IntValueOf(Operand{R[OP.a], static_cast<const CRuntimeType*>(OP.p)}) == 1;
        const bool result = OP.x ? a && b : a || b;
        SetCurrentResult({IntOperand(result ? 1 : 0, nullptr).bits, 0, BasicTypeRecord(btBOOL)});
        NEXT;
    }
    CASE(opIlLogicLd) {
        const IlResult a = PopResult();
        const IlResult b = PopResult();
        const bool x = IntValueOf(Operand{a.value, a.type}) == 1;
        const bool y = IntValueOf(Operand{b.value, b.type}) == 1;
        const bool result = OP.x ? x && y : x || y;
        PushResult(IntOperand(result ? 1 : 0, nullptr).bits, a.flag, BasicTypeRecord(btBOOL));
        NEXT;
    }
    CASE(opIlStore) {
        const IlResult current = CurrentResult();
        StoreOperand(static_cast<const CRuntimeType*>(OP.p), static_cast<uint32_t>(R[OP.a]),
                     Operand{current.value, current.type});
        NEXT;
    }

    CASE(opElemAddressV) {
        R[OP.a + 1] = indexValue(OP);
        R[OP.a] = element(OP, Int(R[OP.a + 1]));
        ++pc;
        NEXT;
    }
    CASE(opElemLoadV) {
        R[OP.a + 1] = indexValue(OP);
        const ValueCell* cell = elementCell(OP, Int(R[OP.a + 1]));
        R[OP.a] = cell ? Bits(*cell) : 0;
        ++pc;
        NEXT;
    }
    CASE(opAddVarK) {
        ValueCell* cell = cellOf(OP);
        const int32_t value = WrapAdd(cell ? cell->GetInt() : 0, OP.z);
        R[OP.a] = FromInt(value);
        if (cell) {
            if (cell->GetInt() != value) cell->m_flag = 1;
            cell->SetInt(value);
        }
        pc += 2;
        NEXT;
    }
    // The comparison's result stays in its register, as the two operations
    // would leave it; the jump operation behind is passed over.
#define PLC_JUMP_NOT(name, compare, operand, target) \
    CASE(name) {                                     \
        const bool holds = Int(R[OP.a]) compare (operand); \
        R[OP.a] = holds ? 1 : 0;                     \
        pc = holds ? pc + 1 : ops + (target);        \
        NEXT;                                        \
    }
    // The variable's value first in the register, as opLoadVar leaves it.
#define PLC_JUMP_NOT_VK(name, compare)                     \
    CASE(name) {                                           \
        const int64_t at = OP.x;                           \
        R[OP.a] = at >= 0 && at + 1 <= room[OP.b] ? Bits(base[OP.b][at]) : 0; \
        const bool holds = Int(R[OP.a]) compare OP.y;      \
        R[OP.a] = holds ? 1 : 0;                           \
        pc = holds ? pc + 2 : ops + OP.z;                  \
        NEXT;                                              \
    }
    PLC_JUMP_NOT(opJumpNotLtIK, <, OP.x, OP.y)
    PLC_JUMP_NOT(opJumpNotGtIK, >, OP.x, OP.y)
    PLC_JUMP_NOT(opJumpNotLeIK, <=, OP.x, OP.y)
    PLC_JUMP_NOT(opJumpNotGeIK, >=, OP.x, OP.y)
    PLC_JUMP_NOT(opJumpNotEqIK, ==, OP.x, OP.y)
    PLC_JUMP_NOT(opJumpNotNeIK, !=, OP.x, OP.y)
    PLC_JUMP_NOT(opJumpNotLtIV, <, Int(variable(OP)), OP.z)
    PLC_JUMP_NOT(opJumpNotGtIV, >, Int(variable(OP)), OP.z)
    PLC_JUMP_NOT(opJumpNotLeIV, <=, Int(variable(OP)), OP.z)
    PLC_JUMP_NOT(opJumpNotGeIV, >=, Int(variable(OP)), OP.z)
    PLC_JUMP_NOT(opJumpNotEqIV, ==, Int(variable(OP)), OP.z)
    PLC_JUMP_NOT(opJumpNotNeIV, !=, Int(variable(OP)), OP.z)
    PLC_JUMP_NOT_VK(opJumpNotLtVK, <)
    PLC_JUMP_NOT_VK(opJumpNotGtVK, >)
    PLC_JUMP_NOT_VK(opJumpNotLeVK, <=)
    PLC_JUMP_NOT_VK(opJumpNotGeVK, >=)
    PLC_JUMP_NOT_VK(opJumpNotEqVK, ==)
    PLC_JUMP_NOT_VK(opJumpNotNeVK, !=)
#undef PLC_JUMP_NOT_VK
#undef PLC_JUMP_NOT
    CASE(opLoopJump) {
        if (attention()) {
            if (Unwinds()) goto bodyEnd;
            WaitRunEvent();
        }
        pc = ops + OP.x;
        NEXT;
    }
    CASE(opLoopForNext) {
        if (attention()) {
            if (Unwinds()) goto bodyEnd;
            WaitRunEvent();
        }
        const int64_t counter = static_cast<int64_t>(R[OP.a]) + 1;
        R[OP.a] = static_cast<uint64_t>(counter);
        pc = counter <= static_cast<int64_t>(R[OP.b]) ? ops + OP.x : pc + 1;
        NEXT;
    }

#if !defined(__GNUC__)
    default:
        goto bodyEnd;
    }
#endif

    // A call enters its callee's operations: the caller's place into its
    // record, the callee's registers above the caller's.
enterBody: {
    CallRecord& call = m_calls[m_nCalls - 1];
    call.body = body;
    call.pc = pc;
    call.registers = static_cast<uint32_t>(R - registers);
    call.frameHandle = handle[kAreaFrame];
    call.labelsUpTo = labelsUpTo;
    call.stepPending = stepPending;
    call.ilBase = ilBase;
    }
    body = callee;
    ops = body->ops.data();
    rows = body->rows.data();
    pc = ops;
    R = registers + m_nRegisterTop;
    m_nRegisterTop += static_cast<uint32_t>(body->registers);
    depth = m_nDepth;
    labelsUpTo = -1;
    stepPending = false;
    ilBase = m_nIlBase;
    if (body->instructionList) m_nIlBase = m_ilResults.size();
    frameAreas();
    CHECK_NESTING();
    NEXT;

    // A body ends: an instruction list's last step and its results go, and
    // the caller goes on after its call, unless the cycle or a stop unwinds
    // it too.
bodyEnd:
    if (body->instructionList) {
        if (stepPending && StepHasRun()) CheckStep();
        m_ilResults.erase(m_ilResults.begin() + static_cast<std::ptrdiff_t>(m_nIlBase), m_ilResults.end());
    }
    m_nIlBase = ilBase;
    if (m_nCalls == callers) {
        m_nRegisterTop = firstRegister;
        return;
    }
    {
        const CallRecord& caller = m_calls[m_nCalls - 1];
        if (m_nUnwind == uwBody) SetUnwind(uwNone);  // a fault ends the callee only
        LeaveBodyAtStop();
        m_frame = caller.frame;
        m_nDepth = caller.depth;
        m_stack.SetTop(caller.base);
        m_stack.SetFrame(caller.callerFrame);
        if (caller.block) m_stack.SetTop(caller.blockTop);
        body = caller.body;
        ops = body->ops.data();
        rows = body->rows.data();
        pc = caller.pc;
        R = registers + caller.registers;
        m_nRegisterTop = caller.registers + static_cast<uint32_t>(body->registers);
        depth = caller.depth;
        labelsUpTo = caller.labelsUpTo;
        stepPending = caller.stepPending;
        ilBase = caller.ilBase;
        frameAreas();
        handle[kAreaFrame] = caller.frameHandle;
        --m_nCalls;
    }
    CHECK_NESTING();
    if (Unwinds()) goto bodyEnd;
    NEXT;
#undef CHECK_NESTING
#undef CASE
#undef NEXT
#undef OP
}

}  // namespace plc
