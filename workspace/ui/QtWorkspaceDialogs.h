#pragma once
// The project model's dialogs on Qt: each entry runs its modal dialog owned
// by the given window.

#include <functional>
#include <string>

#include "workspace/IoTagMapModel.h"
#include "workspace/WorkspaceDialogs.h"

class QFileDialog;
class QWidget;

namespace plc {

class CStudioSettings;

class CQtWorkspaceDialogs : public IWorkspaceDialogs {
public:
    CQtWorkspaceDialogs(QWidget* owner, CStudioSettings* settings, std::string programDir)
        : m_pOwner(owner), m_pSettings(settings), m_strProgramDir(std::move(programDir)) {}
    // The window that owns the dialogs (the main frame, once it exists).
    void SetOwner(QWidget* owner) { m_pOwner = owner; }

    std::optional<NewProjectChoice> RunNewProjectDialog(NewProjectMode mode) override;
    std::optional<InsertPouChoice> RunInsertPouDialog(int kind) override;
    std::optional<std::string> RunRenameDialog(const std::string& oldName, int maxChars) override;
    std::optional<TaskChoice> RunInsertTaskDialog() override;
    std::optional<ProgramChoice> RunSelectProgramDialog(const std::vector<ProgramChoice>& programs) override;
    std::optional<std::string> RunArrayWizard(const std::string& name) override;
    std::optional<std::string> RunLibraryFileDialog(const LibraryFileRequest& request) override;
    void RunIoTagMapDialog(const std::string& path) override;
    std::optional<std::string> RunDefinitionDialog(bool functionBlock, const std::string& name) override;

    // The main window's commands, for the IO-tag dialog's target-node
    // dialog; none: it is not offered.
    void SetCommandSink(std::function<void(int command)> sink) { m_fnCommand = std::move(sink); }
    // The IO-tag dialog's surroundings in the running workbench: the service
    // context's client and online flag, TargetNodeName of the settings, the
    // command sink and the global-variable declarations.
    IoTagMapSeams StudioIoTagSeams() const;

private:
    QWidget* m_pOwner;
    CStudioSettings* m_pSettings;
    std::string m_strProgramDir;
    std::function<void(int)> m_fnCommand;
};

// A file dialog set up for a library request: its title, filter and default
// extension, the start folder and proposed name, save mode without the
// overwrite question.
void SetUpLibraryFileDialog(QFileDialog& dialog, const LibraryFileRequest& request);

}  // namespace plc
