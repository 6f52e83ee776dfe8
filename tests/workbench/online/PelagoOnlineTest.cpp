// Pelago's real window against the real runtime as a process of its own:
// the sample project opens in the application, compiles, goes online
// (starting Tarvo from the program folder itself, port 3210, so this runs
// alone), downloads, runs, monitors into the store and the watch, then
// stops; a breakpoint in Heater halts the debug run at its line, a single
// step goes to the next statement, and the system goes offline before the
// runtime is ended by its close request.
#include <sys/wait.h>

#include <QApplication>
#include <QDockWidget>
#include <QTest>

#include "editors/text/PouDoc.h"
#include "runtime/app/TarvoFixture.h"
#include "support/OffscreenApp.h"
#include "tools/samplewriter/SampleWriter.h"
#include "workbench/OnlineCommands.h"
#include "workbench/ProjectDocument.h"
#include "workbench/ServiceContext.h"
#include "workbench/StudioSettings.h"
#include "workbench/app/StudioApp.h"
#include "workbench/commands/CommandIds.h"
#include "workbench/ui/ChildFrame.h"
#include "workbench/ui/MainFrame.h"
#include "workbench/ui/OutputBar.h"
#include "workbench/ui/ValueBar.h"
#include "workspace/CompileService.h"
#include "workspace/WkspTreeDoc.h"

