// Downloads into a running runtime, as separate programs: a project
// downloaded after debugging is the one that runs next, and a download cut
// off part way never runs and never costs the project before it.

#include <signal.h>

#include <algorithm>

#include "TarvoFixture.h"
#include "link/LinkCodes.h"
#include "link/RequestCodec.h"
#include "tests/link/FakePeer.h"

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

// The files of a download in the order the development system sends them:
// the task configuration, the IO-tag file, then the object files by name.
std::vector<FileRequest> DownloadFiles(const fs::path& folder) {
    std::vector<FileRequest> files;
    auto add = [&](const fs::path& path, const std::string& name) {
        const std::string text = ReadFileText(path);
        files.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
    };
    add(folder / "Sample_TCI.cif", "Sample_TCI.cif");
    add(folder / "Sample.cxt", "Sample.cxt");
    std::vector<std::string> objects;
    for (const auto& entry : fs::directory_iterator(folder / "Bin")) objects.push_back(entry.path().filename().string());
    std::sort(objects.begin(), objects.end());
    for (const std::string& name : objects) add(folder / "Bin" / name, "Bin\\" + name);
    return files;
}

class TarvoCutDownloadTest : public TarvoFixture {
protected:
    // Request 5 for the sample, then the first `count` files only, as a
    // development system that went away part way.
    void CutDownload(const std::vector<FileRequest>& files, size_t count) {
        ASSERT_TRUE(AnnounceTo(port));
        std::vector<uint8_t> name = {'S', 'a', 'm', 'p', 'l', 'e', 0};
        auto selected = SendFrame("127.0.0.1", port, CommFrame::kUserKind, CommMessage(REQ_PROJECT, name));
        ASSERT_TRUE(selected.has_value());
        ASSERT_EQ(selected->code, RPL_PROJECT);
        for (size_t i = 0; i < count && i < files.size(); ++i) {
            auto stored = SendFrame("127.0.0.1", port, CommFrame::kUserKind, CommMessage(REQ_FILE, files[i].Encode()));
            ASSERT_TRUE(stored.has_value()) << files[i].name;
            ASSERT_EQ(stored->code, 0) << files[i].name;
        }
    }
    bool PowerBecomes(int value) {
        return WaitUntil([&] { return CoreValue("HeaterPower") == std::to_string(value); }, 20000);
    }
    // A new temperature for each try, so that each run shows in the power
    // that its project asks for: the sample (set point 60) asks for ten times
    // the difference, both new compiles (set point 59; one with a variable
    // more, so another layout, one with code changes only) ten less.
    void SetTemperature(int tenths) {
        ASSERT_EQ(Ctl({"set", "Temperature", std::to_string(tenths / 10) + "." + std::to_string(tenths % 10)}),
                  (Fields{"ok"}));
        m_nTenths = tenths;
    }
    int OldPower() const { return 600 - m_nTenths; }
    int NewPower() const { return 590 - m_nTenths; }

private:
    int m_nTenths = 0;
};

TEST_F(TarvoCutDownloadTest, ACutDownloadLeavesThePreviousProjectRunningAndACompleteOneRunsTheNew) {
    StartCore();
    SetTemperature(580);
    StartTarvo();
    const fs::path old = scope.Root() / "Old";
    const fs::path code = scope.Root() / "CodeOnly";
    const fs::path layout = scope.Root() / "Layout";
    PrepareSample(old);
    PrepareSample(code, EditedHeater("setPoint : REAL := 60.0;", "setPoint : REAL := 59.0;"));
    PrepareSample(layout, EditedHeater("setPoint : REAL := 60.0;", "setPoint : REAL := 59.0;\n    extra : INT;"));
    std::string output;
    ASSERT_EQ(PlcCtl(Joined(Joined({"online", "--project", "Sample"}, DownloadSteps(old)), {"run"}), &output), 0)
        << output;
    ASSERT_TRUE(PowerBecomes(OldPower())) << CoreValue("HeaterPower");

    int tenths = 580;
    for (const fs::path& variant : {code, layout}) {
        const std::vector<FileRequest> files = DownloadFiles(variant);
        ASSERT_GT(files.size(), 10u);
        for (size_t cut : {size_t{1}, size_t{2}, size_t{3}, files.size() / 2, files.size() - 1}) {
            SCOPED_TRACE(variant.filename().string() + " cut after " + std::to_string(cut) + " files");
            ASSERT_EQ(PlcCtl({"stop"}, &output), 0) << output;
            SetTemperature(tenths -= 5);
            CutDownload(files, cut);
            ASSERT_EQ(PlcCtl({"run", "state"}, &output), 0) << output << TarvoLog();
            EXPECT_TRUE(PowerBecomes(OldPower())) << CoreValue("HeaterPower") << TarvoLog();
        }
    }
    EXPECT_NE(TarvoLog().find("the download of the project Sample was not taken"), std::string::npos) << TarvoLog();
    EXPECT_FALSE(fs::exists(programDir / "Project" / "Sample:download"));

    // The whole download, then a run: the new one runs.
    ASSERT_EQ(PlcCtl(Joined(Joined({"stop"}, DownloadSteps(layout)), {"run", "state"}), &output), 0) << output;
    EXPECT_TRUE(PowerBecomes(NewPower())) << CoreValue("HeaterPower") << TarvoLog();

    ASSERT_EQ(PlcCtl({"stop", "shutdown"}, &output), 0) << output;
    EXPECT_EQ(WaitTarvoExit(20000), 0) << TarvoLog();
    StopCore();
}

// A runtime killed in the middle of a download starts again with the
// project it had, AutoRun included, and says that it discarded the rest.
TEST_F(TarvoCutDownloadTest, ARuntimeKilledMidDownloadRestartsWithThePreviousProject) {
    PrepareSample(programDir / "Project" / "Sample");
    WriteSettings("AutoRun=1\nPROGRAM=Sample\n");
    StartCore();
    SetTemperature(580);
    StartTarvo();
    ASSERT_TRUE(PowerBecomes(OldPower())) << CoreValue("HeaterPower");
    const fs::path layout = scope.Root() / "Layout";
    PrepareSample(layout, EditedHeater("setPoint : REAL := 60.0;", "setPoint : REAL := 59.0;\n    extra : INT;"));
    const std::vector<FileRequest> files = DownloadFiles(layout);
    CutDownload(files, files.size() / 2);
    ASSERT_TRUE(fs::exists(programDir / "Project" / "Sample:download"));
    ASSERT_EQ(::kill(tarvo.Pid(), SIGKILL), 0);
    tarvo.WaitExit(20000);

    SetTemperature(570);
    StartTarvo();
    EXPECT_TRUE(PowerBecomes(OldPower())) << CoreValue("HeaterPower") << TarvoLog();
    const Fields state = State();
    ASSERT_GE(state.size(), 2u);
    EXPECT_EQ(state[1], "R");
    EXPECT_FALSE(fs::exists(programDir / "Project" / "Sample:download"));
    EXPECT_NE(TarvoLog().find("an interrupted download of the project Sample was discarded"), std::string::npos)
        << TarvoLog();
    ASSERT_EQ(::kill(tarvo.Pid(), SIGTERM), 0);
    EXPECT_EQ(WaitTarvoExit(20000), 0) << TarvoLog();
    StopCore();
}

}  // namespace
}  // namespace plc::test
