#pragma once
// What the executor's statement, expression and call files share: the
// nesting guard, the code lists, the type tests and the value conversions.
// Private to the executor's own files.

#include <cmath>
#include <cstdint>
#include <limits>

#include "compiler/RecordCodec.h"
#include "compiler/TokenCode.h"
#include "runtime/Executor.h"
#include "runtime/RuntimeNode.h"
#include "runtime/RuntimeType.h"
#include "runtime/ValueCell.h"
#include "runtime/ValueStack.h"

namespace plc {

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

// A cell's value as a 32-bit integer, by the type it holds.
inline int32_t IntValue(const ValueCell& cell, const CRuntimeType* type) {
    return HoldsDouble(type->Basic()) ? SaturateToInt32(cell.GetDouble()) : cell.GetInt();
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

}  // namespace exec
}  // namespace plc
