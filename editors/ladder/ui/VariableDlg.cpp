/*
 * Builds the variable dialog's widgets and keeps them in step with the presenter, which holds the
 * scope, names, type and initial value. User actions go to the presenter first, and the widgets
 * are then refilled from its fields. The constructor reads those fields only after OnInitDialog,
 * and accept hands the final entries back through OnOK.
 */
#include "editors/ladder/ui/VariableDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "editors/ladder/LadderDialogs.h"
#include "editors/ladder/ui/DialogParts.h"
#include "qtsupport/QtGbk.h"

namespace plc {

CVariableDlg::CVariableDlg(CVariablePresenter& presenter, QWidget* parent) : QDialog(parent), m_presenter(presenter) {
    setObjectName(QStringLiteral("133"));
    setWindowTitle(FromGbk("变量"));
    auto* hint = new QLabel(FromGbk("从列表中选择变量或输入新的变量名......"), this);
    m_pGlobal = NamedRadio(this, "1006", "全局(&G)");
    m_pLocal = NamedRadio(this, "1007", "局部(&L)");
    QGroupBox* scope = RadioPair(this, m_pGlobal, m_pLocal);
    m_pName = NamedCombo(this, "1005", true);
    m_pType = NamedCombo(this, "1015", false);
    for (const std::string& t : LadderDataTypes()) m_pType->addItem(FromGbk(t));
    // The blank first entry stands for no initial value; ShowType falls back to it.
    m_pBoolValue = NamedCombo(this, "1016", false);
    m_pBoolValue->addItems({QString(), QStringLiteral("TRUE"), QStringLiteral("FALSE")});
    m_pValue = new QLineEdit(this);
    m_pValue->setObjectName(QStringLiteral("1020"));

    presenter.OnInitDialog();
    m_pGlobal->setChecked(presenter.m_nScope == CVariablePresenter::kGlobal);
    m_pLocal->setChecked(presenter.m_nScope != CVariablePresenter::kGlobal);
    ShowVariables();
    ShowType();

    // Connected after the first setChecked calls, so filling the dialog does not report a scope
    // change. A switch toggles both buttons; the one going off is ignored, which leaves one
    // OnScopeChange per switch.
    for (QRadioButton* radio : {m_pGlobal, m_pLocal})
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
            if (!on) return;
            m_presenter.OnScopeChange(radio == m_pGlobal ? CVariablePresenter::kGlobal : CVariablePresenter::kLocal);
            ShowVariables();
        });
    // activated fires for a user's choice only, so the setCurrentIndex calls in ShowVariables and
    // ShowType do not come back here.
    connect(m_pName, &QComboBox::activated, this, [this](int index) {
        m_presenter.OnVariableChange(ToGbk(m_pName->itemText(index)).value_or(std::string()));
        ShowType();
    });
    connect(m_pType, &QComboBox::activated, this, [this](int index) {
        m_presenter.OnTypeChange(index);
        m_pBoolValue->setVisible(m_presenter.m_bBoolValueShown);
        m_pValue->setVisible(!m_presenter.m_bBoolValueShown);
    });

    auto* form = new QFormLayout;
    form->addRow(hint);
    form->addRow(scope);
    form->addRow(FromGbk("变量:"), m_pName);
    form->addRow(FromGbk("数据类型:"), m_pType);
    form->addRow(FromGbk("初值:"), ValueControls(m_pBoolValue, m_pValue));
    form->addRow(ReadWriteBoxes(this));
    LayOutWithButtons(*this, form, {{"1", "确定(&O)"}, {"2", "取消(&C)"}}).front()->setDefault(true);
}

void CVariableDlg::ShowVariables() {
    m_pName->clear();
    for (const std::string& n : m_presenter.m_variableNames) m_pName->addItem(FromGbk(n));
    // Selecting an entry also overwrites the edit text, so the presenter's name has to be set
    // after it.
    m_pName->setCurrentIndex(m_pName->count() > 0 ? 0 : -1);
    m_pName->setEditText(FromGbk(m_presenter.m_strName));
}

void CVariableDlg::ShowType() {
    m_pType->setCurrentIndex(m_presenter.m_nTypeSelection);
    // findText gives -1 for a value that is not in the list, and max turns that into the blank
    // entry: "TRUE" selects 1, "5" selects 0.
    m_pBoolValue->setCurrentIndex(std::max(0, m_pBoolValue->findText(FromGbk(m_presenter.m_strInitValue))));
    m_pValue->setText(FromGbk(m_presenter.m_strInitValue));
    m_pBoolValue->setVisible(m_presenter.m_bBoolValueShown);
    m_pValue->setVisible(!m_presenter.m_bBoolValueShown);
}

void CVariableDlg::accept() {
    // Only the visible value control counts; the hidden one may still hold an older value. When
    // OnOK refuses, the dialog stays open with its entries.
    const QString value = m_presenter.m_bBoolValueShown ? m_pBoolValue->currentText() : m_pValue->text();
    if (!m_presenter.OnOK(ToGbk(m_pName->currentText()), m_pType->currentIndex(), ToGbk(value))) return;
    QDialog::accept();
}

}  // namespace plc
