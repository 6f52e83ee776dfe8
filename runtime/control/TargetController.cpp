/*
 * Turns one-letter commands from the development system into loading, running, pausing, debugging
 * and stopping the project's tasks. OnRequest dispatches a message, OnCommand picks the
 * transition, and LoadAndStart loads when needed and starts threads through the bridge. The
 * running and debugging flags are inputs as well as state: callers set them before LoadAndStart,
 * which reads them to choose the kind of thread. m_threads records which kind runs, and
 * m_bVmLoaded whether the next start can skip loading.
 */
#include "runtime/control/TargetController.h"

#include "link/LinkCodes.h"
#include "runtime/control/MsgSendQueueWnd.h"
#include "runtime/control/RuntimeChannel.h"
#include "runtime/control/VmSettings.h"

namespace plc {
namespace {

// The loop and the bridge are dereferenced as they come, so the setup must supply both; without a
// clock the system clock is used.
IEventLoop& RequireLoop(const TargetControllerSetup& setup) { return *setup.loop; }
IVmBridge& RequireBridge(const TargetControllerSetup& setup) { return *setup.bridge; }

}  // namespace

CTargetController::CTargetController(const TargetControllerSetup& setup)
    : m_loop(RequireLoop(setup)),
      m_clock(setup.clock ? *setup.clock : SystemClock()),
      m_bridge(RequireBridge(setup)),
      m_pTags(setup.tags),
      m_pShell(setup.shell),
      m_boxes(setup.boxes),
      m_channelSettings(setup.channelSettings),
      m_peerPolicy(setup.peerPolicy),
      m_store(setup.programFolder / kProjectsFolderName),
      m_settings(m_store.ProjectsFolder() / kVmSettingsFile) {
    m_store.EnsureProjectsFolder();
    DiscardInterruptedDownloads();
    // The bridge learns of this object only after the store is ready and interrupted downloads are
    // dealt with.
    m_bridge.SetHost(this);
}

CTargetController::~CTargetController() {
    Stop();
    // What "S" kept loaded goes before the hooks that point here do.
    ReleaseProject();
    // The pending close timer's callback captures this, so it must not fire after destruction.
    if (m_closeTimer != 0) m_loop.StopTimer(m_closeTimer);
    StopService();
    m_bridge.SetHost(nullptr);
}

// ---- service ----

bool CTargetController::StartService(const std::string& port) {
    // The old channel goes first, so that its port can be opened again. If opening fails, no
    // service is left, as the members are set only after Open succeeds.
    StopService();
    CPeerPolicy policy = m_peerPolicy ? *m_peerPolicy : LoadPeerPolicy(m_settings, [this](const std::string& line) {
        m_channelSettings.Log(line);
    });
    auto channel = std::make_unique<CRuntimeChannel>(m_loop, std::move(policy), m_clock, m_channelSettings);
    if (!channel->Open(port)) return false;
    channel->SetOwner(this);
    m_pChannel = std::move(channel);
    m_pSendQueue = std::make_unique<CMsgSendQueueWnd>(m_loop);
    return true;
}

// Goes from users to used: task threads first, then the queue, which was given a pointer to the
// channel, and the channel last. It can be called with no service running.
void CTargetController::StopService() {
    // The hooks of running tasks send through the channel and the queue.
    if (m_threads != TaskThreads::kNone) StopTaskThreads();
    if (m_pSendQueue) m_pSendQueue->Stop();
    if (m_pChannel) {
        m_pChannel->SetOwner(nullptr);
        m_pChannel->Close();
    }
    m_pSendQueue.reset();
    m_pChannel.reset();
}

void CTargetController::DropChannel(int) {}

void CTargetController::OnRequest(CommMessage& message) {
    const uint16_t code = Dispatch(message);
    if (code == RPL_EMPTY || code == RPL_REFUSED)
        message.Empty();  // neither reply carries data
    message.code = code;
}

// ---- transitions ----

bool CTargetController::Start() {
    if (m_bRunning) return false;
    // Set before loading because LoadAndStart reads it to choose normal threads; it is taken back
    // if the load fails.
    m_bRunning = true;
    if (m_bStopped || m_threads == TaskThreads::kNone) {
        if (!LoadAndStart()) {
            // Nothing runs: the target stays stopped, so it can be stopped
            // and closed as before.
            m_bRunning = false;
            return false;
        }
    } else if (m_threads == TaskThreads::kDebug) {
        // Running after debugging: the debug threads make way for normal ones.
        RunTaskThreads(TaskThreads::kNormal);
    } else if (m_bPaused) {
        // The paused threads still exist and go on where they were, without a new load.
        m_bridge.ResumeAll();
    }
    m_bPaused = false;
    m_bStopped = false;
    m_bDebugging = false;
    return true;
}

// Only a running target can be paused. Its threads stay alive and m_threads is unchanged, which is
// how Start knows that it can resume them.
bool CTargetController::Pause() {
    if (!m_bRunning) return false;
    m_bPaused = true;
    m_bStopped = false;
    m_bRunning = false;
    m_bridge.PauseAll();
    return true;
}

// True means there was something to stop, not that every thread ended; a thread that would not end
// shows in m_bTasksStuck, which CommandStop tests before it unloads.
bool CTargetController::Stop() {
    if (!m_bRunning && !m_bPaused && !m_bDebugging) return false;
    m_bVmLoaded = false;  // the next start loads the project again
    StopTaskThreads();
    m_bRunning = false;
    m_bStopped = true;
    m_bPaused = false;
    m_bDebugThreadsStarted = false;
    m_bPushAll = false;
    return true;
}

// m_bDebugging stays set, so that steps can follow one another; a step that the bridge refuses
// changes no flag.
bool CTargetController::Step() {
    if (!m_bDebugging) return false;
    if (!m_bridge.StepAll(StepTask())) return false;
    m_bRunning = false;
    m_bPaused = false;
    m_bStopped = false;
    return true;
}

bool CTargetController::Debug() { return LoadAndStart(); }

bool CTargetController::Run() {
    if (!Start()) return false;
    m_nStateLetter = 'R';
    Redraw();
    return true;
}

// With both flags set, running wins. A project that is already loaded skips LoadProject and goes
// straight to its threads. False means that the load failed, and both flags are then cleared.
bool CTargetController::LoadAndStart() {
    // Tasks that "S" kept are not restarted after a download: the next start
    // runs what was downloaded.
    if (m_bVmLoaded && m_bDownloadWaiting && m_threads == TaskThreads::kNone) m_bVmLoaded = false;
    if (!m_bVmLoaded) {
        LoadProject();
        if (!m_bLoadOk) {
            m_bRunning = false;
            m_bDebugging = false;
            return false;
        }
        m_bVmLoaded = true;
        if (m_bRunning) {
            RunTaskThreads(TaskThreads::kNormal);
        } else if (m_bDebugging) {
            RunTaskThreads(TaskThreads::kDebug);
            m_bDebugThreadsStarted = true;
            m_bMonitoring = true;
        }
        return true;
    }
    if (m_bRunning) {
        RunTaskThreads(TaskThreads::kNormal);
    } else if (m_bDebugging) {
        m_bMonitoring = true;
        if (m_threads != TaskThreads::kDebug) {
            RunTaskThreads(TaskThreads::kDebug);
            m_bDebugThreadsStarted = true;
        } else {
            // The debug threads are already there, so another debug command lets them go on
            // instead of starting new ones.
            m_bridge.ResumeAll();
        }
    }
    return true;
}

// ---- task threads ----

void CTargetController::RunTaskThreads(TaskThreads mode) {
    if (m_threads == mode) return;  // never a second thread for a task
    if (m_threads != TaskThreads::kNone) StopTaskThreads();
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        // A stop once requested cannot be withdrawn, so each start gets a new source. It is in
        // place before the tasks start, else their first sends would see the old stop and give up.
        m_taskStop = std::stop_source();
    }
    if (mode == TaskThreads::kNormal)
        m_bridge.StartAll();
    else if (mode == TaskThreads::kDebug)
        m_bridge.StartAllDebug();
    m_threads = mode;
}

