/*
 * Brings the runtime up in a fixed order and takes it down in another, with InitInstance and
 * ExitInstance as the two ends. In between, windows and controller reach each other through small
 * forwarding methods that allow for a missing window or root object. Work from the core watch and
 * from the endpoint's thread goes through CGuiCaller, so the windows are touched on the
 * user-interface thread only. ExitInstance is due after a failed start-up too, as each early
 * return leaves behind what was made so far.
 */
#include "runtime/app/TarvoApp.h"

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <QGuiApplication>

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "qtsupport/QtEventLoop.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/NamedEvent.h"
#include "platform/ProgramDir.h"
#include "runtime/datalink/DataInterface.h"
#include "runtime/datalink/DataLinkThread.h"
#include "runtime/control/VmSettings.h"
#include "runtime/app/GuiCaller.h"
#include "runtime/app/LoggingBoxSink.h"
#include "runtime/app/RuntimeSystem.h"
#include "link/TarvoRemote.h"
#include "runtime/ui/MainFrame.h"
#include "qtsupport/QtMessageBoxSink.h"
#include "runtime/ui/TarvoView.h"

namespace plc {

namespace {

constexpr char kSocketInitFailed[] = "初始化通信服务失败!";
constexpr char kServiceFailed[] = "启动通信服务失败!";
constexpr char kCoreMissing[] = "Zelvane未启动，请先启动Zelvane后再运行目标机！";
constexpr char kCoreMissingTitle[] = "系统启动报警";
constexpr char kExitEventFailed[] = "运行目标机设置Zelvane检测事件失败！";
constexpr char kDetectThreadFailed[] = "运行目标机启动Hublet检测线程失败！";

// Whether this process can make sockets at all.
bool SocketsAvailable() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Platforms on which no user sees a window.
bool HasScreenUser() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Empty when the user has no entry in the password database.
std::string LoginName() {
    if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_name;
    return {};
}

// Takes the whole text or nothing: "12" gives 12 and "-3" gives -3, while "", "12x", " 5", "+5"
// and a number too large for long give none.
std::optional<long> ParseLong(const std::string& text) {
    long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

const char* Bit(bool on) { return on ? "1" : "0"; }

}  // namespace

CTarvoApp::CTarvoApp(TarvoAppSetup setup) : m_setup(std::move(setup)) {}

CTarvoApp::~CTarvoApp() {
    // A caller may have run ExitInstance already; m_bExited turns this second call into a no-op.
    if (m_bStarted) ExitInstance();
}

void CTarvoApp::FillProgramFolder() {
    m_szProgramFolder = m_setup.programFolder.empty() ? ProgramDir() : m_setup.programFolder;
}

void CTarvoApp::ReadSettings() {
    CIniFile settings(m_szProgramFolder / kProjectsFolderName / kVmSettingsFile);
    // Both settings are switches: AutoRun() and FrameHide() take any number but 0 as on. The path
    // needs FillProgramFolder to have run.
    m_nAutoRun = settings.GetInt(kVmSettingsSection, kAutoRunKey, 0);
    m_nFrameHide = settings.GetInt(kVmSettingsSection, kFrameHideKey, 0);
}

void CTarvoApp::DebugOutput(const std::string& text) { PrintGbk(stderr, "Tarvo: " + text + "\n"); }

void CTarvoApp::ShowFatalBox(const std::string& text, const std::string& title) {
    auto closed = std::make_shared<bool>(false);
    QEventLoop wait;
    m_pBoxes->Post({text, title, MessageBoxIcon::None, MessageBoxButtons::Ok}, [closed, &wait] {
        *closed = true;
        wait.quit();
    });
    // A sink may report the close from inside Post, as the logging sink does when it has nowhere
    // to show the box. A quit before exec has no effect, so without the flag the loop would wait
    // for a close that has already happened.
    if (m_setup.waitForFatalBoxes && HasScreenUser() && !*closed) wait.exec();
}

bool CTarvoApp::InitInstance() {
    // Set before the first step that can fail, so that the destructor also cleans up after a
    // start-up that broke off.
    m_bStarted = true;
    m_pBoxes = m_setup.boxes ? m_setup.boxes
                             : std::make_shared<CLoggingBoxSink>(std::make_shared<tarvo::CQtMessageBoxSink>());
    // The target of all queued calls is an object of its own: deleting it drops the calls still
    // waiting, while the windows live on for the rest of the shutdown.
    m_pGuiContext = std::make_unique<QObject>();
    m_pGui = std::make_unique<CGuiCaller>(m_pGuiContext.get());

    // Before any shared object: one runtime per session. A second one ends
    // here and leaves the first one's events, data link and port alone.
    std::string reason;
    if (!m_presence.Register(kTarvoPresence, true, &reason)) {
        DebugOutput("another runtime runs in this session (" + reason + ")");
        ShowFatalBox(kServiceFailed, kAppTitle);
        return false;
    }

    // 1. The socket support.
    if (!SocketsAvailable()) {
        ShowFatalBox(kSocketInitFailed, kAppTitle);
        return false;
    }
    // 6, 7. The program folder and the settings.
    FillProgramFolder();
    ReadSettings();

    // 8. The root object with its working objects.
    m_pLoop = std::make_unique<QtEventLoop>();
    RuntimeSystemSetup system;
    system.loop = m_pLoop.get();
    system.boxes = m_pBoxes;
    // The controller can call RedrawLamps from here on, before the frame exists, which is why that
    // method tests m_pMainWnd.
    system.shell = this;
    system.programFolder = m_szProgramFolder;
    m_pRuntime = std::make_unique<CRuntimeSystem>(this, system);

    // 9, 10. The frame with its view, titled "运行目标机"; hidden with FrameHide on.
    tarvo::FrameSetup frame;
    frame.programDir = m_szProgramFolder;
    frame.boxes = m_pBoxes.get();
    frame.onClosed = [] { QCoreApplication::quit(); };
    frame.owner = LoginName();
    m_pMainWnd = std::make_unique<tarvo::CMainFrame>(*this, std::move(frame));
    m_pMainWnd->ShowOnStart(FrameHide());

    // 11. The outside core must run.
    if (!CheckCorePresent()) {
        ShowFatalBox(kCoreMissing, kCoreMissingTitle);
        m_pMainWnd->close();
        return false;
    }

    // 12. The data link; a link that fails to open says so and ends by itself.
    CDataLinkThread& link = m_pRuntime->DataLink();
    // Start is tried only after Create has succeeded. Either failure is just logged, and the
    // start-up goes on without the link.
    if (!link.Create(m_pBoxes, m_szProgramFolder / kDataInterfaceLibrary) || !link.Start())
        DebugOutput("the data link did not start");

    // 13, 14. The exit event (the done signal belongs to the core watch).
    if (!CreateExitEvent()) DebugOutput(kExitEventFailed);

    // 15. The core watch.
    if (!StartCoreDetectThread()) {
        DebugOutput(kDetectThreadFailed);
        return false;
    }

    // 16. The development system's service; then AutoRun.
    CTargetController& controller = m_pRuntime->Controller();
    if (!controller.StartService(m_setup.port)) {
        ShowFatalBox(kServiceFailed, kAppTitle);
        return false;
    }
    // The letter says so too, so that the development system finds 'R' and
    // running together.
    if (AutoRun()) controller.Run();
    m_pMainWnd->PostStateChanged();

    // Other programs may now close the runtime through its presence.
    if (!m_presence.ServeEndpoint([this](const Fields& request) { return OnEndpointRequest(request); }, &reason))
        DebugOutput("the close requests of other programs are not served (" + reason + ")");
    // Decides the exit status: ExitInstance answers 0 only for a start-up that came this far, even
    // if the endpoint could not be served.
    m_bServing = true;
    return true;
}

bool CTarvoApp::CheckCorePresent() {
    const bool present = FindPresence(kCoreTitlePresence);
    m_coreDetect.SetCorePresent(present);
    return present;
}

bool CTarvoApp::CreateExitEvent() {
    auto event = std::make_shared<CNamedEvent>();
    std::string error;
    if (!event->Create(kCoreExitEventName, true, false, nullptr, &error)) {
        DebugOutput(error);
        return false;
    }
    // A set event left by an earlier run must not end this one at once.
    event->Reset();
    m_hExitEvent = std::move(event);
    return true;
}

bool CTarvoApp::StartCoreDetectThread() {
    CGuiCaller* gui = m_pGui.get();
    // Two steps: the outer lambda runs on the watch's thread and only posts, the inner one runs on
    // the user-interface thread and may touch the window. The plain gui pointer holds because
    // ExitInstance stops the watch, which drops this callback, before it frees m_pGui.
    return m_coreDetect.Start(m_hExitEvent, [this, gui] {
        gui->Post([this] {
            if (m_pMainWnd) m_pMainWnd->close();
        });
    });
}

bool CTarvoApp::CloseMainWindow() { return m_pMainWnd && m_pMainWnd->CloseMainWindow(); }

void CTarvoApp::EndOnRequest() {
    // Makes a repeated request harmless once the window has closed.
    if (!m_pMainWnd || m_pMainWnd->IsClosed()) return;
    if (!Flags().stopped) Stop();
    SetOnline(false);
    CloseMainWindow();
}

int CTarvoApp::ExitInstance() {
    if (m_bExited) return 0;
    m_bExited = true;
    // No request of another program reaches the windows any more; calls
    // posted before and not yet run are dropped with their context.
    if (m_pGui) m_pGui->Shut();
    m_pGuiContext.reset();
    m_coreDetect.Stop();
    if (m_pRuntime) {
        m_pRuntime->Controller().StopService();
        // Goes before the window and the loop: the controller holds a plain pointer to the loop
        // and may still ask for a redraw while it ends. reset empties m_pRuntime before it
        // deletes, so Flags, Start and Stop called during the teardown find no root object.
        m_pRuntime.reset();
    }
    m_pMainWnd.reset();
    m_pLoop.reset();
    m_pGui.reset();
    m_hExitEvent.reset();
    // Last: until here no second runtime may start.
    m_presence.Release();
    return m_bServing ? 0 : 1;
}

tarvo::TargetFlags CTarvoApp::Flags() const {
    tarvo::TargetFlags flags;
    // Without a root object the caller gets the default flags.
    if (!m_pRuntime) return flags;
    const TargetControllerFlags f = m_pRuntime->Controller().Flags();
    flags.running = f.running;
    flags.paused = f.paused;
    flags.stopped = f.stopped;
    flags.error = f.error;
    flags.online = f.online;
    return flags;
}

bool CTarvoApp::Start() { return m_pRuntime && m_pRuntime->Controller().Start(); }

bool CTarvoApp::Stop() { return m_pRuntime && m_pRuntime->Controller().Stop(); }

void CTarvoApp::SetOnline(bool online) {
    if (m_pRuntime) m_pRuntime->Controller().SetOnline(online);
}

void CTarvoApp::RedrawLamps() {
    if (m_pMainWnd) m_pMainWnd->PostStateChanged();
}

void CTarvoApp::RequestClose() {
    // Posted even from the user-interface thread, so the controller's own call returns before the
    // window starts to close. After Shut the request is dropped.
    if (m_pGui) m_pGui->Post([this] { CloseMainWindow(); });
}

// Must run on the user-interface thread, between the end of the start-up and ExitInstance. A reply
// reads "ok", the state letter, then pairs such as "running=1" and "paused=0".
Fields CTarvoApp::StateReply() {
    const tarvo::TargetFlags flags = Flags();
    const CTargetController& controller = m_pRuntime->Controller();
    auto field = [](const char* key, bool on) { return std::string(key) + "=" + Bit(on); };
    return {"ok",
            std::string(1, controller.StateLetter()),
            field("running", flags.running),
            field("paused", flags.paused),
            field("stopped", flags.stopped),
            field("debugging", controller.Flags().debugging),
            field("online", flags.online),
            field("core", IsCorePresent()),
            field("window", m_pMainWnd->isVisible())};
}

// Checks the form of a request on the endpoint's thread, so a malformed one is answered without
// waiting for the user-interface thread. The reply begins with "ok" or "error".
Fields CTarvoApp::OnEndpointRequest(const Fields& request) {
    if (request.empty()) return {"error", "empty request"};
    const std::string& what = request[0];
    std::optional<Fields> reply;
    if (what == kRemoteCloseRequest || what == kRemoteCommand) {
        if (request.size() != 2) return {"error", "usage: " + what + " NUMBER"};
        const std::optional<long> number = ParseLong(request[1]);
        if (!number) return {"error", "not a number: " + request[1]};
        if (what == kRemoteCloseRequest) {
            reply = m_pGui->Call(
                [this, p = *number]() -> Fields {
                    return {"ok", std::to_string(m_pMainWnd->View()->OnCloseRequest(p))};
                },
                kGuiCallTimeoutMs);
        } else {
            reply = m_pGui->Call(
                [this, id = *number]() -> Fields {
                    // long can be wider than int here: without the range test 4294967297 would
                    // narrow to command 1. A number out of range is answered as not run.
                    const bool ran = id >= INT32_MIN && id <= INT32_MAX && m_pMainWnd->OnAppCommand(int(id));
                    // IsClosed is read after the command, so the last field tells whether the
                    // command closed the window.
                    return {"ok", Bit(ran), Bit(m_pMainWnd->IsClosed())};
                },
                kGuiCallTimeoutMs);
        }
    } else if (what == kRemoteState) {
        if (request.size() != 1) return {"error", "usage: state"};
        reply = m_pGui->Call([this] { return StateReply(); }, kGuiCallTimeoutMs);
    } else {
        return {"error", "unknown request \"" + what + "\""};
    }
    // Call gave nothing: the caller is shut or the time ran out. In the second case the queued
    // work may still run later, so this error does not prove that the request had no effect.
    if (!reply) return {"error", "the runtime is ending or does not answer"};
    return *reply;
}

}  // namespace plc
