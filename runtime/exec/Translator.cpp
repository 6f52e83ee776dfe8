// The translator: reads a structured-text or instruction-list body the way
// the interpreter reads it (ExecutorStatements.cpp, ExecutorExpressions.cpp,
// ExecutorCalls.cpp, ExecutorIl.cpp) and writes the operations that do what the reading
// does. Every place where the interpreter follows a location marker is
// checked to lead where the structure goes on; every place where the
// interpreter would end the body on a damaged stream makes the translator
// refuse, and the POU runs on the interpreter.

#include <algorithm>
#include <span>

#include "runtime/exec/ExecutorDetail.h"
#include "runtime/exec/Translation.h"

namespace plc::exec {

size_t CTranslatedBody::Bytes() const {
    return sizeof *this + ops.capacity() * sizeof(TOp) + rows.capacity() * sizeof(TCaseRow) +
           types.capacity() * sizeof(types[0]) + types.size() * sizeof(TTypes) +
           sites.capacity() * sizeof(sites[0]) + sites.size() * sizeof(TCallSite) +
           selections.capacity() * sizeof(selections[0]) + selections.size() * sizeof(TSelection) +
           positions.capacity() * sizeof(TPosition) + nests.capacity() * sizeof(uint16_t);
}

namespace {

// The levels of the binary operators, lowest first, as the interpreter
// climbs them.
enum Level : int {
    lvNone = 0,
    lvOr,
    lvXor,
    lvAnd,
    lvComparison,
    lvAdditive,
    lvMultiplicative,
};

int LevelOf(int32_t code) {
    switch (code) {
    case tcOR:
        return lvOr;
    case tcXOR:
        return lvXor;
    case tcAND:
        return lvAnd;
    case tcLT:
    case tcGT:
    case tcLE:
    case tcGE:
    case tcNE:
    case tcEQ:
        return lvComparison;
    case PLUS:
    case MINUS:
        return lvAdditive;
    case STAR:
    case SLASH:
    case tcMUL_INT1:
    case tcMUL_INT2:
        return lvMultiplicative;
    default:
        return lvNone;
    }
}

// The translator gives up on a body by throwing this; nothing of the body
// is kept then.
struct Refusal {
    const char* why;
    int32_t code = reNoStatement;  // what the body reports instead of running
};

// Thrown where the body ends for good: a statement of the body's own list
// that the interpreter reports and ends the body at. Nothing after it can
// be reached, so the reading ends there.
struct BodyEnds {};

// The operations that other operations lead to: jump targets, CASE rows,
// a label's place.
std::vector<bool> JumpTargets(const CTranslatedBody& body) {
    std::vector<bool> targets(body.ops.size() + 1, false);
    auto mark = [&](int64_t at) {
        if (at >= 0 && static_cast<size_t>(at) < targets.size()) targets[static_cast<size_t>(at)] = true;
    };
    for (const TOp& op : body.ops) {
        switch (op.code) {
        case opJump:
        case opJumpNot1:
        case opJumpIf1:
        case opForTest:
        case opForNext:
        case opIlLabel:
        case opIlJumpAhead:
            mark(op.x);
            break;
        case opCase:
            mark(op.z);
            for (int32_t row = 0; row < op.y; ++row) {
                const size_t at = static_cast<size_t>(op.x) + static_cast<size_t>(row);
                if (at < body.rows.size()) mark(body.rows[at].target);
            }
            break;
        default:
            break;
        }
    }
    return targets;
}

// A sequence of count operations from at folded into its first: the
// nesting levels of the others are compared where the sequence begins.
// Only the last of a fused sequence can report or store, so ending the
// cycle before the first instead of before a later one changes nothing
// that can be seen.
void MergeNests(CTranslatedBody& body, size_t at, size_t count) {
    for (size_t i = at + 1; i < at + count && i < body.nests.size(); ++i)
        body.nests[at] = std::max(body.nests[at], body.nests[i]);
}

// A comparison code's jump for a K or V comparison followed by opJumpNot1.
uint16_t FusedJump(int32_t comparison, bool variable) {
    int index;
    switch (comparison) {
    case tcLT: index = 0; break;
    case tcGT: index = 1; break;
    case tcLE: index = 2; break;
    case tcGE: index = 3; break;
    case tcNE: index = 5; break;
    default: index = 4; break;  // anything else compares for equality
    }
    return static_cast<uint16_t>((variable ? opJumpNotLtIV : opJumpNotLtIK) + index);
}

// A one-cell variable's load in front of a comparison with a constant that
// decides a jump (the K form FuseSequences made), folded into one operation.
void FuseVariableJumps(CTranslatedBody& body, const std::vector<bool>& targets) {
    std::vector<TOp>& ops = body.ops;
    for (size_t i = 0; i + 1 < ops.size(); ++i) {
        TOp& load = ops[i];
        const TOp& jump = ops[i + 1];
        if (load.code != opLoadVar || load.y != 1 || targets[i + 1] || jump.a != load.a) continue;
        if (jump.code < opJumpNotLtIK || jump.code > opJumpNotNeIK) continue;
        const int32_t constant = jump.x;
        const int32_t target = jump.y;
        load.code = static_cast<uint16_t>(opJumpNotLtVK + (jump.code - opJumpNotLtIK));
        load.y = constant;
        load.z = target;
        MergeNests(body, i, 3);
        i += 2;  // the K form's jump behind it too
    }
}

// Folds common sequences into one operation at the place of their first:
// "v := v + k" on an integer variable, an element selected by a plain
// variable, an integer comparison whose result only decides a jump (with
// the load of a plain variable in front of it), a loop's check and its way
// back. Nothing may lead into the middle of a
// sequence; the operations after its first stay where they are, so that
// every index (jumps, positions) keeps its meaning.
void FuseSequences(CTranslatedBody& body) {
    std::vector<TOp>& ops = body.ops;
    const std::vector<bool> targets = JumpTargets(body);
    for (size_t i = 0; i + 1 < ops.size(); ++i) {
        TOp& first = ops[i];
        const TOp& second = ops[i + 1];
        if (targets[i + 1]) continue;
        if (first.code == opLoadVar && i + 2 < ops.size() && !targets[i + 2] &&
            (second.code == opAddIK || second.code == opSubIK) && second.a == first.a) {
            const TOp& third = ops[i + 2];
            if (third.code == opStoreInt && third.a == first.a && third.b == first.b && third.x == first.x &&
                third.y == first.y) {
                const uint32_t k = static_cast<uint32_t>(second.x);
                first.code = opAddVarK;
                first.z = static_cast<int32_t>(second.code == opAddIK ? k : 0u - k);
                MergeNests(body, i, 3);
                i += 2;
                continue;
            }
        }
        if (first.code == opLoadVar && first.y == 1 && (second.code == opElemAddress || second.code == opElemLoad) &&
            second.b == first.a && second.a + 1 == first.a) {
            const void* selection = second.p;
            first.code = second.code == opElemAddress ? opElemAddressV : opElemLoadV;
            first.a = second.a;
            first.p = selection;
            MergeNests(body, i, 2);
            ++i;
            continue;
        }
        if (first.code == opLoopCheck && (second.code == opJump || second.code == opForNext)) {
            const TOp next = second;
            first = next;
            first.code = next.code == opJump ? opLoopJump : opLoopForNext;
            MergeNests(body, i, 2);
            ++i;
            continue;
        }
        if (second.code != opJumpNot1 || second.a != first.a) continue;
        if (first.code == opCmpIK) {
            const int32_t comparison = first.y;
            first.code = FusedJump(comparison, false);
            first.y = second.x;
            MergeNests(body, i, 2);
            ++i;
        } else if (first.code == opCmpIV) {
            const int32_t comparison = first.z;
            first.code = FusedJump(comparison, true);
            first.z = second.x;
            MergeNests(body, i, 2);
            ++i;
        }
    }
    FuseVariableJumps(body, targets);
}

// The cells from its area's first cell that a selection reaches at most,
// when every element (or the member) lies at offset + (index - low) *
// stride (or offset + stride) from there, so that a check against the
// area's room decides for any index; 0 when the handles must decide.
int32_t PlainExtent(const TSelection& s, bool element) {
    if (s.offset < 0 || s.cells < 1 || s.stride < 0) return 0;
    int64_t last;  // the offset of the last cell the selection can name, plus 1
    if (element) {
        if (s.low > s.high) return 0;
        last = int64_t{s.offset} + (int64_t{s.high} - s.low) * s.stride + (s.stride > 0 ? s.stride : 1);
    } else {
        last = int64_t{s.offset} + s.stride + 1;
    }
    const int64_t extent = std::max(last, int64_t{s.offset} + s.cells);
    return extent <= CValueStack::kCellCount ? static_cast<int32_t>(extent) : 0;
}

// Operations emitted on a budget: a stream whose CASE rows lead into each
// other could otherwise make its arms be translated again and again.
constexpr size_t kOpsPerWord = 16;

class Translator {
public:
    Translator(const CRuntimeNode& pou, const CObjectFileLoader& project, const CRuntimeType* const* basic,
               const IBodyLookup& lookup, CTranslatedBody& body)
        : m_project(project), m_basic(basic), m_lookup(lookup), m_body(body),
          m_code(pou.m_code.data()), m_size(static_cast<uint32_t>(pou.m_code.size())) {
        m_budget = (m_size / 4 + 16) * kOpsPerWord;
    }

