// The whole chain as separate programs: the simulated core, Tarvo, plcc
// compiling the sample project, projectfiles writing its task and IO-tag
// files, and plcctl driving the runtime as the workbench does: online,
// download, run, monitored values, an input tag in and an output tag out,
// debugging with a breakpoint and a single step, stop and shutdown.

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

#include "TarvoFixture.h"

namespace plc::test {
namespace {

using TarvoChainTest = TarvoFixture;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(TarvoChainTest, TheSampleProjectRunsDebugsAndEndsAcrossTheCoreTheRuntimeAndTheTools) {
    StartCore();
    StartTarvo();
    const fs::path sample = scope.Root() / "Sample";
    PrepareSample(sample);
    const std::string dir = sample.string();

    // Online, download, run.
    std::string output;
    ASSERT_EQ(PlcCtl({"online", "--project", "Sample", "download", "--project", "Sample", "--tci",
                      dir + "/Sample_TCI.cif", "--cxt", dir + "/Sample.cxt", "--bin", dir + "/Bin", "run", "state"},
                     &output),
              0)
        << output;
    EXPECT_TRUE(Contains(output, U8(u8"下载成功！"))) << output;
    EXPECT_TRUE(Contains(output, "state: 'R'")) << output;
    // What the download stored where the runtime loads it from.
    EXPECT_TRUE(fs::exists(programDir / "Project" / "Sample" / "Sample_TCI.cif"));
    EXPECT_TRUE(fs::exists(programDir / "Project" / "Sample" / "Bin" / "Heater.code.o"));

    // The output tag reaches the core: 21.5 degrees asks for full power.
    EXPECT_TRUE(WaitUntil([this] { return CoreValue("HeaterPower") == "100"; }, 20000)) << CoreValue("HeaterPower");

    // Monitoring while the core's input changes: the new temperature reaches
    // the program, its new demand the core, and both the monitored values.
    ChildProcess monitor;
    const fs::path monitorLog = scope.Root() / "monitor.log";
    ASSERT_TRUE(monitor.Spawn({(kBuildBin / "plcctl").string(), "--port", std::to_string(port), "watch", "monitor",
                               "60", "unwatch"},
                              monitorLog));
    auto monitored = [&](const std::string& line) {
        return WaitUntil([&] { return Contains(ReadFileText(monitorLog), line); }, 20000);
    };
    EXPECT_TRUE(monitored("value: HeaterPower = 100.000000")) << ReadFileText(monitorLog);
    ASSERT_EQ(Ctl({"set", "Temperature", "58"}), (Fields{"ok"}));
    EXPECT_TRUE(monitored("value: Temperature = 58.000000")) << ReadFileText(monitorLog);
    EXPECT_TRUE(monitored("value: HeaterPower = 20.000000")) << ReadFileText(monitorLog);
    EXPECT_TRUE(WaitUntil([this] { return CoreValue("HeaterPower") == "20"; }, 20000)) << CoreValue("HeaterPower");
    ASSERT_EQ(Ctl({"set", "Temperature", "75"}), (Fields{"ok"}));
    EXPECT_TRUE(monitored("value: HeaterPower = 0.000000")) << ReadFileText(monitorLog);
    EXPECT_TRUE(WaitUntil([this] { return CoreValue("HeaterPower") == "0"; }, 20000)) << CoreValue("HeaterPower");
    // Ctrl-C ends plcctl's monitoring.
    ASSERT_EQ(::kill(monitor.Pid(), SIGINT), 0);
    EXPECT_EQ(monitor.WaitExit(20000), 130);

    // Debugging: the breakpoint on the marked line of Heater stops there, a
    // single step goes on to the next marked line.
    ASSERT_EQ(PlcCtl({"unwatch", "debug", "break", "set", "25", "1", "6", "wait-stop", "20", "step", "Heater", "wait-stop", "20",
                      "break", "clear", "25", "1", "6", "undebug"},
                     &output),
              0)
        << output << TarvoLog();
    const size_t first = output.find("stop: position 25, POU 1, node type 6");
    const size_t next = output.find("stop: position 27, POU 1, node type 6");
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_NE(next, std::string::npos) << output;
    EXPECT_LT(first, next) << output;

    // Stop and shut the runtime down from the development side.
    ASSERT_EQ(PlcCtl({"stop", "shutdown"}, &output), 0) << output;
    EXPECT_EQ(WaitTarvoExit(20000), 0) << TarvoLog();
    EXPECT_FALSE(IsListening(port));
    StopCore();

    // Every program the test started has ended and been reaped.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace plc::test
