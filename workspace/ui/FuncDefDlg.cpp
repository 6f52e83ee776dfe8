/*
 * Runs the definition dialog as a thin view over one CFuncDefModel, shared by the dialog and its
 * drawing area. Buttons, fields, combo boxes and clicks in the list or drawing change the model,
 * and Refresh then writes the model back to the widgets. Since Refresh sets those same widgets,
 * the handlers listen to signals of user actions, not of changes made in code. The combo boxes are
 * filled and the model initialised at the first show, so the block kind and name must be set
 * before that.
 */
#include "workspace/ui/FuncDefDlg.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "qtsupport/QtGbk.h"
#include "qtsupport/QtPainter.h"
#include "workspace/MessageBoxService.h"
#include "workspace/ui/DialogBoxes.h"

namespace plc {

namespace {

// Typed text that GBK cannot hold fails every name check.
std::string Typed(const QLineEdit* edit) { return ToGbk(edit->text()).value_or(std::string("\x01")); }

// setText moves the cursor to the end. Refresh also runs after each keystroke in the name field,
// so equal text is left alone and the user can go on typing in the middle of a name.
void SetTextKeepingCursor(QLineEdit* edit, const std::string& gbk) {
    const QString text = FromGbk(gbk);
    if (edit->text() != text) edit->setText(text);
}

}  // namespace

// ---- The drawing ----

CFuncDefDrawing::CFuncDefDrawing(CFuncDefModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setMinimumSize(360, 300);
}

// Measures the text \"56\" and the line height in the drawing's own font and hands them to the
// model with the widget's size, since the model has no access to font metrics.
void CFuncDefDrawing::UpdateLayout() {
    QFontMetrics metrics(ToQFont(CFuncDefModel::DrawingFont()));
    m_model.Layout({width(), height()}, {metrics.horizontalAdvance(QStringLiteral("56")), metrics.height()});
}

void CFuncDefDrawing::resizeEvent(QResizeEvent*) { UpdateLayout(); }

void CFuncDefDrawing::paintEvent(QPaintEvent*) {
    // Ports can be added, moved or deleted without a resize, and Refresh merely asks for a
    // repaint, so the layout is computed again here.
    UpdateLayout();
    QPainter qp(this);
    qp.fillRect(rect(), palette().color(QPalette::Window));
    CQtPainter painter(qp);
    m_model.Draw(painter);
}

void CFuncDefDrawing::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The hit test needs positions that fit the current ports and size, even when no paint has
    // come since the last change.
    UpdateLayout();
    const QPoint at = event->position().toPoint();
    m_model.SelectAt({at.x(), at.y()});
    // Called after each left click, whether or not the model found a port there.
    if (m_fnSelected) m_fnSelected();
}

// ---- The dialog ----

CFuncDefDlg::CFuncDefDlg(QWidget* parent, IMessageBoxService* boxes) : QDialog(parent), m_pBoxes(boxes) {
    if (!m_pBoxes) {
        m_pOwnBoxes = std::make_unique<CDialogBoxes>(this);
        m_pBoxes = m_pOwnBoxes.get();
    }
    setWindowTitle(FromGbk(kFuncDefTitle));
    m_pPouName = new QLineEdit(this);
    m_pPouName->setReadOnly(true);
    m_pPortName = new QLineEdit(this);
    m_pInitValue = new QLineEdit(this);
    m_pPortKind = new QComboBox(this);
    m_pType = new QComboBox(this);
    m_pType->setMaxVisibleItems(kFuncDefTypeCount);
    m_pPortList = new QTreeWidget(this);
    m_pPortList->setColumnCount(4);
    m_pPortList->setHeaderLabels({FromGbk("名称"), FromGbk("数据类型"), FromGbk("初值"), FromGbk("端口类型")});
    const int widths[] = {64, 64, 80, 96};
    for (int c = 0; c < 4; ++c) m_pPortList->setColumnWidth(c, widths[c]);
    m_pPortList->header()->setStretchLastSection(false);
    m_pPortList->setRootIsDecorated(false);
    m_pPortList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pPortList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The four column widths plus 8 pixels, 312 in all, so that the columns fit without scrolling.
    m_pPortList->setMinimumWidth(64 + 64 + 80 + 96 + 8);
    m_pDrawing = new CFuncDefDrawing(m_model, this);
    m_pInsert = new QPushButton(FromGbk("插入(&I)"), this);
    m_pDelete = new QPushButton(FromGbk("删除(&D)"), this);
    m_pUp = new QPushButton(FromGbk("上移(&U)"), this);
    m_pDown = new QPushButton(FromGbk("下移(&N)"), this);
    m_pOk = new QPushButton(FromGbk("确定(&O)"), this);
    m_pCancel = new QPushButton(FromGbk("取消(&Q)"), this);
    m_pOk->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(FromGbk("功能/功能块名(N)："), m_pPouName);
    form->addRow(FromGbk("名    称(&P)："), m_pPortName);
    form->addRow(FromGbk("数据类型(&T)："), m_pType);
    form->addRow(FromGbk("初    值(&L)："), m_pInitValue);
    form->addRow(FromGbk("端口类型(&R)："), m_pPortKind);
    auto* edit = new QGridLayout;
    edit->addWidget(m_pInsert, 0, 0);
    edit->addWidget(m_pDelete, 0, 1);
    edit->addWidget(m_pUp, 1, 0);
    edit->addWidget(m_pDown, 1, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addLayout(edit);
    left->addWidget(m_pPortList, 1);
    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    closing->addWidget(m_pOk);
    closing->addWidget(m_pCancel);
    auto* right = new QVBoxLayout;
    right->addWidget(m_pDrawing, 1);
    right->addLayout(closing);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both texts are read from the fields again, because text set in code does not emit textEdited
    // and so would not have reached the model. After a refusal Refresh still runs and shows what
    // the model holds.
    connect(m_pInsert, &QPushButton::clicked, this, [this] {
        m_model.m_strPortName = Typed(m_pPortName);
        m_model.m_strInitValue = Typed(m_pInitValue);
        if (std::optional<MessageBoxRequest> refusal = m_model.InsertPort()) Ask(*refusal);
        Refresh();
    });
    connect(m_pDelete, &QPushButton::clicked, this, [this] {
        m_model.DeletePort();
        Refresh();
    });
    connect(m_pUp, &QPushButton::clicked, this, [this] {
        m_model.MovePortUp();
        Refresh();
    });
    connect(m_pDown, &QPushButton::clicked, this, [this] {
        m_model.MovePortDown();
        Refresh();
    });
    // textEdited comes from the user's typing alone. With textChanged, the setText in Refresh
    // would call this handler again.
    connect(m_pPortName, &QLineEdit::textEdited, this, [this] {
        m_model.EditPortName(Typed(m_pPortName));
        Refresh();
    });
    // Without this store, the next Refresh would replace the typed initial value with the model's
    // older one.
    connect(m_pInitValue, &QLineEdit::textEdited, this, [this] { m_model.m_strInitValue = Typed(m_pInitValue); });
    // activated is emitted for a user's choice, even of the same entry, and not for the
    // setCurrentIndex calls in Refresh.
    connect(m_pPortKind, &QComboBox::activated, this, [this](int index) {
        m_model.ChoosePortKind(index);
        Refresh();
    });
    connect(m_pType, &QComboBox::activated, this, [this](int index) {
        m_model.ChooseType(index);
        Refresh();
    });
    connect(m_pPortList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (!item || m_bUpdating) return;
        // A row is found by its section and name, columns 3 and 0, not by its position. Refresh
        // deletes the items of the list, so item must not be used after it.
        m_model.SelectRow(ToGbk(item->text(3)).value_or(""), ToGbk(item->text(0)).value_or(""));
        Refresh();
    });
    m_pDrawing->m_fnSelected = [this] { Refresh(); };
}

