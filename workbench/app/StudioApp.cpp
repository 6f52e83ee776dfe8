/*
 * Assembles the workbench and controls its lifetime. InitInstance takes or creates the message
 * boxes, dialogs and project document, builds the main frame with callbacks to them, and then
 * installs commands, document factories and editor views. Unless the start is embedded, it also
 * creates the event loop, the service context and the online commands. The output sink,
 * declaration host and service context are reached through process-wide hooks, which both
 * ExitInstance and the destructor clear. Requests for documents go on to the document manager,
 * those for project files to the frame.
 */
#include "workbench/app/StudioApp.h"

#include "workbench/OnlineCommands.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include <cstdlib>

#include "compiler/CompilerState.h"
#include "editors/fbd/FBDDoc.h"
#include "editors/fbd/ui/FBDViewWidget.h"
#include "editors/ladder/LadderEditorDoc.h"
#include "editors/ladder/LadderServices.h"
#include "editors/ladder/ui/LadderEditorViewWidget.h"
#include "editors/ladder/ui/QtLadderDialogs.h"
#include "workspace/ui/AddBlockDlg.h"
#include "editors/text/EditorServices.h"
#include "editors/text/ILandSTEditDoc.h"
#include "editors/text/ui/ILandSTEditView.h"
#include "qtsupport/QtEventLoop.h"
#include "platform/Gbk.h"
#include "platform/NativePath.h"
#include "platform/ProgramDir.h"
#include "workbench/CommandLine.h"
#include "workbench/DocumentTemplates.h"
#include "workbench/ProjectDocument.h"
#include "workbench/ServiceContext.h"
#include "workbench/about/AboutDlg.h"
#include "qtsupport/QtGbk.h"
#include "workbench/commands/CommandIds.h"
#include "workbench/ui/ChildFrame.h"
#include "workbench/ui/MainFrame.h"
#include "workbench/ui/OutputBar.h"
#include "workbench/ui/QtMessageBoxService.h"
#include "workbench/ui/SplashWnd.h"
#include "workspace/CompileService.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/ui/QtWorkspaceDialogs.h"
#include "workspace/ui/AddBlockDlg.h"

