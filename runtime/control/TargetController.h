#pragma once
// The runtime's one controller. It owns the listening channel and the send
// queue, holds the run-state flags and the state letter that the development
// system reads, and executes every request that arrives: breakpoints, single
// steps, commands, project selection, file download, the tag namespace and
// the state query. It loads the selected project through the interpreter
// bridge, moves IO-tag values between the tag data cache and the global
// variables before and after every program cycle, and sends the variable
// lists, program values and stop positions.
//
// Threads: requests, the menu's commands, loading and the send queue's timer
// run on the thread of the event loop. The hooks run on the task threads;
// they read the flags (atomic), the program list and the IO-tag table (both
// replaced only while no task thread runs), and go through the bridge, the
// tag cache (locked by itself), the breakpoint list (locked by itself) and
// the channel (one request at a time).

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "link/IMsgChannelOwner.h"
#include "link/IoTagFile.h"
#include "link/MsgChannel.h"
#include "link/TaskConfigFile.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/IniFile.h"
#include "runtime/control/BreakpointList.h"
#include "runtime/datalink/DataInterface.h"
#include "runtime/load/MessageBoxSink.h"
#include "runtime/control/PeerPolicy.h"
#include "runtime/control/ProjectStore.h"
#include "runtime/control/VmBridge.h"

namespace plc {

class CDataLinkThread;
class CMsgSendQueueWnd;
class CRuntimeChannel;

// The controller's road to the tag data cache of the data link. Every
// operation answers "no cache" while the link is not open.
class ITagDataAccess {
public:
    virtual ~ITagDataAccess() = default;
    // The namespace of the core; none without a cache.
    virtual std::optional<std::vector<NamespaceRecord>> NameSpace() = 0;
    // The cached value of a tag as text (empty for an unknown tag or one
    // without a value); none without a cache.
    virtual std::optional<std::string> GetValueText(const std::string& tagName) = 0;
    // Hands a value to be written to the core; false without a cache.
    virtual bool SetValue(const std::string& tagName, const std::string& text) = 0;
    // Tells the data link that values wait to be written.
    virtual void SignalWrite() = 0;
};

// The tag access of the runtime: the data-link thread's cache.
class CDataLinkTagAccess : public ITagDataAccess {
public:
    explicit CDataLinkTagAccess(CDataLinkThread& link) : m_link(link) {}
    std::optional<std::vector<NamespaceRecord>> NameSpace() override;
    std::optional<std::string> GetValueText(const std::string& tagName) override;
    bool SetValue(const std::string& tagName, const std::string& text) override;
    void SignalWrite() override;

private:
    CDataLinkThread& m_link;
};

// What the controller asks of the runtime's windows.
class ITargetShell {
public:
    virtual ~ITargetShell() = default;
    // The status view repaints its two lamps.
    virtual void RedrawLamps() = 0;
    // The main window is asked to close; it closes only under its own rules.
    virtual void RequestClose() = 0;
};

// One program assignment of the loaded task configuration, in file order.
struct ProgramListNode {
    uint32_t taskCount = 0;       // tasks of the project
    std::string taskName;         // at most 31 bytes
    uint32_t taskNumber = 0;      // 1-based position of the task in the file
    uint32_t programsInTask = 0;  // the task's program count
    std::string programName;      // at most 31 bytes
    uint32_t programNumber = 0;   // 1-based position within its task
    VmProgramId instance = kNoVmObject;  // the instance made for it; none when it could not be made
};

// The run-state flags, as the windows and tests read them.
struct TargetControllerFlags {
    bool running = false;
    bool paused = false;
    bool stopped = true;
    bool error = false;
    bool debugging = false;
    bool loadOk = false;
    bool online = false;
    bool vmLoaded = false;
    bool debugThreadsStarted = false;
    bool monitoring = false;
    bool pushAll = true;
};

// What the controller is built on; the references must outlive it.
struct TargetControllerSetup {
    IEventLoop* loop = nullptr;    // the user-interface thread's loop
    IVmBridge* bridge = nullptr;   // the interpreter
    IClock* clock = nullptr;       // none: the system clock
    ITagDataAccess* tags = nullptr;  // none: the runtime has no data link
    std::shared_ptr<IMessageBoxSink> boxes;  // none: standard error
    ITargetShell* shell = nullptr;   // none: no windows to redraw or close
    // The folder of the runtime's executable; "Project" below it holds the
    // settings file and the projects.
    std::filesystem::path programFolder;
    ChannelSettings channelSettings;
    // Who may talk to the runtime; none: the machine itself and the hosts of
    // "AllowedHosts" in the settings file.
    std::optional<CPeerPolicy> peerPolicy;
};

class CTargetController : public IMsgChannelOwner, public IVmHost {
public:
    // The largest IO-tag table whose input values are recorded at the first load.
    static constexpr size_t kSnapshotEntries = 256;
    // The send queue's periods while debugging and while monitoring.
    static constexpr uint32_t kDebugQueuePeriodMs = 100;
    static constexpr uint32_t kMonitorQueuePeriodMs = 500;

