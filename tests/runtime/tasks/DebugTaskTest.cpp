// Breakpoints and single steps while tasks run their debug cycles, with the
// hooks recorded: halts of every program, steps that end at the step task's
// next marker, and stops and resumes that arrive during a hook.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/TaskTestKit.h"

namespace plc {
namespace {

using test::CompiledProject;
using test::Marked;
using test::TaskProject;

constexpr int32_t kStepperPou = 7;
constexpr int32_t kLooperPou = 8;
constexpr int32_t kNodeType = 5;

// Stepper: one marked statement per line 1 to 5. Looper: a loop without
// markers while Go is set, then a marked statement. Loop: a marked statement
// inside a loop. Plain: no markers at all.
CompiledProject::Sources DebugSources() {
    CompiledProject::Sources s;
    s.globals = "VAR_GLOBAL\n    Go : BOOL := TRUE;\n    Spins : DINT;\nEND_VAR\n";
    std::string stepper = "VAR\n    a : INT;\nEND_VAR\n";
    for (int line = 1; line <= 5; ++line) stepper += Marked(line, "a := a + 1;", kStepperPou);
    s.programs = {
        {"Stepper", stepper},
        {"Looper", "VAR\n    t : INT;\nEND_VAR\n" + Marked(1, "WHILE Go DO", kLooperPou) +
                       "    Spins := Spins + 1;\nEND_WHILE;\n" + Marked(2, "t := t + 1;", kLooperPou)},
        {"Loop", "VAR\n    i : INT;\n    n : INT;\nEND_VAR\n" + Marked(1, "FOR i := 1 TO 3 DO", kStepperPou) +
                     Marked(2, "    n := n + 1;", kStepperPou) + "END_FOR;\n"},
        {"Plain", "VAR\n    n : INT;\nEND_VAR\nn := n + 1;\nn := n + 1;\n"},
    };
    return s;
}

class DebugTaskTest : public ::testing::Test {
protected:
    struct Hit {
        std::string kind;  // "bp" or "step"
        std::string program;
        int32_t line;      // the position the program reports, -1 for none
        int32_t pou;
        int32_t value;     // the program's counter when the hook came
    };

    void SetUp() override { ASSERT_TRUE(project.Build(DebugSources())); }

    // An instance in a task of its own, with both hooks recorded; counter
    // names the variable whose value each hit notes.
    CProgramInstance* Debugged(const std::string& program, const std::string& counter) {
        CTask* task = project.Task("T" + program, 100);
        CProgramInstance* instance = project.Run(program, task);
        auto record = [this, instance, counter](const char* kind) {
            return [this, instance, counter, kind](const std::string& name) {
                const auto position = instance->GetPosition();
                MonitoredValueRecord r{};
                instance->GetValue(name + "." + counter, r);
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_hits.push_back({kind, name, position ? position->position : -1, position ? position->pouId : -1,
                                      r.IntegerValue()});
                }
                if (m_duringHook) m_duringHook();
            };
        };
        instance->SetBreakpointHook(record("bp"));
        instance->SetStepHook(record("step"));
        return instance;
    }
    std::vector<Hit> Hits() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_hits;
    }
    size_t HitCount() { return Hits().size(); }
    bool Halted(CProgramInstance* p) {
        return TaskProject::Eventually([&] { return p->GetState() == CExecutor::rsHalt; });
    }
    int32_t Value(CProgramInstance* p, const std::string& name) {
        MonitoredValueRecord r{};
        EXPECT_TRUE(p->GetValue(p->GetProgramNode()->m_strName + "." + name, r)) << name;
        return r.IntegerValue();
    }

    TaskProject project;
    std::function<void()> m_duringHook;
    std::mutex m_lock;
    std::vector<Hit> m_hits;
};

TEST_F(DebugTaskTest, ABreakpointInsideALoopHaltsAtEveryIteration) {
    CProgramInstance* loop = Debugged("Loop", "n");
    project.breakpoints.Add(2, kStepperPou, kNodeType);
    ASSERT_TRUE(project.Tasks().StartAllDebug());
    for (size_t hit = 1; hit <= 3; ++hit) {
        ASSERT_TRUE(TaskProject::Eventually([&] { return HitCount() == hit; })) << hit;
        ASSERT_TRUE(Halted(loop));
        project.Tasks().ResumeAll();
    }
    ASSERT_TRUE(project.WaitingFor(1100));
    const auto hits = Hits();
    ASSERT_EQ(hits.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hits[i].kind, "bp");
        EXPECT_EQ(hits[i].line, 2);
        EXPECT_EQ(hits[i].value, i);  // halted in front of the statement
    }
    EXPECT_EQ(Value(loop, "n"), 3);
    EXPECT_FALSE(loop->GetPosition().has_value());  // cleared at the end of the debug cycle
    EXPECT_TRUE(project.Tasks().StopAll());
}

