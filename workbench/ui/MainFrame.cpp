/*
 * Builds the main window and turns commands into work on the project, the panes and the editor
 * windows. The constructor hooks two handler targets into the router; Create then makes the
 * widgets, menus and timers and has to succeed before editor windows are opened. The router's
 * view, document and child-frame slots follow m_pActiveChild, which OnSubWindowActivated and
 * ChildGone keep in step with the menu bar. Enabling is pulled rather than pushed: a timer runs
 * UpdateCommands, and most rules are worked out afresh from CurrentState. Files, prompts, online
 * work and document closing are reached through the callbacks in m_seams.
 */
#include "workbench/ui/MainFrame.h"

#include "editors/text/PouDoc.h"
#include "workbench/ui/EditorCommandTarget.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/ui/WkspTreeView.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>

#include "platform/Gbk.h"
#include "workspace/MessageBoxService.h"
#include "workbench/ProjectDocument.h"
#include "workbench/ProjectPaths.h"
#include "workbench/RecentFileList.h"
#include "workbench/ServiceContext.h"
#include "workbench/StudioSettings.h"
#include "qtsupport/QtGbk.h"
#include "qtsupport/SharedPrinter.h"
#include "workbench/commands/CommandIds.h"
#include "workbench/commands/CommandRules.h"
#include "workbench/ui/ChildFrame.h"
#include "workbench/ui/CommandBinder.h"
#include "workbench/ui/OutputBar.h"
#include "workbench/ui/PageSetupDlg.h"
#include "workbench/OnlineCommands.h"
#include "workbench/ui/AddWatchDlg.h"
#include "workbench/ui/EditListCtrl.h"
#include "workbench/ui/SplashWnd.h"
#include "workbench/ui/TargetNodeDlg.h"
#include "workbench/ui/ToolbarDlg.h"
#include "workbench/ui/ValueBar.h"
#include "workspace/CompileService.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/ui/WkspTreeView.h"

