#pragma once
// Drives Pelago's real window in the test process as a user does: commands
// through their toolbar buttons and keys (found by the command ids their
// actions are named by), dialogs answered with typed keys, the message
// window read tab by tab as it shows them, boxes answered by a recording
// sink. Every wait polls a condition with the event loop running and gives
// up after a bounded time.

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qtsupport/QtGbk.h"
#include "support/RecordingMessageBoxService.h"
#include "editors/text/PouDoc.h"
#include "workbench/ProjectDocument.h"
#include "workbench/ui/ChildFrame.h"
#include "workbench/ui/MainFrame.h"
#include "workbench/ui/OutputBar.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/ui/ProjectTreeModel.h"
#include "workspace/ui/WkspTreeView.h"

namespace plc::test {

class WorkbenchDriver {
public:
    explicit WorkbenchDriver(CMainFrame& frame) : m_frame(frame) {}

    CMainFrame& Frame() { return m_frame; }

    // Runs the event loop until pred holds, up to timeoutMs; whether it held.
    static bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (!pred()) {
            if (clock.elapsed() > timeoutMs) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return true;
    }

    // The frame's action of a command id (its object name); null when the
    // frame has none.
    QAction* Action(int id) { return m_frame.findChild<QAction*>(QString::number(id)); }

    // Whether the command is enabled as the window shows it after an update pass.
    bool Enabled(int id) {
        m_frame.UpdateCommands();
        QAction* action = Action(id);
        return action && action->isEnabled();
    }

    // Clicks the command's button on the first shown toolbar that has one;
    // a button that does not fit in the toolbar row is reached through the
    // bar's extension arrow, as the user does. False when no shown toolbar
    // has an enabled button for it.
    bool ClickButton(int id) {
        m_frame.UpdateCommands();
        QAction* action = Action(id);
        if (!action || !action->isEnabled()) return false;
        for (QToolBar* bar : m_frame.findChildren<QToolBar*>()) {
            if (!bar->isVisible()) continue;
            QWidget* button = bar->widgetForAction(action);
            if (!button) continue;
            if (!button->isVisible()) {
                auto* more = bar->findChild<QAbstractButton*>(QStringLiteral("qt_toolbar_ext_button"));
                if (!more || !more->isVisible()) continue;
                QTest::mouseClick(more, Qt::LeftButton);
                if (!WaitFor([button] { return button->isVisible(); }, 5000)) continue;
            }
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
        return false;
    }

    // Chooses the command from the menu bar with the mouse: each menu title
    // in turn until its open menu (which may fill itself as it opens) holds
    // the command, then its item. False when no top-level menu holds an
    // enabled item for it.
    bool ChooseFromMenu(int id) {
        return ChooseMenuItem([id](const QAction& item) { return item.data().toInt() == id; });
    }

    // Brings an editor window to the front from the window list of the
    // window menu.
    bool BringToFront(QMdiSubWindow* window) {
        if (!window) return false;
        if (m_frame.MdiArea()->activeSubWindow() == window) return true;
        const QString title = window->windowTitle();
        return ChooseMenuItem([&title](const QAction& item) {
            return item.property("windowList").toBool() && item.text().section(' ', 1) == title;
        }) && WaitFor([this, window] { return m_frame.MdiArea()->activeSubWindow() == window; }, 5000);
    }

    // The first enabled item of a top-level menu that wanted takes, chosen
    // with the mouse; false when no menu holds one.
    bool ChooseMenuItem(const std::function<bool(const QAction&)>& wanted) {
        Activate();
        m_frame.UpdateCommands();
        QMenuBar* bar = m_frame.menuBar();
        for (QAction* top : bar->actions()) {
            QMenu* menu = top->menu();
            if (!menu) continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
            if (!WaitFor([menu] { return menu->isVisible(); }, 5000)) return false;
            for (QAction* item : menu->actions()) {
                if (!wanted(*item) || item->menu() || !item->isEnabled()) continue;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                return WaitFor([menu] { return !menu->isVisible(); }, 5000);
            }
            QTest::keyClick(menu, Qt::Key_Escape);
            WaitFor([menu] { return !menu->isVisible(); }, 5000);
        }
        return false;
    }

    // Presses a key (with modifiers) on the widget that has the focus, or on
    // the frame.
    // The window is made active first, as the user's click into it does
    // after a dialog has closed, and its commands are brought up to date as
    // the idle pass does between a user's click and key.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Activate();
        m_frame.UpdateCommands();
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : static_cast<QWidget*>(&m_frame), key, modifiers);
    }

