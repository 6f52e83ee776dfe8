/*
 * Builds the runtime's window and sends menu, toolbar and outside commands through Dispatch, which
 * checks the enabling rule before acting. The actions sit in one map keyed by command id, and the
 * toolbar reuses those of the menu. A timer, the opening of a menu and state notices bring their
 * enabling in line with the target's flags. Commands that end the runtime call close(), so
 * closeEvent applies the same conditions to them as to the title bar's close button.
 */
#include "runtime/ui/MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include "runtime/ui/FrameRules.h"
#include "qtsupport/QtMessageBoxSink.h"
#include "runtime/ui/TargetConfigDlg.h"
#include "runtime/ui/TarvoIcons.h"
#include "runtime/ui/TarvoView.h"
#include "workbench/about/AboutDlg.h"
#include "qtsupport/QtGbk.h"

namespace plc::tarvo {

namespace {

// Toolbars and menus follow the state on idle, as a framework's update
// handlers do.
constexpr int kIdleUpdateMs = 200;

}  // namespace

// The state is held by reference and must outlive the frame. Members are initialised in the order
// of their declaration, so m_setup is already filled when m_trayAvailable reads it.
CMainFrame::CMainFrame(ITargetState& state, FrameSetup setup, QWidget* parent)
    : QMainWindow(parent),
      m_state(state),
      m_setup(std::move(setup)),
      m_trayAvailable(m_setup.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable())) {
    // Afterwards m_setup.boxes is valid in either case, and m_ownBoxes owns the sink only when the
    // caller gave none. This has to come before the view is made, which takes the sink by
    // reference.
    if (m_setup.boxes == nullptr) {
        m_ownBoxes = std::make_unique<CQtMessageBoxSink>();
        m_setup.boxes = m_ownBoxes.get();
    }
    // A caption, a system menu, a sizing border and a minimise box; no
    // maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(FromGbk("运行目标机"));
    setWindowIcon(TarvoIcon());

    CreateMenu();
    CreateToolBar();

    m_view = new CTarvoView(m_state, *m_setup.boxes, m_setup.programDir, this);
    m_view->SetCloseMainWindow([this] { return CloseMainWindow(); });
    // An unset opener is not handed on, because it would replace the view's working default with
    // an empty function.
    if (m_setup.openUrl) m_view->SetUrlOpener(m_setup.openUrl);
    setCentralWidget(m_view);

    // The icon object is created even without a notification area and merely not shown, so
    // closeEvent can hide it without a null test.
    m_tray = new QSystemTrayIcon(TarvoIcon(), this);
    m_tray->setToolTip(FromGbk("Pelago运行目标机服务"));
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnTrayActivated(reason); });
    if (m_trayAvailable) m_tray->show();

    m_idle = new QTimer(this);
    connect(m_idle, &QTimer::timeout, this, [this] { UpdateCommands(); });
    m_idle->start(kIdleUpdateMs);

    // The timer first fires after 200 ms; this call gives the actions their proper state before
    // the window is seen.
    UpdateCommands();
    adjustSize();  // the frame fits the form
}

CMainFrame::~CMainFrame() = default;

// The id is the key in m_actions, so each id may be added once: a second action would replace the
// first there and UpdateCommands would no longer reach the first.
QAction* CMainFrame::AddAction(QMenu* menu, int id, const char* text) {
    auto* action = new QAction(FromGbk(text), this);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { Dispatch(id); });
    m_actions[id] = action;
    menu->addAction(action);
    return action;
}

void CMainFrame::CreateMenu() {
    QMenuBar* bar = menuBar();
    QMenu* operate = bar->addMenu(FromGbk("操作(&O)"));
    AddAction(operate, ID_TARGET_START, "启动运行目标机(&S)")->setIcon(StartButtonIcon());
    AddAction(operate, ID_TARGET_STOP, "停止运行目标机(&P)")->setIcon(StopButtonIcon());
    operate->addSeparator();
    AddAction(operate, ID_TARGET_EXIT, "退出运行目标机(&X)");

    QMenu* view = bar->addMenu(FromGbk("查看(&V)"));
    AddAction(view, ID_VIEW_ERRORLOG, "错误日志(&E)");
    AddAction(view, ID_FRAME_HIDE, "隐藏主窗口(&H)");
    AddAction(view, ID_TARGET_CONFIG, "运行目标机配置(&C)");

    QMenu* help = bar->addMenu(FromGbk("帮助(&H)"));
    AddAction(help, ID_APP_ABOUT, "关于(&A)...")->setIcon(AboutButtonIcon());

    // The framework's file popup, without a title.
    QMenu* file = bar->addMenu(QString());
    AddAction(file, ID_FILE_NEW, "新建(&N)")->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    AddAction(file, ID_FILE_OPEN, "打开(&O)...")->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    AddAction(file, ID_FILE_SAVE, "保存(&S)")->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    AddAction(file, ID_FILE_SAVE_AS, "另存为(&A)...");
    file->addSeparator();
    AddAction(file, ID_FILE_MRU_FILE1, "最近文件");
    file->addSeparator();
    AddAction(file, ID_APP_EXIT, "退出(&X)");

    // Refreshes the actions just before a menu is drawn instead of showing a state up to one timer
    // interval old.
    for (QMenu* menu : {operate, view, help, file})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
}

