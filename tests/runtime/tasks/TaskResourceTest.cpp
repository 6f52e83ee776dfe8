// The resource's tasks and program instances and the task list: their
// limits, names and assignments.

#include <gtest/gtest.h>

#include <string>

#include "runtime/TaskTestKit.h"

namespace plc {
namespace {

using test::CounterSources;
using test::TaskProject;

// The fixture makes no task and no instance, so each test counts its limits from zero.
class TaskResourceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(project.Build(CounterSources())); }
    CProgramInstance* Make(const std::string& name) {
        // All instances run the same program, Count, and the name is passed on as it is, so two
        // calls may give two instances with one name.
        CProgramInstance* p = resource().CreateProgram(name, project.Loader().FindProgramNode("Count"));
        // This must be EXPECT: ASSERT returns without a value and does not compile in a function
        // that returns a pointer.
        EXPECT_NE(p, nullptr);
        return p;
    }
    CResource& resource() { return project.Resource(); }

    TaskProject project;
};

TEST_F(TaskResourceTest, FiveTasksAndTwentyFiveInstancesAtMost) {
    for (int i = 0; i < CResource::kMaxTasks; ++i)
        EXPECT_NE(resource().CreateTask("T" + std::to_string(i), 10, 3), nullptr) << i;
    // A sixth task is answered with null and leaves the count at 5.
    EXPECT_EQ(resource().CreateTask("T5", 10, 3), nullptr);
    EXPECT_EQ(resource().GetTaskCount(), 5);
    for (int i = 0; i < CResource::kMaxPrograms; ++i) Make("P" + std::to_string(i));
    EXPECT_EQ(resource().CreateProgram("P25", project.Loader().FindProgramNode("Count")), nullptr);
    EXPECT_EQ(resource().GetProgramCount(), 25);
    EXPECT_EQ(resource().CreateProgram("none", nullptr), nullptr);
}

TEST_F(TaskResourceTest, ATaskMayNotBearTheNameOfAnInstance) {
    Make("Count");
    // Tasks and instances share this check: the instance made above already holds the name.
    EXPECT_EQ(resource().CreateTask("Count", 10, 3), nullptr);
    CTask* first = resource().CreateTask("Fast", 10, 3);
    CTask* twin = resource().CreateTask("Fast", 20, 3);  // another task's name is allowed
    ASSERT_NE(twin, nullptr);
    // With two tasks of one name the search gives the one created first. It also tells upper from
    // lower case, as the next two lines show.
    EXPECT_EQ(resource().FindTask("Fast"), first);
    EXPECT_EQ(resource().FindTask("fast"), nullptr);
    EXPECT_EQ(resource().FindProgram("count"), nullptr);
    // Names are cut to 64 bytes.
    CTask* longName = resource().CreateTask(std::string(80, 'x'), 10, 3);
    ASSERT_NE(longName, nullptr);
    EXPECT_EQ(longName->GetName(), std::string(64, 'x'));
}

TEST_F(TaskResourceTest, AssigningASixthProgramAnswersFalse) {
    CTask* task = resource().CreateTask("T", 10, 3);
    for (int i = 0; i < CTask::kMaxPrograms; ++i) {
        const std::string name = "P" + std::to_string(i);
        Make(name);
        EXPECT_TRUE(resource().AssignProgram(name, "T")) << name;
    }
    Make("P5");
    // The refused sixth program leaves the slots as they were: P0 to P4, in the order of
    // assignment.
    EXPECT_FALSE(resource().AssignProgram("P5", "T"));
    EXPECT_EQ(task->GetProgramCount(), 5);
    for (int i = 0; i < CTask::kMaxPrograms; ++i)
        EXPECT_EQ(task->GetProgram(i)->GetName(), "P" + std::to_string(i));
    // An unknown name on either side is answered with false.
    EXPECT_FALSE(resource().AssignProgram("missing", "T"));
    EXPECT_FALSE(resource().AssignProgram("P5", "missing"));
}

TEST_F(TaskResourceTest, AnInstanceBelongsToOneTaskOnly) {
    CTask* a = resource().CreateTask("A", 10, 3);
    CTask* b = resource().CreateTask("B", 10, 3);
    CProgramInstance* first = Make("Count");
    CProgramInstance* second = Make("Count");
    EXPECT_TRUE(resource().AssignProgram(first, a));
    EXPECT_FALSE(resource().AssignProgram(first, b));
    // Assigning the same pair again is refused as well, so a caller cannot treat a repeated call
    // as a success.
    EXPECT_FALSE(resource().AssignProgram(first, a));
    // By names, the first instance of the name is the one that is found.
    EXPECT_FALSE(resource().AssignProgram("Count", "B"));
    // The second instance shares its name with the first and can be reached here only by its
    // pointer.
    EXPECT_TRUE(resource().AssignProgram(second, b));
    EXPECT_EQ(a->GetProgram(0), first);
    EXPECT_EQ(b->GetProgram(0), second);
    // Each instance has its own stack, so two tasks can run the same program side by side.
    EXPECT_NE(first->GetStack(), second->GetStack());
}

TEST_F(TaskResourceTest, TheListTakesFiveTasksOnce) {
    CTaskList list;
    CTask* tasks[6];
    for (int i = 0; i < 5; ++i) tasks[i] = resource().CreateTask("T" + std::to_string(i), 10, 3);
    // The resource gives out no more than five tasks, so the sixth is built directly.
    CTask extra("extra", 10, 3);
    tasks[5] = &extra;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(list.AddTask(tasks[i]));
    EXPECT_FALSE(list.AddTask(tasks[5]));
    EXPECT_EQ(list.GetCount(), 5);
    // A task may stand in two lists; the check for duplicates looks at one list only. Refused
    // entries, null among them, do not raise the count.
    CTaskList other;
    EXPECT_TRUE(other.AddTask(tasks[0]));
    EXPECT_FALSE(other.AddTask(tasks[0]));
    EXPECT_FALSE(other.AddTask(nullptr));
    EXPECT_EQ(other.GetCount(), 1);
}

TEST_F(TaskResourceTest, ThreadPriorityIsFourTimesThePriorityLessTwelve) {
    // Worked out: 4 * 1 - 12 = -8, 4 * 3 - 12 = 0 and 4 * 5 - 12 = 8.
    const int32_t expected[] = {-8, -4, 0, 4, 8};
    for (int32_t priority = 1; priority <= 5; ++priority)
        EXPECT_EQ(CTask("T", 10, priority).ThreadPriority(), expected[priority - 1]) << priority;
    // The product does not fit into 32 bits here, so the result is held at the largest value and
    // does not wrap round.
    EXPECT_EQ(CTask("T", 10, INT32_MAX).ThreadPriority(), INT32_MAX);
}

}  // namespace
}  // namespace plc
