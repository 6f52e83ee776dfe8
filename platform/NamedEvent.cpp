/*
 * Gives processes a shared flag to set, reset and wait for, built from files, flocks and inotify.
 * Create and Open both go through Attach, which takes a shared holder lock and opens the state
 * file; Set, Reset, IsSet and the waits then work on that descriptor. They take the handle's mutex
 * first and the file's flock second, to keep out other threads and then other processes. Close
 * gives up the holder lock and deletes the files when no other holder is left.
 */
#include "platform/NamedEvent.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

// Layout of one event: "<scope>/events/<hex name>/" holds
//   holders  every open handle keeps a shared flock on it (liveness);
//   state    two bytes, the kind ('M' manual, 'A' auto) and the signalled
//            flag, changed under an exclusive flock of the file itself.
// Waiters watch the state file with inotify, so a Set in any process wakes
// them at once. Creating, opening and removing run under the folder lock of
// "<scope>/events".

namespace plc {

namespace {

constexpr char kManual = 'M';
constexpr char kAuto = 'A';

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The files go first, since remove deletes a folder only when it is empty. Errors are dropped
// because missing files are normal here.
void RemoveEventFiles(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::remove(dir / "state", ec);
    std::filesystem::remove(dir / "holders", ec);
    std::filesystem::remove(dir, ec);
}

bool LockFd(int fd, int op) {
    // A signal can interrupt a blocking flock, so EINTR means try again.
    while (::flock(fd, op) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Holds the exclusive flock of a state file for one read-modify-write.
class CStateLock {
public:
    explicit CStateLock(int fd) : m_fd(fd), m_locked(LockFd(fd, LOCK_EX)) {}
    ~CStateLock() {
        if (m_locked) ::flock(m_fd, LOCK_UN);
    }
    bool Locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked;
};

}  // namespace

CNamedEvent::~CNamedEvent() { Close(); }

bool CNamedEvent::Create(std::string_view name, bool manualReset, bool initialState, bool* existed,
                         std::string* error) {
    return Attach(name, true, manualReset, initialState, existed, error);
}

bool CNamedEvent::Open(std::string_view name, std::string* error) {
    return Attach(name, false, false, false, nullptr, error);
}

bool CNamedEvent::Attach(std::string_view name, bool create, bool manualReset, bool initialState,
                         bool* existed, std::string* error) {
    // Stands before the folder lock below, because Close takes the folder lock itself.
    Close();
    std::string fileName = ScopeFileName(name);
    if (fileName.empty()) {
        SetError(error, "event name empty or longer than " + std::to_string(kMaxScopeNameBytes) + " bytes");
        return false;
    }
    auto folder = RuntimeScopeSubdir("events", error);
    if (folder.empty()) return false;
    CScopeFolderLock guard(folder);
    if (!guard.Locked()) {
        SetError(error, "cannot lock " + folder.string());
        return false;
    }
    auto dir = folder / fileName;
    // Decided once under the folder lock and used to the end: a live event keeps its folder and
    // state, a dead one is wiped and built anew.
    bool alive = IsHolderLockHeld(dir / "holders");
    if (!alive) {
        RemoveEventFiles(dir);  // what a killed holder left behind
        if (!create) {
            SetError(error, "no such event");
            return false;
        }
        if (::mkdir(dir.c_str(), 0700) != 0) {
            SetError(error, "cannot create " + dir.string() + ": " + std::strerror(errno));
            return false;
        }
    }
    if (!m_holder.Open(dir / "holders") || !m_holder.TryLock(false)) {
        SetError(error, "cannot hold " + dir.string() + ": " + std::strerror(errno));
        // Close returns early while m_stateFd is negative, so a failure from here on must release
        // the holder lock itself.
        m_holder.Close();
        if (!alive) RemoveEventFiles(dir);
        return false;
    }
    auto statePath = dir / "state";
    // For a live event O_CREAT is left out, so a missing state file is an error and not a fresh
    // event with an invented state.
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (alive ? 0 : O_CREAT | O_TRUNC);
    int fd = ::open(statePath.c_str(), flags, 0600);
    if (fd >= 0 && !alive) {
        const char state[2] = {manualReset ? kManual : kAuto, static_cast<char>(initialState ? 1 : 0)};
        if (::pwrite(fd, state, 2, 0) != 2) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        SetError(error, "cannot open " + statePath.string() + ": " + std::strerror(errno));
        m_holder.Close();
        if (!alive) RemoveEventFiles(dir);
        return false;
    }
    m_name = std::string(name);
    m_dir = dir;
    m_statePath = statePath;
    m_stateFd = fd;
    if (existed) *existed = alive;
    return true;
}

void CNamedEvent::Close() {
    if (m_stateFd < 0) return;
    auto folder = m_dir.parent_path();
    CScopeFolderLock guard(folder);
    ::close(m_stateFd);
    m_stateFd = -1;
    // Gives up this handle's share first, so that the exclusive try below asks whether anyone else
    // still holds the event.
    m_holder.Unlock();
    // The last handle removes the files; under the folder lock nobody can
    // come in between.
    if (guard.Locked() && m_holder.TryLock(true)) RemoveEventFiles(m_dir);
    m_holder.Close();
    m_name.clear();
    m_dir.clear();
    m_statePath.clear();
}

bool CNamedEvent::WriteSignalled(bool signalled) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stateFd < 0) return false;
    CStateLock stateLock(m_stateFd);
    if (!stateLock.Locked()) return false;
    const char flag = signalled ? 1 : 0;
    // Writes only byte 1, as byte 0 keeps the kind. Rewriting the same value still wakes the
    // watchers, which then check again.
    return ::pwrite(m_stateFd, &flag, 1, 1) == 1;
}

bool CNamedEvent::Set() { return WriteSignalled(true); }

bool CNamedEvent::Reset() { return WriteSignalled(false); }

bool CNamedEvent::IsSet() { return TryConsume(false) == 1; }

int CNamedEvent::TryConsume(bool consume) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stateFd < 0) return -1;
    CStateLock stateLock(m_stateFd);
    if (!stateLock.Locked()) return -1;
    char state[2];
    if (::pread(m_stateFd, state, 2, 0) != 2) return -1;
    if (state[1] == 0) return 0;
    // Test and reset share one flock, so two waiters cannot both take an auto-reset event. 'A',1
    // becomes 'A',0 and returns 1, and the next call returns 0; 'M',1 returns 1 until Reset.
    if (consume && state[0] != kManual) {
        const char flag = 0;
        if (::pwrite(m_stateFd, &flag, 1, 1) != 1) return -1;
    }
    return 1;
}

