/*
 * Drives the main frame, its output bar and the application object in one process and compares
 * menus, toolbars, panes, command states and message boxes with expected values. A frame gets its
 * surroundings through a seams structure: a fake project document, recorded boxes, settings in a
 * temporary folder and callbacks for prompts. Tests then change the flags of the project, the
 * frame and the global service context, dispatch commands through the router and look at what
 * changed. Action states are read after UpdateCommands, and window activation is followed by a
 * turn of the event loop. The global context is shared by whatever runs in the process, so a test
 * that creates one must have it deleted and set back to null.
 */
#include "workbench/ui/MainFrame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <fstream>
#include <thread>

#include "support/RecordingMessageBoxService.h"
#include "platform/EventLoop.h"
#include "support/TempFolder.h"
#include "support/OffscreenApp.h"
#include "workbench/ProjectDocument.h"
#include "workbench/RecentFileList.h"
#include "workbench/ServiceContext.h"
#include "workbench/StudioSettings.h"
#include "qtsupport/QtGbk.h"
#include "workbench/app/StudioApp.h"
#include "workbench/commands/CommandIds.h"
#include "workbench/commands/CommandRules.h"
#include "editors/text/EditorCommands.h"
#include "editors/text/ILandSTEditDoc.h"
#include "editors/fbd/FBDDoc.h"
#include "editors/fbd/ui/FBDViewWidget.h"
#include "workspace/ui/AddBlockDlg.h"
#include "workbench/ui/ChildFrame.h"
#include "workspace/ui/WkspTreeView.h"
#include "workbench/ui/CommandBinder.h"
#include "workbench/ui/OutputBar.h"

namespace plc {
namespace {

// A project document without files behind it. Its public fields are the answers it gives, so a
// test sets open or libraryOk directly and afterwards reads which command ids were passed on to
// it.
class FakeProject : public IProjectDocument {
public:
    bool CheckSystemLibrary() override { return libraryOk; }
    bool IsProjectOpen() const override { return open; }
    // The assignment is also the return value: the project becomes open and the call reports
    // success in one step.
    bool NewProject() override { return open = true; }
    // Success depends on the path existing and not on its content. A missing path also leaves open
    // false, even if a project was open before.
    bool OpenProject(const std::string& path) override { return open = std::filesystem::exists(path); }
    bool SaveProject() override { return true; }
    void CloseProject() override { open = false; }
    std::string GetProjectName() const override { return "Sample"; }
    // Ids are kept in the order of arrival. Returning true counts as handled, so a Dispatch that
    // comes back false was refused before it got here.
    bool OnProjectCommand(int id) override {
        commands.push_back(id);
        return true;
    }
    // Asked while a frame is being created; false makes Create fail, so a test must set it before
    // that call.
    bool libraryOk = true;
    bool open = false;
    std::vector<int> commands;
};

// The frame is declared last, so it is destroyed first, while the project, boxes and settings it
// was given by address still exist. Keep that order when adding members.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::OffscreenApp();
        MainFrameSeams seams;
        seams.projectDocument = &project;
        seams.boxes = &boxes;
        seams.settings = &settings;
        seams.programDir = folder.Path();
        // The lambda reads allowClose at the moment of the prompt, so a test can change the answer
        // long after the frame was made. False plays the part of Cancel.
        seams.saveModifiedPrompt = [this] { return allowClose; };
        frame = std::make_unique<CMainFrame>(std::move(seams));
        // A fatal failure here makes the test framework skip the test body, so no test runs on a
        // frame that was not created.
        ASSERT_TRUE(frame->Create());
        frame->show();
    }
    void TearDown() override {
        // Deleting null does nothing, so tests that made no context need no special case. Setting
        // the pointer to null keeps the next test from seeing a deleted context.
        delete g_pServiceContext;
        g_pServiceContext = nullptr;
    }
    // The ids and texts (a "-" for a separator, ">" before a submenu) of a menu.
    static std::vector<std::string> Items(QMenu* menu) {
        // The id is the number stored in the action's data, and one without a number reads as 0.
        // The compile entry becomes "32700 编译(C)\tF7", with the key after the tab as part of the
        // text. A submenu has no id in the result. Text that cannot be converted shows as "?" and
        // fails the comparison without ending the test. The comparison is by bytes, so the
        // expected literals have to be GBK as well.
        std::vector<std::string> items;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                items.push_back("-");
            else if (a->menu())
                items.push_back(">" + ToGbk(a->text()).value_or("?"));
            else
                items.push_back(std::to_string(a->data().toInt()) + " " + ToGbk(a->text()).value_or("?"));
        }
        return items;
    }
    static std::vector<int> Buttons(QToolBar* bar) {
        std::vector<int> ids;
        // A separator becomes 0, so the grouping of the buttons is compared along with their ids.
        for (QAction* a : bar->actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
        return ids;
    }

    test::TempFolder folder{"plc-wb-frame"};
    CStudioSettings settings{folder.Path() / "Pelago.ini"};
    test::RecordingMessageBoxService boxes;
    FakeProject project;
    bool allowClose = true;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameTest, TheNoProjectMenuAgainstItsGoldenList) {
    QList<QAction*> top = frame->menuBar()->actions();
    // The size is asserted before the list is indexed; a shorter menu bar then ends the test here
    // and does not read past the end.
    ASSERT_EQ(top.size(), 5);
    std::vector<std::string> titles;
    for (QAction* a : top) titles.push_back(ToGbk(a->text()).value());
    EXPECT_EQ(titles, (std::vector<std::string>{"文件(&F)", "编辑(&E)", "视图(&V)", "窗口(&W)", "帮助(&H)"}));
    EXPECT_EQ(Items(top[0]->menu()),
              (std::vector<std::string>{"32751 新建工程(&N)...\tCtrl+N", "32752 打开工程(&O)...\tCtrl+O",
                                        "32753 保存工程(&P)\tCtrl+P", "32754 工程另存为(&A)...",
                                        "32756 关闭工程(&L)\tCtrl+L", "-", "57603 保存文档(&S)\tCtrl+S",
                                        "32757 保存所有文档(&M)", "-", "57616 最近文件...", "-",
                                        "57665 退出系统(&X)\tCtrl+Q"}));
    EXPECT_EQ(Items(top[2]->menu()),
              (std::vector<std::string>{"32770 工程管理器(W)", "32771 信息窗口(M)", "32774 变量工作表(B)",
                                        "32773 变量监视窗口(I)", "-", "32775 工具栏(T)...", "59393 状态条(S)"}));
    // This menu has a blank before the bracket of the About entry, and the project menu has none.
    // The two texts are expected separately and must not be made alike.
    EXPECT_EQ(Items(top[4]->menu()),
              (std::vector<std::string>{"32837 帮助主题(&H)\tF1", "-", "57664 关于 (&A)..."}));
}

