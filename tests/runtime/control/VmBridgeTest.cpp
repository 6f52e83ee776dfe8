// The interpreter bridge over a compiled project: making and freeing the
// interpreter, one instance per assignment, the value records and the texts
// of globals handed to the core.

#include <gtest/gtest.h>

#include "runtime/CompiledProject.h"
#include "runtime/control/BreakpointList.h"
#include "runtime/exec/ProgramInstance.h"
#include "runtime/control/VmBridge.h"

namespace plc::test {
namespace {

// A host that always reports running and never debugging, with an empty breakpoint list, so the
// bridge can be tested without a controller.
class StubHost : public IVmHost {
public:
    bool IsRunning() const override { return true; }
    bool IsDebugging() const override { return false; }
    const IBreakpointSource& Breakpoints() const override { return breakpoints; }
    CBreakpointList breakpoints;
};

// Keeps the order of the records, so comparing two results checks the order as well as the names.
std::vector<std::string> Names(const ValueRecords& records) {
    std::vector<std::string> names;
    for (const auto& r : records) names.push_back(r.Name());
    return names;
}

class VmBridgeTest : public ::testing::Test {
protected:
    // The tests count on this source: five globals, one program with a single variable and one
    // with none. Adding a global changes the sizes 5 and 6 expected below.
    void SetUp() override {
        CompiledProject::Sources sources;
        sources.globals =
            "VAR_GLOBAL\n"
            "    Level : INT := 5;\n"
            "    Ratio : REAL := 2.5;\n"
            "    Valve : BOOL := TRUE;\n"
            "    Delay : TIME := T#1500ms;\n"
            "    Mask : WORD := 16#1F;\n"
            "END_VAR\n";
        sources.programs = {{"Main", "VAR\n    a : INT := 7;\nEND_VAR\na := a + 1;\n"},
                            {"Empty", "Level := Level + 1;\n"}};
        // A fatal failure in SetUp keeps the test body from running, so a compile error shows up
        // here with its text and not as a failed load later.
        ASSERT_TRUE(project.Compile(sources)) << project.Errors();
        bridge.SetHost(&host);
    }

