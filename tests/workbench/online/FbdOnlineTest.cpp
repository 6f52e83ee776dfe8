// An FBD program against the real runtime as a process of its own (port
// 3210, so this runs alone): the diagram's debug text is compiled and
// downloaded, its values are monitored into the view, F9 on the selected
// output variable sets a breakpoint, and the debug run's stop position puts
// the view's mark at the variable's left end.
#include <sys/wait.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "editors/fbd/FBDNet.h"
#include "editors/fbd/FBDVar.h"
#include "editors/fbd/ui/FBDViewWidget.h"
#include "runtime/app/TarvoFixture.h"
#include "support/OffscreenApp.h"
#include "support/RecordingPainter.h"
#include "tools/samplewriter/SampleWriter.h"
#include "workbench/OnlineCommands.h"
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

bool Serve(const std::function<bool()>& pred, int timeoutMs = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QTest::qWait(20);
    }
    return true;
}

// Start (read, TRUE) drives Lamp (assigned) through a one-corner net.
bool WriteLights(const std::string& path) {
    CFBDDoc doc;
    auto start = std::make_unique<CFBDVar>(50, 100);
    start->SetText("Start", 0, 0);
    start->SetTypeName("BOOL");
    start->SetDebugId(1);
    start->Layout();
    auto lamp = std::make_unique<CFBDVar>(300, 200);
    lamp->SetText("Lamp", 0, 0);
    lamp->SetTypeName("BOOL");
    lamp->SetDebugId(2);
    lamp->Layout();
    CFBDVar* s = start.get();
    CFBDVar* l = lamp.get();
    doc.GetElements().push_back(std::move(start));
    doc.GetElements().push_back(std::move(lamp));
    BuildLineChain(doc.GetElements(), {{100, 100}, {200, 100}, {200, 200}, {300, 200}}, {s, 2, 1}, {l, 1, 1});
    return doc.OnSaveDocument(path);
}

class FbdOnlineTest : public TarvoFixture {};

