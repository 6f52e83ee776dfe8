// Pelago's window over the project model: the sample project opens into the
// project pane's tree and the worksheet, the tree's edits follow the service
// context's lock, the new-project dialog's answers make the project, a
// double-click opens an editor window, a document closes with its last
// window (after the save prompt), the splash greets an ordinary start, and
// the target-node and toolbar dialogs come from their commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "support/RecordingMessageBoxService.h"
#include "editors/text/PouDoc.h"
#include "qtsupport/QtGbk.h"
#include "support/FakeWorkspaceDialogs.h"
#include "support/OffscreenApp.h"
#include "support/TempFolder.h"
#include "tools/samplewriter/SampleWriter.h"
#include "workbench/ProjectDocument.h"
#include "workbench/ServiceContext.h"
#include "workbench/app/StudioApp.h"
#include "workbench/commands/CommandIds.h"
#include "workbench/ui/ChildFrame.h"
#include "workbench/ui/CommandBinder.h"
#include "workbench/ui/EditListCtrl.h"
#include "workbench/ui/MainFrame.h"
#include "workbench/ui/SplashWnd.h"
#include "workbench/ui/ValueBar.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/ui/ProjectTreeModel.h"
#include "workspace/ui/WkspTreeView.h"

namespace plc {
namespace {

namespace fs = std::filesystem;

// An editor view that only attaches itself to its document.
class StubView : public QWidget, public IDocumentView {
public:
    explicit StubView(CPouDoc& doc) : m_pDoc(&doc) { doc.AddView(this); }
    ~StubView() override {
        if (m_pDoc) m_pDoc->RemoveView(this);
    }
    void OnDocumentClosing() override { m_pDoc = nullptr; }

private:
    CPouDoc* m_pDoc;
};

class ProjectWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::OffscreenApp();
        fs::create_directories(programDir / "library");
        fs::copy_file(fs::path(PLC_SOURCE_DIR) / "resources" / "library" / "stStdLib.lib",
                      programDir / "library" / "stStdLib.lib");
        std::string error;
        auto written = sample::WriteSampleProject((folder.Path() / "projects").string(),
                                                  std::string(PLC_SOURCE_DIR) + "/examples", programDir.string(), &error);
        ASSERT_TRUE(written) << error;
        sampleFile = *written;
    }
    void TearDown() override {
        if (app) app->ExitInstance();
        app.reset();
    }
    void Start(bool splash = false, const std::string& commandLine = "") {
        StudioAppSetup setup;
        setup.programDir = programDir;
        setup.settingsFile = folder.Path() / "Pelago.ini";
        setup.boxes = &boxes;
        setup.dialogs = &dialogs;
        setup.splash = splash;
        app = std::make_unique<CStudioApp>(setup);
        ASSERT_TRUE(app->InitInstance(commandLine));
    }
    CMainFrame& Frame() { return *app->MainFrame(); }
    CWkspTreeDoc& Tree() { return *Frame().GetProjectDoc()->TreeDocument(); }
    // The text of a worksheet row's column by the row's variable name; "?" when missing.
    std::string SheetCell(const std::string& name, int column) {
        CValueList& list = Frame().Worksheet()->List();
        for (int row = 0; row < list.RowCount(); ++row)
            if (list.CellText(row, 0) == name) return list.CellText(row, column);
        return "?";
    }
    void UseStubViews() {
        Frame().SetEditorViewMaker(static_cast<int>(EditorViewKind::kText),
                                   [](CPouDoc& doc) -> QWidget* { return new StubView(doc); });
    }
    std::string ProjectPath(const char* file) { return (fs::path(sampleFile).parent_path() / file).string(); }

    test::TempFolder folder{"plc-wb-project"};
    fs::path programDir = folder.Path() / "bin";
    std::string sampleFile;
    test::RecordingMessageBoxService boxes;
    test::FakeWorkspaceDialogs dialogs;
    std::unique_ptr<CStudioApp> app;
};

