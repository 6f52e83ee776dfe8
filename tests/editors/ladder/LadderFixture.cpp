#include "LadderFixture.h"

namespace plc::test {

namespace {

int SeriesCount(const CLadderNode* n) {
    int count = 0;
    for (; n; n = n->GetRelation() == CLadderNode::Series ? n->m_pA.get() : nullptr) ++count;
    return count;
}

int ParallelCount(const CLadderNode* n) {
    int count = 0;
    for (; n; n = n->GetRelation() == CLadderNode::Parallel ? n->m_pB.get() : nullptr) ++count;
    return count;
}

std::string Check(const CLadderNode* n, bool inB) {
    std::string where = Dump(n);
    for (const CLadderNode* c : {n->m_pA.get(), n->m_pB.get()})
        if (c && c->m_pParent != n) return "parent of a child of " + where;
    bool series = n->GetRelation() == CLadderNode::Series;
    if (n->GetRelation() != 1 && n->GetRelation() != 2) return "relation of " + where;
    if (!inB && !series) return "parallel element in an A slot: " + where;
    if (inB && series && n->GetType() != CLadderNode::TypeGroup) return "series element in a B slot: " + where;
    switch (n->GetType()) {
    case CLadderNode::TypeCoil:
    case CLadderNode::TypeBlock:
        if (n->m_pB) return "B link on " + where;
        break;
    case CLadderNode::TypeContact:
        if (series ? n->m_pB != nullptr : n->m_pA != nullptr) return "unfollowed link on " + where;
        break;
    case CLadderNode::TypeGroup:
        if (series ? ParallelCount(n->m_pB.get()) < 2 : SeriesCount(n->m_pA.get()) < 2)
            return "group of fewer than two: " + where;
        break;
    default:
        return "comment inside a rung";
    }
    if (n->m_pA) {
        if (n->m_pA->GetType() == CLadderNode::TypeCoil) return "coil below the root";
        if (n->m_pA->GetType() == CLadderNode::TypeBlock && n->GetType() != CLadderNode::TypeCoil &&
            n->GetType() != CLadderNode::TypeBlock)
            return "block off the coil's chain";
        std::string f = Check(n->m_pA.get(), false);
        if (!f.empty()) return f;
    }
    if (n->m_pB) {
        if (n->m_pB->GetType() == CLadderNode::TypeBlock || n->m_pB->GetType() == CLadderNode::TypeCoil)
            return "block or coil in a B slot";
        std::string f = Check(n->m_pB.get(), true);
        if (!f.empty()) return f;
    }
    return {};
}

}  // namespace

std::string ShapeFault(const CLadderNode* root) {
    if (root->GetType() == CLadderNode::TypeComment) return root->m_pA || root->m_pB ? "links on a comment" : "";
    if (root->GetType() != CLadderNode::TypeCoil) return "root is not a coil";
    return Check(root, false);
}

}  // namespace plc::test
