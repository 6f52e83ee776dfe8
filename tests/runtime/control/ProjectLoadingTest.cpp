// Loading a project: the task file checked before anything is made, tasks
// and instances through the bridge with their hooks, the variable lists, the
// IO-tag table, the first load's record of the inputs, writing back on stop,
// and the hooks that move tag values.

#include "TargetControllerFixture.h"

namespace plc::test {
namespace {

namespace fs = std::filesystem;

MonitoredValueRecord Var(const std::string& name, int32_t value) {
    return MonitoredValueRecord::Integer(name, value);
}

std::vector<std::string> RecordNames(const std::vector<uint8_t>& data) {
    std::vector<std::string> names;
    for (const auto& r : DecodeValueRecords(data.data(), data.size())) names.push_back(r.Name());
    return names;
}

// Gives the bridge one program with two variables and one global, so each load has known names to
// list.
class ProjectLoadingTest : public TargetControllerFixture {
protected:
    void SetUp() override {
        TargetControllerFixture::SetUp();
        bridge.programVariables["Main"] = {Var("Main.x", 1), Var("Main.y", 2)};
        bridge.globals = {Var("Level", 0)};
    }
    // The project selected, then loaded and running.
    void Run() {
        SelectProject();
        // An empty reply means the load succeeded; the tests of failing loads send the command
        // themselves instead of calling Run.
        ASSERT_EQ(Command('R'), RPL_EMPTY);
    }
};

TEST_F(ProjectLoadingTest, OneTaskFileMakesItsTaskAndProgramAndSendsTheVariableLists) {
    const std::vector<IoTagRecord> io = {Tag("Level", kIoTagReal, kIoAccessRead)};
    const std::vector<uint8_t> taskFile = OneTaskFileBytes();
    // 4 bytes of task count + 48 of task record + 36 of program record = 88. The damaged files
    // further down rely on these offsets.
    ASSERT_EQ(taskFile.size(), 88u);
    WriteProject(taskFile, &io);
    Announce();
    Run();

    // The order matters: the task has to exist before a program is assigned to it, and nothing
    // starts until all are assigned. 50 is the interval and 3 the priority.
    EXPECT_EQ(bridge.Calls(), (std::vector<std::string>{"Create Bin", "CreateTask T1 50 3", "AssignProgram Main 0",
                                                        "StartAll"}));
    ASSERT_EQ(controller->ProgramList().size(), 1u);
    const ProgramListNode& node = *controller->ProgramList()[0];
    EXPECT_EQ(node.taskCount, 1u);
    EXPECT_EQ(node.taskName, "T1");
    // Task and program numbers count from 1, while the bridge's own task index, as in
    // "AssignProgram Main 0", counts from 0.
    EXPECT_EQ(node.taskNumber, 1u);
    EXPECT_EQ(node.programsInTask, 1u);
    EXPECT_EQ(node.programName, "Main");
    EXPECT_EQ(node.programNumber, 1u);
    const auto instance = bridge.GetInstance(node.instance);
    EXPECT_TRUE(instance.pre && instance.post && instance.step && instance.breakpoint) << "all four hooks";

    auto lists = Notifications(NTF_VARIABLE_LIST);
    // One list for the program and one for the globals.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(RecordNames(lists[0].data), (std::vector<std::string>{"Main.x", "Main.y"}));
    EXPECT_EQ(RecordNames(lists[1].data), std::vector<std::string>{"Level"});
    EXPECT_TRUE(controller->Flags().loadOk);
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ProjectLoadingTest, VariableListsGoOutInFileOrderAndTheGlobalsLast) {
    bridge.programs = {"A", "B", "C"};
    // C exists but has no variables, which is different from a program the bridge does not know.
    bridge.programVariables = {{"A", {Var("A.a", 0)}}, {"B", {Var("B.b", 0)}}, {"C", {}}};
    WriteProject({Task("T1", {"A", "B"}), Task("T2", {"C"})}, {Tag("Level", kIoTagReal, kIoAccessRead)});
    Announce();
    Run();

    auto lists = Notifications(NTF_VARIABLE_LIST);
    // A, B and C give one list each, and the globals make the fourth.
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(RecordNames(lists[0].data), std::vector<std::string>{"A.a"});
    EXPECT_EQ(RecordNames(lists[1].data), std::vector<std::string>{"B.b"});
    EXPECT_TRUE(lists[2].data.empty()) << "a program without variables lists none";
    EXPECT_EQ(RecordNames(lists[3].data), std::vector<std::string>{"Level"});
    EXPECT_EQ(controller->ProgramList()[2]->taskNumber, 2u);
    // B is the second program of T1, which holds two; the number is its place within the task.
    EXPECT_EQ(controller->ProgramList()[1]->programNumber, 2u);
    EXPECT_EQ(controller->ProgramList()[1]->programsInTask, 2u);
}

TEST_F(ProjectLoadingTest, ProgramMissingFromTheObjectFilesIsListedButNotMade) {
    bridge.programs = {"Main"};
    WriteProject({Task("T1", {"Ghost", "Main"})});
    Announce();
    Run();
    ASSERT_EQ(controller->ProgramList().size(), 2u);
    // The node stays in the list so that positions still match the task file, but it carries no
    // instance. Code that walks the list must expect kNoVmObject.
    EXPECT_EQ(controller->ProgramList()[0]->instance, kNoVmObject);
    EXPECT_NE(controller->ProgramList()[1]->instance, kNoVmObject);
    // Ghost sends no list at all, whereas a program without variables sends an empty one.
    EXPECT_EQ(Notifications(NTF_VARIABLE_LIST).size(), 2u) << "Main's list and the globals";
}

TEST_F(ProjectLoadingTest, SameProgramInTwoTasksGetsTwoInstances) {
    WriteProject({Task("T1", {"Main"}), Task("T2", {"Main"})});
    Run();
    ASSERT_EQ(controller->ProgramList().size(), 2u);
    EXPECT_EQ(bridge.InstanceCount(), 2u);
    // The two nodes share a program name and differ in the task their instance belongs to, so a
    // name alone does not identify an instance.
    EXPECT_EQ(bridge.GetInstance(Instance(0)).task, 0);
    EXPECT_EQ(bridge.GetInstance(Instance(1)).task, 1);
}

// ---- the task file is checked before anything is made ----

struct TaskFileRow {
    // Describes the row in failure messages; it is not used as the test's name, which may not
    // contain blanks.
    const char* what;
    std::vector<uint8_t> bytes;
};

// GoogleTest prints the parameter through this operator. It has to stay in the namespace of
// TaskFileRow to be found.
std::ostream& operator<<(std::ostream& os, const TaskFileRow& r) { return os << r.what; }

// Overwrites bytes in place without changing the size. The caller must keep at + with.size()
// within the file, as nothing is checked here. The file is taken by value, so the original stays
// intact.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> with) {
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}
// Used to shorten a copy; a size beyond the end would append zeros instead.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Runs the same refusal check once for each damaged file in the table below.
class BadTaskFile : public ProjectLoadingTest, public ::testing::WithParamInterface<TaskFileRow> {};

TEST_P(BadTaskFile, IsRefusedWithTheLoadFailureAndNothingIsMade) {
    WriteProject(GetParam().bytes);
    SelectProject();
    EXPECT_EQ(Command('R'), RPL_REFUSED);
    EXPECT_FALSE(controller->Flags().loadOk);
    EXPECT_TRUE(controller->Flags().stopped);
    // Not even "Create Bin" is recorded, so the whole file is judged before the first call to the
    // bridge. A check moved behind that call would fail here.
    EXPECT_EQ(bridge.Calls(), std::vector<std::string>{}) << "nothing was created";
    EXPECT_TRUE(controller->ProgramList().empty());
    // One box per refused load, with the same text whatever is wrong with the file.
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, "请检查工程是否已下载或存放路径是否正确!");
}

