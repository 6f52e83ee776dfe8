/*
 * Runs each ladder dialog modally over the presenter it is given and reports whether the user
 * accepted it. The dialogs live on the stack, so the results remain only in the presenter.
 * Choosing a block is delegated to a function installed from outside and shared by all instances.
 */
#include "editors/ladder/ui/QtLadderDialogs.h"

#include "editors/ladder/ui/CommentDlg.h"
#include "editors/ladder/ui/ContactCoilDlg.h"
#include "editors/ladder/ui/FBCallDlg.h"
#include "editors/ladder/ui/VariableDlg.h"

namespace plc {

namespace {
// Created on first use, so a chooser can be installed during static initialisation too.
CQtLadderDialogs::BlockChooser& Chooser() {
    static CQtLadderDialogs::BlockChooser chooser;
    return chooser;
}
}  // namespace

void CQtLadderDialogs::SetBlockChooser(BlockChooser chooser) { Chooser() = std::move(chooser); }
bool CQtLadderDialogs::HasBlockChooser() { return static_cast<bool>(Chooser()); }

bool CQtLadderDialogs::RunCommentDlg(CCommentPresenter& presenter) {
    CCommentDlg dialog(presenter, m_pParent);
    return dialog.exec() == QDialog::Accepted;
}

bool CQtLadderDialogs::RunContactCoilDlg(CContactCoilPresenter& presenter) {
    CContactCoilDlg dialog(presenter, m_pParent);
    return dialog.exec() == QDialog::Accepted;
}

bool CQtLadderDialogs::RunFBCallDlg(CFBCallPresenter& presenter) {
    // Passes itself along, so that a double-clicked port opens its variable dialog through this
    // same object.
    CFBCallDlg dialog(presenter, *this, m_pParent);
    return dialog.exec() == QDialog::Accepted;
}

bool CQtLadderDialogs::RunVariableDlg(CVariablePresenter& presenter) {
    CVariableDlg dialog(presenter, m_pParent);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<CPouInterface> CQtLadderDialogs::ChooseBlock() {
    // Calling an empty std::function would throw, so a missing chooser counts as no choice.
    if (!Chooser()) return std::nullopt;
    return Chooser()(m_pParent);
}

}  // namespace plc