TEST_F(MainFrameTest, TheProjectMenuAgainstItsGoldenList) {
    // Shows the eight-title menu bar without an editor or an open project. The actions are fetched
    // after this call, since the returned list is a copy and would still hold the five titles of
    // the small menu.
    frame->ShowDocumentMenu(true);
    QList<QAction*> top = frame->menuBar()->actions();
    ASSERT_EQ(top.size(), 8);
    EXPECT_EQ(ToGbk(top[4]->text()).value(), "编译(&C)");
    EXPECT_EQ(Items(top[4]->menu()),
              (std::vector<std::string>{"32700 编译(C)\tF7", "32790 停止编译(&T)\tCtrl+F7", "-", "32708 开始在线(&B)",
                                        "32793 关闭在线(&S)", "-", "32701 下载工程(&G)", "-", ">调试(&D)",
                                        ">运行(R)"}));
    // Separators count as actions, so in the list just checked the debug submenu stands at index 8
    // and the run submenu at 9. An entry added above them shifts both numbers.
    QMenu* debug = top[4]->menu()->actions()[8]->menu();
    EXPECT_EQ(Items(debug), (std::vector<std::string>{"32702 开始调试(&S)\tF5", "32706 停止调试(&D)\tCtrl+F5", "-",
                                                     "32704 设置/取消断点(&B)\tF9", "32791 取消所有断点\tCtrl+F9", "-",
                                                     "32705 单步执行(&T)\tF8"}));
    QMenu* run = top[4]->menu()->actions()[9]->menu();
    EXPECT_EQ(Items(run), (std::vector<std::string>{"32707 ZelvaneVM 运行(&B)\tCtrl+G", "32709 ZelvaneVM 暂停(&P)\tCtrl+E",
                                                   "32710 ZelvaneVM 停止(&S)\tCtrl+T", "-", "32794 在线监视(&W)\tCtrl+W",
                                                   "32811 停止监视(&U)\tCtrl+H"}));
    EXPECT_EQ(Items(top[0]->menu()),
              (std::vector<std::string>{"32751 新建工程(&N)...\tCtrl+N", "32752 打开工程(&O)...\tCtrl+O",
                                        "32753 保存工程(&P)\tCtrl+P", "32754 工程另存为(&A)...",
                                        "32756 关闭工程(&L)\tCtrl+L", "-", "57603 保存文档(&S)\tCtrl+S",
                                        "32757 保存所有文档(&M)", "-", "57606 打印设置(&R)...", "-",
                                        "32822 打印预览(&V)", "32759 打印(&P)...", "-", "57616 最近文件...", "-",
                                        "57665 退出系统(&X)\tCtrl+Q"}));
    EXPECT_EQ(Items(top[1]->menu()),
              (std::vector<std::string>{"57643 撤消(&U)\tCtrl+Z", "57644 重复(&E)\tCtrl+Y", "-", "57635 剪切(&T)\tCtrl+X",
                                        "57634 复制(&C)\tCtrl+C", "57637 粘贴(&P)\tCtrl+V", "57632 删除(&D)\tDel", "-",
                                        "57642 全选(&A)\tCtrl+A", "-", "57636 查找(&F)...\tCtrl+F",
                                        "57641 替换(&R)...\tCtrl+R"}));
    EXPECT_EQ(Items(top[3]->menu()),
              (std::vector<std::string>{"32780 功能/功能块(FB)", "32720 变量(V)", "32721 连线(L)", "-", "32734 梯级(&T)",
                                        "32731 右触点(&N)", "32732 左触点(&L)", "32733 下触点(&W)", "-",
                                        "32781 注释(C)..."}));
    EXPECT_EQ(Items(top[5]->menu()), (std::vector<std::string>{">自定义(&D)", ">导入(&I)", "-", "32813 设置运行目标机(&S)...",
                                                              "32808 映射IO标签(&M)..."}));
    EXPECT_EQ(Items(top[5]->menu()->actions()[0]->menu()),
              (std::vector<std::string>{"32800 功能(&F)\tCtrl+U", "32801 功能块(B)\tCtrl+B", "-",
                                        "32802 数据类型(&D)\tCtrl+D"}));
    // The second text ends in a tab with no key after it. The whole string is compared, so the tab
    // has to stay in the expected value.
    EXPECT_EQ(Items(top[5]->menu()->actions()[1]->menu()),
              (std::vector<std::string>{"50016 功能(&U)", "50010 功能块(&L)\t"}));
    EXPECT_EQ(Items(top[6]->menu()), (std::vector<std::string>{"57650 层叠(C)", "57651 水平并排(O)", "57652 垂直排列(V)", "-",
                                                              "32820 关闭(C)", "32821 全部关闭(S)"}));
    EXPECT_EQ(Items(top[7]->menu()), (std::vector<std::string>{"32837 帮助主题(&H)\tF1", "-", "57664 关于(&A)..."}));
    std::vector<std::string> titles;
    for (QAction* a : top) titles.push_back(ToGbk(a->text()).value());
    EXPECT_EQ(titles, (std::vector<std::string>{"文件(&F)", "编辑(&E)", "视图(&V)", "插入(&I)", "编译(&C)", "工具(&T)",
                                                "窗口(&W)", "帮助(&H)"}));
}

