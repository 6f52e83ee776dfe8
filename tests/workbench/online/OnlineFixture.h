#pragma once
// Pelago's real window against the real runtime as a process of its own.
// The development system always reaches its runtime on port 3210, so a test
// of this fixture holds the machine-wide port lock for its whole run and
// first waits until nothing listens there. The fixture prepares the program
// folder (Tarvo, the core's library, the standard library), starts the
// simulated core on request, builds the application offscreen with a
// message-box service that answers Ok, and at the end ends the Tarvo that
// going online started, even when the test stopped half-way.
#include <sys/wait.h>

#include <QApplication>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/app/TarvoFixture.h"
#include "support/OffscreenApp.h"
#include "workbench/OnlineCommands.h"
#include "workbench/ServiceContext.h"
#include "workbench/StudioSettings.h"
#include "workbench/app/StudioApp.h"
#include "workbench/commands/CommandIds.h"
#include "workbench/ui/MainFrame.h"
#include "workbench/ui/OutputBar.h"

namespace plc::test {

// Answers every box with Ok and keeps the texts asked.
class OkBoxes : public IMessageBoxService {
public:
    MessageBoxAnswer Ask(const MessageBoxRequest& r) override {
        asked.push_back(r.text);
        return MessageBoxAnswer::Ok;
    }
    std::vector<std::string> asked;
};

// Serves the window's events until pred holds; false after timeoutMs.
inline bool Serve(const std::function<bool()>& pred, int timeoutMs = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QTest::qWait(20);
    }
    return true;
}

class OnlineFixture : public TarvoFixture {
protected:
    void SetUp() override {
        TarvoFixture::SetUp();
        if (HasFatalFailure()) return;
        // A run of this port from a build without the lock may still be ending.
        ASSERT_TRUE(WaitUntil([] { return !IsListening(kRuntimePort); }, 60000)) << "port 3210 is taken";
        fs::create_directories(programDir / "library");
        fs::copy_file(fs::path(PLC_SOURCE_DIR) / "resources" / "library" / "stStdLib.lib",
                      programDir / "library" / "stStdLib.lib");
        fs::create_directories(scope.Root() / "projects");
    }

    void TearDown() override {
        if (m_nTarvoPid > 0) EndTarvo();
        if (m_pApp) {
            m_pApp->ExitInstance();
            m_pApp.reset();
        }
        TarvoFixture::TearDown();
    }

    // Where the tests write their projects.
    fs::path ProjectsDir() const { return scope.Root() / "projects"; }

    // The application offscreen with the target on this machine; null when
    // it did not start (the failure is recorded).
    CMainFrame* StartStudio() {
        OffscreenApp();
        StudioAppSetup setup;
        setup.programDir = programDir;
        setup.settingsFile = scope.Root() / "Pelago.ini";
        setup.boxes = &boxes;
        setup.splash = false;
        m_pApp = std::make_unique<CStudioApp>(setup);
        if (!m_pApp->InitInstance("")) {
            ADD_FAILURE() << "the application did not start";
            return nullptr;
        }
        EXPECT_TRUE(m_pApp->Settings().Write(kSysConfigKey, "TargetNodeName", "localhost"));
        CMainFrame* frame = m_pApp->MainFrame();
        if (frame) frame->resize(1200, 800);
        return frame;
    }

    CStudioApp& App() { return *m_pApp; }
    CMainFrame& Frame() { return *m_pApp->MainFrame(); }
    CServiceContext& Context() { return *g_pServiceContext; }

    // A command through the frame's router, with its enabling brought up to date.
    bool Dispatch(int id) {
        Frame().UpdateCommands();
        return Frame().Router().Dispatch(id);
    }

    // The text of a tab of the output bar (0 compile, 2 online, 3 errors).
    std::string Tab(int tab) { return Frame().OutputBar()->Model().Text(tab); }

    // Compiles the open project; false (with the output) when it did not succeed.
    ::testing::AssertionResult Compile() {
        if (!Dispatch(cmd::kCompile) || !Tab(0).ends_with("编译成功！\r\n"))
            return ::testing::AssertionFailure() << GbkToUtf8Lossy(Tab(0) + Tab(3));
        return ::testing::AssertionSuccess();
    }

    // Goes online, which starts Tarvo from the program folder.
    ::testing::AssertionResult GoOnline() {
        if (!Dispatch(cmd::kStartOnline)) return ::testing::AssertionFailure() << "going online was refused";
        m_nTarvoPid = m_pApp->Launcher() ? m_pApp->Launcher()->LastChild() : 0;
        if (m_nTarvoPid <= 0) return ::testing::AssertionFailure() << "Tarvo was not started by going online";
        if (Context().m_nOnline != 1) return ::testing::AssertionFailure() << GbkToUtf8Lossy(Tab(2));
        return ::testing::AssertionSuccess();
    }

    // Downloads the compiled project and waits until the frame is no longer busy.
    ::testing::AssertionResult Download() {
        if (!Dispatch(cmd::kDownload)) return ::testing::AssertionFailure() << "the download was refused";
        if (!Serve([&] { return Frame().m_nBusy == 0; }))
            return ::testing::AssertionFailure() << "the download did not end: " << GbkToUtf8Lossy(Tab(2));
        if (Frame().m_nDownloaded != 1) return ::testing::AssertionFailure() << GbkToUtf8Lossy(Tab(2));
        return ::testing::AssertionSuccess();
    }

    // Asks the Tarvo that going online started to close, and reaps it (or
    // finds that the frame's timer already collected it).
    void EndTarvo() {
        const int pid = m_nTarvoPid;
        m_nTarvoPid = 0;
        auto ended = [pid] {
            const pid_t got = ::waitpid(pid, nullptr, WNOHANG);
            return got == pid || (got < 0 && errno == ECHILD);
        };
        if (ended()) return;
        const Fields reply = Remote({kRemoteCloseRequest, "123456"});  // the value that asks it to close
        if (!WaitUntil(ended, 20000)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ADD_FAILURE() << "Tarvo did not end on its close request: " << ::testing::PrintToString(reply);
        }
    }

    // Saves a picture of the widget when PLC_SCREENSHOT_DIR names a folder.
    static void Shot(QWidget& widget, const char* name) {
        if (const char* dir = std::getenv("PLC_SCREENSHOT_DIR")) {
            QTest::qWait(100);
            widget.grab().save(QString::fromUtf8(dir) + "/" + name);
        }
    }

    RuntimePortLock portLock;
    OkBoxes boxes;

private:
    std::unique_ptr<CStudioApp> m_pApp;
    int m_nTarvoPid = 0;
};

}  // namespace plc::test
