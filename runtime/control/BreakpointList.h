#pragma once
// The breakpoints that the development system has set, in the order they were
// added. A breakpoint is the three integers of a statement's position block
// (position number, POU id, node type); one that is set twice is held twice,
// and each remove takes away one, the first from the head.
//
// Requests change the list on the user-interface thread while the executors
// look it up on the task threads. Every change and every lookup holds the
// list's lock, and a lookup only counts the matches: the executor calls its
// breakpoint hook afterwards, outside the lock, so a hook that waits for the
// network never keeps a request from changing the list.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include "objfile/SourcePosition.h"
#include "runtime/exec/BreakpointSource.h"

namespace plc {

struct BreakpointNode {
    int32_t first = 0;   // position number: the line, FBD debug ID or rung
    int32_t second = 0;  // POU id
    int32_t third = 0;   // node type

    bool operator==(const BreakpointNode&) const = default;
};

class CBreakpointList : public IBreakpointSource {
public:
    // Appends a breakpoint after the last one.
    void Add(int32_t first, int32_t second, int32_t third);
    // Removes the first breakpoint (from the head) with these three values;
    // nothing when none has them.
    void Remove(int32_t first, int32_t second, int32_t third);
    // Removes every breakpoint.
    void Clear();

    // How many breakpoints lie at the statement whose position block this
    // is: the breakpoint hook is called once for each of them.
    size_t CountMatches(const SourcePosition& position) const override;
    // A copy of the list, head first.
    std::vector<BreakpointNode> Snapshot() const;
    size_t Size() const;
    bool Empty() const { return m_count.load(std::memory_order_acquire) == 0; }

private:
    mutable std::mutex m_lock;
    std::list<BreakpointNode> m_nodes;
    std::atomic<size_t> m_count{0};  // lets a lookup in an empty list skip the lock
};

}  // namespace plc
