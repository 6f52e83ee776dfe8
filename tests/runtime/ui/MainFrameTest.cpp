/*
 * Drives a real main frame on an offscreen Qt application, with a fake target behind it and a sink
 * that records message boxes. A test sets the target's flags, sends the frame a command, a close
 * request, a tray click or a paint, and then checks the window, the calls the fake has counted and
 * the boxes. The frame works on the fixture's own state object, so a flag changed by a test counts
 * for the next command or close. The fixture's counters show what reached the outside: addresses
 * opened, about boxes and the end of the runtime.
 */
#include "runtime/ui/MainFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "FakeTargetState.h"
#include "platform/IniFile.h"
#include "runtime/RecordingBoxSink.h"
#include "runtime/ui/FrameRules.h"
#include "runtime/ui/TargetConfigDlg.h"
#include "runtime/ui/TarvoView.h"
#include "support/TestScope.h"
#include "support/OffscreenApp.h"
#include "workbench/about/AboutDlg.h"
#include "qtsupport/QtGbk.h"

namespace plc::tarvo {
namespace {

namespace fs = std::filesystem;

// The frame's own refusal asks the user to go offline and to stop; the remote refusal below asks
// only for the stop. The tests use the two texts to tell which check said no.
const std::string kCloseRefused = "需要先关闭在线，且停止调试或停止目标机之后，才能关闭目标机!";
const std::string kRemoteCloseRefused = "需要停止调试或停止调试目标机之后，才能关闭目标机!";

class MainFrameTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget exists, so it is set up ahead of
    // each test body.
    MainFrameTest() { test::OffscreenApp(); }

    // The callbacks hold this and the frame refers to state and boxes, so a frame must not outlive
    // the fixture. The local frames in the tests end before it does.
    std::unique_ptr<CMainFrame> MakeFrame(bool tray = false, bool withAbout = true) {
        FrameSetup setup;
        setup.programDir = dir;
        setup.boxes = &boxes;
        setup.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        // Without this callback the frame shows its real about dialog, which the last test relies
        // on.
        if (withAbout) setup.showAbout = [this] { ++abouts; };
        setup.onClosed = [this] { ++closed; };
        setup.trayAvailable = tray;
        return std::make_unique<CMainFrame>(state, std::move(setup));
    }

    static QStringList Texts(const QList<QAction*>& actions) {
        QStringList texts;
        // Separators have no text of their own; the dash keeps their place in the compared list.
        for (QAction* a : actions) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    static QStringList Gbk(std::initializer_list<const char*> texts) {
        QStringList list;
        for (const char* t : texts) list << FromGbk(t);
        return list;
    }

    test::TempRuntimeScope scope;
    // Members are initialised in the order they are declared, so scope has to stand before dir,
    // which takes its path from it.
    const fs::path dir = scope.Root();
    test::FakeTargetState state;
    test::RecordingBoxSink boxes;
    std::vector<QUrl> opened;
    int abouts = 0;
    int closed = 0;
};

TEST_F(MainFrameTest, TheWindowCarriesItsTitleMenuToolbarAndTrayTip) {
    auto frame = MakeFrame();
    EXPECT_EQ(frame->windowTitle(), FromGbk("运行目标机"));
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);

    QList<QAction*> popups = frame->menuBar()->actions();
    ASSERT_EQ(popups.size(), 4);
    // The fourth popup has an empty title but still holds the file commands listed below.
    EXPECT_EQ(Texts(popups), Gbk({"操作(&O)", "查看(&V)", "帮助(&H)", ""}));
    EXPECT_EQ(Texts(popups[0]->menu()->actions()),
              Gbk({"启动运行目标机(&S)", "停止运行目标机(&P)", "-", "退出运行目标机(&X)"}));
    EXPECT_EQ(Texts(popups[1]->menu()->actions()), Gbk({"错误日志(&E)", "隐藏主窗口(&H)", "运行目标机配置(&C)"}));
    EXPECT_EQ(Texts(popups[2]->menu()->actions()), Gbk({"关于(&A)..."}));
    EXPECT_EQ(Texts(popups[3]->menu()->actions()),
              Gbk({"新建(&N)", "打开(&O)...", "保存(&S)", "另存为(&A)...", "-", "最近文件", "-", "退出(&X)"}));
    EXPECT_EQ(frame->Action(ID_FILE_NEW)->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));