namespace plc {
namespace {

// Period of the timer that runs m_timerTick, so the tick set through SetTimerTick comes about
// twice a second.
constexpr int kTimerPeriodMs = 500;
// How often the toolbar buttons follow the rules while nothing else happens.
constexpr int kIdleUpdateMs = 100;
constexpr const char* kHelpFile = "Zelvane_QV_Hlp.chm";

// Looks a string up in the workbench resources and converts it from GBK. An id without an entry
// gives an empty string, so a missing resource shows as blank text and not as a failure.
QString String(int id) {
    const auto& strings = WorkbenchResources().strings;
    auto it = strings.find(id);
    return it == strings.end() ? QString() : FromGbk(it->second);
}

// The watch pane as the online commands drive it: shown while online,
// emptied when monitoring or debugging stops, its values from the store.
class WatchPane : public IWatchList {
public:
    // Both pointers are borrowed: the dock and the bar are widgets parented inside the frame, and
    // this object deletes neither.
    WatchPane(QDockWidget* dock, CValueBar* bar) : m_pDock(dock), m_pBar(bar) {}
    void Show() override { m_pDock->show(); }
    void Hide() override { m_pDock->hide(); }
    void Empty() override { m_pBar->List().DeleteAllRows(); }
    // The compile service is looked up on each call because the service context may be null or may
    // have changed since the last one. Without it the rows keep the values they show.
    void Refresh() override {
        const CCompileService* store = g_pServiceContext ? g_pServiceContext->m_pCompileService : nullptr;
        if (!store) return;
        m_pBar->List().RefreshWatchValues(
            [store](const std::string& name, char* text) { return store->FormatValue(name, text); });
    }

private:
    QDockWidget* m_pDock;
    CValueBar* m_pBar;
};

}  // namespace

// The router gets pointers to the two member targets, which is why it and they live together in
// the frame. No handler is installed yet and m_pMdi is still null; both come with Create.
CMainFrame::CMainFrame(MainFrameSeams seams, QWidget* parent)
    : QMainWindow(parent), m_seams(std::move(seams)), m_resources(WorkbenchResources()) {
    setWindowTitle(String(105));
    setObjectName(QStringLiteral("105"));
    m_router.SetTarget(CCommandRouter::kFirst, &m_firstTarget);
    m_router.SetTarget(CCommandRouter::kMainFrame, &m_frameTarget);
    m_pBinder = new CCommandBinder(m_resources, m_router, this);
}

// The MDI area is deleted here by hand. Left to the QWidget base destructor, it would go after
// m_children and m_router, and the ChildGone calls of dying windows would then touch destroyed
// members.
CMainFrame::~CMainFrame() {
    // The editor windows go while this frame can still hear of it.
    m_bDestroying = true;
    // Clearing the active child first empties the three editor slots of the router, so no command
    // can reach a window during the teardown.
    m_pActiveChild = nullptr;
    RouteToActiveChild();
    if (m_pMdi) {
        // Cutting the signals keeps subWindowActivated from running OnSubWindowActivated, which
        // would rebuild the menu bar, while the windows are deleted one by one.
        m_pMdi->disconnect(this);
        for (QMdiSubWindow* w : m_pMdi->subWindowList()) w->disconnect(this);
        delete m_pMdi;
        m_pMdi = nullptr;
    }
}

// On false the frame is half built: the MDI area, toolbars, status bar and project pane exist, but
// the other panes, the menus and both timers do not. Handlers go in before the toolbars are
// filled, so those that use later parts, such as m_pWatch, test them for null.
bool CMainFrame::Create() {
    m_pMdi = new QMdiArea(this);
    m_pMdi->setViewMode(QMdiArea::SubWindowView);
    m_pMdi->setBackground(QColor(128, 128, 128));
    setCentralWidget(m_pMdi);
    connect(m_pMdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { OnSubWindowActivated(w); });

    InstallHandlers();
    CreateToolBars();

    QStatusBar* bar = statusBar();
    bar->setObjectName(QString::number(cmd::kStatusBarId));
    for (int id : {59137, 59138, 59139}) {
        auto* indicator = new QLabel(String(id), bar);
        indicator->setObjectName(QString::number(id));
        indicator->setAlignment(Qt::AlignCenter);
        // The three indicators share a minimum width taken from one sample text, so they line up
        // whatever their own captions measure.
        indicator->setMinimumWidth(indicator->fontMetrics().horizontalAdvance(QStringLiteral("SCRLW")));
        indicator->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        indicator->setEnabled(false);  // the lock keys' state is not known here
        bar->addPermanentWidget(indicator);
    }
    bar->showMessage(String(57345));

    // The project pane first, then the system-library check.
    auto* projectTabs = new QTabWidget(this);
    projectTabs->setTabPosition(QTabWidget::South);
    QTreeView* tree = nullptr;
    // The tree document is optional at this point. Without one a plain QTreeView fills the tab and
    // m_pTreeView stays null, which callers of TreeView have to expect.
    if (CWkspTreeDoc* doc = m_seams.projectDocument ? m_seams.projectDocument->TreeDocument() : nullptr) {
        m_pTreeView = new CWkspTreeView(doc, projectTabs);
        tree = m_pTreeView;
    } else {
        tree = new QTreeView(projectTabs);  // a stand-in document has no tree
        tree->setHeaderHidden(true);
    }
    tree->setObjectName(QStringLiteral("ProjectTree"));
    projectTabs->addTab(tree, QStringLiteral("Project"));
    AddPane(cmd::kProjectPane, "工程管理器", projectTabs, Qt::LeftDockWidgetArea, QSize(225, 100));

    // This is where a missing project document ends the creation; the code above merely copes with
    // it.
    if (!m_seams.projectDocument || !m_seams.projectDocument->CheckSystemLibrary()) return false;

    CreatePanes();
    m_noProjectMenu = m_pBinder->BuildMenu(cmd::kNoProjectMenu, this);
    m_projectMenu = m_pBinder->BuildMenu(cmd::kProjectMenu, this);
    // Both menu sets are searched for the popups that hold the recent-file placeholder or the
    // cascade command. Those popups are refilled whenever they are about to open, so the file and
    // window lists need no upkeep in between. A popup is connected once here because its extra
    // entries do not exist yet.
    for (auto* menus : {&m_noProjectMenu, &m_projectMenu})
        for (QMenu* popup : *menus)
            for (QAction* a : popup->actions())
                if (a->data().toInt() == cmd::kRecentFile1)
                    connect(popup, &QMenu::aboutToShow, this, [this, popup] { FillRecentFiles(popup); });
                else if (a->data().toInt() == cmd::kWindowCascade)
                    connect(popup, &QMenu::aboutToShow, this, [this, popup] { FillWindowList(popup); });
    ShowDocumentMenu(false);

    m_pTimer = new QTimer(this);
    m_pTimer->setObjectName(QStringLiteral("timer1"));
    // The callback is tested at each timeout, so the timer may start before SetTimerTick has been
    // called; until then a tick does nothing.
    connect(m_pTimer, &QTimer::timeout, this, [this] {
        if (m_timerTick) m_timerTick();
    });
    m_pTimer->start(kTimerPeriodMs);

    m_pIdle = new QTimer(this);
    connect(m_pIdle, &QTimer::timeout, this, [this] { UpdateCommands(); });
    m_pIdle->start(kIdleUpdateMs);
    // A first pass right away, so that the actions do not wait 100 ms for their proper state.
    UpdateCommands();
    if (m_seams.splash) CSplashWnd::ShowSplashScreen(this);
    return true;
}

// Two ids are in play: m_toolBars is keyed by the resource id, while the bar id becomes the object
// name. ToolBar searches by the first, OnToolbars by the second.
void CMainFrame::CreateToolBars() {
    struct Bar {
        int barId;
        int resource;
        const char* title;
    };
    const Bar bars[] = {{cmd::kStandardToolbarId, cmd::kStandardToolbar, "标准"},
                        {cmd::kFbdToolbarId, cmd::kFbdToolbar, "FBD工具"},
                        {cmd::kLadderToolbarId, cmd::kLadderToolbar, "Ladder工具"},
                        {cmd::kDebugToolbarId, cmd::kDebugToolbar, "调试"}};
    for (const Bar& b : bars) {
        auto* bar = new QToolBar(FromGbk(b.title), this);
        bar->setObjectName(QString::number(b.barId));
        bar->setIconSize(QSize(20, 20));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_pBinder->FillToolBar(bar, b.resource);
        addToolBar(Qt::TopToolBarArea, bar);
        m_toolBars[b.resource] = bar;
    }
    // The two language toolbars start hidden; ShowEditorToolbar brings them up by resource id.
    m_toolBars[cmd::kFbdToolbar]->hide();
    m_toolBars[cmd::kLadderToolbar]->hide();
}

// Only one side of size counts for the docking: the width at the left or right, the height at the
// top or bottom. The project pane's 225 x 100 on the left thus asks for a width of 225, and the
// message window's 400 x 150 at the bottom for a height of 150. The dock is filed in m_panes under
// id, where Pane and TogglePane find it.
QDockWidget* CMainFrame::AddPane(int id, const char* title, QWidget* content, Qt::DockWidgetArea side, QSize size) {
    auto* dock = new QDockWidget(FromGbk(title), this);
    dock->setObjectName(QString::number(id));
    dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    dock->setWidget(content);
    addDockWidget(side, dock);
    resizeDocks({dock}, {side == Qt::LeftDockWidgetArea || side == Qt::RightDockWidgetArea ? size.width() : size.height()},
                side == Qt::LeftDockWidgetArea || side == Qt::RightDockWidgetArea ? Qt::Horizontal : Qt::Vertical);
    dock->setProperty("initialSize", size);
    m_panes[id] = dock;
    return dock;
}

// Makes the three bottom panes and splits them into one row: messages, worksheet, watch. The order
// matters, since each splitDockWidget call places the new dock beside one already laid out.
void CMainFrame::CreatePanes() {
    m_pOutput = new COutputBar(this);
    QDockWidget* output = AddPane(cmd::kMessageWindow, "信息窗口", m_pOutput, Qt::BottomDockWidgetArea, QSize(400, 150));
    // The pane's menu is the no-project menu's view popup.
    output->setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup is found by its title at the moment of the click, because Create builds
    // m_noProjectMenu after this method has run.
    connect(output, &QWidget::customContextMenuRequested, this, [this, output](const QPoint& at) {
        for (QMenu* popup : m_noProjectMenu)
            if (popup->title() == FromGbk("视图(&V)")) popup->exec(output->mapToGlobal(at));
    });

    m_pWorksheet = new CValueBar(kWorksheetListMode, {}, this);
    QDockWidget* sheet = AddPane(cmd::kWorksheetPane, "变量工作表", m_pWorksheet, Qt::BottomDockWidgetArea, QSize(300, 150));
    splitDockWidget(output, sheet, Qt::Horizontal);
    CValueBar::Seams watchSeams;
    // The online state is read at the time of the question; a missing service context counts as
    // offline.
    watchSeams.isOnline = [] { return g_pServiceContext && g_pServiceContext->m_nOnline != 0; };
    watchSeams.chooseWatchVariables = [this](QWidget* owner) {
        // The dialog offers the project's variables as they are at this moment. Cancelling it
        // gives an empty list, the same as choosing nothing.
        CAddWatchDlg dialog(ProjectVariables(), owner);
        return dialog.exec() == QDialog::Accepted ? dialog.Chosen() : std::vector<ProjectVarRecord>{};
    };
    watchSeams.dispatch = [this](int id) { m_router.Dispatch(id); };
    m_pWatch = new CValueBar(kWatchListMode, std::move(watchSeams), this);
    QDockWidget* watch = AddPane(cmd::kWatchPane, "变量监视窗口", m_pWatch, Qt::BottomDockWidgetArea, QSize(300, 150));
    // The adapter needs both the dock and the bar, so it can be made no earlier; WatchList
    // dereferences it and is therefore usable only after this point.
    m_pWatchList = std::make_unique<WatchPane>(watch, m_pWatch);
    splitDockWidget(sheet, watch, Qt::Horizontal);
    // The watch pane starts hidden and appears through WatchPane::Show or its view command.
    watch->hide();
    resizeDocks({output, sheet}, {400, 300}, Qt::Horizontal);
    resizeDocks({output}, {150}, Qt::Vertical);
}

// Installs a frame handler whose enabling comes from IsCommandEnabled on a fresh CurrentState.
// With run left out, the handler carries a rule but an empty function, so code that calls run
// directly has to test it first.
void CMainFrame::SetRule(int id, std::function<void()> run) {
    CommandHandler h;
    h.run = std::move(run);
    h.enabled = [this, id] { return IsCommandEnabled(id, CurrentState()); };
    m_frameTarget.SetHandler(id, std::move(h));
}

// Fills two targets: m_firstTarget takes the project commands, m_frameTarget the rest. The lambdas
// capture this and read the members when they run, so handlers may be installed before the panes
// exist.
void CMainFrame::InstallHandlers() {
    // The project commands that the frame answers before anyone else and
    // passes to the project document.
    for (int id : {cmd::kSaveProjectAs, cmd::kNewFunction, cmd::kNewFunctionBlock, cmd::kNewDataType, cmd::kMapIoTags,
                   cmd::kImportFunctionBlock, cmd::kImportFunction}) {
        CommandHandler h;
        h.enabled = [this] { return HasProjectOverrideHandler(CurrentState()); };
        h.run = [this, id] {
            // The project is checked again at the time of running, since the enabled state was
            // worked out earlier and may be out of date.
            if (m_seams.projectDocument && m_seams.projectDocument->IsProjectOpen())
                m_seams.projectDocument->OnProjectCommand(id);
        };
        m_firstTarget.SetHandler(id, std::move(h));
    }

    SetRule(cmd::kNewProject, [this] { OnNewProject(); });
    SetRule(cmd::kOpenProject, [this] { OnOpenProject(); });
    SetRule(cmd::kSaveProject, [this] { OnSaveProject(); });
    SetRule(cmd::kCloseProject, [this] { OnCloseProject(); });
    SetRule(cmd::kSaveDocument);  // the active document saves itself
    // The application saves them: its handler comes after the frame's rule.
    SetRule(cmd::kSaveAllDocuments, [this] {
        // The application's target is asked directly. Dispatching the same id through the router
        // could lead straight back to this handler. Without an application target or a run
        // function, nothing happens.
        if (CCommandTarget* app = m_router.Target(CCommandRouter::kApp))
            if (const CommandHandler* h = app->Find(cmd::kSaveAllDocuments); h && h->run) h->run();
    });
    SetRule(cmd::kCloseWindow, [this] {
        // The close is queued so that the window is not destroyed while the command that asked for
        // it is still on the call stack. If the window goes earlier, Qt drops the queued call.
        if (QMdiSubWindow* w = m_pMdi->activeSubWindow()) QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
    });
    SetRule(cmd::kCloseAllWindows, [this] { OnCloseAllWindows(); });
    SetRule(cmd::kPrintPreview, [this] { OnPrintPreview(); });
    SetRule(cmd::kHelpTopics, [this] { OnHelpTopics(); });
    SetRule(cmd::kWindowCascade, [this] { m_pMdi->cascadeSubWindows(); });
    SetRule(cmd::kWindowTileHorizontal, [this] { m_pMdi->tileSubWindows(); });
    SetRule(cmd::kWindowTileVertical, [this] { m_pMdi->tileSubWindows(); });
    // The online commands keep their rules here; the online control carries
    // them out.
    for (int id : {cmd::kCompile, cmd::kStartOnline, cmd::kCloseOnline, cmd::kDownload, cmd::kStartDebugging,
                   cmd::kSingleStep, cmd::kStopDebugging, cmd::kClearAllBreakpoints, cmd::kRun, cmd::kPause, cmd::kStop,
                   cmd::kOnlineMonitoring, cmd::kStopMonitoring, cmd::kShutDownRuntime})
        SetRule(id, [this, id] {
            if (m_seams.onlineCommand) m_seams.onlineCommand(id);
        });
    SetRule(cmd::kStopCompiling);
    SetRule(cmd::kSetRuntimeTarget, [this] { OnSetRuntimeTarget(); });
    SetRule(cmd::kToolbars, [this] { OnToolbars(); });
    // The watch menu: its own rules, carried out by the watch pane.
    for (int id : {kAddWatchVariable, kDeleteWatchVariable, kClearWatchList}) {
        CommandHandler h;
        // These ids skip IsCommandEnabled of the rules and ask the pane itself; until CreatePanes
        // has made it they are disabled.
        h.enabled = [this, id] { return m_pWatch && m_pWatch->IsCommandEnabled(id); };
        h.run = [this, id] {
            if (m_pWatch) m_pWatch->OnCommand(id);
        };
        m_frameTarget.SetHandler(id, std::move(h));
    }
    for (int id : {cmd::kProjectPane, cmd::kMessageWindow, cmd::kWatchPane, cmd::kWorksheetPane}) {
        CommandHandler h;
        h.run = [this, id] { TogglePane(id); };
        h.checked = [this, id] {
            QDockWidget* pane = Pane(id);
            return pane && pane->isVisible();
        };
        m_frameTarget.SetHandler(id, std::move(h));
    }
    // Four consecutive ids from kRecentFile1 map to list positions 0 to 3. With two entries in the
    // list, positions 0 and 1 are enabled and 2 and 3 are not.
    for (int i = 0; i < 4; ++i) {
        CommandHandler recent;
        recent.enabled = [this, i] {
            return m_seams.recentFiles && static_cast<size_t>(i) < m_seams.recentFiles->Entries().size();
        };
        recent.run = [this, i] {
            if (!m_seams.recentFiles || static_cast<size_t>(i) >= m_seams.recentFiles->Entries().size()) return;
            // The path is copied because OpenProjectFile adds to or removes from the recent list
            // while it still uses the path.
            const std::string path = m_seams.recentFiles->Entries()[static_cast<size_t>(i)];
            OpenProjectFile(path);
        };
        m_frameTarget.SetHandler(cmd::kRecentFile1 + i, std::move(recent));
    }
    CommandHandler status;
    status.run = [this] { statusBar()->setVisible(!statusBar()->isVisible()); };
    status.checked = [this] { return statusBar()->isVisible(); };
    m_frameTarget.SetHandler(cmd::kStatusBar, std::move(status));
    // One page set-up for every editor: they all print with the shared printer.
    CommandHandler pageSetup;
    pageSetup.run = [this] { RunPageSetup(SharedPrinter(), this); };
    m_frameTarget.SetHandler(cmd::kPrintSetup, std::move(pageSetup));
    CommandHandler exit;
    exit.run = [this] { close(); };
    m_frameTarget.SetHandler(cmd::kExit, std::move(exit));
}

// Builds a new snapshot on each call, with the service context's share added by WithContext. The
// exception is helpFile, which is as old as the last UpdateCommands pass.
UiState CMainFrame::CurrentState() const {
    UiState s;
    s.busy = m_nBusy.load() != 0;
    s.downloaded = m_nDownloaded.load() != 0;
    s.projectOpen = m_seams.projectDocument && m_seams.projectDocument->IsProjectOpen();
    s.editorActive = m_pMdi && m_pMdi->activeSubWindow() != nullptr;
    s.helpFile = m_bHelpFile;
    return WithContext(s, g_pServiceContext);
}

void CMainFrame::UpdateCommands() {
    // The help file is looked for once per pass, not once per command.
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false and does not throw.
    // The result is stored before UpdateAll, whose rules read it through CurrentState.
    m_bHelpFile = std::filesystem::is_regular_file(m_seams.programDir / kHelpFile, ec);
    if (m_pBinder) m_pBinder->UpdateAll();
}

bool CMainFrame::TimerRunning() const { return m_pTimer && m_pTimer->isActive(); }

// Collects from the tree document on each call. Without a project document or a tree the result is
// empty, which makes RefreshVariableWorksheet rebuild from an empty list.
std::vector<ProjectVarRecord> CMainFrame::ProjectVariables() {
    CWkspTreeDoc* doc = m_seams.projectDocument ? m_seams.projectDocument->TreeDocument() : nullptr;
    if (!doc) return {};
    return ToProjectVarRecords(doc->CollectVariables());
}

void CMainFrame::RefreshVariableWorksheet() {
    if (m_pWorksheet) m_pWorksheet->List().RebuildWorksheet(ProjectVariables());
}

// Settings and message boxes are dereferenced without a test; the seams must supply both.
void CMainFrame::OnSetRuntimeTarget() {
    CTargetNodeDlg dialog(*m_seams.settings, *m_seams.boxes, this);
    dialog.exec();
}

void CMainFrame::OnToolbars() {
    // Translates a bar id into its toolbar by comparing object names, because the map's keys are
    // resource ids. An unknown id gives null, which the three callbacks below take as absent,
    // hidden, or nothing to do.
    auto bar = [this](int barId) -> QToolBar* {
        for (auto& [resource, toolBar] : m_toolBars)
            if (toolBar->objectName() == QString::number(barId)) return toolBar;
        return nullptr;
    };
    CToolbarDlg::Seams seams;
    seams.exists = [bar](int barId) { return bar(barId) != nullptr; };
    seams.isVisible = [bar](int barId) { return bar(barId) && bar(barId)->isVisible(); };
    seams.show = [bar](int barId, bool show) {
        if (QToolBar* b = bar(barId)) b->setVisible(show);
    };
    CToolbarDlg dialog(std::move(seams), this);
    dialog.exec();
}

QWidget* CMainFrame::GetOutputPane(int n) const {
    if (n == 1) return m_pWorksheet;
    if (n == 2) return m_pWatch;
    return m_pOutput;
}

QDockWidget* CMainFrame::Pane(int id) const {
    auto it = m_panes.find(id);
    return it == m_panes.end() ? nullptr : it->second;
}

QToolBar* CMainFrame::ToolBar(int resource) const {
    auto it = m_toolBars.find(resource);
    return it == m_toolBars.end() ? nullptr : it->second;
}

// Stores the frame's own choice of menu. The choice is kept while an editor window overrides it
// and takes effect again when the last one is gone.
void CMainFrame::ShowDocumentMenu(bool project) {
    m_bProjectMenu = project;
    InstallMenuBar();
}

void CMainFrame::InstallMenuBar() {
    // An active editor window brings the project menu, whatever the frame's own.
    const bool project = m_bProjectMenu || m_pActiveChild;
    QMenuBar* bar = menuBar();
    // Clearing takes the popups off the bar without deleting them; both sets stay in their vectors
    // and are put back as needed.
    bar->clear();
    for (QMenu* popup : project ? m_projectMenu : m_noProjectMenu) bar->addMenu(popup);
    m_bChildMenu = project;
}

// A resource without a toolbar is ignored, and the result is 1 in that case too.
int CMainFrame::ShowEditorToolbar(int resource, bool show) {
    if (QToolBar* bar = ToolBar(resource)) bar->setVisible(show);
    return 1;
}

// The window enters m_children before it is added and shown, because both steps can raise
// subWindowActivated and OnSubWindowActivated accepts only windows found in that list.
CChildFrame* CMainFrame::AddChild(QWidget* view, int kind) {
    auto* child = new CChildFrame(*this, static_cast<EditorViewKind>(kind), view);
    m_children.push_back(child);
    m_pMdi->addSubWindow(child);
    child->showMaximized();
    return child;
}

void CMainFrame::SetEditorViewMaker(int kind, EditorViewMaker maker) { m_viewMakers[kind] = std::move(maker); }

CChildFrame* CMainFrame::FindEditorWindow(const CPouDoc& document) const {
    for (QMdiSubWindow* window : m_children) {
        // The cast holds because AddChild, the one place that adds to m_children, puts in nothing
        // but CChildFrame objects.
        auto* child = static_cast<CChildFrame*>(window);
        if (child->Document() == &document) return child;
    }
    return nullptr;
}

// A document has one window here: an open one is brought to the front whatever kind is asked for.
// A missing maker or a null view returns before AddChild, so a failure leaves no empty window
// behind.
CChildFrame* CMainFrame::OpenEditorWindow(CPouDoc& document, int kind) {
    if (CChildFrame* open = FindEditorWindow(document)) {
        m_pMdi->setActiveSubWindow(open);
        return open;
    }
    auto maker = m_viewMakers.find(kind);
    if (maker == m_viewMakers.end() || !maker->second) return nullptr;
    QWidget* view = maker->second(document);
    if (!view) return nullptr;
    CChildFrame* child = AddChild(view, kind);
    child->SetDocument(&document);
    // The window shows the project pane's picture of a program in its language.
    static const std::vector<QIcon> images = CWkspTreeView::LoadImageStrip();
    // The picture depends on the language letter: kind 2, ladder, gives 'L', FBD gives 'F', and
    // text or an unknown kind falls to 'S'.
    const char language = kind == static_cast<int>(EditorViewKind::kFbd)      ? 'F'
                          : kind == static_cast<int>(EditorViewKind::kLadder) ? 'L'
                                                                              : 'S';
    const size_t image = static_cast<size_t>(CWkspTreeDoc::GetNodeImage(NODE_PROGRAM, language));
    // The bound guards against an image strip that is missing or too short; the window then keeps
    // its default icon. A negative index would have become a huge size_t and fails here too.
    if (image < images.size()) child->setWindowIcon(images[image]);
    child->setWindowTitle(FromGbk(document.GetTitle()));
    if (auto* commands = dynamic_cast<IEditorCommands*>(view)) {
        FillEditorCommandTarget(child->ViewCommands(), *commands);
        child->SetViewTarget(&child->ViewCommands());
        // AddChild may already have activated the window, and the router was then set before the
        // view target existed. Routing again gives it the new target; an inactive window gets
        // routed when it is activated.
        if (child == m_pActiveChild) RouteToActiveChild();
    }
    return child;
}

// Takes the window off the list first, so that a late activation signal for it is treated as no
// window. If it was the active one, it is deactivated and the routing is emptied before the
// pointers go stale. During the frame's own destruction the menu bar and the document are left
// alone.
void CMainFrame::ChildGone(CChildFrame* child, CPouDoc* document) {
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
    if (m_pActiveChild == child) {
        child->OnActivate(false);
        m_pActiveChild = nullptr;
        RouteToActiveChild();
        if (!m_bDestroying) InstallMenuBar();
    }
    // A document with no view left closes with its last window.
    if (document && !m_bDestroying && !document->HasViews() && m_seams.closeDocument) m_seams.closeDocument(*document);
}

// Closing needs no question when there is no document, no change or no prompt callback, or when
// another window still shows the same document. Otherwise the user's answer decides.
bool CMainFrame::CanCloseEditorWindow(const CChildFrame& child) {
    CPouDoc* document = child.Document();
    if (!document || !document->IsModified() || !m_seams.saveDocumentPrompt) return true;
    for (QMdiSubWindow* window : m_children)
        if (window != &child && static_cast<CChildFrame*>(window)->Document() == document) return true;
    return m_seams.saveDocumentPrompt(*document);
}

// The router is given raw pointers into the active window, so this has to run after each change of
// m_pActiveChild or of that window's view target. Without an active window the three slots are set
// to null.
void CMainFrame::RouteToActiveChild() {
    m_router.SetTarget(CCommandRouter::kView, m_pActiveChild ? m_pActiveChild->ViewTarget() : nullptr);
    m_router.SetTarget(CCommandRouter::kDocument, m_pActiveChild ? m_pActiveChild->DocumentTarget() : nullptr);
    m_router.SetTarget(CCommandRouter::kChildFrame, m_pActiveChild ? &m_pActiveChild->FrameTarget() : nullptr);
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window) {
    // A window on its way out is no longer a CChildFrame to talk to.
    auto* next = window && std::find(m_children.begin(), m_children.end(), window) != m_children.end()
                     ? static_cast<CChildFrame*>(window)
                     : nullptr;
    // A repeated signal for the same window stops here, which spares the toolbars and the menu bar
    // a needless rebuild.
    if (next == m_pActiveChild) return;
    // The old window is told before the new one, so what it switches off cannot undo what the new
    // one switches on. The routing is already changed when OnActivate(true) runs, and
    // UpdateCommands comes last to see the final state.
    if (m_pActiveChild) m_pActiveChild->OnActivate(false);
    m_pActiveChild = next;
    RouteToActiveChild();
    if (m_pActiveChild) m_pActiveChild->OnActivate(true);
    InstallMenuBar();
    UpdateCommands();
}

void CMainFrame::FillRecentFiles(QMenu* menu) {
    // The entries stand where the placeholder "最近文件..." stands; each is
    // the command 57616 + its index.
    QAction* placeholder = nullptr;
    // actions() returns a copy of the list, so removing entries inside the loop does not disturb
    // it. The entries added at the last opening go, while the placeholder stays to mark the
    // position.
    for (QAction* a : menu->actions()) {
        const int id = a->data().toInt();
        if (id > cmd::kRecentFile1 && id < cmd::kRecentFile1 + 4) {
            menu->removeAction(a);
            a->deleteLater();
        }
        if (id == cmd::kRecentFile1) placeholder = a;
    }
    if (!placeholder) return;
    const std::vector<std::string> entries =
        m_seams.recentFiles ? m_seams.recentFiles->Entries() : std::vector<std::string>{};
    // An earlier opening may have turned the placeholder into the first file, so its text is put
    // back as well.
    if (entries.empty()) {
        placeholder->setText(FromGbk("最近文件..."));
        placeholder->setEnabled(false);
        return;
    }
    QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(placeholder);
    // New entries go in front of the action that followed the placeholder, which keeps them in
    // list order. With files a, b and c, the placeholder becomes "&1 a", and b and c are inserted
    // after it as 2 and 3. If the placeholder is last, before is null and insertAction appends.
    QAction* before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int id = cmd::kRecentFile1 + static_cast<int>(i);
        const QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(FromGbk(entries[i]));
        QAction* a = placeholder;
        if (i > 0) {
            a = new QAction(menu);
            a->setData(id);
            menu->insertAction(before, a);
            connect(a, &QAction::triggered, this, [this, id] { m_router.Dispatch(id); });
        }
        a->setText(text);
        // The state comes from the handler of the same id, so a menu entry and its command follow
        // one rule.
        a->setEnabled(m_router.Query(id).enabled);
    }
}