TEST_F(ProjectWindowTest, TheSampleOpensIntoTheTreeAndTheWorksheetWithItsOwners) {
    Start();
    ASSERT_NE(Frame().TreeView(), nullptr);
    EXPECT_EQ(Frame().TreeView()->model()->rowCount(), 0);
    ASSERT_TRUE(app->OpenDocumentFile(sampleFile));
    EXPECT_TRUE(boxes.asked.empty());
    CProjectTreeModel* model = Frame().TreeView()->TreeModel();
    model->Flush();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_NE(ToGbk(model->index(0, 0).data().toString()).value_or("").find("Sample"), std::string::npos);
    HTREEITEM heater = Tree().FindNodeByName(kNoItem, "Heater", NODE_PROGRAM);
    ASSERT_NE(heater, kNoItem);
    EXPECT_TRUE(model->IndexOf(heater).isValid());
    // The worksheet: each variable with its program, the globals with theirs.
    EXPECT_EQ(SheetCell("setPoint", 1), "Heater");
    EXPECT_EQ(SheetCell("setPoint", 3), "REAL");
    EXPECT_EQ(SheetCell("ticks", 1), "Blink");
    EXPECT_EQ(SheetCell("Temperature", 1), "全局变量");
    // Closing the project empties it.
    ASSERT_TRUE(Frame().Router().Dispatch(cmd::kCloseProject));
    EXPECT_EQ(Frame().Worksheet()->List().RowCount(), 0);
}

TEST_F(ProjectWindowTest, TreeEditsFollowTheServiceContextAndTheBusyFlag) {
    Start();
    ASSERT_TRUE(app->OpenDocumentFile(sampleFile));
    IProjectDocument& project = *Frame().GetProjectDoc();
    const struct {
        const char* what;
        std::function<void()> set;
        bool locked;
    } rows[] = {
        {"stopped", [] {}, false},
        {"running", [] { g_pServiceContext->m_nRunState = 1; }, true},
        {"paused", [] { g_pServiceContext->m_nRunState = 2; }, true},
        {"debugging", [] { g_pServiceContext->m_nDebugState = 1; }, true},
        {"monitoring", [] { g_pServiceContext->m_nMonitoring = 1; }, true},
        {"compiling", [] { g_pServiceContext->m_nCompiling = 1; }, true},
        {"downloading", [this] { Frame().m_nBusy = 1; }, true},
    };
    for (const auto& r : rows) {
        CServiceContext& c = *g_pServiceContext;
        c.m_nRunState = c.m_nDebugState = c.m_nMonitoring = c.m_nCompiling = 0;
        Frame().m_nBusy = 0;
        r.set();
        dialogs.insertPouKinds.clear();
        EXPECT_EQ(Tree().IsTreeLocked(), r.locked) << r.what;
        // A command sent by id asks for the new function only when unlocked.
        EXPECT_TRUE(project.OnProjectCommand(cmd::kNewFunction)) << r.what;
        EXPECT_EQ(dialogs.insertPouKinds, r.locked ? std::vector<int>{} : std::vector<int>{3}) << r.what;
    }
    // The menu's insert commands reach the tree through the frame.
    g_pServiceContext->m_nCompiling = 0;
    Frame().m_nBusy = 0;
    dialogs.insertPouKinds.clear();
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().Router().Dispatch(cmd::kNewDataType));
    EXPECT_EQ(dialogs.insertPouKinds, std::vector<int>{0});
}

TEST_F(ProjectWindowTest, NewProjectTakesTheDialogsAnswers) {
    Start();
    const std::string base = (folder.Path() / "made").string() + "/";
    fs::create_directories(base);
    dialogs.newProjectAnswers.push_back(NewProjectChoice{base, "Fresh"});
    ASSERT_TRUE(Frame().Router().Dispatch(cmd::kNewProject));
    ASSERT_TRUE(Frame().GetProjectDoc()->IsProjectOpen());
    EXPECT_EQ(Frame().GetProjectDoc()->GetProjectName(), "Fresh");
    EXPECT_TRUE(fs::is_regular_file(base + "Fresh/Fresh.qvp"));
    EXPECT_TRUE(Frame().ProjectMenuShown());
    Frame().TreeView()->TreeModel()->Flush();
    EXPECT_EQ(Frame().TreeView()->model()->rowCount(), 1);
}

TEST_F(ProjectWindowTest, ADoubleClickOnAProgramBodyOpensItsEditorWindow) {
    Start();
    UseStubViews();
    ASSERT_TRUE(app->OpenDocumentFile(sampleFile));
    HTREEITEM heater = Tree().FindNodeByName(kNoItem, "Heater", NODE_PROGRAM);
    HTREEITEM body = kNoItem;
    for (HTREEITEM part : Tree().m_pTree->GetChildren(heater))
        if ((Tree().GetNode(part)->m_nParam1 & 0xFF) == 'S') body = part;
    ASSERT_NE(body, kNoItem);
    Tree().m_pTree->Expand(heater, true);
    CWkspTreeView& view = *Frame().TreeView();
    view.TreeModel()->Flush();
    view.scrollTo(view.TreeModel()->IndexOf(body));
    QApplication::processEvents();
    const QRect rect = view.ItemRect(body);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rect.center());
    CPouDoc* doc = app->Documents().FindOpen(ProjectPath("Heater_PD.st"));
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(Frame().FindEditorWindow(*doc), nullptr);
    EXPECT_EQ(doc->GetOwnerName(), "Heater");
    EXPECT_EQ(doc->GetNodeType(), NODE_PROGRAM_PART);
    EXPECT_EQ(doc->GetPouId(), Tree().GetNode(heater)->m_nParam2);
}

