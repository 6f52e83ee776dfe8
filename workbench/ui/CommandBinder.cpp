/*
 * Connects Qt actions to the command router. Each command id gets one shared action, cached in
 * m_actions, which carries the shortcut and serves the toolbars; menus get entries of their own
 * with the same id. Triggering either kind dispatches the id and then refreshes the shared
 * actions, while menu entries are refreshed when their popup is about to show. The resources and
 * the router are held by reference and must outlive the binder.
 */
#include "workbench/ui/CommandBinder.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

#include "qtsupport/QtGbk.h"

// The images are compiled into this static library; register them before use.
static void InitWorkbenchImages() { Q_INIT_RESOURCE(WorkbenchImages); }

namespace plc {

QIcon CommandIcon(int id) {
    // The static runs the registration once, on the first call. Q_INIT_RESOURCE cannot be used
    // inside a namespace, hence the helper outside plc.
    static const bool registered = (InitWorkbenchImages(), true);
    (void)registered;
    const QString path = QStringLiteral(":/workbench/images/%1.png").arg(id);
    // A QIcon built from a path need not be null when the file is missing, so the check is what
    // gives callers a null icon.
    if (!QFile::exists(path)) return {};
    return QIcon(path);
}

CCommandBinder::CCommandBinder(const ResourceSet& resources, const CCommandRouter& router, QWidget* owner)
    : QObject(owner), m_resources(resources), m_table(resources), m_router(router), m_owner(owner) {}

QAction* CCommandBinder::Action(int id) {
    auto it = m_actions.find(id);
    if (it != m_actions.end()) return it->second;
    auto* action = new QAction(m_owner);
    // Update() reads the id back from the action's data, so it must be set before the first Update
    // below.
    action->setData(id);
    action->setObjectName(QString::number(id));
    if (const CommandEntry* e = m_table.Find(id)) {
        action->setStatusTip(FromGbk(e->prompt));
        action->setToolTip(FromGbk(e->tooltip));
        if (!e->accelerator.empty()) {
            action->setShortcut(QKeySequence(QString::fromLatin1(e->accelerator.c_str())));
            action->setShortcutContext(Qt::WindowShortcut);
        }
        if (e->hasImage) action->setIcon(CommandIcon(id));
    }
    connect(action, &QAction::triggered, this, [this, id] {
        m_router.Dispatch(id);
        // A checkable action flips its own check mark when clicked; the refresh puts back what the
        // router reports.
        UpdateAll();
    });
    // Adding the action to the owner makes its shortcut work even when no toolbar shows it.
    m_owner->addAction(action);
    m_actions[id] = action;
    Update(action);
    return action;
}

QMenu* CCommandBinder::BuildPopup(const MenuItem& popup, QWidget* parent) {
    auto* menu = new QMenu(FromGbk(popup.text), parent);
    menu->setToolTipsVisible(false);
    for (const MenuItem& item : popup.children) {
        switch (item.kind) {
        case MenuItem::kSeparator:
            menu->addSeparator();
            break;
        case MenuItem::kPopup:
            // Nested popups are built by recursion and owned by the menu that contains them.
            menu->addMenu(BuildPopup(item, menu));
            break;
        case MenuItem::kCommand: {
            // Each menu has its own item (the two menus spell some texts
            // differently); the key after the tab is shown, the shortcut
            // itself belongs to the command's shared action.
            QAction* shared = Action(item.id);
            auto* entry = new QAction(FromGbk(item.text), menu);
            entry->setData(item.id);
            entry->setStatusTip(shared->statusTip());
            if (const CommandEntry* e = m_table.Find(item.id); e && e->hasImage) entry->setIcon(shared->icon());
            connect(entry, &QAction::triggered, this, [this, id = item.id] {
                m_router.Dispatch(id);
                UpdateAll();
            });
            menu->addAction(entry);
            Update(entry);
            break;
        }
        }
    }
    // These entries are not in m_actions, so UpdateAll() does not reach them. Separators and
    // submenus carry no command id and are skipped.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && !a->menu()) Update(a);
    });
    return menu;
}

// An unknown menuId gives an empty vector.
std::vector<QMenu*> CCommandBinder::BuildMenu(int menuId, QWidget* parent) {
    std::vector<QMenu*> popups;
    auto it = m_resources.menus.find(menuId);
    if (it == m_resources.menus.end()) return popups;
    for (const MenuItem& popup : it->second) popups.push_back(BuildPopup(popup, parent));
    return popups;
}

void CCommandBinder::FillToolBar(QToolBar* bar, int barId) {
    auto it = m_resources.toolbars.find(barId);
    if (it == m_resources.toolbars.end()) return;
    for (int id : it->second) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        // Action() sets no text, so the tooltip fills it in here; an action already given one by
        // another toolbar keeps it.
        if (action->text().isEmpty())
            if (const CommandEntry* e = m_table.Find(id)) action->setText(FromGbk(e->tooltip));
        bar->addAction(action);
    }
}

// Works for shared actions and menu entries alike, since both keep their id in data. Checkable is
// set before checked because a check mark needs a checkable action. setChecked emits toggled, not
// triggered, so a refresh dispatches nothing.
void CCommandBinder::Update(QAction* action) {
    const int id = action->data().toInt();
    CommandState state = m_router.Query(id);
    if (action->isEnabled() != state.enabled) action->setEnabled(state.enabled);
    if (action->isCheckable() != state.checkable) action->setCheckable(state.checkable);
    if (action->isChecked() != state.checked) action->setChecked(state.checked);
}

void CCommandBinder::UpdateAll() {
    for (auto& [id, action] : m_actions) Update(action);
}

}  // namespace plc
