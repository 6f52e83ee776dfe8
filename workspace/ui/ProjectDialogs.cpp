/*
 * Holds the small project dialogs: new project or save as, insert POU, rename, insert task, select
 * program and the array wizard. They share one course: the constructor builds the fields and
 * narrows what can be typed, and accept reads them, has a toolkit-free check judge them and stores
 * the result for the caller. A refusal is shown through m_fnRefuse, the field at fault is reset or
 * focused, and the dialog stays open. Results are therefore meaningful only after the dialog was
 * accepted. The new project dialog also creates the folder and remembers it in the settings.
 */
#include "workspace/ui/ProjectDialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "platform/FileSystem.h"
#include "qtsupport/QtGbk.h"
#include "workbench/StudioSettings.h"
#include "workspace/ui/IdentifierEdit.h"

namespace plc {

namespace {

// The new project dialog proposes its base folder from this value and writes the created project's
// folder back to it on OK.
constexpr char kPrevProjectPathName[] = "PrevProjectPath";
constexpr size_t kPrevProjectPathBytes = 255;

QString T(const char* gbk) { return FromGbk(gbk); }

// Text that GBK cannot hold comes back empty, so the checks treat it like an empty field.
std::string Text(const QLineEdit* edit) { return ToGbk(edit->text()).value_or(std::string()); }

// The pattern also matches an empty text, and the validator knows no range; both are left to the
// checks in accept.
QLineEdit* DigitsField(QWidget* parent, int maxChars) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxChars);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QDialogButtonBox* OkCancel(QDialog* dialog, QPushButton** ok) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(T("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(T("取消"));
    // QDialog::accept is virtual, so this connection reaches the accept override of the dialog
    // passed in, with its checks.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Handed out for dialogs that enable OK depending on their input; the others pass null.
    if (ok) *ok = buttons->button(QDialogButtonBox::Ok);
    return buttons;
}

}  // namespace

void ShowRefusalBox(QWidget* owner, const DialogRefusal& refusal) {
    QMessageBox box(refusal.error ? QMessageBox::Critical : QMessageBox::Warning, FromGbk(refusal.title),
                    FromGbk(refusal.text), QMessageBox::Ok, owner);
    box.exec();
}

// ---- New project ----

CNewProjectDlg::CNewProjectDlg(bool saveAs, CStudioSettings* settings, std::string programDir, QWidget* parent)
    : QDialog(parent), m_pSettings(settings) {
    setWindowTitle(T(saveAs ? "工程另存为" : "新建工程"));
    m_pNameEdit = new CIdentifierEdit(this);
    m_pNameEdit->setMaxLength(kMaxProjectNameChars);
    m_pPathEdit = new QLineEdit(this);
    m_pPathEdit->setReadOnly(true);
    m_pPathEdit->setMinimumWidth(320);
    m_pBrowse = new QPushButton(QStringLiteral("..."), this);
    m_pBrowse->setFixedWidth(32);
    auto* form = new QFormLayout;
    form->addRow(T("工程名称(&N)"), m_pNameEdit);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pPathEdit);
    pathRow->addWidget(m_pBrowse);
    form->addRow(T("工程路径(&P)"), pathRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this, &m_pOk));

    // Stays without a value when there are no settings, the key does not open or the value cannot
    // be read; ProposedBaseFolder then has just programDir to go on.
    std::optional<std::string> prev;
    if (m_pSettings && m_pSettings->OpenKey(kSysConfigKey))
        prev = m_pSettings->Read(kSysConfigKey, kPrevProjectPathName, kPrevProjectPathBytes);
    m_strBaseDir = ProposedBaseFolder(prev, programDir);
    // Only the default folder under the program is created here. A different proposed folder is
    // left as it is.
    if (m_strBaseDir == programDir + "/Project/") MakeDirectory(m_strBaseDir);
    // The folder picker sits behind a function member, so that it can be replaced without showing
    // a native dialog.
    m_fnChooseFolder = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(this, T("请选择工程的存放路径"), start);
    };
    connect(m_pNameEdit, &QLineEdit::textChanged, this, [this] { UpdatePath(); });
    connect(m_pBrowse, &QPushButton::clicked, this, [this] { Browse(); });
    // Shows the proposed path at once and leaves OK disabled, as the name is still empty.
    UpdatePath();
}

