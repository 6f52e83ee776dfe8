#pragma once
// The runtime's symbol table: a tree of CRuntimeNode ordered by name, as the
// compiler built it (bytes compared as unsigned, case-sensitive; equal or
// greater names go to the greater subtree, a new node becomes a leaf). The
// table does not own its nodes: the loader's node table does.
//
// The tree's shape is what the compiler's was, so a walk in pre-order meets
// the names in the compiler's order. An ordered index finds a new node's
// place and answers Lookup without walking the tree, so a tree that
// degenerated into a long list costs no more than a balanced one.

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "runtime/load/RuntimeType.h"

namespace plc {

class CRuntimeNode;

class CRuntimeTable {
public:
    // kind: the compiler's table level.
    explicit CRuntimeTable(int32_t kind) : m_nKind(kind) {}
    CRuntimeTable(const CRuntimeTable&) = delete;
    CRuntimeTable& operator=(const CRuntimeTable&) = delete;

    // Links an existing node into the tree as a new leaf.
    void InsertNode(CRuntimeNode* node);
    // The node of exactly that name (the first inserted of equal names, the
    // one a search of the tree finds); none.
    CRuntimeNode* Lookup(std::string_view name) const;

    // Calls visit(CRuntimeNode&) for every node: node, smaller subtree,
    // greater subtree.
    template <class Visit>
    void ForEachPreOrder(Visit&& visit) const {
        std::vector<CRuntimeNode*> pending;
        if (m_pRoot) pending.push_back(m_pRoot);
        while (!pending.empty()) {
            CRuntimeNode* node = pending.back();
            pending.pop_back();
            PushChildren(node, pending);
            visit(*node);
        }
    }

    size_t Count() const { return m_index.size(); }
    CRuntimeType* BasicTypeRecord(BasicType slot) const {
        return slot >= 0 && slot < kBasicTypeSlots ? m_pBasicTypes[static_cast<size_t>(slot)] : nullptr;
    }

    const int32_t m_nKind;
    CRuntimeNode* m_pRoot = nullptr;
    // The basic-type slots (only the types table fills them).
    std::array<CRuntimeType*, kBasicTypeSlots> m_pBasicTypes{};

private:
    static void PushChildren(CRuntimeNode* node, std::vector<CRuntimeNode*>& pending);

    struct Key {
        std::string_view name;  // the node's own name, which lives as long as the node
        uint64_t order;         // insertion order
    };
    struct KeyLess {
        bool operator()(const Key& a, const Key& b) const;
    };
    struct Entry {
        CRuntimeNode* node;
        uint64_t depth;
    };
    std::map<Key, Entry, KeyLess> m_index;
    uint64_t m_nInserted = 0;
};

// Orders two names as the tree does: byte by byte as unsigned bytes, a name
// that is a prefix of the other first.
int CompareRuntimeNames(std::string_view a, std::string_view b);

}  // namespace plc
