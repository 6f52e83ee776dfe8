/*
 * Runs one data-link worker on a thread of its own and ends it within a bounded time. Create makes
 * the worker and a fresh end signal, Start launches the thread, and Stop raises the exit event and
 * waits for the signal, which the thread sets as its last step. The signal is held by shared
 * pointer, so a thread that Close leaves behind can still set it after this object is gone.
 */
#include "runtime/datalink/DataLinkThread.h"

#include <chrono>
#include <system_error>

#include "platform/Gbk.h"
#include "platform/ProgramDir.h"

namespace plc {

CDataLinkThread::~CDataLinkThread() { Close(); }

bool CDataLinkThread::Create(std::shared_ptr<IMessageBoxSink> sink, std::filesystem::path libraryFile) {
    if (m_pWorker) return false;
    if (libraryFile.empty()) libraryFile = ProgramDir() / kDataInterfaceLibrary;
    auto worker = std::make_unique<CDataLinkWorker>(std::move(libraryFile),
                                                    std::make_shared<CMessageBoxLimiter>(std::move(sink)));
    if (!worker->CreateEvents()) return false;
    m_pWorker = std::move(worker);
    m_pEnded = std::make_shared<EndSignal>();
    return true;
}

void CDataLinkThread::DataLinkThreadProc(CDataLinkWorker* worker, std::shared_ptr<EndSignal> end) {
    if (worker->Open()) worker->Loop();
    // Runs after a failed Open too, and before the signal is set, so whoever sees the signal knows
    // the link is already closed.
    worker->Close();
    std::lock_guard<std::mutex> lock(end->mutex);
    end->set = true;
    end->ended.notify_all();
}

bool CDataLinkThread::Start() {
    if (!m_pWorker || m_hThread.joinable()) return false;
    try {
        m_hThread = std::thread(DataLinkThreadProc, m_pWorker.get(), m_pEnded);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool CDataLinkThread::Stop() {
    if (!m_hThread.joinable()) return false;
    std::unique_lock<std::mutex> lock(m_pEnded->mutex);
    if (!m_pEnded->set) {
        // The lock is dropped while the exit event is set. The wait tests the flag again, so an
        // end that falls in between is not missed.
        lock.unlock();
        m_pWorker->SignalExit();
        lock.lock();
        if (!m_pEnded->ended.wait_for(lock, std::chrono::milliseconds(kDataLinkStopTimeoutMs),
                                      [this] { return m_pEnded->set; }))
            return false;
    }
    lock.unlock();
    m_hThread.join();
    return true;
}

void CDataLinkThread::Close() {
    if (m_hThread.joinable() && !Stop()) {
        // The thread is stuck in the library: deleting the worker under it
        // would crash, so it keeps the worker and ends on its own.
        PrintGbk(stderr, "data link: the thread did not end; leaving it behind\n");
        // Destroying a joinable std::thread would terminate the program, hence the detach.
        m_hThread.detach();
        static_cast<void>(m_pWorker.release());
    }
    m_pWorker.reset();
}

CTagDataCache* CDataLinkThread::GetCache() const { return m_pWorker ? m_pWorker->GetCache() : nullptr; }

void CDataLinkThread::SignalWrite() {
    if (m_pWorker) m_pWorker->SignalWrite();
}

bool CDataLinkThread::HasEnded() const {
    if (!m_pEnded) return false;
    std::lock_guard<std::mutex> lock(m_pEnded->mutex);
    return m_pEnded->set;
}

}  // namespace plc