    auto* toolbar = frame->findChild<QToolBar*>("toolbar128");
    ASSERT_NE(toolbar, nullptr);
    QList<QAction*> buttons = toolbar->actions();
    ASSERT_EQ(buttons.size(), 4);
    // The button is the same action object as the menu entry, so enabling or disabling a command
    // changes both.
    EXPECT_EQ(buttons[0], frame->Action(ID_TARGET_START));
    EXPECT_EQ(buttons[1], frame->Action(ID_TARGET_STOP));
    EXPECT_TRUE(buttons[2]->isSeparator());
    EXPECT_EQ(buttons[3], frame->Action(ID_APP_ABOUT));
    EXPECT_EQ(buttons[0]->toolTip(), FromGbk("启动运行目标机"));

    EXPECT_EQ(frame->TrayIcon()->toolTip(), FromGbk("Pelago运行目标机服务"));
    EXPECT_FALSE(frame->TrayIcon()->icon().isNull());
}

TEST_F(MainFrameTest, CommandsAreEnabledByTheTargetsState) {
    auto frame = MakeFrame();
    auto enabled = [&](int id) { return frame->Action(id)->isEnabled(); };
    // A fresh fake counts as stopped: start and exit are enabled, stop is not.
    EXPECT_TRUE(enabled(ID_TARGET_START));
    EXPECT_FALSE(enabled(ID_TARGET_STOP));
    EXPECT_TRUE(enabled(ID_TARGET_EXIT));
    EXPECT_FALSE(enabled(ID_FILE_OPEN));
    EXPECT_FALSE(enabled(ID_FILE_MRU_FILE1));

    state.SetRunning();
    // The test changed the flags directly, so the frame has to be told before its actions show the
    // new state.
    frame->PostStateChanged();
    EXPECT_FALSE(enabled(ID_TARGET_START));
    EXPECT_TRUE(enabled(ID_TARGET_STOP));
    EXPECT_FALSE(enabled(ID_TARGET_EXIT));
    EXPECT_TRUE(enabled(ID_FRAME_HIDE));
    EXPECT_TRUE(enabled(ID_TARGET_CONFIG));
}

TEST_F(MainFrameTest, DispatchRunsOnlyWhatTheRuleAllowsNow) {
    auto frame = MakeFrame();
    EXPECT_FALSE(frame->Dispatch(ID_TARGET_STOP));
    // The fake counts each call, even one it refuses. A count of 0 therefore proves that the
    // command did not reach the target.
    EXPECT_EQ(state.stops, 0);
    EXPECT_TRUE(frame->Dispatch(ID_TARGET_START));
    EXPECT_EQ(state.starts, 1);
    // Here the start went through the frame, which updates its actions without a separate notice
    // from the test.
    EXPECT_TRUE(frame->Action(ID_TARGET_STOP)->isEnabled());
    // The menu may still show start enabled; the rule is asked again.
    EXPECT_FALSE(frame->Dispatch(ID_TARGET_START));
    EXPECT_EQ(state.starts, 1);
    EXPECT_TRUE(frame->Dispatch(ID_TARGET_STOP));
    EXPECT_EQ(state.stops, 1);
    EXPECT_TRUE(state.flags.stopped);
    EXPECT_FALSE(frame->Dispatch(ID_FILE_SAVE));
    // An id without a command is answered like a disabled one.
    EXPECT_FALSE(frame->Dispatch(4711));

    EXPECT_TRUE(frame->Dispatch(ID_APP_ABOUT));
    EXPECT_EQ(abouts, 1);
    EXPECT_TRUE(frame->Dispatch(ID_VIEW_ERRORLOG));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString((dir / "ErrorLog.txt").string())));
    EXPECT_FALSE(fs::exists(dir / "ErrorLog.txt"));  // opened, never written
}

