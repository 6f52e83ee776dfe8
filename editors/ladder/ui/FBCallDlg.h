#pragma once
// The function-block call dialog (138, "功能/功能块"): one row per port with
// the variable wired to it; a double-click wires a row through the variable
// dialog.

#include <QDialog>

#include "editors/ladder/FBCallPresenter.h"

class QTreeWidget;

namespace plc {

class ILadderDialogs;

class CFBCallDlg : public QDialog {
public:
    CFBCallDlg(CFBCallPresenter& presenter, ILadderDialogs& dialogs, QWidget* parent = nullptr);
    QTreeWidget* ParameterList() const { return m_pList; }
    void OnParameterDblClk();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowRows();

    CFBCallPresenter& m_presenter;
    ILadderDialogs& m_dialogs;
    QTreeWidget* m_pList;
};

}  // namespace plc
