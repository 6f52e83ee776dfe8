/*
 * Keeps position triples in a locked list and mirrors the list's length in an atomic count. Each
 * change stores the count before it releases the lock, so the count follows the changes in order
 * and a lookup can skip the lock when nothing is set.
 */
#include "runtime/control/BreakpointList.h"

#include <algorithm>

namespace plc {

void CBreakpointList::Add(int32_t first, int32_t second, int32_t third) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nodes.push_back({first, second, third});
    m_count.store(m_nodes.size(), std::memory_order_release);
}

void CBreakpointList::Remove(int32_t first, int32_t second, int32_t third) {
    std::lock_guard<std::mutex> lock(m_lock);
    const BreakpointNode wanted{first, second, third};
    auto it = std::find(m_nodes.begin(), m_nodes.end(), wanted);
    if (it == m_nodes.end()) return;
    // Takes out one node: after two adds of (5, 2, 1), CountMatches still gives 1 until a second
    // remove.
    m_nodes.erase(it);
    m_count.store(m_nodes.size(), std::memory_order_release);
}

void CBreakpointList::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nodes.clear();
    m_count.store(0, std::memory_order_release);
}

size_t CBreakpointList::CountMatches(const SourcePosition& position) const {
    // A breakpoint added just after this check is counted by the next lookup.
    if (Empty()) return 0;
    const BreakpointNode at{position.position, position.pouId, position.nodeType};
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<size_t>(std::count(m_nodes.begin(), m_nodes.end(), at));
}

std::vector<BreakpointNode> CBreakpointList::Snapshot() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return {m_nodes.begin(), m_nodes.end()};
}

size_t CBreakpointList::Size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nodes.size();
}

}  // namespace plc
