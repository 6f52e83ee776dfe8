// The executor's expressions: the operator levels and their type rules,
// literals and constants, array and member access, and the conversions of
// assignment. Compiled programs where the compiler writes the code;
// hand-made bodies for the operand types and codes that it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ExecutorFixture.h"

namespace plc::test::executor {
namespace {

// Checks what expressions and assignments leave in the variables and which error codes they
// report. Compiled source goes through ExpressionTest, and bodies given as tokens go through
// HandExpressionTest, which reaches operand pairs that the compiler does not let through.
// StoreTest leaves programs aside and calls the executor's Store on a single cell with chosen
// types. Separate tests cover conditions, change flags and whole arrays, where more than one
// statement or cycle is needed. Where a case reports an error, the value left behind is checked
// too, since execution goes on after it.
class ExpressionTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ExpressionTest, GivesItsValue) { ExpectProgramCase(GetParam()); }

// The lower bounds are 1, so index 0 is out of range as well as 11. An index outside is moved to
// the nearest bound and reported: a[11] := 9 lands in a[10] and a[0] := 4 in a[1], and the
// variable declared after the array keeps its 0.
const std::string kTypes =
    "TYPE ten : ARRAY[1..10] OF INT; pt : STRUCT x : INT; y : REAL; END_STRUCT;\n"
    "pts : ARRAY[1..3] OF pt; grid : ARRAY[1..2, 1..3] OF INT; END_TYPE\n";

// Each case gives the name, the source, the expected values and any expected codes. A literal
// passes through float, so 0.1 is compared with 0.1f widened to double, while a computed quotient
// keeps double precision. 65535 * 32768 + 32767 is 2147483647, the largest 32-bit integer, and one
// more wraps to the smallest. T#25d is 2160000000 ms, already beyond that range, so a comparison
// in 32 bits would take it for negative. Division by zero reports and keeps the left operand: 7 /
// 0 leaves 7.
INSTANTIATE_TEST_SUITE_P(
    Compiled, ExpressionTest,
    ::testing::Values(
        ProgramCase{"DivisionIsReal", Program("r : REAL;", "r := 7 / 2;"), {{"r", 3.5}}},
        ProgramCase{"DivisionByZeroKeepsTheLeftValue", Program("r : REAL; z : INT;", "r := 7 / z;"), {{"r", 7.0}},
                    {reDivideByZero}},
        ProgramCase{"RealLiteralThroughFloat", Program("r : REAL;", "r := 0.1;"),
                    {{"r", static_cast<double>(0.1f)}}},
        ProgramCase{"ComputedRealKeepsDoublePrecision", Program("r : REAL;", "r := 1.0 / 3.0;"),
                    {{"r", static_cast<double>(1.0f) / 3.0}}},
        ProgramCase{"IntegerBeyondItsWidth", Program("i : INT; b : BYTE;", "i := 35000 + 35000; b := -1;"),
                    {{"i", 70000}, {"b", -1}}},
        ProgramCase{"IntegerSumWraps", Program("d : DINT;", "d := 65535 * 32768 + 32767; d := d + 1;"),
                    {{"d", std::numeric_limits<int32_t>::min()}}},
        ProgramCase{"MixedProductIsReal", Program("a : INT := 2; r : REAL := 1.5; c : INT := 3; x : REAL;",
                                                  "x := a * r * c;"),
                    {{"x", 9.0}}},
        ProgramCase{"RealSum", Program("r : REAL := 0.5; x : REAL;", "x := r + 2;"), {{"x", 2.5}}},
        ProgramCase{"TimeSum", Program("t : TIME;", "t := T#1s + T#500ms;"), {{"t", 1500}}},
        ProgramCase{"IntegerAndSmallIntegerSum", Program("i : INT := 300; s : SINT := 5; x : INT;", "x := i + s;"),
                    {{"x", 305}}},
        ProgramCase{"Comparisons",
                    Program("a : BOOL; b : BOOL; c : BOOL; d : BOOL; e : BOOL; f : BOOL; w : WORD := 65535; i : INT := 3;",
                            "a := 0.5 < 1; b := 3 = T#3ms; c := w > i; d := TRUE = TRUE; e := i <> 3; f := i >= 3;"),
                    {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 0}, {"f", 1}}},
        ProgramCase{"LongTimesCompareInSixtyFourBits",
                    Program("a : BOOL; b : BOOL; c : BOOL;", "a := T#25d > T#1d; b := T#30d > T#25d; c := T#30d < T#1s;"),
                    {{"a", 1}, {"b", 1}, {"c", 0}}},
        ProgramCase{"ComparisonBindsTighterThanAnd",
                    Program("i : INT := 3; c : BOOL := TRUE; b : BOOL;", "b := i > 1 AND c;"), {{"b", 1}}},
        ProgramCase{"NotGivesOneUnlessOne",
                    Program("x : INT := 2; y : INT := 1; z : INT;", "x := NOT x; y := NOT y; z := NOT z;"),
                    {{"x", 1}, {"y", 0}, {"z", 1}}},
        ProgramCase{"LeadingSign", Program("i : INT := 5; r : REAL := 2.5; x : INT; y : REAL;", "x := -i + 1; y := -r;"),
                    {{"x", -4}, {"y", -2.5}}},
        ProgramCase{"Parentheses", Program("x : INT;", "x := (1 + 2) * (3 + 4);"), {{"x", 21}}},
        ProgramCase{"ArrayElements", Program("a : ten; x : INT;", "a[1] := 5; a[10] := 7; x := a[1] + a[10];", kTypes),
                    {{"a[1]", 5}, {"a[2]", 0}, {"a[10]", 7}, {"x", 12}}},
        ProgramCase{"ArrayIndexOutOfRangeStaysInside",
                    Program("a : ten; after : INT; i : INT := 11;", "a[i] := 9; a[0] := 4;", kTypes),
                    {{"a[10]", 9}, {"a[1]", 4}, {"after", 0}}, {reValueRange, reValueRange}},
        ProgramCase{"StructureMembers", Program("s : pt; x : INT; y : REAL;", "s.x := 3; s.y := 0.5; x := s.x; y := s.y;",
                                                kTypes),
                    {{"x", 3}, {"y", 0.5}}},
        ProgramCase{"ArrayOfStructures",
                    Program("ps : pts; a : INT; b : INT; c : REAL; after : INT;",
                            "ps[1].x := 1; ps[2].x := 2; ps[3].y := 3.5; ps[2].y := 2.5;"
                            "a := ps[1].x; b := ps[2].x; c := ps[3].y + ps[2].y;",
                            kTypes),
                    {{"a", 1}, {"b", 2}, {"c", 6.0}, {"after", 0}}},
        ProgramCase{"MultiDimensionalArray",
                    Program("g : grid; x : INT; y : INT; z : INT;",
                            "g[1, 3] := 13; g[2, 1] := 21; g[2, 3] := 23; x := g[1, 3]; y := g[2, 1]; z := g[2, 3];",
                            kTypes),
                    {{"x", 13}, {"y", 21}, {"z", 23}}},
        ProgramCase{"GlobalVariables", Program("x : INT;", "g := g + 1; x := g;", "VAR_GLOBAL g : INT := 41; END_VAR\n"),
                    {{"x", 42}}},
        ProgramCase{"ArgumentConvertedToTheParameterType",
                    Program("r : REAL;", "r := Half(3);",
                            "FUNCTION Half : REAL VAR_INPUT v : REAL; END_VAR Half := v / 2; END_FUNCTION\n"),
                    {{"r", 1.5}}},
        ProgramCase{"EmptyArgumentTakesTheDefault",
                    Program("x : INT;", "x := Add(5, );",
                            "FUNCTION Add : INT VAR_INPUT a : INT := 1; b : INT := 20; END_VAR Add := a + b; END_FUNCTION\n"),
                    {{"x", 25}}},
        ProgramCase{"FunctionLocalsStartFresh",
                    Program("x : INT; y : INT;", "x := Acc(1); y := Acc(2);",
                            "FUNCTION Acc : INT VAR_INPUT a : INT; END_VAR VAR t : INT; END_VAR t := t + a; Acc := t; "
                            "END_FUNCTION\n"),
                    {{"x", 1}, {"y", 2}}}),
    CaseName);

