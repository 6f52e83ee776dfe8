#pragma once
// The workbench's application: the start-up in its order (command line,
// registration, settings, templates, main frame, menus, service context),
// the document services, the application's own commands (about, save all)
// and the exit.

#include <QObject>

#include <filesystem>
#include <memory>
#include <string>

#include "editors/text/EditorServices.h"
#include "workbench/DocumentManager.h"
#include "workbench/RecentFileList.h"
#include "workbench/StudioSettings.h"
#include "workbench/commands/CommandRouter.h"
#include "workspace/DocumentServices.h"

namespace plc {

class CLocalTargetLauncher;
class CLadderMessageBoxes;
class CMainFrame;
class COnlineCommands;
class CQtMessageBoxService;
class CServiceContext;
class IMessageBoxService;
class IProjectDocument;
class CQtWorkspaceDialogs;
class CWkspTreeDoc;
class IWorkspaceDialogs;
class QtEventLoop;

struct StudioAppSetup {
    std::filesystem::path programDir;  // empty: the running program's folder
    std::filesystem::path settingsFile;  // empty: the user's settings file
    // Where the boxes go; null: Qt boxes (logged to PELAGO_BOX_LOG when set).
    IMessageBoxService* boxes = nullptr;
    // The project document; null: the project model's document over the
    // workbench's dialogs.
    IProjectDocument* projectDocument = nullptr;
    // The project model's dialogs; null: the Qt dialogs.
    IWorkspaceDialogs* dialogs = nullptr;
    // The splash at start (as far as the command line allows it).
    bool splash = true;
};

class CStudioApp : public QObject, public IDocumentServices, public IDeclarationHost {
public:
    explicit CStudioApp(StudioAppSetup setup = {});
    ~CStudioApp() override;

    // The start-up; false when the program is to end now (ExitCode says how).
    bool InitInstance(const std::string& commandLine);
    // Deletes the service context; the exit status.
    int ExitInstance();
    int ExitCode() const { return m_nExitCode; }
    // The frame stays hidden and there is no context (embedding or automation start).
    bool Embedded() const { return m_bEmbedded; }

    CMainFrame* MainFrame() const { return m_pFrame.get(); }
    // What starts the local runtime when going online; null before the context.
    CLocalTargetLauncher* Launcher() const { return m_pLauncher.get(); }
    CDocumentManager& Documents() { return m_documents; }
    CStudioSettings& Settings() { return m_settings; }
    CRecentFileList& RecentFiles() { return m_recent; }

    // A project file (ending in "QVP" in any case) opens as a project;
    // another path through its document template, in an editor window when
    // its kind has a view. False when nothing opened.
    bool OpenDocumentFile(const std::string& path) override;
    // Only project files enter the recent-file list.
    void AddToRecentFileList(const std::string& path);

    // IDocumentServices, for the project model.
    bool CreatePouDocument(const std::string& path, const std::string& ownerName, const std::string& initialText,
                           int nodeType, int pouId, int partKind, bool visible) override {
        return m_documents.CreatePouDocument(path, ownerName, initialText, nodeType, pouId, partKind, visible);
    }
    void SaveModifiedDocuments() override { m_documents.SaveModifiedDocuments(); }
    bool SaveAllModified() override { return m_documents.SaveAllModified(*m_pBoxes); }
    void CloseAllDocuments() override { m_documents.CloseAllDocuments(); }
    int CloseDocumentByPath(const std::string& path) override { return m_documents.CloseDocumentByPath(path); }
    std::optional<std::string> GetPouSourceText(const std::string& path, int nodeType, int pouId,
                                                bool debug) override {
        return m_documents.GetPouSourceText(path, nodeType, pouId, debug);
    }
    void BroadcastOnlineState(bool online, bool refresh) override { m_documents.BroadcastOnlineState(online, refresh); }
    void ShowDocumentMenu(bool projectOpen) override;
    void RefreshVariableWorksheet() override;
    void AddToRecentFiles(const std::string& path) override { AddToRecentFileList(path); }
    bool FindOrOpenDocument(const std::string& path) override { return m_documents.FindOrOpenDocument(path) != nullptr; }
    bool SetDocumentIdentity(const std::string& path, int nodeType, int pouId, int partKind,
                             const std::string& ownerName) override;
    bool SaveDocument(const std::string& path) override;
    bool ShowDebugPosition(const std::string& path, int position) override;

    // IDeclarationHost, for the editors' declaration services: the project's
    // declaration document of the variable's class, open or opened hidden.
    CILandSTEditDoc* OpenDeclarationDoc(int nodeType, int pouId, int varClass) override;

private:
    void InstallFbdView();
    void InstallAppCommands();
    // Each template's documents: FBD, ladder, and text for the other three;
    // a visible one opens in an editor window of its kind.
    void InstallDocumentFactories();
    // The online control over the context, the frame and its message window.
    void CreateOnlineCommands();
    void ShowAbout(QWidget* owner);
    // The project document stops using the context's services.
    void DetachProjectServices();

    StudioAppSetup m_setup;
    std::filesystem::path m_programDir;
    CStudioSettings m_settings;
    CRecentFileList m_recent;
    CDocumentManager m_documents;
    std::unique_ptr<CQtMessageBoxService> m_pQtBoxes;
    std::unique_ptr<CLadderMessageBoxes> m_pLadderBoxes;
    IMessageBoxService* m_pBoxes = nullptr;
    std::unique_ptr<CQtWorkspaceDialogs> m_pQtDialogs;
    std::unique_ptr<IProjectDocument> m_pOwnProject;
    IProjectDocument* m_pProject = nullptr;
    CWkspTreeDoc* m_pTreeDoc = nullptr;  // the project model's document, when there is one
    CCommandTarget m_appTarget;
    std::unique_ptr<CMainFrame> m_pFrame;
    std::unique_ptr<QtEventLoop> m_pLoop;
    std::unique_ptr<CLocalTargetLauncher> m_pLauncher;
    std::unique_ptr<COnlineCommands> m_pOnline;
    int m_nExitCode = 0;
    bool m_bEmbedded = false;
};

}  // namespace plc
