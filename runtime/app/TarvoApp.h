#pragma once
// The runtime target's application object: start-up, the watch for the
// outside automation core, the endpoint through which other programs close
// it, and the order of shutdown. It runs on the user-interface thread (the
// thread of the QApplication) and stands between the windows and the
// target controller: the windows read the target through it, the controller
// redraws and closes them through it.
//
// Start-up claims the presence "运行目标机" before anything else, so a second
// runtime of the same session ends without touching any shared event, the
// data link or the port of the first.

#include <QObject>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Presence.h"
#include "platform/MessageBoxRequest.h"
#include "runtime/control/TargetController.h"
#include "runtime/app/CoreDetectThread.h"
#include "runtime/ui/TargetState.h"

namespace plc {

namespace tarvo {
class CMainFrame;
}

class CGuiCaller;
class CNamedEvent;
class CRuntimeSystem;
class QtEventLoop;

struct TarvoAppSetup {
    // The program folder; empty: the folder of the running executable.
    std::filesystem::path programFolder;
    // The port of the development system's service.
    std::string port = "3210";
    // Where the message boxes go; none: Qt's boxes, each also written to
    // standard error.
    std::shared_ptr<IMessageBoxSink> boxes;
    // Whether a box that ends the start-up is waited for until the user
    // closes it. Never on a platform without a screen (offscreen).
    bool waitForFatalBoxes = true;
};

class CTarvoApp : public tarvo::ITargetState, public ITargetShell {
public:
    // The framework's message boxes carry the program's name.
    static constexpr const char* kAppTitle = "Tarvo";
    // How long a request of another program waits for the user-interface thread.
    static constexpr int kGuiCallTimeoutMs = 15000;

    // Needs the QApplication.
    explicit CTarvoApp(TarvoAppSetup setup = {});
    ~CTarvoApp() override;
    CTarvoApp(const CTarvoApp&) = delete;
    CTarvoApp& operator=(const CTarvoApp&) = delete;

    // Start-up; true when the runtime is to run (then the caller runs the
    // event loop until the main window has closed), false to end at once.
    bool InitInstance();
    // Shutdown of the working objects, after the event loop or a failed
    // start-up; answers the program's exit status (0 after a normal end).
    int ExitInstance();

    // Looks for the outside core's window "数据采集"; sets the core-present flag.
    bool CheckCorePresent();
    // Starts the core watch; false when its thread cannot start.
    bool StartCoreDetectThread();
    // Closes the main window through its closing rules; true when it closed.
    bool CloseMainWindow();
    // The runtime is asked to end (a terminating signal): the target is
    // stopped, the online flag cleared and the main window closed.
    void EndOnRequest();

    const std::filesystem::path& GetProgramFolder() const { return m_szProgramFolder; }
    bool AutoRun() const { return m_nAutoRun != 0; }
    bool FrameHide() const { return m_nFrameHide != 0; }
    tarvo::CMainFrame* MainFrame() const { return m_pMainWnd.get(); }
    CRuntimeSystem* RuntimeSystem() const { return m_pRuntime.get(); }

    // tarvo::ITargetState: what the windows read and ask.
    tarvo::TargetFlags Flags() const override;
    bool IsCorePresent() const override { return m_coreDetect.CorePresent(); }
    bool Start() override;
    bool Stop() override;
    void SetOnline(bool online) override;

    // ITargetShell: what the controller asks of the windows.
    void RedrawLamps() override;
    void RequestClose() override;

private:
    void FillProgramFolder();
    void ReadSettings();
    // A box that ends the start-up: shown and, where a user can see it,
    // waited for.
    void ShowFatalBox(const std::string& text, const std::string& title);
    void DebugOutput(const std::string& text);
    bool CreateExitEvent();
    // Requests of other programs, on the endpoint's thread.
    Fields OnEndpointRequest(const Fields& request);
    Fields StateReply();

    TarvoAppSetup m_setup;
    CPresence m_presence;          // "运行目标机", claimed first and released last
    CCoreDetectThread m_coreDetect;  // the core-present flag, its lock and the detection thread
    int m_nAutoRun = 0;
    int m_nFrameHide = 0;
    std::filesystem::path m_szProgramFolder;

    std::shared_ptr<IMessageBoxSink> m_pBoxes;
    std::shared_ptr<CNamedEvent> m_hExitEvent;
    std::unique_ptr<QObject> m_pGuiContext;
    std::unique_ptr<CGuiCaller> m_pGui;
    std::unique_ptr<QtEventLoop> m_pLoop;
    std::unique_ptr<tarvo::CMainFrame> m_pMainWnd;
    std::unique_ptr<CRuntimeSystem> m_pRuntime;
    bool m_bStarted = false;  // InitInstance has run
    bool m_bExited = false;   // ExitInstance has run
    bool m_bServing = false;  // the start-up has completed
};

}  // namespace plc
