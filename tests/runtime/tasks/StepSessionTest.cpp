// Single steps of tasks that run side by side: the step ends at the step
// task's program, which reports exactly once per step, whichever program of
// another task gets to its marker first; a step asked for before the one
// before has ended is refused.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/TaskTestKit.h"

namespace plc {
namespace {

using test::CompiledProject;
using test::Marked;
using test::TaskProject;

constexpr int32_t kStepperPou = 7;
constexpr int32_t kListPou = 8;
constexpr int32_t kLoopPou = 9;
constexpr int kStepperLines = 5;
constexpr int32_t kNodeType = 5;

// Stepper (ST): one marked statement on each of lines 1 to 5. Counter (an
// instruction list): a marker on every instruction, so that every step of
// it reaches one at once. Looper (ST): a loop without markers while Go is
// set, then a marked statement.
CompiledProject::Sources StepSources() {
    CompiledProject::Sources s;
    s.globals = "VAR_GLOBAL\n    Go : BOOL := TRUE;\nEND_VAR\n";
    std::string stepper = "VAR\n    a : INT;\nEND_VAR\n";
    for (int line = 1; line <= kStepperLines; ++line) stepper += Marked(line, "a := a + 1;", kStepperPou);
    s.programs = {
        {"Stepper", stepper},
        {"Counter", "VAR\n    n : INT;\nEND_VAR\n" + Marked(0, "LD n + 1", kListPou) + Marked(1, "ST n", kListPou) + Marked(2, "RET", kListPou)},
        {"Looper", "VAR\n    t : INT;\nEND_VAR\n" + Marked(1, "WHILE Go DO", kLoopPou) +
                       "    t := t + 1;\nEND_WHILE;\n" + Marked(2, "t := t + 1;", kLoopPou)},
    };
    return s;
}

class StepSessionTest : public ::testing::Test {
protected:
    struct Stop {
        std::string program;
        int32_t line;
        int32_t pou;
    };

    void SetUp() override { ASSERT_TRUE(project.Build(StepSources())); }
    void TearDown() override {
        m_bHog = false;
        if (m_hog.joinable()) m_hog.join();
    }

    // A task of its own with a cycle of 0 ms (its cycles follow one another
    // without waiting for the clock) running program, whose stops are noted.
    CProgramInstance* InTask(const std::string& task, const std::string& program) {
        CProgramInstance* instance = project.Run(program, project.Task(task, 0));
        if (!instance) return nullptr;
        auto note = [this, instance](const std::string& name) {
            const auto position = instance->GetPosition();
            std::lock_guard<std::mutex> lock(m_lock);
            m_stops.push_back({name, position ? position->position : -1, position ? position->pouId : -1});
        };
        instance->SetStepHook(note);
        instance->SetBreakpointHook(note);
        return instance;
    }
    std::vector<Stop> Stops() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_stops;
    }
    size_t StopCount() { return Stops().size(); }
    // A thread that keeps a core busy until the test ends.
    void StartHog() {
        m_bHog = true;
        m_hog = std::thread([this] {
            volatile uint64_t spin = 0;
            while (m_bHog.load(std::memory_order_relaxed)) spin = spin + 1;
        });
    }

    // Steps the step task `steps` times, each once the step before has been
    // reported, and checks that each reports one stop of the stepper at the
    // marker after the one before.
    void StepAndCheck(int steps) {
        ASSERT_TRUE(project.Tasks().StartAllDebug());
        int32_t previous = 0;
        for (int step = 0; step < steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            ASSERT_TRUE(project.Tasks().StepAll("TStep"));
            ASSERT_TRUE(TaskProject::Eventually([&] { return StopCount() >= static_cast<size_t>(step) + 1; }));
            const Stop stop = Stops()[static_cast<size_t>(step)];
            ASSERT_EQ(stop.program, "Stepper");
            ASSERT_EQ(stop.pou, kStepperPou);
            if (step > 0) {
                ASSERT_EQ(stop.line, previous % kStepperLines + 1) << "after line " << previous;
            }
            previous = stop.line;
        }
        // No step reported twice, late.
        EXPECT_TRUE(TaskProject::Stays([&] { return StopCount() == static_cast<size_t>(steps); }, 30));
        EXPECT_TRUE(project.Tasks().StopAll());
    }