bool CTargetController::StopTaskThreads() {
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        // Requested before StopAll, so that a hook waiting for a busy channel with this token
        // gives up at once and does not hold up the end of its thread.
        m_taskStop.request_stop();
    }
    const bool stopped = m_bridge.StopAll();
    // A failed StopAll counts as stuck only if threads were running; with m_threads at kNone there
    // is no thread to wait for.
    m_bTasksStuck = !stopped && m_threads != TaskThreads::kNone;
    m_threads = TaskThreads::kNone;
    m_bDebugThreadsStarted = false;
    return stopped;
}

std::stop_token CTargetController::TaskStopToken() const {
    std::lock_guard<std::mutex> lock(m_stopLock);
    return m_taskStop.get_token();
}

// ---- request 4 ----

uint16_t CTargetController::OnCommand(const CommMessage& message) {
    if (message.data.empty()) return RPL_REFUSED;
    const char letter = static_cast<char>(message.data[0]);
    switch (letter) {
    case 'O':
        m_bOnline = true;
        // Going online does not hide a letter of 'R' or 'T'; others become 'C', which 'H'
        // requires.
        if (m_nStateLetter != 'R' && m_nStateLetter != 'T') m_nStateLetter = 'C';
        return RPL_EMPTY;
    case 'C':
        m_bOnline = false;
        return RPL_EMPTY;
    case 'D':
        return CommandDebug();
    case 'S':
        return CommandStopDebugging();
    case 'R':
        return Run() ? RPL_EMPTY : RPL_REFUSED;
    case 'P':
        if (!Pause()) {
            m_bPaused = false;
            return RPL_REFUSED;
        }
        m_bPaused = true;
        m_nStateLetter = 'P';
        Redraw();
        return RPL_EMPTY;
    case 'T':
        return CommandStop();
    case 'H':
        if (m_nStateLetter == 'C' && m_bOnline) {
            m_bOnline = false;
            // The window closes once this request's reply has gone out.
            if (m_closeTimer == 0)
                m_closeTimer = m_loop.StartTimer(1, [this] {
                    // Stopped on its first tick, so the close is asked for once; the cleared id
                    // lets a later 'H' arm the timer again.
                    m_loop.StopTimer(m_closeTimer);
                    m_closeTimer = 0;
                    if (m_pShell) m_pShell->RequestClose();
                });
        }
        return RPL_EMPTY;
    case 'W':
        m_nStateLetter = 'W';
        m_bMonitoring = true;
        if (m_pSendQueue) m_pSendQueue->Start(kMonitorQueuePeriodMs, m_pChannel.get());
        return RPL_EMPTY;
    case 'A':
        m_nStateLetter = 'R';
        m_bMonitoring = false;
        if (m_pSendQueue) m_pSendQueue->Stop();
        return RPL_EMPTY;
    default:
        return RPL_EMPTY;
    }
}