namespace plc {
namespace {

std::string BoxLog() {
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    const char* log = std::getenv("PELAGO_BOX_LOG");
    return log ? log : "";
}

}  // namespace

// Empty paths in the setup select the default places. The later initialisers read m_setup, not the
// parameter it was moved from, so m_setup has to be declared ahead of the members built from it.
CStudioApp::CStudioApp(StudioAppSetup setup)
    : m_setup(std::move(setup)),
      m_programDir(m_setup.programDir.empty() ? ProgramDir() : m_setup.programDir),
      m_settings(m_setup.settingsFile.empty() ? DefaultSettingsPath() : m_setup.settingsFile),
      m_recent(m_settings) {}

CStudioApp::~CStudioApp() {
    if (m_pFrame) SetOutputSink(nullptr);
    // The host is withdrawn only while it is still this object, so one that has been set in its
    // place stays.
    if (GetDeclarationHost() == this) SetDeclarationHost(nullptr);
    // The online commands hold pointers into the frame and to the context, so they go before
    // either. The project then drops its service pointers while the context still exists. After
    // ExitInstance the context pointer is already null, and deleting null has no effect.
    m_pOnline.reset();
    DetachProjectServices();
    m_pFrame.reset();
    delete g_pServiceContext;
    g_pServiceContext = nullptr;
}

bool CStudioApp::InitInstance(const std::string& commandLine) {
    // Registration ends the program here, whatever else the line holds.
    const StartupCommand command = AnalyseCommandLine(commandLine);
    if (command.action == StartupCommand::kUnregister || command.action == StartupCommand::kRegister) {
        bool ok = command.action == StartupCommand::kRegister ? RegisterServer(m_settings) : UnregisterServer(m_settings);
        if (!ok) PrintGbk(stderr, "Pelago: the registration could not be written to " + m_settings.Path().string() + "\n");
        m_nExitCode = 0;
        return false;
    }

    // Services given in the setup take precedence. m_pBoxes names whichever is in use, while
    // m_pQtBoxes is filled only for one made here and so tells later whether it needs the frame as
    // its owner.
    if (m_setup.boxes) {
        m_pBoxes = m_setup.boxes;
    } else {
        m_pQtBoxes = std::make_unique<CQtMessageBoxService>(BoxLog());
        m_pBoxes = m_pQtBoxes.get();
    }
    // The editor documents' error boxes go the same way.
    SetEditorMessageBox(m_pBoxes);
    // The splash may show unless the frame stays hidden.
    CSplashWnd::EnableSplashScreen(m_setup.splash && !command.embedded);
    // A project document from the setup leaves m_pTreeDoc unset here, so the steps that need the
    // tree document are passed over for it.
    if (m_setup.projectDocument) {
        m_pProject = m_setup.projectDocument;
    } else {
        IWorkspaceDialogs* dialogs = m_setup.dialogs;
        if (!dialogs) {
            // The frame does not exist yet, so the dialogs start without an owner window and
            // receive it once the frame is built.
            m_pQtDialogs = std::make_unique<CQtWorkspaceDialogs>(
                nullptr, &m_settings, FromNativePath(m_programDir.string()).value_or(std::string()));
            dialogs = m_pQtDialogs.get();
        }
        auto project = std::make_unique<CProjectDocument>(m_programDir, dialogs, this, m_pBoxes);
        project->SetSettings(&m_settings);
        m_pTreeDoc = &project->Document();
        m_pOwnProject = std::move(project);
        m_pProject = m_pOwnProject.get();
    }

    m_recent.Load();

    MainFrameSeams seams;
    seams.projectDocument = m_pProject;
    seams.boxes = m_pBoxes;
    seams.settings = &m_settings;
    seams.recentFiles = &m_recent;
    seams.programDir = m_programDir;
    seams.chooseProjectFile = [this](const std::string& startFolder) -> std::string {
        const QString folder = FromGbk(startFolder);
        const QString chosen = QFileDialog::getOpenFileName(m_pFrame.get(), QString(), folder, FromGbk("工程文件(*.qvp)"));
        if (chosen.isEmpty()) return {};
        std::optional<std::string> gbk = ToGbk(chosen);
        // The program passes paths on as GBK. A chosen path that GBK cannot express is reported to
        // the user and then returned as empty, just like a cancelled dialog.
        if (!gbk) {
            m_pBoxes->Ask({"不能打开文档:\n" + ToGbk(chosen).value_or("?"), "Pelago错误", MessageBoxIcon::Error,
                           MessageBoxButtons::Ok});
            return {};
        }
        return *gbk;
    };
    seams.openWithShell = [](const std::filesystem::path& file) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    };
    seams.showAbout = [this](QWidget* owner) { ShowAbout(owner); };
    seams.saveModifiedPrompt = [this] { return SaveAllModified(); };
    seams.closeAllDocuments = [this] { m_documents.CloseAllDocuments(); };
    // The frame is built before the online commands, and an embedded start creates none, so the
    // pointer is tested at each call; without them the command reports false.
    seams.onlineCommand = [this](int id) { return m_pOnline && m_pOnline->Dispatch(id); };
    seams.projectOpened = [this] {
        if (m_pOnline) m_pOnline->OnProjectOpened();
    };
    seams.saveDocumentPrompt = [this](CPouDoc& document) { return CDocumentManager::SaveModified(document, *m_pBoxes); };
    seams.closeDocument = [this](CPouDoc& document) { m_documents.CloseDocument(&document); };
    seams.splash = true;

    m_pFrame = std::make_unique<CMainFrame>(std::move(seams));
    if (m_pQtBoxes) m_pQtBoxes->SetOwner(m_pFrame.get());
    if (m_pQtDialogs) {
        m_pQtDialogs->SetOwner(m_pFrame.get());
        // The IO-tag dialog opens the target-node dialog through the frame.
        m_pQtDialogs->SetCommandSink([this](int id) { m_pFrame->Router().Dispatch(id); });
    }
    // The busy counter is a member of the frame, so it can be connected only now. The cast gives
    // null when the project document came from the setup, because m_pOwnProject is then empty.
    if (auto* own = dynamic_cast<CProjectDocument*>(m_pOwnProject.get())) own->SetBusyFlag(&m_pFrame->m_nBusy);
    if (!m_pFrame->Create()) {
        // The box comes before the frame is released, since Qt boxes have it as their owner. The
        // output sink and the declaration host are not installed yet, so they keep no pointer to
        // the released frame.
        m_pBoxes->Ask({"装载系统库失败！", "系统错误", MessageBoxIcon::Error, MessageBoxButtons::Ok});
        m_pFrame.reset();
        m_nExitCode = 1;
        return false;
    }
    InstallAppCommands();
    InstallDocumentFactories();
    // The FBD and ladder views declare the variables they add through the project.
    SetDeclarationHost(this);
    // The compiler's lines (compile, its errors, the runtime's messages) go
    // to the message window.
    SetOutputSink(&m_pFrame->OutputBar()->Sink());
    InstallFbdView();
    // Ladder bodies open in the ladder view; the ladder model's boxes are the frame's.
    m_pLadderBoxes = std::make_unique<CLadderMessageBoxes>(*m_pBoxes);
    // The hook receives a raw pointer, so m_pLadderBoxes has to live until ExitInstance takes it
    // back.
    SetLadderMessages(m_pLadderBoxes.get());
    m_pFrame->SetEditorViewMaker(static_cast<int>(EditorViewKind::kLadder), &CLadderEditorViewWidget::Make);
    // The ladder view's block command offers the compiled libraries' blocks.
    CQtLadderDialogs::SetBlockChooser([](QWidget* owner) -> std::optional<CPouInterface> {
        // The context is looked up at each call, not captured, so the chooser can be installed
        // before the context exists. It offers nothing in an embedded start or after ExitInstance.
        if (!g_pServiceContext || !g_pServiceContext->m_pCompileService) return std::nullopt;
        return RunAddBlockDialog(owner, *g_pServiceContext->m_pCompileService);
    });
    // The cast is unchecked, so the text kind may be used only for a CILandSTEditDoc. The
    // factories and EditorKindOf keep this by deriving document class and editor kind from the
    // same DocumentKind.
    m_pFrame->SetEditorViewMaker(static_cast<int>(EditorViewKind::kText), [](CPouDoc& d) {
        return new CILandSTEditView(static_cast<CILandSTEditDoc&>(d));
    });

