#include "link/TaskConfigFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/TempFolder.h"

namespace plc {
namespace {

using Bytes = std::vector<uint8_t>;

TaskProgramRecord Program(const std::string& name, uint32_t id) {
    TaskProgramRecord p;
    EXPECT_TRUE(p.SetName(name));
    p.id = id;
    return p;
}

TaskBlock Task(const std::string& name, uint32_t interval, uint32_t priority, uint32_t stack,
               std::vector<TaskProgramRecord> programs) {
    TaskBlock b;
    EXPECT_TRUE(b.task.SetName(name));
    b.task.interval = interval;
    b.task.priority = priority;
    b.task.stack = stack;
    b.programs = std::move(programs);
    return b;
}

// Name bytes padded with zeros to a 32-byte field.
Bytes Field(const std::string& text) {
    Bytes b(text.begin(), text.end());
    b.resize(32, 0);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Bytes kOneTaskFile = Cat({
    {0x01, 0x00, 0x00, 0x00},
    Field("T1"), {0x32, 0, 0, 0}, {0x03, 0, 0, 0}, {0x02, 0, 0, 0}, {0x01, 0, 0, 0},
    Field("Main"), {0, 0, 0, 0},
});

TEST(TaskConfigFileTest, OneTaskWithOneProgramIsTheEightyEightByteFile) {
    ASSERT_EQ(kOneTaskFile.size(), 88u);
    Bytes encoded = EncodeTaskConfig({Task("T1", 50, 3, kStackMedium, {Program("Main", 0)})});
    EXPECT_EQ(encoded, kOneTaskFile);

    std::vector<TaskBlock> tasks;
    std::string error;
    ASSERT_TRUE(DecodeTaskConfig(kOneTaskFile, tasks, &error)) << error;
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].task.Name(), "T1");
    EXPECT_EQ(tasks[0].task.interval, 50u);
    EXPECT_EQ(tasks[0].task.priority, 3u);
    EXPECT_EQ(tasks[0].task.stack, 2u);
    EXPECT_EQ(tasks[0].task.programCount, 1u);
    ASSERT_EQ(tasks[0].programs.size(), 1u);
    EXPECT_EQ(tasks[0].programs[0].Name(), "Main");
    EXPECT_EQ(tasks[0].programs[0].id, 0u);
}

TEST(TaskConfigFileTest, SecondTaskFollowsTheFirstTasksLastProgram) {
    std::vector<TaskBlock> in = {
        Task("Fast", 20, 1, kStackSmall, {Program("P1", 3), Program("P2", 0x01020304)}),
        Task("Slow", 1000, 5, kStackHuge, {Program("P3", 7)}),
    };
    Bytes encoded = EncodeTaskConfig(in);
    ASSERT_EQ(encoded.size(), 4u + 48 + 2 * 36 + 48 + 36);
    const size_t second = 4 + 48 + 2 * 36;
    EXPECT_EQ(Bytes(encoded.begin() + second, encoded.begin() + second + 32), Field("Slow"));
    EXPECT_EQ(Bytes(encoded.begin() + 4 + 48 + 36 + 32, encoded.begin() + 4 + 48 + 36 + 36),
              (Bytes{0x04, 0x03, 0x02, 0x01}));

    std::vector<TaskBlock> out;
    ASSERT_TRUE(DecodeTaskConfig(encoded, out, nullptr));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].programs.size(), 2u);
    EXPECT_EQ(out[0].programs[1].Name(), "P2");
    EXPECT_EQ(out[0].programs[1].id, 0x01020304u);
    EXPECT_EQ(out[1].task.Name(), "Slow");
    EXPECT_EQ(out[1].task.interval, 1000u);
    EXPECT_EQ(out[1].task.stack, 4u);
    ASSERT_EQ(out[1].programs.size(), 1u);
    EXPECT_EQ(out[1].programs[0].Name(), "P3");
}

