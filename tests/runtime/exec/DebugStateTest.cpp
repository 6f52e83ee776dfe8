// The executor's run state under the task commands and at statement markers,
// on a bare executor: held stops and pauses, halts, and the breakpoint and
// step hooks with what arrives while they run.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/TaskTestDoubles.h"
#include "runtime/exec/Executor.h"
#include "runtime/exec/ValueStack.h"

namespace plc {
namespace {

using test::TestBreakpoints;

// Drives a bare executor by hand, step for step as a running program would. SetState stands for
// the cycle boundaries, Command for the task commands, and CheckBreakpoints followed by CheckStep
// for the markers of one statement. The outcome is read from the state, the run event, the current
// position and the list of hook calls. Expected states are written as numbers in places: 0 is run,
// 2 step, 3 halt and 4 stop. A commanded stop holds until ReleaseStop, so a test that loops over
// one executor releases it at the start of each pass.
class DebugStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stack.Init());
        ASSERT_TRUE(executor.Init());
        executor.SetBreakpointSource(&breakpoints);
    }
    bool EventSet() const { return executor.RunEvent()->IsSet(); }
    // The default POU and node type are those of the matching breakpoint records, so At(3) meets a
    // record (3, 7, 5) and At(9) differs from it in the line alone.
    static SourcePosition At(int32_t line, int32_t pou = 7, int32_t type = 5) {
        SourcePosition p;
        p.marker = 1;
        p.position = line;
        p.pouId = pou;
        p.nodeType = type;
        return p;
    }
    // Records the hooks; a hook may do something while it "waits".
    void RecordHooks(std::function<void()> duringBreakpoint = {}, std::function<void()> duringStep = {}) {
        // The executor keeps the hook after RecordHooks returns, so the action is captured by
        // value. The state is noted before the action runs: "bp::3" is an empty name and a program
        // already halted on entry, whatever the action does next.
        executor.SetBreakpointHook([this, duringBreakpoint](const std::string& name) {
            calls.push_back("bp:" + name + ":" + std::to_string(executor.GetState()));
            if (duringBreakpoint) duringBreakpoint();
        });
        executor.SetStepHook([this, duringStep](const std::string& name) {
            calls.push_back("step:" + name + ":" + std::to_string(executor.GetState()));
            // An empty function tests false and is skipped; calling it would throw.
            if (duringStep) duringStep();
        });
    }

    CValueStack stack;
    // Declared after the stack, which must exist before it is passed in and must outlive the
    // executor.
    CExecutor executor{stack};
    TestBreakpoints breakpoints;
    std::vector<std::string> calls;
};