// A hand-made body over variables of a compiled program: statements given as
// token texts (HandBody), the values after one cycle and the codes reported.
struct HandCase {
    const char* name;
    // Declarations for the compiled program, which the tokens then refer to by name.
    std::string vars;
    // Tokens are separated by spaces, and a leading apostrophe marks a literal, as in '32768.
    std::vector<std::string> statements;
    // Names are relative to the program p, so "x" is looked up as "p.x".
    std::vector<std::pair<std::string, double>> values;
    // The whole list in the order of reporting; left empty, it demands that nothing was reported.
    std::vector<int32_t> errors = {};
    std::string before = "";  // types, functions and blocks
    // MostNegativeIntegerByMinusOne needs it: its tokens '65535, '32768 and '32767 refer to
    // literals that this source brings in.
    std::string body = "";    // a compiled body, for the literals it leaves in the project
};
// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const HandCase& c) { return os << c.name; }

class HandExpressionTest : public ::testing::TestWithParam<HandCase> {};

// The source is compiled and loaded first, because the tokens are resolved against its variables
// and literals. The hand-made body is then installed, and one cycle of a new instance runs it.
TEST_P(HandExpressionTest, GivesItsValue) {
    const HandCase& c = GetParam();
    LoadedProject project(Program(c.vars, c.body, c.before));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    HandBody body(project);
    for (const std::string& statement : c.statements) body.Statement(statement);
    body.Install();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    // A cycle must leave the stack as high as it found it, also when an operator or a store
    // reports an error halfway. An operand left behind would make the stack grow with every cycle.
    const uint32_t top = instance->GetStack()->Top();
    instance->RunCycle();
    // Integers are compared as doubles too, which loses nothing, since a double holds every 32-bit
    // integer exactly.
    for (const auto& [name, value] : c.values) EXPECT_DOUBLE_EQ(Number(*instance, "p." + name), value) << name;
    EXPECT_EQ(project.errors.Codes(), c.errors);
    EXPECT_EQ(instance->GetStack()->Top(), top);
}

