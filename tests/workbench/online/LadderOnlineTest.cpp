// A ladder program against the real runtime as a process of its own (port
// 3210, so this runs alone): two rungs built from the ladder's own elements,
// StartButton setting Latch and a negated DoorClosed resetting it, both on
// input tags of the simulated core. The body's debug text is compiled and
// downloaded; F9 on the clicked rung sets its breakpoint, the debug run's
// stop puts the step icon on that rung, and while monitoring the core's
// inputs fill the contacts and the coils.
#include <QAction>
#include <QApplication>
#include <QTest>

#include "OnlineFixture.h"
#include "editors/ladder/Coil.h"
#include "editors/ladder/Contact.h"
#include "editors/ladder/LadderEditorDoc.h"
#include "editors/ladder/ui/LadderEditorViewWidget.h"
#include "support/RecordingPainter.h"
#include "tools/samplewriter/SampleWriter.h"
#include "workbench/ui/ChildFrame.h"
#include "workbench/ui/CommandBinder.h"
#include "workspace/CompileService.h"
#include "workspace/WkspTreeDoc.h"

namespace plc::test {
namespace {

std::unique_ptr<CLadderNode> Rung(const char* input, int contactKind, const char* output, int coilKind) {
    auto contact = std::make_unique<CContact>();
    contact->SetName(input);
    contact->SetRelation(CLadderNode::Series);
    contact->SetKind(contactKind);
    auto coil = std::make_unique<CCoil>();
    coil->SetName(output);
    coil->SetRelation(CLadderNode::Series);
    coil->SetKind(coilKind);
    coil->SetA(std::move(contact));
    return coil;
}

// Rung 0: StartButton sets Latch. Rung 1: DoorClosed open (FALSE) resets it.
bool WriteInterlock(const std::string& path) {
    CLadderEditorDoc doc;
    doc.GetRungs().push_back(Rung("StartButton", CContact::NormallyOpen, "Latch", CCoil::Set));
    doc.GetRungs().push_back(Rung("DoorClosed", CContact::Negated, "Latch", CCoil::Reset));
    return doc.OnSaveDocument(path);
}

IoTagRecord InputTag(const char* name) {
    IoTagRecord tag;
    tag.SetName(name);
    tag.type = kIoTagBool;
    tag.access = kIoAccessRead;
    return tag;
}

class LadderOnlineTest : public OnlineFixture {};

TEST_F(LadderOnlineTest, BreakpointByRungStepIconAndLatchedValuesInTheLadderView) {
    sample::CSampleWriter writer(programDir.string());
    ASSERT_TRUE(writer.NewProject(ProjectsDir().string() + "/", "Doors")) << writer.Error();
    ASSERT_TRUE(writer.SetGlobals("VAR_GLOBAL\n    StartButton : BOOL;\n    DoorClosed : BOOL;\n"
                                  "    Latch : BOOL;\nEND_VAR\n"))
        << writer.Error();
    ASSERT_TRUE(writer.SetIoTags({InputTag("StartButton"), InputTag("DoorClosed")})) << writer.Error();
    std::pair<std::string, std::string> parts;
    ASSERT_TRUE(writer.AddProgram("Interlock", 4, "VAR\nEND_VAR\n", "", &parts)) << writer.Error();
    ASSERT_TRUE(WriteInterlock(parts.second));
    ASSERT_TRUE(writer.AddTask("Main", 100, 2, 1, {"Interlock"})) << writer.Error();
    const std::optional<std::string> project = writer.Finish();
    ASSERT_TRUE(project) << writer.Error();
    const int pouId =
        writer.Document().GetNode(writer.Document().FindNodeByName(kNoItem, "Interlock", NODE_PROGRAM))->m_nParam2;
    StartCore();

    ASSERT_NE(StartStudio(), nullptr);
    CStudioApp& app = App();
    CMainFrame& frame = Frame();
    frame.show();
    ASSERT_TRUE(app.OpenDocumentFile(*project));
    CServiceContext& context = Context();

    // The body in its editor window, as the project tree opens it.
    ASSERT_TRUE(app.OpenDocumentFile(parts.second));
    ASSERT_TRUE(app.SetDocumentIdentity(parts.second, NODE_PROGRAM_PART, pouId, pkLadderBody, "Interlock"));
    ASSERT_NE(frame.ActiveChild(), nullptr);
    frame.ActiveChild()->showMaximized();
    auto* view = dynamic_cast<CLadderEditorViewWidget*>(frame.ActiveChild()->widget());
    ASSERT_NE(view, nullptr);
    CLadderEditorDoc& doc = view->Document();
    ASSERT_EQ(doc.GetRungs().size(), 2u);
    CLadderNode& setCoil = *doc.GetRungs()[0];
    CLadderNode& startContact = *setCoil.m_pA;
    CLadderNode& resetCoil = *doc.GetRungs()[1];
    CLadderNode& doorContact = *resetCoil.m_pA;
    ASSERT_EQ(doorContact.GetName(), "DoorClosed");

    auto shot = [&] {
        QApplication::processEvents();
        return view->viewport()->grab().toImage();
    };
    // The colour of an element's value box, below the letter drawn on it.
    auto valueColour = [&](const QImage& image, const CLadderNode& node) {
        const QPoint at = view->ToViewport({node.m_cell.m_nColumn * CLadderEditorView::kCellWidth + 48,
                                            node.m_cell.m_nRow * CLadderEditorView::kCellHeight + 33});
        return QColor(image.pixel(at));
    };
    auto iconsAt = [&](int id) {
        RecordingPainter painter;
        view->View().OnDraw(painter);
        std::vector<PaintPoint> at;
        for (const RecordingPainter::Call& c : painter.Of(RecordingPainter::Op::Icon))
            if (c.id == id) at.push_back(c.p1);
        return at;
    };
    // Rung 1 stands on rows 2; its icons at (87, 2 * 40 + 20).
    const PaintPoint rungOneIcon{CLadderEditorView::kIconX, 2 * CLadderEditorView::kCellHeight + 20};

    ASSERT_TRUE(Compile());
    ASSERT_TRUE(GoOnline());
    EXPECT_TRUE(Download());

    // Online and stopped: a click on rung 1's contact, then F9 on the view.
    frame.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
    shot();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->ToViewport({150, 100}));
    ASSERT_EQ(doc.GetSelected(), &doorContact);
    // The frame's idle update enables the command that F9 stands for.
    QAction* toggle = frame.Binder().Action(cmd::kToggleBreakpoint);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::Key_F9));
    auto pressF9 = [&] {
        EXPECT_TRUE(Serve([&] { return toggle->isEnabled(); }));
        QTest::keyClick(view->viewport(), Qt::Key_F9);
    };
    pressF9();
    EXPECT_EQ(doc.GetBreakpointList(), std::list<int>{1}) << GbkToUtf8Lossy(Tab(2));
    EXPECT_EQ(iconsAt(CLadderEditorView::kBreakpointIcon), std::vector<PaintPoint>{rungOneIcon});

    // The runtime took the breakpoint: the debug run halts on rung 1, whose
    // step icon the stop position puts up.
    EXPECT_TRUE(Dispatch(cmd::kStartDebugging));
    EXPECT_TRUE(Serve([&] { return context.m_nDebugState == 2 && view->View().GetStepMarker(); }))
        << GbkToUtf8Lossy(Tab(2));
    EXPECT_EQ(view->View().GetStepRung(), 1);
    ASSERT_NE(frame.ActiveChild(), nullptr);
    EXPECT_EQ(frame.ActiveChild()->widget(), view);
    EXPECT_EQ(iconsAt(CLadderEditorView::kStepIcon), std::vector<PaintPoint>{rungOneIcon});
    {
        // The arrow's yellow, as drawn in the window.
        const QColor arrow(shot().pixel(view->ToViewport({rungOneIcon.x + 8, rungOneIcon.y + 6})));
        EXPECT_GT(arrow.red(), 200);
        EXPECT_GT(arrow.green(), 180);
        EXPECT_LT(arrow.blue(), 80);
    }
    Shot(frame, "ladder-halted.png");
    // F9 again clears it on the runtime too, so the run goes on.
    pressF9();
    EXPECT_TRUE(doc.GetBreakpointList().empty());
    EXPECT_TRUE(iconsAt(CLadderEditorView::kBreakpointIcon).empty());
    EXPECT_TRUE(Dispatch(cmd::kStopDebugging));
    EXPECT_EQ(context.m_nDebugState, 0) << GbkToUtf8Lossy(Tab(2));

    // Running and monitored: the core's inputs drive the rungs.
    const QColor blue(0, 0, 255);
    const QColor white(255, 255, 255);
    EXPECT_TRUE(Dispatch(cmd::kRun));
    EXPECT_TRUE(Dispatch(cmd::kOnlineMonitoring));
    char value[CCompileService::kValueTextSize];
    EXPECT_TRUE(Serve([&] {
        return context.m_pCompileService->FormatValue("DoorClosed", value) && std::string(value) == "1";
    })) << GbkToUtf8Lossy(Tab(2)) << " values " << context.m_pCompileService->ValueCount();
    // The door is closed, so its negated contact is open; nothing set yet.
    struct Expected {
        const char* step;
        QColor start, door, set, reset;
    };
    auto expectShown = [&](const Expected& e) {
        QImage image;
        const bool shown = Serve([&] {
            image = shot();
            return valueColour(image, startContact) == e.start && valueColour(image, doorContact) == e.door &&
                   valueColour(image, setCoil) == e.set && valueColour(image, resetCoil) == e.reset;
        });
        EXPECT_TRUE(shown) << e.step << ": start " << valueColour(image, startContact).name().toStdString()
                           << " door " << valueColour(image, doorContact).name().toStdString() << " set "
                           << valueColour(image, setCoil).name().toStdString() << " reset "
                           << valueColour(image, resetCoil).name().toStdString();
    };
    expectShown({"at first", white, white, white, white});
    ASSERT_EQ(Ctl({"set", "StartButton", "TRUE"}), (Fields{"ok"}));
    expectShown({"start pressed", blue, white, blue, blue});
    Shot(frame, "ladder-monitoring.png");
    // The set coil holds Latch when the button is let go.
    ASSERT_EQ(Ctl({"set", "StartButton", "FALSE"}), (Fields{"ok"}));
    expectShown({"start released", white, white, blue, blue});
    // Opening the door resets it.
    ASSERT_EQ(Ctl({"set", "DoorClosed", "FALSE"}), (Fields{"ok"}));
    expectShown({"door opened", white, blue, white, white});
    EXPECT_TRUE(context.m_pCompileService->FormatValue("Latch", value));
    EXPECT_STREQ(value, "0");

    EXPECT_TRUE(Dispatch(cmd::kStopMonitoring));
    EXPECT_TRUE(Dispatch(cmd::kStop));
    EXPECT_TRUE(Dispatch(cmd::kCloseOnline));
    EXPECT_EQ(context.m_nOnline, 0);
}

}  // namespace
}  // namespace plc::test