TEST_F(DebugStateTest, HeldStopAndPauseOutlastCycleBoundariesAndLateHalts) {
    // SetRun and SetStop go through SetState and yield to a held stop or pause. Stop, Pause,
    // Resume and Step go through Command, which can replace a pause but not a held stop.
    enum Op { SetRun, SetStop, Stop, Pause, Resume, Step, ReleaseStop, Halt, HaltStep };
    struct Case {
        const char* what;
        std::vector<Op> ops;
        int32_t state;
        bool eventSet;
    };
    // In {Pause, SetStop} the pause gives 3 and the SetState(rsStop) is ignored, so 3 remains and
    // the event stays clear. In {SetStop, Halt} the state is 4 and Halt finds nothing running or
    // stepping, so 4 remains and the event stays set.
    const Case cases[] = {
        {"a stop holds against the start of a cycle", {Stop, SetRun}, 4, true},
        {"a stop holds against resume and pause", {Stop, Resume, Pause, Step}, 4, true},
        {"a stop holds against a late halt", {Stop, Halt, HaltStep}, 4, true},
        {"a released stop takes the next cycle", {Stop, ReleaseStop, SetRun}, 0, true},
        {"a pause holds against the start of a cycle", {Pause, SetRun}, 3, false},
        {"a pause holds against the end of a cycle", {Pause, SetStop}, 3, false},
        {"resume ends a pause", {Pause, Resume}, 0, true},
        {"a step ends a pause", {Pause, Step}, 2, true},
        {"a stop ends a pause", {Pause, Stop}, 4, true},
        {"a breakpoint halts a running program", {SetRun, Halt}, 3, false},
        {"a breakpoint halts a stepping program", {Step, Halt}, 3, false},
        {"no halt of a program that is not running", {SetStop, Halt}, 4, true},
        {"a finished step halts", {Step, HaltStep}, 3, false},
        {"a running program is no finished step", {SetRun, HaltStep}, 0, true},
        {"without a command the cycle sets its states", {SetRun, SetStop}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new executor for each case, so that no held stop or pause carries over.
        CExecutor e{stack};
        ASSERT_TRUE(e.Init());
        for (Op op : c.ops) {
            switch (op) {
            case SetRun: e.SetState(CExecutor::rsRun); break;
            case SetStop: e.SetState(CExecutor::rsStop); break;
            case Stop: e.Command(CExecutor::rsStop); break;
            case Pause: e.Command(CExecutor::rsHalt); break;
            case Resume: e.Command(CExecutor::rsRun); break;
            case Step: e.Command(CExecutor::rsStep); break;
            case ReleaseStop: e.ReleaseStop(); break;
            case Halt: e.Halt(); break;
            // The form for a finished step: it turns 2 into 3 but leaves a running 0 alone, while
            // the plain Halt stops both.
            case HaltStep: e.Halt(true); break;
            }
        }
        EXPECT_EQ(e.GetState(), c.state);
        EXPECT_EQ(e.RunEvent()->IsSet(), c.eventSet);
        e.Command(CExecutor::rsStop);  // leaves the shared event set for the next case
    }
}

// Two of the four records agree with At(3) in line, POU and node type, and equal records are not
// merged, so the hook runs twice. CheckStep adds no call, because the program was running and not
// stepping.
TEST_F(DebugStateTest, EveryMatchingRecordCallsTheBreakpointHookOfAHaltedProgram) {
    RecordHooks();
    breakpoints.Add(3, 7, 5);
    breakpoints.Add(3, 7, 5);
    breakpoints.Add(3, 8, 5);  // another POU
    breakpoints.Add(4, 7, 5);  // another line
    executor.SetState(CExecutor::rsRun);
    executor.CheckBreakpoints(At(3));
    executor.CheckStep();
    // Halted before each call: the hooks report a program that already stands.
    EXPECT_EQ(calls, (std::vector<std::string>{"bp::3", "bp::3"}));
    EXPECT_EQ(executor.GetState(), CExecutor::rsHalt);
    EXPECT_FALSE(EventSet());
    ASSERT_TRUE(executor.GetPosition().has_value());
    EXPECT_EQ(*executor.GetPosition(), At(3));
    executor.Command(CExecutor::rsStop);
}

// The position is taken over even when no record matches, and CheckStep leaves a running program
// alone.
TEST_F(DebugStateTest, AMarkerWithoutBreakpointOnlyBecomesCurrent) {
    RecordHooks();
    breakpoints.Add(3, 7, 5);
    executor.SetState(CExecutor::rsRun);
    executor.CheckBreakpoints(At(9));
    executor.CheckStep();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(executor.GetState(), CExecutor::rsRun);
    EXPECT_EQ(*executor.GetPosition(), At(9));
}

TEST_F(DebugStateTest, AStepHaltsAtTheNextStatementAndOneHookReportsIt) {
    struct Case {
        const char* what;
        bool breakpoint;  // one at the second of the statement's two markers
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"the step hook, once for the statement", false, {"step::3"}},
        {"a breakpoint there: its hook only", true, {"bp::3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        breakpoints.Clear();
        if (c.breakpoint) breakpoints.Add(2, 7, 5);
        // The stop at the end of the previous pass would otherwise hold against the step command.
        executor.ReleaseStop();
        RecordHooks();
        executor.Command(CExecutor::rsStep);
        executor.CheckBreakpoints(At(1));
        executor.CheckBreakpoints(At(2));
        executor.CheckStep();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(executor.GetState(), CExecutor::rsHalt);
        EXPECT_EQ(*executor.GetPosition(), At(2));
        executor.Command(CExecutor::rsStop);
    }
}

// The executor halts first and calls the hook second, so it must not write the halt again when the
// hook returns, or the command would be lost. With a step the state goes 0, 3, 2 and stays 2: the
// CheckStep of the same statement does not count as the end of a step that was only just ordered.
TEST_F(DebugStateTest, WhatArrivesWhileABreakpointHookWaitsIsKept) {
    struct Case {
        const char* what;
        int32_t command;  // arrives during the hook
        int32_t state;    // after the marker
        bool eventSet;
    };
    const Case cases[] = {
        {"a resume goes on to the next breakpoint", CExecutor::rsRun, CExecutor::rsRun, true},
        {"a step goes on to the next marker", CExecutor::rsStep, CExecutor::rsStep, true},
        {"a stop ends the cycle", CExecutor::rsStop, CExecutor::rsStop, true},
    };
    breakpoints.Add(3, 7, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        executor.ReleaseStop();
        // The hook refers to the current case, so it is set anew in each pass before a marker is
        // checked.
        RecordHooks([&] { executor.Command(c.command); });
        executor.SetState(CExecutor::rsRun);
        executor.CheckBreakpoints(At(3));
        executor.CheckStep();
        EXPECT_EQ(calls, (std::vector<std::string>{"bp::3"}));
        EXPECT_EQ(executor.GetState(), c.state);
        EXPECT_EQ(EventSet(), c.eventSet);
        executor.Command(CExecutor::rsStop);
    }
}

// CheckStep turns 2 into 3 and then calls the hook; the stop given there makes it 4, and that must
// survive the return from the hook.
TEST_F(DebugStateTest, AStopWhileTheStepHookWaitsIsKept) {
    RecordHooks({}, [&] { executor.Command(CExecutor::rsStop); });
    executor.Command(CExecutor::rsStep);
    executor.CheckBreakpoints(At(1));
    executor.CheckStep();
    EXPECT_EQ(calls, (std::vector<std::string>{"step::3"}));
    EXPECT_EQ(executor.GetState(), CExecutor::rsStop);
    EXPECT_TRUE(EventSet());
}

TEST_F(DebugStateTest, WithoutHooksTheStatesChangeAllTheSame) {
    breakpoints.Add(3, 7, 5);
    executor.SetState(CExecutor::rsRun);
    executor.CheckBreakpoints(At(3));
    executor.CheckStep();
    EXPECT_EQ(executor.GetState(), CExecutor::rsHalt);
    executor.Command(CExecutor::rsStep);
    executor.CheckBreakpoints(At(4));
    executor.CheckStep();
    EXPECT_EQ(executor.GetState(), CExecutor::rsHalt);
    executor.Command(CExecutor::rsStop);
}

}  // namespace
}  // namespace plc
