/*
 * Carries descriptor watches and timers on the Qt event loop of the thread that created the
 * object. A watch is a pair of socket notifiers sharing one callback, a timer is a QTimer, and
 * both kinds sit in maps under ids drawn from one counter. ServeOnce processes Qt events, during
 * which the callbacks run, and answers false once the quit flag is set, by RequestQuit or by a
 * quit event passing the filter. Removed notifiers and timers go through Retire, because a
 * callback may remove its own watch or timer while it runs.
 */
#include "qtsupport/QtEventLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

namespace plc {
namespace {

// Notes the application's quit without taking it.
class QuitFilter final : public QObject {
public:
    explicit QuitFilter(std::atomic<bool>& quit) : m_quit(quit) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit) m_quit.store(true);
        // The base class answers false, so the quit event still reaches the application.
        return QObject::eventFilter(watched, event);
    }

private:
    std::atomic<bool>& m_quit;
};

}  // namespace

void QtEventLoop::Retire(QObject* object) {
    // It may be emitting the signal that led here: deleted later by Qt's loop,
    // or at the latest with this loop.
    object->disconnect();
    object->deleteLater();
    // Objects that Qt has deleted since the last call left null pointers here; dropping them keeps
    // the list from growing with each removal.
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(), [](const QPointer<QObject>& p) { return p.isNull(); }),
                    m_retired.end());
    m_retired.emplace_back(object);
}

QtEventLoop::QtEventLoop() : m_thread(QThread::currentThread()), m_quitFilter(new QuitFilter(m_quit)) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(m_quitFilter.get());
}

QtEventLoop::~QtEventLoop() {
    for (auto& [id, w] : m_watches) {
        delete w.read;
        delete w.write;
    }
    for (auto& [id, t] : m_timers) delete t;
    // The QPointer is null when Qt deleted the object first, and deleting null does nothing.
    for (auto& p : m_retired) delete p.data();
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(m_quitFilter.get());
}

void QtEventLoop::Apply(WatchEntry& w) {
    w.read->setEnabled((w.events & kIoReadable) != 0);
    w.write->setEnabled((w.events & kIoWritable) != 0);
}

IEventLoop::WatchId QtEventLoop::Watch(int fd, unsigned events, WatchCallback callback) {
    WatchId id = m_nextId++;
    WatchEntry w;
    w.events = events;
    w.callback = std::make_shared<WatchCallback>(std::move(callback));
    w.read = new QSocketNotifier(fd, QSocketNotifier::Read);
    w.write = new QSocketNotifier(fd, QSocketNotifier::Write);
    // Both lambdas share ownership of the callback, so it does not depend on the map entry that
    // Unwatch erases.
    auto cb = w.callback;
    QObject::connect(w.read, &QSocketNotifier::activated, [cb] { (*cb)(kIoReadable); });
    QObject::connect(w.write, &QSocketNotifier::activated, [cb] { (*cb)(kIoWritable); });
    Apply(w);
    m_watches[id] = w;
    return id;
}

void QtEventLoop::SetWatchEvents(WatchId id, unsigned events) {
    auto it = m_watches.find(id);
    if (it == m_watches.end()) return;
    it->second.events = events;
    Apply(it->second);
}

void QtEventLoop::Unwatch(WatchId id) {
    auto it = m_watches.find(id);
    if (it == m_watches.end()) return;
    it->second.read->setEnabled(false);
    it->second.write->setEnabled(false);
    Retire(it->second.read);
    Retire(it->second.write);
    m_watches.erase(it);
}

IEventLoop::TimerId QtEventLoop::StartTimer(uint32_t periodMs, TimerCallback callback) {
    TimerId id = m_nextId++;
    auto* timer = new QTimer;
    auto cb = std::make_shared<TimerCallback>(std::move(callback));
    QObject::connect(timer, &QTimer::timeout, [cb] { (*cb)(); });
    // A period of 0 becomes 1 ms, since a QTimer of 0 fires on every pass and would keep the loop
    // busy.
    timer->start(static_cast<int>(periodMs == 0 ? 1 : periodMs));
    m_timers[id] = timer;
    return id;
}

void QtEventLoop::StopTimer(TimerId id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    it->second->stop();
    Retire(it->second);
    m_timers.erase(it);
}

bool QtEventLoop::ServeOnce(int maxWaitMs) {
    if (m_quit.load()) return false;
    if (maxWaitMs <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
        // The timer has no slot: its timeout is just an event that ends the blocking processEvents
        // after maxWaitMs at the latest.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(maxWaitMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return !m_quit.load();
}

void QtEventLoop::RequestQuit() {
    m_quit.store(true);
    // The flag is set before the wake-up, so a ServeOnce blocked in the loop thread finds it when
    // it returns.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(m_thread)) d->wakeUp();
}

}  // namespace plc
