#pragma once
// The Qt side of the command table: one QAction per command id (text,
// status tip, tooltip, shortcut, image), menus and toolbars built from the
// resource scripts, every triggered action dispatched through the router,
// and the actions' enabled and checked states refreshed from it.

#include <QIcon>
#include <QObject>

#include <map>
#include <vector>

#include "workbench/commands/CommandRouter.h"
#include "workbench/commands/CommandTable.h"

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace plc {

// The image of a command (our own, 20 by 20); a null icon for an id without one.
QIcon CommandIcon(int id);

class CCommandBinder : public QObject {
public:
    // Actions are created as children of owner and added to it, so their
    // shortcuts work whatever menu is installed.
    CCommandBinder(const ResourceSet& resources, const CCommandRouter& router, QWidget* owner);

    // The action of id, created on first use.
    QAction* Action(int id);
    const std::map<int, QAction*>& Actions() const { return m_actions; }

    // The popups of menu menuId, owned by parent; each refreshes its actions
    // when it is about to show.
    std::vector<QMenu*> BuildMenu(int menuId, QWidget* parent);
    // Fills bar with the buttons of toolbar barId.
    void FillToolBar(QToolBar* bar, int barId);

    // Every action's enabled and checked state from the router.
    void UpdateAll();
    void Update(QAction* action);

    const CCommandTable& Table() const { return m_table; }

private:
    QMenu* BuildPopup(const MenuItem& popup, QWidget* parent);

    const ResourceSet& m_resources;
    CCommandTable m_table;
    const CCommandRouter& m_router;
    QWidget* m_owner;
    std::map<int, QAction*> m_actions;
};

}  // namespace plc