void CMainFrame::FillWindowList(QMenu* menu) {
    // The open editor windows after the menu's own items, the active one checked.
    for (QAction* a : menu->actions())
        if (a->property("windowList").toBool()) {
            // The windowList property marks what the last opening added, separator included, so
            // the menu's own items are kept.
            menu->removeAction(a);
            a->deleteLater();
        }
    const QList<QMdiSubWindow*> windows = m_pMdi->subWindowList();
    if (windows.isEmpty()) return;
    QAction* separator = menu->addSeparator();
    separator->setProperty("windowList", true);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* w = windows[i];
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(w->windowTitle()));
        a->setProperty("windowList", true);
        a->setCheckable(true);
        a->setChecked(w == m_pMdi->activeSubWindow());
        // A window may be closed while its menu entry lives on until the next opening. The
        // QPointer then turns null and a click does nothing.
        QPointer<QMdiSubWindow> target = w;
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) m_pMdi->setActiveSubWindow(target);
        });
    }
}

bool CMainFrame::event(QEvent* event) {
    // No prompt under the pointer: the status bar says it is ready.
    if (event->type() == QEvent::StatusTip && static_cast<QStatusTipEvent*>(event)->tip().isEmpty()) {
        // Qt sends an empty tip when the pointer leaves an action. Passed on, it would leave the
        // status bar blank; returning true ends its handling here.
        statusBar()->showMessage(String(57345));
        return true;
    }
    return QMainWindow::event(event);
}