    void Run(bool instructionList) {
        try {
            if (instructionList) RunInstructionList();
            else ExecStatementList();
            Emit(opEnd);
        } catch (const BodyEnds&) {
        }
        m_body.registers = m_maxRegister;
        m_body.depth = m_maxDepth;
        FuseSequences(m_body);
    }

private:
    // ---- The reader, as CCodeReader and CExecutor::Advance read.

    [[noreturn]] void Refuse(const char* why) { throw Refusal{why}; }

    int32_t Next() {
        if (m_size - m_cursor < 4) Refuse("the stream runs out");
        const int32_t word = GetLeInt32(m_code + m_cursor);
        m_cursor += 4;
        return word;
    }
    int32_t ReadWord() { return Next(); }
    // The next code, passing over statement markers. Their blocks go into
    // the side table: the markers behind a statement's or an instruction's
    // line marker with the statement start (head), any others as an
    // operation of their own where the reading passed them, which a debug
    // cycle runs as the interpreter's Advance does.
    enum class Markers { Here, Head };
    void Advance(Markers markers = Markers::Here) {
        m_nCode = Next();
        uint32_t first = 0;
        uint32_t blocks = 0;
        while (m_nCode == tcPOSITION) {
            if (m_size - m_cursor < SourcePosition::kSize) Refuse("a position block cut short");
            if (blocks++ == 0) first = m_cursor;
            m_cursor += static_cast<uint32_t>(SourcePosition::kSize);
            m_nCode = Next();
        }
        m_codeAt = m_cursor - 4;
        if (blocks == 0) return;
        if (markers == Markers::Head) {
            m_firstBlock = first;
            m_pendingBlocks = blocks;
            return;
        }
        TOp& op = Emit(opMarkers, m_bIlHead ? 1 : 0);
        op.x = static_cast<int32_t>(m_body.positions.size());
        m_body.positions.push_back(TPosition{static_cast<uint32_t>(Here() - 1), m_nLine, first, blocks});
    }
    // The side table's entry of a statement or instruction start at the
    // next operation, with the head's markers.
    int32_t StartPosition() {
        TPosition position;
        position.op = static_cast<uint32_t>(Here());
        position.line = m_nLine;
        position.firstBlock = m_pendingBlocks ? m_firstBlock : 0;
        position.blocks = m_pendingBlocks;
        m_pendingBlocks = 0;
        m_body.positions.push_back(position);
        return static_cast<int32_t>(m_body.positions.size() - 1);
    }
    // A jump must land on a code: a statement marker there would be passed
    // by the paths that jump and not by the others, which the translated
    // structure cannot tell apart.
    uint32_t Landing(uint32_t target) const {
        if (target <= m_size && m_size - target >= 4 && GetLeInt32(m_code + target) == tcPOSITION)
            throw Refusal{"a jump onto a statement marker"};
        return target;
    }
    // Where reading from offset arrives: the offset of the first word that
    // is no statement marker.
    uint32_t Resolve(uint32_t at) const {
        for (;;) {
            if (at > m_size || m_size - at < 4) return UINT32_MAX;
            if (GetLeInt32(m_code + at) != tcPOSITION) return at;
            at += 4 + static_cast<uint32_t>(SourcePosition::kSize);
        }
    }
    // The target of a location marker (the current code must be 113), as
    // CCodeReader::ReadTarget gives it.
    uint32_t ReadLocation() {
        if (m_nCode != tcLOCATION) Refuse("a location marker missing");
        uint32_t target;
        if (!ReadTarget(target, true)) Refuse("a location leading nowhere");
        return target;
    }
    bool ReadTarget(uint32_t& target, bool forward) {
        const uint32_t at = m_cursor;
        const int32_t d = ReadWord();
        const int64_t designated = int64_t{at} + d - 4;
        if (forward && designated <= int64_t{at}) return false;
        if (designated < 0 || designated + 4 > int64_t{m_size}) return false;
        target = static_cast<uint32_t>(designated);
        return true;
    }
    // Goes on reading at target, as a jump does.
    void Jump(uint32_t target) {
        if (target > m_size) Refuse("a jump outside the stream");
        m_cursor = Landing(target);
        Advance();
    }
    void Expect(int32_t code) {
        if (m_nCode != code) Refuse("a code missing where the structure needs it");
    }
    const CRuntimeNode* ReadNode() { return m_project.GetNodeById(ReadWord()); }

