// The workbench end to end, as a user works: Pelago's real frame and widgets
// in this process, the sample project written by the sample writer, the
// simulated core and the runtime as processes of a program folder of the
// test's own (going online, Pelago starts Tarvo from it itself). The road:
// open the sample through the open command, ..., close the project. Each step
// checks what the user sees; its timestamps are printed for the benchmarks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "runtime/app/TarvoFixture.h"
#include "support/OffscreenApp.h"
#include "tools/samplewriter/SampleWriter.h"
#include "workbench/ProjectDocument.h"
#include "workbench/RecentFileList.h"
#include "workbench/StudioSettings.h"
#include "workbench/app/StudioApp.h"
#include "workbench/commands/CommandIds.h"
#include "workbench/ui/SplashWnd.h"
#include "WorkbenchDriver.h"

namespace plc::test {
namespace {

constexpr uint16_t kPelagoRuntimePort = 3210;

// The project pane of the sample: its folders, programs with their two
// parts each, and tasks with their programs.
const std::vector<std::string> kSampleTree = {
    "工程 : Sample", "  数据类型", "    History", "    TankState", "  程序", "    Alarm", "      Alarm", "      Alarm",
    "    Blink", "      Blink", "      Blink", "    Heater", "      Heater", "      Heater", "    Pump", "      Pump",
    "      Pump", "  功能块", "    Debounce", "    系统库", "  功能", "    Clamp", "  工程配置", "    IO配置",
    "      映射IO标签", "    资源", "      任务", "        Control", "          Alarm", "          Heater",
    "          Pump", "        Lamp", "          Blink", "      全局变量"};

class WorkbenchRoadTest : public TarvoFixture {
protected:
    // The fixed runtime port is the machine's: held for the whole road.
    RuntimePortLock m_portLock;

    void SetUp() override {
        TarvoFixture::SetUp();
        OffscreenApp();
        fs::create_directories(programDir / "library");
        fs::copy_file(fs::path(PLC_SOURCE_DIR) / "resources" / "library" / "stStdLib.lib",
                      programDir / "library" / "stStdLib.lib");
        std::string error;
        std::optional<std::string> project = sample::WriteSampleProject(
            (scope.Root() / "projects").string(), std::string(PLC_SOURCE_DIR) + "/examples", programDir.string(),
            &error);
        ASSERT_TRUE(project) << error;
        projectFile = *project;
        projectDir = fs::path(projectFile).parent_path();
        // The open command starts in the folder of the last project.
        CStudioSettings settings(settingsFile);
        ASSERT_TRUE(settings.Write(kSysConfigKey, "PrevProjectPath", projectDir.string() + "/"));
        StartCore();
    }

    void TearDown() override {
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        // A runtime Pelago started and left serving is closed and counts as a fault.
        if (!State().empty()) {
            ADD_FAILURE() << "a runtime was left serving";
            Remote({kRemoteCloseRequest, "123456"});
            WaitUntil([this] { return State().empty(); }, 20000);
        }
        TarvoFixture::TearDown();
    }

