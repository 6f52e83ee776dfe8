/*
 * Lists the ports of a block call and lets a double-click change what is wired to one. The
 * presenter supplies the rows and does the wiring; the list holds only text copies, rebuilt as a
 * whole by ShowRows after a change. A row's position in the list is what identifies it to the
 * presenter, so the list must keep the order of Rows() and stay unsorted.
 */
#include "editors/ladder/ui/FBCallDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editors/ladder/ui/DialogParts.h"
#include "qtsupport/QtGbk.h"

namespace plc {

CFBCallDlg::CFBCallDlg(CFBCallPresenter& presenter, ILadderDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_presenter(presenter), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("138"));
    setWindowTitle(FromGbk("功能/功能块"));
    auto* instance = new QLabel(FromGbk(presenter.m_strInstanceName), this);
    instance->setObjectName(QStringLiteral("1016"));
    auto* type = new QLabel(FromGbk(presenter.m_strTypeName), this);
    type->setObjectName(QStringLiteral("1015"));
    auto* hint = new QLabel(FromGbk("请双击变量连接连接变量....."), this);
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("1009"));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setHeaderLabels({FromGbk("变量名"), FromGbk("I/O类型"), FromGbk("数据类型"), FromGbk("变量连接")});
    m_pList->setMinimumSize(460, 200);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnParameterDblClk(); });
    ShowRows();

    auto* names = new QHBoxLayout;
    names->addWidget(type);
    names->addWidget(instance);
    names->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(names);
    left->addWidget(hint);
    left->addWidget(m_pList, 1);
    LayOutWithButtons(*this, left, {{"1", "确定(&O)"}, {"2", "取消(&Q)"}, {"3", "帮助(&E)"}});
}

void CFBCallDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The viewport has its real width only once the dialog is laid out, which is why this is not
    // done in the constructor. A width of 480 gives columns of 80, 120, 80 and 160. Showing the
    // dialog again resets widths the user has dragged.
    const int width = m_pList->viewport()->width();
    m_pList->setColumnWidth(0, width / 6);
    m_pList->setColumnWidth(1, width / 4);
    m_pList->setColumnWidth(2, width / 6);
    m_pList->setColumnWidth(3, width / 3);
}

void CFBCallDlg::ShowRows() {
    // clear() deletes the items, so the current row is remembered as a number and not as a
    // pointer. It is selected again only if the new list still reaches that far.
    const int current = m_pList->currentItem() ? m_pList->indexOfTopLevelItem(m_pList->currentItem()) : -1;
    m_pList->clear();
    for (const CFBCallPresenter::Row& row : m_presenter.Rows())
        m_pList->addTopLevelItem(new QTreeWidgetItem(
            {FromGbk(row.name), FromGbk(row.ioType), FromGbk(row.dataType), FromGbk(row.connection)}));
    if (current >= 0 && current < m_pList->topLevelItemCount()) m_pList->setCurrentItem(m_pList->topLevelItem(current));
}

void CFBCallDlg::OnParameterDblClk() {
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    // With nothing selected the first row is used. The presenter opens the variable dialog through
    // m_dialogs, and the rows are rebuilt only when it returns true.
    const int row = selected.isEmpty() ? 0 : m_pList->indexOfTopLevelItem(selected.front());
    if (m_presenter.OnParameterDblClk(row, m_dialogs)) ShowRows();
}

}  // namespace plc