    explicit CTargetController(const TargetControllerSetup& setup);
    // Stops the target first.
    ~CTargetController() override;
    CTargetController(const CTargetController&) = delete;
    CTargetController& operator=(const CTargetController&) = delete;

    // Opens the channel on the port given as text ("3210" at start-up) with
    // the controller as its owner and makes the send queue; false, with
    // nothing left, when the channel does not open.
    bool StartService(const std::string& port);
    // Stops and empties the send queue, closes and deletes the channel.
    void StopService();

    // The channel's owner: the peer's leaving changes nothing here; a user
    // request is answered by OnRequest.
    void DropChannel(int reason) override;
    void OnUserRequest(CommMessage& message) override { OnRequest(message); }
    // Executes a request; the message then holds the reply.
    void OnRequest(CommMessage& message);
    // The request's reply code (0, 144, 146, 148 or 255); the reply's data is
    // left in message.
    uint16_t Dispatch(CommMessage& message);

    // The transitions; each answers whether it was made.
    bool Start();
    bool Pause();
    bool Stop();
    // Steps with the step task recorded last.
    bool Step();
    bool Debug();
    bool LoadAndStart();
    // Start with the letter 'R' that tells the development system so: the
    // command "R" and AutoRun at start-up.
    bool Run();

    // The project of the settings file: true when its task configuration is there.
    bool CheckProject();
    // Loads the project of the settings file; sets load-ok to tell whether its tasks exist.
    void LoadProject();
    void StoreIoTag(const IoTagRecord& record, size_t position);
    void SnapshotInputs();
    void WriteBackOutputs();
    // Frees the breakpoints, the IO-tag table, the program list and the interpreter.
    void Unload();

    void AddBreakpoint(int32_t first, int32_t second, int32_t third) { m_breakpoints.Add(first, second, third); }
    void RemoveBreakpoint(int32_t first, int32_t second, int32_t third) { m_breakpoints.Remove(first, second, third); }
    void ClearBreakpoints() { m_breakpoints.Clear(); }
    const CBreakpointList& GetBreakpoints() const { return m_breakpoints; }

    // The hooks of a program instance, on its task's thread.
    void InputHook();
    void OutputHook(const ProgramListNode& program);
    void StepHook(const ProgramListNode& program);
    void BreakpointHook(const ProgramListNode& program);
    // Queues one notification 129 with a program's values.
    void PushProgramValues(const ProgramListNode& program);

    // Request 7: one 34-byte IoTagRecord per namespace record of the cache.
    std::vector<uint8_t> BuildTagNamespace();

    // IVmHost
    bool IsRunning() const override { return m_bRunning.load(); }
    bool IsDebugging() const override { return m_bDebugging.load(); }
    const CBreakpointList& Breakpoints() const override { return m_breakpoints; }

    TargetControllerFlags Flags() const;
    // The main window clears the online flag when it closes after the
    // outside core has gone.
    void SetOnline(bool online) { m_bOnline = online; }
    char StateLetter() const { return static_cast<char>(m_nStateLetter.load()); }
    // The name the last accepted request 5 brought; empty before.
    const std::string& SelectedProject() const { return m_szProjectName; }
    // The name the project check read from the settings file.
    const std::string& ProjectName() const { return m_strProjectName; }
    std::string StepTask() const;
    const std::vector<std::unique_ptr<ProgramListNode>>& ProgramList() const { return m_programList; }
    const std::vector<IoTagRecord>& IoTags() const { return m_ioTags; }
    const std::filesystem::path& ProjectsFolder() const { return m_store.ProjectsFolder(); }
    CIniFile& Settings() { return m_settings; }
    CRuntimeChannel* Channel() const { return m_pChannel.get(); }
    CMsgSendQueueWnd* SendQueue() const { return m_pSendQueue.get(); }

private:
    enum class TaskThreads { kNone, kNormal, kDebug };