uint16_t CTargetController::CommandDebug() {
    // Running must be off here, because LoadAndStart prefers it and would start normal threads.
    m_bDebugging = true;
    m_bRunning = false;
    Redraw();
    // The queue starts before the tasks, so that its start does not empty
    // out the values that their first cycles queue.
    const bool queueWasRunning = m_pSendQueue && m_pSendQueue->IsRunning();
    // Read before Start puts the debug period in its place, so that a failed load can bring a
    // monitoring queue back at its old pace.
    const uint32_t queuePeriod = m_pSendQueue ? m_pSendQueue->Period() : 0;
    if (m_pSendQueue) m_pSendQueue->Start(kDebugQueuePeriodMs, m_pChannel.get());
    if (!Debug()) {
        // The project did not load and nothing runs (running and debugging
        // are 0 again): the letter and the queue stay as they were.
        if (m_pSendQueue) {
            if (queueWasRunning)
                m_pSendQueue->Start(queuePeriod, m_pChannel.get());
            else
                m_pSendQueue->Stop();
        }
        Redraw();
        return RPL_REFUSED;
    }
    m_nStateLetter = 'D';
    return RPL_EMPTY;
}

// m_bVmLoaded is left set, so the next start runs the same project without loading it, unless a
// download is waiting. If a thread does not stop, the command is refused before the letter and the
// debugging flag change.
uint16_t CTargetController::CommandStopDebugging() {
    if (m_pSendQueue) m_pSendQueue->Stop();
    if (!StopTaskThreads()) return RPL_REFUSED;
    m_nStateLetter = 'O';
    m_bStopped = true;
    WriteBackOutputs();
    Redraw();
    m_bDebugging = false;
    m_bRunning = false;
    m_bDebugThreadsStarted = false;
    return RPL_EMPTY;
}

// A stopped target answers with the empty reply, having unloaded what "S" kept, if anything. One
// that was neither running, paused nor debugging is refused. Otherwise the tasks stop first, then
// the outputs are written back, and only then is the project unloaded.
uint16_t CTargetController::CommandStop() {
    if (m_bStopped) {
        // "S" stopped the tasks and kept them loaded: the stop unloads them,
        // so that the next run loads the project anew.
        if (m_bVmLoaded && m_threads == TaskThreads::kNone && ReleaseProject()) {
            ClearBreakpoints();
            m_bVmLoaded = false;
            m_nStateLetter = 'O';
            Redraw();
        }
        return RPL_EMPTY;
    }
    if (!Stop()) {
        m_bStopped = false;
        return RPL_REFUSED;
    }
    if (m_bTasksStuck) return RPL_REFUSED;  // the project stays while its thread lives
    m_bStopped = true;
    m_nStateLetter = 'O';
    WriteBackOutputs();
    Unload();
    Redraw();
    return RPL_EMPTY;
}

// ---- small helpers ----

void CTargetController::Redraw() {
    // The shell is optional, so the controller also works without a window.
    if (m_pShell) m_pShell->RedrawLamps();
}

void CTargetController::ShowBox(const std::string& text, const std::string& title, MessageBoxIcon icon,
                                MessageBoxButtons buttons) {
    m_boxes.Post(MessageBoxRequest{text, title, icon, buttons});
}

TargetControllerFlags CTargetController::Flags() const {
    TargetControllerFlags f;
    f.running = m_bRunning;
    f.paused = m_bPaused;
    f.stopped = m_bStopped;
    f.error = m_bError;
    f.debugging = m_bDebugging;
    f.loadOk = m_bLoadOk;
    f.online = m_bOnline;
    f.vmLoaded = m_bVmLoaded;
    f.debugThreadsStarted = m_bDebugThreadsStarted;
    f.monitoring = m_bMonitoring;
    f.pushAll = m_bPushAll;
    return f;
}

// Returns a copy made under the lock, so the caller can use the name while another thread changes
// it.
std::string CTargetController::StepTask() const {
    std::lock_guard<std::mutex> lock(m_stepLock);
    return m_strStepTask;
}

}  // namespace plc
