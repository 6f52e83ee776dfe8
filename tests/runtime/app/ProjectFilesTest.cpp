// The project description that projectfiles turns into the task and IO-tag
// files: the sample project's, every refused line, and the files it writes.

#include "tools/projectfiles/ProjectDescription.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/TempFolder.h"

namespace plc {
namespace {

// Checks the path from a description text to records and on to files. ParseProjectDescription
// gives tasks with their programs, and tags, or no project and a reason in error; the last test
// passes a parsed project to WriteProjectFiles and reads both files back. ReadText supplies the
// sample's bytes unchanged. A file it can't open gives an empty text, which the parser refuses
// with "no task", so a missing sample fails the test with that message.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProjectFilesTest, TheSampleProjectRunsItsFourProgramsInTwoTasksWithTheCoresTags) {
    std::string error;
    // The path starts at the source folder given by the build, so the test does not depend on the
    // working directory.
    auto project = ParseProjectDescription(ReadText(std::filesystem::path(PLC_SOURCE_DIR) / "examples/Sample.project"),
                                           &error);
    ASSERT_TRUE(project) << error;
    ASSERT_EQ(project->tasks.size(), 2u);
    const TaskBlock& control = project->tasks[0];
    EXPECT_EQ(control.task.Name(), "Control");
    EXPECT_EQ(control.task.interval, 100u);
    EXPECT_EQ(control.task.priority, 2u);
    ASSERT_EQ(control.programs.size(), 3u);
    EXPECT_EQ(control.programs[0].Name(), "Heater");
    EXPECT_EQ(control.programs[0].id, 1u);  // the POU ID of Heater.st's position markers
    EXPECT_EQ(control.programs[1].Name(), "Alarm");
    EXPECT_EQ(control.programs[2].Name(), "Pump");
    EXPECT_EQ(project->tasks[1].programs[0].Name(), "Blink");

    ASSERT_EQ(project->tags.size(), 5u);
    EXPECT_EQ(project->tags[0].Name(), "Temperature");
    EXPECT_EQ(project->tags[0].type, kIoTagReal);
    EXPECT_TRUE(project->tags[0].IsInput());
    // Both directions are checked for each tag, so one that went both ways would fail too.
    EXPECT_FALSE(project->tags[0].IsOutput());
    EXPECT_EQ(project->tags[1].Name(), "HeaterPower");
    EXPECT_TRUE(project->tags[1].IsOutput());
    EXPECT_FALSE(project->tags[1].IsInput());
    // The pump's button and door come in, its motor goes out.
    const char* const names[] = {"StartButton", "DoorClosed", "PumpOn"};
    // Tags 2 to 4: i of 0 and 1 are the inputs StartButton and DoorClosed, i of 2 is the output
    // PumpOn.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(project->tags[2 + i].Name(), names[i]);
        EXPECT_EQ(project->tags[2 + i].type, kIoTagBool);
        EXPECT_EQ(project->tags[2 + i].IsInput(), i < 2) << names[i];
        EXPECT_EQ(project->tags[2 + i].IsOutput(), i == 2) << names[i];
    }
}

// The text also holds an indented comment, a comment behind an entry, a blank line and a last line
// without a line break; none of them may disturb the entries around it.
TEST(ProjectFilesTest, EntriesTakeCommentsDefaultIdsGbkNamesAndEveryAccess) {
    std::string error;
    // The description is UTF-8; the records hold GBK.
    auto project = ParseProjectDescription(
        reinterpret_cast<const char*>(u8"  # a comment line\n"
                                      u8"task 快速 1 5 A B:7 C   # the ids: 1, 7, 3\n"
                                      u8"\n"
                                      u8"task Slow 2147483647 1 D\n"
                                      u8"tag 温度 BOOL none\n"
                                      u8"tag T2 STRING read\n"
                                      u8"tag T3 REAL write\n"
                                      u8"tag T4 BOOL both"),
        &error);
    ASSERT_TRUE(project) << error;
    EXPECT_EQ(project->tasks[0].task.Name(), "快速");  // GBK in the record
    std::vector<uint32_t> ids;
    for (const auto& p : project->tasks[0].programs) ids.push_back(p.id);
    // A program without an ID gets its position in the description, and an explicit ID does not
    // shift the ones after it: A is first and gets 1, B takes 7, C is third and gets 3.
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 7, 3}));
    // The count runs on across tasks: D is the first program of Slow but the fourth of the
    // project, hence 4.
    EXPECT_EQ(project->tasks[1].programs[0].id, 4u);
    // The highest interval accepted, the largest signed 32-bit number; the refused lines below
    // include the next one, 2147483648.
    EXPECT_EQ(project->tasks[1].task.interval, 2147483647u);
    std::vector<uint8_t> access;
    for (const auto& t : project->tags) access.push_back(t.access);
    // The fourth entry comes from the unterminated last line, so losing that line would show here.
    EXPECT_EQ(access, (std::vector<uint8_t>{kIoAccessNone, kIoAccessRead, kIoAccessWrite, kIoAccessReadWrite}));
    EXPECT_EQ(project->tags[0].Name(), "温度");
    EXPECT_EQ(project->tags[1].type, kIoTagString);
}