TEST_F(ProjectWindowTest, AStopPositionOpensTheProgramBodyAndHaltsTheDebugState) {
    Start();
    UseStubViews();
    ASSERT_TRUE(app->OpenDocumentFile(sampleFile));
    const int32_t heaterId = Tree().GetNode(Tree().FindNodeByName(kNoItem, "Heater", NODE_PROGRAM))->m_nParam2;
    g_pServiceContext->m_nDebugState = 1;
    const int32_t position[3] = {7, heaterId, NODE_PROGRAM_PART};
    Tree().OnStopPosition(position);
    EXPECT_EQ(g_pServiceContext->m_nDebugState, 2);
    CPouDoc* doc = app->Documents().FindOpen(ProjectPath("Heater_PD.st"));
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(Frame().FindEditorWindow(*doc), nullptr);
    EXPECT_EQ(doc->GetOwnerName(), "Heater");
    // A position in no program of the project shows nothing.
    g_pServiceContext->m_nDebugState = 1;
    const int32_t elsewhere[3] = {7, 99, NODE_PROGRAM_PART};
    Tree().OnStopPosition(elsewhere);
    EXPECT_EQ(g_pServiceContext->m_nDebugState, 1);
}

TEST_F(ProjectWindowTest, ADocumentClosesWithItsLastWindowAfterTheSavePrompt) {
    Start();
    UseStubViews();
    const std::string path = ProjectPath("Blink_PD.st");
    ASSERT_TRUE(app->OpenDocumentFile(path));
    CPouDoc* doc = app->Documents().FindOpen(path);
    ASSERT_NE(doc, nullptr);
    CChildFrame* window = Frame().FindEditorWindow(*doc);
    ASSERT_NE(window, nullptr);
    // Modified: Cancel keeps window and document.
    doc->SetModifiedFlag();
    boxes.otherwise = MessageBoxAnswer::Cancel;
    EXPECT_FALSE(window->close());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"是否保存对 Blink_PD.st 的更改?"});
    ASSERT_EQ(Frame().FindEditorWindow(*doc), window);
    // No: the window goes and the document with it, unsaved.
    const auto before = fs::last_write_time(path);
    boxes.otherwise = MessageBoxAnswer::No;
    EXPECT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->Documents().FindOpen(path), nullptr);
    EXPECT_EQ(fs::last_write_time(path), before);
    // Unmodified: no prompt, the document goes as well.
    boxes.asked.clear();
    ASSERT_TRUE(app->OpenDocumentFile(path));
    doc = app->Documents().FindOpen(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(Frame().FindEditorWindow(*doc)->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_TRUE(app->Documents().Documents().empty());
    // A document closed by the project takes its window along, unasked.
    ASSERT_TRUE(app->OpenDocumentFile(path));
    app->Documents().FindOpen(path)->SetModifiedFlag();
    app->CloseAllDocuments();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Frame().MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(ProjectWindowTest, WindowsGoOutOfSightAndRoutingAsTheProjectClosesTheirDocuments) {
    Start();
    // The real text and ladder views, which read their documents for their
    // commands' state, their scroll range and their drawing.
    std::vector<CChildFrame*> windows;
    for (const char* file : {"Pump_PD.lad", "Blink_PD.st"}) {
        const std::string path = ProjectPath(file);
        ASSERT_TRUE(fs::exists(path)) << path;
        ASSERT_TRUE(app->OpenDocumentFile(path)) << path;
        windows.push_back(Frame().FindEditorWindow(*app->Documents().FindOpen(path)));
        ASSERT_NE(windows.back(), nullptr) << file;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frame().ActiveChild() == windows.back(); }));
    app->CloseAllDocuments();
    // Before their closes come round: no window shows, none takes commands.
    for (CChildFrame* window : windows) EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Frame().ActiveChild(), nullptr);
    // The update pass asks the active view about its commands.
    Frame().UpdateCommands();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Frame().MdiArea()->subWindowList().isEmpty());
}