namespace plc::test {
namespace {

class Boxes : public IMessageBoxService {
public:
    MessageBoxAnswer Ask(const MessageBoxRequest& r) override {
        asked.push_back(r.text);
        return MessageBoxAnswer::Ok;
    }
    std::vector<std::string> asked;
};

// An editor view that keeps the stop lines its document shows.
class StopLineView : public QWidget, public IPouDocView {
public:
    explicit StopLineView(CPouDoc& doc) : m_pDoc(&doc) { doc.AddView(this); }
    ~StopLineView() override {
        if (m_pDoc) m_pDoc->RemoveView(this);
    }
    void OnDocumentClosing() override { m_pDoc = nullptr; }
    void Redraw() override {}
    void EnterMonitorMode() override {}
    void LeaveMonitorMode() override {}
    void SetStopLine(int position) override { stops.push_back(position); }
    void GetCaret(int& line, int& column) const override { line = column = 0; }
    void SetCaret(int, int) override {}
    void GetSavedCaret(int& line, int& column) const override { line = column = 0; }
    void ClampToDocument() override {}
    static inline std::vector<int> stops;

private:
    CPouDoc* m_pDoc;
};

// The 0-based line of text in the file; -1 when it is not there.
int LineOf(const fs::path& file, const std::string& text) {
    std::istringstream in(ReadFileText(file));
    std::string line;
    for (int n = 0; std::getline(in, line); ++n)
        if (line.find(text) != std::string::npos) return n;
    return -1;
}

class PelagoOnlineTest : public TarvoFixture {
protected:
    // Serves the window's events until pred holds; false after timeoutMs.
    static bool Serve(const std::function<bool()>& pred, int timeoutMs = 15000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QTest::qWait(20);
        }
        return true;
    }
    std::string Tab(CMainFrame& frame, int tab) { return frame.OutputBar()->Model().Text(tab); }
    void Shot(QWidget& widget, const char* name) {
        if (const char* dir = std::getenv("PLC_SCREENSHOT_DIR")) {
            QTest::qWait(100);
            widget.grab().save(QString::fromUtf8(dir) + "/" + name);
        }
    }
};

TEST_F(PelagoOnlineTest, TheSampleCompilesDownloadsRunsMonitorsAndStepsThroughTheRealWindow) {
    RuntimePortLock portLock;
    // A run of this port from a build without the lock may still be ending.
    ASSERT_TRUE(WaitUntil([] { return !IsListening(kRuntimePort); }, 60000)) << "port 3210 is taken";
    fs::create_directories(programDir / "library");
    fs::copy_file(fs::path(PLC_SOURCE_DIR) / "resources" / "library" / "stStdLib.lib",
                  programDir / "library" / "stStdLib.lib");
    std::string error;
    const auto sample = sample::WriteSampleProject((scope.Root() / "projects").string(),
                                                   std::string(PLC_SOURCE_DIR) + "/examples", programDir.string(), &error);
    ASSERT_TRUE(sample) << error;
    const fs::path folder = fs::path(*sample).parent_path();
    StartCore();

    OffscreenApp();
    Boxes boxes;
    StudioAppSetup setup;
    setup.programDir = programDir;
    setup.settingsFile = scope.Root() / "Pelago.ini";
    setup.boxes = &boxes;
    setup.splash = false;
    CStudioApp app(setup);
    ASSERT_TRUE(app.InitInstance(""));
    ASSERT_TRUE(app.Settings().Write(kSysConfigKey, "TargetNodeName", "localhost"));
    CMainFrame& frame = *app.MainFrame();
    frame.resize(1200, 800);
    frame.SetEditorViewMaker(static_cast<int>(EditorViewKind::kText),
                             [](CPouDoc& doc) -> QWidget* { return new StopLineView(doc); });
    ASSERT_TRUE(app.OpenDocumentFile(*sample));
    CWkspTreeDoc& tree = *frame.GetProjectDoc()->TreeDocument();
    CServiceContext& context = *g_pServiceContext;
    auto dispatch = [&](int id) {
        frame.UpdateCommands();
        return frame.Router().Dispatch(id);
    };

    ASSERT_TRUE(dispatch(cmd::kCompile));
    ASSERT_TRUE(Tab(frame, 0).ends_with("编译成功！\r\n")) << GbkToUtf8Lossy(Tab(frame, 0) + Tab(frame, 3));
    EXPECT_GT(frame.Worksheet()->List().RowCount(), 0);
    Shot(frame, "pelago-tab0-compiled.png");

    ASSERT_TRUE(dispatch(cmd::kStartOnline));
    const int tarvoPid = app.Launcher() ? app.Launcher()->LastChild() : 0;
    ASSERT_GT(tarvoPid, 0) << "Tarvo was not started by going online";
    auto endTarvo = [&] {
        const Fields reply = Remote({kRemoteCloseRequest, "123456"});  // the value that asks it to close
        if (!WaitUntil([&] { return ::waitpid(tarvoPid, nullptr, WNOHANG) == tarvoPid; }, 20000)) {
            ::kill(tarvoPid, SIGKILL);
            ::waitpid(tarvoPid, nullptr, 0);
            ADD_FAILURE() << "Tarvo did not end on its close request: " << ::testing::PrintToString(reply);
        }
    };
    ASSERT_EQ(context.m_nOnline, 1) << GbkToUtf8Lossy(Tab(frame, 2));
    EXPECT_EQ(boxes.asked, std::vector<std::string>{"工程没有下载，请下载工程！"});
    EXPECT_TRUE(frame.Pane(cmd::kWatchPane)->isVisible());

    EXPECT_TRUE(dispatch(cmd::kDownload));
    EXPECT_TRUE(Serve([&] { return frame.m_nBusy == 0; }));
    EXPECT_NE(Tab(frame, 2).find("下载成功！"), std::string::npos) << GbkToUtf8Lossy(Tab(frame, 2));
    EXPECT_EQ(frame.m_nDownloaded, 1);

    EXPECT_TRUE(dispatch(cmd::kRun));
    EXPECT_NE(Tab(frame, 2).find("开始在线运行成功！"), std::string::npos) << GbkToUtf8Lossy(Tab(frame, 2));
    EXPECT_TRUE(dispatch(cmd::kOnlineMonitoring));
    // The globals' values come only when the IO-tag file loaded on the runtime.
    char value[CCompileService::kValueTextSize];
    EXPECT_TRUE(Serve([&] {
        return context.m_pCompileService->FormatValue("Temperature", value) &&
               context.m_pCompileService->FormatValue("HeaterPower", value);
    }))
        << GbkToUtf8Lossy(Tab(frame, 2)) << " values " << context.m_pCompileService->ValueCount();
    CValueList& watch = frame.Watch()->List();
    watch.AddWatchVariables({{"Temperature", "REAL", "全局变量"}, {"setPoint", "REAL", "Heater"}});
    EXPECT_TRUE(Serve([&] { return !watch.CellText(0, 1).empty() && !watch.CellText(1, 1).empty(); }));
    EXPECT_EQ(watch.CellText(1, 1), "60.000000");
    Shot(frame, "pelago-watch-monitoring.png");
    EXPECT_TRUE(dispatch(cmd::kStopMonitoring));
    EXPECT_EQ(context.m_nMonitoring, 0);
    EXPECT_EQ(watch.RowCount(), 0);
    EXPECT_TRUE(dispatch(cmd::kStop));
    EXPECT_NE(Tab(frame, 2).find("停止在线运行成功！"), std::string::npos) << GbkToUtf8Lossy(Tab(frame, 2));
    Shot(frame, "pelago-tab2-online.png");

    // A breakpoint on Heater's cycle count, by Heater's keys.
    const int heaterId = tree.GetNode(tree.FindNodeByName(kNoItem, "Heater", NODE_PROGRAM))->m_nParam2;
    const int line = LineOf(folder / "Heater_PD.st", "Tank.cycles := Tank.cycles + 1;");
    const int next = LineOf(folder / "Heater_PD.st", "history[slot] := Temperature;");
    ASSERT_GE(line, 0);
    ASSERT_TRUE(SendBreakpoint(true, NODE_PROGRAM_PART, heaterId, line));
    StopLineView::stops.clear();
    EXPECT_TRUE(dispatch(cmd::kStartDebugging));
    EXPECT_TRUE(Serve([&] { return context.m_nDebugState == 2 && !StopLineView::stops.empty(); }))
        << GbkToUtf8Lossy(Tab(frame, 2));
    ASSERT_FALSE(StopLineView::stops.empty());
    EXPECT_EQ(StopLineView::stops.back(), line);
    // The stop opened Heater's body, whose window is the active one.
    ASSERT_NE(frame.ActiveChild(), nullptr);
    ASSERT_NE(frame.ActiveChild()->Document(), nullptr);
    EXPECT_EQ(frame.ActiveChild()->Document()->GetOwnerName(), "Heater");
    ASSERT_TRUE(SendBreakpoint(false, NODE_PROGRAM_PART, heaterId, line));
    StopLineView::stops.clear();
    EXPECT_TRUE(dispatch(cmd::kSingleStep));
    EXPECT_NE(Tab(frame, 2).find("单步执行成功！"), std::string::npos) << GbkToUtf8Lossy(Tab(frame, 2));
    EXPECT_TRUE(Serve([&] { return !StopLineView::stops.empty(); }));
    ASSERT_FALSE(StopLineView::stops.empty());
    EXPECT_EQ(StopLineView::stops.back(), next);
    EXPECT_TRUE(dispatch(cmd::kStopDebugging));
    EXPECT_EQ(context.m_nDebugState, 0) << GbkToUtf8Lossy(Tab(frame, 2));
    EXPECT_TRUE(dispatch(cmd::kCloseOnline));
    EXPECT_TRUE(Tab(frame, 2).ends_with("停止在线！\r\n")) << GbkToUtf8Lossy(Tab(frame, 2));
    EXPECT_EQ(context.m_nOnline, 0);
    EXPECT_FALSE(frame.Pane(cmd::kWatchPane)->isVisible());
    endTarvo();
    app.ExitInstance();
}

}  // namespace
}  // namespace plc::test
