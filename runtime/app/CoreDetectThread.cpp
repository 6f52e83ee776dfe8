/*
 * Runs the watch on a thread that shares one DetectParam block with its owner.
 * SetCorePresent(true) must come before Start: a thread that finds the flag clear skips the loop
 * and asks for the close at once. Stop and the thread meet through stop and done under signalLock,
 * while the flag has its own lock; neither lock is taken while the other is held.
 */
#include "runtime/app/CoreDetectThread.h"

#include <system_error>

#include "platform/Gbk.h"
#include "platform/NamedEvent.h"
#include "platform/Presence.h"

namespace plc {

CCoreDetectThread::CCoreDetectThread() : m_param(std::make_shared<DetectParam>()) {}

CCoreDetectThread::~CCoreDetectThread() { Stop(); }

bool CCoreDetectThread::CorePresent() const {
    std::lock_guard<std::mutex> guard(m_param->lock);
    return m_param->nCorePresent != 0;
}

void CCoreDetectThread::SetCorePresent(bool present) {
    std::lock_guard<std::mutex> guard(m_param->lock);
    m_param->nCorePresent = present ? 1 : 0;
}

bool CCoreDetectThread::Start(std::shared_ptr<CNamedEvent> exitEvent, std::function<void()> closeMainWindow) {
    // A thread that ended by itself stays joinable, so a new Start needs a Stop first.
    if (m_hThread.joinable()) return false;
    {
        std::lock_guard<std::mutex> guard(m_param->signalLock);
        m_param->stop = false;
        m_param->done = false;
        m_param->exitEvent = std::move(exitEvent);
        m_param->closeMainWindow = std::move(closeMainWindow);
    }
    try {
        m_hThread = std::thread(CoreDetectThreadProc, m_param);
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(m_param->signalLock);
        m_param->closeMainWindow = nullptr;
        m_param->exitEvent.reset();
        return false;
    }
    return true;
}

bool CCoreDetectThread::Stop() {
    if (!m_hThread.joinable()) return true;
    bool ended;
    {
        std::unique_lock<std::mutex> guard(m_param->signalLock);
        m_param->stop = true;
        // Under signalLock the thread is either before its final section, and then finds no
        // callback, or past it with done set.
        m_param->closeMainWindow = nullptr;
        m_param->signal.notify_all();
        // The wait frees signalLock, which the thread needs to set done; if done is already set it
        // returns at once.
        ended = m_param->signal.wait_for(guard, kStopWait, [this] { return m_param->done; });
    }
    if (ended) {
        m_hThread.join();
        return true;
    }
    // The thread holds its own share of the block, so letting it go is safe;
    // it can post nothing any more.
    PrintGbk(stderr, "Tarvo: the core watch did not end in time\n");
    m_hThread.detach();
    return false;
}

bool CCoreDetectThread::HasEnded() const {
    std::lock_guard<std::mutex> guard(m_param->signalLock);
    return m_param->done;
}

void CCoreDetectThread::CoreDetectThreadProc(std::shared_ptr<DetectParam> param) {
    auto corePresent = [&param] {
        std::lock_guard<std::mutex> guard(param->lock);
        return param->nCorePresent != 0;
    };
    std::shared_ptr<CNamedEvent> exitEvent;
    {
        std::lock_guard<std::mutex> guard(param->signalLock);
        exitEvent = param->exitEvent;
    }
    bool stopped = false;
    int passes = 0;
    while (corePresent()) {
        // The first look comes on pass 50, after 49 waits of 100 ms, about 4.9 s in; later ones
        // follow about 5 s apart.
        if (++passes == kPassesPerLook) {
            passes = 0;
            if (!FindPresence(kCoreClassPresence)) break;
        }
        if (exitEvent && exitEvent->IsSet()) break;
        std::unique_lock<std::mutex> guard(param->signalLock);
        // Sleeps one pass with signalLock free; a stop cuts it short, and the predicate keeps a
        // spurious wake-up from counting as one.
        if (param->signal.wait_for(guard, kPassTime, [&param] { return param->stop; })) {
            stopped = true;
            break;
        }
    }
    {
        std::lock_guard<std::mutex> guard(param->lock);
        param->nCorePresent = 0;
    }
    std::lock_guard<std::mutex> guard(param->signalLock);
    // Posted under the lock, so Stop cannot take the window away meanwhile.
    if (!stopped && !param->stop && param->closeMainWindow) param->closeMainWindow();
    param->done = true;
    param->signal.notify_all();
}

}  // namespace plc
