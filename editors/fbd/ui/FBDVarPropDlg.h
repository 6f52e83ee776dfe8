// The variable properties dialog (135, "变量属性") and the read-only pin
// dialog (134, "函数/功能块变量"), thin over their decisions; every control
// carries its id as its object name.
#pragma once

#include <QDialog>

#include "editors/fbd/FBDVarPropPresenter.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace plc {

class CFBDVarPropDlg : public QDialog {
    Q_OBJECT
public:
    CFBDVarPropDlg(const FBDVarProperties& properties, QWidget* parent = nullptr);

    // After OK: the name and type as the controls hold them, the initial
    // value of the control shown, the scope.
    const FBDVarProperties& Result() const { return m_result; }
    bool IsBoolValueShown() const;

    void accept() override;

private:
    void OnScope(bool local);
    void OnTypeText(const QString& text);
    void FillNames();

    CFBDVarPropPresenter m_presenter;
    FBDVarProperties m_result;
    QRadioButton* m_pGlobal = nullptr;
    QRadioButton* m_pLocal = nullptr;
    QComboBox* m_pName = nullptr;
    QComboBox* m_pType = nullptr;
    QComboBox* m_pBoolValue = nullptr;
    QLineEdit* m_pValue = nullptr;
};

class CFBDPinVarDlg : public QDialog {
    Q_OBJECT
public:
    CFBDPinVarDlg(const std::string& name, const std::string& type, QWidget* parent = nullptr);
};

}  // namespace plc