// Opens a path that needs no file chooser. Old messages are cleared before the attempt, so what
// the project document reports during it stays visible. Unlike OnOpenProject, this does not store
// the project's folder for the next chooser.
bool CMainFrame::OpenProjectFile(const std::string& path) {
    if (m_pOutput) m_pOutput->ClearAll();
    // The project document reports its own failure (a file that is gone,
    // one it refuses); the entry then leaves the list.
    if (!m_seams.projectDocument || !m_seams.projectDocument->OpenProject(path)) {
        if (m_seams.recentFiles) {
            const auto& entries = m_seams.recentFiles->Entries();
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i] == path) {
                    m_seams.recentFiles->Remove(i);
                    // The search ends with the removal, since the positions behind the removed
                    // entry have shifted.
                    break;
                }
        }
        return false;
    }
    if (m_seams.recentFiles) m_seams.recentFiles->Add(path);
    ProjectOpened();
    return true;
}

void CMainFrame::ProjectOpened() {
    if (m_seams.projectOpened) m_seams.projectOpened();
}

void CMainFrame::OnNewProject() {
    if (m_pOutput) m_pOutput->ClearAll();
    // The download flag is dropped before the project is made, so it is 0 afterwards even when
    // NewProject returns false and ProjectOpened is skipped.
    m_nDownloaded = 0;
    if (m_seams.projectDocument->NewProject()) ProjectOpened();
}

