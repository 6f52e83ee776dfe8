/*
 * Walks and edits ladder trees for tests. The shape check descends from the root, telling each
 * call whether its node sits in an A or a B slot, and returns the first fault as text. The random
 * edits pick a target from the elements currently in the document, select it and then apply one
 * operation, because the document's edits act on the selection.
 */
#include "LadderFixture.h"

namespace plc::test {

namespace {

// Follows A links while the relation is series. An element of another relation is still counted
// but ends the walk; null gives 0.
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

// Needs a non-null node. Tests the node itself before its children, A before B, so the fault
// nearest the root on a path is the one reported.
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
        // A series contact goes on through A and a parallel one through B, so the other link must
        // be empty.
        if (series ? n->m_pB != nullptr : n->m_pA != nullptr) return "unfollowed link on " + where;
        break;
    case CLadderNode::TypeGroup:
        // A series group keeps parallel branches in B, a parallel group a series chain in A.
        // Branches a and b count as 2 and pass; a lone one fails.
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

// The pointers still belong to the document, so collect them again after an edit that may delete
// elements.
std::vector<CLadderNode*> ElementsOf(CLadderEditorDoc& doc, int32_t type) {
    std::vector<CLadderNode*> all;
    std::vector<CLadderNode*> out;
    for (auto& r : doc.GetRungs()) r->Flatten(all);
    for (CLadderNode* n : all)
        if (n->GetType() == type) out.push_back(n);
    return out;
}

// Needs at least one coil, since the index is taken modulo their number. The caller keeps counter
// between calls so that names stay distinct.
std::string RandomLadderAdd(CLadderEditorDoc& doc, std::mt19937& rng, int& counter) {
    auto contacts = ElementsOf(doc, CLadderNode::TypeContact);
    auto coils = ElementsOf(doc, CLadderNode::TypeCoil);
    std::string name = "n" + std::to_string(++counter);
    int op = static_cast<int>(rng() % 5);
    // Without contacts, or for 3 and 4, the add works from a coil. A 4 inserts a block while there
    // are fewer than three, otherwise a contact.
    if (contacts.empty() || op >= 3) {
        doc.Select(coils[rng() % coils.size()]);
        if (op == 4 && ElementsOf(doc, CLadderNode::TypeBlock).size() < 3) {
            EXPECT_TRUE(doc.InsertBeforeCoil(Block(name, "T1", {MakePort("EN", "BOOL")}, {MakePort("ENO", "BOOL")})));
            return name;
        }
        EXPECT_TRUE(doc.AddLeft(Contact(name, 1)));
        return name;
    }
    doc.Select(contacts[rng() % contacts.size()]);
    bool ok = op == 0 ? doc.AddRight(Contact(name, 1)) : op == 1 ? doc.AddLeft(Contact(name, 1))
                                                                 : doc.AddParallel(Contact(name, 2));
    EXPECT_TRUE(ok);
    return name;
}

void RandomLadderEdits(CLadderEditorDoc& doc, std::mt19937& rng, int steps) {
    int counter = 0;
    for (int step = 0; step < steps; ++step) {
        // About one step in three deletes. Coils are never picked, and with no contact or block
        // the step does nothing.
        if (rng() % 3 == 0) {
            auto targets = ElementsOf(doc, CLadderNode::TypeContact);
            auto blocks = ElementsOf(doc, CLadderNode::TypeBlock);
            targets.insert(targets.end(), blocks.begin(), blocks.end());
            if (!targets.empty()) {
                doc.Select(targets[rng() % targets.size()]);
                doc.DeleteSelected();
            }
        } else {
            RandomLadderAdd(doc, rng, counter);
        }
    }
}

std::string ShapeFault(const CLadderNode* root) {
    if (root->GetType() == CLadderNode::TypeComment) return root->m_pA || root->m_pB ? "links on a comment" : "";
    if (root->GetType() != CLadderNode::TypeCoil) return "root is not a coil";
    return Check(root, false);
}

}  // namespace plc::test