    // Gives the frame the keyboard again; whether it has it. What the last
    // command left queued (a change of the active window among them) is
    // handled first, as it is before a user's next key.
    bool Activate() {
        QApplication::processEvents();
        if (m_frame.isActiveWindow()) return true;
        m_frame.activateWindow();
        return QTest::qWaitForWindowActive(&m_frame);
    }

    // Answers the next modal dialog that answer takes (it returns true once it
    // has dealt with the dialog); gives up after timeoutMs. The answer runs
    // inside the dialog's own event loop.
    void WhenModal(std::function<bool(QWidget*)> answer, int timeoutMs = 10000) {
        auto* poll = new QTimer(&m_frame);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, answer = std::move(answer), timeoutMs] {
            QWidget* modal = QApplication::activeModalWidget();
            if ((modal && answer(modal)) || clock->elapsed() > timeoutMs) poll->deleteLater();
        });
        poll->start();
    }

    // The next file dialog, once it lists the file in its folder, gets the
    // file's name typed into its name field and its open button clicked.
    // The moment of the click is kept in *answered.
    void AnswerFileDialog(const QString& fileName, std::chrono::steady_clock::time_point* answered) {
        WhenModal([fileName, answered](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return false;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (!name || !name->isVisible() || !list || !list->model() || !buttons) return false;
            if (list->model()->match(list->rootIndex().isValid() ? list->model()->index(0, 0, list->rootIndex())
                                                                  : list->model()->index(0, 0),
                                     Qt::DisplayRole, fileName, 1, Qt::MatchExactly)
                    .isEmpty())
                return false;  // the folder is still being read
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, fileName);
            // The completion list the typing opened would take the click.
            if (QCompleter* completer = name->completer(); completer && completer->popup()->isVisible())
                completer->popup()->hide();
            *answered = std::chrono::steady_clock::now();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
            return true;
        });
    }

    // The text of a message-window tab as the window shows it once the tab
    // is clicked (GBK, lines ending in '\n').
    std::string Tab(int tab) {
        QTabBar* tabs = m_frame.OutputBar()->TabStrip();
        if (tabs->currentIndex() != tab) QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QApplication::processEvents();
        return ToGbk(m_frame.OutputBar()->TextWindow()->toPlainText()).value_or("?");
    }

    // Every item text of the project pane's tree, depth first, indented by
    // two spaces a level (GBK).
    std::vector<std::string> ProjectTree() {
        std::vector<std::string> lines;
        QTreeView* tree = ProjectTreeView();
        if (!tree || !tree->model()) return lines;
        const QAbstractItemModel* model = tree->model();
        std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                lines.push_back(std::string(2 * depth, ' ') + ToGbk(index.data().toString()).value_or("?"));
                walk(index, depth + 1);
            }
        };
        walk(QModelIndex(), 0);
        return lines;
    }


    // The editor window that shows the body of a program; null when none does.
    CChildFrame* BodyWindow(const std::string& program) {
        for (QMdiSubWindow* window : m_frame.MdiArea()->subWindowList()) {
            auto* child = dynamic_cast<CChildFrame*>(window);
            CPouDoc* doc = child ? child->Document() : nullptr;
            if (doc && doc->GetOwnerName() == program && doc->GetPartKind() != pkDeclaration) return child;
        }
        return nullptr;
    }

    // Opens the body of a program as the user does: the program's folder
    // opened in the project pane, then a double-click on its body part. The
    // window once it shows; null when none came.
    CChildFrame* OpenBody(const std::string& program) {
        QDockWidget* pane = m_frame.Pane(32770);
        auto* tree = pane ? pane->findChild<CWkspTreeView*>() : nullptr;
        CWkspTreeDoc* doc = m_frame.GetProjectDoc() ? m_frame.GetProjectDoc()->TreeDocument() : nullptr;
        if (!tree || !doc) return nullptr;
        const HTREEITEM node = doc->FindNodeByName(kNoItem, program, NODE_PROGRAM);
        HTREEITEM body = kNoItem;
        for (HTREEITEM item : doc->m_pTree->GetChildren(node)) {
            const CProjNode* part = doc->GetNode(item);
            if (part && (part->m_nParam1 & 0xFF) != 'V') body = item;
        }
        if (body == kNoItem) return nullptr;
        // Each closed folder on the way is opened by a click on its arrow.
        std::vector<HTREEITEM> path{body};
        for (HTREEITEM item = doc->m_pTree->GetParentItem(body); item != kNoItem; item = doc->m_pTree->GetParentItem(item))
            path.insert(path.begin(), item);
        for (size_t i = 1; i < path.size(); ++i) {
            if (tree->ItemRect(path[i]).isValid()) continue;
            tree->scrollTo(tree->TreeModel()->IndexOf(path[i - 1]));
            const QRect folder = tree->ItemRect(path[i - 1]);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              QPoint(folder.left() - tree->indentation() / 2, folder.center().y()));
            if (!WaitFor([&] { return tree->ItemRect(path[i]).isValid(); }, 5000)) return nullptr;
        }
        tree->scrollTo(tree->TreeModel()->IndexOf(body));
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->ItemRect(body).center());
        CChildFrame* window = nullptr;
        WaitFor([&] { return (window = BodyWindow(program)) != nullptr && window->isVisible(); });
        return window;
    }

    // Clicks the item of command id in the next popup menu that holds it;
    // gives up after timeoutMs.
    void WhenPopup(int id, int timeoutMs = 10000) {
        auto* poll = new QTimer(&m_frame);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, id, timeoutMs] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu && menu->isVisible()) {
                for (QAction* item : menu->actions()) {
                    if (item->data().toInt() != id || !item->isEnabled()) continue;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                    poll->deleteLater();
                    return;
                }
            }
            if (clock->elapsed() > timeoutMs) poll->deleteLater();
        });
        poll->start();
    }


    // The right button at a point of a widget, and the context-menu request
    // the window system makes of it (a test's mouse events reach the widget
    // directly, so the window makes none).
    static void RightClick(QWidget* widget, QPoint at) {
        QTest::mouseClick(widget, Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &menu);
    }

    // The project pane's item at path: the item texts (GBK) from a top-level
    // item down, the last one the nth of its siblings with that text (a
    // program's two parts share its name). Invalid when there is none.
    QModelIndex TreeItem(const std::vector<std::string>& path, int nth = 0) {
        QTreeView* tree = ProjectTreeView();
        if (!tree || !tree->model() || path.empty()) return {};
        const QAbstractItemModel* model = tree->model();
        QModelIndex parent;
        for (size_t level = 0; level < path.size(); ++level) {
            const bool last = level + 1 == path.size();
            int skip = last ? nth : 0;
            QModelIndex found;
            for (int row = 0; row < model->rowCount(parent) && !found.isValid(); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                if (ToGbk(index.data().toString()).value_or("") != path[level]) continue;
                if (skip-- == 0) found = index;
            }
            if (!found.isValid()) return {};
            parent = found;
        }
        return parent;
    }

    // Double-clicks the project pane's item at path (see TreeItem), scrolled
    // into view first, as the user opens a part; false when there is none.
    bool DoubleClickTreeItem(const std::vector<std::string>& path, int nth = 0) {
        QTreeView* tree = ProjectTreeView();
        const QModelIndex index = TreeItem(path, nth);
        if (!tree || !index.isValid()) return false;
        tree->scrollTo(index);
        QApplication::processEvents();
        const QPoint at = tree->visualRect(index).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        return true;
    }

    // The view of the active editor window when it is a View; null otherwise.
    template <class View>
    View* ActiveEditorView() {
        CChildFrame* child = m_frame.ActiveChild();
        return child ? dynamic_cast<View*>(child->widget()) : nullptr;
    }

    // Double-clicks the part at path in the project pane and waits until
    // its editor window is the active one with a View; that view, or null.
    template <class View>
    View* OpenFromTree(const std::vector<std::string>& path, int nth = 0) {
        if (!DoubleClickTreeItem(path, nth)) return nullptr;
        View* view = nullptr;
        WaitFor([&] { return (view = ActiveEditorView<View>()) != nullptr && view->isVisible(); }, 10000);
        return view;
    }

    // Types text into widget as key presses, a line feed as the Return key.
    static void Type(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(widget, Qt::Key_Return);
            else
                QTest::keyClicks(widget, QString(c));
        }
    }

    // A left click at a point of a scroll view's visible area.
    static void ClickAt(QAbstractScrollArea* view, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
    }

    // A left double click at a point of a scroll view's visible area.
    static void DoubleClickAt(QAbstractScrollArea* view, QPoint at) {
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

private:
    QTreeView* ProjectTreeView() {
        QDockWidget* pane = m_frame.Pane(32770);
        return pane ? pane->findChild<QTreeView*>() : nullptr;
    }

    CMainFrame& m_frame;
};

// Milliseconds since a start, for the road's timestamps.
class Stopwatch {
public:
    void Start() { m_start = std::chrono::steady_clock::now(); }
    void StartAt(std::chrono::steady_clock::time_point at) { m_start = at; }
    double Ms() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace plc::test