TEST(ProjectFilesTest, ARefusedLineIsNamedWithItsNumberAndReason) {
    const std::string six = "task T1 10 1 P\ntask T2 10 1 P\ntask T3 10 1 P\ntask T4 10 1 P\ntask T5 10 1 P\n";
    struct Case {
        std::string text;
        std::string reason;
    } cases[] = {
        {"task T 10 1\n", "line 1: usage: task"},
        {"\ntask T 0 1 P\n", "line 2: interval \"0\""},
        {"task T 2147483648 1 P\n", "line 1: interval"},
        {"task T 10x 1 P\n", "line 1: interval"},
        {"task T 10 6 P\n", "line 1: priority \"6\" is not 1 to 5"},
        {"task T 10 0 P\n", "line 1: priority"},
        {"task T 10 1 A B C D E F\n", "line 1: more than 5 programs"},
        {"task " + std::string(32, 'x') + " 10 1 P\n", "line 1: task name longer than 31 bytes"},
        {"task T 10 1 " + std::string(32, 'p') + "\n", "line 1: program name"},
        {"task T 10 1 :3\n", "line 1: program name"},
        {"task T 10 1 P:x\n", "line 1: program ID"},
        {six + "task T6 10 1 P\n", "line 6: more than 5 tasks"},
        {"task T 10 1 P\ntag X REAL\n", "line 2: usage: tag"},
        {"task T 10 1 P\ntag X INT read\n", "line 2: type \"INT\""},
        {"task T 10 1 P\ntag X REAL often\n", "line 2: access \"often\""},
        {"task T 10 1 P\ntag " + std::string(33, 't') + " REAL read\n", "line 2: tag name longer than 32 bytes"},
        {"program P\n", "line 1: \"program\" is neither task nor tag"},
        {"task T 10 1 P\ntag \xFF REAL read\n", "line 2: not valid UTF-8"},
        {"# only a comment\ntag X REAL read\n", "no task"},
        {"", "no task"},
    };
    // The limits are tried one step outside: priorities 0 and 6, a sixth program, names of 32
    // bytes for a task and 33 for a tag. Blank lines count in the line number, as in the second
    // case. A description without a task is refused without a line number, since no single line is
    // at fault.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseProjectDescription(c.text, &error)) << c.text;
        // Compares only the start of the message: rfind from position 0 gives 0 when error begins
        // with reason, so the rest of the wording may change.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.text << "\n -> " << error;
    }
}

TEST(ProjectFilesTest, TheWrittenFilesReadBackAsTheRuntimeReadsThem) {
    test::TempFolder dir;
    std::string error;
    auto project = ParseProjectDescription("task Main 50 3 Prog:9 Other\ntag Level REAL read\ntag Valve BOOL write\n",
                                           &error);
    ASSERT_TRUE(project) << error;
    // The project name becomes the stem of both files, Plant_TCI.cif and Plant.cxt.
    ASSERT_TRUE(WriteProjectFiles(*project, "Plant", dir.Path().string(), &error)) << error;

    std::vector<TaskBlock> tasks;
    ASSERT_TRUE(ReadTaskConfigFile(dir.Path() / "Plant_TCI.cif", tasks, &error)) << error;
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].task.Name(), "Main");
    // The description has no field for the stack, so this value is a default.
    EXPECT_EQ(tasks[0].task.stack, kStackMedium);
    ASSERT_EQ(tasks[0].programs.size(), 2u);
    EXPECT_EQ(tasks[0].programs[0].id, 9u);
    EXPECT_EQ(tasks[0].programs[1].Name(), "Other");
    // The size follows the programs really present: two program records for Prog and Other, with
    // no room kept for the five a task may have.
    EXPECT_EQ(std::filesystem::file_size(dir.Path() / "Plant_TCI.cif"),
              4 + TaskConfigRecord::kSize + 2 * TaskProgramRecord::kSize);

    std::vector<IoTagRecord> tags;
    ASSERT_TRUE(ReadIoTagFile(dir.Path() / "Plant.cxt", tags, &error)) << error;
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[1].Name(), "Valve");
    EXPECT_EQ(tags[1].type, kIoTagBool);
    // Two records and nothing else: unlike the task file, this one has no extra bytes around them.
    EXPECT_EQ(std::filesystem::file_size(dir.Path() / "Plant.cxt"), 2 * IoTagRecord::kSize);

    // A folder that is not there: an error, nothing written.
    EXPECT_FALSE(WriteProjectFiles(*project, "Plant", (dir.Path() / "missing").string(), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace plc