TEST(TaskConfigFileTest, EncoderWritesTheCountsOfWhatItWrites) {
    TaskBlock b = Task("T", 50, 1, 1, {Program("A", 1), Program("B", 2)});
    b.task.programCount = 5;  // a stale count is not written
    Bytes encoded = EncodeTaskConfig({b});
    EXPECT_EQ(encoded[4 + 44], 2);
    EXPECT_EQ(EncodeTaskConfig({}), (Bytes{0, 0, 0, 0}));
}

TEST(TaskConfigFileTest, NamesMustLeaveRoomForTheirTerminator) {
    TaskConfigRecord t;
    EXPECT_TRUE(t.SetName(std::string(31, 'x')));
    EXPECT_EQ(t.Name(), std::string(31, 'x'));
    EXPECT_FALSE(t.SetName(std::string(32, 'x')));
    EXPECT_EQ(t.Name(), "");
    TaskProgramRecord p;
    EXPECT_TRUE(p.SetName("程序一"));  // GBK bytes
    EXPECT_EQ(p.Name(), "程序一");
    EXPECT_EQ(p.Name().size(), 6u);
}

// ---- what the runtime refuses ----

// The encoded file of tasks, then changed by edit.
Bytes Edited(std::vector<TaskBlock> tasks, const std::function<void(Bytes&)>& edit) {
    Bytes b = EncodeTaskConfig(tasks);
    edit(b);
    return b;
}

std::vector<TaskBlock> Tasks(size_t n, size_t programsEach = 1) {
    std::vector<TaskBlock> tasks;
    for (size_t t = 0; t < n; ++t) {
        std::vector<TaskProgramRecord> programs;
        for (size_t p = 0; p < programsEach; ++p) programs.push_back(Program("P" + std::to_string(p), 0));
        tasks.push_back(Task("T" + std::to_string(t), 50, 3, 2, programs));
    }
    return tasks;
}

void SetU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr size_t kInterval = 4 + 32, kPriority = 4 + 36, kProgramName = 4 + 48;

struct BadFile {
    const char* what;
    Bytes bytes;
    const char* reason;  // a part of the error text
};