TEST_F(FbdOnlineTest, BreakpointStopPositionAndValuesInTheFbdView) {
    RuntimePortLock portLock;
    ASSERT_TRUE(WaitUntil([] { return !IsListening(kRuntimePort); }, 60000)) << "port 3210 is taken";
    fs::create_directories(programDir / "library");
    fs::copy_file(fs::path(PLC_SOURCE_DIR) / "resources" / "library" / "stStdLib.lib",
                  programDir / "library" / "stStdLib.lib");
    fs::create_directories(scope.Root() / "projects");
    sample::CSampleWriter writer(programDir.string());
    ASSERT_TRUE(writer.NewProject((scope.Root() / "projects").string() + "/", "Lamps")) << writer.Error();
    std::pair<std::string, std::string> parts;
    ASSERT_TRUE(writer.AddProgram("Lights", 3, "VAR\n    Start : BOOL := TRUE;\n    Lamp : BOOL;\nEND_VAR\n", "",
                                  &parts))
        << writer.Error();
    ASSERT_TRUE(WriteLights(parts.second));
    ASSERT_TRUE(writer.AddTask("Main", 100, 2, 1, {"Lights"})) << writer.Error();
    const std::optional<std::string> project = writer.Finish();
    ASSERT_TRUE(project) << writer.Error();
    const int pouId = writer.Document().GetNode(writer.Document().FindNodeByName(kNoItem, "Lights", NODE_PROGRAM))->m_nParam2;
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
    ASSERT_TRUE(app.OpenDocumentFile(*project));
    CServiceContext& context = *g_pServiceContext;
    auto dispatch = [&](int id) {
        frame.UpdateCommands();
        return frame.Router().Dispatch(id);
    };
    auto tab = [&](int n) { return frame.OutputBar()->Model().Text(n); };

    // The body in its editor window, as the project tree opens it.
    ASSERT_TRUE(app.OpenDocumentFile(parts.second));
    ASSERT_TRUE(app.SetDocumentIdentity(parts.second, NODE_PROGRAM_PART, pouId, pkFbdBody, "Lights"));
    ASSERT_NE(frame.ActiveChild(), nullptr);
    auto* view = qobject_cast<CFBDViewWidget*>(frame.ActiveChild()->widget());
    ASSERT_NE(view, nullptr);
    CFBDDoc& doc = view->View().GetDocument();
    CFBDVar* lamp = AsVar(doc.GetElements()[1].get());
    ASSERT_NE(lamp, nullptr);
    ASSERT_EQ(lamp->GetName(), "Lamp");

    ASSERT_TRUE(dispatch(cmd::kCompile));
    ASSERT_TRUE(tab(0).ends_with("编译成功！\r\n")) << GbkToUtf8Lossy(tab(0) + tab(3));
    ASSERT_TRUE(dispatch(cmd::kStartOnline));
    const int tarvoPid = app.Launcher() ? app.Launcher()->LastChild() : 0;
    ASSERT_GT(tarvoPid, 0);
    auto endTarvo = [&] {
        const Fields reply = Remote({kRemoteCloseRequest, "123456"});
        if (!WaitUntil([&] { return ::waitpid(tarvoPid, nullptr, WNOHANG) == tarvoPid; }, 20000)) {
            ::kill(tarvoPid, SIGKILL);
            ::waitpid(tarvoPid, nullptr, 0);
            ADD_FAILURE() << "Tarvo did not end on its close request: " << ::testing::PrintToString(reply);
        }
    };
    ASSERT_EQ(context.m_nOnline, 1) << GbkToUtf8Lossy(tab(2));
    EXPECT_TRUE(dispatch(cmd::kDownload));
    EXPECT_TRUE(Serve([&] { return frame.m_nBusy == 0; }));
    EXPECT_EQ(frame.m_nDownloaded, 1) << GbkToUtf8Lossy(tab(2));

    // Running and monitored: the view paints Lamp's value (Start's TRUE) beside it.
    EXPECT_TRUE(dispatch(cmd::kRun));
    EXPECT_TRUE(dispatch(cmd::kOnlineMonitoring));
    // The watch asks for the program's variable.
    frame.Watch()->List().AddWatchVariables({{"Lamp", "BOOL", "Lights"}});
    char value[CCompileService::kValueTextSize];
    EXPECT_TRUE(Serve([&] {
        return context.m_pCompileService->FormatValue("Lights.Lamp", value) && std::string(value) == "1";
    })) << GbkToUtf8Lossy(tab(2)) << " " << value << " values " << context.m_pCompileService->ValueCount();
    EXPECT_TRUE(Serve([&] { return view->View().AreValuesShown(); }));
    RecordingPainter painter;
    view->View().OnDraw(painter);
    // Lamp's box ends 10 right of its left end; Start's begins 10 left of its right end.
    bool lampShown = false;
    bool startShown = false;
    for (const RecordingPainter::Call& c : painter.Of(RecordingPainter::Op::TextInRect)) {
        lampShown = lampShown || (c.text == "1" && c.rect.right == 310 && c.rect.top == 201);
        startShown = startShown || (c.text == "1" && c.rect.left == 90 && c.rect.top == 101);
    }
    EXPECT_TRUE(lampShown);
    EXPECT_TRUE(startShown);
    if (const char* dir = std::getenv("PLC_SCREENSHOT_DIR")) frame.grab().save(QString::fromUtf8(dir) + "/fbd-online.png");
    EXPECT_TRUE(dispatch(cmd::kStopMonitoring));
    RecordingPainter after;
    view->View().OnDraw(after);
    EXPECT_TRUE(after.Of(RecordingPainter::Op::TextInRect).empty());
    EXPECT_TRUE(dispatch(cmd::kStop));

    // F9 on the selected output variable: request 1 with Lamp's ID.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(310, 200) - QPoint(
        view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()));
    ASSERT_TRUE(lamp->IsSelected());
    ASSERT_TRUE(dispatch(cmd::kToggleBreakpoint));
    ASSERT_TRUE(doc.GetBreakpoints().contains(2u)) << GbkToUtf8Lossy(tab(2));
    EXPECT_TRUE(dispatch(cmd::kStartDebugging));
    EXPECT_TRUE(Serve([&] { return context.m_nDebugState == 2 && view->View().IsDebugMarkShown(); }))
        << GbkToUtf8Lossy(tab(2));
    EXPECT_EQ(view->View().GetDebugPoint(), (FBDPoint{300, 200}));
    if (const char* dir = std::getenv("PLC_SCREENSHOT_DIR")) frame.grab().save(QString::fromUtf8(dir) + "/fbd-halted.png");
    // Clearing it sends the request again.
    ASSERT_TRUE(dispatch(cmd::kToggleBreakpoint));
    EXPECT_TRUE(doc.GetBreakpoints().empty());
    EXPECT_TRUE(dispatch(cmd::kStopDebugging));
    EXPECT_TRUE(dispatch(cmd::kCloseOnline));
    EXPECT_EQ(context.m_nOnline, 0);
    endTarvo();
    app.ExitInstance();
}

}  // namespace
}  // namespace plc::test
