#pragma once
// What the main frame needs of the project document: the project model's
// CWkspTreeDoc behind CProjectDocument, or a stand-in that only checks the
// system library.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "workbench/StudioWorkspaceSettings.h"
#include "workspace/CompileService.h"
#include "workspace/WkspTreeDoc.h"

namespace plc {

class IProjectDocument {
public:
    virtual ~IProjectDocument() = default;

    // False when the system library cannot be loaded (the frame then fails).
    virtual bool CheckSystemLibrary() = 0;
    virtual bool IsProjectOpen() const = 0;
    virtual bool NewProject() = 0;
    // path is GBK.
    virtual bool OpenProject(const std::string& path) = 0;
    virtual bool SaveProject() = 0;
    virtual void CloseProject() = 0;
    virtual std::string GetProjectName() const = 0;
    // Carries out one of the project commands the main frame passes on
    // (save as, new function, ...); false when it is not handled.
    virtual bool OnProjectCommand(int id) = 0;
    // The project model's document behind it; null for a stand-in.
    virtual CWkspTreeDoc* TreeDocument() { return nullptr; }
};

// True when library/stStdLib.lib in the program folder is a readable file.
bool SystemLibraryPresent(const std::filesystem::path& programDir);

// The project document of the workbench: the project model's document. Its
// tree is locked by the service context's flags (g_pServiceContext) and by
// the busy flag given (the download's run), and a stop position it shows
// sets the context's debug state.
class CProjectDocument : public IProjectDocument, public ICompileServiceHost {
public:
    CProjectDocument(const std::filesystem::path& programDir, IWorkspaceDialogs* dialogs, IDocumentServices* services,
                     IMessageBoxService* boxes);

    CWkspTreeDoc& Document() { return m_doc; }
    CWkspTreeDoc* TreeDocument() override { return &m_doc; }
    // The frame's busy flag; none: never busy.
    void SetBusyFlag(const std::atomic<int>* busy) { m_pBusy = busy; }
    // The settings store the library commands keep their folders in.
    void SetSettings(CStudioSettings* settings);

    bool CheckSystemLibrary() override { return SystemLibraryPresent(m_programDir); }
    bool IsProjectOpen() const override { return m_doc.m_bProjectOpen; }
    bool NewProject() override;
    bool OpenProject(const std::string& path) override { return m_doc.OpenProject(path); }
    bool SaveProject() override { return m_doc.SaveProject(); }
    void CloseProject() override { m_doc.CloseProject(); }
    std::string GetProjectName() const override { return m_doc.GetProjectName(); }
    // Save as, the two library imports, and the insert commands
    // 32800-32802 and the IO-tag mapping 32808 on the tree.
    bool OnProjectCommand(int id) override;

    // ICompileServiceHost: the compile service's variable lists and
    // declaration texts come from the project's tree and its documents.
    std::vector<std::string> GetPouFileList(int kind) override { return m_doc.GetPouFileList(kind); }
    std::optional<std::string> GetDeclarationSource(int nodeType, int pouId, int varClass) override;

private:
    std::filesystem::path m_programDir;
    IDocumentServices* m_pServices;
    CWkspTreeDoc m_doc;
    const std::atomic<int>* m_pBusy = nullptr;
    std::unique_ptr<CStudioWorkspaceSettings> m_pSettings;
};

// The stand-in: no project ever opens.
class CSystemLibraryCheck : public IProjectDocument {
public:
    explicit CSystemLibraryCheck(std::filesystem::path programDir) : m_programDir(std::move(programDir)) {}

    bool CheckSystemLibrary() override { return SystemLibraryPresent(m_programDir); }
    bool IsProjectOpen() const override { return false; }
    bool NewProject() override { return false; }
    bool OpenProject(const std::string&) override { return false; }
    bool SaveProject() override { return false; }
    void CloseProject() override {}
    std::string GetProjectName() const override { return {}; }
    bool OnProjectCommand(int) override { return false; }

private:
    std::filesystem::path m_programDir;
};

}  // namespace plc