CFuncDefDlg::~CFuncDefDlg() = default;

void CFuncDefDlg::showEvent(QShowEvent* event) {
    // A dialog hidden and shown again keeps its model and does not fill the combo boxes twice.
    if (!m_bInitialised) InitDialog();
    QDialog::showEvent(event);
}

void CFuncDefDlg::InitDialog() {
    m_bInitialised = true;
    // The entries must be there before Refresh, since setCurrentIndex cannot select a row in an
    // empty combo box.
    for (const char* type : kFuncDefTypeNames) m_pType->addItem(FromGbk(type));
    for (const char* kind : kFuncDefPortKindTexts) m_pPortKind->addItem(FromGbk(kind));
    m_model.Init();
    m_pPouName->setText(FromGbk(m_model.PouName()));
    m_pPortName->setText(FromGbk(m_model.m_strPortName));
    Refresh();
}

void CFuncDefDlg::Refresh() {
    m_bUpdating = true;
    SetTextKeepingCursor(m_pPortName, m_model.m_strPortName);
    SetTextKeepingCursor(m_pInitValue, m_model.m_strInitValue);
    m_pPortKind->setCurrentIndex(m_model.m_nPortKind);
    m_pType->setCurrentIndex(m_model.m_nTypeIndex);
    m_pPortName->setEnabled(m_model.NameEnabled());
    m_pInsert->setEnabled(m_model.InsertEnabled());
    m_pDelete->setEnabled(m_model.DeleteEnabled());
    // The list is rebuilt from the model's rows each time, which drops the widget's own selection;
    // the loop below restores it.
    m_pPortList->clear();
    const FuncDefPort* selected = m_model.SelectedPort();
    // The category is used as an index only when a port is selected; the empty text is not
    // compared otherwise.
    const std::string selectedSection =
        selected ? kFuncDefSectionTexts[m_model.Category()] : std::string();
    for (const FuncDefRow& row : m_model.Rows()) {
        auto* item = new QTreeWidgetItem(m_pPortList, {FromGbk(row.name), FromGbk(row.type), FromGbk(row.initValue),
                                                       FromGbk(row.section)});
        // Section and name must both match, the same pair that a click on a row hands to
        // SelectRow.
        if (selected && row.section == selectedSection && row.name == selected->name)
            m_pPortList->setCurrentItem(item);
    }
    m_bUpdating = false;
    m_pDrawing->update();
}

void CFuncDefDlg::Ask(const MessageBoxRequest& request) { m_pBoxes->Ask(request); }

void CFuncDefDlg::accept() {
    // The model decides whether the definition can be closed with OK; after a refusal the dialog
    // stays open with its entries.
    if (std::optional<MessageBoxRequest> refusal = m_model.CheckOk()) {
        Ask(*refusal);
        return;
    }
    QDialog::accept();
}

}  // namespace plc
