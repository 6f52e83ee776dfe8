#include "runtime/load/RuntimeTable.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/load/RuntimeNode.h"

namespace plc {

int CompareRuntimeNames(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;  // memcmp compares unsigned bytes
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool CRuntimeTable::KeyLess::operator()(const Key& a, const Key& b) const {
    int byName = CompareRuntimeNames(a.name, b.name);
    return byName < 0 || (byName == 0 && a.order < b.order);
}

void CRuntimeTable::PushChildren(CRuntimeNode* node, std::vector<CRuntimeNode*>& pending) {
    if (node->m_pGreater) pending.push_back(node->m_pGreater);
    if (node->m_pSmaller) pending.push_back(node->m_pSmaller);
}

void CRuntimeTable::InsertNode(CRuntimeNode* node) {
    node->m_pSmaller = nullptr;
    node->m_pGreater = nullptr;
    Key key{node->m_strName, m_nInserted++};
    // A new leaf hangs below the deeper of its two neighbours in name order:
    // below its predecessor as the greater child, or below its successor as
    // the smaller one (equal names count as greater, and a later insertion
    // orders after the earlier ones).
    auto next = m_index.lower_bound(key);
    const Entry* successor = next != m_index.end() ? &next->second : nullptr;
    const Entry* predecessor = next != m_index.begin() ? &std::prev(next)->second : nullptr;
    uint64_t depth = 0;
    if (predecessor && (!successor || predecessor->depth > successor->depth)) {
        predecessor->node->m_pGreater = node;
        depth = predecessor->depth + 1;
    } else if (successor) {
        successor->node->m_pSmaller = node;
        depth = successor->depth + 1;
    } else {
        m_pRoot = node;
    }
    m_index.emplace_hint(next, key, Entry{node, depth});
}

CRuntimeNode* CRuntimeTable::Lookup(std::string_view name) const {
    auto it = m_index.lower_bound(Key{name, 0});
    if (it == m_index.end() || CompareRuntimeNames(it->first.name, name) != 0) return nullptr;
    return it->second.node;
}

}  // namespace plc
