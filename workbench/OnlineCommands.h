#pragma once
// The main frame's commands that talk to the runtime, without a toolkit:
// compile and download, going online and offline, debugging, single step,
// clearing all breakpoints, run, pause, stop, monitoring, shutting the
// runtime down, and the monitoring refresh of the frame's timer. Each sends
// its letter or request through the communication client, asks for the
// state letter where its row says so, sets the service context's flags and
// writes its line to tab 2 "信息".
//
// Everything runs on the user-interface thread but the download, which runs
// on a worker of its own; its result comes back through the post seam. A
// request waits while the loop is served, so a second command could start
// inside the first: the command guard makes it do nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plc {

class CServiceContext;
class CWkspTreeDoc;
class ICommClient;
class IDocumentServices;
class IMessageBoxService;
class IOutputPane;

// The variable watch pane and its list, as the commands drive them.
class IWatchList {
public:
    virtual ~IWatchList() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Empty() = 0;
    // The value column is rewritten from the value store.
    virtual void Refresh() = 0;
};

// Starts the local runtime when it is not there.
class ILocalTargetLauncher {
public:
    virtual ~ILocalTargetLauncher() = default;
    // True when a runtime of this session holds its presence.
    virtual bool IsPresent() = 0;
    // Starts "Tarvo" from the program folder, detached, and waits until it
    // answers, it ends, or the wait is over; false when it could not start.
    virtual bool Launch(const std::string& programDir) = 0;
    // Collects the runtimes it started that have ended since, without
    // waiting; called from the frame's timer.
    virtual void ReapEnded() {}
};

// The real launcher: posix_spawn (no shell) in a session of its own
// (setsid), waiting up to waitMs for a state request to the presence to be
// answered. It keeps the pid of every runtime it started until that runtime
// has ended and been collected, so none stays defunct while the workbench
// runs; it waits on those pids alone, never on other children.
class CLocalTargetLauncher : public ILocalTargetLauncher {
public:
    explicit CLocalTargetLauncher(int waitMs = 10000) : m_nWaitMs(waitMs) {}
    bool IsPresent() override;
    bool Launch(const std::string& programDir) override;
    void ReapEnded() override;
    // The process started last; 0 when none.
    int LastChild() const { return m_nChild; }
    // The runtimes started and not yet collected.
    const std::vector<int>& Running() const { return m_running; }

private:
    int m_nWaitMs;
    int m_nChild = 0;
    std::vector<int> m_running;
};

inline constexpr int kRuntimePort = 3210;
inline constexpr size_t kTargetNameBytes = 255;

// The target name trimmed of blanks at both ends and in upper case.
std::string NormalizeTargetName(const std::string& name);
// A normalized name is local when it is "LOCALHOST", "127.0.0.1" or the
// upper-cased host name (an empty host name never matches).
bool IsLocalTarget(const std::string& normalized, const std::string& hostName);
// This computer's name, as gethostname gives it; empty when unknown.
std::string LocalHostName();

struct OnlineSeams {
    CServiceContext* context = nullptr;  // none: every command does nothing
    ICommClient* client = nullptr;       // the context's client, or a stand-in
    IOutputPane* output = nullptr;       // the message window (appends from any thread)
    IMessageBoxService* boxes = nullptr;
    IDocumentServices* documents = nullptr;
    IWatchList* watch = nullptr;
    ILocalTargetLauncher* launcher = nullptr;
    CWkspTreeDoc* project = nullptr;
    std::string programDir;
    // TargetNodeName from the settings (at most 255 bytes); nothing when unset.
    std::function<std::optional<std::string>()> readTargetName;
    std::function<std::string()> hostName = LocalHostName;
    // The owner name of the active editor's document; empty without one.
    std::function<std::string()> activePouName;
    // Every open document clears its breakpoints; false at the first failure.
    std::function<bool()> clearDocumentBreakpoints;
    // Opens the program body at a stop position and shows it (position, POU
    // ID, node type); the debug state then becomes 2.
    std::function<void(const int32_t* position)> showProgramPosition;
    // Runs work on the user-interface thread (queued); empty: at once.
    std::function<void(std::function<void()>)> post;
    // The frame's fields; none: the commands' own.
    unsigned char* guard = nullptr;
    std::atomic<int>* busy = nullptr;
    std::atomic<int>* downloaded = nullptr;
};

class COnlineCommands {
public:
    explicit COnlineCommands(OnlineSeams seams);
    ~COnlineCommands();
    COnlineCommands(const COnlineCommands&) = delete;
    COnlineCommands& operator=(const COnlineCommands&) = delete;

    void OnCompile();
    void OnDownload();
    // Waits for a running download's worker (tests, closing).
    void WaitForDownload();

    void OnStartOnline();
    void OnCloseOnline();
    void OnStartDebugging();
    void OnStopDebugging();
    void OnRun();
    void OnPause();
    void OnStop();
    void OnOnlineMonitoring();
    void OnStopMonitoring();
    void OnShutDownRuntime();
    void OnSingleStep();
    void OnClearAllBreakpoints();
    // Every tick of the frame's timer.
    void OnTimer();
    // A project was made or opened while online: the runtime is asked about it.
    void OnProjectOpened();

    // The client's two callbacks.
    void OnDebugNotify(const int32_t* position);
    int OnRuntimeMessage(int32_t code);

    // Runs id when it is one of these commands; false otherwise.
    bool Dispatch(int id);

    unsigned char& Guard() { return *m_seams.guard; }
    int Busy() const { return m_seams.busy->load(); }
    int Downloaded() const { return m_seams.downloaded->load(); }

private:
    struct Row;
    void RunRow(const Row& row);
    void Write(const char* text);
    void Box(const char* text, const char* title);
    void EnterDisplay(bool online);
    void GoOffline();
    void TakeOffline();  // a failed project question while opening: fully offline

    OnlineSeams m_seams;
    unsigned char m_bOwnGuard = 0;
    std::atomic<int> m_nOwnBusy{0};
    std::atomic<int> m_nOwnDownloaded{0};
    std::thread m_download;
};

}  // namespace plc