// The good file from which the cut and patched rows are made, and which several later tests load
// as it is.
const std::vector<uint8_t> kOne = OneTaskFileBytes();

// The count fills bytes 0 to 3, the task record starts at 4 with a 32-byte name and its interval
// at 36, and the program record runs from 52 to 87. A cut at 40 therefore ends inside the task
// record, and one at 87 loses just the last byte. Filling all 32 bytes of a name leaves no room
// for its NUL. The bytes 0, 0, 0, 0x80 are little-endian 2147483648, one above the largest
// interval.
INSTANTIATE_TEST_SUITE_P(
    Files, BadTaskFile,
    ::testing::Values(
        TaskFileRow{"six tasks", EncodeTaskConfig(std::vector<TaskBlock>(6, Task("T", {"Main"})))},
        TaskFileRow{"six programs", EncodeTaskConfig({Task("T", std::vector<std::string>(6, "Main"))})},
        TaskFileRow{"empty file", {}}, TaskFileRow{"count only in part", Cut(kOne, 3)},
        TaskFileRow{"task record cut", Cut(kOne, 40)}, TaskFileRow{"program record cut", Cut(kOne, 87)},
        TaskFileRow{"program record missing", Cut(kOne, 52)},
        TaskFileRow{"task name without NUL", Patched(kOne, 4, std::vector<uint8_t>(32, 'x'))},
        TaskFileRow{"program name without NUL", Patched(kOne, 52, std::vector<uint8_t>(32, 'x'))},
        TaskFileRow{"interval 0", EncodeTaskConfig({Task("T", {"Main"}, 0)})},
        TaskFileRow{"interval above 2^31-1", Patched(kOne, 36, {0, 0, 0, 0x80})},
        TaskFileRow{"priority 0", EncodeTaskConfig({Task("T", {"Main"}, 50, 0)})},
        TaskFileRow{"priority 6", EncodeTaskConfig({Task("T", {"Main"}, 50, 6)})}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST_F(ProjectLoadingTest, TaskFileAtTheLimitsIsTaken) {
    std::vector<TaskBlock> tasks;
    // Five tasks of five programs each. T0 takes the lowest interval and priority, 1 and 1, and
    // the others the highest, 2147483647 and 5.
    for (int t = 0; t < 5; ++t)
        tasks.push_back(Task("T" + std::to_string(t), std::vector<std::string>(5, "Main"), t == 0 ? 1 : 0x7FFFFFFF,
                             t == 0 ? 1 : 5));
    WriteProject(tasks);
    Run();
    // 5 tasks x 5 programs = 25 nodes, although every program is the same "Main".
    EXPECT_EQ(controller->ProgramList().size(), 25u);
    EXPECT_EQ(bridge.CountCalls("CreateTask"), 5u);
    EXPECT_EQ(bridge.CountCalls("CreateTask T1 2147483647 5"), 1u);
}

// ---- IO tags ----

TEST_F(ProjectLoadingTest, MissingIoTagFileRunsWithoutTagsAndWithoutTheGlobalList) {
    // Writes the task file alone, without an IO-tag file beside it.
    WriteProject(kOne);
    Announce();
    Run();
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, "Error!");
    EXPECT_EQ(boxes->Boxes()[0].title, "系统错误");
    EXPECT_EQ(boxes->Boxes()[0].icon, MessageBoxIcon::Error);
    // The missing table is reported in a box but does not stop the load.
    EXPECT_TRUE(controller->Flags().running);
    EXPECT_TRUE(controller->IoTags().empty());
    EXPECT_EQ(Notifications(NTF_VARIABLE_LIST).size(), 1u) << "only Main's list";
}

TEST_F(ProjectLoadingTest, IoTagFileIsReadInWholeRecordsWithUnknownBytesLeftUnset) {
    // A name of 32 characters fills its field completely and has no terminator, so reading it must
    // stop at the field's end.
    std::vector<uint8_t> bytes = EncodeIoTags({Tag(std::string(32, 'T'), kIoTagBool, kIoAccessReadWrite),
                                              Tag("Odd", kIoTagString, kIoAccessWrite)});
    // The second record begins at kSize; its type is at byte 32, right behind the name, and its
    // access at byte 33.
    bytes[IoTagRecord::kSize + 32] = 7;  // no type
    bytes[IoTagRecord::kSize + 33] = 9;  // no access
    bytes.push_back(0x55);               // a dangling byte
    WriteProject(kOne);
    WriteBytes(ProjectDir() / "p.CXT", bytes);
    Run();
    // The dangling byte is no whole record and is ignored.
    ASSERT_EQ(controller->IoTags().size(), 2u);
    EXPECT_EQ(controller->IoTags()[0].Name(), std::string(32, 'T'));
    EXPECT_EQ(controller->IoTags()[0].type, kIoTagBool);
    EXPECT_EQ(controller->IoTags()[0].access, kIoAccessReadWrite);
    EXPECT_EQ(controller->IoTags()[1].Name(), "Odd");
    // An unknown type or access becomes 0 and the record is kept, so the table keeps its length
    // and order.
    EXPECT_EQ(controller->IoTags()[1].type, 0);
    EXPECT_EQ(controller->IoTags()[1].access, 0);
}

TEST_F(ProjectLoadingTest, InputHookSetsGlobalsFromTheCacheButNotFromNoValue) {
    WriteProject({Task("T1", {"Main"})},
                 {Tag("In", kIoTagReal, kIoAccessRead), Tag("Both", kIoTagBool, kIoAccessReadWrite),
                  Tag("Out", kIoTagReal, kIoAccessWrite), Tag("Nil", kIoTagString, kIoAccessRead),
                  Tag("Fresh", kIoTagBool, kIoAccessRead)});
    tags.Set("In", "1.500000");
    tags.Set("Both", "TRUE");
    // Has a value, but the tag is write-only, so the input hook must not carry it into the
    // program.
    tags.Set("Out", "9.000000");
    tags.Set("Nil", "NULL");
    Run();
    // Drops the calls made by loading, so that just those of the one cycle are compared.
    bridge.ClearCalls();
    bridge.RunCycle(Instance(0));
    // "Fresh" has no value yet (the empty text): it is left alone like "NULL".
    EXPECT_EQ(bridge.Calls(), (std::vector<std::string>{"PrepareGlobals", "SetGlobal In=1.500000",
                                                        "SetGlobal Both=TRUE"}));
}

TEST_F(ProjectLoadingTest, OutputHookHandsFormattedGlobalsToTheCacheAndSignalsOnce) {
    WriteProject({Task("T1", {"Main"})},
                 {Tag("In", kIoTagReal, kIoAccessRead), Tag("Valve", kIoTagBool, kIoAccessWrite),
                  Tag("Speed", kIoTagReal, kIoAccessReadWrite), Tag("Text", kIoTagString, kIoAccessWrite)});
    // "In" has a text but is read-only, and "Text" may be written but has no text here; neither
    // reaches the cache.
    bridge.formattedGlobals = {{"In", "1"}, {"Valve", "1"}, {"Speed", "12.500000"}};
    Run();
    tags.ClearWritten();
    bridge.RunCycle(Instance(0));
    EXPECT_EQ(tags.Written(), (std::vector<std::string>{"Valve=1", "Speed=12.500000"}));
    // Two values were handed over, yet there is one signal for the whole cycle.
    EXPECT_EQ(tags.Signals(), 1);

    bridge.formattedGlobals.clear();  // no global gives a text
    // Also resets the signal count; otherwise the 1 of the first cycle would still stand below.
    tags.ClearWritten();
    bridge.RunCycle(Instance(0));
    EXPECT_TRUE(tags.Written().empty());
    EXPECT_EQ(tags.Signals(), 0) << "nothing handed over, nothing signalled";
}

TEST_F(ProjectLoadingTest, StopWritesBackOnlyTheValuesRecordedAtTheFirstLoad) {
    WriteProject({Task("T1", {"Main"})},
                 {Tag("Both", kIoTagReal, kIoAccessReadWrite), Tag("OutOnly", kIoTagBool, kIoAccessWrite),
                  Tag("InOnly", kIoTagReal, kIoAccessRead), Tag("Unset", kIoTagBool, kIoAccessReadWrite)});
    // Present before the first load, so this is the value that load records.
    tags.Set("Both", "1.500000");
    tags.Set("InOnly", "2.000000");
    Run();
    // A change after the load must not reach the record: the stop below still writes 1.500000.
    tags.Set("Both", "7.000000");
    // Leaves just what the stop itself writes.
    tags.ClearWritten();
    ASSERT_EQ(Command('T'), RPL_EMPTY);
    // An output without a recorded value keeps what the program wrote last:
    // OutOnly is not driven TRUE, Unset (no value at the first load) not either.
    EXPECT_EQ(tags.Written(), std::vector<std::string>{"Both=1.500000"});
    EXPECT_EQ(tags.Signals(), 1);

    // A second load takes no new record.
    tags.Set("Both", "3.000000");
    // The cache now holds 3.000000, but the record of the first load is kept, so the next stop
    // writes 1.500000 again.
    ASSERT_EQ(Command('R'), RPL_EMPTY);
    tags.ClearWritten();
    // The 'S' command writes the recorded values back just as 'T' does.
    ASSERT_EQ(Command('S'), RPL_EMPTY);
    EXPECT_EQ(tags.Written(), std::vector<std::string>{"Both=1.500000"});
}

TEST_F(ProjectLoadingTest, StopAndRunLoadsAgainAndSendsTheListsAgain) {
    WriteProject({Task("T1", {"Main"})}, {Tag("Level", kIoTagReal, kIoAccessRead)});
    Announce();
    Run();
    ASSERT_TRUE(Commands("TR"));
    // Two lists per load, Main's and the globals, times two loads.
    EXPECT_EQ(Notifications(NTF_VARIABLE_LIST).size(), 4u);
    EXPECT_EQ(controller->ProgramList().size(), 1u) << "the list of the load before is replaced";
    EXPECT_EQ(controller->IoTags().size(), 1u);
}

// Names run from t0 to t(count - 1). The tags are read-write because a value has to be both
// readable at the load and writable at the stop to be written back.
std::vector<IoTagRecord> ManyTags(size_t count) {
    std::vector<IoTagRecord> io;
    for (size_t k = 0; k < count; ++k) io.push_back(Tag("t" + std::to_string(k), kIoTagReal, kIoAccessReadWrite));
    return io;
}

TEST_F(ProjectLoadingTest, TableOf256TagsIsRecordedAnd257IsNot) {
    // The last tag of a table of 256. It alone has a value, so its return on stop proves that the
    // record reaches the final entry.
    tags.Set("t255", "5.000000");
    WriteProject({Task("T1", {"Main"})}, ManyTags(256));
    Run();
    tags.ClearWritten();
    ASSERT_EQ(Command('T'), RPL_EMPTY);
    EXPECT_EQ(tags.Written(), std::vector<std::string>{"t255=5.000000"});
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ProjectLoadingTest, TableOfMoreThan256TagsRecordsNothingAndSaysSo) {
    tags.Set("t0", "5.000000");
    WriteProject({Task("T1", {"Main"})}, ManyTags(257));
    // Run asserts a successful load, so a table that is too long costs the record but not the
    // start.
    Run();
    ASSERT_GE(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, "您的IO标签超过了256!");
    EXPECT_EQ(boxes->Boxes()[0].title, "");
    EXPECT_EQ(boxes->Boxes()[0].buttons, MessageBoxButtons::OkCancel);
    tags.ClearWritten();
    // Even t0 is not written back: above the limit nothing is recorded, rather than the first 256.
    ASSERT_EQ(Command('T'), RPL_EMPTY);
    EXPECT_TRUE(tags.Written().empty());
}

TEST_F(ProjectLoadingTest, WithoutTagCacheTheTasksRunAndTheHooksMoveNoTags) {
    // Replaces the fixture's controller by one without a tag cache. The fixture's tags object
    // still exists and is watched to show that nothing reaches it.
    MakeController(false);
    WriteProject({Task("T1", {"Main"})}, {Tag("In", kIoTagReal, kIoAccessRead), Tag("Out", kIoTagReal, kIoAccessWrite)});
    bridge.formattedGlobals = {{"Out", "1"}};
    Run();
    bridge.ClearCalls();
    bridge.RunCycle(Instance(0));
    // The hook still prepares the globals but sets none of them.
    EXPECT_EQ(bridge.Calls(), std::vector<std::string>{"PrepareGlobals"});
    EXPECT_TRUE(tags.Written().empty());
    // Stopping must also cope without a cache, as there is nowhere to write values back to.
    ASSERT_EQ(Command('T'), RPL_EMPTY);
    EXPECT_TRUE(tags.Written().empty());
}

TEST_F(ProjectLoadingTest, SettingsNameThatLeavesTheProjectsFolderLoadsNothing) {
    // "PROGRAM" edited by hand to "..": the project folder would be the
    // program folder itself.
    WriteBytes(programFolder.Path() / ".._TCI.cif", kOne);
    controller->Settings().WriteString("VM_PRO_CFG", "PROGRAM", "..");
    EXPECT_FALSE(controller->CheckProject());
    EXPECT_EQ(Command('R'), RPL_REFUSED);
    // Counts calls that begin with "Create", so neither the project nor a task was made.
    EXPECT_EQ(bridge.CountCalls("Create"), 0u);
}

}  // namespace
}  // namespace plc::test
