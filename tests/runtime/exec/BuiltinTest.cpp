// The built-in functions bound against the shipped system library: every one
// of them with its number, its result type and a call, the argument
// conversions of a call, and the declarations a binding refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/CompiledProject.h"
#include "runtime/ExecutorFixture.h"
#include "platform/Clock.h"
#include "runtime/exec/Builtins.h"
#include "runtime/load/ObjectFileLoader.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/tasks/Resource.h"
#include "runtime/load/RuntimeTable.h"
#include "runtime/control/VmBridge.h"

namespace plc {
namespace {

using test::CompiledProject;
using test::executor::Number;
using test::executor::RecordingErrors;

// Marks the calls whose result must be a NaN; as a NaN equals nothing, they are checked with
// isnan.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The variables every call program has: v takes the call's value, the
// others are arguments.
const char* const kArguments =
    "    i16 : INT := 16;\n"
    "    r79 : REAL := 7.9;\n"
    "    r15 : REAL := 1.5;\n"
    "    yes : BOOL := TRUE;\n"
    "    no : BOOL := FALSE;\n"
    "    big : DWORD := 16#7FFFFFFF;\n"
    "    lowest : DWORD := 16#80000000;\n"
    "    sBOOL : BOOL := TRUE;\n"
    "    sINT : INT := -7;\n"
    "    sSINT : SINT := -3;\n"
    "    sDINT : DINT := 16#11170;\n"
    "    sBYTE : BYTE := 200;\n"
    "    sWORD : WORD := 40000;\n"
    "    sDWORD : DWORD := 16#12345678;\n"
    "    sREAL : REAL := -2.75;\n";

// The values of the s<TYPE> variables above.
double SourceValue(BasicType type) {
    // Has to agree with the initial values in kArguments, since the conversions are computed from
    // these numbers. 16#11170 there is the 70000 here.
    switch (type) {
    case btBOOL: return 1;
    case btINT: return -7;
    case btSINT: return -3;
    case btDINT: return 70000;
    case btBYTE: return 200;
    case btWORD: return 40000;
    case btDWORD: return 0x12345678;
    case btREAL: return -2.75;
    default: return 0;
    }
}

const char* Name(BasicType type) {
    static const std::map<BasicType, const char*> names = {
        {btBOOL, "BOOL"}, {btINT, "INT"},   {btDINT, "DINT"}, {btSINT, "SINT"},   {btREAL, "REAL"},
        {btTIME, "TIME"}, {btBYTE, "BYTE"}, {btWORD, "WORD"}, {btDWORD, "DWORD"}, {btANY_BIT, "ANY_BIT"}};
    // Throws for a type missing in the map, so a new type in the table below needs an entry here.
    return names.at(type);
}

// One call: the function with its number and result type, the call
// assigned to v of type store, and the value v then holds (NaN: a NaN).
struct BuiltinCall {
    std::string function;
    // The number the binding writes into the function's node; several calls of one function repeat
    // it.
    int32_t number;
    // The declared result type of the function, which can differ from the type v is stored as.
    BasicType result;
    std::string call;
    std::string store;
    // The value of v read back as a double, whatever type v has.
    double expected;
    // The runtime errors the cycle must report, in order; empty means none at all.
    std::vector<int32_t> errors = {};
};

// The position in this list identifies a call: it names the program compiled for it and selects
// the test parameter. So the list must come out the same each time it is built.
std::vector<BuiltinCall> Calls() {
    // Bit results are expected as signed 32-bit numbers even in a DWORD: -8 shifted right by 1 is
    // -4, and 3 shifted left by 30 is the negative number with the bits 16#C0000000. In the
    // rotations, big is 2147483647, which leaves 15 by 16, so 1 rotated right ends up as 2 and
    // rotated left as 16#8000.
    std::vector<BuiltinCall> calls = {
        // Time (the tick clock stands at 5000 ms).
        {"GET_TICK_COUNT_FUN", 1, btTIME, "GET_TICK_COUNT_FUN()", "TIME", 5000},
        {"TIME_TO_REAL_FUN", 2, btREAL, "TIME_TO_REAL_FUN(T#1500ms)", "REAL", 1500},
        // Shifts: the count modulo 32, the sign copied in from the left.
        {"SHR_FUN", 3, btANY_BIT, "SHR_FUN(-8, 1)", "DWORD", -4},
        {"SHR_FUN", 3, btANY_BIT, "SHR_FUN(lowest, 4)", "DWORD", static_cast<int32_t>(0xF8000000u)},
        {"SHR_FUN", 3, btANY_BIT, "SHR_FUN(256, 36)", "DWORD", 16},
        {"SHL_FUN", 4, btANY_BIT, "SHL_FUN(1, 33)", "DWORD", 2},
        {"SHL_FUN", 4, btANY_BIT, "SHL_FUN(3, 30)", "DWORD", static_cast<int32_t>(0xC0000000u)},
        // Rotations of the low 16 bits; a count below 1 changes nothing, a
        // huge count gives what its remainder by 16 gives.
        {"ROR_FUN", 5, btANY_BIT, "ROR_FUN(1, 1)", "DWORD", 0x8000},
        {"ROR_FUN", 5, btANY_BIT, "ROR_FUN(16#1234, 4)", "DWORD", 0x4123},
        {"ROR_FUN", 5, btANY_BIT, "ROR_FUN(16#1234, 0)", "DWORD", 0x1234},
        {"ROR_FUN", 5, btANY_BIT, "ROR_FUN(16#1234, -3)", "DWORD", 0x1234},
        {"ROR_FUN", 5, btANY_BIT, "ROR_FUN(16#1234, 16)", "DWORD", 0x1234},
        {"ROR_FUN", 5, btANY_BIT, "ROR_FUN(1, big)", "DWORD", 2},
        {"ROR_FUN", 5, btANY_BIT, "ROR_FUN(-2, big)", "DWORD", -1},
        {"ROL_FUN", 6, btANY_BIT, "ROL_FUN(16#8000, 1)", "DWORD", 1},
        {"ROL_FUN", 6, btANY_BIT, "ROL_FUN(16#1234, 4)", "DWORD", 0x2341},
        {"ROL_FUN", 6, btANY_BIT, "ROL_FUN(16#1234, 0)", "DWORD", 0x1234},
        {"ROL_FUN", 6, btANY_BIT, "ROL_FUN(1, big)", "DWORD", 0x8000},
        // Mathematics on doubles; integer arguments become doubles first.
        {"SQRT_FUN", 63, btREAL, "SQRT_FUN(2.25)", "REAL", 1.5},
        {"SQRT_FUN", 63, btREAL, "SQRT_FUN(i16)", "REAL", 4},
        {"SQRT_FUN", 63, btREAL, "SQRT_FUN(-4.0)", "REAL", kNaN},
        {"ABS_FUN", 64, btREAL, "ABS_FUN(-2.5)", "REAL", 2.5},
        {"ACOS_FUN", 65, btREAL, "ACOS_FUN(0.5)", "REAL", 1.0471975511965979},
        {"ASIN_FUN", 66, btREAL, "ASIN_FUN(0.5)", "REAL", 0.52359877559829893},
        {"ATAN_FUN", 67, btREAL, "ATAN_FUN(1.0)", "REAL", 0.78539816339744831},
        {"COS_FUN", 68, btREAL, "COS_FUN(0.5)", "REAL", 0.87758256189037276},
        {"EXP_FUN", 69, btREAL, "EXP_FUN(1.0)", "REAL", 2.7182818284590451},
        {"LN_FUN", 70, btREAL, "LN_FUN(0.5)", "REAL", -0.69314718055994529},
        {"LOG_FUN", 71, btREAL, "LOG_FUN(1000.0)", "REAL", 3},
        {"POW_FUN", 72, btREAL, "POW_FUN(2, 10)", "REAL", 1024},
        {"POW_FUN", 72, btREAL, "POW_FUN(2.25, 0.5)", "REAL", 1.5},
        // The remainder has the dividend's sign; a REAL argument is cut to
        // the DINT parameter first.
        {"MOD_FUN", 73, btINT, "MOD_FUN(-7, 3)", "INT", -1},
        {"MOD_FUN", 73, btINT, "MOD_FUN(7, -3)", "INT", 1},
        {"MOD_FUN", 73, btINT, "MOD_FUN(7, 0)", "INT", 7, {reDivideByZero}},
        {"MOD_FUN", 73, btINT, "MOD_FUN(lowest, -1)", "INT", 0},
        {"MOD_FUN", 73, btINT, "MOD_FUN(r79, 3)", "INT", 1},
        {"SIN_FUN", 74, btREAL, "SIN_FUN(0.5)", "REAL", 0.47942553860420301},
        {"TAN_FUN", 75, btREAL, "TAN_FUN(0.5)", "REAL", 0.54630248984379048},
        // Bitwise operations on the 32-bit integers.
        {"AND_BIT_FUN", 80, btDWORD, "AND_BIT_FUN(16#F0F0, 16#FF00)", "DWORD", 0xF000},
        {"OR_BIT_FUN", 81, btDWORD, "OR_BIT_FUN(16#F0F0, 16#0F00)", "DWORD", 0xFFF0},
        {"XOR_BIT_FUN", 82, btDWORD, "XOR_BIT_FUN(16#FFFF, 16#0F0F)", "DWORD", 0xF0F0},
        {"SHL_FUN", 4, btANY_BIT, "SHL_FUN(r15, 2)", "DWORD", 4},  // 1.5 cut to 1
        {"SHL_FUN", 4, btANY_BIT, "SHL_FUN(sWORD, 1)", "WORD", 80000},  // stored as shifted, never cut to 16 bits
        // Conversions give their target type wherever they are used.
        {"REAL_TO_INT_FUN", 56, btINT, "REAL_TO_INT_FUN(2.7) * 2", "REAL", 4},
        {"BOOL_TO_INT_FUN", 7, btINT, "10 * BOOL_TO_INT_FUN(no)", "INT", 0},
        {"INT_TO_BOOL_FUN", 17, btBOOL, "BOOL_TO_INT_FUN(INT_TO_BOOL_FUN(5))", "INT", 1},
        {"INT_TO_BOOL_FUN", 17, btBOOL, "INT_TO_BOOL_FUN(0.5)", "BOOL", 0},  // 0.5 cut to 0 first
        {"REAL_TO_INT_FUN", 56, btINT, "REAL_TO_INT_FUN(-2.7)", "INT", -2},
        {"INT_TO_REAL_FUN", 16, btREAL, "INT_TO_REAL_FUN(7) / 2", "REAL", 3.5},
    };
    // The eight groups of conversions, numbered 7 to 62 in this order: the
    // argument is the s<SOURCE> variable; the value becomes a double for
    // REAL, 0 or 1 for BOOL, and passes unchanged (a REAL cut toward zero)
    // to the other types.
    struct Group {
        BasicType source;
        std::vector<BasicType> targets;
    };
    // The order of the targets sets the numbers, and it is not the same in all groups: DINT comes
    // before SINT in the WORD, DWORD and REAL groups. Sorting a row would shift the expected
    // numbers.
    const Group groups[] = {
        {btBOOL, {btINT, btSINT, btDINT, btREAL, btBYTE, btWORD, btDWORD}},
        {btINT, {btSINT, btDINT, btREAL, btBOOL, btBYTE, btWORD, btDWORD}},
        {btSINT, {btINT, btDINT, btREAL, btBOOL, btBYTE, btWORD, btDWORD}},
        {btDINT, {btINT, btSINT, btREAL, btBOOL, btBYTE, btWORD, btDWORD}},
        {btBYTE, {btINT, btSINT, btDINT, btREAL, btBOOL, btWORD, btDWORD}},
        {btWORD, {btINT, btDINT, btSINT, btREAL, btBOOL, btBYTE, btDWORD}},
        {btDWORD, {btINT, btDINT, btSINT, btREAL, btBOOL, btBYTE, btWORD}},
        {btREAL, {btINT, btDINT, btSINT, btBOOL, btBYTE, btWORD, btDWORD}},
    };
    // Eight groups of seven targets run from 7 to 62. BOOL takes 7 to 13 and INT 14 to 20, so
    // INT_TO_REAL_FUN, third in its group, gets 16.
    int32_t number = 7;
    for (const Group& group : groups) {
        for (BasicType target : group.targets) {
            // For WORD and BYTE this gives WORD_TO_BYTE_FUN, called with sWORD.
            const std::string function = std::string(Name(group.source)) + "_TO_" + Name(target) + "_FUN";
            const double value = SourceValue(group.source);
            // No narrowing to the target is expected: the BYTE 200 stays 200 as a SINT, and the
            // WORD 40000 stays 40000 as an INT. The REAL -2.75 becomes -2 in the integer types, 1
            // as a BOOL.
            const double expected =
                target == btREAL ? value : target == btBOOL ? (value != 0 ? 1 : 0) : std::trunc(value);
            calls.push_back({function, number++, target, function + "(s" + Name(group.source) + ")", Name(target),
                             expected});
        }
    }
    return calls;
}

// The names come from the index, because a function with several calls needs a program for each.
std::string ProgramName(size_t index) { return "c" + std::to_string(index); }

// The call programs compiled with the shipped system library and loaded
// once; each case runs its program in an instance of its own.
class BuiltinProject {
public:
    // Compiled and loaded at the first use and kept for the rest of the run, since compiling once
    // for every case would be slow. After a failure the object stays unusable, so callers check Ok
    // first.
    static BuiltinProject& Get() {
        static BuiltinProject project;
        return project;
    }
    bool Ok() const { return m_bOk; }
    CObjectFileLoader& Loader() { return *m_pLoader; }
    CRuntimeTable& Types() { return *m_pLoader->GetSymbolTable(CObjectFileLoader::slotTypes); }