// The base folder ends with a slash, so \"D:/Work/\" and \"Pump\" give \"D:/Work/Pump/\"; without
// a name it is the base folder alone.
std::string CNewProjectDlg::GetProjectFolder() const {
    return m_strName.empty() ? m_strBaseDir : m_strBaseDir + m_strName + "/";
}

void CNewProjectDlg::UpdatePath() {
    m_strName = Text(m_pNameEdit);
    m_strFilePath = ProjectPathText(m_strBaseDir, m_strName);
    m_pPathEdit->setText(FromGbk(m_strFilePath));
    m_pOk->setEnabled(!m_strName.empty());
}

void CNewProjectDlg::Browse() {
    QString chosen = m_fnChooseFolder ? m_fnChooseFolder(FromGbk(m_strBaseDir)) : QString();
    // An empty choice means the picker was cancelled, and the base folder stays.
    if (chosen.isEmpty()) return;
    std::optional<std::string> gbk = ToGbk(chosen);
    // The path is kept as GBK text, so a folder whose name GBK cannot hold is refused before the
    // old base folder is touched.
    if (!gbk) {
        m_fnRefuse(this, PathCharacterRefusal());
        return;
    }
    m_strBaseDir = *gbk;
    // The name is appended directly: without the slash, \"D:/Work\" and \"Pump\" would become
    // \"D:/WorkPump/\".
    if (m_strBaseDir.empty() || m_strBaseDir.back() != '/') m_strBaseDir += '/';
    UpdatePath();
}

void CNewProjectDlg::accept() {
    m_strName = TrimSpaces(Text(m_pNameEdit));
    if (std::optional<DialogRefusal> refusal = CheckNewProjectName(m_strName)) {
        m_fnRefuse(this, *refusal);
        // Setting the field runs UpdatePath through textChanged, so m_strName and the shown path
        // follow the reset value.
        if (refusal->resetValue) m_pNameEdit->setText(FromGbk(*refusal->resetValue));
        m_pNameEdit->setFocus();
        return;
    }
    const std::string folder = m_strBaseDir + m_strName + "/";
    // The folder must exist before its path is remembered; on failure neither the settings nor the
    // dialog's result change hands, and the user can pick another place.
    if (!MakeDirectory(folder)) {
        m_fnRefuse(this, ProjectFolderRefusal());
        return;
    }
    if (m_pSettings && m_pSettings->OpenKey(kSysConfigKey))
        m_pSettings->Write(kSysConfigKey, kPrevProjectPathName, folder);
    // Built again from the trimmed name, so the file path agrees with the folder just created.
    m_strFilePath = ProjectPathText(m_strBaseDir, m_strName);
    QDialog::accept();
}

// ---- Insert POU ----

CInsertPouDlg::CInsertPouDlg(int mode, QWidget* parent) : QDialog(parent), m_nMode(mode) {
    setWindowTitle(FromGbk(InsertPouTitle(mode)));
    m_pNameEdit = new CIdentifierEdit(this);
    m_pNameEdit->setMaxLength(MaxPouNameChars(mode));
    auto* kinds = new QGroupBox(T("类型"), this);
    auto* kindLayout = new QVBoxLayout(kinds);
    const char* kindLabels[] = {"数据类型(&Y)", "程序(&G)", "功能块(&B)", "功能(&U)"};
    // The mode is the index of the kind, 0 to 3. Its button is checked and the others are
    // disabled, so the group shows the kind but does not let the user change it.
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(T(kindLabels[i]), kinds);
        r->setChecked(i == mode);
        r->setEnabled(i == mode);
        kindLayout->addWidget(r);
    }
    auto* elements = new QGroupBox(T("元素"), this);
    auto* elementLayout = new QVBoxLayout(elements);
    // Each element button starts disabled, and sharing the parent makes the group exclusive. The
    // branches below enable what the mode offers.
    auto radio = [&](const char* label) {
        auto* r = new QRadioButton(T(label), elements);
        r->setEnabled(false);
        elementLayout->addWidget(r);
        return r;
    };
    m_pIl = radio("IL(&L)");
    m_pSt = radio("ST(&T)");
    m_pSfc = radio("SFC(&S)");
    m_pFbd = radio("FBD(&F)");
    m_pLd = radio("LD(&D)");
    m_pArray = radio("数组(&M)");
    m_pStruct = radio("数据结构(&V)");
    // Mode 0 offers array and structure, mode 1 offers ST, FBD and LD, and modes 2 and 3 offer ST
    // alone. The first button enabled is also checked, so there is a selection from the start.
    if (mode == 0) {
        m_pArray->setEnabled(true);
        m_pArray->setChecked(true);
        m_pStruct->setEnabled(true);
    } else {
        m_pSt->setEnabled(true);
        m_pSt->setChecked(true);
        if (mode == 1) {
            m_pFbd->setEnabled(true);
            m_pLd->setEnabled(true);
        }
    }
    auto* form = new QFormLayout;
    form->addRow(T("名称(&N)："), m_pNameEdit);
    auto* groups = new QHBoxLayout;
    groups->addWidget(kinds);
    groups->addWidget(elements);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(groups);
    layout->addWidget(OkCancel(this, nullptr));
}

