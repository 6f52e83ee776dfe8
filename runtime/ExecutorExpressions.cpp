// Expressions: the operator levels from OR down to the primaries, with the
// runtime's type rules; how a variable's cells are found, through array
// indexes and member selection; and the conversions of assignment.
//
// Every level leaves exactly one cell, its value, on top of the value stack
// and gives the value's type; where the rules give no value (a primary that
// is none, a literal of no known type) that cell holds 0 and the type is the
// error type, so a faulty operand never takes a cell that is not its own.

#include <cstring>

#include "runtime/ExecutorDetail.h"
#include "runtime/ObjectFileLoader.h"

namespace plc {

using namespace exec;

// ---------------------------------------------------------------------------
// Cells and the value stack

ValueCell* CExecutor::CellAt(uint32_t address) {
    switch (HandleArea(address)) {
    case CellArea::Stack:
        return m_stack.Cell(HandleIndex(address));
    case CellArea::Globals:
        return m_pGlobals ? m_pGlobals->Cell(HandleIndex(address)) : nullptr;
    default:
        return nullptr;
    }
}

ValueCell& CExecutor::Top() {
    ValueCell* top = m_stack.TopCell();
    return top ? *top : m_scratch;
}

void CExecutor::PushInt(int32_t value) {
    if (!m_stack.PushInt(value)) AbortCycle(reNone);  // 76 is the stack's own report
}

void CExecutor::PushDouble(double value) {
    PushInt(0);
    Top().SetDouble(value);
}

const CRuntimeType* CExecutor::PushNone() {
    PushInt(0);
    return CRuntimeType::ErrorType();
}

const CRuntimeNode* CExecutor::ReadNode() {
    const int32_t id = m_reader.ReadWord();
    if (m_reader.HasRunOut() || !m_pProject) return nullptr;
    return m_pProject->GetNodeById(id);
}

const CRuntimeType* CExecutor::BasicTypeRecord(BasicType basic) const {
    return OrError(m_basicTypes[static_cast<size_t>(basic)]);
}

void CExecutor::PrepareTypes() {
    const CRuntimeTable* types = m_pProject ? m_pProject->GetSymbolTable(CObjectFileLoader::slotTypes) : nullptr;
    for (int32_t slot = 0; slot < kBasicTypeSlots; ++slot)
        m_basicTypes[static_cast<size_t>(slot)] = types ? types->BasicTypeRecord(static_cast<BasicType>(slot)) : nullptr;
    m_bTypesReady = true;
}

// ---------------------------------------------------------------------------
// Operator levels

const CRuntimeType* CExecutor::EvalExpression() {
    const CRuntimeType* type = EvalXor();
    while (m_nCode == tcOR) {
        Advance();
        EvalXor();
        const int32_t right = Top().GetInt();
        m_stack.Pop();
        ValueCell& left = Top();
        left.SetInt(left.GetInt() != 0 || right != 0 ? 1 : 0);
        type = type->Resolved();
    }
    return type;
}

const CRuntimeType* CExecutor::EvalXor() {
    const CRuntimeType* type = EvalAnd();
    while (m_nCode == tcXOR) {
        Advance();
        EvalAnd();
        const int32_t right = Top().GetInt();
        m_stack.Pop();
        ValueCell& left = Top();
        left.SetInt(left.GetInt() != right ? 1 : 0);
        type = type->Resolved();
    }
    return type;
}

const CRuntimeType* CExecutor::EvalAnd() {
    const CRuntimeType* type = EvalComparison();
    while (m_nCode == tcAND) {
        Advance();
        EvalComparison();
        const int32_t right = Top().GetInt();
        m_stack.Pop();
        ValueCell& left = Top();
        left.SetInt(left.GetInt() != 0 && right != 0 ? 1 : 0);
        type = type->Resolved();
    }
    return type;
}

namespace {

bool IsComparison(int32_t code) { return code >= tcLT && code <= tcEQ; }

template <class T>
bool Compare(int32_t op, T a, T b) {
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

}  // namespace

// Integers compare as signed integers; with a REAL operand the doubles
// compare; TIME against anything but REAL compares whole milliseconds, in
// 64 bits so that times of 2^31 ms and more compare right.
const CRuntimeType* CExecutor::EvalComparison() {
    const CRuntimeType* type = EvalAdditive();
    while (IsComparison(m_nCode)) {
        const int32_t op = m_nCode;
        Advance();
        const CRuntimeType* rightType = EvalAdditive();
        ValueCell& right = Top();
        m_stack.Pop();
        ValueCell& left = Top();
        const BasicType lb = type->Basic();
        const BasicType rb = rightType->Basic();
        bool result;
        if (!HoldsDouble(lb) && !HoldsDouble(rb)) {
            result = Compare(op, left.GetInt(), right.GetInt());
        } else {
            ToDoubles(left, type, right, rightType);
            if (lb == btREAL || rb == btREAL)
                result = Compare(op, left.GetDouble(), right.GetDouble());
            else
                result = Compare(op, SaturateToInt64(left.GetDouble()), SaturateToInt64(right.GetDouble()));
        }
        left.SetInt(result ? 1 : 0);
        type = BasicTypeRecord(btBOOL);
    }
    return type;
}

const CRuntimeType* CExecutor::EvalAdditive() {
    int32_t sign = NO_TOKEN;
    if (m_nCode == PLUS || m_nCode == MINUS) {
        sign = m_nCode;
        Advance();
    }
    const CRuntimeType* type = EvalMultiplicative();
    if (sign == MINUS) {
        ValueCell& value = Top();
        if (HoldsDouble(type->Basic())) value.SetDouble(-value.GetDouble());
        else value.SetInt(WrapNeg(value.GetInt()));
    }
    while (m_nCode == PLUS || m_nCode == MINUS) {
        const bool add = m_nCode == PLUS;
        Advance();
        const CRuntimeType* rightType = EvalMultiplicative();
        ValueCell& right = Top();
        m_stack.Pop();
        ValueCell& left = Top();
        const BasicType lb = type->Basic();
        const BasicType rb = rightType->Basic();
        if (IsIntegerType(lb) && IsIntegerType(rb)) {
            left.SetInt(add ? WrapAdd(left.GetInt(), right.GetInt()) : WrapSub(left.GetInt(), right.GetInt()));
            type = BasicTypeRecord(btDINT);
        } else if (lb == btREAL || rb == btREAL) {
            ToDoubles(left, type, right, rightType);
            left.SetDouble(add ? left.GetDouble() + right.GetDouble() : left.GetDouble() - right.GetDouble());
            type = BasicTypeRecord(btREAL);
        } else if (lb == btTIME && rb == btTIME) {
            left.SetDouble(add ? left.GetDouble() + right.GetDouble() : left.GetDouble() - right.GetDouble());
            type = BasicTypeRecord(btTIME);
        } else {
            ReportError(reNoConversion);  // the left value stays the result
        }
    }
    return type;
}

const CRuntimeType* CExecutor::EvalMultiplicative() {
    const CRuntimeType* type = EvalPrimary();
    for (;;) {
        const int32_t op = m_nCode;
        if (op != STAR && op != SLASH && op != tcMUL_INT1 && op != tcMUL_INT2) return type;
        Advance();
        const CRuntimeType* rightType = EvalPrimary();
        ValueCell& right = Top();
        m_stack.Pop();
        ValueCell& left = Top();
        const BasicType lb = type->Basic();
        const BasicType rb = rightType->Basic();
        switch (op) {
        case STAR:
            if (lb == btREAL || rb == btREAL) {
                ToDoubles(left, type, right, rightType);
                left.SetDouble(left.GetDouble() * right.GetDouble());
                type = BasicTypeRecord(btREAL);
            } else if (((lb == btINT && (rb == btINT || rb == btDINT)) || lb == btDINT ||
                        type->Resolved()->m_nForm == tfEnumeration) &&
                       rb != btTIME) {
                // A TIME factor holds a double, which no integer product takes.
                left.SetInt(WrapMul(left.GetInt(), right.GetInt()));
                type = BasicTypeRecord(btINT);
            } else {
                ReportError(reNoConversion);
            }
            break;
        case SLASH:
            ToDoubles(left, type, right, rightType);
            if (right.GetDouble() == 0.0) ReportError(reDivideByZero);
            else left.SetDouble(left.GetDouble() / right.GetDouble());
            type = BasicTypeRecord(btREAL);
            break;
        default: {
            // The integer quotient (85) and remainder (86): truncated toward
            // zero, the remainder with the dividend's sign. The most negative
            // integer by -1 gives itself and 0 instead of trapping.
            const int32_t a = IntValue(left, type);
            const int32_t b = IntValue(right, rightType);
            if (b == 0) {
                ReportError(reDivideByZero);
                left.SetInt(a);
            } else if (b == -1) {
                left.SetInt(op == tcMUL_INT1 ? WrapNeg(a) : 0);
            } else {
                left.SetInt(op == tcMUL_INT1 ? a / b : a % b);
            }
            type = BasicTypeRecord(btINT);
            break;
        }
        }
    }
}

const CRuntimeType* CExecutor::EvalPrimary() {
    NestingGuard guard(*this);
    if (!guard) return PushNone();
    switch (m_nCode) {
    case IDENTIFIER: {
        const CRuntimeNode* node = ReadNode();
        if (node && node->m_nKind == nkConstant) return EvalConstant(*node);
        if (node && node->m_nKind == nkFunction) return CallFunction(*node);
        if (node && node->IsVariable()) return EvalVariable(*node, vmValue);
        Advance();
        return PushNone();
    }
    case NUMBER:
        return EvalLiteral();
    case LPAREN: {
        Advance();
        const CRuntimeType* type = EvalExpression();
        if (m_nCode == RPAREN) Advance();
        return type;
    }
    case tcNOT: {
        Advance();
        const CRuntimeType* type = EvalPrimary();
        ValueCell& value = Top();
        value.SetInt(value.GetInt() != 1 ? 1 : 0);
        return type;
    }
    default:
        return PushNone();  // nothing consumed
    }
}

// A literal's constant node: integers push their word as INT, bit strings as
// DWORD, REAL and TIME their double through float precision.
const CRuntimeType* CExecutor::EvalLiteral() {
    const CRuntimeNode* node = ReadNode();
    const CRuntimeType* type = TypeOf(node);
    const BasicType basic = type->Basic();
    if (IsIntegerType(basic)) {
        PushInt(node->Value());
        type = BasicTypeRecord(btINT);
    } else if (basic == btBYTE || basic == btWORD || basic == btDWORD) {
        PushInt(node->Value());
        type = BasicTypeRecord(btDWORD);
    } else if (HoldsDouble(basic)) {
        PushDouble(ThroughFloat(node->m_value.AsDouble()));
        type = BasicTypeRecord(basic);
    } else {
        ReportError(reNoConversion);
        type = PushNone();
    }
    Advance();
    return type;
}

// TRUE and FALSE push their value word; a constant of REAL type would push its
// double through float precision.
const CRuntimeType* CExecutor::EvalConstant(const CRuntimeNode& constant) {
    const CRuntimeType* type = TypeOf(&constant);
    if (HoldsDouble(type->Basic())) PushDouble(ThroughFloat(constant.m_value.AsDouble()));
    else PushInt(constant.Value());
    Advance();
    return type;
}

void CExecutor::ToDoubles(ValueCell& left, const CRuntimeType* leftType, ValueCell& right,
                          const CRuntimeType* rightType) {
    if (!HoldsDouble(leftType->Basic())) left.SetDouble(static_cast<double>(left.GetInt()));
    if (!HoldsDouble(rightType->Basic())) right.SetDouble(static_cast<double>(right.GetInt()));
}

// ---------------------------------------------------------------------------
// Variables

// The first cell of a variable: an instance's variables lie from the frame's
// instance data, the globals from the global stack's frame base, everything
// else (function inputs, locals and result, temporaries) from the current
// frame base. The null handle when the variable's cells would not lie wholly
// inside their area.
uint32_t CExecutor::VariableAddress(const CRuntimeNode& node) {
    const int32_t offset = node.CellOffset();
    if (offset < 0) return kNullHandle;
    uint32_t base;
    switch (node.m_nKind) {
    case nkInput:
    case nkLocal:
    case nkOutput:
        base = m_nInstanceData;
        break;
    case nkGlobal:
    case nkExternal:
        base = m_pGlobals ? m_pGlobals->HandleOf(m_pGlobals->GetFrame()) : kNullHandle;
        break;
    default:
        base = m_stack.HandleOf(m_stack.GetFrame());
        break;
    }
    const int32_t cells = node.Cells();
    return OffsetHandle(base, offset, cells > 0 ? cells : 1);
}

const CRuntimeType* CExecutor::EvalVariable(const CRuntimeNode& node, int mode) {
    PushInt(static_cast<int32_t>(VariableAddress(node)));
    Advance();
    const CRuntimeType* type = TypeOf(&node);
    for (;;) {
        if (m_nCode == LBRACKET) type = IndexArray(type);
        else if (m_nCode == PERIOD) type = SelectMember(type);
        else break;
    }
    if (mode == vmValue) {
        const int32_t form = type->Resolved()->m_nForm;
        if (form == tfScalar || form == tfEnumeration) {
            ValueCell& top = Top();
            const ValueCell* cell = CellAt(top.GetHandle());
            if (cell) top = *cell;
            else top.Clear();
        }
    }
    return type;
}

// Each index moves the address by its distance from the low bound times the
// element's cells, so arrays of structures and the inner dimensions of a
// multi-dimensional array address their own cells. An index outside the
// bounds reports 75 and is taken as the nearest bound: no access leaves the
// array.
const CRuntimeType* CExecutor::IndexArray(const CRuntimeType* type) {
    const CRuntimeType* array = type->Resolved();
    for (;;) {
        Advance();
        const CRuntimeType* indexType = EvalExpression();
        int64_t index = IntValue(Top(), indexType);
        m_stack.Pop();
        ValueCell& address = Top();
        if (array->m_nForm == tfArray && array->m_pElementType) {
            if (index < array->m_nLow || index > array->m_nHigh) {
                ReportError(reValueRange);
                index = index < array->m_nLow ? array->m_nLow : array->m_nHigh;
            }
            const CRuntimeType* element = array->m_pElementType;
            const int64_t stride = element->m_nCells;
            address.SetHandle(OffsetHandle(address.GetHandle(), (index - array->m_nLow) * stride,
                                           stride > 0 ? stride : 1));
            array = element->Resolved();
            type = element;
        } else {
            // More indexes than dimensions: nothing is addressed.
            address.SetHandle(kNullHandle);
            type = array = CRuntimeType::ErrorType();
        }
        if (m_nCode != COMMA) break;
    }
    if (m_nCode == RBRACKET) Advance();
    return type;
}

// A member of a structure or instance, found by its cell offset inside the
// cells of the type reached; a member of an array that has not been indexed
// is its first element's.
const CRuntimeType* CExecutor::SelectMember(const CRuntimeType* type) {
    Advance();
    const CRuntimeNode* member = m_nCode == IDENTIFIER ? ReadNode() : nullptr;
    const CRuntimeType* container = type->Resolved();
    if (container->m_nForm == tfArray && container->m_pElementType) container = container->m_pElementType->Resolved();
    ValueCell& address = Top();
    const bool fits = member && (container->m_nForm == tfStructure || container->m_nForm == tfPou) &&
                      member->CellOffset() >= 0 &&
                      int64_t{member->CellOffset()} + (member->Cells() > 0 ? member->Cells() : 1) <=
                          int64_t{container->m_nCells};
    if (fits) {
        address.SetHandle(OffsetHandle(address.GetHandle(), member->CellOffset()));
    } else {
        address.SetHandle(kNullHandle);
        member = nullptr;
    }
    Advance();
    return TypeOf(member);
}

// ---------------------------------------------------------------------------
// Stores

namespace {

// Stores an integer; cmp is what the old value is compared with to decide
// whether the store changed it.
void StoreInt(ValueCell& cell, int32_t value, int32_t cmp) {
    if (cell.GetInt() != cmp) cell.m_flag = 1;
    cell.SetInt(value);
}

void StoreDouble(ValueCell& cell, double value) {
    ValueCell stored = cell;
    stored.SetDouble(value);
    if (std::memcmp(stored.m_value, cell.m_value, sizeof cell.m_value) != 0) cell.m_flag = 1;
    cell.SetDouble(value);
}

// The groups of source types that the table of conversions names.
enum class SourceGroup { Integer, Dint, Real, Time, Other };

SourceGroup GroupOf(const CRuntimeType* source) {
    switch (source->m_nBasic) {
    case btINT:
    case btSINT:
    case btBYTE:
    case btWORD:
    case btDWORD:
    case btBOOL:
        return SourceGroup::Integer;
    case btDINT:
        return SourceGroup::Dint;
    case btREAL:
        return SourceGroup::Real;
    case btTIME:
        return SourceGroup::Time;
    default:
        return SourceGroup::Other;
    }
}

}  // namespace

void CExecutor::Store(const CRuntimeType* target, uint32_t address, const CRuntimeType* source,
                      const ValueCell& value) {
    const CRuntimeType* d = OrError(target)->Resolved();
    const CRuntimeType* s = OrError(source)->Resolved();
    if (d->m_nForm == tfArray) {
        StoreArray(d, address, s, value);
        return;
    }
    const SourceGroup group = GroupOf(s);
    BasicType basic = d->m_nBasic;
    if (basic == btNone && d->m_nForm == tfEnumeration) basic = btINT;  // stored as an integer
    bool accepted;
    switch (basic) {
    case btTIME:
        accepted = group == SourceGroup::Time;
        break;
    case btBOOL:
    case btREAL:
    case btINT:
    case btDINT:
    case btSINT:
    case btBYTE:
    case btWORD:
    case btDWORD:
        accepted = group == SourceGroup::Integer || group == SourceGroup::Dint || group == SourceGroup::Real;
        break;
    default:
        accepted = false;  // structures, instances and anything else
        break;
    }
    if (!accepted) {
        ReportError(reStoreTypes);
        return;
    }
    const ValueCell copy = value;  // the source may be the target cell itself
    ValueCell* cell = CellAt(address);
    if (!cell) return;
    const int32_t integer = copy.GetInt();
    const double real = copy.GetDouble();
    switch (basic) {
    case btBOOL:
        // The change is judged against the source's integer (a REAL source
        // cut toward zero), not against the 0 or 1 that a DINT or REAL gives.
        if (group == SourceGroup::Integer) StoreInt(*cell, integer, integer);
        else if (group == SourceGroup::Dint) StoreInt(*cell, integer != 0 ? 1 : 0, integer);
        else StoreInt(*cell, real != 0.0 ? 1 : 0, SaturateToInt32(real));
        break;
    case btREAL:
        StoreDouble(*cell, group == SourceGroup::Real ? real : static_cast<double>(integer));
        break;
    case btTIME:
        StoreDouble(*cell, real);
        break;
    default: {
        // A REAL that the 32 bits cannot hold saturates; NaN stores 0.
        const int32_t stored = group == SourceGroup::Real ? SaturateToInt32(real) : integer;
        StoreInt(*cell, stored, stored);
        break;
    }
    }
}

void CExecutor::StoreResult(const CRuntimeType* target, uint32_t address, const CRuntimeType* source,
                            const ValueCell& value) {
    Store(target, address, source, value);
}

// An array takes every cell, value and flag, of an array of as many cells
// whose address the source holds; any other source reports 79.
void CExecutor::StoreArray(const CRuntimeType* target, uint32_t address, const CRuntimeType* source,
                           const ValueCell& value) {
    const int64_t cells = target->m_nCells;
    if (source->m_nForm != tfArray || source->m_nCells != cells || cells <= 0) {
        ReportError(reStoreTypes);
        return;
    }
    const uint32_t to = OffsetHandle(address, 0, cells);
    const uint32_t from = OffsetHandle(value.GetHandle(), 0, cells);
    ValueCell* dest = CellAt(to);
    const ValueCell* src = CellAt(from);
    if (!dest || !src) return;
    std::memmove(static_cast<void*>(dest), static_cast<const void*>(src), static_cast<size_t>(cells) * sizeof(ValueCell));
}

}  // namespace plc
