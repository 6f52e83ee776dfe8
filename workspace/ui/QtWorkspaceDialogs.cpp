/*
 * Runs the workspace's modal dialogs and turns their fields into the plain values the project
 * model expects. Most entries follow one path: build the dialog on the stack with the current
 * owner window, run it, return nullopt unless it was accepted, and otherwise copy the result out
 * before the dialog is destroyed. The IO-tag dialog returns nothing and instead works through a
 * set of callbacks that tie it to the service context, the settings and the variable declarations.
 */
#include "workspace/ui/QtWorkspaceDialogs.h"

#include <QFileDialog>

#include "editors/text/PouDoc.h"
#include "qtsupport/QtGbk.h"
#include "workbench/ServiceContext.h"
#include "workbench/StudioSettings.h"
#include "workspace/ui/FuncDefDlg.h"
#include "workspace/ui/IOTagMapDlg.h"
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
    // The dialog's single result number feeds two fields. Kind 1 with result 3 gives language 3
    // and isArray false; another kind with result 5 gives isArray true and language 1, because
    // only kind 1 takes its language from the dialog.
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

void SetUpLibraryFileDialog(QFileDialog& dialog, const LibraryFileRequest& request) {
    dialog.setWindowTitle(FromGbk(request.title));
    dialog.setNameFilter(FromGbk(request.filter));
    dialog.setDefaultSuffix(FromGbk(request.extension));
    dialog.setDirectory(FromGbk(request.startFolder));
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Opening accepts only a file that exists, while saving also takes a new name.
    dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // This follows setDirectory because a bare file name is resolved against the dialog's current
    // folder.
    if (!request.proposedName.empty()) dialog.selectFile(FromGbk(request.proposedName));
}

std::optional<std::string> CQtWorkspaceDialogs::RunLibraryFileDialog(const LibraryFileRequest& request) {
    QFileDialog dialog(m_pOwner);
    SetUpLibraryFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // The path is handed on in GBK, which cannot express every Unicode file name. Such a path is
    // refused with a box, and the caller then gets nullopt, just as after a cancel.
    std::optional<std::string> path = ToGbk(dialog.selectedFiles().front());
    if (!path) ShowRefusalBox(m_pOwner, PathCharacterRefusal());
    return path;
}

std::optional<std::string> CQtWorkspaceDialogs::RunDefinitionDialog(bool functionBlock, const std::string& name) {
    CFuncDefDlg dlg(m_pOwner);
    dlg.SetFunctionBlock(functionBlock);
    dlg.SetPouName(name);
    const bool ok = dlg.exec() == QDialog::Accepted;
    std::string text;
    // The declaration is built before ClearPorts, which runs after a cancel as well.
    if (ok) dlg.BuildDeclaration(text);
    dlg.ClearPorts();
    if (!ok) return std::nullopt;
    return text;
}

// hasContext and client are fixed at the moment of the call, whereas isOnline looks at the global
// context again each time, so it follows a change of state while the dialog is open. A null
// context reads as offline.
IoTagMapSeams CQtWorkspaceDialogs::StudioIoTagSeams() const {
    IoTagMapSeams seams;
    seams.hasContext = g_pServiceContext != nullptr;
    seams.client = g_pServiceContext ? g_pServiceContext->m_pClient : nullptr;
    seams.isOnline = [] { return g_pServiceContext && g_pServiceContext->m_nOnline != 0; };
    // A local copy lets the callback capture the settings pointer rather than this, so it does not
    // depend on the lifetime of this object.
    CStudioSettings* settings = m_pSettings;
    seams.readTargetNode = [settings]() -> std::optional<std::string> {
        if (!settings) return std::nullopt;
        return settings->Read(kSysConfigKey, "TargetNodeName", 255);
    };
    seams.sendCommand = m_fnCommand;
    seams.declare = [](const std::string& name, const std::string& type) {
        InsertVariableDeclaration(0, 0, name, type, "", vcGlobal);
    };
    // Uses the same vcGlobal class as declare, so a variable is removed from where it was added.
    seams.undeclare = [](const std::string& name) { DeleteVariableDeclaration(0, 0, name, vcGlobal); };
    return seams;
}

void CQtWorkspaceDialogs::RunIoTagMapDialog(const std::string& path) {
    CIOTagMapDlg dlg(path, StudioIoTagSeams(), m_pOwner);
    dlg.Run();
}

}  // namespace plc
