// Pausing, resuming, stopping and starting tasks again, with real task
// threads running compiled programs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "runtime/TaskTestKit.h"

namespace plc {
namespace {

using test::CompiledProject;
using test::TaskProject;

// Spin loops while Busy is set; every finished cycle counts.
CompiledProject::Sources SpinSources() {
    CompiledProject::Sources s;
    // Spins moves inside a cycle, while Cycles moves only after the loop has ended, so the two
    // together tell a program held in mid-cycle from one that completes. Seconds is written by
    // Later alone and shows whether a second program got its turn.
    s.globals = "VAR_GLOBAL\n    Busy : BOOL;\n    Spins : DINT;\n    Cycles : DINT;\n    Seconds : DINT;\nEND_VAR\n";
    s.programs = {{"Spin", "WHILE Busy DO\n    Spins := Spins + 1;\nEND_WHILE;\nCycles := Cycles + 1;\n"},
                  {"Later", "Seconds := Seconds + 1;\n"}};
    return s;
}

// Every test starts with a built project, a task T of 100 ms and one Spin instance in it. Later is
// compiled but belongs to no task until a test runs it in T. The fake clock stands at 1000 when
// the tasks start, so the first deadline is 1100.
class TaskControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(project.Build(SpinSources()));
        task = project.Task("T", 100);
        spin = project.Run("Spin", task);
    }
    int32_t Spins() { return project.Int("Spins"); }
    int32_t Cycles() { return project.Int("Cycles"); }
    // The value moves while the programs run.
    bool Moving(const std::function<int32_t()>& value) {
        // Any change from the first reading counts, so the value must still be moving after the
        // call. A change that came just before it is not seen.
        const int32_t before = value();
        return TaskProject::Eventually([&] { return value() != before; });
    }
    // StopAll from another thread; the real time it took.
    std::chrono::milliseconds TimedStop(bool& ok) {
        // The real clock is needed here: the fake one stands still unless a test or a hook moves
        // it, so it could not show a stop that hangs.
        const auto start = std::chrono::steady_clock::now();
        ok = project.Tasks().StopAll();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

    TaskProject project;
    CTask* task = nullptr;
    CProgramInstance* spin = nullptr;
};

TEST_F(TaskControlTest, APauseHaltsAProgramAtItsNextStatementAndAResumeLetsItGoOn) {
    // Busy has to be set before the start. Otherwise the first cycle would pass the loop at once
    // and Spins would not move.
    project.Set("Busy", "TRUE");
    ASSERT_TRUE(project.Tasks().StartAll());
    ASSERT_TRUE(Moving([&] { return Spins(); }));
    project.Tasks().PauseAll();
    // Both states are read without polling, so they must have changed by the time PauseAll
    // returns. Only the counter is given time to settle, as the thread may still be finishing a
    // statement.
    EXPECT_EQ(task->GetState(), CTask::tsPaused);
    EXPECT_EQ(spin->GetState(), CExecutor::rsHalt);
    EXPECT_TRUE(TaskProject::Settles([&] { return Spins(); }));
    project.Tasks().ResumeAll();
    EXPECT_EQ(task->GetState(), CTask::tsRunning);
    EXPECT_TRUE(Moving([&] { return Spins(); }));
    // Clearing Busy lets the same loop run out. A counted cycle then proves that the resumed
    // program went on to its end.
    project.Set("Busy", "FALSE");
    EXPECT_TRUE(TaskProject::Eventually([&] { return Cycles() >= 1; }));
}

TEST_F(TaskControlTest, APauseBetweenCyclesWaitsInSecondStepsAndAResumeStartsACycleAtOnce) {
    ASSERT_TRUE(project.Tasks().StartAll());
    // The first cycle starts at 1000, so the next deadline is 1000 + 100 = 1100. A thread that
    // waits for it has finished its cycle, which makes it sound to read Cycles now.
    ASSERT_TRUE(project.WaitingFor(1100));
    EXPECT_EQ(Cycles(), 1);
    // 1050 lies inside the wait for 1100, so the pause has to break into that wait. The thread
    // then waits in steps of 1000 ms: 1050 + 1000 = 2050, and after that 3050. No cycle runs when
    // a step ends.
    project.clock.AdvanceTo(1050);
    project.Tasks().PauseAll();
    ASSERT_TRUE(project.WaitingFor(2050));
    project.clock.AdvanceTo(2050);
    ASSERT_TRUE(project.WaitingFor(3050));
    EXPECT_EQ(Cycles(), 1);
    // The clock still stands at 2050, so the resume itself must wake the thread from its wait for
    // 3050. The cycle starts at 2050 and sets the next deadline to 2050 + 100 = 2150.
    project.Tasks().ResumeAll();
    // The periods missed are skipped: one cycle now, the next a cycle later.
    ASSERT_TRUE(project.WaitingFor(2150));
    EXPECT_EQ(Cycles(), 2);
}

TEST_F(TaskControlTest, StopReturnsPromptlyFromEveryStateAndEndsTheThread) {
    enum Where { BetweenLongCycles, PausedBetweenCycles, HaltedInACycle, LoopingWithoutEnd };
    struct Case {
        const char* what;
        Where where;
    };
    const Case cases[] = {
        {"between cycles of a long cycle time", BetweenLongCycles},
        {"paused between cycles", PausedBetweenCycles},
        {"halted in the middle of a cycle", HaltedInACycle},
        {"in a loop that does not end", LoopingWithoutEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaskProject run;
        ASSERT_TRUE(run.Build(SpinSources()));
        // With a period this long the next deadline is 1000 + 100000000 = 100001000. The clock is
        // not moved in this test, so a stop that waited for a deadline would never return.
        CTask* t = run.Task("T", 100000000);
        CProgramInstance* p = run.Run("Spin", t);
        // The two busy rows need the program inside its loop, the other two need one finished
        // cycle. The same flag later decides whether Cycles is 0 or 1.
        const bool busy = c.where == HaltedInACycle || c.where == LoopingWithoutEnd;
        run.Set("Busy", busy ? "TRUE" : "FALSE");
        ASSERT_TRUE(run.Tasks().StartAll());
        if (busy)
            ASSERT_TRUE(TaskProject::Eventually([&] { return run.Int("Spins") > 0; }));
        else
            ASSERT_TRUE(run.WaitingFor(100001000));
        if (c.where == PausedBetweenCycles) {
            run.Tasks().PauseAll();
            // The pause step runs from the unmoved clock: 1000 + 1000 = 2000. Waiting for it makes
            // sure that the thread has left its long wait before the stop comes.
            ASSERT_TRUE(run.WaitingFor(2000));
        }
        // Spins is above 0 by now, so the pause catches the program within the loop and not before
        // its cycle.
        if (c.where == HaltedInACycle) run.Tasks().PauseAll();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(run.Tasks().StopAll());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_FALSE(t->IsThreadAlive());
        EXPECT_EQ(t->GetState(), CTask::tsStopped);
        EXPECT_EQ(p->GetState(), CExecutor::rsStop);
        // A stopped loop does not finish its cycle.
        EXPECT_EQ(run.Int("Cycles"), busy ? 0 : 1);
    }
}

TEST_F(TaskControlTest, AStopEndsTheCycleBeforeTheNextProgramAndOutlastsItsStart) {
    CProgramInstance* later = project.Run("Later", task);
    // The hook runs on the task's own thread, where CTask::Current() is T. The request falls
    // between the start of Spin's cycle and its first statement, so neither Spin nor Later may run
    // a statement after it.
    spin->SetPreCycleHook([](const std::string&) { CTask::Current()->RequestStop(); });
    ASSERT_TRUE(project.Tasks().StartAll());
    ASSERT_TRUE(TaskProject::Eventually([&] { return !task->IsThreadAlive(); }));
    // The stop came after the cycle had set its program running: it held.
    EXPECT_EQ(Cycles(), 0);
    EXPECT_EQ(project.Int("Seconds"), 0);
    EXPECT_EQ(later->GetState(), CExecutor::rsStop);
    // The thread has already ended by itself; StopAll must still answer true for such a task.
    EXPECT_TRUE(project.Tasks().StopAll());
}

TEST_F(TaskControlTest, APauseAfterOneProgramHoldsTheNextProgramOfTheCycle) {
    CProgramInstance* later = project.Run("Later", task);
    // The post-cycle hook comes once more than 500 ms have passed.
    std::atomic<bool> first{true};
    spin->SetPreCycleHook([&](const std::string&) {
        // Only the first cycle takes time: exchange hands out true once, and the clock goes from
        // 1000 to 1600. Later cycles take 0 ms.
        if (first.exchange(false)) project.clock.Advance(600);
    });
    // The pause comes from the task's own thread, after Spin has ended and before Later begins, so
    // PauseAll must not wait for that thread.
    spin->SetPostCycleHook([&](const std::string&) { project.Tasks().PauseAll(); });
    ASSERT_TRUE(project.Tasks().StartAll());
    ASSERT_TRUE(TaskProject::Eventually([&] { return later->GetState() == CExecutor::rsHalt; }));
    // The start of the next program's cycle did not undo the pause.
    EXPECT_TRUE(TaskProject::Stays([&] { return project.Int("Seconds") == 0; }));
    EXPECT_EQ(Cycles(), 1);
    // The hook is removed while the thread is held, so no later cycle can pause the tasks again.
    spin->SetPostCycleHook({});
    project.Tasks().ResumeAll();
    // The overrun cycle ends, the next follows at once, then the pace is kept.
    ASSERT_TRUE(project.WaitingFor(1700));
    EXPECT_EQ(project.Int("Seconds"), 2);
    EXPECT_EQ(Cycles(), 2);
}

TEST_F(TaskControlTest, StartingAfterAStopRunsTheKeptTasksAgain) {
    ASSERT_TRUE(project.Tasks().StartAll());
    ASSERT_TRUE(project.WaitingFor(1100));
    ASSERT_TRUE(project.Tasks().StopAll());
    EXPECT_EQ(Cycles(), 1);
    // The hold stays on the executor after StopAll has returned; it is not cleared when the thread
    // ends.
    EXPECT_EQ(spin->GetExecutor()->GetHold(), CExecutor::holdStop);
    // The next start lets go of the stop; the variables keep their values.
    ASSERT_TRUE(project.Tasks().StartAll());
    // The clock has not left 1000, so the second count comes from the immediate first cycle of the
    // new thread and not from a deadline. It is 2 and not 1 because Cycles was not reset.
    ASSERT_TRUE(TaskProject::Eventually([&] { return Cycles() == 2; }));
    EXPECT_TRUE(task->IsThreadAlive());
    EXPECT_EQ(task->GetState(), CTask::tsRunning);
    ASSERT_TRUE(project.Tasks().StopAll());
}

TEST_F(TaskControlTest, AStartWhileTheThreadRunsStopsItFirstAndNeverMakesASecond) {
    std::atomic<int> inCycle{0};
    std::atomic<int> most{0};
    // inCycle goes up in the pre-cycle hook and down in the post-cycle hook, and most keeps its
    // peak. A second thread that entered a cycle beside the first would push it to 2.
    spin->SetPreCycleHook([&](const std::string&) {
        const int now = ++inCycle;
        if (now > most) most = now;
    });
    spin->SetPostCycleHook([&](const std::string&) { --inCycle; });
    project.Set("Busy", "TRUE");
    ASSERT_TRUE(project.Tasks().StartAllDebug());
    ASSERT_TRUE(Moving([&] { return Spins(); }));
    EXPECT_TRUE(task->IsDebugging());
    // The debug thread is still looping here. StartAll must end it before it makes its own thread,
    // and the new run must not inherit the debug mode.
    ASSERT_TRUE(project.Tasks().StartAll());
    EXPECT_FALSE(task->IsDebugging());
    ASSERT_TRUE(Moving([&] { return Spins(); }));
    EXPECT_EQ(most.load(), 1);
    ASSERT_TRUE(project.Tasks().StopAll());
    // Two threads one after the other: each set its priority once.
    int started = 0;
    // Each match adds 1. Calls with another value, such as the priority given at a stop, do not
    // count as a thread start.
    for (const auto& call : project.seam.Calls()) started += call.priority == task->ThreadPriority();
    EXPECT_EQ(started, 2);
}

TEST_F(TaskControlTest, AHookWaitingForTheNetworkEndsItsWaitWhenTheTaskStops) {
    std::atomic<bool> waiting{false};
    std::atomic<bool> sawStop{false};
    spin->SetPreCycleHook([&](const std::string&) {
        waiting = true;
        // The wait runs on the fake clock, so its end lies at 1000 + 15000 = 16000. The answer
        // true means that a stop ended the wait.
        sawStop = CTask::Current()->WaitForStop(15000);
    });
    ASSERT_TRUE(project.Tasks().StartAll());
    ASSERT_TRUE(TaskProject::Eventually([&] { return waiting.load(); }));
    // The flag is set just before the wait begins, so it does not prove that the thread is
    // waiting. The deadline does, and the stop then has a real wait to break.
    ASSERT_TRUE(project.WaitingFor(1000 + 15000));
    bool ok = false;
    EXPECT_LT(TimedStop(ok), std::chrono::seconds(3));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(sawStop.load());
    // The stop came in the pre-cycle hook, so the program's own statements did not run.
    EXPECT_EQ(Cycles(), 0);
}

TEST_F(TaskControlTest, AThreadThatDoesNotEndInTimeIsKeptAndTheTaskIsNotStartedAgain) {
    std::atomic<bool> release{false};
    std::atomic<bool> inHook{false};
    // This hook sleeps in real time and does not look at the stop request, so only release can end
    // the thread.
    spin->SetPreCycleHook([&](const std::string&) {
        inHook = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    task->SetJoinTimeoutMs(500);
    ASSERT_TRUE(project.Tasks().StartAll());
    ASSERT_TRUE(TaskProject::Eventually([&] { return inHook.load(); }));
    // The bounded wait runs on the fake clock: the test moves it past the bound.
    auto stop = std::async(std::launch::async, [&] { return project.Tasks().StopAll(); });
    ASSERT_TRUE(project.WaitingFor(1500));
    project.clock.AdvanceTo(1500);
    EXPECT_FALSE(stop.get());
    EXPECT_TRUE(task->IsThreadAlive());
    // A start first stops the thread that is still there, which costs a second bounded wait: 1500
    // + 500 = 2000. When that fails too, StartAll gives up and makes no new thread.
    auto start = std::async(std::launch::async, [&] { return project.Tasks().StartAll(); });
    ASSERT_TRUE(project.WaitingFor(2000));
    project.clock.AdvanceTo(2000);
    EXPECT_FALSE(start.get());
    EXPECT_TRUE(task->IsStopping());
    // Once the thread has ended, the next stop collects it and a start works.
    release = true;
    ASSERT_TRUE(TaskProject::Eventually([&] { return !task->IsThreadAlive(); }));
    EXPECT_TRUE(project.Tasks().StopAll());
    EXPECT_FALSE(task->IsThreadAlive());
    spin->SetPreCycleHook({});
    ASSERT_TRUE(project.Tasks().StartAll());
    // The count is 1 because the held cycle was already stopped when its hook returned and so
    // never counted.
    ASSERT_TRUE(TaskProject::Eventually([&] { return Cycles() == 1; }));
}

}  // namespace
}  // namespace plc
