#pragma once
// A table of names: a sorted, unbalanced tree of CSymbolNode ordered by name
// (bytes compared as unsigned, case-sensitive; equal or greater names go to
// the greater subtree). The object files list a table in the tree's pre-order,
// so the shape of the tree is part of the output.
//
// Sorted names make that tree a list, so neither Insert nor Lookup walks it:
// an ordered index of (name, insertion order) finds a new node's place (its
// parent is the deeper of its two neighbours in that order) and answers
// Lookup with the earliest inserted of equal names, the node the tree search
// would find.
//
// The table owns its nodes; walks and destruction are iterative, so a tree
// that degenerated into a list of 100,000 nodes does not exhaust the stack.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <map>
#include <vector>

#include "compiler/SymbolNode.h"
#include "objfile/StandardType.h"

namespace plc {

class CTypeRecord;

// Orders two names as the tree does: byte by byte as unsigned bytes, a name
// that is a prefix of the other first. Negative, zero or positive.
int CompareNames(std::string_view a, std::string_view b);

class CSymbolTable {
public:
    explicit CSymbolTable(int32_t level);
    virtual ~CSymbolTable();
    CSymbolTable(const CSymbolTable&) = delete;
    CSymbolTable& operator=(const CSymbolTable&) = delete;

    // A new node of that name (level = the table's, type none, the next
    // symbol id), linked into the tree; equal names are not checked. A name
    // longer than kMaxNameLength bytes would not fit the node files: error 17
    // and no node. Out of memory: error 1 and no node.
    CSymbolNode* Insert(std::string_view name);

    // The node of exactly that name; none.
    CSymbolNode* Lookup(std::string_view name) const;

    // Lookup, else Insert. An existing name writes "\n %s 名称" to the error
    // tab, reports error 59 and gives the existing node.
    CSymbolNode* Enter(std::string_view name);

    // Fills this (the types) table with the standard type names and its
    // standard-type slots; "TRUE" and "FALSE" go into constants.
    // Their ids are fixed when the counters were reset: BOOL node 0 type 0 to
    // DWORD node 12 type 10, ANY_NUM 13 and ANY_BIT 14. False after error 1.
    bool InitStandardTypes(CSymbolTable& constants);

    // Calls visit(CSymbolNode&) for every node: node, smaller subtree,
    // greater subtree.
    template <class Visit>
    void ForEachPreOrder(Visit&& visit) const {
        std::vector<CSymbolNode*> pending;
        if (m_pRoot) pending.push_back(m_pRoot);
        while (!pending.empty()) {
            CSymbolNode* node = pending.back();
            pending.pop_back();
            if (node->m_pGreater) pending.push_back(node->m_pGreater);
            if (node->m_pSmaller) pending.push_back(node->m_pSmaller);
            visit(*node);
        }
    }

    bool IsEmpty() const { return m_pRoot == nullptr; }
    size_t Count() const { return m_index.size(); }
    CTypeRecord* StandardTypeRecord(StandardType slot) const { return m_pStandardTypes[slot]; }

    const int32_t m_nLevel;
    CSymbolNode* m_pRoot = nullptr;
    std::array<CTypeRecord*, kStandardTypeCount> m_pStandardTypes{};  // types table only

private:
    struct IndexKey {
        std::string name;
        uint64_t order;  // insertion order within the table
    };
    struct IndexProbe {
        std::string_view name;
        uint64_t order;
    };
    struct IndexLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            int byName = CompareNames(a.name, b.name);
            return byName < 0 || (byName == 0 && a.order < b.order);
        }
    };
    struct IndexEntry {
        CSymbolNode* node;
        uint64_t depth;  // the root has depth 0
    };

    CSymbolNode* AddStandardType(std::string_view name, int32_t kind, int32_t form, int32_t size,
                                 int32_t cells, StandardType slot);

    std::map<IndexKey, IndexEntry, IndexLess> m_index;
    uint64_t m_nInserted = 0;
};

}  // namespace plc
