// Expressions: the operator levels from OR down to the primaries, with the
// runtime's type rules; how a variable's cells are found, through array
// indexes and member selection; and the conversions of assignment.
//
// An expression's value is an operand: the eight value bytes of a cell and
// the value's type. The evaluator keeps operands in registers while it
// combines them; EvalExpression pushes the result as a cell for the callers
// that want it on the value stack (arguments). Where the rules give no value
// (a primary that is none, a literal of no known type) the operand is 0 of
// the error type, so a faulty operand never takes another one's place.

#include <array>
#include <cstring>

#include "runtime/exec/ExecutorDetail.h"

namespace plc {

using namespace exec;

// ---------------------------------------------------------------------------
// Operands and the value stack

const CRuntimeType* CExecutor::PushNone() {
    PushInt(0);
    return CRuntimeType::ErrorType();
}

void CExecutor::PushOperand(const Operand& operand) {
    ValueCell* cell = m_stack.PushCell();
    if (!cell) return AbortCycle(reNone);  // 76 is the stack's own report
    std::memcpy(cell->m_value, &operand.bits, sizeof cell->m_value);
    cell->m_flag = 0;
}

CExecutor::Operand CExecutor::PopOperand(const CRuntimeType* type) {
    const Operand operand = FromCell(Top(), type);
    m_stack.Pop();
    return operand;
}

void CExecutor::PrepareTypes() {
    const CRuntimeTable* types = m_pProject ? m_pProject->GetSymbolTable(CObjectFileLoader::slotTypes) : nullptr;
    for (int32_t slot = 0; slot < kBasicTypeSlots; ++slot)
        m_basicTypes[static_cast<size_t>(slot)] =
            OrError(types ? types->BasicTypeRecord(static_cast<BasicType>(slot)) : nullptr);
    PrepareNodeInfo();
    m_bTypesReady = true;
    TranslateProject();
}

// The node table: scalar variables with their cell offset and span, and the
// literals whose value EvalLiteral gives without a report; every other node
// only named.
void CExecutor::PrepareNodeInfo() {
    m_nodeInfo.clear();
    const int32_t count = m_pProject ? m_pProject->NodeCount() : 0;
    if (count <= 0 || count > kMaxNodeInfo) return;
    m_nodeInfo.resize(static_cast<size_t>(count));
    for (int32_t id = 0; id < count; ++id) {
        NodeInfo& info = m_nodeInfo[static_cast<size_t>(id)];
        const CRuntimeNode* node = m_pProject->GetNodeById(id);
        info.node = node;
        if (!node) continue;
        const CRuntimeType* type = TypeOf(node);
        if (IsVariable(*node)) {
            const int32_t form = type->Resolved()->m_nForm;
            const int32_t cells = CellsOf(*node) > 0 ? CellsOf(*node) : 1;
            if ((form != tfScalar && form != tfEnumeration) || CellOffsetOf(*node) < 0 || cells > UINT16_MAX) continue;
            info.role = roScalar;
            info.type = type;
            info.offset = CellOffsetOf(*node);
            info.span = static_cast<uint16_t>(cells);
            info.base = AreaOfKind(node->m_nKind);
            continue;
        }
        const BasicType basic = type->Basic();
        Operand value;
        if (IsIntegerType(basic))
            value = IntOperand(LowWord(node->m_value), BasicTypeRecord(btINT));
        else if (basic == btBYTE || basic == btWORD || basic == btDWORD)
            value = IntOperand(LowWord(node->m_value), BasicTypeRecord(btDWORD));
        else if (HoldsDouble(basic))
            value = DoubleOperand(ThroughFloat(node->m_value.AsDouble()), BasicTypeRecord(basic));
        else
            continue;
        info.role = roLiteral;
        info.type = value.type;
        info.bits = value.bits;
    }
}

// ---------------------------------------------------------------------------
// Operator levels

namespace {

// The levels of the binary operators, lowest first: OR, XOR, AND, the
// comparisons, the additive and the multiplicative operators; 0 for every
// code that is none.
enum Level : int {
    lvNone = 0,
    lvOr,
    lvXor,
    lvAnd,
    lvComparison,
    lvAdditive,
    lvMultiplicative,
    lvPrimary,
};

constexpr std::array<uint8_t, 128> MakeLevels() {
    std::array<uint8_t, 128> levels{};
    levels[tcOR] = lvOr;
    levels[tcXOR] = lvXor;
    levels[tcAND] = lvAnd;
    for (int code = tcLT; code <= tcEQ; ++code) levels[static_cast<size_t>(code)] = lvComparison;
    levels[PLUS] = levels[MINUS] = lvAdditive;
    levels[STAR] = levels[SLASH] = levels[tcMUL_INT1] = levels[tcMUL_INT2] = lvMultiplicative;
    return levels;
}
constexpr std::array<uint8_t, 128> kLevels = MakeLevels();

inline int LevelOf(int32_t code) {
    return static_cast<uint32_t>(code) < kLevels.size() ? int{kLevels[static_cast<size_t>(code)]} : int{lvNone};
}


}  // namespace

const CRuntimeType* CExecutor::EvalExpression() {
    const Operand value = EvalValue();
    PushOperand(value);
    return value.type;
}


// Every level evaluates its left operand with the next higher level and then,
// while the current code is one of its operators, its right operand the same
// way, and combines the two: left to right within a level. The levels are
// climbed in one loop rather than one call per level, which gives the same
// order of evaluation. A sign is taken only where an additive expression
// starts; it applies to the first term.
// Inline into its two callers: one call less per operand.
[[gnu::always_inline]] inline CExecutor::Operand CExecutor::EvalLevel(int level) {
    Operand left;
    if (level <= lvAdditive && (m_nCode == PLUS || m_nCode == MINUS)) {
        const bool negate = m_nCode == MINUS;
        Advance();
        left = EvalPrimary();
        if (LevelOf(m_nCode) >= lvMultiplicative) left = EvalOperators(left, lvMultiplicative);
        if (negate) {
            if (HoldsDouble(left.type->Basic())) left = DoubleOperand(-DoubleOf(left), left.type);
            else left = IntOperand(WrapNeg(IntOf(left)), left.type);
        }
    } else {
        left = EvalPrimary();
    }
    return LevelOf(m_nCode) < level ? left : EvalOperators(left, level);
}

CExecutor::Operand CExecutor::EvalValue() { return EvalLevel(lvOr); }

// Applies the operators of level and above to left.
CExecutor::Operand CExecutor::EvalOperators(Operand left, int level) {
    for (;;) {
        const int opLevel = LevelOf(m_nCode);
        if (opLevel < level) return left;  // no operator, or one of a lower level
        const int32_t op = m_nCode;
        Operand right;
        int32_t code;
        int32_t id;
        int32_t next;
        const NodeInfo* plain = nullptr;
        // A right operand that is a scalar without selectors or a literal of
        // the node table: the three words read with one move of the cursor.
        if (m_pProject && m_reader.PeekThree(code, id, next) && (code == IDENTIFIER || code == NUMBER) &&
            static_cast<uint32_t>(id) < m_nodeInfo.size()) {
            plain = &m_nodeInfo[static_cast<size_t>(id)];
            if (code == IDENTIFIER ? plain->role != roScalar || next == LBRACKET || next == PERIOD
                                   : plain->role != roLiteral)
                plain = nullptr;
        }
        if (plain) {
            m_reader.SkipThree();
            if (code == IDENTIFIER) {
                const ValueCell* cell = ScalarCell(*plain);
                m_nCode = next;
                if (next == tcPOSITION) AdvanceOverMarkers();
                right = cell ? FromCell(*cell, plain->type) : IntOperand(0, plain->type);
            } else {
                m_nCode = next;
                if (next == tcPOSITION) AdvanceOverMarkers();
                right = Operand{plain->bits, plain->type};
            }
            if (LevelOf(m_nCode) >= opLevel + 1) right = EvalOperators(right, opLevel + 1);
        } else {
            Advance();
            right = EvalLevel(opLevel + 1);
        }
        switch (opLevel) {
        case lvOr:
        case lvXor:
        case lvAnd:
            left = CombineLogical(op, left, right);
            break;
        case lvComparison: {
            // Two integers, the common case, here; the rest by the full rules.
            const BasicType lb = left.type->Basic();
            const BasicType rb = right.type->Basic();
            if (!HoldsDouble(lb) && !HoldsDouble(rb))
                left = IntOperand(CompareBy(op, IntOf(left), IntOf(right)) ? 1 : 0, BasicTypeRecord(btBOOL));
            else
                left = CombineComparison(op, left, right);
            break;
        }
        case lvAdditive: {
            const BasicType lb = left.type->Basic();
            const BasicType rb = right.type->Basic();
            if (IsIntegerType(lb) && IsIntegerType(rb))
                left = IntOperand(op == PLUS ? WrapAdd(IntOf(left), IntOf(right)) : WrapSub(IntOf(left), IntOf(right)),
                                  BasicTypeRecord(btDINT));
            else
                left = CombineAdditive(op, left, right);
            break;
        }
        default:
            left = CombineMultiplicative(op, left, right);
            break;
        }
    }
}

// OR, XOR and AND are logical on the 32-bit integers, not bitwise: OR and
// AND test for non-zero, XOR whether the two integers differ. The result has
// the first operand's type.
CExecutor::Operand CExecutor::CombineLogical(int32_t op, const Operand& left, const Operand& right) {
    const int32_t a = IntOf(left);
    const int32_t b = IntOf(right);
    bool result;
    if (op == tcOR) result = a != 0 || b != 0;
    else if (op == tcXOR) result = a != b;
    else result = a != 0 && b != 0;
    return IntOperand(result ? 1 : 0, left.type->Resolved());
}

// Integers compare as signed integers; with a REAL operand the doubles
// compare; TIME against anything but REAL compares whole milliseconds, in
// 64 bits so that times of 2^31 ms and more compare right.
CExecutor::Operand CExecutor::CombineComparison(int32_t op, Operand& left, Operand& right) {
    const BasicType lb = left.type->Basic();
    const BasicType rb = right.type->Basic();
    bool result;
    if (!HoldsDouble(lb) && !HoldsDouble(rb)) {
        result = CompareBy(op, IntOf(left), IntOf(right));
    } else {
        ToDoubles(left, right);
        if (lb == btREAL || rb == btREAL)
            result = CompareBy(op, DoubleOf(left), DoubleOf(right));
        else
            result = CompareBy(op, SaturateToInt64(DoubleOf(left)), SaturateToInt64(DoubleOf(right)));
    }
    return IntOperand(result ? 1 : 0, BasicTypeRecord(btBOOL));
}

// Two integers add as 32-bit integers (wrapping) to a DINT; with a REAL
// operand the doubles add to a REAL; two TIMEs add to a TIME; anything else
// reports 80 and keeps the left value.
CExecutor::Operand CExecutor::CombineAdditive(int32_t op, Operand& left, Operand& right) {
    const bool add = op == PLUS;
    const BasicType lb = left.type->Basic();
    const BasicType rb = right.type->Basic();
    if (IsIntegerType(lb) && IsIntegerType(rb))
        return IntOperand(add ? WrapAdd(IntOf(left), IntOf(right)) : WrapSub(IntOf(left), IntOf(right)),
                          BasicTypeRecord(btDINT));
    if (lb == btREAL || rb == btREAL) {
        ToDoubles(left, right);
        return DoubleOperand(add ? DoubleOf(left) + DoubleOf(right) : DoubleOf(left) - DoubleOf(right),
                             BasicTypeRecord(btREAL));
    }
    if (lb == btTIME && rb == btTIME)
        return DoubleOperand(add ? DoubleOf(left) + DoubleOf(right) : DoubleOf(left) - DoubleOf(right),
                             BasicTypeRecord(btTIME));
    ReportError(reNoConversion);
    return left;
}

CExecutor::Operand CExecutor::CombineMultiplicative(int32_t op, Operand& left, Operand& right) {
    const BasicType lb = left.type->Basic();
    const BasicType rb = right.type->Basic();
    switch (op) {
    case STAR:
        if (lb == btREAL || rb == btREAL) {
            ToDoubles(left, right);
            return DoubleOperand(DoubleOf(left) * DoubleOf(right), BasicTypeRecord(btREAL));
        }
        // INT by INT or DINT, DINT or BOOL by anything but a TIME (which
        // holds a double): the 32-bit product, an INT.
        if (((lb == btINT && (rb == btINT || rb == btDINT)) || lb == btDINT ||
             left.type->Resolved()->m_nForm == tfEnumeration) &&
            rb != btTIME)
            return IntOperand(WrapMul(IntOf(left), IntOf(right)), BasicTypeRecord(btINT));
        ReportError(reNoConversion);
        return left;
    case SLASH:
        // Always REAL, also for two integers (7 / 2 gives 3.5).
        ToDoubles(left, right);
        left.type = BasicTypeRecord(btREAL);
        if (DoubleOf(right) == 0.0) {
            ReportError(reDivideByZero);
            return left;
        }
        return DoubleOperand(DoubleOf(left) / DoubleOf(right), left.type);
    default: {
        // The integer quotient (85) and remainder (86): truncated toward
        // zero, the remainder with the dividend's sign. The most negative
        // integer by -1 gives itself and 0 instead of trapping.
        const int32_t a = IntValueOf(left);
        const int32_t b = IntValueOf(right);
        const CRuntimeType* type = BasicTypeRecord(btINT);
        if (b == 0) {
            ReportError(reDivideByZero);
            return IntOperand(a, type);
        }
        if (b == -1) return IntOperand(op == tcMUL_INT1 ? WrapNeg(a) : 0, type);
        return IntOperand(op == tcMUL_INT1 ? a / b : a % b, type);
    }
    }
}

// Every operand that is not REAL or TIME becomes a double of its integer.
void CExecutor::ToDoubles(Operand& left, Operand& right) {
    if (!HoldsDouble(left.type->Basic())) left.bits = DoubleOperand(IntOf(left), left.type).bits;
    if (!HoldsDouble(right.type->Basic())) right.bits = DoubleOperand(IntOf(right), right.type).bits;
}

// ---------------------------------------------------------------------------
// Primaries

// A primary: a variable, a literal, TRUE or FALSE, a function call, an
// expression in parentheses or NOT and a primary. Anything else gives 0 of
// the error type and consumes nothing. The nesting is counted where a
// primary holds another expression.
CExecutor::Operand CExecutor::EvalPrimary() {
    if (m_nCode == IDENTIFIER) {
        // A scalar of the node table without selectors: its id and the code
        // after it read with one move of the cursor.
        int32_t id;
        int32_t next;
        if (m_pProject && m_reader.PeekTwo(id, next) && static_cast<uint32_t>(id) < m_nodeInfo.size() && next != LBRACKET &&
            next != PERIOD) {
            const NodeInfo& scalar = m_nodeInfo[static_cast<size_t>(id)];
            if (scalar.role == roScalar) {
                m_reader.SkipTwo();
                const ValueCell* cell = ScalarCell(scalar);
                m_nCode = next;
                if (next == tcPOSITION) AdvanceOverMarkers();
                return cell ? FromCell(*cell, scalar.type) : IntOperand(0, scalar.type);
            }
        }
        const NodeInfo* info;
        const CRuntimeNode* node = ReadNodeInfo(info);
        if (info && info->role == roScalar) {
            const ValueCell* cell = ScalarCell(*info);
            Advance();
            if (m_nCode != LBRACKET && m_nCode != PERIOD)
                return cell ? FromCell(*cell, info->type) : IntOperand(0, info->type);
            uint32_t address = VariableAddress(*node);
            const CRuntimeType* type = ApplySelectors(info->type, address);
            cell = CellAt(address);
            return cell ? FromCell(*cell, type) : IntOperand(0, type);
        }
        if (node && IsVariable(*node)) {
            // A scalar without selectors, the common case, here; everything
            // else as EvalVariable finds it.
            const CRuntimeType* type = TypeOf(node);
            const int32_t form = type->Resolved()->m_nForm;
            if (form != tfScalar && form != tfEnumeration) return EvalVariable(*node, vmValue);
            const ValueCell* cell = VariableCell(*node);
            Advance();
            if (m_nCode != LBRACKET && m_nCode != PERIOD) return cell ? FromCell(*cell, type) : IntOperand(0, type);
            // Selectors after a scalar address nothing (ApplySelectors says so).
            uint32_t address = VariableAddress(*node);
            type = ApplySelectors(type, address);
            cell = CellAt(address);
            return cell ? FromCell(*cell, type) : IntOperand(0, type);
        }
        return EvalOtherName(node);
    }
    if (m_nCode == NUMBER) return EvalLiteral();
    return EvalNested();
}

CExecutor::Operand CExecutor::EvalOtherName(const CRuntimeNode* node) {
    if (node && node->m_nKind == nkConstant) return EvalConstant(*node);
    if (node && node->m_nKind == nkFunction) {
        NestingGuard guard(*this);
        if (!guard) return NoOperand();
        const CRuntimeType* type = CallFunction(*node);
        return PopOperand(type);
    }
    Advance();
    return NoOperand();
}

CExecutor::Operand CExecutor::EvalNested() {
    if (m_nCode != LPAREN && m_nCode != tcNOT) return NoOperand();  // nothing consumed
    NestingGuard guard(*this);
    if (!guard) return NoOperand();
    if (m_nCode == LPAREN) {
        Advance();
        const Operand value = EvalValue();
        if (m_nCode == RPAREN) Advance();
        return value;
    }
    Advance();
    const Operand value = EvalPrimary();
    return IntOperand(IntOf(value) != 1 ? 1 : 0, value.type);  // NOT 2 gives 1
}

// A literal's constant node: integers give their word as INT, bit strings as
// DWORD, REAL and TIME their double through float precision; any other type
// reports 80.
CExecutor::Operand CExecutor::EvalLiteral() {
    // A literal of the node table: its id and the code after it with one
    // move of the cursor.
    int32_t id;
    int32_t next;
    if (m_pProject && m_reader.PeekTwo(id, next) && static_cast<uint32_t>(id) < m_nodeInfo.size()) {
        const NodeInfo& literal = m_nodeInfo[static_cast<size_t>(id)];
        if (literal.role == roLiteral) {
            m_reader.SkipTwo();
            m_nCode = next;
            if (next == tcPOSITION) AdvanceOverMarkers();
            return Operand{literal.bits, literal.type};
        }
    }
    const NodeInfo* info;
    const CRuntimeNode* node = ReadNodeInfo(info);
    if (info && info->role == roLiteral) {
        const Operand value{info->bits, info->type};
        Advance();
        return value;
    }
    const BasicType basic = TypeOf(node)->Basic();
    Operand value;
    if (IsIntegerType(basic)) {
        value = IntOperand(LowWord(node->m_value), BasicTypeRecord(btINT));
    } else if (basic == btBYTE || basic == btWORD || basic == btDWORD) {
        value = IntOperand(LowWord(node->m_value), BasicTypeRecord(btDWORD));
    } else if (HoldsDouble(basic)) {
        value = DoubleOperand(ThroughFloat(node->m_value.AsDouble()), BasicTypeRecord(basic));
    } else {
        ReportError(reNoConversion);
        value = NoOperand();
    }
    Advance();
    return value;
}

// TRUE and FALSE give their value word; a constant of REAL type would give
// its double through float precision.
CExecutor::Operand CExecutor::EvalConstant(const CRuntimeNode& constant) {
    const CRuntimeType* type = TypeOf(&constant);
    Advance();
    if (HoldsDouble(type->Basic())) return DoubleOperand(ThroughFloat(constant.m_value.AsDouble()), type);
    return IntOperand(LowWord(constant.m_value), type);
}

// ---------------------------------------------------------------------------
// Variables

// The variable's address with its indexes and members applied (target and
// address mode, and for arrays, structures and instances), or in value mode
// the value of the scalar reached.
CExecutor::Operand CExecutor::EvalVariable(const CRuntimeNode& node, int mode) {
    const CRuntimeType* type = TypeOf(&node);
    const int32_t form = type->Resolved()->m_nForm;
    if (mode == vmValue && (form == tfScalar || form == tfEnumeration)) {
        const ValueCell* cell = VariableCell(node);
        Advance();
        if (m_nCode != LBRACKET && m_nCode != PERIOD) return cell ? FromCell(*cell, type) : IntOperand(0, type);
        // Selectors after a scalar address nothing (ApplySelectors says so).
        uint32_t address = VariableAddress(node);
        type = ApplySelectors(type, address);
        cell = CellAt(address);
        return cell ? FromCell(*cell, type) : IntOperand(0, type);
    }
    uint32_t address = VariableAddress(node);
    Advance();
    if (m_nCode == LBRACKET || m_nCode == PERIOD) type = ApplySelectors(type, address);
    const int32_t reached = type->Resolved()->m_nForm;
    if (mode == vmValue && (reached == tfScalar || reached == tfEnumeration)) {
        const ValueCell* cell = CellAt(address);
        return cell ? FromCell(*cell, type) : IntOperand(0, type);
    }
    return IntOperand(static_cast<int32_t>(address), type);
}

// The indexes and members that follow a variable, applied to its address;
// gives the type reached.
const CRuntimeType* CExecutor::ApplySelectors(const CRuntimeType* type, uint32_t& address) {
    while (!Unwinding()) {
        if (m_nCode == LBRACKET) type = IndexArray(type, address);
        else if (m_nCode == PERIOD) type = SelectMember(type, address);
        else break;
    }
    return type;
}

// Each index moves the address by its distance from the low bound times the
// element's cells, so arrays of structures and the inner dimensions of a
// multi-dimensional array address their own cells. An index outside the
// bounds reports 75 and is taken as the nearest bound: no access leaves the
// array.
const CRuntimeType* CExecutor::IndexArray(const CRuntimeType* type, uint32_t& address) {
    NestingGuard guard(*this);
    if (!guard) return CRuntimeType::ErrorType();
    const CRuntimeType* array = type->Resolved();
    for (;;) {
        int64_t index;
        if (!EvalPlainIndex(index)) {
            Advance();
            index = IntValueOf(EvalValue());
        }
        if (array->m_nForm == tfArray && array->m_pElementType) {
            if (index < array->m_nLow || index > array->m_nHigh) {
                ReportError(reValueRange);
                index = index < array->m_nLow ? array->m_nLow : array->m_nHigh;
            }
            const CRuntimeType* element = array->m_pElementType;
            const int64_t stride = element->m_nCells;
            address = OffsetHandle(address, (index - array->m_nLow) * stride, stride > 0 ? stride : 1);
            array = element->Resolved();
            type = element;
        } else {
            // More indexes than dimensions: nothing is addressed.
            address = kNullHandle;
            type = array = CRuntimeType::ErrorType();
        }
        if (m_nCode != COMMA) break;
    }
    if (m_nCode == RBRACKET) Advance();
    return type;
}

// The commonest index, a scalar variable or a literal of the node table
// followed by "]", from the cursor after the "[" or ",", taken as Advance
// and EvalValue take it: its value, with the "]" current, the three words
// read with one move of the cursor. False, with nothing read, for every
// other index.
bool CExecutor::EvalPlainIndex(int64_t& index) {
    int32_t code;
    int32_t id;
    int32_t close;
    if (!m_pProject || !m_reader.PeekThree(code, id, close) || close != RBRACKET ||
        (code != IDENTIFIER && code != NUMBER) || static_cast<uint32_t>(id) >= m_nodeInfo.size())
        return false;
    const NodeInfo* info = &m_nodeInfo[static_cast<size_t>(id)];
    const uint8_t wanted = code == IDENTIFIER ? roScalar : roLiteral;
    if (info->role != wanted) return false;
    m_reader.SkipThree();
    Operand value{info->bits, info->type};
    if (wanted == roScalar) {
        const ValueCell* cell = ScalarCell(*info);
        value = cell ? FromCell(*cell, info->type) : IntOperand(0, info->type);
    }
    index = IntValueOf(value);
    m_nCode = RBRACKET;
    return true;
}

// A member of a structure or instance, found by its cell offset inside the
// cells of the type reached; a member of an array that has not been indexed
// is its first element's.
const CRuntimeType* CExecutor::SelectMember(const CRuntimeType* type, uint32_t& address) {
    Advance();
    const CRuntimeNode* member = m_nCode == IDENTIFIER ? ReadNode() : nullptr;
    const CRuntimeType* container = type->Resolved();
    if (container->m_nForm == tfArray && container->m_pElementType) container = container->m_pElementType->Resolved();
    const bool fits = member && (container->m_nForm == tfStructure || container->m_nForm == tfPou) &&
                      CellOffsetOf(*member) >= 0 &&
                      int64_t{CellOffsetOf(*member)} + (CellsOf(*member) > 0 ? CellsOf(*member) : 1) <=
                          int64_t{container->m_nCells};
    if (fits) {
        address = OffsetHandle(address, CellOffsetOf(*member));
    } else {
        address = kNullHandle;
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
inline void StoreInt(ValueCell& cell, int32_t value, int32_t cmp) {
    if (cell.GetInt() != cmp) cell.m_flag = 1;
    cell.SetInt(value);
}

inline void StoreDouble(ValueCell& cell, double value) {
    ValueCell stored = cell;
    stored.SetDouble(value);
    if (std::memcmp(stored.m_value, cell.m_value, sizeof cell.m_value) != 0) cell.m_flag = 1;
    cell.SetDouble(value);
}

// The groups of source types that the table of conversions names.
enum class SourceGroup { Integer, Dint, Real, Time, Other };

inline SourceGroup GroupOf(const CRuntimeType* source) {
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
    StoreOperand(target, address, FromCell(value, OrError(source)));
}

void CExecutor::StoreResult(const CRuntimeType* target, uint32_t address, const CRuntimeType* source,
                            const ValueCell& value) {
    Store(target, address, source, value);
}

// The conversions by the target's type: BOOL takes the integers unchanged and
// a DINT or REAL as 1 or 0; REAL takes any integer as a double; the integer
// and bit-string types take any integer unchanged and a REAL cut toward zero
// (saturating, NaN as 0); TIME takes only TIME; an array only an array of as
// many cells. Everything else reports 79 and stores nothing. A store that
// changes the cell sets its flag.
void CExecutor::StoreOperand(const CRuntimeType* target, uint32_t address, const Operand& value) {
    const CRuntimeType* d = OrError(target)->Resolved();
    if (d->m_nForm == tfArray)
        return StoreArray(d, address, value.type->Resolved(), static_cast<uint32_t>(IntOf(value)));
    ValueCell* cell = CellAt(address);
    if (!StoreDirect(cell, d, value)) StoreScalar(d, cell, value);
}

void CExecutor::StoreScalar(const CRuntimeType* target, ValueCell* cell, const Operand& value) {
    const CRuntimeType* d = target->Resolved();
    const SourceGroup group = GroupOf(value.type->Resolved());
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
    if (!cell) return;
    const int32_t integer = IntOf(value);
    const double real = DoubleOf(value);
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
        const int32_t stored = group == SourceGroup::Real ? SaturateToInt32(real) : integer;
        StoreInt(*cell, stored, stored);
        break;
    }
    }
}

// An array takes every cell, value and flag, of an array of as many cells at
// the source address; any other source reports 79.
void CExecutor::StoreArray(const CRuntimeType* target, uint32_t address, const CRuntimeType* source,
                           uint32_t sourceAddress) {
    const int64_t cells = target->m_nCells;
    if (source->m_nForm != tfArray || source->m_nCells != cells || cells <= 0) {
        ReportError(reStoreTypes);
        return;
    }
    ValueCell* dest = CellAt(OffsetHandle(address, 0, cells));
    const ValueCell* src = CellAt(OffsetHandle(sourceAddress, 0, cells));
    if (!dest || !src) return;
    std::memmove(static_cast<void*>(dest), static_cast<const void*>(src), static_cast<size_t>(cells) * sizeof(ValueCell));
}

}  // namespace plc
