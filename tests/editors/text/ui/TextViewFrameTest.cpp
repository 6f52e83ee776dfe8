// The text view as the workbench opens it: in an editor window of the main
// frame, where the frame's accelerators reach the view's commands.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "editors/text/ui/ILandSTEditView.h"
#include "support/FakeEditorServices.h"
#include "support/OffscreenApp.h"
#include "support/RecordingMessageBoxService.h"
#include "support/TempFolder.h"
#include "workbench/app/StudioApp.h"
#include "workbench/ui/ChildFrame.h"
#include "workbench/ui/MainFrame.h"

namespace plc {
namespace {

// Keeps the folder, the message boxes and the setup as members, so they outlive the application
// that each test creates as a local from them.
class TextViewFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::OffscreenApp();
        // Program folder and settings file both lie in the temporary folder, so a run does not
        // depend on an installed program or its settings.
        std::filesystem::create_directories(folder.Path() / "library");
        std::ofstream(folder.Path() / "library" / "stStdLib.lib") << "FUNCTION";
        setup.programDir = folder.Path();
        setup.settingsFile = folder.Path() / "Pelago.ini";
        setup.boxes = &boxes;
        setup.splash = false;  // its first key press would only close it
    }
    // Starts the application, opens the file in it and answers its view,
    // with the main frame active.
    CILandSTEditView* Start(CStudioApp& app, const std::string& text) {
        // Answers null if the start, the opening or the wait for activation fails, so callers
        // assert on the result before using it. The wait matters because window shortcuts in Qt
        // fire only in the active window.
        if (!app.InitInstance("")) return nullptr;
        CILandSTEditView* view = OpenText(app, text);
        return view && QTest::qWaitForWindowActive(app.MainFrame()) ? view : nullptr;
    }
    CILandSTEditView* OpenText(CStudioApp& app, const std::string& text) {
        const std::string path = (folder.Path() / "Heater.st").string();
        // Binary mode writes the "\r\n" of the tests as given; text mode on Windows would turn it
        // into "\r\r\n".
        std::ofstream(path, std::ios::binary) << text;
        if (!app.OpenDocumentFile(path)) return nullptr;
        // Takes the first document in the list, so this fits only an application that has no other
        // document open.
        auto* doc = dynamic_cast<CILandSTEditDoc*>(app.Documents().Documents().front().get());
        if (!doc) return nullptr;
        CChildFrame* child = app.MainFrame()->FindEditorWindow(*doc);
        if (!child) return nullptr;
        app.MainFrame()->MdiArea()->setActiveSubWindow(child);
        // Lets the activation of the child window finish before the view takes the focus; the key
        // events of the tests depend on that focus.
        QApplication::processEvents();
        auto* view = dynamic_cast<CILandSTEditView*>(child->widget());
        if (view) view->setFocus();
        return view;
    }

    test::TempFolder folder{"plc-textview-frame"};
    test::RecordingMessageBoxService boxes;
    StudioAppSetup setup;
};

TEST_F(TextViewFrameTest, KeysAndTheFramesAcceleratorsReachTheView) {
    CStudioApp app(setup);
    CILandSTEditView* view = Start(app, "x := 1;\r\nIF x THEN\r\nEND_IF;\r\n");
    ASSERT_NE(view, nullptr);
    CILandSTEditDoc& doc = view->GetDocument();
    // The line break at the end of the file adds no empty fourth line.
    EXPECT_EQ(doc.GetLineArray(), (TextLines{"x := 1;", "IF x THEN", "END_IF;"}));
    // Column 7 is the end of "x := 1;", so the typed keys are appended.
    view->Engine().SetCaret(0, 7);
    QTest::keyClicks(view, " y");
    EXPECT_EQ(doc.GetLineArray()[0], "x := 1; y");
    EXPECT_TRUE(doc.IsModified());
    // Brings the frame's commands up to date with the changed text before the next accelerator
    // key; the same call comes before each later one.
    app.MainFrame()->UpdateCommands();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    // One undo takes back only the "y"; the space typed before it stays.
    EXPECT_EQ(doc.GetLineArray()[0], "x := 1; ");
    app.MainFrame()->UpdateCommands();
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc.GetLineArray()[0], "x := 1; y");
    // Ctrl+A and the Delete accelerator: the whole text goes.
    app.MainFrame()->UpdateCommands();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(view->Engine().HasNonEmptySelection());
    app.MainFrame()->UpdateCommands();
    QTest::keyClick(view, Qt::Key_Delete);
    // An emptied document keeps one empty line rather than none.
    EXPECT_EQ(doc.GetLineArray(), (TextLines{""}));
    app.ExitInstance();
}

TEST_F(TextViewFrameTest, F9ThroughTheFrameSetsTheBreakpointOnlineAndStopped) {
    CStudioApp app(setup);
    CILandSTEditView* view = Start(app, "x := 1;\r\ny := 2;\r\n");
    ASSERT_NE(view, nullptr);
    {
        // Lives only inside this block, so it is destroyed before ExitInstance runs.
        test::FakeServiceContext context;  // in place of the application's, with a fake client
        CILandSTEditDoc& doc = view->GetDocument();
        // Lines count from 0: this is "y := 2;", and the same 1 is expected in the client call and
        // in the document's breakpoint below.
        view->Engine().SetCaret(1, 0);
        app.MainFrame()->UpdateCommands();
        QTest::keyClick(view, Qt::Key_F9);  // offline: nothing
        EXPECT_TRUE(context.client.calls.empty());
        context.flags.online = 1;
        app.MainFrame()->UpdateCommands();
        QTest::keyClick(view, Qt::Key_F9);
        // Exactly one call also proves that the offline key press was not queued and sent later.
        // The assertion guards the access to calls[0].
        ASSERT_EQ(context.client.calls.size(), 1u);
        EXPECT_TRUE(context.client.calls[0].set);
        EXPECT_EQ(context.client.calls[0].position[0], 1);
        EXPECT_TRUE(doc.IsBreakpointLine(1));
    }
    app.ExitInstance();
}

}  // namespace
}  // namespace plc
