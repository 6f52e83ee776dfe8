#pragma once
// The contact/coil dialog (131, "触点/线圈"): kind, variable by scope and
// initial value of a contact or coil, over its presenter.

#include <QDialog>

#include "editors/ladder/ContactCoilPresenter.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace plc {

class CContactCoilDlg : public QDialog {
public:
    CContactCoilDlg(CContactCoilPresenter& presenter, QWidget* parent = nullptr);
    void accept() override;

private:
    // The controls from the presenter.
    void ShowKinds();
    void ShowVariables();
    void ShowType();

    CContactCoilPresenter& m_presenter;
    QRadioButton* m_pContact;
    QRadioButton* m_pCoil;
    QRadioButton* m_pGlobal;
    QRadioButton* m_pLocal;
    QComboBox* m_pKind;
    QComboBox* m_pName;
    QComboBox* m_pType;
    QComboBox* m_pBoolValue;
    QLineEdit* m_pValue;
};

}  // namespace plc