// One input for each operand type comes first, with z left at 0 as the zero divisor; x, y, dt, tt
// and xb receive results. Cases that need more variables append their own declarations.
const std::string kOperands =
    "a : INT := 5; b : INT := 2; z : INT; s : SINT := 3; d : DINT := 5; r : REAL := 1.5; t : TIME := T#1s; "
    "w : WORD := 6; bo : BOOL := TRUE; x : INT; y : REAL; dt : DINT; tt : TIME; xb : BOOL;";

// An operator that cannot pair its operands reports and keeps the left one: a * s leaves 5,
// although INT and SINT can be added. In a * - b the product finds no operand and keeps 5, then
// the minus subtracts 2, which gives 3. AND is logical, so 5 AND 2 is 1 where a bitwise one would
// give 0; XOR gives 1 for 5 and 2 but 0 for 5 and 5. DIV cuts toward zero: -7 DIV 2 is -3,
// remainder -1. The smallest integer by -1 has no 32-bit quotient, so it must come out as itself
// with remainder 0, without a trap or a report.
INSTANTIATE_TEST_SUITE_P(
    HandMade, HandExpressionTest,
    ::testing::Values(
        HandCase{"LogicalOperatorsOnIntegers", kOperands + std::string(" e : INT; f : INT; g : INT;"),
                 {"x := a AND b ;", "e := a XOR b ;", "f := a XOR a ;", "g := z OR b ;"},
                 {{"x", 1}, {"e", 1}, {"f", 0}, {"g", 1}}},
        HandCase{"NegatedDint", kOperands, {"dt := - d ;"}, {{"dt", -5}}},
        HandCase{"NegatedTime", kOperands, {"tt := - t ;"}, {{"tt", -1000}}},
        HandCase{"IntegerTimesSmallIntegerReports80", kOperands, {"x := a * s ;"}, {{"x", 5}}, {reNoConversion}},
        HandCase{"DintTimesReal", kOperands, {"y := d * r ;"}, {{"y", 7.5}}},
        HandCase{"DintTimesInteger", kOperands, {"x := d * b ;"}, {{"x", 10}}},
        HandCase{"IntegerTimesTimeReports80", kOperands, {"dt := d * t ;"}, {{"dt", 5}}, {reNoConversion}},
        HandCase{"TimePlusIntegerReports80", kOperands, {"tt := t + a ;"}, {{"tt", 1000}}, {reNoConversion}},
        HandCase{"BitStringsTakeNoPartInAddition", kOperands, {"x := w + a ;"}, {{"x", 6}}, {reNoConversion}},
        HandCase{"RealChainStaysReal", kOperands, {"y := r + a + a ;"}, {{"y", 11.5}}},
        HandCase{"IntegerQuotientAndRemainder", kOperands + std::string(" q : INT; m : INT; n : INT := -7;"),
                 {"q := n DIV b ;", "m := n MOD b ;"},
                 {{"q", -3}, {"m", -1}}},
        HandCase{"IntegerQuotientByZero", kOperands + std::string(" q : INT; m : INT;"),
                 {"q := a DIV z ;", "m := a MOD z ;"},
                 {{"q", 5}, {"m", 5}},
                 {reDivideByZero, reDivideByZero}},
        HandCase{"MostNegativeIntegerByMinusOne", "lo : DINT; q : DINT; m : DINT; one : INT := 1; m1 : INT := -1;",
                 {"lo := '65535 * '32768 + '32767 + one ;", "q := lo DIV m1 ;", "m := lo MOD m1 ;"},
                 {{"lo", std::numeric_limits<int32_t>::min()}, {"q", std::numeric_limits<int32_t>::min()}, {"m", 0}},
                 {},
                 "",
                 "lo := 65535 * 32768 + 32767;"},
        HandCase{"SignOnlyAtTheStart", kOperands, {"x := a * - b ;"}, {{"x", 3}}, {reNoConversion}},
        HandCase{"LiteralOfNoKnownTypeReports80", kOperands, {"x := 'TRUE ;"}, {{"x", 0}}, {reNoConversion, reStoreTypes}},
        HandCase{"NoOperandStoresNothing", kOperands + std::string(" k : INT := 4;"), {"k := ;"}, {{"k", 4}},
                 {reStoreTypes}},
        HandCase{"BoolTakesAnIntegerUnchanged", kOperands, {"xb := a ;"}, {{"xb", 1}}},
        HandCase{"ShortArgumentListTakesTheDefault", "x : INT; a : INT := 5;",
                 {"x := Add ( a ) ;"},
                 {{"x", 25}},
                 {},
                 "FUNCTION Add : INT VAR_INPUT a : INT := 1; b : INT := 20; END_VAR Add := a + b; END_FUNCTION\n"},
        HandCase{"ExtraArgumentsAreDropped", "x : INT; a : INT := 5;",
                 {"x := Add ( a , a , a ) + a ;"},
                 {{"x", 15}},
                 {},
                 "FUNCTION Add : INT VAR_INPUT a : INT := 1; b : INT := 20; END_VAR Add := a + b; END_FUNCTION\n"}),
    [](const ::testing::TestParamInfo<HandCase>& info) { return std::string(info.param.name); });