    // Gives null when Init fails. A new instance starts with the initial values of the variables,
    // so no case sees what another one left.
    std::unique_ptr<CProgramInstance> Instance(const std::string& program, IRuntimeErrorSink* errors) {
        auto instance = std::make_unique<CProgramInstance>(program, m_pLoader->FindProgramNode(program),
                                                           m_pLoader.get());
        // Attached before Init, so errors from there on reach the sink of the test.
        instance->SetErrorObserver(errors);
        if (!instance->Init()) return nullptr;
        // The globals belong to the one resource and are shared by the instances; the program
        // variables are not.
        instance->SetGlobals(m_pResource->GetGlobalStack());
        return instance;
    }

private:
    BuiltinProject() {
        CompiledProject::Sources sources;
        sources.systemLibrary = true;
        const std::vector<BuiltinCall> calls = Calls();
        for (size_t i = 0; i < calls.size(); ++i)
            sources.programs.emplace_back(ProgramName(i), "VAR\n    v : " + calls[i].store + ";\n" + kArguments +
                                                              "END_VAR\nv := " + calls[i].call + ";\n");
        if (!m_compiled.Compile(sources)) {
            ADD_FAILURE() << m_compiled.Errors();
            // Leaves m_bOk false and the loader empty, so Instance must not be called after this.
            return;
        }
        m_pLoader = std::make_unique<CObjectFileLoader>(m_compiled.BinDir());
        if (!m_pLoader->LoadAll()) {
            ADD_FAILURE() << m_pLoader->LastError();
            return;
        }
        m_pResource = std::make_unique<CResource>(m_pLoader.get());
        // Creating the globals is the last step, and only its success makes the project usable.
        m_bOk = m_pResource->CreateGlobals(*m_pLoader->GetSymbolTable(CObjectFileLoader::slotGlobals));
    }

