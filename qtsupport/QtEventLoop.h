#pragma once
// The event loop over Qt's: watches are socket notifiers, timers QTimers, and
// serving the loop processes the thread's Qt events, so a reply wait keeps the
// user interface alive. QCoreApplication::quit() counts as a quit request.

#include <QPointer>
#include <QThread>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "platform/EventLoop.h"

class QObject;
class QSocketNotifier;
class QTimer;

namespace plc {

class QtEventLoop final : public IEventLoop {
public:
    // Needs the QCoreApplication; belongs to the thread that creates it.
    QtEventLoop();
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    WatchId Watch(int fd, unsigned events, WatchCallback callback) override;
    void SetWatchEvents(WatchId id, unsigned events) override;
    void Unwatch(WatchId id) override;
    TimerId StartTimer(uint32_t periodMs, TimerCallback callback) override;
    void StopTimer(TimerId id) override;
    bool ServeOnce(int maxWaitMs) override;
    void RequestQuit() override;
    bool QuitRequested() const override { return m_quit.load(); }
    bool IsLoopThread() const override { return QThread::currentThread() == m_thread; }

private:
    struct WatchEntry {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
        unsigned events = 0;
        std::shared_ptr<WatchCallback> callback;
    };
    void Apply(WatchEntry& w);
    void Retire(QObject* object);

    QThread* m_thread;
    std::atomic<bool> m_quit{false};
    std::unique_ptr<QObject> m_quitFilter;
    uint64_t m_nextId = 1;
    std::map<WatchId, WatchEntry> m_watches;
    std::map<TimerId, QTimer*> m_timers;
    std::vector<QPointer<QObject>> m_retired;
};

}  // namespace plc
