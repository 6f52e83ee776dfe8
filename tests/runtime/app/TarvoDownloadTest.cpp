// Downloads into a running runtime, as separate programs: a project
// downloaded after debugging is the one that runs next.

#include "TarvoFixture.h"

namespace plc::test {
namespace {

using TarvoDownloadTest = TarvoFixture;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Run, debug, stop debugging and stop; then a new compile is downloaded and
// run: the new code runs, not the one loaded before debugging.
TEST_F(TarvoDownloadTest, ARunAfterDebuggingAndANewDownloadRunsTheNewCode) {
    StartCore();
    StartTarvo();
    const fs::path sample = scope.Root() / "Sample";
    PrepareSample(sample);
    std::string output;
    ASSERT_EQ(PlcCtl(Joined(Joined({"online", "--project", "Sample"}, DownloadSteps(sample)), {"run"}), &output), 0)
        << output;
    ASSERT_TRUE(WaitUntil([this] { return CoreValue("HeaterPower") == "100"; }, 20000)) << CoreValue("HeaterPower");

    ASSERT_EQ(PlcCtl({"debug", "undebug", "stop", "state"}, &output), 0) << output << TarvoLog();
    EXPECT_TRUE(Contains(output, "state: 'O'")) << output;

    // A set point below the temperature (21.5) asks for no power.
    const fs::path edited = scope.Root() / "Edited";
    PrepareSample(edited, EditedHeater("setPoint : REAL := 60.0;", "setPoint : REAL := 20.0;"));
    ASSERT_EQ(PlcCtl(Joined(DownloadSteps(edited), {"run", "state"}), &output), 0) << output << TarvoLog();
    EXPECT_TRUE(Contains(output, "state: 'R'")) << output;
    EXPECT_TRUE(WaitUntil([this] { return CoreValue("HeaterPower") == "0"; }, 20000)) << CoreValue("HeaterPower");

    ASSERT_EQ(PlcCtl({"stop", "shutdown"}, &output), 0) << output;
    EXPECT_EQ(WaitTarvoExit(20000), 0) << TarvoLog();
    StopCore();
}

}  // namespace
}  // namespace plc::test
