#pragma once
// Stand-ins around the task threads: a priority seam that records what it is
// given and a breakpoint list that the test changes.

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "objfile/SourcePosition.h"
#include "runtime/exec/BreakpointSource.h"
#include "runtime/tasks/PrioritySeam.h"

namespace plc::test {

// Records every priority value a task hands over.
class RecordingPrioritySeam : public IPrioritySeam {
public:
    struct Call {
        pid_t tid;
        int32_t priority;
    };
    bool SetThreadPriority(pid_t tid, int32_t priority) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back({tid, priority});
        return true;
    }
    std::vector<Call> Calls() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
};

// Breakpoints at positions (line, POU ID, node type), changed by the test.
class TestBreakpoints : public IBreakpointSource {
public:
    size_t CountMatches(const SourcePosition& p) const override {
        std::lock_guard<std::mutex> lock(m_lock);
        size_t n = 0;
        for (const SourcePosition& b : m_list)
            if (b.position == p.position && b.pouId == p.pouId && b.nodeType == p.nodeType) ++n;
        return n;
    }
    void Add(int32_t line, int32_t pouId, int32_t nodeType) {
        std::lock_guard<std::mutex> lock(m_lock);
        SourcePosition p;
        p.position = line;
        p.pouId = pouId;
        p.nodeType = nodeType;
        m_list.push_back(p);
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_list.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<SourcePosition> m_list;
};

}  // namespace plc::test
