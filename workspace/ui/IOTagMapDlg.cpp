/*
 * Shows the core's tags and the project's mapped tags as two lists over a CIoTagMapModel. Open
 * runs the model's opening checks and fills the lists, so it must succeed before the dialog is
 * shown; Run does both steps. Adding and deleting change the model and then rebuild both lists
 * from it. Closing goes through reject, which saves first.
 */
#include "workspace/ui/IOTagMapDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "qtsupport/QtGbk.h"
#include "workspace/ui/DialogBoxes.h"

namespace plc {

namespace {

QTreeWidget* TagList(QWidget* parent, const char* nameHeading) {
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(3);
    list->setHeaderLabels({FromGbk(nameHeading), FromGbk("读写标志"), FromGbk("变量类型")});
    for (int c = 0; c < 3; ++c) list->setColumnWidth(c, 120);
    list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    list->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    list->header()->setStretchLastSection(false);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumSize(3 * 120 + 8, 240);
    list->setStyleSheet(QStringLiteral("QTreeWidget::item { border-right: 1px solid #d0d0d0; "
                                       "border-bottom: 1px solid #d0d0d0; }"));
    return list;
}

// The new item is appended to the list by its constructor, so the display order is the order of
// the calls. The row's index is kept as user data in column 0.
QTreeWidgetItem* TagItem(QTreeWidget* list, const IoTagRow& row) {
    auto* item = new QTreeWidgetItem(list, {FromGbk(row.name), FromGbk(row.access), FromGbk(row.type)});
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignCenter);
    item->setData(0, Qt::UserRole, row.index);
    return item;
}

}  // namespace

CIOTagMapDlg::CIOTagMapDlg(const std::string& path, IoTagMapSeams seams, QWidget* parent) : QDialog(parent) {
    // The fallback must be set before seams is moved into the model. m_pOwnBoxes is declared ahead
    // of m_pModel in the class, so it is destroyed after the model that was given its pointer.
    if (!seams.boxes) {
        m_pOwnBoxes = std::make_unique<CDialogBoxes>(this);
        seams.boxes = m_pOwnBoxes.get();
    }
    m_pModel = std::make_unique<CIoTagMapModel>(path, std::move(seams));
    setWindowTitle(FromGbk(kIoTagMapTitle));
    auto* coreGroup = new QGroupBox(FromGbk("选择Zelvane标签变量"), this);
    m_pCoreList = TagList(coreGroup, "Zelvane标签名");
    (new QVBoxLayout(coreGroup))->addWidget(m_pCoreList);
    auto* localGroup = new QGroupBox(FromGbk("选择本地连接变量"), this);
    m_pLocalList = TagList(localGroup, "本地标签名");
    (new QVBoxLayout(localGroup))->addWidget(m_pLocalList);
    m_pAdd = new QPushButton(FromGbk("加到本地(&A)"), this);
    m_pDelete = new QPushButton(FromGbk("删除(&D)"), this);
    m_pSave = new QPushButton(FromGbk("保存退出(&S)"), this);
    // Keeps Enter from picking this button as the dialog's automatic default.
    m_pSave->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pAdd);
    buttons->addWidget(m_pDelete);
    buttons->addStretch(1);
    buttons->addWidget(m_pSave);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(coreGroup, 1);
    layout->addLayout(buttons);
    layout->addWidget(localGroup, 1);

    connect(m_pAdd, &QPushButton::clicked, this, [this] {
        // Ticks live in the widget until this moment. Item i stands for core row i because
        // FillLists adds the rows in the model's order; sorting the widget would tick the wrong
        // tags.
        for (int i = 0; i < m_pCoreList->topLevelItemCount(); ++i)
            m_pModel->SetChecked(static_cast<size_t>(i), m_pCoreList->topLevelItem(i)->checkState(0) == Qt::Checked);
        m_pModel->AddChecked();
        FillLists();
    });
    connect(m_pDelete, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* current = m_pLocalList->currentItem();
        // A tree can have a current item that is not selected, for instance after it gets the
        // focus. Such an item does not count, and the model gets -1 as for an empty list.
        const bool selected = current && current->isSelected();
        m_pModel->DeleteLocal(selected ? m_pLocalList->indexOfTopLevelItem(current) : -1);
        FillLists();
    });
    connect(m_pSave, &QPushButton::clicked, this, &CIOTagMapDlg::reject);
}

CIOTagMapDlg::~CIOTagMapDlg() = default;

bool CIOTagMapDlg::Open() {
    if (!m_pModel->Open()) return false;
    FillLists();
    return true;
}

// A shown dialog closed by the save button, Esc or the close box returns Rejected as well, so the
// result does not tell whether it was shown.
int CIOTagMapDlg::Run() { return Open() ? exec() : QDialog::Rejected; }

void CIOTagMapDlg::FillLists() {
    m_pCoreList->clear();
    for (const IoTagRow& row : m_pModel->CoreRows()) {
        QTreeWidgetItem* item = TagItem(m_pCoreList, row);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting a check state is what makes the box appear; the local rows below get none.
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    }
    m_pLocalList->clear();
    for (const IoTagRow& row : m_pModel->LocalRows()) TagItem(m_pLocalList, row);
}

void CIOTagMapDlg::reject() {
    m_pModel->Save();
    QDialog::reject();
}

}  // namespace plc
