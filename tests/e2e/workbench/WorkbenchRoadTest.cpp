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

#include "runtime/app/TarvoFixture.h"
#include "support/OffscreenApp.h"
#include "tools/samplewriter/SampleWriter.h"
#include "workbench/ProjectDocument.h"
#include "workbench/RecentFileList.h"
#include "workbench/StudioSettings.h"
#include "workbench/app/StudioApp.h"
#include "workbench/commands/CommandIds.h"
#include "WorkbenchDriver.h"

namespace plc::test {
namespace {

constexpr uint16_t kPelagoRuntimePort = 3210;

class WorkbenchRoadTest : public TarvoFixture {
protected:
    void SetUp() override {
        TarvoFixture::SetUp();
        OffscreenApp();
        // Another program folder's runtime may hold the port for a while.
        ASSERT_TRUE(WaitUntil([] { return !IsListening(kPelagoRuntimePort); }, 120000)) << "port 3210 is taken";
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
            Remote({kRemoteCloseRequest});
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
    // chosen in the file dialog by typing its name.
    void OpenSample() {
        SCOPED_TRACE("open");
        Stopwatch open;
        driver->AnswerFileDialog(QStringLiteral("Sample.qvp"));  // the dialog starts in its folder
        ASSERT_TRUE(driver->ClickButton(cmd::kOpenProject));
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return app->MainFrame()->GetProjectDoc()->IsProjectOpen(); }))
            << ::testing::PrintToString(NewBoxes());
        Timestamp("opening the sample project up to the shown window", open.Ms());
        EXPECT_TRUE(NewBoxes().empty());
        EXPECT_TRUE(app->MainFrame()->ProjectMenuShown());
        ASSERT_FALSE(app->RecentFiles().Entries().empty());
        EXPECT_EQ(app->RecentFiles().Entries().front(), projectFile);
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

    std::string projectFile;
    fs::path projectDir;
    fs::path settingsFile = scope.Root() / "config" / "Pelago" / "Pelago.ini";
    RecordingMessageBoxService boxes;
    std::unique_ptr<CStudioApp> app;
    std::unique_ptr<WorkbenchDriver> driver;

private:
    size_t m_seenBoxes = 0;
};

TEST_F(WorkbenchRoadTest, TheSampleFromOpeningToClosing) {
    ASSERT_NO_FATAL_FAILURE(StartPelago());
    ASSERT_NO_FATAL_FAILURE(OpenSample());
    ASSERT_NO_FATAL_FAILURE(CloseProject());
    EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
}  // namespace plc::test