EventWaitResult CNamedEvent::Wait(int timeoutMs) {
    CNamedEvent* self = this;
    return WaitAny(std::span<CNamedEvent* const>(&self, 1), timeoutMs);
}

EventWaitResult CNamedEvent::WaitAny(std::span<CNamedEvent* const> events, int timeoutMs) {
    EventWaitResult failed;
    if (events.empty()) return failed;
    int notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify < 0) return failed;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{notify};
    for (CNamedEvent* ev : events) {
        if (!ev || !ev->IsOpen()) return failed;
        if (::inotify_add_watch(notify, ev->m_statePath.c_str(), IN_MODIFY) < 0) return failed;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // The watches stand before the check, so a Set after it is never missed.
        for (size_t i = 0; i < events.size(); ++i) {
            int r = events[i]->TryConsume(true);
            if (r < 0) return failed;
            if (r == 1) return {EventWaitResult::Signalled, static_cast<int>(i)};
        }
        int wait = -1;
        // The cast rounds down, so 1 is added to keep poll from waking too early: with 9.6 ms
        // left, left is 9 and the wait 10. A timeout of 0 checks the events once; a negative one
        // leaves wait at -1, which poll takes as no limit.
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return {EventWaitResult::TimedOut, -1};
            wait = static_cast<int>(left) + 1;
        }
        pollfd pfd{notify, POLLIN, 0};
        int rc = ::poll(&pfd, 1, wait);
        if (rc < 0 && errno != EINTR) return failed;
        if (rc > 0) {
            // The records are thrown away, since the loop checks the events again. They must be
            // drained or poll would return at once on each pass; the non-blocking read fails when
            // none are left.
            alignas(inotify_event) char buffer[4096];
            while (::read(notify, buffer, sizeof buffer) > 0) {
            }
        }
    }
}

bool NamedEventExists(std::string_view name) {
    // The probe is itself a holder until it closes on return. A failure to reach or lock the
    // folder also gives false.
    CNamedEvent probe;
    return probe.Open(name);
}

}  // namespace plc
