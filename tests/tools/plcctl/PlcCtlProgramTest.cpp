// The plcctl program itself: exit codes, output in UTF-8, usage errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FakeRuntime.h"
#include "platform/Gbk.h"
#include "support/TestScope.h"

namespace plc {
namespace {

using test::ChildProcess;
using test::FakeRuntime;

// Starts the built program as a child process, while the runtime it talks to runs on a thread of
// the test itself.
class PlcCtlProgramTest : public ::testing::Test {
protected:
    // Runs plcctl with args; its exit code (-1 when it did not end).
    int Plcctl(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {std::string(PLC_BIN_DIR) + "/plcctl"};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess p;
        // A failed start and a run that does not end within the limit both give -1, which no test
        // expects. The output is replaced on each call, so checks concern the latest run.
        if (!p.Spawn(argv, scope.Root() / "out.txt")) return -1;
        int code = p.WaitExit(30000);
        std::ifstream in(scope.Root() / "out.txt", std::ios::binary);
        output.assign(std::istreambuf_iterator<char>(in), {});
        return code;
    }
    // The expected text is a GBK literal and the program prints UTF-8, so the text is converted
    // before the search.
    bool OutputHas(const std::string& gbk) const { return output.find(*GbkToUtf8(gbk)) != std::string::npos; }

    test::TempRuntimeScope scope;
    std::string output;  // stdout and stderr, UTF-8
};

TEST_F(PlcCtlProgramTest, RunsTheStepsAndAnswersZero) {
    FakeRuntime::Script script;
    script.presentProjects = {"演示"};
    FakeRuntime runtime(script);
    ASSERT_EQ(Plcctl({"--port", std::to_string(runtime.Port()), "online", "--project", *GbkToUtf8("演示"), "run",
                      "state"}),
              0)
        << output;
    EXPECT_TRUE(OutputHas("开始在线中...\n开始在线运行成功！\nstate: 'R'\n")) << output;
    // The first "8" after "R" is the run step's own check, the second is the state step.
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"O", "8", "5 演示", "R", "8", "8"}));
}

// Pausing in the initial state 'C' is refused. The state request then reports 'C' instead of 'P',
// and "run" is never sent.
TEST_F(PlcCtlProgramTest, AFailedStepAnswersOneAndStopsTheSequence) {
    FakeRuntime runtime;
    EXPECT_EQ(Plcctl({"--port", std::to_string(runtime.Port()), "pause", "run"}), 1);
    EXPECT_TRUE(OutputHas("plcctl: pause: 暂停在线运行失败！ (state 'C', expected 'P')")) << output;
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"P", "8"}));
}

// The whole line is parsed before anything is sent: "run" is a valid step, yet the bad word after
// it keeps it from the runtime.
TEST_F(PlcCtlProgramTest, AUsageErrorAnswersTwoAndSendsNothing) {
    FakeRuntime runtime;
    EXPECT_EQ(Plcctl({"--port", std::to_string(runtime.Port()), "run", "jump"}), 2);
    EXPECT_TRUE(OutputHas("plcctl: unknown step jump\nusage: plcctl")) << output;
    EXPECT_TRUE(runtime.Log().empty());

    EXPECT_EQ(Plcctl({"--help"}), 0);
    EXPECT_TRUE(OutputHas("wait-stop SECONDS")) << output;
}

}  // namespace
}  // namespace plc
