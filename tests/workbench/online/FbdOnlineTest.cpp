// An FBD program against the real runtime as a process of its own (port
// 3210, so this runs alone): the diagram's debug text is compiled and
// downloaded, its values are monitored into the view, F9 on the selected
// output variable sets a breakpoint, and the debug run's stop position puts
// the view's mark at the variable's left end; halted, no value is shown.
#include <QScrollBar>

#include "editors/fbd/FBDNet.h"
#include "editors/fbd/FBDVar.h"
#include "editors/fbd/ui/FBDViewWidget.h"
#include "support/RecordingPainter.h"
#include "tools/samplewriter/SampleWriter.h"
#include "workbench/online/OnlineFixture.h"
#include "workbench/ui/ChildFrame.h"
#include "workbench/ui/CommandBinder.h"
#include "workbench/ui/ValueBar.h"
#include "workspace/CompileService.h"
#include "workspace/WkspTreeDoc.h"

namespace plc::test {
namespace {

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

class FbdOnlineTest : public OnlineFixture {};

TEST_F(FbdOnlineTest, BreakpointStopPositionAndValuesInTheFbdView) {
    sample::CSampleWriter writer(programDir.string());
    ASSERT_TRUE(writer.NewProject(ProjectsDir().string() + "/", "Lamps")) << writer.Error();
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

    ASSERT_NE(StartStudio(), nullptr);
    CStudioApp& app = App();
    CMainFrame& frame = Frame();
    ASSERT_TRUE(app.OpenDocumentFile(*project));
    CServiceContext& context = Context();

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

    ASSERT_TRUE(Compile());
    ASSERT_TRUE(GoOnline());
    EXPECT_TRUE(Download());

    // Running and monitored: the view paints Lamp's value (Start's TRUE) beside it.
    EXPECT_TRUE(Dispatch(cmd::kRun));
    EXPECT_TRUE(Dispatch(cmd::kOnlineMonitoring));
    // The watch asks for the program's variable.
    frame.Watch()->List().AddWatchVariables({{"Lamp", "BOOL", "Lights"}});
    char value[CCompileService::kValueTextSize];
    EXPECT_TRUE(Serve([&] {
        return context.m_pCompileService->FormatValue("Lights.Lamp", value) && std::string(value) == "1";
    })) << GbkToUtf8Lossy(Tab(2)) << " " << value << " values " << context.m_pCompileService->ValueCount();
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
    Shot(frame, "fbd-online.png");
    EXPECT_TRUE(Dispatch(cmd::kStopMonitoring));
    RecordingPainter after;
    view->View().OnDraw(after);
    EXPECT_TRUE(after.Of(RecordingPainter::Op::TextInRect).empty());
    EXPECT_TRUE(Dispatch(cmd::kStop));

    // F9 on the selected output variable: request 1 with Lamp's ID.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(310, 200) - QPoint(
        view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()));
    ASSERT_TRUE(lamp->IsSelected());
    ASSERT_TRUE(Dispatch(cmd::kToggleBreakpoint));
    ASSERT_TRUE(doc.GetBreakpoints().contains(2u)) << GbkToUtf8Lossy(Tab(2));
    EXPECT_TRUE(Dispatch(cmd::kStartDebugging));
    EXPECT_TRUE(Serve([&] { return context.m_nDebugState == 2 && view->View().IsDebugMarkShown(); }))
        << GbkToUtf8Lossy(Tab(2));
    EXPECT_EQ(view->View().GetDebugPoint(), (FBDPoint{300, 200}));
    // Halted, nothing is monitored (monitoring cannot be switched on while
    // debugging), so after the frame's timer has ticked the view shows no
    // value on the boxes, nor a stale one from the run before.
    QTest::qWait(700);
    frame.UpdateCommands();
    ASSERT_NE(frame.Binder().Action(cmd::kOnlineMonitoring), nullptr);
    EXPECT_FALSE(frame.Binder().Action(cmd::kOnlineMonitoring)->isEnabled());
    RecordingPainter halted;
    view->View().OnDraw(halted);
    EXPECT_TRUE(halted.Of(RecordingPainter::Op::TextInRect).empty());
    Shot(frame, "fbd-halted.png");
    // Clearing it sends the request again.
    ASSERT_TRUE(Dispatch(cmd::kToggleBreakpoint));
    EXPECT_TRUE(doc.GetBreakpoints().empty());
    EXPECT_TRUE(Dispatch(cmd::kStopDebugging));
    EXPECT_TRUE(Dispatch(cmd::kCloseOnline));
    EXPECT_EQ(context.m_nOnline, 0);
    EndTarvo();
}

}  // namespace
}  // namespace plc::test