    CompiledProject m_compiled;
    std::unique_ptr<CObjectFileLoader> m_pLoader;
    // Made from the loader's pointer, so it is declared after the loader and destroyed before it.
    std::unique_ptr<CResource> m_pResource;
    bool m_bOk = false;
};

TEST(BuiltinBindingTest, AllSeventyEightBindWithTheirNumbersAndResultTypes) {
    BuiltinProject& project = BuiltinProject::Get();
    ASSERT_TRUE(project.Ok());
    const std::vector<BuiltinCall> calls = Calls();
    std::map<std::string, const BuiltinCall*> functions;
    // The first call of a function wins and further ones are ignored, which leaves one entry per
    // name. The entries point into calls, which must not change while they are in use.
    for (const BuiltinCall& call : calls) functions.emplace(call.function, &call);
    // 2 for time, 4 shifts and rotations, 56 conversions, 13 mathematical functions and 3 bitwise
    // ones.
    ASSERT_EQ(functions.size(), 78u);
    for (const auto& [name, call] : functions) {
        SCOPED_TRACE(name);
        const CRuntimeNode* node = project.Types().Lookup(name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_nKind, nkFunction);
        EXPECT_EQ(node->m_nBuiltin, call->number);
        EXPECT_NE(node->m_pfnBuiltin, nullptr);
        // Compares the pointers: the result type has to be the table's own record of the basic
        // type, not an equal one.
        EXPECT_EQ(node->m_pResultType, project.Types().BasicTypeRecord(call->result));
    }
    // Nothing else of the project is bound, and no number is taken twice.
    std::set<int32_t> numbers;
    project.Types().ForEachPreOrder([&](CRuntimeNode& node) {
        // The number 0 stands for a node that is not bound.
        if (node.m_nBuiltin == 0) return;
        EXPECT_EQ(functions.count(node.m_strName), 1u) << node.m_strName;
        // The insertion reports false for a number already seen, which finds two functions sharing
        // one.
        EXPECT_TRUE(numbers.insert(node.m_nBuiltin).second) << node.m_strName;
    });
    EXPECT_EQ(numbers.size(), 78u);
    // Numbers 76 to 79 lie between the mathematical and the bitwise functions and belong to none.
    for (int32_t unused : {76, 77, 78, 79}) EXPECT_EQ(numbers.count(unused), 0u);
    // Written out as constants, independent of the counting in Calls, so that a mistake in the
    // order there cannot hide itself.
    EXPECT_EQ(project.Types().Lookup("INT_TO_REAL_FUN")->m_nBuiltin, 16);
    EXPECT_EQ(project.Types().Lookup("REAL_TO_INT_FUN")->m_nBuiltin, 56);
    EXPECT_EQ(project.Types().Lookup("WORD_TO_BYTE_FUN")->m_nBuiltin, 47);
}

class BuiltinCallTest : public ::testing::TestWithParam<size_t> {
protected:
    // The clock is set for the whole process, so cases that read no ticks get it as well.
    void SetUp() override { SetBuiltinTickClock(&clock); }
    // The clock is a member of the fixture and must be taken out before the fixture is destroyed.
    void TearDown() override { SetBuiltinTickClock(nullptr); }