void CInsertPouDlg::accept() {
    m_strName = TrimSpaces(Text(m_pNameEdit));
    if (std::optional<DialogRefusal> refusal = CheckPouName(m_strName)) {
        m_fnRefuse(this, *refusal);
        m_pNameEdit->clear();
        m_pNameEdit->setFocus();
        return;
    }
    // IL and SFC are not tested because they stay disabled in each mode. LD is what remains when
    // no other button is checked.
    PouButton selected = m_pArray->isChecked()    ? PouButton::Array
                         : m_pStruct->isChecked() ? PouButton::Struct
                         : m_pSt->isChecked()     ? PouButton::St
                         : m_pFbd->isChecked()    ? PouButton::Fbd
                                                  : PouButton::Ld;
    // The result depends on mode and button together, so the caller needs to read just one number.
    m_nResult = InsertPouResult(m_nMode, selected);
    QDialog::accept();
}

// ---- Rename ----

CRenameDlg::CRenameDlg(const std::string& oldName, int maxChars, QWidget* parent)
    : QDialog(parent), m_strOldName(oldName) {
    setWindowTitle(T("重新命名"));
    auto* old = new QLineEdit(FromGbk(oldName), this);
    old->setReadOnly(true);
    m_pNewEdit = new CIdentifierEdit(this);
    m_pNewEdit->setMaxLength(maxChars);
    auto* form = new QFormLayout;
    form->addRow(T("原名字(&O):"), old);
    form->addRow(T("新名字(&N):"), m_pNewEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this, &m_pOk));
    // The field starts empty and has emitted no textChanged yet, so the first state is set by
    // hand.
    m_pOk->setEnabled(false);
    connect(m_pNewEdit, &QLineEdit::textChanged, this,
            [this] { m_pOk->setEnabled(RenameOkEnabled(Text(m_pNewEdit))); });
}

void CRenameDlg::accept() {
    m_strNewName = TrimSpaces(Text(m_pNewEdit));
    if (std::optional<DialogRefusal> refusal = CheckPouName(m_strNewName)) {
        m_fnRefuse(this, *refusal);
        // Clearing emits textChanged, which also brings the OK button in line with the empty
        // field.
        m_pNewEdit->clear();
        m_pNewEdit->setFocus();
        return;
    }
    QDialog::accept();
}

// ---- Insert task ----

CInsertTaskDlg::CInsertTaskDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(T("插入任务"));
    m_pNameEdit = new CIdentifierEdit(this);
    m_pNameEdit->setMaxLength(kMaxTaskNameChars);
    m_pInterval = DigitsField(this, 8);
    m_pInterval->setText(QStringLiteral("50"));
    m_pPriority = DigitsField(this, 1);
    m_pPriority->setText(QStringLiteral("3"));
    m_pWatchdog = DigitsField(this, 8);
    m_pWatchdog->setEnabled(false);
    auto* nameBox = new QGroupBox(T("名称(&N)"), this);
    (new QVBoxLayout(nameBox))->addWidget(m_pNameEdit);
    auto* form = new QFormLayout;
    form->addRow(T("循环间隔(&T)(ms):"), m_pInterval);
    form->addRow(T("优先级(&G)(1-5):"), m_pPriority);
    form->addRow(T("看门狗时间(&W)(ms):"), m_pWatchdog);
    auto* stackBox = new QGroupBox(T("栈"), this);
    auto* stackLayout = new QHBoxLayout(stackBox);
    m_pStack = new QButtonGroup(this);
    const char* stacks[] = {"(&S)小", "(&M)中", "(&L)大", "(H)巨大"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(T(stacks[i]), stackBox);
        // The ids run from 1 to 4, so button(2) below is the second size. QButtonGroup returns -1
        // when nothing is checked, which these ids cannot be mistaken for.
        m_pStack->addButton(r, i + 1);
        stackLayout->addWidget(r);
    }
    m_pStack->button(2)->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameBox);
    layout->addLayout(form);
    layout->addWidget(stackBox);
    layout->addWidget(OkCancel(this, nullptr));
}

