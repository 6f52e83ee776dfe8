#include "compiler/SymbolTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "compiler/CompilerErrors.h"
#include "compiler/CompilerState.h"
#include "compiler/TypeRecord.h"

namespace plc {

int CompareNames(std::string_view a, std::string_view b) {
    size_t common = std::min(a.size(), b.size());
    int byBytes = common ? std::memcmp(a.data(), b.data(), common) : 0;  // memcmp compares unsigned
    if (byBytes != 0) return byBytes;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

CSymbolTable::CSymbolTable(int32_t level) : m_nLevel(level) {}

// Post-order (smaller subtree, greater subtree, node) without recursion: the
// walk keeps its way back up in the next links of the nodes it descended
// through, which nothing reads any more while the table goes.
CSymbolTable::~CSymbolTable() {
    CSymbolNode* node = m_pRoot;
    if (node) node->m_pNext = nullptr;
    while (node) {
        CSymbolNode** link = node->m_pSmaller ? &node->m_pSmaller : node->m_pGreater ? &node->m_pGreater : nullptr;
        if (link) {  // descend, detaching the subtree from its parent
            CSymbolNode* child = *link;
            *link = nullptr;
            child->m_pNext = node;
            node = child;
        } else {  // both subtrees are gone
            CSymbolNode* parent = node->m_pNext;
            delete node;
            node = parent;
        }
    }
}

CSymbolNode* CSymbolTable::Insert(std::string_view name) {
    if (name.size() > kMaxNameLength) {
        ReportErrorCode(17);
        OutputError("\n");
        return nullptr;
    }
    // The tree search for name would end below one of its neighbours in the
    // index: the last entry not greater (equal names count as smaller, so the
    // new node follows them) or the first entry greater; it ends below the
    // deeper of the two, which is a descendant of the other.
    auto after = m_index.upper_bound(IndexProbe{name, UINT64_MAX});
    const IndexEntry* smaller = after == m_index.begin() ? nullptr : &std::prev(after)->second;
    const IndexEntry* greater = after == m_index.end() ? nullptr : &after->second;
    const IndexEntry* parent = smaller;
    if (!parent || (greater && greater->depth > parent->depth)) parent = greater;

    std::unique_ptr<CSymbolNode> created;
    try {
        created = std::make_unique<CSymbolNode>(name);
        m_index.emplace_hint(after, IndexKey{std::string(name), m_nInserted},
                             IndexEntry{created.get(), parent ? parent->depth + 1 : 0});
    } catch (const std::bad_alloc&) {
        ReportErrorCode(1);
        return nullptr;
    }
    ++m_nInserted;
    CSymbolNode* node = created.release();
    node->m_nId = CompilerState::Instance().IdCounters().TakeSymbolId();
    node->m_nLevel = m_nLevel;
    if (!parent)
        m_pRoot = node;
    else if (parent == smaller)
        parent->node->m_pGreater = node;
    else
        parent->node->m_pSmaller = node;
    return node;
}

CSymbolNode* CSymbolTable::Lookup(std::string_view name) const {
    auto first = m_index.lower_bound(IndexProbe{name, 0});
    return first != m_index.end() && first->first.name == name ? first->second.node : nullptr;
}

CSymbolNode* CSymbolTable::Enter(std::string_view name) {
    if (CSymbolNode* existing = Lookup(name)) {
        OutputError("\n %s 名称", std::string(name).c_str());
        ReportErrorCode(59);
        return existing;
    }
    return Insert(name);
}

CSymbolNode* CSymbolTable::AddStandardType(std::string_view name, int32_t kind, int32_t form, int32_t size,
                                           int32_t cells, StandardType slot) {
    CSymbolNode* node = Insert(name);
    if (!node) return nullptr;
    node->m_nKind = kind;
    node->m_bPredefined = node->m_bPredefined2 = true;
    CTypeRecord* type = node->NewOwnedType(form);
    if (!type) return nullptr;
    type->m_nSize = size;
    type->m_nCells = cells;
    node->m_pType = type;
    m_pStandardTypes[slot] = type;
    return node;
}

bool CSymbolTable::InitStandardTypes(CSymbolTable& constants) {
    CSymbolNode* boolNode = AddStandardType("BOOL", nkTypeName, tfEnumeration, 1, 1, stBOOL);
    if (!boolNode) return false;
    CSymbolNode* trueNode = constants.Insert("TRUE");
    CSymbolNode* falseNode = trueNode ? constants.Insert("FALSE") : nullptr;
    if (!falseNode) return false;
    for (CSymbolNode* constant : {trueNode, falseNode}) {
        constant->m_nKind = nkConstant;
        constant->m_bPredefined = constant->m_bPredefined2 = true;
        constant->m_pType = boolNode->m_pType;
    }
    trueNode->m_nValue = 1;
    falseNode->m_pNext = trueNode;
    boolNode->m_pType->m_pFirstConstant = falseNode;
    boolNode->m_pType->m_nHigh = 1;

    struct Scalar {
        const char* name;
        int32_t kind;
        int32_t form;
        int32_t size;
        int32_t cells;
        StandardType slot;
    };
    static const Scalar kScalars[] = {
        {"INT", nkTypeName, tfScalar, 4, 1, stINT},      {"DINT", nkTypeName, tfScalar, 4, 1, stDINT},
        {"REAL", nkTypeName, tfScalar, 4, 1, stREAL},    {"DATE", nkTypeName, tfScalar, 4, 1, stDATE},
        {"TIME", nkTypeName, tfScalar, 4, 1, stTIME},    {"FBCALL", nkFbCall, tfFbCall, 0, 0, stFBCALL},
        {"SINT", nkTypeName, tfScalar, 1, 1, stSINT},    {"BYTE", nkTypeName, tfScalar, 1, 1, stBYTE},
        {"WORD", nkTypeName, tfScalar, 2, 1, stWORD},    {"DWORD", nkTypeName, tfScalar, 4, 1, stDWORD},
    };
    for (const Scalar& s : kScalars)
        if (!AddStandardType(s.name, s.kind, s.form, s.size, s.cells, s.slot)) return false;

    // The generic names share the records of REAL and DWORD.
    struct Alias {
        const char* name;
        StandardType slot;
        StandardType shares;
    };
    static const Alias kAliases[] = {{"ANY_NUM", stANY_NUM, stREAL}, {"ANY_BIT", stANY_BIT, stDWORD}};
    for (const Alias& a : kAliases) {
        CSymbolNode* node = Insert(a.name);
        if (!node) return false;
        node->m_nKind = nkTypeName;
        node->m_bPredefined = node->m_bPredefined2 = true;
        node->m_pType = m_pStandardTypes[a.slot] = m_pStandardTypes[a.shares];
    }
    return true;
}

}  // namespace plc