    // Members are destroyed in reverse order, so the bridge goes first, while its host and the
    // compiled project still exist.
    CompiledProject project;
    StubHost host;
    CVmBridge bridge;
};

TEST_F(VmBridgeTest, WithoutProjectTheTaskCommandsThatNeedOneAnswerFalse) {
    // A bridge of its own, with neither a host nor a project, so each refusal comes from the empty
    // state.
    CVmBridge fresh;
    EXPECT_FALSE(fresh.PauseAll());
    EXPECT_FALSE(fresh.StopAll());
    EXPECT_FALSE(fresh.GlobalVariables());
    EXPECT_EQ(fresh.CreateTask("T1", 50, 3), kNoVmObject);
    EXPECT_FALSE(fresh.ProgramValues(0));
    EXPECT_FALSE(fresh.FormatGlobal("Level"));
}

TEST_F(VmBridgeTest, FolderWithoutObjectFilesLoadsNothing) {
    EXPECT_FALSE(bridge.Create(project.BinDir() / "missing"));
    // A failed create leaves the bridge as if none had been tried, so the task commands go on
    // answering false.
    EXPECT_FALSE(bridge.HasProject());
    EXPECT_FALSE(bridge.StopAll());
}

TEST_F(VmBridgeTest, ProgramsAreListedWithTheirVariablesAndTheGlobalsFollowInValues) {
    ASSERT_TRUE(bridge.Create(project.BinDir()));
    const VmTaskId task = bridge.CreateTask("T1", 50, 3);
    ASSERT_NE(task, kNoVmObject);
    const VmProgramId main = bridge.AssignProgram("Main", task);
    const VmProgramId empty = bridge.AssignProgram("Empty", task);
    ASSERT_NE(main, kNoVmObject);
    ASSERT_NE(empty, kNoVmObject);
    EXPECT_EQ(bridge.AssignProgram("Nobody", task), kNoVmObject);

    auto variables = bridge.ProgramVariables(main);
    ASSERT_TRUE(variables);
    EXPECT_EQ(Names(*variables), std::vector<std::string>{"Main.a"});
    EXPECT_EQ((*variables)[0].kind, kValueInteger);
    // No cycle has run yet, so this is the initial value 7 and not the 8 that a := a + 1 would
    // give.
    EXPECT_EQ((*variables)[0].IntegerValue(), 7);

    auto none = bridge.ProgramVariables(empty);
    // An empty list is still an answer; an unknown program id such as 99 below gives no list at
    // all.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty()) << "a program without variables lists nothing";
    auto values = bridge.ProgramValues(empty);
    ASSERT_TRUE(values);
    auto globals = bridge.GlobalVariables();
    ASSERT_TRUE(globals);
    EXPECT_EQ(globals->size(), 5u);
    EXPECT_EQ(Names(*values), Names(*globals)) << "only the globals, in the resource's order";
    auto mainValues = Names(*bridge.ProgramValues(main));
    // One variable of Main followed by the five globals.
    ASSERT_EQ(mainValues.size(), 6u);
    EXPECT_EQ(mainValues[0], "Main.a") << "the program's own first";
    EXPECT_FALSE(bridge.ProgramValues(99));
}

// Each text is a plain number: a BOOL becomes 0 or 1, a TIME its milliseconds and a REAL has six
// decimals. Setting accepts the word FALSE, yet reading it back gives 0.
TEST_F(VmBridgeTest, GlobalsReachTheCoreAsTextsItReads) {
    ASSERT_TRUE(bridge.Create(project.BinDir()));
    EXPECT_EQ(bridge.FormatGlobal("Level"), "5");
    EXPECT_EQ(bridge.FormatGlobal("Ratio"), "2.500000");
    EXPECT_EQ(bridge.FormatGlobal("Valve"), "1");
    EXPECT_EQ(bridge.FormatGlobal("Delay"), "1500");
    EXPECT_EQ(bridge.FormatGlobal("Mask"), "31") << "a bit string in decimal, not as 0x1F";
    EXPECT_FALSE(bridge.FormatGlobal("Main.a")) << "no global";
    EXPECT_TRUE(bridge.SetGlobalFromText("Valve", "FALSE"));
    EXPECT_EQ(bridge.FormatGlobal("Valve"), "0");
    EXPECT_FALSE(bridge.SetGlobalFromText("Nobody", "1"));
}

TEST(GlobalValueTextTest, EveryKindHasItsText) {
    // A time is rounded to whole milliseconds; cutting off the fraction would give 1499.
    EXPECT_EQ(GlobalValueText(MonitoredValueRecord::Real("t", 1499.6, kValueTime)), "1500");
    EXPECT_EQ(GlobalValueText(MonitoredValueRecord::Real("r", -0.1)), "-0.100000");
    // The largest 32-bit value must come out unsigned; read as a signed number it would be -1.
    EXPECT_EQ(GlobalValueText(MonitoredValueRecord::Text("w", "0xFFFFFFFF")), "4294967295");
    EXPECT_EQ(GlobalValueText(MonitoredValueRecord::Bool("b", false)), "0");
    EXPECT_FALSE(GlobalValueText(MonitoredValueRecord::Text("s", "", kValueNone)))
        << "a STRING has no value to hand over";
    EXPECT_FALSE(GlobalValueText(MonitoredValueRecord::Text("w", "junk")));
    MonitoredValueRecord odd = MonitoredValueRecord::Integer("x", 1);
    // A kind outside the known ones gives no text rather than a made-up one.
    odd.kind = 9;
    EXPECT_FALSE(GlobalValueText(odd));
}

// Assigning one program to two tasks gives two ids and two separate instances, so a hook set
// through one id must not fire for the other.
TEST_F(VmBridgeTest, ProgramOfTwoTasksGetsAnInstanceInEach) {
    ASSERT_TRUE(bridge.Create(project.BinDir()));
    const VmTaskId fast = bridge.CreateTask("Fast", 10, 3);
    const VmTaskId slow = bridge.CreateTask("Slow", 100, 3);
    const VmProgramId first = bridge.AssignProgram("Main", fast);
    const VmProgramId second = bridge.AssignProgram("Main", slow);
    ASSERT_NE(first, kNoVmObject);
    ASSERT_NE(second, kNoVmObject);
    EXPECT_NE(bridge.GetProgram(first), bridge.GetProgram(second));
    int hooked = 0;
    EXPECT_TRUE(bridge.SetPostCycleHook(second, [&](const std::string&) { ++hooked; }));
    bridge.GetProgram(first)->RunCycleDebug();  // a debug cycle always ends in the post-cycle hook
    EXPECT_EQ(hooked, 0) << "the hook belongs to the instance it was set on";
    bridge.GetProgram(second)->RunCycleDebug();
    EXPECT_EQ(hooked, 1);
    // Only two instances were assigned, so 7 names none and the hook is turned down.
    EXPECT_FALSE(bridge.SetStepHook(7, [](const std::string&) {}));
}

TEST_F(VmBridgeTest, FreeingLeavesNoInterpreter) {
    ASSERT_TRUE(bridge.Create(project.BinDir()));
    const VmProgramId main = bridge.AssignProgram("Main", bridge.CreateTask("T1", 20, 3));
    ASSERT_TRUE(bridge.StartAll());
    // Freed straight after the start, with no stop before it; the program id handed out earlier
    // must then find nothing.
    bridge.Free();
    EXPECT_FALSE(bridge.HasProject());
    EXPECT_FALSE(bridge.ProgramValues(main));
    EXPECT_FALSE(bridge.PauseAll());
}

}  // namespace
}  // namespace plc::test