TEST_F(MainFrameTest, ClosingFollowsTheRules) {
    enum Run { kStopped, kRunning, kPaused };
    struct Case {
        Run run;
        bool online;
        bool core;
        bool closes;
        int stops;  // Stop run by the closing itself
    };
    const Case cases[] = {
        {kStopped, false, true, true, 0},  {kStopped, true, true, false, 0}, {kRunning, false, true, false, 0},
        {kPaused, false, true, false, 0},  {kRunning, true, true, false, 0},
        // The outside core has gone: stop and go offline, then close.
        {kStopped, true, false, true, 0},  {kRunning, true, false, true, 1}, {kPaused, false, false, true, 1},
    };
    for (const Case& c : cases) {
        // The reset also clears the call counters, so stops holds only what the closing in this
        // row did. A fresh state is the stopped row.
        state = {};
        if (c.run == kRunning) state.SetRunning();
        if (c.run == kPaused) state.SetPaused();
        // This follows SetRunning and SetPaused because they keep the online flag they find, which
        // is still false after the reset.
        state.flags.online = c.online;
        state.corePresent = c.core;
        closed = 0;
        boxes.CloseAll();
        auto frame = MakeFrame();
        frame->show();
        // Counting from here keeps the result of a row apart from any boxes of the rows before it.
        const size_t before = boxes.Count();
        const std::string row = std::to_string(c.run) + " online " + std::to_string(c.online) + " core " +
                                std::to_string(c.core);
        // The answer, the visibility and the callback must agree. A refused close leaves the
        // window open and adds exactly one box.
        EXPECT_EQ(frame->CloseMainWindow(), c.closes) << row;
        EXPECT_EQ(frame->isVisible(), !c.closes) << row;
        EXPECT_EQ(closed, c.closes ? 1 : 0) << row;
        EXPECT_EQ(state.stops, c.stops) << row;
        // When the core has gone, the closing itself takes the target offline, whatever the run
        // state was.
        if (!c.core) {
            EXPECT_FALSE(state.flags.online) << row;
        }
        if (c.closes) {
            EXPECT_EQ(boxes.Count(), before) << row;
        } else {
            ASSERT_EQ(boxes.Count(), before + 1) << row;
            EXPECT_EQ(boxes.Boxes().back().text, kCloseRefused) << row;
            EXPECT_EQ(boxes.Boxes().back().title, "") << row;
        }
    }
}

TEST_F(MainFrameTest, EveryWayOfClosingPassesTheRules) {
    auto frame = MakeFrame();
    frame->show();
    state.SetRunning();
    // The command rule refuses this one before any closing is tried, so it adds no box. That is
    // why three boxes are expected below and not four.
    EXPECT_FALSE(frame->Dispatch(ID_TARGET_EXIT));  // disabled while running
    // True means that the command ran, not that the frame closed: the window stays open and a box
    // is shown.
    EXPECT_TRUE(frame->Dispatch(ID_APP_EXIT));      // the file popup's exit
    EXPECT_TRUE(frame->OnAppCommand(kCloseMainWindowCommand));
    // Qt's own close has to be refused as well, or the title bar would get round the rules.
    frame->close();                                 // the title bar
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>(3, kCloseRefused)));
    EXPECT_EQ(closed, 0);

    state.Stop();
    EXPECT_TRUE(frame->OnAppCommand(kCloseMainWindowCommand));
    EXPECT_TRUE(frame->IsClosed());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(closed, 1);
    // Closing again does not end the runtime twice.
    EXPECT_TRUE(frame->CloseMainWindow());
    EXPECT_EQ(closed, 1);
}

TEST_F(MainFrameTest, TheRemoteCloseRequestClosesOnlyAStoppedTarget) {
    auto frame = MakeFrame();
    frame->show();
    CTarvoView* view = frame->View();

    state.SetRunning();
    // The view first checks that the target is stopped and refuses with its own text, so the
    // frame's check is not reached.
    EXPECT_EQ(view->OnCloseRequest(kRemoteCloseParameter), 0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kRemoteCloseRefused});
    EXPECT_TRUE(frame->isVisible());

    // Any other parameter is not a close request.
    state.Stop();
    // The target is stopped and offline now, so a close would succeed. Only the parameter keeps
    // the window open, and no box appears.
    EXPECT_EQ(view->OnCloseRequest(123457), 0);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(frame->isVisible());

    // Stopped but online: the frame's rules refuse, and the answer says so.
    state.flags.online = true;
    // Stopped passes the view's check, then the frame refuses because of online. The answer 0 must
    // follow the frame's decision and not the view's.
    EXPECT_EQ(view->OnCloseRequest(kRemoteCloseParameter), 0);
    EXPECT_EQ(boxes.Texts().back(), kCloseRefused);
    EXPECT_TRUE(frame->isVisible());

    state.flags.online = false;
    EXPECT_EQ(view->OnCloseRequest(kRemoteCloseParameter), 1);
    EXPECT_TRUE(frame->IsClosed());
    EXPECT_EQ(closed, 1);
}

TEST_F(MainFrameTest, FrameHideKeepsTheWindowHiddenUntilTheTrayIsClicked) {
    auto frame = MakeFrame();
    frame->ShowOnStart(true);
    EXPECT_FALSE(frame->isVisible());
    frame->OnTrayActivated(QSystemTrayIcon::Context);  // right button: nothing
    // Only a single click, which Qt calls Trigger, brings the window back.
    frame->OnTrayActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(frame->isVisible());
    frame->OnTrayActivated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(frame->isVisible());

    auto shown = MakeFrame();
    shown->ShowOnStart(false);
    EXPECT_TRUE(shown->isVisible());
}

