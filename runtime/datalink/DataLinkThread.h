#pragma once
// The data-link thread: the only thread that calls the core's library once
// the link is open. It opens the link, serves its events and closes the link
// on the thread itself when the exit event is set.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/datalink/DataLinkWorker.h"
#include "platform/MessageBoxRequest.h"

namespace plc {

// Tells that the data-link thread has ended. It concerns this process only,
// so it is an event of the process and not a named one that another runtime
// could set.
inline constexpr const char* kDataLinkEndedEventName = "exit_zelvane_thread";

// How long Stop waits for the thread; the library's calls are bounded well
// below it.
inline constexpr int kDataLinkStopTimeoutMs = 20000;

class CDataLinkThread {
public:
    CDataLinkThread() = default;
    ~CDataLinkThread();
    CDataLinkThread(const CDataLinkThread&) = delete;
    CDataLinkThread& operator=(const CDataLinkThread&) = delete;

    // Makes the worker and its events. The library is "libLodex20.so" in the
    // program folder unless another one is named; boxes go to the sink (to
    // standard error without one).
    bool Create(std::shared_ptr<IMessageBoxSink> sink = nullptr, std::filesystem::path libraryFile = {});
    // Starts the thread; false when it was started already or cannot start.
    bool Start();
    // Sets the exit event and waits (bounded) until the thread has ended;
    // returns at once when the thread has ended by itself (a failed open).
    bool Stop();
    // Stops a started thread and deletes the worker; the destructor runs it.
    void Close();

    // The open link's cache; nothing while the link is not open.
    CTagDataCache* GetCache() const;
    void SignalWrite();
    // True once a started thread has ended.
    bool HasEnded() const;

private:
    struct EndSignal {
        std::mutex mutex;
        std::condition_variable ended;
        bool set = false;
    };
    static void DataLinkThreadProc(CDataLinkWorker* worker, std::shared_ptr<EndSignal> end);

    std::unique_ptr<CDataLinkWorker> m_pWorker;
    std::thread m_hThread;
    std::shared_ptr<EndSignal> m_pEnded;
};

}  // namespace plc