TEST_F(MainFrameTest, PromptsTooltipsAndKeysComeFromTheTables) {
    QAction* compile = frame->Binder().Action(cmd::kCompile);
    // The status bar and the tooltip show different texts for the same command, the first a whole
    // phrase and the second its short form.
    EXPECT_EQ(ToGbk(compile->statusTip()).value(), "编译整个工程");
    EXPECT_EQ(ToGbk(compile->toolTip()).value(), "编译");
    EXPECT_EQ(compile->shortcut(), QKeySequence(QStringLiteral("F7")));
    EXPECT_FALSE(compile->icon().isNull());
    // The menu text says "Del", but the shortcut is compared as a key, so this checks what the key
    // press triggers and not how it is written.
    EXPECT_EQ(frame->Binder().Action(cmd::kEditClear)->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(frame->Binder().Action(cmd::kStopDebugging)->shortcut(), QKeySequence(QStringLiteral("Ctrl+F5")));
    EXPECT_EQ(ToGbk(frame->windowTitle()).value(), "Zelvane QV Studio");
}

TEST_F(MainFrameTest, FourToolbarsWithTheirButtonsTwoOfThemHidden) {
    // The first number selects the toolbar and the list holds its command ids, with 0 for a
    // separator. Some ids stand in two bars: 32780 and 32781 are in both 162 and 163.
    const std::vector<std::pair<int, std::vector<int>>> bars = {
        {105, {32751, 32752, 0, 57603, 32757, 0, 57607, 0, 57635, 57634, 57637, 57632, 0, 57643, 57644, 0, 32770, 32771,
               32774, 32773}},
        {161, {32700, 32708, 32793, 0, 32701, 0, 32702, 32704, 32705, 32706, 0, 32707, 32709, 32710, 0, 32794, 32811}},
        {162, {32781, 32780, 32720, 32721}},
        {163, {32730, 32731, 32732, 32733, 32734, 32780, 32781, 32735, 32736, 32737}}};
    for (const auto& [resource, buttons] : bars) {
        QToolBar* bar = frame->ToolBar(resource);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(Buttons(bar), buttons) << resource;
        EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea);
    }
    // The object name differs from the number used to look the bar up. Qt's saved window layouts
    // identify toolbars by object name, so changing it would lose their stored positions.
    EXPECT_EQ(frame->ToolBar(105)->objectName(), QStringLiteral("59392"));
    EXPECT_TRUE(frame->ToolBar(105)->isVisible());
    EXPECT_TRUE(frame->ToolBar(161)->isVisible());
    // These two bars belong to the graphical editors and appear when a window of the matching kind
    // becomes active.
    EXPECT_FALSE(frame->ToolBar(162)->isVisible());
    EXPECT_FALSE(frame->ToolBar(163)->isVisible());
}

TEST_F(MainFrameTest, ThePanesWithTheirTitlesSidesAndVisibility) {
    // One row per dock pane; shown is the visibility right after the frame is created and shown,
    // before any command has toggled it.
    struct Pane {
        int id;
        const char* title;
        Qt::DockWidgetArea side;
        bool shown;
    };
    const Pane panes[] = {{32770, "工程管理器", Qt::LeftDockWidgetArea, true},
                          {32771, "信息窗口", Qt::BottomDockWidgetArea, true},
                          {32774, "变量工作表", Qt::BottomDockWidgetArea, true},
                          {32773, "变量监视窗口", Qt::BottomDockWidgetArea, false}};
    for (const Pane& p : panes) {
        QDockWidget* dock = frame->Pane(p.id);
        ASSERT_NE(dock, nullptr) << p.id;
        // One number serves three purposes: it finds the pane, names the dock widget and
        // identifies the command that toggles it.
        EXPECT_EQ(dock->objectName(), QString::number(p.id));
        EXPECT_EQ(ToGbk(dock->windowTitle()).value(), p.title);
        EXPECT_EQ(frame->dockWidgetArea(dock), p.side);
        EXPECT_EQ(dock->isVisible(), p.shown) << p.id;
        QAction* toggle = frame->Binder().Action(p.id);
        // The check mark is brought up to date by this call, so it has to come before isChecked is
        // read.
        frame->UpdateCommands();
        EXPECT_TRUE(toggle->isCheckable());
        EXPECT_EQ(toggle->isChecked(), p.shown);
    }
    // The watch pane starts hidden, so one dispatch of its toggle must show it; the check mark is
    // compared after the next update.
    EXPECT_TRUE(frame->Router().Dispatch(32773));
    EXPECT_TRUE(frame->Pane(32773)->isVisible());
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Binder().Action(32773)->isChecked());
    EXPECT_EQ(frame->GetOutputPane(0), frame->OutputBar());
    EXPECT_NE(frame->GetOutputPane(1), frame->GetOutputPane(2));
}

TEST_F(MainFrameTest, ActionStatesFollowTheRules) {
    PollEventLoop loop;
    // The steps add up: none is undone, so at step 4 the project is open, a context exists, the
    // system is online and the program is downloaded. The order matters too, because step 2
    // creates the context that steps 3, 5 and 7 write to.
    std::vector<std::function<void()>> states = {
        [&] {},
        [&] { project.open = true; },
        [&] { g_pServiceContext = new CServiceContext(loop); },
        [&] { g_pServiceContext->m_nOnline = 1; },
        [&] { frame->m_nDownloaded = 1; },
        [&] { g_pServiceContext->m_nRunState = 1; },
        [&] { frame->m_nBusy = 1; },
        [&] { g_pServiceContext->m_nMonitoring = 1; },
    };
    for (size_t step = 0; step < states.size(); ++step) {
        states[step]();
        frame->UpdateCommands();
        const UiState s = frame->CurrentState();
        for (const auto& [id, action] : frame->Binder().Actions()) {
            // Commands without an enabling rule have nothing to be compared with here. For the
            // others the expected value comes from the rule function itself, so this proves that
            // the actions follow the rules, not that the rules are right.
            if (HasEnablingRule(id)) {
                EXPECT_EQ(action->isEnabled(), IsCommandEnabled(id, s)) << "step " << step << " id " << id;
            }
        }
    }
}

