#pragma once
// The workbench's main window: the editor windows in an MDI area, four
// toolbars (standard, FBD, ladder, debug), the status bar, and four panes
// (project, message window, variable worksheet, variable watch). It owns the
// routing targets of the frame and answers the project commands.

#include <QMainWindow>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <functional>
#include <memory>
#include <vector>

#include "workbench/commands/CommandRouter.h"
#include "workbench/commands/ResourceScript.h"
#include "workbench/ValueList.h"
#include "workbench/commands/UiState.h"

class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace plc {

class CChildFrame;
class CPouDoc;
class CValueBar;
class CWkspTreeView;
class IWatchList;
class CCommandBinder;
class COutputBar;
class CServiceContext;
class CStudioSettings;
class CRecentFileList;
class IMessageBoxService;
class IProjectDocument;

// What the frame reaches outside itself; tests pass their own.
struct MainFrameSeams {
    IProjectDocument* projectDocument = nullptr;  // required
    IMessageBoxService* boxes = nullptr;          // required
    CStudioSettings* settings = nullptr;          // required
    CRecentFileList* recentFiles = nullptr;       // may be null
    std::filesystem::path programDir;
    // The file chooser of the open-project command: the chosen file (GBK),
    // empty when cancelled. startFolder is GBK.
    std::function<std::string(const std::string& startFolder)> chooseProjectFile;
    // Opens a file with the desktop's program for it; false on failure.
    std::function<bool(const std::filesystem::path& file)> openWithShell;
    // Shows the about box.
    std::function<void(QWidget* owner)> showAbout;
    // Asks whether modified documents may be closed (save prompts); false
    // when the user cancelled. Empty: nothing is modified.
    std::function<bool()> saveModifiedPrompt;
    // Closes every editor document.
    std::function<void()> closeAllDocuments;
    // Carries out a compile, download or online command (the online control
    // of the workbench library); false when it does not take the id.
    std::function<bool(int id)> onlineCommand;
    // A project was made or opened (the online control asks the runtime).
    std::function<void()> projectOpened;
    // The save prompt of one modified document whose last editor window
    // closes; false when the user cancelled (the window stays). Empty: no prompt.
    std::function<bool(CPouDoc& document)> saveDocumentPrompt;
    // Closes a document that has no view left.
    std::function<void(CPouDoc& document)> closeDocument;
    // The splash shows at the end of the frame's creation (as far as the
    // command line allows it).
    bool splash = false;
};

class CMainFrame : public QMainWindow {
public:
    explicit CMainFrame(MainFrameSeams seams, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Creates the bars, panes and menus; false when one of them or the
    // system-library check fails (the program then ends).
    bool Create();

    // The routing of commands (view, document and child frame set by the
    // active editor; the application's target set by the application).
    CCommandRouter& Router() { return m_router; }
    CCommandBinder& Binder() { return *m_pBinder; }
    CCommandTarget& FrameTarget() { return m_frameTarget; }

    IProjectDocument* GetProjectDoc() const { return m_seams.projectDocument; }
    // 1 the variable worksheet, 2 the variable watch, else the message window.
    QWidget* GetOutputPane(int n) const;
    COutputBar* OutputBar() const { return m_pOutput; }
    QDockWidget* Pane(int id) const;
    QToolBar* ToolBar(int resource) const;
    QMdiArea* MdiArea() const { return m_pMdi; }

    // Installs the project menu (true) or the no-project menu.
    void ShowDocumentMenu(bool project);
    bool ProjectMenuShown() const { return m_bProjectMenu; }
    // 162 the FBD toolbar, 163 the ladder toolbar; 1.
    int ShowEditorToolbar(int resource, bool show);

    // Adds an editor window for view.
    CChildFrame* AddChild(QWidget* view, int kind);

    // Makes the view widget of an editor window of one kind (0 text, 1 FBD,
    // 2 ladder, as EditorViewKind) for a document; the widget attaches itself
    // to the document as one of its views. Null when it cannot.
    using EditorViewMaker = std::function<QWidget*(CPouDoc& document)>;
    void SetEditorViewMaker(int kind, EditorViewMaker maker);
    // Brings the document's editor window to the front, or makes one with
    // the maker of its kind; a view that implements IEditorCommands becomes
    // the window's view target. Null when there is no maker or it fails.
    CChildFrame* OpenEditorWindow(CPouDoc& document, int kind);
    // The editor window showing document; null when it has none.
    CChildFrame* FindEditorWindow(const CPouDoc& document) const;
    // An editor window is being destroyed: it leaves the routing, and its
    // toolbar goes when it was the active one; its document closes when it
    // has no view left.
    void ChildGone(CChildFrame* child, CPouDoc* document);
    // An editor window is asked to close: the save prompt when it is the
    // last window of its modified document; false keeps the window.
    bool CanCloseEditorWindow(const CChildFrame& child);

    // The project pane's tree view; null with a stand-in project document.
    CWkspTreeView* TreeView() const { return m_pTreeView; }
    CValueBar* Worksheet() const { return m_pWorksheet; }
    CValueBar* Watch() const { return m_pWatch; }
    // The watch pane as the online commands drive it.
    IWatchList& WatchList() { return *m_pWatchList; }
    // The worksheet lists the project's variables anew (empty without a project).
    void RefreshVariableWorksheet();

    // The active editor window; null when none.
    CChildFrame* ActiveChild() const { return m_pActiveChild; }

    // The state the enabling rules read.
    UiState CurrentState() const;

    // Runs on every tick of timer 1 (the online commands fill it).
    void SetTimerTick(std::function<void()> tick) { m_timerTick = std::move(tick); }
    bool TimerRunning() const;

    // Opens a project by path (recent files, the shell); false on failure.
    bool OpenProjectFile(const std::string& path);

    // Refreshes every action from the rules (the idle update).
    void UpdateCommands();

    unsigned char m_bCommandGuard = 0;
    std::atomic<int> m_nDownloaded{0};
    std::atomic<int> m_nBusy{0};

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CreateToolBars();
    void CreatePanes();
    QDockWidget* AddPane(int id, const char* title, QWidget* content, Qt::DockWidgetArea side, QSize size);
    void InstallHandlers();
    void SetRule(int id, std::function<void()> run = {});
    void InstallMenuBar();
    void OnSubWindowActivated(QMdiSubWindow* window);
    void RouteToActiveChild();
    void FillRecentFiles(QMenu* menu);
    void FillWindowList(QMenu* menu);

    void OnNewProject();
    void OnOpenProject();
    void OnSaveProject();
    void OnCloseProject();
    void OnHelpTopics();
    void OnPrintPreview();
    void OnCloseAllWindows();
    void TogglePane(int id);
    void EmptyWorksheet();
    void ProjectOpened();
    std::vector<ProjectVarRecord> ProjectVariables();
    void OnSetRuntimeTarget();
    void OnToolbars();

    MainFrameSeams m_seams;
    const ResourceSet& m_resources;
    CCommandRouter m_router;
    CCommandTarget m_firstTarget;
    CCommandTarget m_frameTarget;
    CCommandBinder* m_pBinder = nullptr;

    QMdiArea* m_pMdi = nullptr;
    std::vector<QMenu*> m_noProjectMenu;
    std::vector<QMenu*> m_projectMenu;
    bool m_bProjectMenu = false;
    bool m_bChildMenu = false;
    std::map<int, QToolBar*> m_toolBars;
    std::map<int, QDockWidget*> m_panes;
    COutputBar* m_pOutput = nullptr;
    CWkspTreeView* m_pTreeView = nullptr;
    CValueBar* m_pWorksheet = nullptr;
    CValueBar* m_pWatch = nullptr;
    std::unique_ptr<IWatchList> m_pWatchList;
    QTimer* m_pTimer = nullptr;
    QTimer* m_pIdle = nullptr;
    std::function<void()> m_timerTick;
    CChildFrame* m_pActiveChild = nullptr;
    bool m_bHelpFile = false;
    bool m_bDestroying = false;
    std::vector<QMdiSubWindow*> m_children;  // the live editor windows
    std::map<int, EditorViewMaker> m_viewMakers;
};

}  // namespace plc