// A BOOL holding 3 is no TRUE: conditions hold only for exactly 1.
TEST(ConditionTest, OnlyExactlyOneHolds) {
    // One program tries the three kinds of condition. The WHILE body does not change b, so a
    // condition that took any nonzero value as true would find no end there. The REPEAT loop has
    // its own variable c, which becomes TRUE in the third pass and so ends the loop with k at 3.
    LoadedProject project(Program("b : BOOL; x : INT; w : INT; k : INT; c : BOOL;",
                                    "IF b THEN x := 1; ELSE x := 2; END_IF;\n"
                                    "WHILE b DO w := w + 1; END_WHILE;\n"
                                    "REPEAT k := k + 1; IF k = 3 THEN c := TRUE; END_IF; UNTIL c END_REPEAT;"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    const CRuntimeNode* b = project.Node("p", "b");
    // The cell is reached directly because the value has to arrive past the compiler and the
    // conversions of a store, which can turn a nonzero source into 1. CellOf gives read access
    // only, hence the cast.
    ValueCell* cell = const_cast<ValueCell*>(CellOf(*instance, b));
    ASSERT_NE(cell, nullptr);
    // Neither 0 nor 1, and set between the creation of the instance and its first cycle, so that
    // the conditions meet it.
    cell->SetInt(2);
    instance->RunCycle();
    EXPECT_EQ(Number(*instance, "p.x"), 2);  // the ELSE path
    EXPECT_EQ(Number(*instance, "p.w"), 0);  // the loop does not run
    EXPECT_EQ(Number(*instance, "p.k"), 3);  // and REPEAT runs again
}

// The conversions of assignment, one store at a time.
struct StoreCase {
    const char* name;
    BasicType target;
    BasicType source;
    // A double serves for both kinds of source, as it holds each 32-bit integer exactly.
    double value;          // the source's value: an integer for integer sources
    double old;            // the target's value before
    // Not looked at for a refused store, where the test compares with the old value instead.
    double stored;         // its value after
    // Checked for refused stores too, which must leave the flag at 0.
    bool changed;          // the change flag after
    bool refused = false;  // reported 79, the target unchanged
};
std::ostream& operator<<(std::ostream& os, const StoreCase& c) { return os << c.name; }

// The project and its instance are loaded once and shared by all cases, since a case needs only
// one cell and the type records. Whatever a case leaves behind, the errors and the cell's
// contents, is therefore cleared at the start of the next.
class StoreTest : public ::testing::TestWithParam<StoreCase> {
protected:
    static void SetUpTestSuite() {
        project = new LoadedProject(Program("v : INT;", "v := 1;"));
        // A failed assertion only leaves this function, and the instance stays null; each case
        // checks for that before it uses it.
        ASSERT_TRUE(project->Ok()) << project->Failure();
        // Ownership passes from the smart pointer to the static member, and TearDownTestSuite
        // deletes it.
        instance = project->Instance("p").release();
    }
    static void TearDownTestSuite() {
        // The instance goes before the project it was made from.
        delete instance;
        delete project;
    }
    // Store takes type records rather than enum values, so they are looked up in the type table of
    // the loaded project.
    static const CRuntimeType* Type(BasicType basic) {
        return project->Loader().GetSymbolTable(CObjectFileLoader::slotTypes)->BasicTypeRecord(basic);
    }
    // REAL and TIME live in the cell as doubles and the other types used here as 32-bit integers.
    // Cells must be written and read by this rule, or the bits of one form would be taken for the
    // other.
    static bool HoldsDouble(BasicType b) { return b == btREAL || b == btTIME; }
    static inline LoadedProject* project = nullptr;
    static inline CProgramInstance* instance = nullptr;
};

TEST_P(StoreTest, ConvertsByTheTargetType) {
    const StoreCase& c = GetParam();
    ASSERT_NE(instance, nullptr);
    project->errors.Clear();
    CValueStack& stack = *instance->GetStack();
    // The cell of v serves as the target for every type. Its declaration as INT does not matter,
    // because Store goes by the type record it is given.
    const uint32_t at = instance->FirstVariable();
    ValueCell& target = *stack.Cell(at);
    // This comes before the old value is set. It also removes the change flag of the previous
    // case, which no store would take back.
    target.Clear();
    if (HoldsDouble(c.target)) target.SetDouble(c.old);
    else target.SetInt(static_cast<int32_t>(c.old));
    // Zeroed as a whole, so that the source brings no change flag of its own.
    ValueCell source{};
    if (HoldsDouble(c.source)) source.SetDouble(c.value);
    else source.SetInt(static_cast<int32_t>(c.value));

    instance->GetExecutor()->Store(Type(c.target), stack.HandleOf(at), Type(c.source), source);

    // Read in the form of the target type, not of the source.
    const double stored = HoldsDouble(c.target) ? target.GetDouble() : target.GetInt();
    EXPECT_DOUBLE_EQ(stored, c.refused ? c.old : c.stored);
    EXPECT_EQ(target.m_flag, c.changed ? 1 : 0);
    EXPECT_EQ(project->errors.Codes(), c.refused ? std::vector<int32_t>{reStoreTypes} : std::vector<int32_t>{});
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// BOOL takes an INT as it is, 3 staying 3, but reduces a DINT or REAL to 0 or 1. The change flag
// is judged by the source: DINT 3 into a BOOL holding 1 stores 1 again, yet counts as a change
// because 3 differs from 1. A REAL into an integer is cut toward zero, held at the 32-bit limits
// for 1e12, and 0 for NaN; a plain C++ cast would be undefined for those. BYTE is not narrowed, so
// 300.5 gives 300 and not 44. TIME is exchanged only with TIME: REAL refuses it although both are
// doubles.
INSTANTIATE_TEST_SUITE_P(
    Conversions, StoreTest,
    ::testing::Values(
        StoreCase{"BoolFromInt", btBOOL, btINT, 3, 0, 3, true},
        StoreCase{"BoolFromDint", btBOOL, btDINT, 3, 0, 1, true},
        StoreCase{"BoolFromDintJudgedByTheSource", btBOOL, btDINT, 3, 1, 1, true},
        StoreCase{"BoolFromReal", btBOOL, btREAL, 2.5, 0, 1, true},
        StoreCase{"BoolFromZeroReal", btBOOL, btREAL, 0.0, 0, 0, false},
        StoreCase{"BoolFromTime", btBOOL, btTIME, 5, 0, 0, false, true},
        StoreCase{"RealFromInt", btREAL, btINT, 7, 0, 7.0, true},
        StoreCase{"RealFromReal", btREAL, btREAL, 0.25, 0.25, 0.25, false},
        StoreCase{"RealFromTime", btREAL, btTIME, 5, 1, 1, false, true},
        StoreCase{"IntFromRealCutsTowardZero", btINT, btREAL, 2.7, 0, 2, true},
        StoreCase{"IntFromNegativeReal", btINT, btREAL, -2.7, 0, -2, true},
        StoreCase{"IntFromHugeRealSaturates", btINT, btREAL, 1e12, 0, std::numeric_limits<int32_t>::max(), true},
        StoreCase{"IntFromHugeNegativeRealSaturates", btINT, btREAL, -1e12, 0, std::numeric_limits<int32_t>::min(), true},
        StoreCase{"IntFromNaNStoresZero", btINT, btREAL, kNaN, 5, 0, true},
        StoreCase{"IntFromBool", btINT, btBOOL, 1, 1, 1, false},
        StoreCase{"IntFromTime", btINT, btTIME, 5, 9, 9, false, true},
        StoreCase{"ByteKeepsAllThirtyTwoBits", btBYTE, btREAL, 300.5, 0, 300, true},
        StoreCase{"DwordFromInt", btDWORD, btINT, -1, 0, -1, true},
        StoreCase{"TimeFromTime", btTIME, btTIME, 1500, 0, 1500, true},
        StoreCase{"TimeFromInt", btTIME, btINT, 5, 7, 7, false, true},
        StoreCase{"TimeFromReal", btTIME, btREAL, 5, 7, 7, false, true}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// A store never clears a change flag; the cycle does, before it runs.
TEST(ChangeFlagTest, SetByAChangingStoreAndClearedBeforeEachCycle) {
    // In the first cycle n becomes 1 and x goes from 0 to 5. In the second n is 2, so the store to
    // x is skipped, while n changes in both.
    LoadedProject project(Program("x : INT; y : INT; n : INT;", "n := n + 1; IF n = 1 THEN x := 5; END_IF; y := 0;"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    instance->RunCycle();
    EXPECT_EQ(ValueOf(*instance, "p.x").flag, 1);
    EXPECT_EQ(ValueOf(*instance, "p.y").flag, 0);  // 0 into 0 is no change
    // Nothing stores to x in this cycle, so its flag can only have dropped through the clearing at
    // the start.
    instance->RunCycle();
    EXPECT_EQ(ValueOf(*instance, "p.x").flag, 0);
    EXPECT_EQ(ValueOf(*instance, "p.n").flag, 1);
}

// An array takes only an array of as many cells: its values and flags.
TEST(ArrayStoreTest, CopiesAnArrayOfEqualCellsOnly) {
    // The compiled body brings the literals 3, 7, 10 and 9 into the project, where the tokens
    // below need them.
    LoadedProject project(Program("a : ten; b : ten; c : five; i : INT;", "b[3] := 7; b[10] := 9;",
                                    "TYPE ten : ARRAY[1..10] OF INT; five : ARRAY[1..5] OF INT; END_TYPE\n"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    HandBody body(project);
    body.Statement("b [ '3 ] := '7 ;");
    body.Statement("b [ '10 ] := '9 ;");
    // Both arrays have ten cells, so this copy is accepted; the stores to b come first so that
    // there are values and flags to carry over.
    body.Statement("a := b ;");
    // Five cells against ten: refused and reported.
    body.Statement("c := b ;");
    // A single INT does not fill an array; this is the second refusal.
    body.Statement("a := i ;");
    body.Install();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    instance->RunCycle();
    EXPECT_EQ(Number(*instance, "p.a[3]"), 7);
    EXPECT_EQ(Number(*instance, "p.a[10]"), 9);
    EXPECT_EQ(ValueOf(*instance, "p.a[3]").flag, 1);  // the source's flag came along
    // b[3] holds 7 and lies within the first five cells, so a copy of only the part that fits
    // would show here. A refused store copies nothing.
    EXPECT_EQ(Number(*instance, "p.c[3]"), 0);
    EXPECT_EQ(project.errors.Codes(), (std::vector<int32_t>{reStoreTypes, reStoreTypes}));
}

}  // namespace
}  // namespace plc::test::executor
