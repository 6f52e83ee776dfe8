#pragma once
// While it lives, every write that would take a file past a few bytes fails
// (the process's file-size limit, with its signal ignored), as a full disk
// would make it fail; also for root, whom permissions do not stop.

#include <signal.h>
#include <sys/resource.h>

namespace plc::test {

class FailingWrites {
public:
    explicit FailingWrites(rlim_t maxBytes = 4) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_old;
        small.rlim_cur = maxBytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FailingWrites() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

}  // namespace plc::test