    m_bEmbedded = command.embedded;
    // An embedded start leaves the frame unshown here and makes no loop, context or online
    // commands, which is why other methods test these pointers before use.
    if (!m_bEmbedded) {
        // Maximised also where no window manager does it.
        if (QScreen* screen = QGuiApplication::primaryScreen()) m_pFrame->setGeometry(screen->availableGeometry());
        m_pFrame->showMaximized();
        // The order is fixed: the context takes the loop by reference, and the online commands
        // take their client and compile service from the context.
        m_pLoop = std::make_unique<QtEventLoop>();
        g_pServiceContext = new CServiceContext(*m_pLoop);
        CreateOnlineCommands();
        // No file opens at start, not even one named on the command line.
    }
    m_pFrame->UpdateCommands();
    return true;
}

// Undoes the wiring of InitInstance while the frame still exists; the frame itself is left to the
// destructor.
int CStudioApp::ExitInstance() {
    SetEditorMessageBox(nullptr);
    if (GetDeclarationHost() == this) SetDeclarationHost(nullptr);
    SetOutputSink(nullptr);
    // Message boxes that have been set in place of these are left alone.
    if (GetLadderMessages() == m_pLadderBoxes.get()) SetLadderMessages(nullptr);
    // The tick calls m_pOnline without testing it, so it has to be replaced by an empty function
    // before the online commands are destroyed.
    if (m_pFrame) m_pFrame->SetTimerTick({});
    m_pOnline.reset();
    DetachProjectServices();
    // The context was built on the loop and goes before it.
    delete g_pServiceContext;
    g_pServiceContext = nullptr;
    m_pLoop.reset();
    return m_nExitCode;
}

// Cuts the links in both directions: the compile service forgets its host, and the tree document
// forgets the services and the output pane. It has to run before the context is deleted, or the
// tree document would keep pointers to services that are gone.
void CStudioApp::DetachProjectServices() {
    if (g_pServiceContext && g_pServiceContext->m_pCompileService) g_pServiceContext->m_pCompileService->SetHost(nullptr);
    if (!m_pTreeDoc) return;
    m_pTreeDoc->SetCompileService(nullptr);
    m_pTreeDoc->SetCommClient(nullptr);
    m_pTreeDoc->SetOutputPane(nullptr);
}

