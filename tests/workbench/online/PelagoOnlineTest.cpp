// Pelago's real window against the real runtime as a process of its own:
// the sample project opens in the application, compiles, goes online
// (starting Tarvo from the program folder itself, port 3210, so this runs
// alone), downloads, runs, monitors into the store and the watch, then
// stops; a breakpoint in Heater halts the debug run at its line, which
// opens Heater's body in the text view with the stop icon there, a single
// step moves the icon to the next statement, and the system goes offline
// before the runtime is ended by its close request.
#include <QDockWidget>

#include "editors/text/ui/ILandSTEditView.h"
#include "tools/samplewriter/SampleWriter.h"
#include "workbench/online/OnlineFixture.h"
#include "workbench/ProjectDocument.h"
#include "workbench/ui/ChildFrame.h"
#include "workbench/ui/ValueBar.h"
#include "workspace/CompileService.h"
#include "workspace/WkspTreeDoc.h"

namespace plc::test {
namespace {

// The 0-based line of text in the file; -1 when it is not there.
int LineOf(const fs::path& file, const std::string& text) {
    std::istringstream in(ReadFileText(file));
    std::string line;
    for (int n = 0; std::getline(in, line); ++n)
        if (line.find(text) != std::string::npos) return n;
    return -1;
}

class PelagoOnlineTest : public OnlineFixture {};

TEST_F(PelagoOnlineTest, TheSampleCompilesDownloadsRunsMonitorsAndStepsThroughTheRealWindow) {
    std::string error;
    const auto sample = sample::WriteSampleProject(ProjectsDir().string(),
                                                   std::string(PLC_SOURCE_DIR) + "/examples", programDir.string(), &error);
    ASSERT_TRUE(sample) << error;
    const fs::path folder = fs::path(*sample).parent_path();
    StartCore();

    ASSERT_NE(StartStudio(), nullptr);
    CStudioApp& app = App();
    CMainFrame& frame = Frame();
    ASSERT_TRUE(app.OpenDocumentFile(*sample));
    CWkspTreeDoc& tree = *frame.GetProjectDoc()->TreeDocument();
    CServiceContext& context = Context();

    ASSERT_TRUE(Compile());
    EXPECT_GT(frame.Worksheet()->List().RowCount(), 0);
    Shot(frame, "pelago-tab0-compiled.png");

    ASSERT_TRUE(GoOnline());
    EXPECT_EQ(boxes.asked, std::vector<std::string>{"工程没有下载，请下载工程！"});
    EXPECT_TRUE(frame.Pane(cmd::kWatchPane)->isVisible());

    EXPECT_TRUE(Download());
    EXPECT_NE(Tab(2).find("下载成功！"), std::string::npos) << GbkToUtf8Lossy(Tab(2));
    EXPECT_TRUE(Dispatch(cmd::kRun));
    EXPECT_NE(Tab(2).find("开始在线运行成功！"), std::string::npos) << GbkToUtf8Lossy(Tab(2));
    EXPECT_TRUE(Dispatch(cmd::kOnlineMonitoring));
    // The globals' values come only when the IO-tag file loaded on the runtime.
    char value[CCompileService::kValueTextSize];
    EXPECT_TRUE(Serve([&] {
        return context.m_pCompileService->FormatValue("Temperature", value) &&
               context.m_pCompileService->FormatValue("HeaterPower", value);
    }))
        << GbkToUtf8Lossy(Tab(2)) << " values " << context.m_pCompileService->ValueCount();
    CValueList& watch = frame.Watch()->List();
    watch.AddWatchVariables({{"Temperature", "REAL", "全局变量"}, {"setPoint", "REAL", "Heater"}});
    EXPECT_TRUE(Serve([&] { return !watch.CellText(0, 1).empty() && !watch.CellText(1, 1).empty(); }));
    EXPECT_EQ(watch.CellText(1, 1), "60.000000");
    Shot(frame, "pelago-watch-monitoring.png");
    EXPECT_TRUE(Dispatch(cmd::kStopMonitoring));
    EXPECT_EQ(context.m_nMonitoring, 0);
    EXPECT_EQ(watch.RowCount(), 0);
    EXPECT_TRUE(Dispatch(cmd::kStop));
    EXPECT_NE(Tab(2).find("停止在线运行成功！"), std::string::npos) << GbkToUtf8Lossy(Tab(2));
    Shot(frame, "pelago-tab2-online.png");

    // A breakpoint on Heater's cycle count, by Heater's keys.
    const int heaterId = tree.GetNode(tree.FindNodeByName(kNoItem, "Heater", NODE_PROGRAM))->m_nParam2;
    const int line = LineOf(folder / "Heater_PD.st", "Tank.cycles := Tank.cycles + 1;");
    const int next = LineOf(folder / "Heater_PD.st", "history[slot] := Temperature;");
    ASSERT_GE(line, 0);
    ASSERT_TRUE(SendBreakpoint(true, NODE_PROGRAM_PART, heaterId, line));
    EXPECT_TRUE(Dispatch(cmd::kStartDebugging));
    // The stop opens Heater's body in the text view, whose window is the
    // active one, with the stop icon on the line.
    CILandSTEditView* view = nullptr;
    EXPECT_TRUE(Serve([&] {
        view = frame.ActiveChild() ? dynamic_cast<CILandSTEditView*>(frame.ActiveChild()->widget()) : nullptr;
        return context.m_nDebugState == 2 && view && view->IsStopShown();
    })) << GbkToUtf8Lossy(Tab(2));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument().GetOwnerName(), "Heater");
    EXPECT_EQ(view->GetDocument().GetPartKind(), 2);
    EXPECT_EQ(view->GetStopLine(), line);
    ASSERT_TRUE(SendBreakpoint(false, NODE_PROGRAM_PART, heaterId, line));
    EXPECT_TRUE(Dispatch(cmd::kSingleStep));
    EXPECT_NE(Tab(2).find("单步执行成功！"), std::string::npos) << GbkToUtf8Lossy(Tab(2));
    EXPECT_TRUE(Serve([&] { return view->GetStopLine() == next; })) << view->GetStopLine();
    EXPECT_TRUE(view->IsStopShown());
    EXPECT_TRUE(Dispatch(cmd::kStopDebugging));
    EXPECT_EQ(context.m_nDebugState, 0) << GbkToUtf8Lossy(Tab(2));
    EXPECT_TRUE(Dispatch(cmd::kCloseOnline));
    EXPECT_TRUE(Tab(2).ends_with("停止在线！\r\n")) << GbkToUtf8Lossy(Tab(2));
    EXPECT_EQ(context.m_nOnline, 0);
    EXPECT_FALSE(frame.Pane(cmd::kWatchPane)->isVisible());
    EndTarvo();
}

}  // namespace
}  // namespace plc::test