// The start folder comes from the settings; when their key cannot be opened, the user is told and
// no chooser appears. The folder and the recent entry are stored after a successful open, so a
// failed or cancelled choice leaves both as they were.
void CMainFrame::OnOpenProject() {
    OpenProjectFolder start = ResolveOpenProjectFolder(*m_seams.settings, m_seams.programDir);
    if (!start.keyOpened) {
        m_seams.boxes->Ask({"写注册表失败，请稍候重试！", "错误", MessageBoxIcon::Error, MessageBoxButtons::Ok});
        return;
    }
    if (!m_seams.chooseProjectFile) return;
    std::string chosen = m_seams.chooseProjectFile(start.folder);
    if (chosen.empty()) return;
    if (m_seams.projectDocument->OpenProject(chosen)) {
        StoreProjectFolder(*m_seams.settings, chosen);
        if (m_seams.recentFiles) m_seams.recentFiles->Add(chosen);
        ProjectOpened();
    }
}

void CMainFrame::OnSaveProject() { m_seams.projectDocument->SaveProject(); }

// The worksheet is emptied by hand because its rows are a copy built by RefreshVariableWorksheet
// and do not follow the project.
void CMainFrame::OnCloseProject() {
    m_seams.projectDocument->CloseProject();
    EmptyWorksheet();
}

