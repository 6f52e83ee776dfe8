/*
 * Hosts the value list in a widget and, in watch mode, offers its add, delete and clear commands
 * through a context menu. The menu and OnCommand both ask IsCommandEnabled, so a greyed entry and
 * a refused command follow one rule. A menu choice goes to the dispatch seam when one is set,
 * otherwise straight to OnCommand, which changes m_list.
 */
#include "workbench/ui/ValueBar.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "qtsupport/QtGbk.h"
#include "workbench/ui/EditListCtrl.h"

namespace plc {

// m_list is declared before m_pCtrl, so it is already built when the control receives it here.
CValueBar::CValueBar(int mode, Seams seams, QWidget* parent)
    : QWidget(parent), m_list(mode), m_seams(std::move(seams)),
      m_pCtrl(new CEditListCtrl(m_list, QPixmap(QStringLiteral(":/workbench/images/117.png")), this)) {
    m_pCtrl->setObjectName(QStringLiteral("110"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pCtrl);
    // Under this policy Qt leaves the control's context menu to its parent, so contextMenuEvent
    // below gets the event.
    if (mode == kWatchListMode) m_pCtrl->setContextMenuPolicy(Qt::NoContextMenu);
}

// The list control follows m_list, so it goes first.
CValueBar::~CValueBar() { delete m_pCtrl; }

bool CValueBar::IsCommandEnabled(int id) const {
    // With no isOnline seam the bar counts as offline.
    const bool online = m_seams.isOnline && m_seams.isOnline();
    return WatchCommandEnabled(id, online, m_pCtrl->SelectedRow() >= 0, m_list.RowCount());
}

bool CValueBar::OnCommand(int id) {
    if (m_list.Mode() != kWatchListMode || !IsCommandEnabled(id)) return false;
    switch (id) {
    case kAddWatchVariable:
        // A cancelled dialog yields an empty vector; the command still counts as handled.
        if (m_seams.chooseWatchVariables) m_list.AddWatchVariables(m_seams.chooseWatchVariables(this));
        return true;
    case kDeleteWatchVariable: return m_list.DeleteRow(m_pCtrl->SelectedRow());
    case kClearWatchList: m_list.DeleteAllRows(); return true;
    default: return false;
    }
}

void CValueBar::contextMenuEvent(QContextMenuEvent* event) {
    if (m_list.Mode() != kWatchListMode) return;
    QMenu menu(this);
    const std::pair<int, const char*> items[] = {{kAddWatchVariable, "添加监视变量(&A)..."},
                                                 {kDeleteWatchVariable, "删除监视变量(&D)..."},
                                                 {kClearWatchList, "清空变量列表(&A)"}};
    for (const auto& [id, text] : items) {
        QAction* action = menu.addAction(FromGbk(text));
        action->setData(id);
        action->setEnabled(IsCommandEnabled(id));
    }
    // exec blocks until the menu closes and gives null when it is dismissed; the menu owns the
    // chosen action, which is read while the menu is still in scope.
    QAction* chosen = menu.exec(event->globalPos());
    if (!chosen) return;
    if (m_seams.dispatch) m_seams.dispatch(chosen->data().toInt());
    else OnCommand(chosen->data().toInt());
}

}  // namespace plc
