#pragma once
// Where a task thread's priority meets the operating system. A task hands
// over its thread priority value, priority × 4 − 12 for the configured
// priorities 1 to 5 (−8, −4, 0, 4, 8; higher runs first), and 2 when it is
// being stopped. The default seam maps the value to the thread's nice value
// (nice = −value / 2, so −8 → 4 and 8 → −4) and never to a real-time policy:
// a program that loops without end must not starve the thread that delivers
// the stop. A refusal (no permission to lower the nice value when not root)
// is recorded and otherwise ignored.

#include <cstdint>
#include <mutex>
#include <sys/types.h>
#include <vector>

namespace plc {

class IPrioritySeam {
public:
    virtual ~IPrioritySeam() = default;
    // Gives thread tid (a kernel thread id) the priority value; false when
    // the system refused it.
    virtual bool SetThreadPriority(pid_t tid, int32_t priority) = 0;
};

// The nice value a thread priority value maps to.
int NiceForPriority(int32_t priority);

// The kernel thread id of the calling thread.
pid_t CurrentThreadId();

// setpriority on the thread, with a record of every call.
class CNicePrioritySeam final : public IPrioritySeam {
public:
    struct Applied {
        pid_t tid;
        int32_t priority;
        int nice;
        int error;  // errno of a refused call; 0 when it was taken
    };
    // The record keeps the last kMaxRecords calls.
    static constexpr size_t kMaxRecords = 64;

    bool SetThreadPriority(pid_t tid, int32_t priority) override;
    std::vector<Applied> Records() const;

private:
    mutable std::mutex m_lock;
    std::vector<Applied> m_records;
};

// The process's seam, used by tasks that were given none.
CNicePrioritySeam& SystemPrioritySeam();

}  // namespace plc