    // ---- Emitting.

    size_t Here() const { return m_body.ops.size(); }
    TOp& Emit(uint16_t code, int a = 0, int b = 0) {
        if (m_body.ops.size() >= m_budget) Refuse("too many operations");
        TOp op;
        op.code = code;
        op.a = static_cast<uint8_t>(a);
        op.b = static_cast<uint8_t>(b);
        m_body.ops.push_back(op);
        m_body.nests.push_back(m_pendingNest);
        m_pendingNest = 0;
        return m_body.ops.back();
    }
    void Patch(size_t at) { m_body.ops[at].x = static_cast<int32_t>(Here()); }
    int Register() {
        const int r = m_nRegister++;
        if (m_nRegister > CTranslatedBody::kMaxRegisters) Refuse("too many registers");
        if (m_nRegister > m_maxRegister) m_maxRegister = m_nRegister;
        return r;
    }
    void Release(int r) { m_nRegister = r; }
    const TTypes* Types(const CRuntimeType* target, const CRuntimeType* source, const CRuntimeNode* node = nullptr) {
        m_body.types.push_back(std::make_unique<TTypes>(TTypes{target, source, node}));
        return m_body.types.back().get();
    }
    const TCallSite* Site(const CRuntimeNode* node, const CTranslatedBody* callee) {
        m_body.sites.push_back(std::make_unique<TCallSite>(TCallSite{node, callee, m_cursor, m_nDepth}));
        return m_body.sites.back().get();
    }
    const CRuntimeType* Basic(BasicType basic) const { return m_basic[static_cast<size_t>(basic)]; }

    // A nesting level of the interpreter's count. Nesting beyond the
    // interpreter's bound (which ends the cycle there) is refused.
    // The level is compared before the next operation emitted, or, for a
    // statement, by its opStmt (statement) after the wait.
    struct Nest {
        explicit Nest(Translator& t, size_t statement = SIZE_MAX) : m_t(t) {
            if (m_t.m_nDepth >= CExecutor::kMaxNesting) throw Refusal{"nesting beyond the bound", reStackOverflow};
            if (++m_t.m_nDepth > m_t.m_maxDepth) m_t.m_maxDepth = m_t.m_nDepth;
            const uint16_t level = static_cast<uint16_t>(m_t.m_nDepth);
            uint16_t& at = statement == SIZE_MAX ? m_t.m_pendingNest : m_t.m_body.nests[statement];
            at = std::max(at, level);
        }
        ~Nest() { --m_t.m_nDepth; }
        Translator& m_t;
    };

    // ---- Instruction lists, read as RunInstructionList reads them. The
    // translation ends where the body would: at RET, at an instruction that
    // does not run and after JMP, since no label behind a JMP can have been
    // passed when the code there is reached.

    void RunInstructionList() {
        m_labelAt.assign(CExecutor::kIlLabels, -1);
        Advance();
        while (Instruction()) {
        }
        // A jump ahead goes to its label once it has been passed; to a label
        // the body never reaches, never.
        for (const auto& [at, order] : m_jumpsAhead)
            m_body.ops[at].x = m_labelAt[order] >= 0 ? m_labelAt[order] : INT32_MAX;
    }

    static bool IsLabel(const CRuntimeNode* node) {
        return node && node->m_nKind == nkLabel && node->m_nOrder >= 0 &&
               static_cast<size_t>(node->m_nOrder) < CExecutor::kIlLabels;
    }
    // An instruction that does not run: 71, and the body ends. In front of
    // the instruction's wait, a stop or fault of the cycle ends it first;
    // behind it, the instruction's step is dropped.
    bool NotRun(bool waited) {
        if (!waited) Emit(opUnwindCheck);
        Emit(opIlNotRun, waited ? 1 : 0);
        return false;
    }

    // One instruction behind its label and markers; false where the body ends.
    bool Instruction() {
        // The markers in front of the instruction are passed only while the
        // body goes on: the interpreter tests for a stop before the label.
        m_bIlHead = true;
        if (m_nCode == IDENTIFIER) {
            const CRuntimeNode* label = ReadNode();
            if (!IsLabel(label)) return NotRun(false);
            Advance();
            if (m_nCode != COLON) return NotRun(false);
            int32_t& at = m_labelAt[static_cast<size_t>(label->m_nOrder)];
            if (at >= 0) Refuse("a label defined twice");
            TOp& op = Emit(opIlLabel);
            at = static_cast<int32_t>(Here());
            op.x = at;
            Advance();
        }
        if (m_nCode == tcLINE) {
            m_nLine = ReadWord();
            Advance(Markers::Head);
        }
        m_bIlHead = false;
        Emit(opIlInstr).x = StartPosition();
        switch (m_nCode) {
        case tcLD: {
            Advance();
            const int r = Register();
            const CRuntimeType* type = EvalValue(r);
            Emit(opIlLoad, r).p = type;
            Release(r);
            return true;
        }
        case tcAND:
        case tcOR: {
            const bool isAnd = m_nCode == tcAND;
            Advance();
            const int r = Register();
            const CRuntimeType* type = EvalValue(r);
            TOp& op = Emit(opIlLogic, r);
            op.x = isAnd ? 1 : 0;
            op.p = type;
            Release(r);
            return true;
        }
        case tcANDLD:
        case tcORLD:
            Emit(opIlLogicLd).x = m_nCode == tcANDLD ? 1 : 0;
            Advance();
            return true;
        case tcST: {
            Advance();
            const CRuntimeNode* target = m_nCode == IDENTIFIER ? ReadNode() : nullptr;
            if (!target || !IsVariable(*target)) return NotRun(true);
            const int r = Register();
            const CRuntimeType* type = EvalVariableAddress(*target, r);
            Emit(opIlStore, r).p = type;
            Release(r);
            return true;
        }
        case tcJMP: {
            Advance();
            const CRuntimeNode* label = m_nCode == IDENTIFIER ? ReadNode() : nullptr;
            if (!IsLabel(label)) return NotRun(true);
            const size_t order = static_cast<size_t>(label->m_nOrder);
            // A label behind the jump has been passed whenever the jump runs.
            if (m_labelAt[order] >= 0) {
                Emit(opJump).x = m_labelAt[order];
            } else {
                m_jumpsAhead.emplace_back(Here(), order);
                Emit(opIlJumpAhead);
            }
            return false;
        }
        case tcCAL: {
            Advance();
            const CRuntimeNode* instance = m_nCode == IDENTIFIER ? ReadNode() : nullptr;
            if (!instance) return NotRun(true);
            CallFunctionBlock(*instance);
            return true;
        }
        case tcRET:
            return false;
        default:
            return NotRun(true);
        }
    }

