#include "workspace/ui/QtWorkspaceDialogs.h"

#include "workspace/ui/ProjectDialogs.h"

namespace plc {

std::optional<NewProjectChoice> CQtWorkspaceDialogs::RunNewProjectDialog(NewProjectMode mode) {
    CNewProjectDlg dlg(mode == NewProjectMode::SaveAs, m_pSettings, m_strProgramDir, m_pOwner);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return NewProjectChoice{dlg.m_strBaseDir, dlg.m_strName};
}

std::optional<InsertPouChoice> CQtWorkspaceDialogs::RunInsertPouDialog(int kind) {
    CInsertPouDlg dlg(kind, m_pOwner);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    InsertPouChoice choice;
    choice.name = dlg.GetName();
    choice.isArray = dlg.GetResult() == 5;
    choice.language = kind == 1 ? dlg.GetResult() : 1;
    return choice;
}

std::optional<std::string> CQtWorkspaceDialogs::RunRenameDialog(const std::string& oldName, int maxChars) {
    CRenameDlg dlg(oldName, maxChars, m_pOwner);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.m_strNewName;
}

std::optional<TaskChoice> CQtWorkspaceDialogs::RunInsertTaskDialog() {
    CInsertTaskDlg dlg(m_pOwner);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return TaskChoice{dlg.m_values.name, static_cast<int32_t>(dlg.m_values.interval),
                      static_cast<int32_t>(dlg.m_values.priority), static_cast<int32_t>(dlg.m_values.stack)};
}

std::optional<ProgramChoice> CQtWorkspaceDialogs::RunSelectProgramDialog(const std::vector<ProgramChoice>& programs) {
    CSelectProgramDlg dlg(programs, m_pOwner);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.m_pSelected;
}

std::optional<std::string> CQtWorkspaceDialogs::RunArrayWizard(const std::string&) {
    CArrayWizardDlg dlg(m_pOwner);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.GetTypeText();
}

}  // namespace plc
