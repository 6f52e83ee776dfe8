// The tree edits of the ladder document. Every edit first takes the parent
// links from the tree itself, so none depends on a drawing having run, and
// every replacement goes into the slot that actually held the element it
// replaces, found by pointer.

#include "editors/ladder/LadderEditorDoc.h"
#include "editors/ladder/LadderServices.h"
#include "editors/ladder/LogicNode.h"

namespace plc {

namespace {

using NodePtr = std::unique_ptr<CLadderNode>;

NodePtr Take(NodePtr& link) {
    NodePtr n = std::move(link);
    if (n) n->m_pParent = nullptr;
    return n;
}

bool IsGroup(const CLadderNode* n, int32_t relation) {
    return n && n->GetType() == CLadderNode::TypeGroup && n->GetRelation() == relation;
}
bool IsContact(const CLadderNode* n) { return n && n->GetType() == CLadderNode::TypeContact; }

void SetParents(CLadderNode* root) {
    std::vector<CLadderNode*> pending{root};
    root->m_pParent = nullptr;
    while (!pending.empty()) {
        CLadderNode* n = pending.back();
        pending.pop_back();
        for (CLadderNode* c : {n->m_pA.get(), n->m_pB.get()})
            if (c) {
                c->m_pParent = n;
                pending.push_back(c);
            }
    }
}

CLadderNode* LastAlongA(CLadderNode* n) {
    while (n->m_pA) n = n->m_pA.get();
    return n;
}

// The last branch of a parallel chain.
CLadderNode* LastBranch(CLadderNode* n) {
    while (n->GetRelation() == CLadderNode::Parallel && n->m_pB) n = n->m_pB.get();
    return n;
}

// The next branch below an element of a parallel chain.
CLadderNode* NextBranch(const CLadderNode* n) {
    return n && n->GetRelation() == CLadderNode::Parallel ? n->m_pB.get() : nullptr;
}

}  // namespace

std::unique_ptr<CLadderNode>& CLadderEditorDoc::SlotOf(CLadderNode* node) {
    if (CLadderNode* parent = node->m_pParent) return parent->m_pA.get() == node ? parent->m_pA : parent->m_pB;
    for (NodePtr& rung : m_rungs)
        if (rung.get() == node) return rung;
    static NodePtr none;  // only for a node outside the body, which the edits never pass
    none.reset();
    return none;
}

bool CLadderEditorDoc::RefuseAdd(std::unique_ptr<CLadderNode>& node) {
    node.reset();
    ClearSelection();
    LadderMessage("所选的元件类型未知");
    return false;
}

namespace {

// Puts repl where old stood and gives old back, its links as they are.
NodePtr Replace(NodePtr& slot, NodePtr repl) {
    CLadderNode* parent = slot ? slot->m_pParent : nullptr;
    NodePtr old = std::move(slot);
    slot = std::move(repl);
    if (slot) slot->m_pParent = parent;
    return old;
}

// Puts a new group of relation rel where s stood (in slot). The group takes over s's own
// link of that relation; s, turned to the other relation, comes back for the caller to
// place inside the group.
struct Regrouped {
    CLadderNode* group;
    NodePtr self;
};

Regrouped Regroup(NodePtr& slot, CLadderNode* s, int32_t rel) {
    auto group = std::make_unique<CLogicNode>(rel);
    if (rel == CLadderNode::Parallel)
        group->SetB(Take(s->m_pB));
    else
        group->SetA(Take(s->m_pA));
    CLadderNode* g = group.get();
    NodePtr self = Replace(slot, std::move(group));
    self->SetRelation(rel == CLadderNode::Parallel ? CLadderNode::Series : CLadderNode::Parallel);
    return {g, std::move(self)};
}

// What goes into a B slot heads a branch: a lone contact takes relation 2, a
// series chain of more than a lone series group is held by a parallel group.
NodePtr AsBranch(NodePtr head) {
    if (!head || head->GetRelation() != CLadderNode::Series) return head;
    if (!head->m_pA && head->GetType() == CLadderNode::TypeGroup) return head;
    if (!head->m_pA && head->GetType() == CLadderNode::TypeContact) {
        head->SetRelation(CLadderNode::Parallel);
        return head;
    }
    auto group = std::make_unique<CLogicNode>(CLadderNode::Parallel);
    group->SetA(std::move(head));
    return group;
}

}  // namespace

NodePtr CLadderEditorDoc::Put(CLadderNode* old, NodePtr repl) {
    bool inB = old->m_pParent && old->m_pParent->m_pB.get() == old;
    return Replace(SlotOf(old), inB ? AsBranch(std::move(repl)) : std::move(repl));
}

bool CLadderEditorDoc::AddRight(std::unique_ptr<CLadderNode> node) {
    CLadderNode* s = m_pSelected;
    if (!node || !IsContact(s)) return RefuseAdd(node);
    for (NodePtr& rung : m_rungs) SetParents(rung.get());
    if (s->GetRelation() == CLadderNode::Series) {
        node->SetA(Take(s->m_pA));
        s->SetA(std::move(node));
    } else if (s->GetRelation() == CLadderNode::Parallel) {
        Regrouped r = Regroup(SlotOf(s), s, CLadderNode::Parallel);
        r.self->SetA(std::move(node));
        r.group->SetA(std::move(r.self));
    } else {
        return RefuseAdd(node);
    }
    UpdateAllViews();
    return true;
}

bool CLadderEditorDoc::AddLeft(std::unique_ptr<CLadderNode> node) {
    CLadderNode* s = m_pSelected;
    if (!node || !s) return RefuseAdd(node);
    for (NodePtr& rung : m_rungs) SetParents(rung.get());
    node->m_pB.reset();
    if (s->GetType() == CLadderNode::TypeCoil) {
        // At the right end of the logic, left of the innermost block or the coil.
        CLadderNode* last = s;
        while (last->m_pA && last->m_pA->GetRelation() == CLadderNode::Series) last = last->m_pA.get();
        if (last->m_pA) return RefuseAdd(node);
        node->m_pA.reset();
        last->SetA(std::move(node));
    } else if (IsContact(s) && s->GetRelation() == CLadderNode::Series) {
        NodePtr& slot = SlotOf(s);
        CLadderNode* n = node.get();
        NodePtr self = Replace(slot, std::move(node));
        n->SetA(std::move(self));
    } else if (IsContact(s) && s->GetRelation() == CLadderNode::Parallel) {
        Regrouped r = Regroup(SlotOf(s), s, CLadderNode::Parallel);
        node->SetA(std::move(r.self));
        r.group->SetA(std::move(node));
    } else {
        return RefuseAdd(node);
    }
    UpdateAllViews();
    return true;
}

bool CLadderEditorDoc::AddParallel(std::unique_ptr<CLadderNode> node) {
    CLadderNode* s = m_pSelected;
    if (!node || !IsContact(s)) return RefuseAdd(node);
    for (NodePtr& rung : m_rungs) SetParents(rung.get());
    if (s->GetRelation() == CLadderNode::Parallel) {
        node->SetB(Take(s->m_pB));
        s->SetB(std::move(node));
    } else if (s->GetRelation() == CLadderNode::Series) {
        Regrouped r = Regroup(SlotOf(s), s, CLadderNode::Series);
        r.self->SetB(std::move(node));
        r.group->SetB(std::move(r.self));
    } else {
        return RefuseAdd(node);
    }
    UpdateAllViews();
    return true;
}

bool CLadderEditorDoc::InsertBeforeCoil(std::unique_ptr<CLadderNode> block) {
    CLadderNode* s = m_pSelected;
    if (!block || !s || s->GetType() != CLadderNode::TypeCoil) return RefuseAdd(block);
    for (NodePtr& rung : m_rungs) SetParents(rung.get());
    block->SetA(Take(s->m_pA));
    s->SetA(std::move(block));
    UpdateAllViews();
    return true;
}

void CLadderEditorDoc::DeleteSelected() {
    CLadderNode* s = m_pSelected;
    if (!s || s->GetType() == CLadderNode::TypeCoil) return;
    if (s->GetType() == CLadderNode::TypeGroup || s->GetType() == CLadderNode::TypeComment) {
        LadderMessage("所选的元件不能删除");
        return;
    }
    if (s->GetType() == CLadderNode::TypeContact && s->GetRelation() != CLadderNode::Series &&
        s->GetRelation() != CLadderNode::Parallel) {
        LadderMessage("此元件的类型关系出现了错误");
        return;
    }
    for (NodePtr& rung : m_rungs) SetParents(rung.get());
    CLadderNode* p = s->m_pParent;
    if (!p) return;
    CLadderNode* g = p->m_pParent;
    ClearSelection();

    if (s->GetType() == CLadderNode::TypeBlock) {
        Put(s, Take(s->m_pA));
    } else if (s->GetRelation() == CLadderNode::Series) {
        NodePtr x = Take(s->m_pA);
        if (IsGroup(p, CLadderNode::Parallel) && p->m_pA.get() == s && x && !x->m_pA) {
            CLadderNode* m = p;
            if (IsContact(x.get())) {
                // The content falls to one contact: it takes the group's place.
                x->SetRelation(CLadderNode::Parallel);
                x->SetB(Take(m->m_pB));
                Put(m, std::move(x));
                return UpdateAllViews();
            }
            if (IsGroup(x.get(), CLadderNode::Series) && x->m_pB &&
                LastBranch(x->m_pB.get())->GetRelation() == CLadderNode::Parallel) {
                // The content falls to one series group: its branches join
                // the chain the parallel group stood in.
                LastBranch(x->m_pB.get())->SetB(Take(m->m_pB));
                Put(m, Take(x->m_pB));
                return UpdateAllViews();
            }
        } else if (!IsGroup(p, CLadderNode::Series) && IsGroup(g, CLadderNode::Parallel) && g->m_pA.get() == p &&
                   !x && IsContact(p)) {
            // p was the first of two in the group's content: it takes the
            // group's place, heading the branch.
            Take(p->m_pA);  // s
            p->SetRelation(CLadderNode::Parallel);
            p->SetB(Take(g->m_pB));
            Put(g, Take(g->m_pA));
            return UpdateAllViews();
        }
        Put(s, std::move(x));
    } else {
        NodePtr y = Take(s->m_pB);
        if (IsGroup(p, CLadderNode::Parallel) && p->m_pB.get() == s && !y) {
            CLadderNode* m = p;
            CLadderNode* content = m->m_pA.get();
            CLadderNode* l = m->m_pParent;
            if (content && IsGroup(l, CLadderNode::Series) && l->m_pB.get() == m) {
                // The series group around falls to this one branch: the
                // branch takes its place, followed by what followed it.
                LastAlongA(content)->SetA(Take(l->m_pA));
                Put(l, Take(m->m_pA));
                return UpdateAllViews();
            }
            if (content && content->GetType() == CLadderNode::TypeGroup) {
                content->SetRelation(CLadderNode::Series);
                Put(m, Take(m->m_pA));
                return UpdateAllViews();
            }
            Take(m->m_pB);  // s: the group keeps its content alone
            return UpdateAllViews();
        }
        if (IsGroup(p, CLadderNode::Series) && p->m_pB.get() == s && !NextBranch(y.get())) {
            CLadderNode* l = p;
            if (!y) {
                Put(l, Take(l->m_pA));
                return UpdateAllViews();
            }
            // One branch is left: it takes the group's place, followed by
            // what followed the group.
            NodePtr head;
            if (IsGroup(y.get(), CLadderNode::Parallel)) {
                head = Take(y->m_pA);
            } else {
                y->SetRelation(CLadderNode::Series);
                head = std::move(y);
            }
            if (head) {
                LastAlongA(head.get())->SetA(Take(l->m_pA));
                Put(l, std::move(head));
            } else {
                Put(l, Take(l->m_pA));
            }
            return UpdateAllViews();
        }
        if (IsContact(p) && p->m_pB.get() == s && !y && IsGroup(g, CLadderNode::Series) && g->m_pB.get() == p) {
            Take(p->m_pB);  // s
            p->SetRelation(CLadderNode::Series);
            p->SetA(Take(g->m_pA));
            Put(g, Take(g->m_pB));
            return UpdateAllViews();
        }
        Put(s, std::move(y));
    }
    UpdateAllViews();
}

}  // namespace plc