TEST_F(MainFrameTest, HidingUsesTheTrayOrMinimisesWithoutOne) {
    auto withTray = MakeFrame(true);
    EXPECT_TRUE(withTray->IsTrayAvailable());
    withTray->show();
    EXPECT_TRUE(withTray->Dispatch(ID_FRAME_HIDE));
    EXPECT_FALSE(withTray->isVisible());
    withTray->OnTrayActivated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(withTray->isVisible());

    auto without = MakeFrame(false);
    without->show();
    EXPECT_TRUE(without->Dispatch(ID_FRAME_HIDE));
    // Qt counts a minimised window as visible. Without a tray icon there would be nothing to click
    // to bring a hidden window back, so it must stay on the desktop in this form.
    EXPECT_TRUE(without->isVisible());
    EXPECT_TRUE(without->isMinimized());
    without->OnTrayActivated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(without->isMinimized());
}

TEST_F(MainFrameTest, TheLampsShowTheStateFromTheSecondPaintOn) {
    auto frame = MakeFrame();
    CTarvoView* view = frame->View();
    // Each call is one paint of the view, so the first call uses up the first paint. The grey
    // ground makes sure that a white lamp was really drawn.
    auto paint = [&] {
        QImage image(view->size(), QImage::Format_RGB32);
        image.fill(Qt::gray);
        view->render(&image);
        return std::make_pair(image.pixelColor(CTarvoView::kRunLamp.center()),
                              image.pixelColor(CTarvoView::kErrorLamp.center()));
    };
    state.SetRunning();
    // Asking for the size or the view must not count as a paint; only the first render may set
    // this.
    EXPECT_FALSE(view->FirstPaintDone());
    auto lamps = paint();
    // The target is running already, yet the lamp is white: the first paint does not look at the
    // state.
    EXPECT_EQ(lamps.first, QColor(255, 255, 255));
    EXPECT_EQ(lamps.second, QColor(255, 255, 255));
    EXPECT_TRUE(view->FirstPaintDone());

    // Nothing changed but the number of paints, and now the running state shows.
    EXPECT_EQ(paint().first, QColor(0, 255, 0));
    state.SetPaused();
    EXPECT_EQ(paint().first, QColor(255, 0, 0));
    state.flags.error = true;
    EXPECT_EQ(paint().second, QColor(255, 0, 0));
    state = {};
    lamps = paint();
    EXPECT_EQ(lamps.first, QColor(255, 255, 255));
    EXPECT_EQ(lamps.second, QColor(255, 255, 255));

    // 15 x 15 pixels with a black rim, at (120, 40).
    QImage image(view->size(), QImage::Format_RGB32);
    image.fill(Qt::gray);
    view->render(&image);
    // The rim runs from 120 to 120 + 14 = 134 across and from 40 to 54 down. 127 and 47 are the
    // middles of the sides, and 136 and 56 lie just outside.
    EXPECT_EQ(image.pixelColor(127, 40), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(127, 54), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(120, 47), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(134, 47), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(136, 47), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(127, 56), QColor(Qt::black));
}

TEST_F(MainFrameTest, TheConfigurationCommandOpensTheDialogOnTheSettingsFile) {
    fs::create_directories(dir / "Project");
    // Only FrameHide is written, so the two boxes must differ. A dialog reading another file or
    // mixing up the keys would fail.
    CIniFile(dir / "Project" / "VMcfg.ini").WriteInt("VM_PRO_CFG", "FrameHide", 1);
    auto frame = MakeFrame();
    bool seen = false;
    // The dialog blocks Dispatch until it is closed, so the check is queued beforehand and runs
    // inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CTargetConfigDlg*>(QApplication::activeModalWidget());
        if (dialog != nullptr) {
            seen = true;
            EXPECT_FALSE(dialog->AutoRunBox()->isChecked());
            EXPECT_TRUE(dialog->FrameHideBox()->isChecked());
            // The dialog has to be closed here, or Dispatch would not return.
            dialog->reject();
        }
    });
    EXPECT_TRUE(frame->Dispatch(ID_TARGET_CONFIG));
    // If no dialog of this type came up, the checks in the timer were skipped. This line turns
    // that into a failure.
    EXPECT_TRUE(seen);
}

TEST_F(MainFrameTest, TheAboutCommandShowsTheRuntimesAboutBox) {
    // The second false leaves the about callback unset, so the frame has to open its own dialog.
    auto frame = MakeFrame(false, false);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (dialog != nullptr) {
            // The dialog serves more than one product, so the test also asks which one it was
            // opened for.
            seen = dialog->Product() == AboutProduct::kRuntime;
            dialog->accept();
        }
    });
    EXPECT_TRUE(frame->Dispatch(ID_APP_ABOUT));
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace plc::tarvo
