/*
 * Offers the toolbars as a list of check boxes and shows or hides each bar as soon as its box
 * changes. The dialog reaches the bars only through the callbacks in m_seams, which are tested
 * before use and may be empty. Closing it therefore has nothing left to apply.
 */
#include "workbench/ui/ToolbarDlg.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "qtsupport/QtGbk.h"

namespace plc {

CToolbarDlg::CToolbarDlg(Seams seams, QWidget* parent)
    : QDialog(parent), m_seams(std::move(seams)), m_pList(new QListWidget(this)) {
    setWindowTitle(FromGbk("工具条"));
    m_pList->setObjectName(QStringLiteral("1019"));
    const std::pair<const char*, int> bars[] = {
        {"标准", kStandardBarId}, {"调试", kDebugBarId}, {"FBD工具", kFbdBarId}, {"Ladder工具", kLadderBarId}};
    for (const auto& [name, id] : bars) {
        auto* item = new QListWidgetItem(FromGbk(name), m_pList);
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Without an isVisible callback the boxes start unchecked.
        const bool visible = m_seams.isVisible && m_seams.isVisible(id);
        item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
    }
    // Both connections are made after the list is filled, so setting the initial check states does
    // not call show. Moving to another row applies that row's state again.
    connect(m_pList, &QListWidget::currentRowChanged, this, [this](int row) { Apply(row); });
    connect(m_pList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { Apply(m_pList->row(item)); });

    auto* defaults = new QPushButton(FromGbk("默认(&D)"), this);
    defaults->setObjectName(QStringLiteral("1031"));
    auto* close = new QPushButton(FromGbk("关闭(&C)"), this);
    connect(defaults, &QPushButton::clicked, this, &CToolbarDlg::OnDefault);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(defaults);
    buttons->addWidget(close);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addLayout(buttons);
}

void CToolbarDlg::Apply(int row) {
    // item() returns null for row -1, which the list reports when no row is current.
    QListWidgetItem* item = m_pList->item(row);
    if (!item || !m_seams.show) return;
    m_seams.show(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
}

void CToolbarDlg::OnDefault() {
    for (int row = 0; row < m_pList->count(); ++row) {
        QListWidgetItem* item = m_pList->item(row);
        const int id = item->data(Qt::UserRole).toInt();
        // The first bar that does not exist ends the loop, and the rows after it keep their state.
        if (m_seams.exists && !m_seams.exists(id)) break;
        const bool show = id == kStandardBarId || id == kDebugBarId;
        // Keeps itemChanged from reaching Apply(), so show runs once per row, through the direct
        // call below, even when the check state was already right.
        const QSignalBlocker quiet(m_pList);
        item->setCheckState(show ? Qt::Checked : Qt::Unchecked);
        if (m_seams.show) m_seams.show(id, show);
    }
}

}  // namespace plc