TEST_F(DebugTaskTest, AStepEndsAtTheStepTasksMarkerAndHaltsEveryOtherProgram) {
    CProgramInstance* stepper = Debugged("Stepper", "a");
    CProgramInstance* looper = Debugged("Looper", "t");
    project.breakpoints.Add(1, kStepperPou, kNodeType);
    ASSERT_TRUE(project.Tasks().StartAllDebug());
    ASSERT_TRUE(TaskProject::Eventually([&] { return HitCount() == 1; }));
    ASSERT_TRUE(Halted(stepper));
    // The halt of one program holds the other at its next statement.
    EXPECT_TRUE(project.Settles([&] { return project.Int("Spins"); }));

    // The looper cannot reach a marker while Go is set: the stepper arrives
    // first, and its halt stops the looper again.
    ASSERT_TRUE(project.Tasks().StepAll());
    ASSERT_TRUE(TaskProject::Eventually([&] { return HitCount() == 2; }));
    ASSERT_TRUE(Halted(stepper));
    EXPECT_TRUE(project.Settles([&] { return project.Int("Spins"); }));
    // The step ended with the stepper's stop: the looper is halted with it
    // and goes on from where it stands at the next step.
    EXPECT_EQ(looper->GetState(), CExecutor::rsHalt);

    // Now the looper can leave its loop. A step of its task ends only at
    // its marker: the stepper, of another task, halts by itself, unreported,
    // at its next marker if it gets there first, else where the end of the
    // step finds it.
    project.Set("Go", "FALSE");
    ASSERT_TRUE(project.Tasks().StepAll("TLooper"));
    ASSERT_TRUE(TaskProject::Eventually([&] { return HitCount() == 3; }));
    EXPECT_TRUE(TaskProject::Stays([&] { return HitCount() == 3; }, 30));
    const auto hits = Hits();
    for (const Hit& h : hits) {
        SCOPED_TRACE(h.program + " " + h.kind);
        // The position reported is the program's own.
        EXPECT_EQ(h.pou, h.program == "Stepper" ? kStepperPou : kLooperPou);
    }
    EXPECT_EQ(hits[0].kind, "bp");
    EXPECT_EQ(hits[1].program, "Stepper");
    EXPECT_EQ(hits[1].line, 2);
    EXPECT_EQ(hits[1].value, 1);  // in front of its statement
    EXPECT_EQ(hits[2].program, "Looper");
    EXPECT_EQ(hits[2].line, 2);
    EXPECT_EQ(stepper->GetState(), CExecutor::rsHalt);
    EXPECT_EQ(looper->GetState(), CExecutor::rsHalt);
    EXPECT_TRUE(project.Settles([&] { return Value(stepper, "a"); }));
    const int32_t a = Value(stepper, "a");
    EXPECT_TRUE(a == 1 || a == 2) << a;  // at line 2 or, having run it, at line 3
    EXPECT_TRUE(project.Tasks().StopAll());
}

TEST_F(DebugTaskTest, BreakpointsActOnlyInDebugCycles) {
    CProgramInstance* stepper = Debugged("Stepper", "a");
    project.breakpoints.Add(3, kStepperPou, kNodeType);
    ASSERT_TRUE(project.Tasks().StartAll());
    ASSERT_TRUE(project.WaitingFor(1100));
    EXPECT_EQ(Value(stepper, "a"), 5);
    EXPECT_EQ(HitCount(), 0u);
    ASSERT_TRUE(project.Tasks().StopAll());
    ASSERT_TRUE(project.Tasks().StartAllDebug());
    ASSERT_TRUE(TaskProject::Eventually([&] { return HitCount() == 1; }));
    EXPECT_EQ(Hits()[0].line, 3);
    EXPECT_EQ(Hits()[0].value, 7);  // the second cycle, in front of its third statement
    EXPECT_TRUE(project.Tasks().StopAll());
}

TEST_F(DebugTaskTest, AProgramWithoutMarkersNeverHaltsAndReportsNoPosition) {
    CProgramInstance* plain = Debugged("Plain", "n");
    for (int line = 0; line < 8; ++line) project.breakpoints.Add(line, kStepperPou, kNodeType);
    ASSERT_TRUE(project.Tasks().StartAllDebug());
    ASSERT_TRUE(project.WaitingFor(1100));
    project.Tasks().StepAll();
    project.clock.AdvanceTo(1100);
    ASSERT_TRUE(project.WaitingFor(1200));
    EXPECT_EQ(Value(plain, "n"), 4);
    EXPECT_EQ(HitCount(), 0u);
    EXPECT_FALSE(plain->GetPosition().has_value());
    EXPECT_TRUE(project.Tasks().StopAll());
}