void CStudioApp::CreateOnlineCommands() {
    // A launcher that already exists is kept; the online commands get only a plain pointer to it.
    if (!m_pLauncher) m_pLauncher = std::make_unique<CLocalTargetLauncher>();
    IOutputPane* output = &m_pFrame->OutputBar()->Pane();
    if (m_pTreeDoc) {
        // Compile and download reach the context's services through the project.
        m_pTreeDoc->SetCompileService(g_pServiceContext->m_pCompileService);
        m_pTreeDoc->SetCommClient(g_pServiceContext->m_pClient);
        m_pTreeDoc->SetOutputPane(output);
    }
    // The compile service lists variables over the project's types and blocks.
    if (auto* own = dynamic_cast<CProjectDocument*>(m_pOwnProject.get()))
        g_pServiceContext->m_pCompileService->SetHost(own);
    OnlineSeams online;
    online.context = g_pServiceContext;
    online.client = g_pServiceContext->m_pClient;
    online.output = output;
    online.boxes = m_pBoxes;
    online.documents = this;
    online.watch = &m_pFrame->WatchList();
    online.project = m_pTreeDoc;
    online.launcher = m_pLauncher.get();
    // The active window is found at the time of the call; with no child window, or one without a
    // document, the name is empty.
    online.activePouName = [this] {
        CChildFrame* child = m_pFrame ? m_pFrame->ActiveChild() : nullptr;
        return child && child->Document() ? child->Document()->GetOwnerName() : std::string();
    };
    // Stops at the first document that reports failure, so the documents before it have already
    // been cleared when false comes back.
    online.clearDocumentBreakpoints = [this] {
        for (const auto& document : m_documents.Documents())
            if (!document->ClearBreakpoints()) return false;
        return true;
    };
    online.showProgramPosition = [this](const int32_t* position) {
        if (m_pTreeDoc) m_pTreeDoc->OnStopPosition(position);
    };
    online.programDir = m_programDir.native();
    // The name is read on request, not copied now, so one stored later is picked up. The limit
    // includes the NUL, as in every read from the settings.
    online.readTargetName = [this] { return m_settings.Read(kSysConfigKey, "TargetNodeName", kTargetNameBytes); };
    online.post = [this](std::function<void()> work) {
        // The queued call puts the work into the event queue of the frame's thread, so it runs
        // there later and not inside the caller, even when both are on the same thread. Qt drops
        // work still waiting when the frame is destroyed.
        QMetaObject::invokeMethod(m_pFrame.get(), std::move(work), Qt::QueuedConnection);
    };
    // These three point at members of the frame, so the online commands must not outlive it.
    online.guard = &m_pFrame->m_bCommandGuard;
    online.busy = &m_pFrame->m_nBusy;
    online.downloaded = &m_pFrame->m_nDownloaded;
    m_pOnline = std::make_unique<COnlineCommands>(std::move(online));
    // The callbacks below use m_pOnline without a test and are therefore set only after it has
    // been created.
    g_pServiceContext->m_pClient->SetPositionCallback([this](const int32_t* p) { m_pOnline->OnDebugNotify(p); });
    g_pServiceContext->m_pClient->SetMessageCallback([this](int32_t code) { m_pOnline->OnRuntimeMessage(code); });
    m_pFrame->SetTimerTick([this] { m_pOnline->OnTimer(); });
}

void CStudioApp::InstallAppCommands() {
    CommandHandler about;
    // The frame's showAbout callback ends in the same method, with the owner window it passes in
    // place of the frame.
    about.run = [this] { ShowAbout(m_pFrame.get()); };
    m_appTarget.SetHandler(cmd::kAbout, std::move(about));
    CommandHandler saveAll;
    saveAll.run = [this] { m_documents.SaveModifiedDocuments(); };
    m_appTarget.SetHandler(cmd::kSaveAllDocuments, std::move(saveAll));
    m_pFrame->Router().SetTarget(CCommandRouter::kApp, &m_appTarget);
}

void CStudioApp::InstallFbdView() {
    // The FBD view reads the online flags of the one context and offers the
    // libraries' add-block dialog.
    SetFBDContextFlags([] {
        // Without a context the flags go back as constructed. The exists flag lets the view tell a
        // missing context from one that is merely offline.
        FBDContextFlags flags;
        if (const CServiceContext* context = g_pServiceContext) {
            flags.exists = true;
            flags.online = context->m_nOnline != 0;
            flags.runState = context->m_nRunState;
            flags.debugState = context->m_nDebugState;
            flags.monitoring = context->m_nMonitoring != 0;
        }
        return flags;
    });
    SetFBDAddBlockDialog([](QWidget* owner, CPouInterface& chosen) {
        if (!g_pServiceContext || !g_pServiceContext->m_pCompileService) return false;
        const std::optional<CPouInterface> block = RunAddBlockDialog(owner, *g_pServiceContext->m_pCompileService);
        // The caller's block is overwritten only after a choice; a cancelled dialog leaves it as
        // it was.
        if (!block) return false;
        chosen = *block;
        return true;
    });
    m_pFrame->SetEditorViewMaker(static_cast<int>(EditorViewKind::kFbd), [](CPouDoc& document) -> QWidget* {
        // Unlike the text view's maker, this one checks the type and gives no view for another
        // kind of document.
        auto* fbd = dynamic_cast<CFBDDoc*>(&document);
        return fbd ? new CFBDViewWidget(*fbd) : nullptr;
    });
}

