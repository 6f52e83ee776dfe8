/*
 * Shows a contact or coil for editing, with the presenter holding the state and the dialog only
 * mirroring it. Each user action goes to the presenter first, and then one of the Show methods
 * copies the affected part back into the controls: the kinds after a mode change, the names after
 * a scope change, the type and value after a variable is picked. On OK the presenter judges the
 * entries and can keep the dialog open.
 */
#include "editors/ladder/ui/ContactCoilDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "editors/ladder/LadderDialogs.h"
#include "editors/ladder/ui/DialogParts.h"
#include "qtsupport/QtGbk.h"

namespace plc {

namespace {
QStringList Texts(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& s : items) list << FromGbk(s);
    return list;
}
}  // namespace

CContactCoilDlg::CContactCoilDlg(CContactCoilPresenter& presenter, QWidget* parent)
    : QDialog(parent), m_presenter(presenter) {
    setObjectName(QStringLiteral("131"));
    setWindowTitle(FromGbk("触点/线圈"));
    m_pContact = NamedRadio(this, "1000", "触点(&C)");
    m_pCoil = NamedRadio(this, "1001", "线圈(&O)");
    m_pGlobal = NamedRadio(this, "1006", "全局(&G)");
    m_pLocal = NamedRadio(this, "1007", "局部(&L)");
    QGroupBox* mode = RadioPair(this, m_pContact, m_pCoil);
    QGroupBox* scope = RadioPair(this, m_pGlobal, m_pLocal);
    m_pKind = NamedCombo(this, "1002", true);
    m_pName = NamedCombo(this, "1005", true);
    m_pType = NamedCombo(this, "1015", true);
    m_pBoolValue = NamedCombo(this, "1016", true);
    m_pValue = new QLineEdit(this);
    m_pValue->setObjectName(QStringLiteral("1020"));

    // The presenter has to prepare its lists and selections before a control reads them. The
    // signals are connected further down, so filling the controls here does not call back into the
    // presenter.
    presenter.OnInitDialog();
    m_pContact->setChecked(presenter.m_nMode == CContactCoilPresenter::kContact);
    m_pCoil->setChecked(presenter.m_nMode == CContactCoilPresenter::kCoil);
    m_pGlobal->setChecked(presenter.m_nScope == CContactCoilPresenter::kGlobal);
    m_pLocal->setChecked(presenter.m_nScope == CContactCoilPresenter::kLocal);
    ShowKinds();
    ShowVariables();
    m_pType->addItems(Texts(LadderDataTypes()));
    // The type can be read but not edited; ShowType changes it when another variable is picked.
    m_pType->setEnabled(false);
    ShowType();

    // Switching a pair toggles both buttons, one off and one on. Each handler ignores the off
    // signal, so one switch reaches the presenter once.
    connect(m_pContact, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        m_presenter.OnModeChange(CContactCoilPresenter::kContact);
        ShowKinds();
    });
    connect(m_pCoil, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        m_presenter.OnModeChange(CContactCoilPresenter::kCoil);
        ShowKinds();
    });
    connect(m_pGlobal, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        m_presenter.OnScopeChange(CContactCoilPresenter::kGlobal);
        ShowVariables();
    });
    connect(m_pLocal, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        m_presenter.OnScopeChange(CContactCoilPresenter::kLocal);
        ShowVariables();
    });
    // This signal comes from the user's pick and not from setCurrentIndex, so refilling the list
    // in ShowVariables does not end up here. A name that cannot be converted to GBK is passed as
    // an empty one.
    connect(m_pName, &QComboBox::activated, this, [this](int index) {
        m_presenter.OnVariableChange(ToGbk(m_pName->itemText(index)).value_or(std::string()));
        ShowType();
    });

    auto* form = new QFormLayout;
    form->addRow(mode);
    form->addRow(FromGbk("类型:"), m_pKind);
    form->addRow(scope);
    form->addRow(FromGbk("变量:"), m_pName);
    form->addRow(FromGbk("数据类型:"), m_pType);
    form->addRow(FromGbk("初值:"), ValueControls(m_pBoolValue, m_pValue));
    form->addRow(ReadWriteBoxes(this));
    LayOutWithButtons(*this, form, {{"1", "确定(R)"}, {"2", "取消(Q)"}}).front()->setDefault(true);
}

void CContactCoilDlg::ShowKinds() {
    m_pKind->clear();
    m_pKind->addItems(Texts(m_presenter.m_kinds));
    m_pKind->setCurrentIndex(m_presenter.m_nKindSelection);
    m_pContact->setEnabled(m_presenter.m_bContactEnabled);
    m_pCoil->setEnabled(m_presenter.m_bCoilEnabled);
}

void CContactCoilDlg::ShowVariables() {
    m_pName->clear();
    m_pName->addItems(Texts(m_presenter.m_variableNames));
    // Selecting an item also overwrites the edit text, so the presenter's current name is written
    // after it. A name missing from the list gives index -1 and is still shown as text.
    m_pName->setCurrentIndex(m_pName->findText(FromGbk(m_presenter.m_strOpeningName), Qt::MatchExactly));
    m_pName->setEditText(FromGbk(m_presenter.m_strName));
}

// Index first, text second, for both combo boxes: a value of "5" is neither TRUE nor FALSE, so the
// index becomes -1 and empties the text, and setEditText then puts "5" back. Both value controls
// get the value, and the presenter's flag decides which one is visible.
void CContactCoilDlg::ShowType() {
    m_pType->setCurrentIndex(m_pType->findText(FromGbk(m_presenter.m_strType), Qt::MatchExactly));
    m_pType->setEditText(FromGbk(m_presenter.m_strType));
    m_pBoolValue->clear();
    m_pBoolValue->addItems({QStringLiteral("TRUE"), QStringLiteral("FALSE")});
    m_pBoolValue->setCurrentIndex(m_pBoolValue->findText(FromGbk(m_presenter.m_strInitValue), Qt::MatchExactly));
    m_pBoolValue->setEditText(FromGbk(m_presenter.m_strInitValue));
    m_pValue->setText(FromGbk(m_presenter.m_strInitValue));
    m_pBoolValue->setVisible(m_presenter.m_bBoolValueShown);
    m_pValue->setVisible(!m_presenter.m_bBoolValueShown);
}

void CContactCoilDlg::accept() {
    // The kind is passed as a list position, -1 when its text matches no item.
    if (!m_presenter.OnOK(ToGbk(m_pName->currentText()), ChosenIndex(*m_pKind), ToGbk(m_pBoolValue->currentText())))
        return;
    QDialog::accept();
}

}  // namespace plc