TEST_F(MainFrameTest, ProjectCommandsGoToTheProjectDocumentOnlyWhenItMayTakeThem) {
    // With no project open the command is refused, and the final comparison shows that its id did
    // not reach the project document either.
    EXPECT_FALSE(frame->Router().Dispatch(cmd::kNewFunction));
    project.open = true;
    EXPECT_TRUE(frame->Router().Dispatch(cmd::kNewFunction));
    EXPECT_TRUE(frame->Router().Dispatch(cmd::kSaveProjectAs));
    // Busy refuses the command although the project is still open, so the list below ends with the
    // save-as id.
    frame->m_nBusy = 1;
    EXPECT_FALSE(frame->Router().Dispatch(cmd::kImportFunction));
    EXPECT_EQ(project.commands, (std::vector<int>{cmd::kNewFunction, cmd::kSaveProjectAs}));
}

TEST_F(MainFrameTest, EditorChildrenSwitchTheirToolbarsAndBringTheProjectMenu) {
    // A plain widget is enough, because the toolbars and the menu follow the view kind given to
    // AddChild and not the type of the widget.
    CChildFrame* fbd = frame->AddChild(new QWidget, static_cast<int>(EditorViewKind::kFbd));
    QApplication::processEvents();
    // The events are processed after each activation, so that the frame has reacted to the change
    // before the toolbars are looked at.
    frame->MdiArea()->setActiveSubWindow(fbd);
    QApplication::processEvents();
    EXPECT_TRUE(frame->ToolBar(162)->isVisible());
    EXPECT_EQ(frame->menuBar()->actions().size(), 8);
    EXPECT_TRUE(fbd->isMaximized());
    CChildFrame* ladder = frame->AddChild(new QWidget, static_cast<int>(EditorViewKind::kLadder));
    frame->MdiArea()->setActiveSubWindow(ladder);
    QApplication::processEvents();
    EXPECT_FALSE(frame->ToolBar(162)->isVisible());
    EXPECT_TRUE(frame->ToolBar(163)->isVisible());
    CChildFrame* text = frame->AddChild(new QWidget, static_cast<int>(EditorViewKind::kText));
    frame->MdiArea()->setActiveSubWindow(text);
    QApplication::processEvents();
    EXPECT_FALSE(frame->ToolBar(162)->isVisible());
    EXPECT_FALSE(frame->ToolBar(163)->isVisible());
    // Closing the active FBD editor takes its toolbar along.
    frame->MdiArea()->setActiveSubWindow(fbd);
    QApplication::processEvents();
    EXPECT_TRUE(frame->ToolBar(162)->isVisible());
    // The window is destroyed outright and not closed, so the frame must cope with an active child
    // that vanishes.
    delete fbd;
    QApplication::processEvents();
    // This holds whichever remaining window becomes active, because neither the ladder nor the
    // text editor uses bar 162.
    EXPECT_FALSE(frame->ToolBar(162)->isVisible());
    frame->MdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    // With the last editor window gone the small menu comes back; five titles are those of the
    // menu without a project.
    EXPECT_EQ(frame->menuBar()->actions().size(), 5);
}

TEST_F(MainFrameTest, CloseRulesBusyOnlineAndCancelKeepTheTimer) {
    PollEventLoop loop;
    g_pServiceContext = new CServiceContext(loop);
    // Online and busy are both set for the first attempt. One box appears for each attempt, and
    // busy is reported first; the online box comes only once busy is cleared.
    g_pServiceContext->m_nOnline = 1;
    frame->m_nBusy = 1;
    EXPECT_FALSE(frame->close());
    frame->m_nBusy = 0;
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(boxes.TitlesAndTexts(), (std::vector<std::string>{"警告|现在有工作还没有完成，请稍后再关闭！",
                                                     "警告|现在正处于在线运行状态，请先关闭在线!"}));
    g_pServiceContext->m_nOnline = 0;
    allowClose = false;  // Cancel on a save prompt
    EXPECT_FALSE(frame->close());
    // A cancelled close leaves the frame in use, so its timer must still run. It may stop only
    // when the close goes through, as checked further down.
    EXPECT_TRUE(frame->TimerRunning());
    allowClose = true;
    project.open = true;
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(frame->TimerRunning());
    EXPECT_FALSE(project.open);  // the project closes with the frame
}

TEST_F(MainFrameTest, TheRecentListOpensProjectsAndDropsOnesThatAreGone) {
    // Declared before the frame that gets its address, so it is destroyed after it. The fixture's
    // own frame was given no recent list, which is why a second frame is needed.
    CRecentFileList recent(settings);
    MainFrameSeams seams;
    seams.projectDocument = &project;
    seams.boxes = &boxes;
    seams.settings = &settings;
    seams.recentFiles = &recent;
    CMainFrame withList(std::move(seams));
    ASSERT_TRUE(withList.Create());
    // The extension is in upper case on purpose: the file must still be recognised as a project
    // when it is opened from the list.
    const std::string present = (folder.Path() / "Here.QVP").string();
    std::ofstream(present) << "QV";
    const std::string gone = (folder.Path() / "Gone.qvp").string();
    EXPECT_TRUE(recent.Add(present));
    EXPECT_TRUE(recent.Add(gone));  // first
    withList.UpdateCommands();
    // The newest entry comes first, so the missing file is entry one and the existing one entry
    // two. The id two above the first would be a third entry and is disabled.
    EXPECT_TRUE(withList.Router().Query(cmd::kRecentFile1 + 1).enabled);
    EXPECT_FALSE(withList.Router().Query(cmd::kRecentFile1 + 2).enabled);

    // Dispatch reports that the command was handled, not that the project opened. The entry is
    // dropped, so the existing file moves up and the same id means that file in the next dispatch.
    EXPECT_TRUE(withList.Router().Dispatch(cmd::kRecentFile1));  // the one that is gone
    EXPECT_FALSE(project.open);
    EXPECT_EQ(recent.Entries(), std::vector<std::string>{present});

    EXPECT_TRUE(withList.Router().Dispatch(cmd::kRecentFile1));
    EXPECT_TRUE(project.open);  // a project file in upper case opens as a project
    EXPECT_EQ(recent.Entries(), std::vector<std::string>{present});
}

