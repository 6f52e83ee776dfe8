#pragma once
// What the executor's statement, expression and call files share: the
// nesting guard, the code lists, the type tests and the value conversions.
// Private to the executor's own files.

#include <bit>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>

#include "platform/Bytes.h"
#include "objfile/RecordCodec.h"
#include "objfile/TokenCode.h"
#include "runtime/exec/Executor.h"
#include "runtime/load/ObjectFileLoader.h"
#include "runtime/load/RuntimeNode.h"
#include "runtime/load/RuntimeType.h"
#include "runtime/exec/ValueCell.h"
#include "runtime/exec/ValueStack.h"

namespace plc {

struct CExecutor::Operand {
    uint64_t bits = 0;  // the eight bytes of the cell's value
    const CRuntimeType* type = nullptr;
};

namespace exec {

using Operand = CExecutor::Operand;

inline int32_t IntOf(const Operand& operand) {
    int32_t value;
    std::memcpy(&value, &operand.bits, sizeof value);
    return value;
}
inline double DoubleOf(const Operand& operand) { return std::bit_cast<double>(operand.bits); }
inline Operand IntOperand(int32_t value, const CRuntimeType* type) {
    Operand operand{0, type};
    std::memcpy(&operand.bits, &value, sizeof value);
    return operand;
}
inline Operand DoubleOperand(double value, const CRuntimeType* type) { return {std::bit_cast<uint64_t>(value), type}; }
inline Operand FromCell(const ValueCell& cell, const CRuntimeType* type) {
    Operand operand{0, type};
    std::memcpy(&operand.bits, cell.m_value, sizeof operand.bits);
    return operand;
}
// What a primary that is none gives: 0 of the error type.
inline Operand NoOperand() { return {0, CRuntimeType::ErrorType()}; }

// The variable areas that cell offsets count from.
inline constexpr uint8_t kAreaFrame = 0;     // the current call frame
inline constexpr uint8_t kAreaInstance = 1;  // the instance data of the program or block
inline constexpr uint8_t kAreaGlobals = 2;   // the global variables
inline uint8_t AreaOfKind(int32_t kind) {
    switch (kind) {
    case nkInput:
    case nkLocal:
    case nkOutput:
        return kAreaInstance;
    case nkGlobal:
    case nkExternal:
        return kAreaGlobals;
    default:
        return kAreaFrame;
    }
}

}  // namespace exec

// ---------------------------------------------------------------------------
// The executor's hot paths, inline.

// The next code; statement markers are passed over.
inline void CExecutor::Advance() {
    m_nCode = m_reader.Next();
    if (m_nCode == tcPOSITION) AdvanceOverMarkers();
}

inline ValueCell* CExecutor::CellAt(uint32_t address) {
    switch (HandleArea(address)) {
    case CellArea::Stack:
        return m_stack.Cell(HandleIndex(address));
    case CellArea::Globals:
        return m_pGlobals ? m_pGlobals->Cell(HandleIndex(address)) : nullptr;
    default:
        return nullptr;
    }
}

// The top cell; a cell of its own when the stack holds none, so that a fault
// never reads outside the area.
inline ValueCell& CExecutor::Top() {
    ValueCell* top = m_stack.TopCell();
    return top ? *top : m_scratch;
}

inline void CExecutor::PushInt(int32_t value) {
    ValueCell* cell = m_stack.PushCell();
    if (!cell) return AbortCycle(reNone);  // 76 is the stack's own report
    cell->SetInt(value);
    cell->m_flag = 0;
}

// A basic type's record of the loaded project (the error type without one).
inline const CRuntimeType* CExecutor::BasicTypeRecord(BasicType basic) const {
    return m_basicTypes[static_cast<size_t>(basic)];
}

inline const CRuntimeNode* CExecutor::ReadNode() {
    const int32_t id = m_reader.ReadWord();
    if (m_reader.HasRunOut() || !m_pProject) return nullptr;
    return m_pProject->GetNodeById(id);
}

inline const CRuntimeNode* CExecutor::ReadNodeInfo(const NodeInfo*& info) {
    const int32_t id = m_reader.ReadWord();
    info = nullptr;
    if (m_reader.HasRunOut() || !m_pProject) return nullptr;
    if (static_cast<uint32_t>(id) < m_nodeInfo.size()) {
        info = &m_nodeInfo[static_cast<size_t>(id)];
        return info->node;
    }
    return m_pProject->GetNodeById(id);
}

// The first cell of a variable area and the cells from it to the area's end
// (none and 0 for globals that are not there).
inline ValueCell* CExecutor::AreaCells(uint8_t area, int64_t& room) {
    switch (area) {
    case exec::kAreaInstance:
        room = m_frame.instanceRoom;
        return m_frame.instanceCells;
    case exec::kAreaGlobals: {
        ValueCell* base = m_pGlobals ? m_pGlobals->Cell(m_pGlobals->GetFrame()) : nullptr;
        room = base ? int64_t{CValueStack::kCellCount} - m_pGlobals->GetFrame() : 0;
        return base;
    }
    default:
        room = m_frame.room;
        return m_frame.cells;
    }
}

// The cells a body's variables are found from: its frame's, its instance's.
inline void CExecutor::EnterFrame(uint32_t base, uint32_t instanceData) {
    m_frame.instanceData = instanceData;
    m_frame.cells = m_stack.Cell(base);
    m_frame.room = m_frame.cells ? CValueStack::kCellCount - base : 0;
    m_frame.instanceCells = CellAt(instanceData);
    m_frame.instanceRoom = m_frame.instanceCells ? CValueStack::kCellCount - HandleIndex(instanceData) : 0;
}

// The cell of a scalar variable of the node table, as VariableCell finds it.
inline ValueCell* CExecutor::ScalarCell(const NodeInfo& info) {
    int64_t room;
    ValueCell* base = AreaCells(info.base, room);
    if (!base || int64_t{info.offset} + info.span > room) return nullptr;
    return base + info.offset;
}

// Counts how deeply statements, expressions and calls lie inside each other.
// Beyond CExecutor::kMaxNesting the cycle ends with code 76: the interpreter
// recurses natively, and a stream nested without end must not exhaust the
// thread's stack.
class CExecutor::NestingGuard {
public:
    explicit NestingGuard(CExecutor& executor) : m_executor(executor) {
        m_bOk = ++m_executor.m_nDepth <= kMaxNesting;
        if (!m_bOk) m_executor.AbortCycle(reStackOverflow);
    }
    ~NestingGuard() { --m_executor.m_nDepth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    explicit operator bool() const { return m_bOk; }

private:
    CExecutor& m_executor;
    bool m_bOk;
};

namespace exec {

// The codes that end a statement list (ELSE ends one too, but is no member:
// it is left for the IF or CASE it belongs to).
constexpr bool IsListEnd(int32_t code) {
    switch (code) {
    case tcEND_CASE:
    case tcEND_FOR:
    case tcEND_IF:
    case tcUNTIL:
    case tcEND_REPEAT:
    case tcEND_WHILE:
    case tcEND_FUNCTION_BLOCK:
    case tcEND_FUNCTION:
    case tcEND_PROGRAM:
    case END_OF_FILE:
    case tcERROR:
        return true;
    default:
        return false;
    }
}

inline const CRuntimeType* TypeOf(const CRuntimeNode* node) {
    return node && node->m_pType ? node->m_pType : CRuntimeType::ErrorType();
}
inline const CRuntimeType* OrError(const CRuntimeType* type) { return type ? type : CRuntimeType::ErrorType(); }

// INT, DINT and SINT: the integer types of the arithmetic rules.
constexpr bool IsIntegerType(BasicType basic) { return basic == btINT || basic == btDINT || basic == btSINT; }
// REAL and TIME keep a double in their cells; every other value is a 32-bit
// integer (or an address held as one).
constexpr bool HoldsDouble(BasicType basic) { return basic == btREAL || basic == btTIME; }

// A double cut toward zero to 32 bits, saturating at the type's range; NaN
// gives 0.
inline int32_t SaturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
// The same to 64 bits, for comparisons of large TIME values.
inline int64_t SaturateToInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Integer arithmetic wraps at 32 bits.
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// An operand's value as a 32-bit integer: a REAL or TIME cut toward zero.
inline int32_t IntValueOf(const Operand& operand) {
    return HoldsDouble(operand.type->Basic()) ? SaturateToInt32(DoubleOf(operand)) : IntOf(operand);
}

// The common stores, inline, as CExecutor::StoreScalar makes them: an
// integer or bit string into a cell of an integer or bit-string type, and a
// REAL into a REAL, the flag set when the value changes. False, with nothing
// done, for every other store (and for no cell), which StoreScalar decides.
constexpr uint32_t kIntegerTargets = 1u << btINT | 1u << btDINT | 1u << btSINT | 1u << btBYTE | 1u << btWORD |
                                     1u << btDWORD;
constexpr uint32_t kIntegerSources = kIntegerTargets | 1u << btBOOL;
// A BOOL cell takes these as their integer, unchanged (a DINT, a REAL or a
// TIME gives 0 or 1 instead).
constexpr uint32_t kBoolSources = kIntegerSources & ~(1u << btDINT);
constexpr bool InBasicSet(BasicType basic, uint32_t set) {
    return static_cast<uint32_t>(basic) < 32 && (set >> basic & 1u) != 0;
}
inline bool StoreDirect(ValueCell* cell, const CRuntimeType* target, const Operand& value) {
    if (!cell) return false;
    const BasicType to = target->Basic();
    const BasicType from = value.type->Basic();
    if (InBasicSet(to, kIntegerTargets) && InBasicSet(from, kIntegerSources)) {
        const int32_t integer = IntOf(value);
        if (cell->GetInt() != integer) cell->m_flag = 1;
        cell->SetInt(integer);
        return true;
    }
    if (to == btREAL && from == btREAL) {
        if (std::memcmp(cell->m_value, &value.bits, sizeof cell->m_value) != 0) cell->m_flag = 1;
        std::memcpy(cell->m_value, &value.bits, sizeof cell->m_value);
        return true;
    }
    return false;
}

// A handle moved by delta cells within its area, or the null handle when the
// cells from there on (span of them) would leave the area.
inline uint32_t OffsetHandle(uint32_t handle, int64_t delta, int64_t span = 1) {
    const CellArea area = HandleArea(handle);
    if (area != CellArea::Stack && area != CellArea::Globals) return kNullHandle;
    const int64_t index = int64_t{HandleIndex(handle)} + delta;
    if (index < 1 || span < 1 || index + span - 1 > int64_t{CValueStack::kLastCell}) return kNullHandle;
    return MakeHandle(area, static_cast<uint32_t>(index));
}

// The low word of a node's eight-byte field, read inline.
inline int32_t LowWord(const RecordValue& value) { return GetLeInt32(value.m_bytes.data()); }
// A variable's or member's cell offset: the low word of the value field.
inline int32_t CellOffsetOf(const CRuntimeNode& node) { return LowWord(node.m_value); }
inline int32_t CellsOf(const CRuntimeNode& node) { return node.m_pType ? node.m_pType->m_nCells : 0; }

// The kinds of the nodes that name cells: members, globals, function
// results, locals and inputs, instance variables and temporaries.
constexpr uint32_t kVariableKinds = 1u << nkMember | 1u << nkGlobal | 1u << nkExternal | 1u << nkFunctionResult |
                                    1u << nkFunctionLocal | 1u << nkFunctionInput | 1u << nkInput | 1u << nkLocal |
                                    1u << nkOutput | 1u << nkTemp;
inline bool IsVariable(const CRuntimeNode& node) {
    return static_cast<uint32_t>(node.m_nKind) < 32 && (kVariableKinds >> node.m_nKind & 1u) != 0;
}

// A comparison operator's token (LT, GT, LE, GE, NE; anything else is EQ)
// applied to two values of one type.
template <class T>
bool CompareBy(int32_t op, T a, T b) {
    switch (op) {
    case tcLT:
        return a < b;
    case tcGT:
        return a > b;
    case tcLE:
        return a <= b;
    case tcGE:
        return a >= b;
    case tcNE:
        return a != b;
    default:
        return a == b;
    }
}

}  // namespace exec

// The first cell of a variable: an instance's variables lie from the frame's
// instance data, the globals from the global stack's frame base, everything
// else (function inputs, locals and result, temporaries) from the current
// frame base. The null handle when the variable's cells would not lie wholly
// inside their area.
inline uint32_t CExecutor::VariableAddress(const CRuntimeNode& node) {
    const int32_t offset = exec::CellOffsetOf(node);
    if (offset < 0) return kNullHandle;
    uint32_t base;
    switch (exec::AreaOfKind(node.m_nKind)) {
    case exec::kAreaInstance:
        base = m_frame.instanceData;
        break;
    case exec::kAreaGlobals:
        base = m_pGlobals ? m_pGlobals->HandleOf(m_pGlobals->GetFrame()) : kNullHandle;
        break;
    default:
        base = m_stack.HandleOf(m_stack.GetFrame());
        break;
    }
    const int32_t cells = exec::CellsOf(node);
    return exec::OffsetHandle(base, offset, cells > 0 ? cells : 1);
}

// The first cell of a variable, as VariableAddress finds it; none when its
// cells would not lie wholly inside their area.
inline ValueCell* CExecutor::VariableCell(const CRuntimeNode& node) {
    const int64_t offset = exec::CellOffsetOf(node);
    const int32_t cells = exec::CellsOf(node);
    int64_t room;
    ValueCell* base = AreaCells(exec::AreaOfKind(node.m_nKind), room);
    if (!base || offset < 0 || offset + (cells > 0 ? cells : 1) > room) return nullptr;
    return base + offset;
}

// The result list of the instruction-list bodies.
inline void CExecutor::PushResult(uint64_t value, uint8_t flag, const CRuntimeType* type) {
    if (IlResultCount() >= kMaxIlResults)
        m_ilResults.erase(m_ilResults.begin() + static_cast<std::ptrdiff_t>(m_nIlBase));
    m_ilResults.push_back({value, flag, exec::OrError(type)});
}

inline CExecutor::IlResult CExecutor::FalseResult() const { return {0, 0, exec::OrError(BasicTypeRecord(btBOOL))}; }

inline CExecutor::IlResult CExecutor::CurrentResult() const {
    return IlResultCount() > 0 ? m_ilResults.back() : FalseResult();
}

inline CExecutor::IlResult CExecutor::PopResult() {
    if (IlResultCount() == 0) return FalseResult();
    const IlResult result = m_ilResults.back();
    m_ilResults.pop_back();
    return result;
}

inline void CExecutor::SetCurrentResult(const IlResult& result) {
    if (IlResultCount() > 0) m_ilResults.back() = result;
    else PushResult(result.value, result.flag, result.type);
}

}  // namespace plc