// Ctrl+S saves the document of the active editor window and no other; the
// file menu's save-all saves every modified document. Both pass the frame's
// enabling rule on to the document and the application.
TEST_F(ProjectWindowTest, SaveDocumentSavesTheActiveEditorsAndSaveAllTheRest) {
    Start();
    struct Body {
        const char* file;
        std::string path;
        CPouDoc* doc = nullptr;
        std::string saved;
    };
    std::vector<Body> bodies(2);
    bodies[0].file = "Heater_PD.st";
    bodies[1].file = "Blink_PD.st";
    CChildFrame* last = nullptr;
    for (Body& body : bodies) {
        body.path = ProjectPath(body.file);
        ASSERT_TRUE(app->OpenDocumentFile(body.path)) << body.path;
        body.doc = app->Documents().FindOpen(body.path);
        ASSERT_NE(body.doc, nullptr);
        last = Frame().FindEditorWindow(*body.doc);
        // An edit of the user's: one more line, the document marked changed.
        body.doc->SetText("(* edited *)\r\n");
        body.doc->SetModifiedFlag();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frame().ActiveChild() == last; }));
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (Body& body : bodies) body.saved = bytes(body.path);

    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().Binder().Action(cmd::kSaveDocument)->isEnabled());
    EXPECT_TRUE(Frame().Router().Dispatch(cmd::kSaveDocument));
    EXPECT_TRUE(bodies[0].doc->IsModified());
    EXPECT_EQ(bytes(bodies[0].path), bodies[0].saved);
    EXPECT_FALSE(bodies[1].doc->IsModified());
    EXPECT_NE(bytes(bodies[1].path).find("(* edited *)"), std::string::npos);

    ASSERT_TRUE(Frame().Binder().Action(cmd::kSaveAllDocuments)->isEnabled());
    EXPECT_TRUE(Frame().Router().Dispatch(cmd::kSaveAllDocuments));
    EXPECT_FALSE(bodies[0].doc->IsModified());
    EXPECT_NE(bytes(bodies[0].path).find("(* edited *)"), std::string::npos);
    EXPECT_TRUE(boxes.asked.empty());
}

// The FBD and ladder views declare the variables they add through the
// editors' declaration services; in Pelago these reach the open project's
// declaration documents: a program's variable part, or the global variables.
TEST_F(ProjectWindowTest, TheEditorsDeclareVariablesInTheProjectsDeclarationParts) {
    Start();
    ASSERT_TRUE(app->OpenDocumentFile(sampleFile));
    const int32_t alarmId = Tree().GetNode(Tree().FindNodeByName(kNoItem, "Alarm", NODE_PROGRAM))->m_nParam2;
    struct Case {
        int varClass;
        const char* name;
        const char* file;
        const char* declaration;
    };
    const Case cases[] = {
        {vcLocal, "probeLocal", "Alarm_PV.st", "probeLocal : BOOL"},
        {vcGlobal, "probeGlobal", "Sample_GV.st", "probeGlobal : BOOL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InsertVariableDeclaration(NODE_PROGRAM_PART, alarmId, c.name, "BOOL", "", c.varClass), 1);
        std::ifstream in(ProjectPath(c.file), std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        EXPECT_NE(text.find(c.declaration), std::string::npos) << text;
    }
    // The hidden declaration documents closed again.
    EXPECT_TRUE(app->Documents().Documents().empty());
    // A program the project does not hold has no declaration part.
    EXPECT_EQ(InsertVariableDeclaration(NODE_PROGRAM_PART, 99, "stray", "BOOL", "", vcLocal), 0);
    // Without a project nothing is declared.
    ASSERT_TRUE(Frame().Router().Dispatch(cmd::kCloseProject));
    EXPECT_EQ(InsertVariableDeclaration(NODE_PROGRAM_PART, alarmId, "late", "BOOL", "", vcLocal), 0);
}

TEST_F(ProjectWindowTest, TheSplashGreetsAnOrdinaryStartOnly) {
    Start(true, "/Embedding");
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    app->ExitInstance();
    app.reset();
    Start(true);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    EXPECT_TRUE(CSplashWnd::Current()->isVisible());
    CSplashWnd::HideSplashScreen();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(ProjectWindowTest, TheTargetNodeAndToolbarDialogsComeFromTheirCommands) {
    Start();
    ASSERT_TRUE(app->OpenDocumentFile(sampleFile));
    Frame().UpdateCommands();
    for (const auto& [id, title] : {std::pair<int, const char*>{cmd::kSetRuntimeTarget, "设置运行目标机"},
                                    {cmd::kToolbars, "工具条"}}) {
        std::string shown;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = ToGbk(dialog->windowTitle()).value_or("?");
                dialog->reject();
            }
        });
        EXPECT_TRUE(Frame().Router().Dispatch(id)) << id;
        EXPECT_EQ(shown, title) << id;
    }
}

}  // namespace
}  // namespace plc
