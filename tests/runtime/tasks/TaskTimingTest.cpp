// When the cycles of a task start, on a fake clock with real task threads:
// the programs' work moves the clock, the test moves it to every deadline a
// task thread waits for.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "runtime/TaskTestKit.h"

namespace plc {
namespace {

using test::CounterSources;
using test::TaskProject;

// Reads n through the instance itself, so two instances of Count give separate numbers.
int32_t Counter(CProgramInstance& instance) {
    MonitoredValueRecord r{};
    EXPECT_TRUE(instance.GetValue("Count.n", r));
    return r.IntegerValue();
}

// The hooks run on task threads and the tests read what they recorded, so m_lock guards the shared
// vectors.
class TaskTimingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(project.Build(CounterSources())); }

    // Records the cycles' start times; each cycle's work takes work[k] ms of
    // the clock, and the task stops itself after the last.
    void Work(CProgramInstance* program, std::vector<uint64_t> work, std::vector<uint64_t>& starts) {
        // The hook outlives this call, so work is copied into it. starts is held by reference and
        // must live until the task threads have ended.
        program->SetPreCycleHook([this, work, &starts](const std::string&) {
            std::lock_guard<std::mutex> lock(m_lock);
            // The number of starts so far is the index of this cycle. It stays inside work because
            // the stop below comes with the last entry.
            const size_t k = starts.size();
            starts.push_back(project.clock.NowMs());
            project.clock.Advance(work[k]);
            // The request comes before the program's first statement. The last cycle is therefore
            // recorded as a start, but its statements do not run and its count is missing.
            if (k + 1 == work.size()) CTask::Current()->RequestStop();
        });
    }

    TaskProject project;
    std::mutex m_lock;
};

TEST_F(TaskTimingTest, CyclesStartOnTheirDeadlinesAndAnOverrunIsFollowedByOneCycle) {
    struct Case {
        const char* what;
        int32_t cycleMs;
        std::vector<uint64_t> work;
        std::vector<uint64_t> starts;
        // The deadlines the thread had to wait for. It stays empty where each cycle has already
        // used up its period when it ends.
        std::vector<uint64_t> waits;
    };
    // The third row, step by step: the work ends at 1000 + 250 = 1250, past the deadline 1100, so
    // a cycle starts at 1250. It ends at 1280 and the thread waits for 1250 + 100 = 1350. The
    // deadlines missed at 1200 and before are not made up for.
    const Case cases[] = {
        {"30 ms of work in a 100 ms cycle waits 70 ms", 100, {30, 30, 30}, {1000, 1100, 1200}, {1100, 1200}},
        {"150 ms of work gives back-to-back cycles", 100, {150, 150, 150}, {1000, 1150, 1300}, {}},
        {"one long overrun: the next cycle at once, then the pace from there", 100, {250, 30, 30},
         {1000, 1250, 1350}, {1350}},
        {"a short overrun sets the pace as well", 100, {130, 30, 30}, {1000, 1130, 1230}, {1230}},
        {"a cycle time of 0 runs cycle after cycle", 0, {10, 10, 10}, {1000, 1010, 1020}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row builds its own project, so its clock starts at 1000 again.
        TaskProject run;
        ASSERT_TRUE(run.Build(CounterSources()));
        CTask* task = run.Task("T", c.cycleMs);
        CProgramInstance* program = run.Run("Count", task);
        std::vector<uint64_t> starts;
        std::vector<uint64_t> waits;
        program->SetPreCycleHook([&](const std::string&) {
            std::lock_guard<std::mutex> lock(m_lock);
            const size_t k = starts.size();
            starts.push_back(run.clock.NowMs());
            run.clock.Advance(c.work[k]);
            if (k + 1 == c.work.size()) CTask::Current()->RequestStop();
        });
        ASSERT_TRUE(run.Tasks().StartAll());
        // The loop moves the clock to each deadline and notes it in waits, until the task has
        // stopped itself. Rows without a wait end without any such move.
        ASSERT_TRUE(run.Drive(1, [&] { return !task->IsThreadAlive(); }, &waits));
        std::lock_guard<std::mutex> lock(m_lock);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(Counter(*program), static_cast<int32_t>(c.work.size()) - 1);  // the last cycle was stopped
    }
}

TEST_F(TaskTimingTest, FiveProgramsRunInSlotOrderEveryCycle) {
    CTask* task = project.Task("T", 100);
    std::vector<std::string> order;
    std::vector<CProgramInstance*> programs;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        CProgramInstance* p = project.Resource().CreateProgram(name, project.Loader().FindProgramNode("Count"));
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(project.Resource().AssignProgram(name, "T"));
        // The hook adds the instance's name, so the vector shows the order across all programs and
        // cycles of the task.
        p->SetPreCycleHook([&](const std::string& who) {
            std::lock_guard<std::mutex> lock(m_lock);
            order.push_back(who);
        });
        programs.push_back(p);
    }
    CProgramInstance* sixth = project.Resource().CreateProgram("F", project.Loader().FindProgramNode("Count"));
    EXPECT_FALSE(project.Resource().AssignProgram(sixth, task));
    // The refused instance gets a hook too: if it ran after all, its name would show up in the
    // order.
    sixth->SetPreCycleHook([&](const std::string& who) { order.push_back(who); });

    ASSERT_TRUE(project.Tasks().StartAll());
    // Cycles start at 1000 and 1100. A thread waiting for 1200 has finished both, so each name
    // must appear exactly twice.
    ASSERT_TRUE(project.Drive(1, [&] { return project.clock.Deadlines().count(1200) > 0; }));
    EXPECT_TRUE(project.Tasks().StopAll());
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D", "E", "A", "B", "C", "D", "E"}));
    for (CProgramInstance* p : programs) EXPECT_EQ(Counter(*p), 2) << p->GetName();
    EXPECT_EQ(Counter(*sixth), 0);
}

