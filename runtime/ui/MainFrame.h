#pragma once
// The runtime's main window "运行目标机": menu and toolbar 128, the status
// view, and the notification-area icon that brings the window back. Every way
// of ending the runtime passes its closing rules.
//
// On a desktop without a notification area the hide command minimises the
// window instead, so it stays reachable; a start with FrameHide on keeps it
// hidden all the same.

#include <QMainWindow>
#include <QSystemTrayIcon>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/MessageBoxRequest.h"
#include "runtime/ui/TargetState.h"

class QAction;
class QTimer;

namespace plc::tarvo {

class CTarvoView;

struct FrameSetup {
    std::filesystem::path programDir;
    IMessageBoxSink* boxes = nullptr;  // Qt's message boxes when unset
    // The desktop's opener; QDesktopServices when unset.
    std::function<bool(const QUrl&)> openUrl;
    // Shows the about box; the runtime's about box, modal, when unset.
    std::function<void()> showAbout;
    // Runs once the frame has closed: the runtime then ends.
    std::function<void()> onClosed;
    // Whether a notification area exists; asked of the desktop when unset.
    std::optional<bool> trayAvailable;
    // The about box's owner and organisation (GBK).
    std::string owner;
    std::string organisation;
};

class CMainFrame : public QMainWindow {
public:
    CMainFrame(ITargetState& state, FrameSetup setup, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // At start-up: the window is shown, or stays hidden with FrameHide on.
    void ShowOnStart(bool frameHide);

    // Runs the command when its rule allows it now; false when it is
    // disabled or unknown.
    bool Dispatch(int id);
    // The application's commands arriving from outside: 1000 closes the main
    // window, the others are dispatched.
    bool OnAppCommand(int id);
    // Closes the main window through the closing rules and waits for them;
    // true when it closed.
    bool CloseMainWindow();
    // The target's state changed: lamps and commands are brought up to date.
    // From any thread.
    void PostStateChanged();
    // The notification-area icon: a left click shows the window; nothing else
    // does anything.
    void OnTrayActivated(QSystemTrayIcon::ActivationReason reason);

    // Enables and disables every action by its rule.
    void UpdateCommands();

    QAction* Action(int id) const;
    CTarvoView* View() const { return m_view; }
    QSystemTrayIcon* TrayIcon() const { return m_tray; }
    bool IsTrayAvailable() const { return m_trayAvailable; }
    // The frame has closed (the runtime is ending).
    bool IsClosed() const { return m_closed; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenu();
    void CreateToolBar();
    QAction* AddAction(QMenu* menu, int id, const char* text);
    bool MayCloseNow();
    void ShowMainWindow();
    void OnConfiguration();
    void OnAbout();
    void OnHide();

    ITargetState& m_state;
    FrameSetup m_setup;
    std::unique_ptr<IMessageBoxSink> m_ownBoxes;
    bool m_trayAvailable;
    CTarvoView* m_view;
    QSystemTrayIcon* m_tray;
    QTimer* m_idle;
    std::map<int, QAction*> m_actions;
    bool m_closed = false;
};

}  // namespace plc::tarvo