TEST_F(DebugTaskTest, ABreakpointHoldsAProgramOfAnotherTaskWhoseCyclesKeepStarting) {
    CProgramInstance* stepper = Debugged("Stepper", "a");
    CTask* other = project.Task("TPlain", 10);
    CProgramInstance* plain = project.Run("Plain", other);
    project.breakpoints.Add(2, kStepperPou, kNodeType);
    // The other task runs normal cycles: their starts and ends change its
    // program's state, which must not let the halted program go.
    ASSERT_TRUE(other->Start(false));
    ASSERT_TRUE(project.Tasks().GetTask(0)->Start(true));
    ASSERT_TRUE(TaskProject::Eventually([&] { return HitCount() == 1; }));
    ASSERT_TRUE(Halted(stepper));
    ASSERT_TRUE(project.Settles([&] { return Value(plain, "n"); }));
    const int32_t held = Value(plain, "n");

    // Cycle starts of the other task fall due while the breakpoint holds.
    project.clock.AdvanceTo(1050);
    EXPECT_TRUE(TaskProject::Stays([&] {
        return stepper->GetState() == CExecutor::rsHalt && Value(stepper, "a") == 1 && Value(plain, "n") == held;
    }, 150));

    // Without the breakpoint, so that the stepper's next cycle cannot halt
    // the other task again before it has gone on.
    project.breakpoints.Clear();
    project.Tasks().ResumeAll();
    ASSERT_TRUE(TaskProject::Eventually([&] { return Value(stepper, "a") == 5; }));
    project.clock.AdvanceTo(1200);
    EXPECT_TRUE(TaskProject::Eventually([&] { return Value(plain, "n") > held; }));
    EXPECT_TRUE(project.Tasks().StopAll());
}

TEST_F(DebugTaskTest, AStopReleasesAProgramHaltedAtABreakpointAndEndsItsCycle) {
    CProgramInstance* stepper = Debugged("Stepper", "a");
    project.breakpoints.Add(2, kStepperPou, kNodeType);
    ASSERT_TRUE(project.Tasks().StartAllDebug());
    ASSERT_TRUE(TaskProject::Eventually([&] { return HitCount() == 1; }));
    ASSERT_TRUE(Halted(stepper));
    EXPECT_TRUE(project.Tasks().StopAll());
    EXPECT_FALSE(project.Tasks().GetTask(0)->IsThreadAlive());
    EXPECT_EQ(Value(stepper, "a"), 1);  // nothing after the breakpoint ran
}

TEST_F(DebugTaskTest, AStopArrivingWhileABreakpointHookWaitsEndsTheWaitAndTheCycle) {
    CProgramInstance* stepper = Debugged("Stepper", "a");
    std::atomic<bool> inHook{false};
    std::atomic<bool> sawStop{false};
    // As the controller's request does: its wait ends when the task stops.
    m_duringHook = [&] {
        inHook = true;
        sawStop = CTask::Current()->WaitForStop(15000);
    };
    project.breakpoints.Add(2, kStepperPou, kNodeType);
    ASSERT_TRUE(project.Tasks().StartAllDebug());
    ASSERT_TRUE(TaskProject::Eventually([&] { return inHook.load(); }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(project.Tasks().StopAll());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(sawStop.load());
    EXPECT_EQ(stepper->GetState(), CExecutor::rsStop);
    EXPECT_EQ(Value(stepper, "a"), 1);
}

TEST_F(DebugTaskTest, AResumeArrivingWhileABreakpointHookWaitsIsKept) {
    CProgramInstance* stepper = Debugged("Stepper", "a");
    std::atomic<bool> inHook{false};
    std::atomic<bool> answered{false};
    m_duringHook = [&] {
        inHook = true;
        while (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    project.breakpoints.Add(2, kStepperPou, kNodeType);
    ASSERT_TRUE(project.Tasks().StartAllDebug());
    ASSERT_TRUE(TaskProject::Eventually([&] { return inHook.load(); }));
    EXPECT_EQ(stepper->GetState(), CExecutor::rsHalt);  // halted before the hook was called
    project.Tasks().ResumeAll();
    answered = true;
    // The program goes on to the end of its cycle instead of halting after the hook.
    ASSERT_TRUE(project.WaitingFor(1100));
    EXPECT_EQ(Value(stepper, "a"), 5);
    EXPECT_EQ(stepper->GetState(), CExecutor::rsRun);
    EXPECT_TRUE(project.Tasks().StopAll());
}

}  // namespace
}  // namespace plc