    // Request handlers; each answers the reply code.
    uint16_t OnBreakpointRequest(const CommMessage& message);
    uint16_t OnSingleStep(const CommMessage& message);
    uint16_t OnCommand(const CommMessage& message);
    uint16_t OnProjectRequest(CommMessage& message);
    uint16_t OnFileRequest(const CommMessage& message);
    uint16_t OnTagNamespace(CommMessage& message);
    uint16_t OnTargetState(CommMessage& message);
    // Request 4's letters that may be refused.
    uint16_t CommandDebug();
    uint16_t CommandStopDebugging();
    uint16_t CommandStop();

    // Runs the task threads in a mode: threads of the other mode are stopped
    // first, and a mode that runs already is left alone.
    void RunTaskThreads(TaskThreads mode);
    // Stops every task thread (the hooks' waits end at once); false when no
    // task list exists.
    bool StopTaskThreads();
    std::stop_token TaskStopToken() const;

    void Redraw();
    void ShowBox(const std::string& text, const std::string& title, MessageBoxIcon icon,
                 MessageBoxButtons buttons = MessageBoxButtons::Ok);

    // A download that an earlier run of the runtime staged and never took
    // is not taken now: the projects stay as they were.
    void DiscardInterruptedDownloads();
    // The staged download of the project, when one is there: taken in the
    // place of the project's files when it passes the loader's checks, else
    // thrown away; logged either way when it is not taken.
    void TakeStagedDownload(const std::string& project);
    bool LoadTasks(const std::vector<TaskBlock>& tasks);
    void LoadIoTags();
    void HookProgram(ProgramListNode& node);
    bool ReleaseProject();  // false: a task thread still lives, nothing freed
    // A notification straight to the development system: from a task thread
    // it waits (bounded) for a busy channel unless the tasks are stopping.
    bool SendDirect(uint16_t code, std::vector<uint8_t> data, std::stop_token stop = {});
    void SendValuesAndPosition(const ProgramListNode& program);

    IEventLoop& m_loop;
    IClock& m_clock;
    IVmBridge& m_bridge;
    ITagDataAccess* m_pTags;
    ITargetShell* m_pShell;
    CMessageBoxLimiter m_boxes;
    const ChannelSettings m_channelSettings;
    std::optional<CPeerPolicy> m_peerPolicy;

    CProjectStore m_store;
    CIniFile m_settings;
    std::unique_ptr<CRuntimeChannel> m_pChannel;
    std::unique_ptr<CMsgSendQueueWnd> m_pSendQueue;

    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bPaused{false};
    std::atomic<bool> m_bStopped{true};
    std::atomic<bool> m_bError{false};
    std::atomic<bool> m_bDebugging{false};
    std::atomic<bool> m_bLoadOk{false};
    std::atomic<bool> m_bOnline{false};
    std::atomic<bool> m_bVmLoaded{false};
    std::atomic<bool> m_bDebugThreadsStarted{false};
    std::atomic<bool> m_bMonitoring{false};
    std::atomic<bool> m_bPushAll{true};
    std::atomic<uint32_t> m_nStateLetter{'C'};

    // A file was stored since the last load: the next start loads anew even
    // where "S" kept the tasks, so that it runs what was downloaded.
    bool m_bDownloadWaiting = false;
    std::string m_szProjectName;   // from the last accepted request 5, at most 49 bytes
    std::string m_strProjectName;  // from the settings file, by the project check

    std::vector<std::unique_ptr<ProgramListNode>> m_programList;
    std::vector<IoTagRecord> m_ioTags;
    std::array<std::optional<std::string>, kSnapshotEntries> m_snapshot;
    bool m_bFirstLoadDone = false;

    CBreakpointList m_breakpoints;
    mutable std::mutex m_stepLock;
    std::string m_strStepTask;

    TaskThreads m_threads = TaskThreads::kNone;
    // A task thread that did not end within its bounded stop: the project it
    // runs on is kept (never freed, reloaded or restarted) until it has ended.
    bool m_bTasksStuck = false;
    mutable std::mutex m_stopLock;
    std::stop_source m_taskStop;

    IEventLoop::TimerId m_closeTimer = 0;
};

}  // namespace plc
