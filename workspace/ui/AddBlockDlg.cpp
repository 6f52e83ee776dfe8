/*
 * Builds the add-block dialog over its own copy of a CAddBlockModel, which holds the choice while
 * the widgets show it and pass edits back. A new category refills the type list, a new type or
 * instance name goes straight into the model, and these paths end in Refresh, which enables the
 * name field and repaints the preview. OK asks the model first and stays open on a refusal. The
 * two RunAddBlockDialog functions differ in how the model is opened, and return its result after
 * OK.
 */
#include "workspace/ui/AddBlockDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "qtsupport/QtGbk.h"
#include "qtsupport/QtPainter.h"
#include "workspace/CompileService.h"
#include "workspace/ui/DialogBoxes.h"

namespace plc {

namespace {

PaintColour ToPaintColour(const QColor& c) {
    return Rgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

}  // namespace

CBlockPreviewArea::CBlockPreviewArea(const CAddBlockModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setMinimumSize(340, 150);
}

void CBlockPreviewArea::paintEvent(QPaintEvent*) {
    QPainter qp(this);
    CQtPainter painter(qp);
    // Chosen() is read only when a block is chosen; otherwise the drawing gets a null pointer and
    // just the area's size and background colour.
    DrawBlockPreview(painter, m_model.IsBlockChosen() ? &m_model.Chosen() : nullptr, {width(), height()},
                     ToPaintColour(palette().color(QPalette::Button)));
}

CAddBlockDlg::CAddBlockDlg(const std::vector<CPouInterface>& functions,
                           const std::vector<CPouInterface>& functionBlocks, QWidget* parent,
                           IMessageBoxService* boxes)
    : CAddBlockDlg(OpenedOn(functions, functionBlocks), parent, boxes) {}

// Gives the list constructor an opened model to delegate with, so that both public constructors
// share one body.
CAddBlockModel CAddBlockDlg::OpenedOn(const std::vector<CPouInterface>& functions,
                                      const std::vector<CPouInterface>& functionBlocks) {
    CAddBlockModel model;
    model.Open(functions, functionBlocks);
    return model;
}

CAddBlockDlg::CAddBlockDlg(const CAddBlockModel& opened, QWidget* parent, IMessageBoxService* boxes)
    : QDialog(parent), m_model(opened), m_pBoxes(boxes) {
    // From here on m_pBoxes is set: to the caller's service, or to one the dialog owns and frees
    // itself.
    if (!m_pBoxes) {
        m_pOwnBoxes = std::make_unique<CDialogBoxes>(this);
        m_pBoxes = m_pOwnBoxes.get();
    }
    setWindowTitle(FromGbk(kAddBlockTitle));
    m_pCategory = new QComboBox(this);
    for (const char* text : kAddBlockCategoryTexts) m_pCategory->addItem(FromGbk(text));
    m_pType = new QComboBox(this);
    m_pType->setMaxVisibleItems(12);
    m_pInstance = new QLineEdit(this);
    auto* form = new QFormLayout;
    form->addRow(FromGbk("类别(&G)"), m_pCategory);
    form->addRow(FromGbk("类型(&T)"), m_pType);
    form->addRow(FromGbk("实例(&N)"), m_pInstance);
    auto* group = new QGroupBox(FromGbk("预览"), this);
    // The preview keeps a reference to m_model, not to the constructor's argument, so later edits
    // show at the next repaint.
    m_pPreview = new CBlockPreviewArea(m_model, group);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_pPreview);
    auto* buttons = new QDialogButtonBox(this);
    m_pOk = buttons->addButton(FromGbk("确定(&O)"), QDialogButtonBox::AcceptRole);
    m_pCancel = buttons->addButton(FromGbk("取消(&C)"), QDialogButtonBox::RejectRole);
    m_pOk->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group, 1);
    layout->addWidget(buttons);

    // The first fill comes before the connects, so it cannot call the handlers below.
    FillTypeCombo();
    connect(m_pCategory, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_model.SetCategory(index);
        FillTypeCombo();
    });
    connect(m_pType, &QComboBox::currentIndexChanged, this, [this](int row) {
        // Clearing and refilling the combo box moves its current index, for example to 0 with the
        // first item added. Without this check those moves would overwrite the type selected in
        // the model.
        if (m_bFilling) return;
        m_model.SelectType(row);
        Refresh();
    });
    connect(m_pInstance, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A character GBK lacks leaves a name the OK check refuses.
        m_model.SetInstanceName(ToGbk(text).value_or(std::string("\x01")));
        Refresh();
    });
}

CAddBlockDlg::~CAddBlockDlg() = default;

void CAddBlockDlg::FillTypeCombo() {
    m_bFilling = true;
    m_pType->clear();
    for (const AddBlockTypeItem& item : m_model.TypeItems()) m_pType->addItem(FromGbk(item.text), item.index);
    // Puts back the model's own selection, whatever row the refill left current.
    m_pType->setCurrentIndex(m_model.SelectedType());
    m_bFilling = false;
    Refresh();
}

void CAddBlockDlg::Refresh() {
    m_pInstance->setEnabled(m_model.IsBlockChosen());
    m_pPreview->update();
}

void CAddBlockDlg::accept() {
    // A refusal leaves the dialog open with the entries kept and the cursor in the instance field.
    if (std::optional<MessageBoxRequest> refusal = m_model.CheckOk()) {
        m_pBoxes->Ask(*refusal);
        m_pInstance->setFocus();
        return;
    }
    QDialog::accept();
}

std::optional<CPouInterface> RunAddBlockDialog(QWidget* owner, const std::vector<CPouInterface>& functions,
                                               const std::vector<CPouInterface>& functionBlocks) {
    CAddBlockDlg dlg(functions, functionBlocks, owner);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.Result();
}

std::optional<CPouInterface> RunAddBlockDialog(QWidget* owner, CCompileService& service) {
    CAddBlockModel opened;
    opened.Open(service);
    CAddBlockDlg dlg(opened, owner);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.Result();
}

}  // namespace plc