    FakeClock clock{5000};
};

TEST_P(BuiltinCallTest, GivesItsValue) {
    const BuiltinCall call = Calls()[GetParam()];
    SCOPED_TRACE("v := " + call.call);
    BuiltinProject& project = BuiltinProject::Get();
    ASSERT_TRUE(project.Ok());
    RecordingErrors errors;
    auto instance = project.Instance(ProgramName(GetParam()), &errors);
    ASSERT_NE(instance, nullptr);
    // Compared again after the cycle: a call has to take its arguments and its result off the
    // stack, even when it reports an error such as the division by zero.
    const uint32_t top = instance->GetStack()->Top();
    instance->RunCycle();
    // The variable is addressed by program and name, as in c5.v.
    const double value = Number(*instance, ProgramName(GetParam()) + ".v");
    if (std::isnan(call.expected)) EXPECT_TRUE(std::isnan(value)) << value;
    else EXPECT_DOUBLE_EQ(value, call.expected);
    // Also fails on an error that was not expected, because most cases have an empty list.
    EXPECT_EQ(errors.Codes(), call.errors);
    EXPECT_EQ(instance->GetStack()->Top(), top);
}

INSTANTIATE_TEST_SUITE_P(EveryBuiltin, BuiltinCallTest, ::testing::Range<size_t>(0, Calls().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // Test names must be unique and the functions repeat, so the index is
                             // added.
                             return Calls()[info.param].function + "_" + std::to_string(info.param);
                         });

// The tick count is the clock's milliseconds cut to 32 bits.
TEST(BuiltinTickCountTest, WrapsToZeroAfterThirtyTwoBitsOfMilliseconds) {
    // Two milliseconds before the 32-bit count overflows.
    FakeClock clock{(uint64_t{1} << 32) - 2};
    SetBuiltinTickClock(&clock);
    // The function is declared with an empty body; the value seen below can come only from the
    // native function bound to its name.
    test::executor::LoadedProject project(
        "FUNCTION GET_TICK_COUNT_FUN : TIME\nEND_FUNCTION\n" +
        test::executor::Program("t : TIME;", "t := GET_TICK_COUNT_FUN();"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    instance->RunCycle();
    EXPECT_DOUBLE_EQ(Number(*instance, "p.t"), 4294967294.0);
    // 4294967294 + 3 is 4294967297, one more than 2 to the power of 32, so the low 32 bits are 1.
    clock.Advance(3);
    instance->RunCycle();
    EXPECT_DOUBLE_EQ(Number(*instance, "p.t"), 1.0);
    SetBuiltinTickClock(nullptr);
}

// Sets no fake clock, so the values are not known beforehand and only their relation is checked.
TEST(BuiltinTickCountTest, TwoReadsInOneCycleNeverGoBack) {
    test::executor::LoadedProject project(
        "FUNCTION GET_TICK_COUNT_FUN : TIME\nEND_FUNCTION\n" +
        test::executor::Program("t1 : TIME; t2 : TIME;", "t1 := GET_TICK_COUNT_FUN();\nt2 := GET_TICK_COUNT_FUN();"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    instance->RunCycle();
    const double t1 = Number(*instance, "p.t1");
    const double t2 = Number(*instance, "p.t2");
    EXPECT_GT(t1, 0.0);
    EXPECT_EQ(t1, std::floor(t1));  // whole milliseconds
    // The second half allows for the count wrapping between the two reads, when t1 is just below
    // 4294967296 and t2 starts again near 0.
    EXPECT_TRUE(t2 >= t1 || (t1 > 4294000000.0 && t2 < 1000000.0)) << t1 << " " << t2;
}

// ---------------------------------------------------------------------------
// What a binding refuses

struct RefusedCase {
    // Becomes part of the test name, so it may hold only letters, digits and underscores.
    const char* name;
    // Source text of the function, with one detail that does not match the built-in of that name.
    const char* declaration;
    const char* function;
    const char* call;  // stored into v
    const char* store;  // v's type
    // Chosen to differ from the native result, so it shows which of the two ran: SQRT_FUN(9) gives
    // 9 from the body, where the root would be 3.
    double compiledValue;  // what the compiled body then gives
};
// Lets the test framework print a case by its name instead of by its bytes.
std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }

class BuiltinRefusalTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(BuiltinRefusalTest, LeavesTheFunctionUnboundAndLogsWhy) {
    const RefusedCase& c = GetParam();
    std::vector<std::string> lines;
    const std::string program =
        test::executor::Program(std::string("v : ") + c.store + ";", std::string("v := ") + c.call + ";");
    // The declaration stands before the program that calls it, in one source.
    test::executor::LoadedProject project(c.declaration + program);
    ASSERT_TRUE(project.Ok()) << project.Failure();
    CRuntimeTable& types = *project.Loader().GetSymbolTable(CObjectFileLoader::slotTypes);
    CRuntimeNode* node = types.Lookup(c.function);
    ASSERT_NE(node, nullptr);
    // The load's own binding refused it already; the log tells why.
    EXPECT_EQ(node->m_nBuiltin, 0);
    EXPECT_EQ(node->m_pfnBuiltin, nullptr);
    // Binds a second time, only to catch the log lines. The result is still true: one refused
    // declaration does not make the whole registration fail.
    EXPECT_TRUE(RegisterBuiltins(types, [&](const std::string& line) { lines.push_back(line); }));
    // Just one line, because the other built-ins are missing from this small project and missing
    // ones are not logged.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.function), std::string::npos) << lines[0];
    EXPECT_EQ(node->m_nBuiltin, 0);
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    // The function stays callable: without a native function the call runs the compiled body.
    instance->RunCycle();
    EXPECT_DOUBLE_EQ(Number(*instance, "p.v"), c.compiledValue);
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, BuiltinRefusalTest,
    ::testing::Values(
        RefusedCase{"IntegerInputOfAMathematicalFunction",
                    "FUNCTION SQRT_FUN : REAL\nVAR_INPUT\n x : INT;\nEND_VAR\n SQRT_FUN := x;\nEND_FUNCTION\n",
                    "SQRT_FUN", "SQRT_FUN(9)", "REAL", 9},
        RefusedCase{"OneInputTooFew",
                    "FUNCTION POW_FUN : REAL\nVAR_INPUT\n x : REAL;\nEND_VAR\n POW_FUN := x;\nEND_FUNCTION\n",
                    "POW_FUN", "POW_FUN(3.0)", "REAL", 3},
        RefusedCase{"OneInputTooMany",
                    "FUNCTION ABS_FUN : REAL\nVAR_INPUT\n x : REAL;\n y : REAL;\nEND_VAR\n ABS_FUN := y;\n"
                    "END_FUNCTION\n",
                    "ABS_FUN", "ABS_FUN(-1.0, 2.0)", "REAL", 2},
        RefusedCase{"ARealShiftCount",
                    "FUNCTION SHL_FUN : DWORD\nVAR_INPUT\n x : DWORD;\n n : REAL;\nEND_VAR\n SHL_FUN := x;\n"
                    "END_FUNCTION\n",
                    "SHL_FUN", "SHL_FUN(5, 1.0)", "DWORD", 5},
        RefusedCase{"AnotherResultType",
                    "FUNCTION MOD_FUN : REAL\nVAR_INPUT\n a : DINT;\n b : DINT;\nEND_VAR\n MOD_FUN := a;\n"
                    "END_FUNCTION\n",
                    "MOD_FUN", "MOD_FUN(7, 3)", "REAL", 7},
        RefusedCase{"AConversionFromAnotherSource",
                    "FUNCTION INT_TO_REAL_FUN : REAL\nVAR_INPUT\n x : DINT;\nEND_VAR\n INT_TO_REAL_FUN := 1.5;\n"
                    "END_FUNCTION\n",
                    "INT_TO_REAL_FUN", "INT_TO_REAL_FUN(4)", "REAL", 1.5}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A matching name is not enough for a binding; the node must also be a function. Here the name
// belongs to a function block, which has to stay usable as one.
TEST(BuiltinRegistrationTest, AFunctionBlockOfABuiltinNameStaysAFunctionBlock) {
    test::executor::LoadedProject project(
        "FUNCTION_BLOCK COS_FUN\nVAR_OUTPUT\n y : INT;\nEND_VAR\n y := 3;\nEND_FUNCTION_BLOCK\n" +
        test::executor::Program("c : COS_FUN; v : INT;", "c();\nv := c.y;"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    CRuntimeTable& types = *project.Loader().GetSymbolTable(CObjectFileLoader::slotTypes);
    std::vector<std::string> lines;
    RegisterBuiltins(types, [&](const std::string& line) { lines.push_back(line); });
    // A block under the name of a built-in is logged, unlike a name the project does not have.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("COS_FUN"), std::string::npos);
    EXPECT_EQ(types.Lookup("COS_FUN")->m_nKind, nkFunctionBlock);
    EXPECT_EQ(types.Lookup("COS_FUN")->m_nBuiltin, 0);
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    instance->RunCycle();
    // The 3 is set in the block's own body and read through its output.
    EXPECT_DOUBLE_EQ(Number(*instance, "p.v"), 3);
}

TEST(BuiltinRegistrationTest, NamesTheProjectLacksArePassedOverSilently) {
    test::executor::LoadedProject project(
        "FUNCTION ABS_FUN : REAL\nVAR_INPUT\n x : REAL;\nEND_VAR\nEND_FUNCTION\n" +
        test::executor::Program("v : REAL;", "v := ABS_FUN(-2.5);"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    CRuntimeTable& types = *project.Loader().GetSymbolTable(CObjectFileLoader::slotTypes);
    std::vector<std::string> lines;
    EXPECT_TRUE(RegisterBuiltins(types, [&](const std::string& line) { lines.push_back(line); }));
    // The project declares one built-in out of 78, and the absence of the others must not fill the
    // log.
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(types.Lookup("ABS_FUN")->m_nBuiltin, 64);
    size_t bound = 0;
    // Counts the bound nodes of the whole table, so a binding to an unrelated node would show up
    // here.
    types.ForEachPreOrder([&](CRuntimeNode& node) { bound += node.m_nBuiltin != 0 ? 1 : 0; });
    EXPECT_EQ(bound, 1u);
    // Copies a real entry and changes just the name, so the missing name is the only reason left
    // for the refusal.
    BuiltinEntry missing = BuiltinEntries().front();
    missing.name = "NO_SUCH_FUN";
    // A single registration tells by its result that nothing was bound, but does not log a missing
    // name either.
    EXPECT_FALSE(RegisterBuiltin(types, missing, [&](const std::string& line) { lines.push_back(line); }));
    EXPECT_TRUE(lines.empty());
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    instance->RunCycle();
    EXPECT_DOUBLE_EQ(Number(*instance, "p.v"), 2.5);  // the native ABS, not the empty body
}

// The bridge loads through the loader, whose last step binds the built-ins
// unless the setup brings another step.
TEST(BuiltinRegistrationTest, TheBridgeBindsThemUnlessItsSetupBringsItsOwnStep) {
    // Compiled once; both bridges below load from the same directory.
    CompiledProject compiled;
    CompiledProject::Sources sources;
    sources.systemLibrary = true;
    sources.programs = {{"Main", "VAR\n r : REAL;\nEND_VAR\nr := SQRT_FUN(2.25);\n"}};
    ASSERT_TRUE(compiled.Compile(sources)) << compiled.Errors();
    {
        // Uses the default setup and is gone at the end of the block, before the second bridge is
        // created.
        CVmBridge bridge;
        ASSERT_TRUE(bridge.Create(compiled.BinDir()));
        const CRuntimeTable* types = bridge.GetLoader()->GetSymbolTable(CObjectFileLoader::slotTypes);
        // Checks a mathematical function and the one with the highest number, 82, through the
        // loader of the bridge.
        EXPECT_EQ(types->Lookup("SQRT_FUN")->m_nBuiltin, 63);
        EXPECT_EQ(types->Lookup("XOR_BIT_FUN")->m_nBuiltin, 82);
    }
    int called = 0;
    VmBridgeSetup setup;
    // Counts its calls and reports success without binding anything, so a function bound
    // afterwards could come only from the default step.
    setup.builtins = [&](CRuntimeTable&) { return ++called > 0; };
    CVmBridge bridge(setup);
    ASSERT_TRUE(bridge.Create(compiled.BinDir()));
    // The step of the setup runs exactly once for each Create.
    EXPECT_EQ(called, 1);
    // Still unbound: the step from the setup replaces the default one and is not run in addition
    // to it.
    EXPECT_EQ(bridge.GetLoader()->GetSymbolTable(CObjectFileLoader::slotTypes)->Lookup("SQRT_FUN")->m_nBuiltin, 0);
}

}  // namespace
}  // namespace plc