void CMainFrame::EmptyWorksheet() {
    if (m_pWorksheet) m_pWorksheet->List().DeleteAllRows();
}

void CMainFrame::OnHelpTopics() {
    if (m_seams.openWithShell) m_seams.openWithShell(m_seams.programDir / kHelpFile);
}

// Notes which panes are visible before the active view takes over the preview, then shows those
// again once Dispatch returns. Panes the user had hidden are not in the list and stay as they are.
void CMainFrame::OnPrintPreview() {
    std::vector<QDockWidget*> shown;
    for (auto& [id, pane] : m_panes)
        if (pane->isVisible()) shown.push_back(pane);
    m_router.Dispatch(cmd::kViewPrintPreview);
    for (QDockWidget* pane : shown) pane->show();
}

// The prompt comes before anything is closed, so a cancel leaves the documents and windows
// untouched. Without a prompt callback the close goes ahead. Closing the subwindows last catches
// those still open after their documents.
void CMainFrame::OnCloseAllWindows() {
    if (m_seams.saveModifiedPrompt && !m_seams.saveModifiedPrompt()) return;
    if (m_seams.closeAllDocuments) m_seams.closeAllDocuments();
    m_pMdi->closeAllSubWindows();
}

void CMainFrame::TogglePane(int id) {
    if (QDockWidget* pane = Pane(id)) pane->setVisible(!pane->isVisible());
}