void CStudioApp::ShowAbout(QWidget* owner) {
    // The texts are gathered at each opening, so a changed owner shows without a restart. exec
    // returns once the box is closed.
    CAboutDlg dialog(AboutProduct::kWorkbench,
                     CollectAboutTexts(m_settings.RegisteredOwner(), m_settings.RegisteredOrganization()), owner);
    dialog.exec();
}

namespace {

// The editor window kind (EditorViewKind) of a document kind.
int EditorKindOf(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::kFbd: return static_cast<int>(EditorViewKind::kFbd);
        case DocumentKind::kLadder: return static_cast<int>(EditorViewKind::kLadder);
        // Text leaves the switch for the common return, which also gives any value outside the
        // enumeration the text editor.
        case DocumentKind::kText: break;
    }
    return static_cast<int>(EditorViewKind::kText);
}

}  // namespace

void CStudioApp::InstallDocumentFactories() {
    const auto& templates = StudioTemplates();
    for (size_t t = 0; t < templates.size(); ++t) {
        const DocumentKind kind = templates[t].kind;
        // The index of the template is the key of its factory. The kind is captured by value
        // because the loop variable is gone by the time the factory runs.
        m_documents.SetFactory(static_cast<int>(t), [this, kind](bool visible) -> std::unique_ptr<CPouDoc> {
            std::unique_ptr<CPouDoc> doc;
            switch (kind) {
                case DocumentKind::kFbd: doc = std::make_unique<CFBDDoc>(); break;
                case DocumentKind::kLadder: doc = std::make_unique<CLadderEditorDoc>(); break;
                case DocumentKind::kText: doc = std::make_unique<CILandSTEditDoc>(); break;
            }
            // Only a visible opening gets a window here; otherwise the document is returned
            // without one.
            if (visible && m_pFrame) m_pFrame->OpenEditorWindow(*doc, EditorKindOf(kind));
            return doc;
        });
    }
}

bool CStudioApp::OpenDocumentFile(const std::string& path) {
    // Project files never reach the document manager; without a frame they cannot be opened and
    // the result is false.
    if (IsProjectFilePath(path)) return m_pFrame && m_pFrame->OpenProjectFile(path);
    CPouDoc* doc = m_documents.FindOrOpenDocument(path);
    if (!doc) return false;
    const int t = MatchTemplate(path);
    // The result stays true without a frame or a matching template, as the document itself is open
    // even if no window is requested.
    if (m_pFrame && t >= 0) m_pFrame->OpenEditorWindow(*doc, EditorKindOf(StudioTemplates()[static_cast<size_t>(t)].kind));
    return true;
}

void CStudioApp::AddToRecentFileList(const std::string& path) { m_recent.Add(path); }

void CStudioApp::RefreshVariableWorksheet() {
    if (m_pFrame) m_pFrame->RefreshVariableWorksheet();
}

bool CStudioApp::SetDocumentIdentity(const std::string& path, int nodeType, int pouId, int partKind,
                                     const std::string& ownerName) {
    // The identity is set only on a document that is already open; for any other path nothing
    // changes and false comes back.
    CPouDoc* document = m_documents.FindOpen(path);
    if (!document) return false;
    document->SetNodeInfo(nodeType, pouId);
    document->SetPartKind(partKind);
    document->SetOwnerName(ownerName);
    return true;
}

bool CStudioApp::SaveDocument(const std::string& path) {
    CPouDoc* document = m_documents.FindOpen(path);
    // True means that nothing is left to save: a file that is not open or not modified counts as
    // saved, and only a modified one depends on DoFileSave.
    return !document || !document->IsModified() || document->DoFileSave();
}

CILandSTEditDoc* CStudioApp::OpenDeclarationDoc(int nodeType, int pouId, int varClass) {
    if (!m_pTreeDoc) return nullptr;
    const std::string path = m_pTreeDoc->OpenDeclarationDoc(nodeType, pouId, varClass);
    // The tree document answers with a path, empty on failure. The result is also null when no
    // document is open under that path or the open one is not a text document.
    return path.empty() ? nullptr : dynamic_cast<CILandSTEditDoc*>(m_documents.FindOpen(path));
}

bool CStudioApp::ShowDebugPosition(const std::string& path, int position) {
    CPouDoc* document = m_documents.FindOpen(path);
    // A document that is not open is not opened for this; the result is then false.
    return document && document->ShowDebugPosition(position);
}

void CStudioApp::ShowDocumentMenu(bool projectOpen) {
    if (m_pFrame) m_pFrame->ShowDocumentMenu(projectOpen);
}

}  // namespace plc