    TaskProject project;
    std::mutex m_lock;
    std::vector<Stop> m_stops;
    std::atomic<bool> m_bHog{false};
    std::thread m_hog;
};

// 200 steps in all, the instruction list's task started first and then
// last, under a thread that keeps a core busy: the instruction list reaches
// a marker after every instruction, mostly before the stepper does, and
// still each step ends at the stepper's next marker, reported once.
TEST_F(StepSessionTest, EveryStepReportsTheStepTasksNextMarkerOnceWhateverTheOtherTaskDoes) {
    StartHog();
    CProgramInstance* counter = InTask("TList", "Counter");
    ASSERT_NE(InTask("TStep", "Stepper"), nullptr);
    ASSERT_NE(counter, nullptr);
    StepAndCheck(100);
    const int32_t counted = [&] {
        MonitoredValueRecord r{};
        EXPECT_TRUE(counter->GetValue("Counter.n", r));
        return r.IntegerValue();
    }();
    EXPECT_GT(counted, 0);  // the instruction list took steps of its own, unreported
}

TEST_F(StepSessionTest, EveryStepReportsOnceWithTheStepTasksThreadStartedFirst) {
    StartHog();
    ASSERT_NE(InTask("TStep", "Stepper"), nullptr);
    ASSERT_NE(InTask("TList", "Counter"), nullptr);
    StepAndCheck(100);
}

// The step task's program spins in a loop without markers: its step cannot
// end, and a second step is refused (nothing changes) until it has.
TEST_F(StepSessionTest, AStepAskedForBeforeTheOneBeforeEndedIsRefused) {
    CProgramInstance* looper = InTask("TStep", "Looper");
    CProgramInstance* counter = InTask("TList", "Counter");
    ASSERT_NE(looper, nullptr);
    ASSERT_NE(counter, nullptr);
    // A breakpoint halts it in front of the loop before the loop can begin.
    project.breakpoints.Add(1, kLoopPou, kNodeType);
    ASSERT_TRUE(project.Tasks().StartAllDebug());
    ASSERT_TRUE(TaskProject::Eventually([&] { return StopCount() == 1; }));
    EXPECT_EQ(Stops()[0].line, 1);
    // The second cannot end while Go is set. The instruction list halts by
    // itself at its next instruction and does not end it.
    ASSERT_TRUE(project.Tasks().StepAll("TStep"));
    ASSERT_TRUE(TaskProject::Eventually([&] { return counter->GetState() == CExecutor::rsHalt; }));
    EXPECT_TRUE(project.Tasks().IsStepping());
    EXPECT_FALSE(project.Tasks().StepAll("TStep"));
    EXPECT_FALSE(project.Tasks().StepAll("TList"));
    EXPECT_EQ(looper->GetState(), CExecutor::rsStep);
    EXPECT_EQ(StopCount(), 1u);

    project.Set("Go", "FALSE");
    ASSERT_TRUE(TaskProject::Eventually([&] { return StopCount() == 2; }));
    EXPECT_EQ(Stops()[1].program, "Looper");
    EXPECT_EQ(Stops()[1].line, 2);
    EXPECT_FALSE(project.Tasks().IsStepping());
    // The step is over: every program is halted, and a new step is taken.
    EXPECT_EQ(looper->GetState(), CExecutor::rsHalt);
    EXPECT_EQ(counter->GetState(), CExecutor::rsHalt);
    ASSERT_TRUE(project.Tasks().StepAll("TStep"));
    ASSERT_TRUE(TaskProject::Eventually([&] { return StopCount() == 3; }));
    EXPECT_EQ(Stops()[2].program, "Looper");
    EXPECT_TRUE(project.Tasks().StopAll());
}

// A resume gives a step that has not ended up, so stepping is possible
// again; so does a stop and a new start.
TEST_F(StepSessionTest, AResumeGivesAStepUnderWayUp) {
    ASSERT_NE(InTask("TStep", "Looper"), nullptr);
    project.breakpoints.Add(1, kLoopPou, kNodeType);
    ASSERT_TRUE(project.Tasks().StartAllDebug());
    ASSERT_TRUE(TaskProject::Eventually([&] { return StopCount() == 1; }));
    ASSERT_TRUE(project.Tasks().StepAll("TStep"));  // into the loop, which Go keeps it in
    EXPECT_FALSE(project.Tasks().StepAll("TStep"));
    project.Tasks().ResumeAll();
    EXPECT_FALSE(project.Tasks().IsStepping());
    ASSERT_TRUE(project.Tasks().StepAll("TStep"));
    EXPECT_TRUE(project.Tasks().StopAll());
    EXPECT_FALSE(project.Tasks().IsStepping());
    EXPECT_EQ(StopCount(), 1u);
}

// A step whose task runs no program of the list is ended by the first
// program that reaches a marker.
TEST_F(StepSessionTest, AStepOfATaskThatIsNotThereEndsAtTheFirstMarker) {
    ASSERT_NE(InTask("TStep", "Stepper"), nullptr);
    ASSERT_TRUE(project.Tasks().StartAllDebug());
    ASSERT_TRUE(project.Tasks().StepAll("Nowhere"));
    ASSERT_TRUE(TaskProject::Eventually([&] { return StopCount() == 1; }));
    EXPECT_EQ(Stops()[0].program, "Stepper");
    EXPECT_FALSE(project.Tasks().IsStepping());
    EXPECT_TRUE(project.Tasks().StopAll());
}

}  // namespace
}  // namespace plc