TEST_F(MainFrameTest, CommandsReachTheActiveEditorsViewDocumentAndFrameFirst) {
    // The child window is given the addresses of these two locals, so it has to be closed before
    // the test returns; closeAllSubWindows below does that.
    CCommandTarget view, document;
    std::vector<std::string> ran;
    CommandHandler cut;
    cut.run = [&] { ran.push_back("view cut"); };
    view.SetHandler(cmd::kEditCut, cut);
    CommandHandler save;
    save.run = [&] { ran.push_back("document save"); };
    document.SetHandler(cmd::kSaveDocument, save);
    EXPECT_FALSE(frame->Router().Query(cmd::kEditCut).enabled);  // no editor: no handler

    CChildFrame* child = frame->AddChild(new QWidget, static_cast<int>(EditorViewKind::kText));
    child->SetViewTarget(&view);
    child->SetDocumentTarget(&document);
    CommandHandler close;
    close.run = [&] { ran.push_back("child close"); };
    child->FrameTarget().SetHandler(cmd::kCloseWindow, close);
    // The new window may already be active. Going through none makes the next call a real change
    // of window, so the router picks up the targets that were set after AddChild.
    frame->MdiArea()->setActiveSubWindow(nullptr);
    frame->MdiArea()->setActiveSubWindow(child);
    QApplication::processEvents();
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Binder().Action(cmd::kEditCut)->isEnabled());
    EXPECT_TRUE(frame->Router().Dispatch(cmd::kEditCut));
    EXPECT_TRUE(frame->Router().Dispatch(cmd::kSaveDocument));  // the document's, before the frame's rule
    EXPECT_TRUE(frame->Router().Dispatch(cmd::kCloseWindow));
    // Each command ran once, at the target that has the handler: the view, the document or the
    // window itself.
    EXPECT_EQ(ran, (std::vector<std::string>{"view cut", "document save", "child close"}));

    frame->MdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    // Handled says whether some target knows the command at all, and enabled whether it may run
    // now. With the editor closed its handlers must be out of reach, and the router must hold no
    // pointer to the old window.
    EXPECT_FALSE(frame->Router().Query(cmd::kEditCut).handled);
    EXPECT_EQ(frame->Router().Target(CCommandRouter::kChildFrame), nullptr);
}

TEST_F(MainFrameTest, TheWindowMenuListsTheEditorWindows) {
    CChildFrame* a = frame->AddChild(new QWidget, static_cast<int>(EditorViewKind::kText));
    a->setWindowTitle(QStringLiteral("Heater_PD.st"));
    CChildFrame* b = frame->AddChild(new QWidget, static_cast<int>(EditorViewKind::kText));
    b->setWindowTitle(QStringLiteral("Blink_PD.st"));
    frame->MdiArea()->setActiveSubWindow(b);
    QApplication::processEvents();
    QMenu* window = nullptr;
    // The menu is searched by title because its position varies: index 3 in the small menu bar and
    // 6 in the project one.
    for (QAction* top : frame->menuBar()->actions())
        if (ToGbk(top->text()).value_or("") == "窗口(&W)") window = top->menu();
    ASSERT_NE(window, nullptr);
    // The list of windows is filled in when the menu is about to open, so the signal is sent by
    // hand and no popup is needed.
    emit window->aboutToShow();
    emit window->aboutToShow();  // the list is made afresh, not added twice
    std::vector<std::string> items = Items(window);
    // Nine are the six fixed entries including their separator, one more separator and the two
    // windows. The window entries carry no command id, so they read as 0 in the texts below.
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[6], "-");
    EXPECT_EQ(items[7], "0 &1 Heater_PD.st");
    EXPECT_EQ(items[8], "0 &2 Blink_PD.st");
    EXPECT_TRUE(window->actions()[8]->isChecked());
    // Choosing an entry activates its window; the other one was active before, as its check mark
    // showed.
    window->actions()[7]->trigger();
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), a);
    frame->MdiArea()->closeAllSubWindows();
}