// The checks run from the cheapest refusal to the one that asks the user: work in progress, then
// online, then unsaved documents. Each refusal ignores the event before anything has been stopped
// or closed.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (m_nBusy.load() != 0) {
        m_seams.boxes->Ask(
            {"现在有工作还没有完成，请稍后再关闭！", "警告", MessageBoxIcon::Warning, MessageBoxButtons::Ok});
        event->ignore();
        return;
    }
    // A missing service context counts as offline and does not hold up the close.
    if (g_pServiceContext && g_pServiceContext->m_nOnline) {
        m_seams.boxes->Ask(
            {"现在正处于在线运行状态，请先关闭在线!", "警告", MessageBoxIcon::Warning, MessageBoxButtons::Ok});
        event->ignore();
        return;
    }
    // The timer stops only once the close is certain: Cancel on a save
    // prompt keeps the window, and the timer, going.
    if (m_seams.saveModifiedPrompt && !m_seams.saveModifiedPrompt()) {
        event->ignore();
        return;
    }
    // Both timers stop before the documents and the project close, so neither the tick nor
    // UpdateCommands runs in the middle of it.
    if (m_pTimer) m_pTimer->stop();
    if (m_pIdle) m_pIdle->stop();
    if (m_seams.closeAllDocuments) m_seams.closeAllDocuments();
    if (m_seams.projectDocument) m_seams.projectDocument->CloseProject();
    EmptyWorksheet();
    event->accept();
}

}  // namespace plc