    // ---- Statements.

    enum class ListEnd { Terminator, Else };

    ListEnd ExecStatementList() {
        Advance();
        for (;;) {
            if (IsListEnd(m_nCode)) break;
            if (m_nCode == tcELSE) return ListEnd::Else;
            ExecStatement();
        }
        // The body's own terminator ends the reading; another list's is
        // consumed so that the code after it is current.
        if (m_nCode != END_OF_FILE && m_nDepth > 0) Advance();
        return ListEnd::Terminator;
    }

    void ExecStatement() {
        if (m_nCode == tcLINE) {
            m_nLine = ReadWord();
            Advance(Markers::Head);
        }
        const size_t statement = Here();
        Emit(opStmt).x = StartPosition();
        Nest nest(*this, statement);
        switch (m_nCode) {
        case IDENTIFIER: {
            const CRuntimeNode* node = ReadNode();
            if (node && IsVariable(*node)) {
                ExecAssignment(*node);
            } else if (node && node->m_nKind == nkFunction) {
                const int r = Register();
                CallFunction(*node);
                Release(r);
                Emit(opPop);
            } else if (node && node->m_nKind == nkFbCall) {
                ExecFbCall();
            } else {
                NoStatement("a statement that names no variable, function or block call");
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
            return;
        default:
            if (!IsListEnd(m_nCode)) NoStatement("a code that starts no statement");
            return;
        }
        while (m_nCode == SEMICOLON) Advance();
    }
    // What is no statement is reported and ends the body. In the body's own
    // list (no construct around it) the translation ends there too; inside
    // a construct the paths that pass it could not be told from the rest.
    void NoStatement(const char* why) {
        if (m_nDepth != 1) Refuse(why);
        Emit(opReport).x = reNoStatement;
        Emit(opEnd);
        throw BodyEnds{};
    }

    // The store of register value (of type source) into the cells of a
    // variable without selectors, as StoreDirect and StoreScalar make it.
    void StoreVariable(const CRuntimeNode& target, const CRuntimeType* targetType, int value,
                       const CRuntimeType* source) {
        const BasicType to = targetType->Basic();
        const BasicType from = source->Basic();
        uint16_t code = opStoreVar;
        if (InBasicSet(to, kIntegerTargets) && InBasicSet(from, kIntegerSources)) code = opStoreInt;
        else if (to == btBOOL && InBasicSet(from, kBoolSources)) code = opStoreInt;  // the integer as it is
        else if (to == btREAL && from == btREAL) code = opStoreReal;
        const int32_t cells = CellsOf(target) > 0 ? CellsOf(target) : 1;
        const TTypes* types = code == opStoreVar ? Types(targetType, source) : nullptr;
        TOp& op = Emit(code, value, AreaOfKind(target.m_nKind));
        op.x = CellOffsetOf(target);
        if (types) {
            m_body.types.back()->cells = cells;
            op.p = types;
        } else {
            op.y = cells;
        }
    }
    void VariableOperands(TOp& op, const CRuntimeNode& node) {
        op.b = AreaOfKind(node.m_nKind);
        op.x = CellOffsetOf(node);
        op.y = CellsOf(node) > 0 ? CellsOf(node) : 1;
    }
    void EmitAddress(int r, const CRuntimeNode& node) { VariableOperands(Emit(opAddress, r), node); }

    // The address of a variable (made at operation at) with the selectors
    // that followed it, in one operation where they were one index or one
    // member: the address operation goes, the selector's becomes
    // opElemAddress or opMemberAddress. Nothing between them may use r (the
    // index's own operations work above it). Gives the fused operation's
    // code, or opEnd when nothing was fused.
    uint16_t FuseSelector(size_t at, int r) {
        std::vector<TOp>& ops = m_body.ops;
        if (at + 1 >= ops.size() || ops[at].code != opAddress || ops[at].a != r || ops[at].x < 0) return opEnd;
        const TOp address = ops[at];
        const TOp last = ops.back();
        if (last.a != r || (last.code != opIndex && last.code != opMember)) return opEnd;
        for (size_t i = at + 1; i + 1 < ops.size(); ++i)
            if (ops[i].a == r || ops[i].code == opMember || ops[i].code == opIndex) return opEnd;
        if (last.code == opMember && ops.size() != at + 2) return opEnd;
        auto selection = std::make_unique<TSelection>();
        selection->area = address.b;
        selection->offset = address.x;
        selection->cells = address.y;
        TOp fused = last;
        if (last.code == opIndex) {
            selection->low = last.x;
            selection->high = last.y;
            selection->stride = last.z;
            fused.code = opElemAddress;
        } else {
            selection->stride = last.x;
            fused.code = opMemberAddress;
        }
        selection->extent = PlainExtent(*selection, last.code == opIndex);
        fused.p = selection.get();
        m_body.selections.push_back(std::move(selection));
        ops.pop_back();
        ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(at));
        ops.push_back(fused);
        // The address's level goes to the operation after it, where its
        // selectors' operations begin (the fused one when there are none).
        std::vector<uint16_t>& nests = m_body.nests;
        const uint16_t lastNest = nests.back();
        const uint16_t addressNest = nests[at];
        nests.pop_back();
        nests.erase(nests.begin() + static_cast<std::ptrdiff_t>(at));
        nests.push_back(lastNest);
        nests[at] = std::max(nests[at], addressNest);
        return fused.code;
    }
    // A load through the handle in r, fused with its selector where it can be.
    void EmitLoadAt(size_t at, int r) {
        const uint16_t fused = FuseSelector(at, r);
        if (fused == opElemAddress) m_body.ops.back().code = opElemLoad;
        else if (fused == opMemberAddress) m_body.ops.back().code = opMemberLoad;
        else Emit(opLoadAt, r);
    }

    void ExecAssignment(const CRuntimeNode& target) {
        const CRuntimeType* targetType = TypeOf(&target);
        Advance();
        const int r = Register();
        if (m_nCode == COLONEQUAL && targetType->Resolved()->m_nForm != tfArray) {
            Advance();
            const CRuntimeType* source = EvalValue(r);
            StoreVariable(target, targetType, r, source);
            Release(r);
            return;
        }
        const size_t at = Here();
        EmitAddress(r, target);
        if (m_nCode == LBRACKET || m_nCode == PERIOD) {
            targetType = ApplySelectors(targetType, r);
            FuseSelector(at, r);
        }
        Expect(COLONEQUAL);
        Advance();
        const int value = Register();
        const CRuntimeType* source = EvalValue(value);
        // StoreOperand's direct stores, where the types decide it now.
        const CRuntimeType* to = OrError(targetType)->Resolved();
        const BasicType toBasic = to->Basic();
        const BasicType from = source->Basic();
        if (to->m_nForm != tfArray && InBasicSet(toBasic, kIntegerTargets) && InBasicSet(from, kIntegerSources))
            Emit(opStoreAtInt, value, r);
        else if (to->m_nForm != tfArray && toBasic == btREAL && from == btREAL)
            Emit(opStoreAtReal, value, r);
        else
            Emit(opStoreAt, value, r).p = Types(to, source);
        Release(r);
    }

    // Jumps that the interpreter takes at run time must lead where the
    // translated structure goes on: the code current there.
    void ExpectContinuation(uint32_t target) {
        if (Resolve(Landing(target)) != m_codeAt) Refuse("a location that does not lead past its construct");
    }

    void ExecIf() {
        Advance();
        const uint32_t elseOrEnd = ReadLocation();
        Advance();
        const int r = Register();
        const CRuntimeType* type = EvalValue(r);
        ToInteger(r, type);
        Expect(tcTHEN);
        const size_t skipThen = Here();
        Emit(opJumpNot1, r);
        Release(r);
        if (ExecStatementList() == ListEnd::Else) {
            if (Resolve(Landing(elseOrEnd)) != m_codeAt) Refuse("an IF whose location misses its ELSE");
            Advance();
            const uint32_t end = ReadLocation();
            const size_t skipElse = Here();
            Emit(opJump);
            Patch(skipThen);
            ExecStatementList();  // it consumes END_IF
            ExpectContinuation(end);
            Patch(skipElse);
            return;
        }
        // Without ELSE the false path goes on after END_IF, which must not
        // be an ELSE there (the interpreter would take it as this IF's).
        ExpectContinuation(elseOrEnd);
        if (m_nCode == tcELSE) Refuse("an ELSE right after END_IF");
        Patch(skipThen);
    }

    void ExecWhile() {
        Advance();
        const uint32_t end = ReadLocation();
        const size_t top = Here();
        Advance();
        const int r = Register();
        ToInteger(r, EvalValue(r));
        Expect(tcDO);
        const size_t exit = Here();
        Emit(opJumpNot1, r);
        Release(r);
        if (ExecStatementList() == ListEnd::Else) Refuse("an ELSE in a loop");
        Emit(opLoopCheck);
        Emit(opJump).x = static_cast<int32_t>(top);
        Patch(exit);
        Jump(end);
    }

    void ExecRepeat() {
        const size_t top = Here();
        if (ExecStatementList() == ListEnd::Else) Refuse("an ELSE in a loop");
        Emit(opUnwindCheck);  // the condition is not evaluated after a stop
        const int r = Register();
        ToInteger(r, EvalValue(r));
        const size_t exit = Here();
        Emit(opJumpIf1, r);
        Release(r);
        Emit(opLoopCheck);
        Emit(opJump).x = static_cast<int32_t>(top);
        Patch(exit);
        Expect(tcEND_REPEAT);
        Advance();
    }

    void ExecFor() {
        Advance();
        const uint32_t end = ReadLocation();
        Advance();
        Expect(IDENTIFIER);
        const CRuntimeNode* variable = ReadNode();
        if (!variable || !IsVariable(*variable)) Refuse("a FOR without its variable");
        const int handle = Register();
        EvalVariableAddress(*variable, handle);
        Expect(COLONEQUAL);
        Advance();
        const int counter = Register();
        ToInteger(counter, EvalValue(counter));
        Expect(tcTO);
        Advance();
        const int last = Register();
        ToInteger(last, EvalValue(last));
        Expect(tcDO);
        const size_t test = Here();
        Emit(opForTest, counter, last);
        const size_t body = Here();
        TOp& set = Emit(opForSet, handle, counter);
        (void)set;
        if (ExecStatementList() == ListEnd::Else) Refuse("an ELSE in a loop");
        Emit(opLoopCheck);
        Emit(opForNext, counter, last).x = static_cast<int32_t>(body);
        Patch(test);
        Release(handle);
        Jump(end);
    }

    void ExecCase() {
        Advance();
        const uint32_t marker = m_cursor;
        const uint32_t tableWord = ReadLocation();
        Advance();
        const int r = Register();
        ToInteger(r, EvalValue(r));
        Release(r);
        // The table, read as the interpreter reads it at run time.
        m_cursor = tableWord;
        const int32_t atTable = Next();
        const uint32_t rows = static_cast<uint32_t>(ReadWord());
        if (rows > (m_size - m_cursor) / 12) Refuse("a CASE table cut short");
        struct Row {
            int32_t low, high;
            uint32_t arm;
        };
        std::vector<Row> table;
        for (uint32_t row = 0; row < rows; ++row) {
            Row entry;
            entry.low = ReadWord();
            entry.high = ReadWord();
            if (!ReadTarget(entry.arm, false) || entry.arm <= marker || entry.arm >= tableWord)
                Refuse("a CASE row outside its arms");
            table.push_back(entry);
        }
        const uint32_t afterTable = m_cursor;
        const size_t caseOp = Here();
        {
            TOp& op = Emit(opCase, r);
            op.x = static_cast<int32_t>(m_body.rows.size());
            op.y = static_cast<int32_t>(rows);
        }
        const size_t firstRow = m_body.rows.size();
        m_body.rows.resize(firstRow + rows);
        std::vector<size_t> exits;
        uint32_t continuation = UINT32_MAX;
        auto join = [&](uint32_t at) {
            if (continuation == UINT32_MAX) continuation = at;
            else if (continuation != at) Refuse("CASE paths that go on in different places");
        };
        // No row holds the selector: the ELSE statement, or 6.
        m_body.ops[caseOp].z = static_cast<int32_t>(Here());
        m_cursor = afterTable;
        if (atTable == tcELSE) {
            Advance();
            ExecStatement();
            Advance();  // END_CASE
        } else {
            Emit(opReport).x = reNoCaseLabel;
            Advance();
        }
        join(m_codeAt);
        exits.push_back(Here());
        Emit(opJump);
        // The arms, one for every distinct target.
        std::vector<std::pair<uint32_t, size_t>> arms;
        for (uint32_t row = 0; row < rows; ++row) {
            size_t start = SIZE_MAX;
            for (const auto& [arm, at] : arms)
                if (arm == table[row].arm) start = at;
            if (start == SIZE_MAX) {
                start = Here();
                arms.emplace_back(table[row].arm, start);
                Jump(table[row].arm);
                ExecStatement();
                join(Resolve(Landing(ReadLocation())));
                exits.push_back(Here());
                Emit(opJump);
            }
            // An arm may hold a CASE of its own, which adds rows.
            TCaseRow& out = m_body.rows[firstRow + row];
            out.low = table[row].low;
            out.high = table[row].high;
            out.target = static_cast<int32_t>(start);
        }
        for (size_t at : exits) Patch(at);
        if (continuation == UINT32_MAX) Refuse("a CASE that goes on nowhere");
        Jump(continuation);
    }

    void ExecFbCall() {
        Advance();
        Expect(LPAREN);
        Advance();
        while (m_nCode == IDENTIFIER) {
            const CRuntimeNode* instance = ReadNode();
            if (!instance || !IsVariable(*instance)) Refuse("a parameter of no instance");
            ExecAssignment(*instance);
            if (m_nCode == RPAREN) break;
            Expect(COMMA);
            Advance();
        }
        Expect(RPAREN);
        Advance();
        Expect(tcFBCALLEND);
        const CRuntimeNode* instance = ReadNode();
        if (!instance) Refuse("a block call of no instance");
        CallFunctionBlock(*instance);
    }

    void CallFunctionBlock(const CRuntimeNode& instance) {
        const CRuntimeType* type = TypeOf(&instance)->Resolved();
        const CRuntimeNode* block = type->m_pOwner;
        if (type->m_nForm == tfPou && block && block->m_nKind == nkFunctionBlock) {
            const int r = Register();
            EmitAddress(r, instance);
            Emit(opCallBlock, r).p = Site(&instance, m_lookup.BodyOf(block));
            Release(r);
        }
        Advance();
    }

    // ---- Calls.

    // The call of function; its result is the top cell afterwards.
    const CRuntimeType* CallFunction(const CRuntimeNode& function) {
        if (function.m_nBuiltin != 0) return CallBuiltin(function);
        const CRuntimeType* result = OrError(function.m_pResultType);
        const int base = Register();
        Emit(opCallBegin, base);
        Advance();
        Expect(LPAREN);
        EvalArguments(function, false);
        Emit(opCallUser, base).p = Site(&function, m_lookup.BodyOf(TypeOf(&function)->m_pOwner));
        Release(base);
        Advance();
        return result;
    }

    const CRuntimeType* CallBuiltin(const CRuntimeNode& function) {
        const int base = Register();
        Emit(opBuiltinBegin, base);
        Advance();
        Expect(LPAREN);
        EvalArguments(function, true);
        Emit(opCallBuiltin, base).p = Site(&function, nullptr);
        Release(base);
        Advance();
        return OrError(function.m_pResultType);
    }

    void EvalArguments(const CRuntimeNode& function, bool builtin) {
        Advance();
        bool closed = false;
        for (const CRuntimeNode* parameter = function.m_pFirstParam; parameter; parameter = parameter->m_pNext) {
            if (parameter->m_nKind != nkFunctionInput) continue;
            if (closed || m_nCode == COMMA || m_nCode == RPAREN) Emit(opPushDefaults).p = parameter;
            else if (builtin) EvalBuiltinArgument(*parameter);
            else EvalUserArgument(*parameter);
            if (closed) continue;
            if (m_nCode == RPAREN) closed = true;
            else if (m_nCode == COMMA) Advance();
            else Refuse("an argument list that does not go on");
        }
        while (!closed) {
            if (m_nCode == RPAREN) break;
            EvalExpression();
            Emit(opPop);
            if (m_nCode == COMMA) Advance();
            else if (m_nCode != RPAREN) Refuse("an argument list that does not go on");
        }
    }

    // An expression's value pushed as a new top cell; gives its type.
    const CRuntimeType* EvalExpression() {
        const int r = Register();
        const CRuntimeType* type = EvalValue(r);
        Emit(opPush, r);
        Release(r);
        return type;
    }

    void EvalUserArgument(const CRuntimeNode& parameter) {
        const CRuntimeType* valueType = EvalExpression()->Resolved();
        const CRuntimeType* parameterType = TypeOf(&parameter);
        if (CellsOf(parameter) <= 1) {
            // A store of the cell into itself changes nothing where the
            // direct stores apply.
            const BasicType to = parameterType->Basic();
            const BasicType from = valueType->Basic();
            const bool same = (InBasicSet(to, kIntegerTargets) && InBasicSet(from, kIntegerSources)) ||
                              (to == btREAL && from == btREAL);
            if (!same) Emit(opArgConvert).p = Types(parameterType, OrError(valueType));
            return;
        }
        Emit(opArgArray).p = Types(parameterType, OrError(valueType), &parameter);
    }

    void EvalBuiltinArgument(const CRuntimeNode& parameter) {
        const BasicType argument = EvalExpression()->Basic();
        const BasicType wanted = TypeOf(&parameter)->Basic();
        if (wanted == btREAL && !HoldsDouble(argument)) Emit(opTopToDouble);
        else if (wanted != btREAL && wanted != btBOOL && wanted != btTIME && argument == btREAL) Emit(opTopToInt);
    }

    // ---- Expressions: the value in register r, the type given.

    void ToInteger(int r, const CRuntimeType* type) {
        if (HoldsDouble(type->Basic())) Emit(opToInt, r);
    }
    void ToDoubles(int r, const CRuntimeType* left, const CRuntimeType* right) {
        if (!HoldsDouble(left->Basic())) Emit(opToDouble, r);
        if (!HoldsDouble(right->Basic())) Emit(opToDouble, r + 1);
    }
    void Constant(int r, uint64_t bits) { Emit(opConst, r).v = bits; }
    void IntConstant(int r, int32_t value) { Constant(r, static_cast<uint32_t>(value)); }

    const CRuntimeType* EvalValue(int r) { return EvalLevel(lvOr, r); }

    const CRuntimeType* EvalLevel(int level, int r) {
        const CRuntimeType* left;
        if (level <= lvAdditive && (m_nCode == PLUS || m_nCode == MINUS)) {
            const bool negate = m_nCode == MINUS;
            Advance();
            const size_t start = Here();
            left = EvalPrimary(r);
            if (LevelOf(m_nCode) >= lvMultiplicative) left = EvalOperators(left, lvMultiplicative, r);
            if (negate) {
                const bool real = HoldsDouble(left->Basic());
                TOp& last = m_body.ops.back();
                if (Here() == start + 1 && last.code == opConst && last.a == r) {
                    // A negative literal: the constant negated here, as the operation would at run time.
                    last.v = real ? std::bit_cast<uint64_t>(-std::bit_cast<double>(last.v))
                                  : static_cast<uint32_t>(WrapNeg(static_cast<int32_t>(static_cast<uint32_t>(last.v))));
                } else {
                    Emit(real ? opNegD : opNegI, r);
                }
            }
        } else {
            left = EvalPrimary(r);
        }
        return LevelOf(m_nCode) < level ? left : EvalOperators(left, level, r);
    }

    const CRuntimeType* EvalOperators(const CRuntimeType* left, int level, int r) {
        for (;;) {
            const int opLevel = LevelOf(m_nCode);
            if (opLevel < level || opLevel == lvNone) return left;
            const int32_t op = m_nCode;
            Advance();
            const int right = Register();
            const size_t rightStart = Here();
            const CRuntimeType* rightType = EvalLevel(opLevel + 1, right);
            m_rightStart = Here() == rightStart + 1 ? rightStart : SIZE_MAX;
            Release(right);
            switch (opLevel) {
            case lvOr:
            case lvXor:
            case lvAnd:
                Emit(op == tcOR ? opOr : op == tcXOR ? opXor : opAnd, r);
                left = left->Resolved();
                break;
            case lvComparison:
                left = Comparison(op, left, rightType, r);
                break;
            case lvAdditive:
                left = Additive(op, left, rightType, r);
                break;
            default:
                left = Multiplicative(op, left, rightType, r);
                break;
            }
        }
    }

    // The right operand of the operator being combined, when it is one
    // constant or one variable load into r + 1 (its only operation, the
    // last one): taken out, so that the operator works on it directly.
    bool TakeRight(int r, TOp& operand) {
        if (m_rightStart == SIZE_MAX || m_rightStart + 1 != Here()) return false;
        const TOp last = m_body.ops.back();
        if (last.a != r + 1 || (last.code != opConst && last.code != opLoadVar)) return false;
        operand = last;
        m_body.ops.pop_back();
        m_pendingNest = std::max(m_pendingNest, m_body.nests.back());  // compared before the combination
        m_body.nests.pop_back();
        m_rightStart = SIZE_MAX;
        return true;
    }
    // The combination of r and r + 1 by code, or by its K or V form when
    // the right operand allows it; an integer form's constant in x, the
    // comparison's code in y (K) or z (V).
    void Combine(int r, uint16_t code, uint16_t k, uint16_t v, int32_t comparison = 0, bool integer = false,
                 bool convertLeft = false) {
        TOp operand;
        const bool fused = TakeRight(r, operand);
        if (convertLeft) Emit(opToDouble, r);
        if (fused) {
            if (operand.code == opConst) {
                TOp& op = Emit(k, r);
                if (integer) {
                    op.x = static_cast<int32_t>(static_cast<uint32_t>(operand.v));
                    op.y = comparison;
                } else {
                    op.v = operand.v;
                }
            } else {
                TOp& op = Emit(v, r, operand.b);
                op.x = operand.x;
                op.y = operand.y;
                op.z = comparison;
            }
            return;
        }
        Emit(code, r).x = comparison;
    }

    const CRuntimeType* Comparison(int32_t op, const CRuntimeType* left, const CRuntimeType* right, int r) {
        const BasicType lb = left->Basic();
        const BasicType rb = right->Basic();
        if (!HoldsDouble(lb) && !HoldsDouble(rb)) {
            Combine(r, opCmpI, opCmpIK, opCmpIV, op, true);
        } else {
            ToDoubles(r, left, right);
            Emit(lb == btREAL || rb == btREAL ? opCmpD : opCmpL, r).x = op;
        }
        return Basic(btBOOL);
    }

    const CRuntimeType* Additive(int32_t op, const CRuntimeType* left, const CRuntimeType* right, int r) {
        const bool add = op == PLUS;
        const BasicType lb = left->Basic();
        const BasicType rb = right->Basic();
        if (IsIntegerType(lb) && IsIntegerType(rb)) {
            if (add) Combine(r, opAddI, opAddIK, opAddIV, 0, true);
            else Combine(r, opSubI, opSubIK, opSubIV, 0, true);
            return Basic(btDINT);
        }
        if (lb == btREAL || rb == btREAL) {
            if (HoldsDouble(rb)) {
                if (add) Combine(r, opAddD, opAddDK, opAddDV, 0, false, !HoldsDouble(lb));
                else Combine(r, opSubD, opSubDK, opSubDV, 0, false, !HoldsDouble(lb));
                return Basic(btREAL);
            }
            ToDoubles(r, left, right);
            Emit(add ? opAddD : opSubD, r);
            return Basic(btREAL);
        }
        if (lb == btTIME && rb == btTIME) {
            Emit(add ? opAddD : opSubD, r);
            return Basic(btTIME);
        }
        Emit(opReport).x = reNoConversion;
        return left;
    }

    const CRuntimeType* Multiplicative(int32_t op, const CRuntimeType* left, const CRuntimeType* right, int r) {
        const BasicType lb = left->Basic();
        const BasicType rb = right->Basic();
        switch (op) {
        case STAR:
            if (lb == btREAL || rb == btREAL) {
                if (HoldsDouble(rb)) {
                    Combine(r, opMulD, opMulDK, opMulDV, 0, false, !HoldsDouble(lb));
                    return Basic(btREAL);
                }
                ToDoubles(r, left, right);
                Emit(opMulD, r);
                return Basic(btREAL);
            }
            if (((lb == btINT && (rb == btINT || rb == btDINT)) || lb == btDINT ||
                 left->Resolved()->m_nForm == tfEnumeration) &&
                rb != btTIME) {
                Combine(r, opMulI, opMulIK, opMulIV, 0, true);
                return Basic(btINT);
            }
            Emit(opReport).x = reNoConversion;
            return left;
        case SLASH:
            ToDoubles(r, left, right);
            Emit(opDivD, r);
            return Basic(btREAL);
        default:
            ToInteger(r, left);
            ToInteger(r + 1, right);
            Emit(op == tcMUL_INT1 ? opDivI : opModI, r);
            return Basic(btINT);
        }
    }

    const CRuntimeType* EvalPrimary(int r) {
        if (m_nCode == IDENTIFIER) {
            const CRuntimeNode* node = ReadNode();
            if (node && IsVariable(*node)) return EvalVariableValue(*node, r);
            if (node && node->m_nKind == nkConstant) {
                const CRuntimeType* type = TypeOf(node);
                Advance();
                if (HoldsDouble(type->Basic())) Constant(r, DoubleOperand(ThroughFloat(node->m_value.AsDouble()), type).bits);
                else IntConstant(r, LowWord(node->m_value));
                return type;
            }
            if (node && node->m_nKind == nkFunction) {
                Nest nest(*this);
                const CRuntimeType* type = CallFunction(*node);
                Emit(opResult, r);
                return type;
            }
            Advance();
            Constant(r, 0);
            return CRuntimeType::ErrorType();
        }
        if (m_nCode == NUMBER) return EvalLiteral(r);
        if (m_nCode == LPAREN) {
            Nest nest(*this);
            Advance();
            const CRuntimeType* type = EvalValue(r);
            if (m_nCode == RPAREN) Advance();
            return type;
        }
        if (m_nCode == tcNOT) {
            Nest nest(*this);
            Advance();
            const CRuntimeType* type = EvalPrimary(r);
            Emit(opNot, r);
            return type;
        }
        Constant(r, 0);  // nothing consumed
        return CRuntimeType::ErrorType();
    }

    const CRuntimeType* EvalLiteral(int r) {
        const CRuntimeNode* node = ReadNode();
        const BasicType basic = TypeOf(node)->Basic();
        const CRuntimeType* type;
        if (IsIntegerType(basic)) {
            type = Basic(btINT);
            IntConstant(r, LowWord(node->m_value));
        } else if (basic == btBYTE || basic == btWORD || basic == btDWORD) {
            type = Basic(btDWORD);
            IntConstant(r, LowWord(node->m_value));
        } else if (HoldsDouble(basic)) {
            type = Basic(basic);
            Constant(r, std::bit_cast<uint64_t>(ThroughFloat(node->m_value.AsDouble())));
        } else {
            Emit(opReport).x = reNoConversion;
            Constant(r, 0);
            type = CRuntimeType::ErrorType();
        }
        Advance();
        return type;
    }

    // A variable in value mode: a scalar's value, the value of the scalar
    // its selectors reach, or the address of what they reach.
    const CRuntimeType* EvalVariableValue(const CRuntimeNode& node, int r) {
        const CRuntimeType* type = TypeOf(&node);
        const int32_t form = type->Resolved()->m_nForm;
        if (form == tfScalar || form == tfEnumeration) {
            Advance();
            if (m_nCode != LBRACKET && m_nCode != PERIOD) {
                VariableOperands(Emit(opLoadVar, r), node);
                return type;
            }
            const size_t at = Here();
            EmitAddress(r, node);
            type = ApplySelectors(type, r);
            EmitLoadAt(at, r);
            return type;
        }
        const size_t at = Here();
        EmitAddress(r, node);
        Advance();
        if (m_nCode == LBRACKET || m_nCode == PERIOD) type = ApplySelectors(type, r);
        const int32_t reached = type->Resolved()->m_nForm;
        if (reached == tfScalar || reached == tfEnumeration) EmitLoadAt(at, r);
        else FuseSelector(at, r);
        return type;
    }

    // A variable in target mode: the address of what its selectors reach.
    const CRuntimeType* EvalVariableAddress(const CRuntimeNode& node, int r) {
        const CRuntimeType* type = TypeOf(&node);
        EmitAddress(r, node);
        Advance();
        if (m_nCode == LBRACKET || m_nCode == PERIOD) type = ApplySelectors(type, r);
        return type;
    }

    const CRuntimeType* ApplySelectors(const CRuntimeType* type, int r) {
        for (;;) {
            if (m_nCode == LBRACKET) type = IndexArray(type, r);
            else if (m_nCode == PERIOD) type = SelectMember(type, r);
            else return type;
        }
    }

    const CRuntimeType* IndexArray(const CRuntimeType* type, int r) {
        Nest nest(*this);
        const CRuntimeType* array = type->Resolved();
        for (;;) {
            Advance();
            const int index = Register();
            ToInteger(index, EvalValue(index));
            Release(index);
            if (array->m_nForm == tfArray && array->m_pElementType) {
                const CRuntimeType* element = array->m_pElementType;
                TOp& op = Emit(opIndex, r, index);
                op.x = array->m_nLow;
                op.y = array->m_nHigh;
                op.z = element->m_nCells;
                array = element->Resolved();
                type = element;
            } else {
                Constant(r, kNullHandle);
                type = array = CRuntimeType::ErrorType();
            }
            if (m_nCode != COMMA) break;
        }
        if (m_nCode == RBRACKET) Advance();
        return type;
    }

    const CRuntimeType* SelectMember(const CRuntimeType* type, int r) {
        Advance();
        const CRuntimeNode* member = m_nCode == IDENTIFIER ? ReadNode() : nullptr;
        const CRuntimeType* container = type->Resolved();
        if (container->m_nForm == tfArray && container->m_pElementType) container = container->m_pElementType->Resolved();
        const bool fits = member && (container->m_nForm == tfStructure || container->m_nForm == tfPou) &&
                          CellOffsetOf(*member) >= 0 &&
                          int64_t{CellOffsetOf(*member)} + (CellsOf(*member) > 0 ? CellsOf(*member) : 1) <=
                              int64_t{container->m_nCells};
        if (fits) {
            Emit(opMember, r).x = CellOffsetOf(*member);
        } else {
            Constant(r, kNullHandle);
            member = nullptr;
        }
        Advance();
        return TypeOf(member);
    }

    const CObjectFileLoader& m_project;
    const CRuntimeType* const* m_basic;
    const IBodyLookup& m_lookup;
    CTranslatedBody& m_body;
    const uint8_t* m_code;
    uint32_t m_size;
    uint32_t m_cursor = 0;
    int32_t m_nCode = NO_TOKEN;
    uint32_t m_codeAt = 0;
    uint32_t m_firstBlock = 0;     // the head's markers
    uint32_t m_pendingBlocks = 0;
    int32_t m_nLine = 0;           // the line of the statement last begun
    bool m_bIlHead = false;        // reading an instruction's label
    int m_nRegister = 0;
    int m_maxRegister = 0;
    int m_nDepth = 0;
    int m_maxDepth = 0;
    uint16_t m_pendingNest = 0;    // the level reached since the last operation emitted
    size_t m_budget;
    size_t m_rightStart = SIZE_MAX;  // where the right operand's operations begin
    // Instruction lists: the operation behind each label's definition (-1:
    // not met yet) and the jumps to labels further on.
    std::vector<int32_t> m_labelAt;
    std::vector<std::pair<size_t, size_t>> m_jumpsAhead;
};

}  // namespace

bool TranslateBody(const CRuntimeNode& pou, const CObjectFileLoader& project, const CRuntimeType* const* basicTypes,
                   const IBodyLookup& lookup, CTranslatedBody& body) {
    body.pou = &pou;
    body.ok = false;
    body.instructionList = pou.m_bInstructionList;
    if (!pou.m_bHasCode || pou.m_code.empty()) {
        body.why = "no code";
        return false;
    }
    try {
        Translator(pou, project, basicTypes, lookup, body).Run(pou.m_bInstructionList);
    } catch (const Refusal& refusal) {
        body.why = refusal.why;
        body.code = refusal.code;
        body.ops.clear();
        body.ops.shrink_to_fit();
        body.rows.clear();
        body.types.clear();
        body.sites.clear();
        body.selections.clear();
        body.positions.clear();
        body.nests.clear();
        return false;
    }
    body.ops.shrink_to_fit();
    body.nests.shrink_to_fit();
    body.rows.shrink_to_fit();
    body.positions.shrink_to_fit();
    body.ok = true;
    return true;
}

}  // namespace plc::exec