TEST_F(TaskTimingTest, AProgramInTwoTasksRunsAsTwoInstancesInEachPeriod) {
    CTask* fast = project.Task("Fast", 100);
    CTask* slow = project.Task("Slow", 100);
    std::vector<uint64_t> firstStarts, secondStarts;
    CProgramInstance* first = project.Run("Count", fast);
    CProgramInstance* second = project.Run("Count", slow);
    ASSERT_NE(first, second);
    // No work moves the clock here. The two tasks share one clock, so time used by one would shift
    // the starts of the other.
    Work(first, {0, 0, 0, 0}, firstStarts);
    Work(second, {0, 0, 0, 0}, secondStarts);
    ASSERT_TRUE(project.Tasks().StartAll());
    // Both task threads have to be waiting before the clock moves, hence the 2. With 1, the clock
    // could run ahead of the slower thread.
    ASSERT_TRUE(project.Drive(2, [&] { return !fast->IsThreadAlive() && !slow->IsThreadAlive(); }));
    EXPECT_EQ(firstStarts, (std::vector<uint64_t>{1000, 1100, 1200, 1300}));
    EXPECT_EQ(secondStarts, firstStarts);
    // Each instance counted its own cycles on its own cells.
    EXPECT_EQ(Counter(*first), 3);
    EXPECT_EQ(Counter(*second), 3);
}

TEST_F(TaskTimingTest, EachTaskThreadHandsItsPriorityToTheSeamAndTwoWhenItIsStopped) {
    const int32_t priorities[] = {1, 3, 5};
    const int32_t values[] = {-8, 0, 8};
    std::vector<CTask*> tasks;
    for (int32_t p : priorities) {
        CTask* task = project.Task("T" + std::to_string(p), 100, p);
        project.Run("Count", task);
        tasks.push_back(task);
    }
    ASSERT_TRUE(project.Tasks().StartAll());
    ASSERT_TRUE(project.WaitingFor(1100));
    // All three threads wait for the same time, 1100, so finding that deadline does not prove that
    // each has arrived. Three entries do.
    ASSERT_TRUE(TaskProject::Eventually([&] { return project.clock.Deadlines().size() == 3; }));
    ASSERT_TRUE(project.Tasks().StopAll());
    const auto calls = project.seam.Calls();
    for (size_t i = 0; i < tasks.size(); ++i) {
        SCOPED_TRACE(tasks[i]->GetName());
        // The id is still known after the thread has ended, which is what lets the recorded calls
        // be matched to their task.
        const pid_t tid = tasks[i]->ThreadId();
        EXPECT_NE(tid, 0);
        EXPECT_NE(tid, CurrentThreadId());
        std::vector<int32_t> given;
        for (const auto& call : calls)
            if (call.tid == tid) given.push_back(call.priority);
        // The comparison is exact: the task's own priority first, the stop priority second, and no
        // other call from this thread.
        EXPECT_EQ(given, (std::vector<int32_t>{values[i], CTask::kStopPriority}));
    }
}

TEST(PrioritySeamTest, ValuesMapToNiceValuesThatTheThreadGets) {
    // The nice value is minus half the priority: -8 gives 4 and 2 gives -1. The sign turns because
    // a lower nice value means more processor time.
    const int32_t values[] = {-8, -4, 0, 2, 4, 8};
    const int nices[] = {4, 2, 0, -1, -2, -4};
    for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(NiceForPriority(values[i]), nices[i]) << values[i];

    CNicePrioritySeam seam;
    // Nice values run from -20 to 19, so -100 shows that the thread never wrote its reading.
    std::atomic<int> niceSeen{-100};
    // On Linux the nice value belongs to the single thread. A worker takes the changes, and the
    // test's own thread keeps its value.
    std::thread worker([&] {
        const pid_t tid = CurrentThreadId();
        // Going up from the normal 0 to 4 needs no permission, so this call has to succeed; the
        // way back down may be refused.
        EXPECT_TRUE(seam.SetThreadPriority(tid, -8));
        niceSeen = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        // Lowering the nice value needs a permission: taken or recorded.
        const bool raised = seam.SetThreadPriority(tid, 8);
        EXPECT_EQ(raised, seam.Records().back().error == 0);
    });
    worker.join();
    EXPECT_EQ(niceSeen.load(), 4);
    const auto records = seam.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].priority, -8);
    EXPECT_EQ(records[0].nice, 4);
    EXPECT_EQ(records[0].error, 0);
    // The record holds the nice value that was asked for, so it is -4 whether or not the system
    // granted it.
    EXPECT_EQ(records[1].nice, -4);
}

}  // namespace
}  // namespace plc
