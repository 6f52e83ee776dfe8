// Program cycles and run states: a stop from another thread unwinds every
// construct, a halt in one executor halts the others at their next
// statement, the hooks around a cycle and the cadence of the post-cycle
// hook, statement markers while debugging, and the statement count.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "runtime/ExecutorFixture.h"
#include "runtime/exec/BreakpointSource.h"

namespace plc::test::executor {
namespace {

using namespace std::chrono_literals;

// The integer in a program variable's cell, read while another thread runs
// the program (cells carry no lock; the value may be a moment old).
int32_t Peek(const CProgramInstance& instance, const LoadedProject& project, const std::string& name) {
    const ValueCell* cell = CellOf(instance, project.Node(instance.GetName(), name));
    return cell ? cell->GetInt() : -1;
}

// Waits up to 10 s for done() to hold; whether it does.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 10000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

// Waits for the program to have counted past zero.
bool WaitUntilCounting(const CProgramInstance& instance, const LoadedProject& project, const std::string& name) {
    return WaitFor([&] { return Peek(instance, project, name) > 0; });
}

bool WaitUntilHalted(const CProgramInstance& instance) {
    return WaitFor([&] { return instance.GetState() == CExecutor::rsHalt; });
}

// A cycle on its own thread. Started() tells whether the cycle has begun
// (its pre-cycle hook ran), Finished() whether it ended in time. A cycle that
// has not ended when the test is over is stopped until it does.
class CycleThread {
public:
    explicit CycleThread(CProgramInstance& instance, bool debug = false) : m_instance(instance) {
        instance.SetPreCycleHook([this](const std::string&) { m_bStarted = true; });
        m_done = std::async(std::launch::async, [&instance, debug] {
            if (debug) instance.RunCycleDebug();
            else instance.RunCycle();
        });
    }
    ~CycleThread() {
        while (m_done.wait_for(10ms) != std::future_status::ready) m_instance.Stop();
        m_instance.SetPreCycleHook(nullptr);
    }
    bool Started() {
        return WaitFor([this] { return m_bStarted.load(); });
    }
    bool Finished(std::chrono::milliseconds within = 10s) { return m_done.wait_for(within) == std::future_status::ready; }

private:
    CProgramInstance& m_instance;
    std::atomic<bool> m_bStarted{false};
    std::future<void> m_done;
};

struct StopCase {
    const char* name;
    std::string text;
};
std::ostream& operator<<(std::ostream& os, const StopCase& c) { return os << c.name; }

class StopTest : public ::testing::TestWithParam<StopCase> {};

// A stop set from another thread ends the cycle at once: nothing after the
// endless construct runs, and the stack is back where Init left it.
TEST_P(StopTest, UnwindsFromInside) {
    LoadedProject project(GetParam().text);
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    const uint32_t top = instance->GetStack()->Top();
    {
        CycleThread cycle(*instance);
        ASSERT_TRUE(cycle.Started());
        ASSERT_TRUE(WaitUntilCounting(*instance, project, "x"));
        std::this_thread::sleep_for(5ms);
        instance->Stop();
        ASSERT_TRUE(cycle.Finished()) << "the stop did not end the cycle";
    }
    EXPECT_EQ(Number(*instance, "p.after"), 0);
    EXPECT_EQ(instance->GetStack()->Top(), top);
    EXPECT_EQ(project.errors.Codes(), std::vector<int32_t>{});
}

const std::string kInc = "FUNCTION Inc : INT VAR_INPUT v : INT; END_VAR WHILE TRUE DO Inc := v + 1; v := Inc; END_WHILE; "
                         "END_FUNCTION\n";
const std::string kSpin = "FUNCTION_BLOCK Spin VAR_OUTPUT n : INT; END_VAR REPEAT n := n + 1; UNTIL FALSE END_REPEAT; "
                          "END_FUNCTION_BLOCK\n";

INSTANTIATE_TEST_SUITE_P(
    Stops, StopTest,
    ::testing::Values(
        StopCase{"WhileTrue", Program("x : INT; after : INT;", "WHILE TRUE DO x := x + 1; END_WHILE; after := 1;")},
        StopCase{"EmptyWhileTrue", Program("x : INT := 1; after : INT;", "WHILE TRUE DO END_WHILE; after := 1;")},
        StopCase{"RepeatUntilFalse", Program("x : INT; after : INT;", "REPEAT x := x + 1; UNTIL FALSE END_REPEAT; after := 1;")},
        StopCase{"LongFor", Program("x : INT; i : INT; after : INT; e : DINT;",
                                    "e := 65535 * 30000; FOR i := 1 TO e DO x := x + 1; END_FOR; after := 1;")},
        StopCase{"InsideCaseArms",
                 Program("x : INT; n : INT; after : INT;",
                         "CASE n OF 0: CASE n OF 0: WHILE TRUE DO x := x + 1; END_WHILE; END_CASE; 1: x := 5; END_CASE; "
                         "after := 1;")},
        StopCase{"NestedForRepeatIf",
                 Program("x : INT; i : INT; after : INT; b : BOOL := TRUE;",
                         "FOR i := 1 TO 5 DO IF b THEN REPEAT x := x + 1; UNTIL FALSE END_REPEAT; ELSE x := 0; END_IF; "
                         "END_FOR; after := 1;")},
        StopCase{"InsideAFunction",
                 Program("x : INT; after : INT; c : INT;", "x := 1; c := Inc(x); after := 1;", kInc)},
        StopCase{"InsideAFunctionBlock",
                 Program("x : INT := 1; s : Spin; after : INT;", "s(); after := 1;", kSpin)}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// State 3 in one executor halts every other at its next statement; state 0
// releases them all.
TEST(HaltTest, OneHaltedExecutorHaltsAnother) {
    LoadedProject project(
        Program("x : INT;", "WHILE TRUE DO x := x + 1; END_WHILE;") +
        "PROGRAM q\nVAR x : INT; END_VAR\nWHILE TRUE DO x := x + 1; END_WHILE;\nEND_PROGRAM\n");
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto p = project.Instance("p");
    auto q = project.Instance("q");
    ASSERT_TRUE(p && q);
    CycleThread runP(*p);
    CycleThread runQ(*q);
    ASSERT_TRUE(runP.Started() && runQ.Started());
    ASSERT_TRUE(WaitUntilCounting(*p, project, "x"));
    ASSERT_TRUE(WaitUntilCounting(*q, project, "x"));

    p->Pause();
    std::this_thread::sleep_for(20ms);  // both reach their next statement
    const int32_t pHalted = Peek(*p, project, "x");
    const int32_t qHalted = Peek(*q, project, "x");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Peek(*p, project, "x"), pHalted);
    EXPECT_EQ(Peek(*q, project, "x"), qHalted);

    p->Resume();
    EXPECT_TRUE(WaitFor([&] { return Peek(*q, project, "x") != qHalted && Peek(*p, project, "x") != pHalted; }))
        << "state 0 did not release the programs";

    p->Stop();
    q->Stop();
    EXPECT_TRUE(runP.Finished());
    EXPECT_TRUE(runQ.Finished());
}

// A stop releases a program that waits in front of a statement.
TEST(HaltTest, StopReleasesAHaltedProgram) {
    LoadedProject project(Program("x : INT; after : INT;", "WHILE TRUE DO x := x + 1; END_WHILE; after := 1;"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto p = project.Instance("p");
    ASSERT_NE(p, nullptr);
    CycleThread run(*p);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitUntilCounting(*p, project, "x"));
    p->Pause();
    std::this_thread::sleep_for(10ms);
    p->Stop();
    EXPECT_TRUE(run.Finished());
    EXPECT_EQ(Number(*p, "p.after"), 0);
}

class FixedControllerState : public IControllerState {
public:
    FixedControllerState(bool running, bool debugging) : m_bRunning(running), m_bDebugging(debugging) {}
    bool IsRunning() const override { return m_bRunning; }
    bool IsDebugging() const override { return m_bDebugging; }

private:
    bool m_bRunning;
    bool m_bDebugging;
};

struct CadenceCase {
    const char* name;
    bool running;
    bool debugging;
    bool debugCycles;
    std::vector<uint64_t> calls;  // the fake clock's times of the post-cycle hook's calls
};
std::ostream& operator<<(std::ostream& os, const CadenceCase& c) { return os << c.name; }

class PostCycleHookTest : public ::testing::TestWithParam<CadenceCase> {};

// Twenty cycles 100 ms apart on a fake clock that starts at 1000 ms.
TEST_P(PostCycleHookTest, FollowsTheController) {
    const CadenceCase& c = GetParam();
    LoadedProject project(Program("x : INT;", "x := x + 1;"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    FakeClock clock(1000);
    auto instance = project.Instance("p", &clock);
    ASSERT_NE(instance, nullptr);
    FixedControllerState controller(c.running, c.debugging);
    instance->SetControllerState(&controller);
    std::vector<uint64_t> calls;
    instance->SetPostCycleHook([&](const std::string& name) {
        EXPECT_EQ(name, "p");
        calls.push_back(clock.NowMs());
    });
    for (int i = 0; i < 20; ++i) {
        clock.Advance(100);
        if (c.debugCycles) instance->RunCycleDebug();
        else instance->RunCycle();
    }
    EXPECT_EQ(calls, c.calls);
}

std::vector<uint64_t> EveryCycle() {
    std::vector<uint64_t> times;
    for (uint64_t t = 1100; t <= 3000; t += 100) times.push_back(t);
    return times;
}

INSTANTIATE_TEST_SUITE_P(
    Cadence, PostCycleHookTest,
    ::testing::Values(
        CadenceCase{"RunningAboutEvery600ms", true, false, false, {1600, 2200, 2800}},
        CadenceCase{"DebuggingEveryCycle", false, true, false, EveryCycle()},
        CadenceCase{"NeitherNever", false, false, false, {}},
        CadenceCase{"DebugCyclesEveryCycle", true, false, true, EveryCycle()}),
    [](const ::testing::TestParamInfo<CadenceCase>& info) { return std::string(info.param.name); });

// The pre-cycle hook runs before the body (it sees the last cycle's value),
// with the program's name in a normal cycle and without one in a debug
// cycle; the post-cycle hook sees the cycle's result.
TEST(CycleHookTest, PreCycleHookRunsBeforeTheBody) {
    LoadedProject project(Program("x : INT;", "x := x + 1;"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    std::vector<std::pair<std::string, double>> before;
    std::vector<double> after;
    instance->SetPreCycleHook([&](const std::string& name) { before.push_back({name, Number(*instance, "p.x")}); });
    instance->SetPostCycleHook([&](const std::string&) { after.push_back(Number(*instance, "p.x")); });
    instance->RunCycle();
    instance->Resume();  // the debug cycle leaves the state to breakpoints and steps
    instance->RunCycleDebug();
    EXPECT_EQ(before, (std::vector<std::pair<std::string, double>>{{"p", 0}, {"", 1}}));
    EXPECT_EQ(after, std::vector<double>{2});  // the normal cycle came too soon for it
}

// Breakpoints at positions of the POU with id 7 and node type 3.
class LineBreakpoints : public IBreakpointSource {
public:
    explicit LineBreakpoints(std::vector<int32_t> lines) : m_lines(std::move(lines)) {}
    size_t CountMatches(const SourcePosition& at) const override {
        size_t n = 0;
        for (int32_t line : m_lines) n += at.position == line && at.pouId == 7 && at.nodeType == 3;
        return n;
    }

private:
    std::vector<int32_t> m_lines;
};

// While debugging, a statement marker at a breakpoint calls the breakpoint
// hook and halts the program in front of the statement, with the marker as
// its position; a resume lets the cycle end, which clears the position.
TEST(DebugTest, BreakpointHaltsInFrontOfItsStatement) {
    LoadedProject project(Program("x : INT; y : INT;", "@EBP,3,1,7,0\tx := 1;\n@EBP,3,1,7,1\ty := x + 1;"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    std::atomic<int> hits{0};
    LineBreakpoints breakpoints({1});
    instance->GetExecutor()->SetBreakpointSource(&breakpoints);
    instance->SetBreakpointHook([&](const std::string& name) {
        EXPECT_EQ(name, "p");
        ++hits;
    });
    instance->Resume();
    {
        CycleThread cycle(*instance, true);
        ASSERT_TRUE(WaitUntilHalted(*instance));
        EXPECT_EQ(hits.load(), 1);
        ASSERT_TRUE(instance->GetPosition().has_value());
        EXPECT_EQ(instance->GetPosition()->position, 1);
        EXPECT_EQ(Peek(*instance, project, "x"), 1);
        EXPECT_EQ(Peek(*instance, project, "y"), 0);
        instance->Resume();
        ASSERT_TRUE(cycle.Finished());
    }
    EXPECT_EQ(Number(*instance, "p.y"), 2);
    EXPECT_FALSE(instance->GetPosition().has_value());
}

// A single step runs to the next statement marker, calls the step hook there
// and halts.
TEST(DebugTest, StepHaltsAtTheNextMarker) {
    LoadedProject project(Program("x : INT; y : INT;", "@EBP,3,1,7,0\tx := 1;\n@EBP,3,1,7,1\ty := x + 1;"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    std::atomic<int> steps{0};
    instance->SetStepHook([&](const std::string&) { ++steps; });
    instance->Step();
    CycleThread cycle(*instance, true);
    ASSERT_TRUE(WaitFor([&] { return steps.load() == 1; }) && WaitUntilHalted(*instance));
    EXPECT_EQ(instance->GetPosition()->position, 0);
    EXPECT_EQ(Peek(*instance, project, "x"), 0);
    instance->Step();
    ASSERT_TRUE(WaitFor([&] { return steps.load() == 2; }) && WaitUntilHalted(*instance));
    EXPECT_EQ(instance->GetPosition()->position, 1);
    EXPECT_EQ(Peek(*instance, project, "x"), 1);
    EXPECT_EQ(Peek(*instance, project, "y"), 0);
    instance->Resume();
    EXPECT_TRUE(cycle.Finished());
    EXPECT_EQ(steps.load(), 2);
}

// The count of executed statements, for the benchmark's calibration.
TEST(StatementCountTest, CountsEveryStatementExecuted) {
    LoadedProject project(Program("x : INT; i : INT; y : INT; b : BOOL;",
                                    "x := 1; FOR i := 1 TO 3 DO y := y + 1; END_FOR; IF b THEN x := 2; END_IF;"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    instance->RunCycle();
    EXPECT_EQ(instance->GetExecutor()->StatementCount(), 0u);
    instance->GetExecutor()->SetStatementCounting(true);
    instance->RunCycle();
    instance->RunCycle();
    EXPECT_EQ(instance->GetExecutor()->StatementCount(), 12u);  // x :=, FOR, three y :=, IF; twice
}

}  // namespace
}  // namespace plc::test::executor