void CMainFrame::CreateToolBar() {
    QToolBar* tools = addToolBar(QStringLiteral("128"));
    tools->setObjectName("toolbar128");
    tools->setMovable(false);
    tools->setIconSize(QSize(16, 15));
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Here 0 marks a separator and is no command. The other ids are looked up with at(), which
    // throws for an id without a menu action, so CreateMenu must run before this method.
    for (int id : {int(ID_TARGET_START), int(ID_TARGET_STOP), 0, int(ID_APP_ABOUT)}) {
        if (id == 0) {
            tools->addSeparator();
            continue;
        }
        QAction* action = m_actions.at(id);
        // The tooltip and the fly-by text: the item's text without its
        // mnemonic.
        QString tip = action->text();
        // Removes a mnemonic such as "(&S)" and three dots at the end: "关于(&A)..." becomes "关于".
        tip.remove(QRegularExpression(QStringLiteral("\\(&.\\)|\\.\\.\\.$")));
        action->setToolTip(tip);
        action->setStatusTip(tip);
        tools->addAction(action);
    }
}

QAction* CMainFrame::Action(int id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::UpdateCommands() {
    // One snapshot serves the whole pass, so that all actions are judged by the same flags.
    const TargetFlags flags = m_state.Flags();
    for (auto& [id, action] : m_actions) action->setEnabled(IsCommandEnabled(id, flags));
}

bool CMainFrame::Dispatch(int id) {
    // The rule is asked again: the state may have changed since the menu
    // was drawn.
    if (!IsCommandEnabled(id, m_state.Flags())) return false;
    switch (id) {
    case ID_TARGET_START:
        m_state.Start();
        m_view->OnStateChanged();
        break;
    case ID_TARGET_STOP:
        m_state.Stop();
        m_view->OnStateChanged();
        break;
    case ID_TARGET_EXIT:
    // The outcome of closing is not passed on: Dispatch returns true because the command ran, even
    // when the closing rules kept the window open.
    case ID_APP_EXIT: CloseMainWindow(); break;
    case ID_FRAME_HIDE: OnHide(); break;
    case ID_TARGET_CONFIG: OnConfiguration(); break;
    case ID_VIEW_ERRORLOG: m_view->OnErrorLog(); break;
    case ID_APP_ABOUT: OnAbout(); break;
    case kCloseMainWindowCommand: CloseMainWindow(); break;
    case ID_FILE_NEW: break;  // the one document has no data: a new one is the same
    default: return false;
    }
    UpdateCommands();
    return true;
}

bool CMainFrame::OnAppCommand(int id) { return Dispatch(id); }

// close() runs closeEvent before it returns and gives true when the event was accepted.
bool CMainFrame::CloseMainWindow() { return close(); }

void CMainFrame::PostStateChanged() {
    auto changed = [this] {
        m_view->OnStateChanged();
        UpdateCommands();
    };
    // Widgets may be touched only on the frame's own thread. A call from there updates at once;
    // from another thread the work is queued and runs after this method has returned.
    if (QThread::currentThread() == thread())
        changed();
    else
        QMetaObject::invokeMethod(this, changed, Qt::QueuedConnection);
}

void CMainFrame::ShowOnStart(bool frameHide) {
    if (!frameHide) show();
}

void CMainFrame::ShowMainWindow() {
    // show() alone would leave a minimised window minimised.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void CMainFrame::OnTrayActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) ShowMainWindow();
}

void CMainFrame::OnHide() {
    if (m_trayAvailable)
        hide();
    else
        showMinimized();  // without a notification area a hidden window could not come back
}

void CMainFrame::OnConfiguration() {
    // exec() returns only when the dialog has ended, so a local object lives long enough. No
    // result is read, since the dialog saves its options itself.
    CTargetConfigDlg dialog(CTargetConfigDlg::SettingsFile(m_setup.programDir), *m_setup.boxes, this);
    dialog.exec();
}

void CMainFrame::OnAbout() {
    if (m_setup.showAbout) {
        m_setup.showAbout();
        return;
    }
    CAboutDlg dialog(AboutProduct::kRuntime, CollectAboutTexts(m_setup.owner, m_setup.organisation), this);
    dialog.exec();
}

bool CMainFrame::MayCloseNow() {
    // The outside core has gone: the runtime must end whatever the
    // development system thinks.
    if (!m_state.IsCorePresent()) {
        // Stopping and going offline aim at the two conditions that MayClose tests. The flags are
        // read afresh below, so a target that still does not report stopped keeps the window open
        // even now.
        if (!m_state.Flags().stopped) m_state.Stop();
        m_state.SetOnline(false);
    }
    if (MayClose(m_state.Flags())) return true;
    m_setup.boxes->Post({"需要先关闭在线，且停止调试或停止目标机之后，才能关闭目标机!", "", MessageBoxIcon::None,
                         MessageBoxButtons::Ok},
                        nullptr);
    return false;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A further close after the accepted one ends here, so onClosed runs at most once.
    if (m_closed) {
        event->accept();
        return;
    }
    if (!MayCloseNow()) {
        event->ignore();
        return;
    }
    // Set before onClosed is called, so that a close() made from within that callback takes the
    // early exit above.
    m_closed = true;
    m_idle->stop();
    m_tray->hide();
    event->accept();
    if (m_setup.onClosed) m_setup.onClosed();
}

}  // namespace plc::tarvo