void CInsertTaskDlg::accept() {
    // max turns the -1 of an empty choice into 0, so CheckTask gets 0 for no stack size and 1 to 4
    // otherwise.
    TaskFields fields{Text(m_pNameEdit), Text(m_pInterval), Text(m_pPriority), std::max(0, m_pStack->checkedId())};
    TaskCheck check = CheckTask(fields);
    if (check.refusal) {
        m_fnRefuse(this, *check.refusal);
        // A refusal names its field by number; one that is neither the interval nor the priority
        // goes to the name.
        QLineEdit* field = check.refusal->focusField == kTaskIntervalField   ? m_pInterval
                           : check.refusal->focusField == kTaskPriorityField ? m_pPriority
                                                                             : m_pNameEdit;
        if (check.refusal->resetValue) field->setText(FromGbk(*check.refusal->resetValue));
        field->setFocus();
        return;
    }
    // The values are read only past the refusal branch, since the check returns them when it has
    // nothing to refuse.
    m_values = *check.values;
    QDialog::accept();
}

// ---- Select program ----

CSelectProgramDlg::CSelectProgramDlg(std::vector<ProgramChoice> programs, QWidget* parent)
    : QDialog(parent), m_programs(std::move(programs)) {
    setWindowTitle(T("请选择程序到任务"));
    m_pList = new QComboBox(this);
    // The entries follow the order of m_programs, which lets accept use the combo box index for
    // the vector. Sorting the combo box would select the wrong program.
    for (const ProgramChoice& p : m_programs) m_pList->addItem(FromGbk(p.name));
    auto* group = new QGroupBox(T("程序列表(&L)"), this);
    (new QVBoxLayout(group))->addWidget(m_pList);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(OkCancel(this, &m_pOk));
    m_pOk->setEnabled(!m_programs.empty());
    if (!m_programs.empty()) m_pList->setCurrentIndex(0);
}

void CSelectProgramDlg::accept() {
    int at = m_pList->currentIndex();
    // An empty combo box has index -1; the dialog then stays open without a message.
    if (at < 0 || static_cast<size_t>(at) >= m_programs.size()) return;
    m_pSelected = m_programs[static_cast<size_t>(at)];
    QDialog::accept();
}

// ---- Array wizard ----

CArrayWizardDlg::CArrayWizardDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(T("数组类型向导"));
    // Five digits and no sign: a bound from 0 to 99999 can be typed, a negative one cannot.
    m_pLower = DigitsField(this, 5);
    m_pLower->setText(QStringLiteral("1"));
    m_pUpper = DigitsField(this, 5);
    m_pUpper->setText(QStringLiteral("100"));
    m_pType = new QComboBox(this);
    for (const char* type : kArrayElementTypes) m_pType->addItem(QString::fromLatin1(type));
    m_pType->setCurrentIndex(0);
    auto* bounds = new QGroupBox(T("数组下标"), this);
    auto* boundsLayout = new QHBoxLayout(bounds);
    boundsLayout->addWidget(new QLabel(T("从"), bounds));
    boundsLayout->addWidget(m_pLower);
    boundsLayout->addWidget(new QLabel(T("到"), bounds));
    boundsLayout->addWidget(m_pUpper);
    auto* typeBox = new QGroupBox(T("类型"), this);
    (new QVBoxLayout(typeBox))->addWidget(m_pType);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bounds);
    layout->addWidget(typeBox);
    layout->addWidget(OkCancel(this, nullptr));
}

void CArrayWizardDlg::accept() {
    ArrayCheck check = CheckArrayBounds(Text(m_pLower), Text(m_pUpper), m_pType->currentText().toStdString());
    if (check.refusal) {
        m_fnRefuse(this, *check.refusal);
        // A refusal that does not name the upper bound puts the focus on the lower one.
        QLineEdit* field = check.refusal->focusField == kArrayUpperField ? m_pUpper : m_pLower;
        if (check.refusal->resetValue) field->setText(FromGbk(*check.refusal->resetValue));
        field->setFocus();
        return;
    }
    // The check returns the finished type text, so the caller does not have to put bounds and
    // element type together.
    m_strTypeText = *check.typeText;
    QDialog::accept();
}

}  // namespace plc