TEST(MainFrameOpenProjectTest, StartsInTheRememberedFolderAndStoresTheChosenOne) {
    test::OffscreenApp();
    test::TempFolder folder("plc-wb-open");
    CStudioSettings settings(folder.Path() / "config" / "Pelago" / "Pelago.ini");
    CRecentFileList recent(settings);
    test::RecordingMessageBoxService boxes;
    FakeProject project;
    std::vector<std::string> startFolders;
    std::string choice;
    MainFrameSeams seams;
    seams.projectDocument = &project;
    seams.boxes = &boxes;
    seams.settings = &settings;
    seams.recentFiles = &recent;
    seams.programDir = folder.Path() / "bin";
    // Takes the place of the file dialog: it notes the folder the dialog would start in and
    // returns whatever choice holds at that moment. While choice is empty this means Cancel.
    seams.chooseProjectFile = [&](const std::string& start) {
        startFolders.push_back(start);
        return choice;
    };
    CMainFrame frame(std::move(seams));
    ASSERT_TRUE(frame.Create());
    PollEventLoop loop;
    // There is no fixture here, so the test itself deletes this context at its end.
    g_pServiceContext = new CServiceContext(loop);

    // Cancelled: nothing opens, nothing is stored.
    EXPECT_TRUE(frame.Router().Dispatch(cmd::kOpenProject));
    // With nothing stored yet, the start folder is Project under the program folder, with a slash
    // at the end.
    EXPECT_EQ(startFolders, std::vector<std::string>{(folder.Path() / "bin" / "Project").string() + "/"});
    EXPECT_FALSE(project.open);
    EXPECT_FALSE(settings.Read(kSysConfigKey, "PrevProjectPath", 260));

    const auto projects = folder.Path() / "projects" / "Sample";
    std::filesystem::create_directories(projects);
    choice = (projects / "Sample.qvp").string();
    std::ofstream(choice) << "QV";
    EXPECT_TRUE(frame.Router().Dispatch(cmd::kOpenProject));
    EXPECT_TRUE(project.open);
    // The folder of the chosen file is stored, not the file, and with the closing slash that the
    // next start folder is expected to have.
    EXPECT_EQ(settings.Read(kSysConfigKey, "PrevProjectPath", 260).value_or(""), projects.string() + "/");
    EXPECT_EQ(recent.Entries(), std::vector<std::string>{choice});

    // The choice still names the same file, so the project opens again; what matters is that the
    // dialog now starts in the stored folder.
    project.open = false;
    EXPECT_TRUE(frame.Router().Dispatch(cmd::kOpenProject));
    EXPECT_EQ(startFolders.back(), projects.string() + "/");
    EXPECT_TRUE(boxes.asked.empty());

    // Settings that cannot be opened: the box, and no dialog.
    std::filesystem::remove_all(folder.Path() / "config");
    // A plain file where the settings need a folder makes opening them fail whatever rights the
    // test runs with.
    std::ofstream(folder.Path() / "config") << "in the way";
    project.open = false;
    EXPECT_TRUE(frame.Router().Dispatch(cmd::kOpenProject));
    EXPECT_EQ(boxes.TitlesAndTexts(), std::vector<std::string>{"错误|写注册表失败，请稍候重试！"});
    // Three calls came from the cancelled, the first and the repeated opening. The failed one adds
    // none, so the settings are tried before the dialog is shown.
    EXPECT_EQ(startFolders.size(), 3u);
    EXPECT_FALSE(project.open);
    delete g_pServiceContext;
    g_pServiceContext = nullptr;
}

TEST_F(MainFrameTest, AFailedSystemLibraryCheckFailsTheFrame) {
    // The fixture's frame passed this check already, so the flag is cleared afterwards and a
    // second frame is created to meet the failure.
    project.libraryOk = false;
    MainFrameSeams seams;
    seams.projectDocument = &project;
    seams.boxes = &boxes;
    seams.settings = &settings;
    CMainFrame failing(std::move(seams));
    EXPECT_FALSE(failing.Create());
}

// Works on the output bar alone, without a frame. The bar is shown with a fixed size and the text
// has the focus, so that simulated keys and the geometry check meet a real layout.
class OutputBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar.resize(400, 150);
        bar.show();
        bar.TextWindow()->setFocus();
    }
    QString Shown() { return bar.TextWindow()->toPlainText(); }
    // Members are constructed in the order of their declaration, and a Qt widget needs an existing
    // application object, so this reference must stay above the bar.
    QApplication& app = test::OffscreenApp();  // before the bar
    COutputBar bar;
};

TEST_F(OutputBarTest, NothingButTheArrowsReachesTheText) {
    bar.AppendText(0, "first line\nsecond\n");
    const QString before = Shown();
    QPlainTextEdit* edit = bar.TextWindow();
    QTest::keyClicks(edit, "typed");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(edit->viewport(), Qt::RightButton);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(edit->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(edit->acceptDrops());

    QTextCursor c = edit->textCursor();
    // Appending leaves the caret at the end, so it is set to the start first. Right then gives
    // position 1, Down goes to the second line, Up returns to position 1 and Left to 0.
    c.setPosition(0);
    edit->setTextCursor(c);
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(edit->textCursor().position(), 1);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->textCursor().blockNumber(), 1);
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(edit->textCursor().position(), 0);
}

TEST_F(OutputBarTest, TheStripSelectsTabsAndLiesBelowTheText) {
    bar.AppendText(3, "error 58\n");
    // The selection is tested both ways: a click on the strip must change the model and the text,
    // and SelectTab must move the strip.
    bar.TabStrip()->setCurrentIndex(3);
    EXPECT_EQ(Shown(), QStringLiteral("error 58\n"));
    EXPECT_EQ(bar.Model().ShownTab(), 3);
    bar.SelectTab(2);
    EXPECT_EQ(bar.TabStrip()->currentIndex(), 2);
    EXPECT_GE(bar.TabStrip()->geometry().top(), bar.TextWindow()->geometry().bottom());
    std::vector<std::string> titles;
    for (int i = 0; i < 4; ++i) titles.push_back(ToGbk(bar.TabStrip()->tabText(i)).value());
    EXPECT_EQ(titles, (std::vector<std::string>{"编译", "调试", "信息", "错误"}));
}

TEST_F(OutputBarTest, TheWindowShowsWhatTheModelSaysBetweenTurnsOfTheEventLoop) {
    bar.AppendText(0, "old\n");
    bar.ClearAll();
    EXPECT_EQ(Shown(), QStringLiteral("old\n"));  // kept until the next append
    bar.AppendText(0, "new\n");
    bar.AppendText(0, "more\n");
    bar.AppendText(1, "elsewhere\n");
    // No events have been processed yet, so text appended to the shown tab must be visible at
    // once. The append to tab 1 must not appear here.
    EXPECT_EQ(Shown(), QStringLiteral("new\nmore\n"));
    // The tab changes before the event loop has had a turn. The line must not turn up in the other
    // tab, nor be missing when tab 0 is shown again.
    bar.AppendText(0, "pending\n");
    bar.SelectTab(1);
    QApplication::processEvents();
    EXPECT_EQ(Shown(), QStringLiteral("elsewhere\n"));
    EXPECT_EQ(bar.TextWindow()->textCursor().position(), 0);  // shown from the top
    bar.SelectTab(0);
    EXPECT_EQ(Shown(), QStringLiteral("new\nmore\npending\n"));
}

