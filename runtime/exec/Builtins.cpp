#include "runtime/exec/Builtins.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "objfile/RecordCodec.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "runtime/exec/RuntimeMessages.h"
#include "runtime/load/RuntimeTable.h"
#include "runtime/exec/ValueStack.h"

namespace plc {
namespace {

std::atomic<IClock*> g_tickClock{nullptr};

constexpr uint32_t Bit(BasicType type) { return 1u << static_cast<uint32_t>(type); }
// The types whose cells hold a 32-bit integer that the call's argument
// conversion never leaves as a double (a BOOL input keeps a REAL argument's
// double).
constexpr uint32_t kIntegerInputs = Bit(btINT) | Bit(btDINT) | Bit(btSINT) | Bit(btBYTE) | Bit(btWORD) | Bit(btDWORD);

const char* TypeName(BasicType type) {
    switch (type) {
    case btBOOL: return "BOOL";
    case btINT: return "INT";
    case btDINT: return "DINT";
    case btSINT: return "SINT";
    case btREAL: return "REAL";
    case btTIME: return "TIME";
    case btBYTE: return "BYTE";
    case btWORD: return "WORD";
    case btDWORD: return "DWORD";
    case btFBCALL: return "FBCALL";
    case btANY_NUM: return "ANY_NUM";
    case btANY_BIT: return "ANY_BIT";
    default: return "?";
    }
}

// ---------------------------------------------------------------------------
// The cells of the arguments

// The two argument cells of a two-argument call; false when the stack holds
// fewer than two cells above cell 0.
bool TwoCells(CValueStack& stack, ValueCell*& first, ValueCell*& second) {
    const uint32_t top = stack.Top();
    if (top < 2) return false;
    first = stack.Cell(top - 1);
    second = stack.Cell(top);
    return first && second;
}

// A cell's value as an implementation reads and writes it: the 32-bit
// integer or the double.
template <class T>
T Read(const ValueCell& cell) {
    if constexpr (std::is_same_v<T, double>) return cell.GetDouble();
    else return cell.GetInt();
}
void Write(ValueCell& cell, int32_t value) { cell.SetInt(value); }
void Write(ValueCell& cell, double value) { cell.SetDouble(value); }

// The top cell takes f(top).
template <class T, class F>
void OnOne(CValueStack& stack, F f) {
    if (ValueCell* cell = stack.TopCell()) Write(*cell, static_cast<T>(f(Read<T>(*cell))));
}

// The first cell takes f(first, second); the second is popped.
template <class T, class F>
void OnTwo(CValueStack& stack, F f) {
    ValueCell* first;
    ValueCell* second;
    if (!TwoCells(stack, first, second)) return;
    Write(*first, static_cast<T>(f(Read<T>(*first), Read<T>(*second))));
    stack.Pop();
}

int32_t FromBits(uint32_t bits) { return static_cast<int32_t>(bits); }
uint32_t ToBits(int32_t value) { return static_cast<uint32_t>(value); }

// ---------------------------------------------------------------------------
// Time

void GetTickCount(CValueStack& stack) {
    IClock* clock = g_tickClock.load(std::memory_order_acquire);
    const uint32_t ms = static_cast<uint32_t>((clock ? *clock : SystemClock()).NowMs());
    if (ValueCell* cell = stack.TopCell()) cell->SetDouble(static_cast<double>(ms));
}

void TimeToReal(CValueStack&) {}  // the milliseconds' double is the REAL

// ---------------------------------------------------------------------------
// Shifts and rotations

// The sign bit is copied in.
int32_t ShiftRight(int32_t value, int32_t count) { return value >> (ToBits(count) & 31u); }
int32_t ShiftLeft(int32_t value, int32_t count) { return FromBits(ToBits(value) << (ToBits(count) & 31u)); }

// After 32 steps of either rotation the bits above the low 16 no longer
// change the low 16 in a new way, and the value repeats every 16 steps: a
// larger count gives the result of 32 + (count - 32) mod 16 steps.
int32_t RotationSteps(int32_t count) { return count > 32 ? 32 + (count - 32) % 16 : count; }

// Each step shifts right by one (signed) and sets bit 15 when the bit
// shifted out was 1: a right rotation of the low 16 bits.
int32_t RotateRight(int32_t value, int32_t count) {
    for (int32_t step = RotationSteps(count); step > 0; --step) {
        const bool out = (value & 1) != 0;
        value >>= 1;
        if (out) value |= 0x8000;
    }
    return value;
}

// Each step shifts left by one and sets bit 0 when bit 15 was 1: a left
// rotation of the low 16 bits, so bit 16, which the shift fills from bit 15,
// is cleared.
int32_t RotateLeft(int32_t value, int32_t count) {
    uint32_t bits = ToBits(value);
    for (int32_t step = RotationSteps(count); step > 0; --step) {
        const bool carry = (bits & 0x8000u) != 0;
        bits = (bits << 1) & ~0x10000u;
        if (carry) bits |= 1u;
    }
    return FromBits(bits);
}

void Shr(CValueStack& stack) { OnTwo<int32_t>(stack, ShiftRight); }
void Shl(CValueStack& stack) { OnTwo<int32_t>(stack, ShiftLeft); }
void Ror(CValueStack& stack) { OnTwo<int32_t>(stack, RotateRight); }
void Rol(CValueStack& stack) { OnTwo<int32_t>(stack, RotateLeft); }

// ---------------------------------------------------------------------------
// Type conversions: the argument reaches its cell as its parameter's type
// holds it (a REAL's double, every other type's integer); the result is held
// as the target type holds it.

void KeepInteger(CValueStack&) {}
void IntegerToReal(CValueStack& stack) {
    if (ValueCell* cell = stack.TopCell()) cell->SetDouble(static_cast<double>(cell->GetInt()));
}
void IntegerToBool(CValueStack& stack) {
    OnOne<int32_t>(stack, [](int32_t value) { return value != 0 ? 1 : 0; });
}
// Cut toward zero, saturating at the 32-bit range; NaN gives 0.
void RealToInteger(CValueStack& stack) {
    ValueCell* cell = stack.TopCell();
    if (!cell) return;
    const double value = cell->GetDouble();
    int32_t result = 0;
    if (std::isnan(value)) result = 0;
    else if (value >= 2147483647.0) result = std::numeric_limits<int32_t>::max();
    else if (value <= -2147483648.0) result = std::numeric_limits<int32_t>::min();
    else result = static_cast<int32_t>(value);
    cell->SetInt(result);
}
void RealToBool(CValueStack& stack) {
    if (ValueCell* cell = stack.TopCell()) cell->SetInt(cell->GetDouble() != 0.0 ? 1 : 0);
}

BuiltinFunction Conversion(BasicType source, BasicType target) {
    if (source == btREAL) return target == btBOOL ? RealToBool : RealToInteger;
    if (target == btREAL) return IntegerToReal;
    if (target == btBOOL) return IntegerToBool;
    return KeepInteger;
}

// ---------------------------------------------------------------------------
// Mathematics, remainder, bitwise operations

void Sqrt(CValueStack& stack) { OnOne<double>(stack, [](double x) { return std::sqrt(x); }); }
void Abs(CValueStack& stack) { OnOne<double>(stack, [](double x) { return std::fabs(x); }); }
void Acos(CValueStack& stack) { OnOne<double>(stack, [](double x) { return std::acos(x); }); }
void Asin(CValueStack& stack) { OnOne<double>(stack, [](double x) { return std::asin(x); }); }
void Atan(CValueStack& stack) { OnOne<double>(stack, [](double x) { return std::atan(x); }); }
void Cos(CValueStack& stack) { OnOne<double>(stack, [](double x) { return std::cos(x); }); }
void Exp(CValueStack& stack) { OnOne<double>(stack, [](double x) { return std::exp(x); }); }
void Ln(CValueStack& stack) { OnOne<double>(stack, [](double x) { return std::log(x); }); }
void Log(CValueStack& stack) { OnOne<double>(stack, [](double x) { return std::log10(x); }); }
void Sin(CValueStack& stack) { OnOne<double>(stack, [](double x) { return std::sin(x); }); }
void Tan(CValueStack& stack) { OnOne<double>(stack, [](double x) { return std::tan(x); }); }
void Pow(CValueStack& stack) {
    OnTwo<double>(stack, [](double base, double exponent) { return std::pow(base, exponent); });
}

// The remainder has the dividend's sign. A divisor of 0 reports 78 and gives
// the dividend; the most negative integer by -1 gives 0 (no trap).
void Mod(CValueStack& stack) {
    OnTwo<int32_t>(stack, [&stack](int32_t dividend, int32_t divisor) {
        if (divisor == 0) {
            stack.ReportError(reDivideByZero);
            return dividend;
        }
        if (divisor == -1) return 0;
        return dividend % divisor;
    });
}

void AndBit(CValueStack& stack) { OnTwo<int32_t>(stack, [](int32_t a, int32_t b) { return a & b; }); }
void OrBit(CValueStack& stack) { OnTwo<int32_t>(stack, [](int32_t a, int32_t b) { return a | b; }); }
void XorBit(CValueStack& stack) { OnTwo<int32_t>(stack, [](int32_t a, int32_t b) { return a ^ b; }); }

// ---------------------------------------------------------------------------
// The table

struct ConversionGroup {
    BasicType source;
    std::array<BasicType, 7> targets;  // in number order
};
constexpr std::array<ConversionGroup, 8> kConversionGroups = {{
    {btBOOL, {btINT, btSINT, btDINT, btREAL, btBYTE, btWORD, btDWORD}},
    {btINT, {btSINT, btDINT, btREAL, btBOOL, btBYTE, btWORD, btDWORD}},
    {btSINT, {btINT, btDINT, btREAL, btBOOL, btBYTE, btWORD, btDWORD}},
    {btDINT, {btINT, btSINT, btREAL, btBOOL, btBYTE, btWORD, btDWORD}},
    {btBYTE, {btINT, btSINT, btDINT, btREAL, btBOOL, btWORD, btDWORD}},
    {btWORD, {btINT, btDINT, btSINT, btREAL, btBOOL, btBYTE, btDWORD}},
    {btDWORD, {btINT, btDINT, btSINT, btREAL, btBOOL, btBYTE, btWORD}},
    {btREAL, {btINT, btDINT, btSINT, btBOOL, btBYTE, btWORD, btDWORD}},
}};
constexpr int32_t kFirstConversion = 7;

std::vector<BuiltinEntry> MakeEntries() {
    const std::vector<uint32_t> none;
    const std::vector<uint32_t> real = {Bit(btREAL)};
    const std::vector<uint32_t> twoIntegers = {kIntegerInputs, kIntegerInputs};
    std::vector<BuiltinEntry> entries = {
        {"GET_TICK_COUNT_FUN", 1, btTIME, none, GetTickCount},
        {"TIME_TO_REAL_FUN", 2, btREAL, {Bit(btTIME)}, TimeToReal},
        {"SHR_FUN", 3, btANY_BIT, twoIntegers, Shr},
        {"SHL_FUN", 4, btANY_BIT, twoIntegers, Shl},
        {"ROR_FUN", 5, btANY_BIT, twoIntegers, Ror},
        {"ROL_FUN", 6, btANY_BIT, twoIntegers, Rol},
    };
    int32_t number = kFirstConversion;
    for (const ConversionGroup& group : kConversionGroups) {
        for (BasicType target : group.targets) {
            entries.push_back({std::string(TypeName(group.source)) + "_TO_" + TypeName(target) + "_FUN", number++,
                               target, {Bit(group.source)}, Conversion(group.source, target)});
        }
    }
    const std::vector<BuiltinEntry> rest = {
        {"SQRT_FUN", 63, btREAL, real, Sqrt},
        {"ABS_FUN", 64, btREAL, real, Abs},
        {"ACOS_FUN", 65, btREAL, real, Acos},
        {"ASIN_FUN", 66, btREAL, real, Asin},
        {"ATAN_FUN", 67, btREAL, real, Atan},
        {"COS_FUN", 68, btREAL, real, Cos},
        {"EXP_FUN", 69, btREAL, real, Exp},
        {"LN_FUN", 70, btREAL, real, Ln},
        {"LOG_FUN", 71, btREAL, real, Log},
        {"POW_FUN", 72, btREAL, {Bit(btREAL), Bit(btREAL)}, Pow},
        {"MOD_FUN", 73, btINT, twoIntegers, Mod},
        {"SIN_FUN", 74, btREAL, real, Sin},
        {"TAN_FUN", 75, btREAL, real, Tan},
        {"AND_BIT_FUN", 80, btDWORD, twoIntegers, AndBit},
        {"OR_BIT_FUN", 81, btDWORD, twoIntegers, OrBit},
        {"XOR_BIT_FUN", 82, btDWORD, twoIntegers, XorBit},
    };
    entries.insert(entries.end(), rest.begin(), rest.end());
    return entries;
}

void WriteLog(const BuiltinLog& log, const std::string& line) {
    if (log) log(line);
    else PrintGbk(stderr, "runtime: " + line + "\n");
}

// Why a node cannot take the entry; empty when it can.
std::string Disagreement(const CRuntimeNode& node, const BuiltinEntry& entry, const CRuntimeType* result) {
    if (node.m_nKind != nkFunction) return "it is no FUNCTION";
    if (!result) return std::string("the project has no ") + TypeName(entry.result) + " type";
    std::vector<const CRuntimeNode*> inputs;
    for (const CRuntimeNode* p = node.m_pFirstParam; p && inputs.size() <= entry.inputs.size(); p = p->m_pNext)
        if (p->m_nKind == nkFunctionInput) inputs.push_back(p);
    if (inputs.size() != entry.inputs.size())
        return "it is declared with " + std::string(inputs.size() > entry.inputs.size() ? "more" : "fewer") +
               " inputs than the built-in's " + std::to_string(entry.inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const CRuntimeType* type = inputs[i]->m_pType;
        const BasicType basic = type ? type->Basic() : btNone;
        if (basic < 0 || basic >= 32 || (entry.inputs[i] & Bit(basic)) == 0)
            return "its input " + inputs[i]->m_strName + " is of a type the built-in cannot take";
    }
    const BasicType declared = node.m_pResultType ? node.m_pResultType->Basic() : btNone;
    if (declared != result->Basic()) return std::string("its result type is not ") + TypeName(result->Basic());
    return {};
}

}  // namespace

const std::vector<BuiltinEntry>& BuiltinEntries() {
    static const std::vector<BuiltinEntry> entries = MakeEntries();
    return entries;
}

bool RegisterBuiltins(CRuntimeTable& types, const BuiltinLog& log) {
    for (const BuiltinEntry& entry : BuiltinEntries()) RegisterBuiltin(types, entry, log);
    return true;
}

bool RegisterBuiltin(CRuntimeTable& types, const BuiltinEntry& entry, const BuiltinLog& log) {
    CRuntimeNode* node = types.Lookup(entry.name);
    if (!node) return false;
    CRuntimeType* result = types.BasicTypeRecord(entry.result);
    const std::string why = Disagreement(*node, entry, result);
    if (!why.empty()) {
        WriteLog(log, "the built-in function " + entry.name + " stays unbound: " + why);
        return false;
    }
    node->m_nBuiltin = entry.number;
    node->m_pfnBuiltin = entry.implementation;
    node->m_pResultType = result;
    // The function's own type record, as built-ins have it: no size, no cells.
    if (CRuntimeType* type = node->m_pType; type && type->m_nForm == tfFunction && type->m_pOwner == node) {
        type->m_nSize = 0;
        type->m_nCells = 0;
    }
    return true;
}

void SetBuiltinTickClock(IClock* clock) { g_tickClock.store(clock, std::memory_order_release); }

}  // namespace plc