    // Pelago's start-up in this process, over the test's program folder,
    // settings file and recorded boxes.
    void StartPelago() {
        StudioAppSetup setup;
        setup.programDir = programDir;
        setup.settingsFile = settingsFile;
        setup.boxes = &boxes;
        app = std::make_unique<CStudioApp>(setup);
        ASSERT_TRUE(app->InitInstance(""));
        ASSERT_NE(app->MainFrame(), nullptr);
        driver = std::make_unique<WorkbenchDriver>(*app->MainFrame());
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return app->MainFrame()->isVisible(); }));
        // The splash takes the first key or click; the user waits for it to go.
        ASSERT_TRUE(WorkbenchDriver::WaitFor([] { return CSplashWnd::Current() == nullptr; }));
        // The window has the keyboard, so its keys reach their commands.
        app->MainFrame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->MainFrame()));
    }

    // The boxes recorded since the last call, as "title|text".
    std::vector<std::string> NewBoxes() {
        std::vector<std::string> texts;
        for (size_t i = m_seenBoxes; i < boxes.asked.size(); ++i)
            texts.push_back(boxes.asked[i].title + "|" + boxes.asked[i].text);
        m_seenBoxes = boxes.asked.size();
        return texts;
    }

    static void Timestamp(const char* what, double ms) { std::printf("[timestamp] %s: %.1f ms\n", what, ms); }

    // 1. The sample through the open command: its toolbar button, the file
    // chosen in the file dialog (which starts in the sample's folder) by
    // typing its name; the project pane shows its folders, programs and tasks.
    void OpenSample() {
        SCOPED_TRACE("open");
        std::chrono::steady_clock::time_point answered{};
        driver->AnswerFileDialog(QStringLiteral("Sample.qvp"), &answered);
        ASSERT_TRUE(driver->ClickButton(cmd::kOpenProject));
        EXPECT_TRUE(WorkbenchDriver::WaitFor([&] { return driver->ProjectTree() == kSampleTree; }))
            << ::testing::PrintToString(driver->ProjectTree()) << ::testing::PrintToString(NewBoxes());
        Stopwatch open;
        open.StartAt(answered);
        Timestamp("opening the sample project up to the shown window", open.Ms());
        ASSERT_TRUE(app->MainFrame()->GetProjectDoc()->IsProjectOpen());
        EXPECT_TRUE(NewBoxes().empty());
        EXPECT_TRUE(app->MainFrame()->ProjectMenuShown());
        ASSERT_FALSE(app->RecentFiles().Entries().empty());
        EXPECT_EQ(app->RecentFiles().Entries().front(), projectFile);
    }

    // 3. Compile all with its key: the compile tab ends with the success
    // line and Bin holds an object file for every program and library POU.
    void CompileAll() {
        SCOPED_TRACE("compile");
        Stopwatch compile;
        ASSERT_TRUE(driver->Enabled(cmd::kCompile));
        driver->Key(Qt::Key_F7);
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Tab(0).ends_with("编译成功！\n"); }, 60000))
            << "shown [" << driver->Tab(0) << "] model [" << app->MainFrame()->OutputBar()->Model().Text(0) << "] "
            << ::testing::PrintToString(NewBoxes());
        m_compileMs = compile.Ms();
        for (const char* object : {"Heater.code.o", "Blink.code.o", "Alarm.code.o", "Pump.code.o", "Clamp.code.o",
                                   "Debounce.code.o", "globalVarNode.o", "config.o"})
            EXPECT_TRUE(fs::is_regular_file(projectDir / "Bin" / object)) << object;
    }

    // 4. Online: Pelago starts Tarvo from its program folder, which has no
    // project yet (the box says so); download and run report on the
    // information tab.
    void GoOnlineDownloadRun() {
        SCOPED_TRACE("online");
        // The runtime target is this machine: its name typed into the target dialog.
        driver->WhenModal([](QWidget* modal) {
            auto* name = modal->findChild<QLineEdit*>(QStringLiteral("1015"));
            if (!name || !name->isVisible()) return false;
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("localhost"));
            QTest::keyClick(name, Qt::Key_Return);
            return true;
        });
        ASSERT_TRUE(driver->ChooseFromMenu(cmd::kSetRuntimeTarget));
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] {
            return CStudioSettings(settingsFile).Read(kSysConfigKey, "TargetNodeName", 256) == "localhost";
        }));
        // Another program folder's runtime may hold the port for a while.
        ASSERT_TRUE(WaitUntil([] { return !IsListening(kPelagoRuntimePort); }, 120000)) << "port 3210 is taken";
        ASSERT_TRUE(driver->ClickButton(cmd::kStartOnline));
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return !State().empty(); }, 30000)) << "no runtime serves: " << driver->Tab(2) << ::testing::PrintToString(NewBoxes());
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return NewBoxes() == std::vector<std::string>{
                                                                 "提示|工程没有下载，请下载工程！"} || !boxes.asked.empty(); }));
        ASSERT_FALSE(boxes.asked.empty());
        EXPECT_EQ(boxes.asked.back().text, "工程没有下载，请下载工程！");
        m_seenBoxes = boxes.asked.size();

        Stopwatch download;
        ASSERT_TRUE(driver->ClickButton(cmd::kDownload));
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Tab(2).find("下载成功！") != std::string::npos; },
                                             60000))
            << driver->Tab(2) << ::testing::PrintToString(NewBoxes());
        Timestamp("compile-all plus download", m_compileMs + download.Ms());

        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Enabled(cmd::kRun); }));
        driver->Key(Qt::Key_G, Qt::ControlModifier);  // ZelvaneVM 运行
        ASSERT_TRUE(WorkbenchDriver::WaitFor(
            [this] { return driver->Tab(2).find("开始在线运行成功！") != std::string::npos; }))
            << driver->Tab(2);
        EXPECT_EQ(StateOf("running"), "1") << ::testing::PrintToString(State());
        EXPECT_TRUE(NewBoxes().empty());
    }

    // The program's answer reaches the core: the heater's power for the
    // core's temperature, the pump's motor for its button and door.
    void CoreFollowsTheProgram() {
        SCOPED_TRACE("core");
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return CoreValue("HeaterPower") == "100"; }, 10000))
            << CoreValue("HeaterPower");
        ASSERT_EQ(Ctl({"set", "Temperature", "75"}).at(0), "ok");
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return CoreValue("HeaterPower") == "0"; }, 10000))
            << CoreValue("HeaterPower");
        EXPECT_EQ(CoreValue("PumpOn"), "FALSE");
        ASSERT_EQ(Ctl({"set", "StartButton", "TRUE"}).at(0), "ok");
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return CoreValue("PumpOn") == "TRUE"; }, 10000))
            << CoreValue("PumpOn");
    }

    // 7. Stop, then offline; the runtime keeps serving until it is asked to close.
    void StopAndGoOffline() {
        SCOPED_TRACE("offline");
        ASSERT_TRUE(driver->Enabled(cmd::kStop));
        driver->Key(Qt::Key_T, Qt::ControlModifier);  // ZelvaneVM 停止
        EXPECT_TRUE(WorkbenchDriver::WaitFor(
            [this] { return driver->Tab(2).find("停止在线运行成功！") != std::string::npos; }))
            << driver->Tab(2);
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Enabled(cmd::kCloseOnline); }));
        ASSERT_TRUE(driver->ClickButton(cmd::kCloseOnline));
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Tab(2).ends_with("停止在线！\n"); }))
            << driver->Tab(2);
        EXPECT_TRUE(driver->Enabled(cmd::kStartOnline));
        EXPECT_TRUE(NewBoxes().empty());
    }

    // The runtime Pelago started closes on its close request and is gone.
    void CloseRuntime() {
        const Fields reply = Remote({kRemoteCloseRequest, "123456"});
        EXPECT_TRUE(WaitUntil(
            [this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return State().empty() && !IsListening(kPelagoRuntimePort);
            },
            20000))
            << "the runtime did not close: " << ::testing::PrintToString(reply) << ::testing::PrintToString(State());
    }

    // Last: the project closes through its command and the menu without a
    // project comes back.
    void CloseProject() {
        SCOPED_TRACE("close");
        ASSERT_TRUE(driver->Enabled(cmd::kCloseProject));
        driver->Action(cmd::kCloseProject)->trigger();
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return !app->MainFrame()->GetProjectDoc()->IsProjectOpen(); }));
        EXPECT_FALSE(app->MainFrame()->ProjectMenuShown());
    }

    // The project again, from the first entry of the recent files in the file
    // menu: the same tree, compiled as it was left.
    void ReopenFromRecentFiles() {
        SCOPED_TRACE("reopen");
        ASSERT_TRUE(driver->ChooseFromMenu(cmd::kRecentFile1));
        EXPECT_TRUE(WorkbenchDriver::WaitFor([&] { return driver->ProjectTree() == kSampleTree; }))
            << ::testing::PrintToString(driver->ProjectTree()) << ::testing::PrintToString(NewBoxes());
        EXPECT_TRUE(app->MainFrame()->GetProjectDoc()->IsProjectOpen());
        EXPECT_TRUE(fs::is_regular_file(projectDir / "Bin" / "Pump.code.o"));
    }

    std::string projectFile;
    fs::path projectDir;
    fs::path settingsFile = scope.Root() / "config" / "Pelago" / "Pelago.ini";
    RecordingMessageBoxService boxes;
    std::unique_ptr<CStudioApp> app;
    std::unique_ptr<WorkbenchDriver> driver;

    double m_compileMs = 0;

private:
    size_t m_seenBoxes = 0;
};

TEST_F(WorkbenchRoadTest, TheSampleFromOpeningToClosing) {
    ASSERT_NO_FATAL_FAILURE(StartPelago());
    ASSERT_NO_FATAL_FAILURE(OpenSample());
    ASSERT_NO_FATAL_FAILURE(CompileAll());
    ASSERT_NO_FATAL_FAILURE(GoOnlineDownloadRun());
    ASSERT_NO_FATAL_FAILURE(CoreFollowsTheProgram());
    ASSERT_NO_FATAL_FAILURE(StopAndGoOffline());
    CloseRuntime();
    ASSERT_NO_FATAL_FAILURE(CloseProject());
    ASSERT_NO_FATAL_FAILURE(ReopenFromRecentFiles());
    ASSERT_NO_FATAL_FAILURE(CloseProject());
    EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
}  // namespace plc::test