TEST_F(OutputBarTest, WorkerAppendsArriveWholeAndInOrder) {
    bar.SelectTab(2);
    std::thread worker([this] {
        // The worker writes through the sink and does not touch the bar, because Qt widgets may be
        // used only from the thread of the user interface.
        for (int i = 0; i < 1000; ++i) bar.Sink().Append(2, "line " + std::to_string(i) + "\n");
    });
    // After the join no more text can arrive, so a single round of events has to bring all
    // thousand lines to the window.
    worker.join();
    QApplication::processEvents();
    std::string expected;
    // The model keeps a carriage return before each line feed although the worker sent line feeds
    // alone. The window shows plain line feeds, so the returns are removed before that comparison.
    for (int i = 0; i < 1000; ++i) expected += "line " + std::to_string(i) + "\r\n";
    EXPECT_EQ(bar.Model().Text(2), expected);
    QString shown = QString::fromLatin1(expected.c_str());
    shown.remove(QLatin1Char('\r'));
    EXPECT_EQ(Shown(), shown);
    // The caret stands after the last line, in view.
    EXPECT_TRUE(bar.TextWindow()->textCursor().atEnd());
    // Blocks count from 0 and each line ends in a line feed, so blocks 0 to 999 hold the lines and
    // the caret stands in the empty block 1000.
    EXPECT_EQ(bar.TextWindow()->textCursor().blockNumber(), 1000);
}

// A view that takes one command of its own, enabled while its flag says so.
class CommandView : public QWidget, public IEditorCommands {
public:
    std::vector<int> CommandIds() const override { return {cmd::kEditCut}; }
    bool IsCommandEnabled(int) const override { return enabled; }
    void RunCommand(int id) override { ran.push_back(id); }
    bool enabled = true;
    std::vector<int> ran;
};

TEST_F(MainFrameTest, AnEditorWindowPerDocumentWhoseViewCommandsComeFirst) {
    CILandSTEditDoc doc;
    doc.SetTitle("Heater.st");
    // Without a maker for the kind no window can be opened, and the caller gets null.
    EXPECT_EQ(frame->OpenEditorWindow(doc, static_cast<int>(EditorViewKind::kText)), nullptr);  // no maker yet
    int made = 0;
    CommandView* view = nullptr;
    // The counter shows how often a view is made: a second open of the same document must find the
    // existing window and not call this again.
    frame->SetEditorViewMaker(static_cast<int>(EditorViewKind::kText), [&](CPouDoc& d) -> QWidget* {
        EXPECT_EQ(&d, &doc);
        ++made;
        return view = new CommandView;
    });
    CChildFrame* child = frame->OpenEditorWindow(doc, static_cast<int>(EditorViewKind::kText));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Document(), &doc);
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Heater.st"));
    // The pane's picture of a structured-text program, not the toolkit's.
    const std::vector<QIcon> images = CWkspTreeView::LoadImageStrip();
    // Asserted before index 10 is read, so a short picture strip fails the test and does not read
    // past its end.
    ASSERT_GT(images.size(), 10u);
    EXPECT_EQ(child->windowIcon().pixmap(16).toImage(), images[10].pixmap(16).toImage());
    EXPECT_EQ(frame->FindEditorWindow(doc), child);
    // The second open brings the same window forward.
    EXPECT_EQ(frame->OpenEditorWindow(doc, static_cast<int>(EditorViewKind::kText)), child);
    EXPECT_EQ(made, 1);
    frame->MdiArea()->setActiveSubWindow(nullptr);
    frame->MdiArea()->setActiveSubWindow(child);
    QApplication::processEvents();
    EXPECT_TRUE(frame->Router().Dispatch(cmd::kEditCut));
    EXPECT_EQ(view->ran, std::vector<int>{cmd::kEditCut});
    view->enabled = false;
    // The view is asked at the time of the query, so the changed flag counts without an
    // UpdateCommands. The refused dispatch must not reach RunCommand, which the unchanged size
    // confirms.
    EXPECT_FALSE(frame->Router().Query(cmd::kEditCut).enabled);
    EXPECT_FALSE(frame->Router().Dispatch(cmd::kEditCut));
    EXPECT_EQ(view->ran.size(), 1u);
    frame->MdiArea()->closeAllSubWindows();
    // Qt holds deferred deletions back until control returns to an event loop, and none is running
    // here. They are sent by hand so that the closed window is really gone before the lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->FindEditorWindow(doc), nullptr);
}


// An application over a program folder of the test's own, its boxes recorded.
class StudioAppTest : public ::testing::Test {
protected:
    void SetUp() override { test::OffscreenApp(); }
    // A file of this name in the library folder, even with a single word in it, is enough for
    // start-up to succeed. A test that leaves this call out gets the missing-library failure.
    void AddLibrary() {
        std::filesystem::create_directories(folder.Path() / "library");
        std::ofstream(folder.Path() / "library" / "stStdLib.lib") << "FUNCTION";
    }
    // The boxes are passed by address, so each test declares them before the application. The
    // settings file lies in the fixture's folder and is therefore shared by all applications of
    // one test.
    StudioAppSetup Setup(test::RecordingMessageBoxService& boxes) const {
        StudioAppSetup setup;
        setup.programDir = folder.Path();
        setup.settingsFile = folder.Path() / "Pelago.ini";
        setup.boxes = &boxes;
        return setup;
    }
    test::TempFolder folder{"plc-wb-app"};
};

TEST_F(StudioAppTest, AMissingSystemLibraryGivesTheBoxAndANonZeroExitWithoutAWindow) {
    test::RecordingMessageBoxService boxes;
    CStudioApp app(Setup(boxes));
    EXPECT_FALSE(app.InitInstance(""));
    EXPECT_EQ(app.ExitCode(), 1);
    EXPECT_EQ(app.MainFrame(), nullptr);
    // A failed start must leave no global context behind, or the next test would begin with it.
    EXPECT_EQ(g_pServiceContext, nullptr);
    EXPECT_EQ(boxes.TitlesAndTexts(), std::vector<std::string>{"系统错误|装载系统库失败！"});
}

