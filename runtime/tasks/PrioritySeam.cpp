/*
 * Turns a task's priority value into a nice value, applies it to one kernel thread and records the
 * outcome under a mutex.
 */
#include "runtime/tasks/PrioritySeam.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace plc {

// The division drops the fraction, so 2 gives -1 while 1 and -1 both give 0.
int NiceForPriority(int32_t priority) { return std::clamp(-priority / 2, -20, 19); }

pid_t CurrentThreadId() { return ::gettid(); }

bool CNicePrioritySeam::SetThreadPriority(pid_t tid, int32_t priority) {
    const int nice = NiceForPriority(priority);
    // On Linux PRIO_PROCESS with a thread id changes that thread alone.
    const int rc = ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
    // errno is taken at once, before the lock or the vector can overwrite it.
    const int error = rc == 0 ? 0 : errno;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_records.size() >= kMaxRecords) m_records.erase(m_records.begin());
    m_records.push_back({tid, priority, nice, error});
    return rc == 0;
}

std::vector<CNicePrioritySeam::Applied> CNicePrioritySeam::Records() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records;
}

CNicePrioritySeam& SystemPrioritySeam() {
    static CNicePrioritySeam seam;
    return seam;
}

}  // namespace plc
