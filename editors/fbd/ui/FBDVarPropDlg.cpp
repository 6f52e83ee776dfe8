/*
 * Builds the two property dialogs of the FBD editor: one edits a variable's name, type, initial
 * value and scope, the other shows a pin's name and type without letting them change. The editing
 * dialog asks its presenter which names to offer and whether the entries are acceptable, and
 * switches its value field with the typed type. The controls hold Unicode text made from GBK
 * strings. accept() converts it back and fills m_result once the checks have passed, so a caller
 * reads Result() after exec() has returned Accepted.
 */
#include "editors/fbd/ui/FBDVarPropDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editors/text/EditorServices.h"
#include "qtsupport/QtGbk.h"
#include "workspace/MessageBoxService.h"

namespace plc {

namespace {

QString Id(int id) { return QString::number(id); }

// With no message box registered the message is dropped. accept() returns early all the same, so
// the dialog stays open.
void Refuse(const std::string& text, const std::string& title) {
    if (IMessageBoxService* box = GetEditorMessageBox())
        box->Ask({text, title, MessageBoxIcon::Error, MessageBoxButtons::Ok});
}

QPushButton* Button(QDialogButtonBox* box, int id, const char* text, QDialogButtonBox::ButtonRole role) {
    QPushButton* b = box->addButton(FromGbk(text), role);
    b->setObjectName(Id(id));
    return b;
}

// An editable drop-down box that keeps typed text out of its list.
QComboBox* EditableCombo(QWidget* parent, int id) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(Id(id));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

}  // namespace

// m_result starts as a copy of the incoming properties, so after Cancel Result() still gives what
// was passed in.
CFBDVarPropDlg::CFBDVarPropDlg(const FBDVarProperties& properties, QWidget* parent)
    : QDialog(parent), m_presenter(properties), m_result(properties) {
    setObjectName(Id(135));
    setWindowTitle(FromGbk("变量属性"));
    auto* group = new QGroupBox(FromGbk("变量"), this);
    auto* grid = new QGridLayout(group);
    m_pGlobal = new QRadioButton(FromGbk("全局(&G)"), group);
    m_pGlobal->setObjectName(Id(fbdvarprop::kGlobal));
    m_pLocal = new QRadioButton(FromGbk("局部(&L)"), group);
    m_pLocal->setObjectName(Id(fbdvarprop::kLocal));
    auto* scope = new QHBoxLayout;
    scope->addWidget(m_pGlobal);
    scope->addWidget(m_pLocal);
    scope->addStretch();
    grid->addWidget(new QLabel(FromGbk("范围"), group), 0, 0);
    grid->addLayout(scope, 0, 1);

    m_pName = EditableCombo(group, fbdvarprop::kName);
    auto* nameLabel = new QLabel(FromGbk("变   量(&V)"), group);
    nameLabel->setBuddy(m_pName);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(m_pName, 1, 1);

    m_pType = EditableCombo(group, fbdvarprop::kType);
    for (const std::string& type : CFBDVarPropPresenter::TypeNames()) m_pType->addItem(FromGbk(type));
    auto* typeLabel = new QLabel(FromGbk("变量类型(T)"), group);
    typeLabel->setBuddy(m_pType);
    grid->addWidget(typeLabel, 2, 0);
    grid->addWidget(m_pType, 2, 1);

    m_pBoolValue = EditableCombo(group, fbdvarprop::kBoolValue);
    m_pBoolValue->addItems({QStringLiteral("TRUE"), QStringLiteral("FALSE")});
    m_pValue = new QLineEdit(group);
    m_pValue->setObjectName(Id(fbdvarprop::kValue));
    auto* valueLabel = new QLabel(FromGbk("变量初始值(&I)"), group);
    valueLabel->setBuddy(m_pValue);
    grid->addWidget(valueLabel, 3, 0);
    // Both value controls share grid cell (3, 1). OnTypeText() shows one and hides the other, so
    // they must be switched together or they would overlap.
    grid->addWidget(m_pBoolValue, 3, 1);
    grid->addWidget(m_pValue, 3, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    QPushButton* ok = Button(buttons, 1, "确定(&O)", QDialogButtonBox::AcceptRole);
    Button(buttons, 2, "取消(&C)", QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFBDVarPropDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFBDVarPropDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    setMinimumWidth(370);

    // The initial value goes where its type shows it.
    const bool isBool = CFBDVarPropPresenter::ShowsBoolValue(properties.type);
    if (isBool)
        m_pBoolValue->setEditText(FromGbk(properties.initialValue));
    else
        m_pValue->setText(FromGbk(properties.initialValue));
    (properties.local ? m_pLocal : m_pGlobal)->setChecked(true);
    FillNames();
    // FillNames() puts back the text it found, which is still empty here, so the real name has to
    // be set after it.
    m_pName->setEditText(FromGbk(properties.name));
    m_pType->setEditText(FromGbk(properties.type));
    // The signal is connected further down, so setting the type text above has not switched the
    // value field. This call does it for the starting type.
    OnTypeText(m_pType->currentText());
    // clicked comes from the user and not from setChecked(), so the setChecked() calls in
    // OnScope() do not lead back into it.
    connect(m_pGlobal, &QRadioButton::clicked, this, [this] { OnScope(false); });
    connect(m_pLocal, &QRadioButton::clicked, this, [this] { OnScope(true); });
    connect(m_pType, &QComboBox::editTextChanged, this, &CFBDVarPropDlg::OnTypeText);
}

// Reloads the names for the presenter's current scope and keeps what the user typed, even when
// that name is not in the new list.
void CFBDVarPropDlg::FillNames() {
    const QString typed = m_pName->currentText();
    m_pName->clear();
    for (const std::string& name : m_presenter.Names()) m_pName->addItem(FromGbk(name));
    // Adding the first item to an empty combo box selects it and overwrites the edit text.
    // Clearing the selection and restoring the text undoes that.
    m_pName->setCurrentIndex(-1);
    m_pName->setEditText(typed);
}

void CFBDVarPropDlg::OnScope(bool local) {
    // The presenter must change scope first, because FillNames() reads its list from there.
    m_presenter.SetLocal(local);
    m_pLocal->setChecked(local);
    m_pGlobal->setChecked(!local);
    FillNames();
}

void CFBDVarPropDlg::OnTypeText(const QString& text) {
    // Text that has no GBK form counts as a type that is not Boolean, so the plain line edit is
    // shown.
    const std::optional<std::string> gbk = ToGbk(text);
    const bool isBool = gbk && CFBDVarPropPresenter::ShowsBoolValue(*gbk);
    m_pBoolValue->setVisible(isBool);
    m_pValue->setVisible(!isBool);
}

// Asks isHidden() rather than isVisible(), because isVisible() is false for both controls until
// the dialog itself is on screen.
bool CFBDVarPropDlg::IsBoolValueShown() const { return !m_pBoolValue->isHidden(); }

// Checks in two stages, first that the three texts convert to GBK, then that the presenter accepts
// name and type. Either refusal returns without calling QDialog::accept(), which keeps the dialog
// open with the user's entries intact.
void CFBDVarPropDlg::accept() {
    const std::optional<std::string> name = ToGbk(m_pName->currentText());
    const std::optional<std::string> type = ToGbk(m_pType->currentText());
    // The control that shows the initial value holds it, however OK came.
    const std::optional<std::string> value =
        ToGbk(IsBoolValueShown() ? m_pBoolValue->currentText() : m_pValue->text());
    if (!name || !type || !value) {
        Refuse("文本中含有无法保存的字符！", "Pelago错误!");
        return;
    }
    if (const auto refusal = CFBDVarPropPresenter::CheckOk(*name, *type)) {
        Refuse(refusal->text, refusal->title);
        // A refusal that names any field other than kName puts the focus on the type box. The text
        // is selected so that typing replaces it.
        QComboBox* field = refusal->focusField == fbdvarprop::kName ? m_pName : m_pType;
        field->setFocus();
        field->lineEdit()->selectAll();
        return;
    }
    // Written only once nothing can refuse any more, so m_result never holds half of a rejected
    // entry.
    m_result.name = *name;
    m_result.type = *type;
    m_result.initialValue = *value;
    m_result.local = m_presenter.IsLocal();
    QDialog::accept();
}

// The fields are disabled rather than left out, so the texts look like those of the editing dialog
// but take no input. There is nothing to read back, so OK goes straight to QDialog::accept().
CFBDPinVarDlg::CFBDPinVarDlg(const std::string& name, const std::string& type, QWidget* parent) : QDialog(parent) {
    setObjectName(Id(134));
    setWindowTitle(FromGbk("函数/功能块变量"));
    auto* grid = new QGridLayout;
    auto* nameEdit = new QLineEdit(FromGbk(name), this);
    nameEdit->setObjectName(Id(fbdvarprop::kPinName));
    nameEdit->setEnabled(false);
    auto* typeEdit = new QLineEdit(FromGbk(type), this);
    typeEdit->setObjectName(Id(fbdvarprop::kPinType));
    typeEdit->setEnabled(false);
    grid->addWidget(new QLabel(FromGbk("变量名称(&N)"), this), 0, 0);
    grid->addWidget(nameEdit, 0, 1);
    grid->addWidget(new QLabel(FromGbk("变量类型(&T)"), this), 1, 0);
    grid->addWidget(typeEdit, 1, 1);
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    QPushButton* ok = Button(buttons, 1, "确定(&O)", QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    setMinimumWidth(220);
}

}  // namespace plc
