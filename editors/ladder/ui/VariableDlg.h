#pragma once
// The variable dialog (133, "变量"): the variable wired to one port of a
// block call, over its presenter.

#include <QDialog>

#include "editors/ladder/VariablePresenter.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace plc {

class CVariableDlg : public QDialog {
public:
    CVariableDlg(CVariablePresenter& presenter, QWidget* parent = nullptr);
    void accept() override;

private:
    void ShowVariables();
    void ShowType();

    CVariablePresenter& m_presenter;
    QRadioButton* m_pGlobal;
    QRadioButton* m_pLocal;
    QComboBox* m_pName;
    QComboBox* m_pType;
    QComboBox* m_pBoolValue;
    QLineEdit* m_pValue;
};

}  // namespace plc
