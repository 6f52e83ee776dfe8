#pragma once
// The project model's dialogs on Qt: each entry runs its modal dialog owned
// by the given window.

#include <string>

#include "workspace/WorkspaceDialogs.h"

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

private:
    QWidget* m_pOwner;
    CStudioSettings* m_pSettings;
    std::string m_strProgramDir;
};

}  // namespace plc
