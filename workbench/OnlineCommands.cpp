/*
 * Carries out the online commands against the target runtime and keeps the workbench flags in step
 * with its answers. Dispatch picks the handler for a command id; OnStartOnline makes the
 * connection that the later commands use. Apart from compile and download, which test busy, the
 * dispatched handlers hold a shared guard, so a command that arrives inside another does nothing.
 * Simple commands are described by a Row and run by RunRow: send a letter, ask for the state, then
 * set flags. Download works on its own thread and hands its result back through post when that is
 * set.
 */
#include "workbench/OnlineCommands.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>

#include "compiler/CompilerErrors.h"
#include "link/ICommClient.h"
#include "link/TarvoRemote.h"
#include "workbench/ServiceContext.h"
#include "workbench/commands/CommandIds.h"
#include "workspace/DocumentServices.h"
#include "workspace/MessageBoxService.h"
#include "workspace/OutputPane.h"
#include "workspace/WkspTreeDoc.h"

// Handed to posix_spawn so that the runtime inherits the workbench's environment.
extern char** environ;

namespace plc {

namespace {

constexpr int kTabInfo = 2;
constexpr char kTitleWarning[] = "警告";
constexpr char kTitleApp[] = "PELAGO";
constexpr char kLauncherFailed[] = "找不到目标机Tarvo.exe，请确认是否正确安装! 或手工启动目标机";
constexpr char kTarvoProgram[] = "Tarvo";

// Sets the guard for a handler's life and clears it on every way out; a
// guard already set makes the handler do nothing.
class ScopedGuard {
public:
    // Ownership is decided once, here: an inner guard finds 1, owns nothing and leaves the flag
    // for the outer one to clear.
    explicit ScopedGuard(unsigned char& guard) : m_guard(guard), m_bOwned(guard == 0) {
        if (m_bOwned) m_guard = 1;
    }
    ~ScopedGuard() {
        if (m_bOwned) m_guard = 0;
    }
    ScopedGuard(const ScopedGuard&) = delete;
    ScopedGuard& operator=(const ScopedGuard&) = delete;
    bool Owned() const { return m_bOwned; }

private:
    unsigned char& m_guard;
    bool m_bOwned;
};

// Clears busy on every way out.
class ScopedBusy {
public:
    explicit ScopedBusy(std::atomic<int>& busy) : m_busy(busy) { m_busy = 1; }
    ~ScopedBusy() { m_busy = 0; }
    ScopedBusy(const ScopedBusy&) = delete;
    ScopedBusy& operator=(const ScopedBusy&) = delete;

private:
    std::atomic<int>& m_busy;
};

}  // namespace

// ---- The target ----

std::string NormalizeTargetName(const std::string& name) {
    // Trims spaces and raises ASCII letters, leaving other bytes alone: " plc1 " becomes "PLC1".
    size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    size_t last = name.find_last_not_of(' ');
    std::string trimmed = name.substr(first, last - first + 1);
    for (char& c : trimmed)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return trimmed;
}

bool IsLocalTarget(const std::string& normalized, const std::string& hostName) {
    // The name must be normalized already, since the comparison is with upper case.
    if (normalized == "LOCALHOST" || normalized == "127.0.0.1") return true;
    std::string host = NormalizeTargetName(hostName);
    // An empty host name, as after a failed lookup, matches nothing.
    return !host.empty() && normalized == host;
}

std::string LocalHostName() {
    // One byte is held back from gethostname, so the zeroed array stays terminated even if the
    // name is cut.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

bool CLocalTargetLauncher::IsPresent() {
    ReapEnded();
    return FindPresence(kTarvoPresence);
}

void CLocalTargetLauncher::ReapEnded() {
    std::erase_if(m_running, [](int pid) {
        int status = 0;
        // WNOHANG makes this a poll: it gives 0 for a child still running, which then stays in the
        // list.
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        // Collected now, or no longer a child of ours (collected elsewhere).
        return got == pid || (got < 0 && errno == ECHILD);
    });
}

bool CLocalTargetLauncher::Launch(const std::string& programDir) {
    ReapEnded();
    const std::string program = programDir + "/" + kTarvoProgram;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return false;
    // A session of its own: the runtime outlives the workbench and its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    // The error comes back as the return value, not in errno. The path is used as it stands,
    // without a search of PATH.
    int failed = posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return false;
    m_nChild = child;
    m_running.push_back(child);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nWaitMs);
    // Waits until the runtime answers, ends or the time is up. All three return true, because the
    // program did start; false means that it could not be started. The steady clock keeps the wait
    // independent of changes to the system time.
    while (std::chrono::steady_clock::now() < until) {
        if (TarvoRequest({kRemoteState}, nullptr, 1000)) return true;
        // Must come before the search: an ended child leaves m_running here, and without this the
        // loop would wait out its full time.
        ReapEnded();
        if (std::find(m_running.begin(), m_running.end(), child) == m_running.end())
            return true;  // ended: the connect tells
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// ---- The commands ----

struct COnlineCommands::Row {
    // The letter is the command sent and state is what the runtime must report afterwards. They
    // can differ: OnStop sends 'T' and expects 'O'.
    char letter;
    char state;
    const char* success;
    const char* failure;      // no reply
    const char* wrongState;   // the state differs
    bool askAfterNoReply;     // the state request follows a missing reply
    bool offlineOnWrongState;
    // Runs when the expected state is confirmed, even if the command itself got no reply. Both
    // functions may be empty.
    std::function<void(CServiceContext&)> apply;  // the success flags
    std::function<void(CServiceContext&)> always; // whatever happened
};

COnlineCommands::COnlineCommands(OnlineSeams seams) : m_seams(std::move(seams)) {
    // These three fall back to the object's own members, so the handlers use them without a null
    // test. The other seams may be missing and are tested where they are used.
    if (!m_seams.guard) m_seams.guard = &m_bOwnGuard;
    if (!m_seams.busy) m_seams.busy = &m_nOwnBusy;
    if (!m_seams.downloaded) m_seams.downloaded = &m_nOwnDownloaded;
}

// The worker uses this object, and destroying a std::thread that is still joinable would end the
// program.
COnlineCommands::~COnlineCommands() { WaitForDownload(); }

void COnlineCommands::WaitForDownload() {
    if (m_download.joinable()) m_download.join();
}

// Adds no line break; the texts bring their own.
void COnlineCommands::Write(const char* text) {
    if (m_seams.output) m_seams.output->AppendText(kTabInfo, text);
}

void COnlineCommands::Box(const char* text, const char* title) {
    if (m_seams.boxes) m_seams.boxes->Ask({text, title, MessageBoxIcon::Warning, MessageBoxButtons::Ok});
}

void COnlineCommands::EnterDisplay(bool online) {
    if (m_seams.documents) m_seams.documents->BroadcastOnlineState(online, false);
}

void COnlineCommands::GoOffline() {
    // Not tested here: callers must have made sure that there is a context.
    CServiceContext& context = *m_seams.context;
    *m_seams.downloaded = 0;
    context.m_nRunState = 0;
    context.m_nOnline = 0;
    context.m_nDebugState = 0;
    context.m_nMonitoring = 0;
    EnterDisplay(false);
    Write("停止在线！\n");
    if (m_seams.watch) m_seams.watch->Hide();
}

// GoOffline changes the workbench side alone; this also drops the connection.
void COnlineCommands::TakeOffline() {
    GoOffline();
    if (m_seams.client) m_seams.client->Disconnect();
}

void COnlineCommands::OnCompile() {
    if (!m_seams.project || *m_seams.busy) return;
    if (m_seams.documents) m_seams.documents->SaveModifiedDocuments();
    {
        // The block ends before the worksheet is refreshed, so busy is already 0 at that point.
        ScopedBusy busy(*m_seams.busy);
        if (m_seams.context) m_seams.context->m_nCompiling = 1;
        m_seams.project->CompileAll();
        if (m_seams.context) m_seams.context->m_nCompiling = 0;
    }
    if (m_seams.documents) m_seams.documents->RefreshVariableWorksheet();
}

void COnlineCommands::OnDownload() {
    if (!m_seams.project || *m_seams.busy) return;
    WaitForDownload();  // the last worker has posted its result already
    *m_seams.busy = 1;
    // Taken on the calling thread before the worker starts, so the worker gets a copy of the
    // snapshot and does not reach into the project through m_seams.
    DownloadSnapshot snapshot = m_seams.project->TakeDownloadSnapshot();
    ICommClient* client = m_seams.context ? m_seams.client : nullptr;
    m_download = std::thread([this, snapshot, client] {
        int result = CWkspTreeDoc::Download(snapshot, client, m_seams.output, m_seams.boxes);
        auto finish = [this, result] {
            // A negative result leaves the downloaded flag as it was. Busy is cleared last, after
            // the flag is settled.
            if (result > 0) *m_seams.downloaded = 1;
            else if (result == 0) *m_seams.downloaded = 0;
            *m_seams.busy = 0;
        };
        // With post set, the flags change wherever post runs the function; without it they change
        // on the worker thread.
        if (m_seams.post) m_seams.post(finish);
        else finish();
    });
}

void COnlineCommands::OnStartOnline() {
    ScopedGuard guard(*m_seams.guard);
    if (!guard.Owned() || !m_seams.context || !m_seams.client) return;
    CServiceContext& context = *m_seams.context;
    ICommClient& client = *m_seams.client;

    std::string name;
    if (m_seams.readTargetName) name = m_seams.readTargetName().value_or("");
    // A name that is too long counts as no name, and the connect below is then refused.
    if (name.size() > kTargetNameBytes) name.clear();
    name = NormalizeTargetName(name);
    std::string host = m_seams.hostName ? m_seams.hostName() : std::string();
    std::string address = name;
    if (!name.empty() && IsLocalTarget(name, host)) {
        // A failed launch is reported but does not end the command: the runtime may be started by
        // hand, so the connect is still tried.
        if (m_seams.launcher && !m_seams.launcher->IsPresent() && !m_seams.launcher->Launch(m_seams.programDir))
            Box(kLauncherFailed, kTitleApp);
        // Local names all connect by loopback: " localhost " becomes "LOCALHOST" and then
        // 127.0.0.1.
        address = "127.0.0.1";
    }

    ScopedBusy busy(*m_seams.busy);
    if (m_seams.output) m_seams.output->SelectTab(kTabInfo);
    // An empty address takes the failure path without calling Connect.
    if (address.empty() || !client.Connect(address + ":" + std::to_string(kRuntimePort))) {
        Write("\n不能连接到运行目标机！\n");
        return;
    }
    // Flags left from an earlier session must not survive into the new one.
    context.m_nDebugState = 0;
    context.m_nMonitoring = 0;
    // The connection is open from here on, so each failure below has to disconnect before it
    // returns.
    if (client.SendCommand('O') != 1) {
        Write("发送控制命令！\n");
        client.Disconnect();
        return;
    }
    // The runtime may have been running before the connect, so the run flag comes from its answer:
    // 'C' gives 0, 'R' gives 1 and 'P' gives 2.
    switch (client.GetTargetState()) {
        case 'C': context.m_nRunState = 0; break;
        case 'R': context.m_nRunState = 1; break;
        case 'P': context.m_nRunState = 2; break;
        default:
            Write("无法获得目标状态！\n");
            client.Disconnect();
            return;
    }
    std::string project = m_seams.project ? m_seams.project->GetProjectName() : std::string();
    // 1 means that the project is on the target and -2 that the question failed. Other values
    // count as not downloaded, which warns the user but still goes online.
    int present = client.QueryProject(project);
    if (present == -2) {
        Write("获得目标工程是否存在失败!\n");
        client.Disconnect();
        return;
    }
    if (present == 1) {
        *m_seams.downloaded = 1;
    } else {
        *m_seams.downloaded = 0;
        Box("工程没有下载，请下载工程！", kTitleWarning);
    }
    Write("开始在线中...\n");
    // Set after the checks have passed, so a failed start does not mark the workbench as online.
    context.m_nOnline = 1;
    if (m_seams.watch) m_seams.watch->Show();
}

void COnlineCommands::OnCloseOnline() {
    if (!m_seams.context) return;
    CServiceContext& context = *m_seams.context;
    // Debugging and monitoring must be stopped first; both refusals leave the connection and the
    // flags untouched.
    if (context.m_nDebugState != 0) {
        Box("运行目标机处于调试状态,请先停止调试！", kTitleWarning);
        return;
    }
    if (context.m_nMonitoring != 0) {
        Box("系统处于在线监视状态,请先停止在线监视！", kTitleWarning);
        return;
    }
    ScopedGuard guard(*m_seams.guard);
    if (!guard.Owned()) return;
    // A failed command is reported but does not keep the workbench online. It is sent before the
    // disconnect because it needs the connection.
    if (!m_seams.client || m_seams.client->SendCommand('C') != 1) Write("发送控制命令失败！\n");
    GoOffline();
    if (m_seams.client) m_seams.client->Disconnect();
}

void COnlineCommands::RunRow(const Row& row) {
    ScopedGuard guard(*m_seams.guard);
    if (!guard.Owned() || !m_seams.context) return;
    CServiceContext& context = *m_seams.context;
    if (m_seams.output) m_seams.output->SelectTab(kTabInfo);
    // True implies that there is a client, which is why the state request in the later branch does
    // not test it again.
    bool replied = m_seams.client && m_seams.client->SendCommand(row.letter) == 1;
    if (!replied) {
        Write(row.failure);
        // A lost reply does not prove that the command failed. If 'T' gets no reply but the state
        // is 'O', OnStop still sets the run flag to 0; with another state it goes offline.
        if (row.askAfterNoReply && m_seams.client) {
            // The failure line stands; the runtime's state decides the flags.
            if (m_seams.client->GetTargetState() == row.state) {
                if (row.apply) row.apply(context);
            } else if (row.offlineOnWrongState) {
                GoOffline();
            }
        }
    } else if (m_seams.client->GetTargetState() == row.state) {
        if (row.apply) row.apply(context);
        Write(row.success);
    } else {
        Write(row.wrongState);
        if (row.offlineOnWrongState) GoOffline();
    }
    // Comes last, so it also runs after a failure or after GoOffline.
    if (row.always) row.always(context);
}

void COnlineCommands::OnStartDebugging() {
    // Without a reply no state is asked for and the flags stay as they were.
    RunRow({'D', 'D', "开始调试成功！\n", "开始调试失败！\n", "开始调试失败！\n", false, false,
            [this](CServiceContext& c) {
                // A breakpoint met while the start was being confirmed has
                // halted the run already: its stop position stands.
                if (c.m_nDebugState != 2) c.m_nDebugState = 1;
                EnterDisplay(true);
            },
            {}});
}

void COnlineCommands::OnStopDebugging() {
    // The display returns to normal once 'O' is confirmed; without that confirmation GoOffline
    // resets it together with the other flags.
    RunRow({'S', 'O', "停止调试成功！\n", "停止调试失败！\n", "停止调试失败！\n", true, true,
            [this](CServiceContext& c) {
                c.m_nDebugState = 0;
                EnterDisplay(false);
                if (m_seams.watch) m_seams.watch->Empty();
            },
            {}});
}

void COnlineCommands::OnRun() {
    RunRow({'R', 'R', "开始在线运行成功！\n", "开始在线运行失败！\n", "开始在线运行失败！\n", false, false,
            [](CServiceContext& c) { c.m_nRunState = 1; }, {}});
}

void COnlineCommands::OnPause() {
    RunRow({'P', 'P', "暂停在线运行成功！\n", "暂停在线运行失败！\n", "暂停在线运行失败！\n", false, false,
            [](CServiceContext& c) { c.m_nRunState = 2; }, {}});
}

void COnlineCommands::OnStop() {
    // Both switches are on: unless the runtime is confirmed to have stopped, the workbench does
    // not go on showing it as online.
    RunRow({'T', 'O', "停止在线运行成功！\n", "停止在线运行失败！\n", "停止在线运行失败！\n", true, true,
            [](CServiceContext& c) { c.m_nRunState = 0; }, {}});
}

void COnlineCommands::OnOnlineMonitoring() {
    RunRow({'W', 'W', "发送在线监视命令成功！\n", "发送在线监视命令失败！\n", "开始在线监视命令失败！\n", false, false,
            [this](CServiceContext& c) {
                // The value 1 is what OnTimer waits for before it refreshes the documents and the
                // watch.
                c.m_nMonitoring = 1;
                EnterDisplay(true);
            },
            {}});
}

void COnlineCommands::OnStopMonitoring() {
    // The expected state is 'R', since the program runs on after monitoring ends. The flag is
    // cleared in the last function, not in apply, so the periodic refresh stops even when the
    // command fails.
    RunRow({'A', 'R', "关闭在线监视成功！\n", "关闭在线监视失败！\n", "关闭在线监视失败！\n", true, false, {},
            [this](CServiceContext& c) {
                c.m_nMonitoring = 0;
                EnterDisplay(false);
                if (m_seams.watch) m_seams.watch->Empty();
            }});
}

void COnlineCommands::OnShutDownRuntime() {
    ScopedGuard guard(*m_seams.guard);
    if (!guard.Owned() || !m_seams.context) return;
    CServiceContext& context = *m_seams.context;
    if (m_seams.output) m_seams.output->SelectTab(kTabInfo);
    // On failure the connection and flags stay as they are, so the command can be tried again. On
    // success no state is asked for, unlike in RunRow.
    if (!m_seams.client || m_seams.client->SendCommand('H') != 1) {
        Write("发送关闭运行目标机命令失败！\n");
        return;
    }
    Write("发送关闭运行目标机命令成功！\n");
    m_seams.client->Disconnect();
    context.m_nDebugState = context.m_nMonitoring = context.m_nRunState = context.m_nOnline = 0;
}

void COnlineCommands::OnSingleStep() {
    ScopedGuard guard(*m_seams.guard);
    if (!guard.Owned() || !m_seams.context) return;
    CServiceContext& context = *m_seams.context;
    std::string pou = m_seams.activePouName ? m_seams.activePouName() : std::string();
    if (m_seams.output) m_seams.output->SelectTab(kTabInfo);
    const int found = context.m_nDebugState;
    // Set before the request, not after it: OnDebugNotify may set 2 when the step halts, and a
    // later write of 1 would lose that stop.
    context.m_nDebugState = 1;
    if (m_seams.client && m_seams.client->SingleStep(pou) == 1) {
        EnterDisplay(true);
        Write("单步执行成功！\n");
    } else {
        Write("单步执行失败！\n");
        context.m_nDebugState = found;  // still where it stood
    }
}

void COnlineCommands::OnClearAllBreakpoints() {
    ScopedGuard guard(*m_seams.guard);
    if (!guard.Owned() || !m_seams.context) return;
    if (m_seams.output) m_seams.output->SelectTab(kTabInfo);
    // The target comes first: if it refuses, the breakpoints in the documents are kept.
    if (!m_seams.client || m_seams.client->ClearAllBreakpoints() != 1) {
        Write("取消所有断点失败！\n");
        return;
    }
    // Without a document callback the target's answer alone decides.
    bool cleared = !m_seams.clearDocumentBreakpoints || m_seams.clearDocumentBreakpoints();
    Write(cleared ? "取消所有断点成功！\n" : "取消所有断点失败！\n");
}

void COnlineCommands::OnTimer() {
    // Done before the monitoring test, so an ended runtime is collected even while the workbench
    // is offline.
    if (m_seams.launcher) m_seams.launcher->ReapEnded();
    if (!m_seams.context || m_seams.context->m_nMonitoring != 1) return;
    if (m_seams.documents) m_seams.documents->BroadcastOnlineState(true, true);
    if (m_seams.watch) m_seams.watch->Refresh();
}

void COnlineCommands::OnProjectOpened() {
    if (!m_seams.context || !m_seams.context->m_nOnline || !m_seams.client) return;
    std::string project = m_seams.project ? m_seams.project->GetProjectName() : std::string();
    // A failed query ends the online session, while a project that is merely absent keeps it and
    // clears the downloaded flag.
    switch (m_seams.client->QueryProject(project)) {
        case 1: *m_seams.downloaded = 1; break;
        case -2:
            Write("获得目标工程是否存在失败!\n");
            TakeOffline();
            break;
        default:
            *m_seams.downloaded = 0;
            Write("该工程没有下载，请先下载工程!\n");
            break;
    }
}

void COnlineCommands::OnDebugNotify(const int32_t* position) {
    if (m_seams.showProgramPosition) m_seams.showProgramPosition(position);
    // The value 2 marks a halted run; OnStartDebugging leaves it in place.
    if (m_seams.context) m_seams.context->m_nDebugState = 2;
}

int COnlineCommands::OnRuntimeMessage(int32_t code) {
    ReportErrorCode(code);
    return 0;
}

// True means that the id belongs to this class, not that the command succeeded: a handler that
// refuses because of the guard or busy still gives true.
bool COnlineCommands::Dispatch(int id) {
    switch (id) {
        case cmd::kCompile: OnCompile(); return true;
        case cmd::kDownload: OnDownload(); return true;
        case cmd::kStartOnline: OnStartOnline(); return true;
        case cmd::kCloseOnline: OnCloseOnline(); return true;
        case cmd::kStartDebugging: OnStartDebugging(); return true;
        case cmd::kStopDebugging: OnStopDebugging(); return true;
        case cmd::kRun: OnRun(); return true;
        case cmd::kPause: OnPause(); return true;
        case cmd::kStop: OnStop(); return true;
        case cmd::kOnlineMonitoring: OnOnlineMonitoring(); return true;
        case cmd::kStopMonitoring: OnStopMonitoring(); return true;
        case cmd::kShutDownRuntime: OnShutDownRuntime(); return true;
        case cmd::kSingleStep: OnSingleStep(); return true;
        case cmd::kClearAllBreakpoints: OnClearAllBreakpoints(); return true;
        default: return false;
    }
}

}  // namespace plc