TEST(TaskConfigFileTest, RefusesFilesOutsideTheLimits) {
    const std::vector<BadFile> cases = {
        {"empty file", {}, "task count is missing"},
        {"short count", {1, 0}, "task count is missing"},
        {"six tasks", EncodeTaskConfig(Tasks(6)), "6 tasks"},
        {"six programs", EncodeTaskConfig(Tasks(1, 6)), "6 programs"},
        {"count without tasks", {1, 0, 0, 0}, "task 1: the record is incomplete"},
        {"task record cut", Bytes(kOneTaskFile.begin(), kOneTaskFile.begin() + 4 + 47),
         "task 1: the record is incomplete"},
        {"program record cut", Bytes(kOneTaskFile.begin(), kOneTaskFile.end() - 1),
         "task 1, program 1: the record is incomplete"},
        {"second task missing", Edited(Tasks(1), [](Bytes& b) { SetU32(b, 0, 2); }),
         "task 2: the record is incomplete"},
        {"task name without NUL", Edited(Tasks(1), [](Bytes& b) { std::fill_n(b.begin() + 4, 32, 'A'); }),
         "task 1: the name does not end"},
        {"program name without NUL",
         Edited(Tasks(1), [](Bytes& b) { std::fill_n(b.begin() + kProgramName, 32, 'B'); }),
         "task 1, program 1: the name does not end"},
        {"interval 0", Edited(Tasks(1), [](Bytes& b) { SetU32(b, kInterval, 0); }), "interval 0 ms"},
        {"interval 2^31", Edited(Tasks(1), [](Bytes& b) { SetU32(b, kInterval, 0x80000000u); }),
         "interval 2147483648 ms"},
        {"priority 0", Edited(Tasks(1), [](Bytes& b) { SetU32(b, kPriority, 0); }), "priority 0"},
        {"priority 6", Edited(Tasks(1), [](Bytes& b) { SetU32(b, kPriority, 6); }), "priority 6"},
        {"bad second task", Edited(Tasks(2), [](Bytes& b) { SetU32(b, 4 + 84 + 36, 9); }),
         "task 2: priority 9"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TaskBlock> tasks = Tasks(1);  // a caller's old content is not left behind
        std::string error;
        EXPECT_FALSE(DecodeTaskConfig(c.bytes, tasks, &error));
        EXPECT_TRUE(tasks.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(TaskConfigFileTest, TakesTheLimitsThemselves) {
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"no tasks", {0, 0, 0, 0}},
        {"five tasks of five programs", EncodeTaskConfig(Tasks(5, 5))},
        {"a task without programs", EncodeTaskConfig(Tasks(1, 0))},
        {"interval 1", Edited(Tasks(1), [](Bytes& b) { SetU32(b, kInterval, 1); })},
        {"interval 2^31-1", Edited(Tasks(1), [](Bytes& b) { SetU32(b, kInterval, 0x7FFFFFFF); })},
        {"priority 1", Edited(Tasks(1), [](Bytes& b) { SetU32(b, kPriority, 1); })},
        {"priority 5", Edited(Tasks(1), [](Bytes& b) { SetU32(b, kPriority, 5); })},
        {"bytes behind the last record", Edited(Tasks(1), [](Bytes& b) { b.push_back(0xEE); })},
        {"a name with bytes behind its NUL", Edited(Tasks(1), [](Bytes& b) { b[4 + 31] = 'z'; })},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        std::vector<TaskBlock> tasks;
        std::string error;
        EXPECT_TRUE(DecodeTaskConfig(bytes, tasks, &error)) << error;
    }
    std::vector<TaskBlock> tasks;
    ASSERT_TRUE(DecodeTaskConfig(EncodeTaskConfig(Tasks(5, 5)), tasks, nullptr));
    EXPECT_EQ(tasks.size(), 5u);
    EXPECT_EQ(tasks[4].programs.size(), 5u);
    EXPECT_EQ(kMaxTaskConfigBytes, EncodeTaskConfig(Tasks(5, 5)).size());
}

class TaskConfigFileOnDiskTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    void Write(const std::filesystem::path& p, const Bytes& b) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    test::TempFolder folder{"plc-tci"};
    const std::filesystem::path dir = folder.Path();
};

TEST_F(TaskConfigFileOnDiskTest, ReadsAFileAndRefusesMissingOversizedAndDamagedOnes) {
    EXPECT_EQ(TaskConfigFileName("Demo"), "Demo_TCI.cif");
    const auto good = dir / TaskConfigFileName("Demo");
    Write(good, kOneTaskFile);
    std::vector<TaskBlock> tasks;
    std::string error;
    ASSERT_TRUE(ReadTaskConfigFile(good, tasks, &error)) << error;
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].programs[0].Name(), "Main");

    EXPECT_FALSE(ReadTaskConfigFile(dir / "missing_TCI.cif", tasks, &error));
    EXPECT_TRUE(tasks.empty());
    EXPECT_NE(error.find("cannot open"), std::string::npos);

    Bytes huge = kOneTaskFile;
    huge.resize(kTaskConfigFileLimit + 1);
    Write(dir / "huge_TCI.cif", huge);
    EXPECT_FALSE(ReadTaskConfigFile(dir / "huge_TCI.cif", tasks, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos);

    Write(dir / "cut_TCI.cif", Bytes(kOneTaskFile.begin(), kOneTaskFile.begin() + 60));
    EXPECT_FALSE(ReadTaskConfigFile(dir / "cut_TCI.cif", tasks, &error));
    EXPECT_NE(error.find("incomplete"), std::string::npos);

    EXPECT_FALSE(ReadTaskConfigFile(dir, tasks, &error));  // a folder is no file
}

}  // namespace
}  // namespace plc
