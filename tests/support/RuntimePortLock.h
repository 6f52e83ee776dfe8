#pragma once
// The development system's fixed runtime port is one per machine, whatever
// program folder or build a test runs from: a test that uses it holds this
// lock for its whole run, so that two such tests never meet on the port. The
// scripts that start a runtime on the port take the same lock
// (scripts/runtime-port-lock.sh names the same file).

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plc::test {

inline constexpr char kRuntimePortLockFile[] = "/tmp/plc-runtime-port-3210.lock";

class RuntimePortLock {
public:
    // Waits until the lock is free; path names another lock file for tests of
    // the lock itself.
    explicit RuntimePortLock(const char* path = kRuntimePortLockFile)
        : m_fd(::open(path, O_CREAT | O_RDWR | O_CLOEXEC, 0666)) {
        if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
    }
    ~RuntimePortLock() {
        if (m_fd < 0) return;
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    RuntimePortLock(const RuntimePortLock&) = delete;
    RuntimePortLock& operator=(const RuntimePortLock&) = delete;

private:
    int m_fd;
};

}  // namespace plc::test
