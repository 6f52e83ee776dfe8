/*
 * Builds the dialog's controls and passes its searches on to the view. Each of the three action
 * buttons first runs TakeControls, which copies the controls into the fields, and calls the view
 * only if that succeeds. The mode set by SetMode reaches the controls in showEvent, so it has to
 * be set before the dialog is shown.
 */
#include "editors/text/ui/FindReplaceDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editors/text/EditorServices.h"
#include "editors/text/TextEditor.h"
#include "editors/text/ui/ILandSTEditView.h"
#include "qtsupport/QtGbk.h"

namespace plc {

void ShowUnsavableTextError() { ShowEditorError("文本中含有无法保存的字符！", "Pelago错误!"); }

// The view is the Qt parent and deletes the dialog, so the m_view reference stays valid for as
// long as the buttons can be pressed.
CFindReplaceDlg::CFindReplaceDlg(CILandSTEditView& view) : QDialog(&view), m_view(view) {
    setModal(false);
    setWindowTitle(FromGbk("替换"));
    auto* grid = new QGridLayout;
    m_pFind = new QLineEdit;
    m_pFind->setObjectName("1008");
    m_pReplace = new QLineEdit;
    m_pReplace->setObjectName("1009");
    auto* findLabel = new QLabel(FromGbk("查找内容(&N)："));
    findLabel->setBuddy(m_pFind);
    auto* replaceLabel = new QLabel(FromGbk("替换为(&I)："));
    replaceLabel->setBuddy(m_pReplace);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_pFind, 0, 1);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(m_pReplace, 1, 1);

    m_pWholeWord = new QCheckBox(FromGbk("全字匹配(&I)"));
    m_pWholeWord->setObjectName("1004");
    m_pMatchCase = new QCheckBox(FromGbk("区分大小写(&H)"));
    m_pMatchCase->setObjectName("1005");
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_pWholeWord);
    checks->addWidget(m_pMatchCase);
    auto* direction = new QGroupBox(FromGbk("方向"));
    m_pDown = new QRadioButton(FromGbk("向下(&U)"));
    m_pDown->setObjectName("1002");
    m_pUp = new QRadioButton(FromGbk("向上(D)"));
    m_pUp->setObjectName("1003");
    // Matches the initial m_nDirection of 0.
    m_pDown->setChecked(true);
    // The layout makes the group box the parent of both radio buttons; as siblings they switch
    // each other off.
    auto* radios = new QHBoxLayout(direction);
    radios->addWidget(m_pDown);
    radios->addWidget(m_pUp);
    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    options->addWidget(direction);
    grid->addLayout(options, 2, 0, 1, 2);

    m_pFindNext = new QPushButton(FromGbk("查找下一个(&N)"));
    m_pFindNext->setObjectName("1007");
    // Enter in either text field presses this button.
    m_pFindNext->setDefault(true);
    m_pReplaceButton = new QPushButton(FromGbk("替换(&R)"));
    m_pReplaceButton->setObjectName("1013");
    m_pReplaceAll = new QPushButton(FromGbk("替换所有(&A)"));
    m_pReplaceAll->setObjectName("1014");
    auto* cancel = new QPushButton(FromGbk("取消(&C)"));
    cancel->setObjectName("2");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_pFindNext, m_pReplaceButton, m_pReplaceAll, cancel}) buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addLayout(grid, 1);
    top->addLayout(buttons);

    connect(m_pFindNext, &QPushButton::clicked, this, [this] { OnFindNext(); });
    connect(m_pReplaceButton, &QPushButton::clicked, this, [this] { OnReplace(); });
    connect(m_pReplaceAll, &QPushButton::clicked, this, [this] { OnReplaceAll(); });
    // reject only hides the dialog, so the texts and options are still there when it is shown
    // again.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(440);
}

// Sets the field and the control together, so GetFindText is right even before a button is
// pressed.
void CFindReplaceDlg::SetFindText(const std::string& text) {
    m_strFind = text;
    m_pFind->setText(FromGbk(text));
}

int CFindReplaceDlg::SetMode(int mode) {
    const int previous = m_nMode;
    m_nMode = mode;
    return previous;
}

void CFindReplaceDlg::showEvent(QShowEvent* event) {
    const bool replacing = m_nMode == modeReplace;
    m_pReplace->setEnabled(replacing);
    m_pReplaceButton->setEnabled(replacing);
    m_pReplaceAll->setEnabled(replacing);
    setWindowTitle(FromGbk(replacing ? "替换" : "查找"));
    QDialog::showEvent(event);
    // Comes after the base class has handled the event; with the whole text selected, typing
    // replaces the old search text.
    m_pFind->setFocus();
    m_pFind->selectAll();
}

// Both texts are converted before a field is written, so a failure leaves the values of the last
// successful run complete. The fields hold GBK, the controls Unicode.
bool CFindReplaceDlg::TakeControls() {
    const std::optional<std::string> find = ToGbk(m_pFind->text());
    const std::optional<std::string> replace = ToGbk(m_pReplace->text());
    if (!find || !replace) {
        ShowUnsavableTextError();
        return false;
    }
    m_strFind = *find;
    m_strReplace = *replace;
    m_bWholeWord = m_pWholeWord->isChecked();
    m_bMatchCase = m_pMatchCase->isChecked();
    m_nDirection = m_pUp->isChecked() ? 1 : 0;
    return true;
}

// The stored direction number becomes a flag that is true for a search upwards.
FindOptions CFindReplaceDlg::Options() const { return {m_bWholeWord, m_bMatchCase, m_nDirection == 1}; }

void CFindReplaceDlg::OnFindNext() {
    if (TakeControls()) m_view.FindNext(m_strFind, Options());
}

void CFindReplaceDlg::OnReplace() {
    if (TakeControls()) m_view.ReplaceSelection(m_strFind, m_strReplace, Options());
}

void CFindReplaceDlg::OnReplaceAll() {
    if (TakeControls()) m_view.ReplaceAll(m_strFind, m_strReplace, Options());
}

}  // namespace plc