TEST_F(StudioAppTest, ProjectFilesGoToTheProjectDocumentAndOtherFilesToTheirTemplates) {
    AddLibrary();
    test::RecordingMessageBoxService boxes;
    CStudioApp app(Setup(boxes));
    ASSERT_TRUE(app.InitInstance(""));
    const std::string gone = (folder.Path() / "Gone.QVP").string();
    app.RecentFiles().Add(gone);
    EXPECT_FALSE(app.OpenDocumentFile(gone));
    // The project document's own box; the entry leaves the list.
    EXPECT_EQ(boxes.TitlesAndTexts(), std::vector<std::string>{"系统错误|没有找到工程文件:" + gone + "。"});
    EXPECT_TRUE(app.RecentFiles().Entries().empty());
    EXPECT_FALSE(app.MainFrame()->GetProjectDoc()->IsProjectOpen());
    EXPECT_FALSE(app.MainFrame()->ProjectMenuShown());
    // A text file goes to its template, whose document reports a missing file.
    boxes.asked.clear();
    const std::string heater = (folder.Path() / "Heater.st").string();
    EXPECT_FALSE(app.OpenDocumentFile(heater));
    EXPECT_EQ(boxes.TitlesAndTexts(), std::vector<std::string>{"错误|打开文件失败：" + heater});
    // A file that is there opens (in the text view's editor window); so does
    // it a second time, as the same document.
    std::ofstream(heater) << "x := 1;\r\n";
    EXPECT_TRUE(app.OpenDocumentFile(heater));
    EXPECT_TRUE(app.OpenDocumentFile(heater));
    // Two successful opens leave one document, so the second found the one already open by its
    // path.
    EXPECT_EQ(app.Documents().Documents().size(), 1u);
    EXPECT_NE(dynamic_cast<CILandSTEditDoc*>(app.Documents().Documents().front().get()), nullptr);
    // The recent list takes project files; a text file is passed over without an error, and the
    // list stays empty.
    app.AddToRecentFileList((folder.Path() / "Heater.st").string());
    EXPECT_TRUE(app.RecentFiles().Entries().empty());
    app.ExitInstance();
}

TEST_F(StudioAppTest, StartsByTheCommandLine) {
    AddLibrary();
    struct Case {
        const char* line;
        bool runs;
        bool window;
    };
    // The fields are the result of InitInstance and whether a frame is visible. Switches are
    // accepted with a slash or a dash and in any case, but "/RegServer x" has text after the
    // switch and starts normally, as does a path that begins with a slash. The row order matters:
    // unregistering comes after registering, and the last row must not register again.
    const Case cases[] = {{"", true, true},
                          {"/home/x/Sample.qvp", true, true},
                          {"/Embedding", true, false},
                          {"-Automation", true, false},
                          {"-regserver", false, false},
                          {"/UNREGSERVER", false, false},
                          {"/RegServer x", true, true}};
    for (const Case& c : cases) {
        test::RecordingMessageBoxService boxes;
        CStudioApp app(Setup(boxes));
        EXPECT_EQ(app.InitInstance(c.line), c.runs) << c.line;
        EXPECT_EQ(app.ExitCode(), 0) << c.line;
        EXPECT_EQ(app.MainFrame() && app.MainFrame()->isVisible(), c.window) << c.line;
        // The context exists just in the cases with a window; the automation starts run without
        // either.
        EXPECT_EQ(g_pServiceContext != nullptr, c.window) << c.line;
        if (app.MainFrame()) {
            // The path on the command line is not opened at start: no project is open, and no box
            // complains about the file.
            EXPECT_FALSE(app.MainFrame()->GetProjectDoc()->IsProjectOpen()) << c.line;
        }
        EXPECT_TRUE(boxes.asked.empty()) << c.line;
        app.ExitInstance();
    }
    CStudioSettings settings(folder.Path() / "Pelago.ini");
    EXPECT_FALSE(settings.Read("AppID\\Pelago.EXE", "AppID", 260));  // unregistered last
}

TEST_F(StudioAppTest, AnFbdFileOpensInTheFbdViewWhoseAddBlockIsTheLibrariesDialog) {
    AddLibrary();
    test::RecordingMessageBoxService boxes;
    CStudioApp app(Setup(boxes));
    ASSERT_TRUE(app.InitInstance(""));
    const std::string path = (folder.Path() / "Main.fbd").string();
    {
        // An empty document writes a file in the right format, and the braces end its life before
        // the application opens that file.
        CFBDDoc empty;
        ASSERT_TRUE(empty.OnSaveDocument(path));
    }
    ASSERT_TRUE(app.OpenDocumentFile(path));
    auto* child = dynamic_cast<CChildFrame*>(app.MainFrame()->findChild<CChildFrame*>());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->ViewKind(), EditorViewKind::kFbd);
    auto* view = qobject_cast<CFBDViewWidget*>(child->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_NE(child->ViewTarget(), nullptr);
    // The online flags are the context's: editing is allowed offline, not
    // while the runtime runs.
    ASSERT_NE(g_pServiceContext, nullptr);
    EXPECT_TRUE(view->IsCommandEnabled(cmd::kInsertBlock));
    // The view reads the state of the global context directly, so the flag works at once. It is
    // set back below because the insert command is needed next.
    g_pServiceContext->m_nRunState = 1;
    EXPECT_FALSE(view->IsCommandEnabled(cmd::kInsertBlock));
    g_pServiceContext->m_nRunState = 0;
    // Inserting a block shows the libraries' add-block dialog; cancelled, it adds nothing.
    bool libraryDialog = false;
    // The dialog blocks RunCommand until it is closed, so the timer is set beforehand and fires
    // inside the dialog's own event loop. Any other dialog is rejected as well, so the test ends
    // and fails on the flag instead of hanging.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        libraryDialog = qobject_cast<CAddBlockDlg*>(modal) != nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    view->RunCommand(cmd::kInsertBlock);
    EXPECT_TRUE(libraryDialog);
    EXPECT_TRUE(view->View().GetDocument().GetElements().empty());
    app.ExitInstance();
}

}  // namespace
}  // namespace plc
