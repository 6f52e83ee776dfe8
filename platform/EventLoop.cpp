/*
 * Runs watch and timer callbacks on one thread around a single poll call. ServeOnce builds the
 * poll set from the watches, shortens its wait to the nearest timer, then calls the ready watches
 * and after them the due timers. Callbacks may change both maps while they run, so ids are
 * collected first and looked up again before each call. RequestQuit sets its flag before it
 * signals the eventfd, so a poll woken by it finds the flag set.
 */
#include "platform/EventLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace plc {

PollEventLoop::PollEventLoop(IClock& clock)
    : m_clock(clock), m_thread(std::this_thread::get_id()), m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PollEventLoop::~PollEventLoop() = default;

IEventLoop::WatchId PollEventLoop::Watch(int fd, unsigned events, WatchCallback callback) {
    WatchId id = m_nextId++;
    m_watches[id] = WatchEntry{fd, events, std::make_shared<WatchCallback>(std::move(callback))};
    return id;
}

void PollEventLoop::SetWatchEvents(WatchId id, unsigned events) {
    auto it = m_watches.find(id);
    if (it != m_watches.end()) it->second.events = events;
}

void PollEventLoop::Unwatch(WatchId id) { m_watches.erase(id); }

IEventLoop::TimerId PollEventLoop::StartTimer(uint32_t periodMs, TimerCallback callback) {
    TimerId id = m_nextId++;
    // A period of 0 would keep the timer due at all times, and ServeOnce would not wait any more.
    if (periodMs == 0) periodMs = 1;
    m_timers[id] = TimerEntry{periodMs, m_clock.NowMs() + periodMs, std::make_shared<TimerCallback>(std::move(callback))};
    return id;
}

void PollEventLoop::StopTimer(TimerId id) { m_timers.erase(id); }

void PollEventLoop::RequestQuit() {
    m_quit.store(true);
    if (m_wake.IsOpen()) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake.Fd(), &one, sizeof one);
    }
}

void PollEventLoop::RunDueTimers() {
    uint64_t now = m_clock.NowMs();
    std::vector<TimerId> due;
    for (const auto& [id, t] : m_timers)
        if (t.due <= now) due.push_back(id);
    for (TimerId id : due) {
        auto it = m_timers.find(id);
        if (it == m_timers.end()) continue;  // stopped by an earlier callback
        // Set before the callback, so a nested ServeOnce does not run the same timer again at
        // once. Counting from now drops missed periods: period 100, due at 1000 and served at
        // 1350, runs once and is next due at 1450.
        it->second.due = now + it->second.period;
        auto callback = it->second.callback;  // survives the timer stopping itself
        (*callback)();
    }
}

bool PollEventLoop::ServeOnce(int maxWaitMs) {
    if (m_quit.load()) return false;
    std::vector<pollfd> fds;
    std::vector<WatchId> ids;
    if (m_wake.IsOpen()) fds.push_back(pollfd{m_wake.Fd(), POLLIN, 0});
    for (const auto& [id, w] : m_watches) {
        if (w.events == 0) continue;
        short ev = 0;
        if (w.events & kIoReadable) ev |= POLLIN;
        if (w.events & kIoWritable) ev |= POLLOUT;
        fds.push_back(pollfd{w.fd, ev, 0});
        ids.push_back(id);
    }
    int timeout = maxWaitMs < 0 ? 0 : maxWaitMs;
    uint64_t now = m_clock.NowMs();
    for (const auto& [id, t] : m_timers) {
        uint64_t left = t.due > now ? t.due - now : 0;
        if (left < static_cast<uint64_t>(timeout)) timeout = static_cast<int>(left);
    }
    int rc = ::poll(fds.data(), fds.size(), timeout);
    if (rc < 0 && errno != EINTR) rc = 0;
    if (m_quit.load()) return false;
    size_t first = m_wake.IsOpen() ? 1 : 0;
    for (size_t i = first; rc > 0 && i < fds.size(); ++i) {
        short re = fds[i].revents;
        if (re == 0) continue;
        // The eventfd has no entry in ids, so with it open fds[1] belongs to ids[0].
        auto it = m_watches.find(ids[i - first]);
        if (it == m_watches.end()) continue;  // removed by an earlier callback
        unsigned ready = 0;
        // An error or hang-up counts as every event the watch asked for, so its callback runs even
        // though neither POLLIN nor POLLOUT is set.
        if (re & (POLLERR | POLLHUP | POLLNVAL)) ready = it->second.events;
        if (re & POLLIN) ready |= kIoReadable;
        if (re & POLLOUT) ready |= kIoWritable;
        ready &= it->second.events;
        if (ready == 0) continue;
        // The copied pointer keeps the function alive if the callback removes its own watch.
        auto callback = it->second.callback;
        (*callback)(ready);
    }
    RunDueTimers();
    return true;
}

void PollEventLoop::Run() {
    while (ServeOnce(100)) {
    }
}

}  // namespace plc
