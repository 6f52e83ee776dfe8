#pragma once
// Builders for rungs, a recording message sink, and a description of a tree
// for comparisons.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editors/ladder/Block.h"
#include "editors/ladder/Coil.h"
#include "editors/ladder/Comment.h"
#include "editors/ladder/Contact.h"
#include "editors/ladder/LadderEditorDoc.h"
#include "editors/ladder/LadderServices.h"
#include "editors/ladder/LogicNode.h"
#include "editors/text/EditorServices.h"

namespace plc::test {

using NodePtr = std::unique_ptr<CLadderNode>;

inline NodePtr Contact(const std::string& name, int relation = 1, int kind = 0, NodePtr a = nullptr,
                       NodePtr b = nullptr) {
    auto c = std::make_unique<CContact>();
    c->SetName(name);
    c->SetRelation(relation);
    c->SetKind(kind);
    c->SetA(std::move(a));
    c->SetB(std::move(b));
    return c;
}
// A series chain of contacts, left to right.
inline NodePtr Chain(std::vector<std::string> names, NodePtr tail = nullptr) {
    NodePtr next = std::move(tail);
    for (auto it = names.rbegin(); it != names.rend(); ++it) next = Contact(*it, 1, 0, std::move(next));
    return next;
}
inline NodePtr Coil(const std::string& name, NodePtr a = nullptr, int kind = 0) {
    auto c = std::make_unique<CCoil>();
    c->SetName(name);
    c->SetRelation(1);
    c->SetKind(kind);
    c->SetA(std::move(a));
    return c;
}
// Series group: content (a parallel chain) in B, what follows in A.
inline NodePtr SeriesGroup(NodePtr content, NodePtr next = nullptr) {
    auto g = std::make_unique<CLogicNode>(1);
    g->SetB(std::move(content));
    g->SetA(std::move(next));
    return g;
}
// Parallel group: content (a series chain) in A, the next branch in B.
inline NodePtr ParallelGroup(NodePtr content, NodePtr below = nullptr) {
    auto g = std::make_unique<CLogicNode>(2);
    g->SetA(std::move(content));
    g->SetB(std::move(below));
    return g;
}
inline std::unique_ptr<CBlock> Block(const std::string& instance, const std::string& type,
                                     std::vector<CVarDef> inputs, std::vector<CVarDef> outputs,
                                     NodePtr a = nullptr) {
    auto b = std::make_unique<CBlock>();
    b->SetRelation(1);
    b->m_define.m_strInstanceName = instance;
    b->m_define.m_strTypeName = type;
    b->m_define.m_inputs = std::move(inputs);
    b->m_define.m_outputs = std::move(outputs);
    b->SetA(std::move(a));
    return b;
}
inline NodePtr Comment(const std::string& text) {
    auto c = std::make_unique<CComment>();
    c->m_strText = text;
    return c;
}

// The tree as text: class, name, relation and kind, then (A|B).
inline std::string Dump(const CLadderNode* n) {
    if (!n) return "-";
    std::string s;
    switch (n->GetType()) {
    case CLadderNode::TypeCoil:
        s = "coil " + n->GetName() + "/" + std::to_string(static_cast<const CCoil*>(n)->GetKind());
        break;
    case CLadderNode::TypeContact:
        s = n->GetName() + "/" + std::to_string(static_cast<const CContact*>(n)->GetKind());
        break;
    case CLadderNode::TypeBlock:
        s = "block " + n->GetName();
        break;
    case CLadderNode::TypeGroup:
        s = "group";
        break;
    default:
        return "comment " + static_cast<const CComment*>(n)->m_strText;
    }
    s += " r" + std::to_string(n->GetRelation());
    if (n->m_pA || n->m_pB) s += "(" + Dump(n->m_pA.get()) + "|" + Dump(n->m_pB.get()) + ")";
    return s;
}

class RecordingMessages : public ILadderMessages {
public:
    struct Message {
        std::string text;
        LadderIcon icon;
        std::string title;
    };
    RecordingMessages() { SetLadderMessages(this); }
    ~RecordingMessages() override { SetLadderMessages(nullptr); }
    void Show(const std::string& text, const std::string& title, LadderIcon icon) override {
        shown.push_back({text, icon, title});
    }
    std::vector<Message> shown;
};

// A service context and compile service with fixed answers, registered as
// the editors' service context while it lives.
class FakeLadderServices : public IEditorServiceContext, public IEditorCompileService {
public:
    FakeLadderServices() { SetEditorServiceContext(this); }
    ~FakeLadderServices() override { SetEditorServiceContext(nullptr); }
    bool IsCompiling() const override { return compiling; }
    int GetOnline() const override { return online; }
    int GetRunState() const override { return runState; }
    int GetDebugState() const override { return debugState; }
    int GetMonitoring() const override { return monitoring; }
    ICommClient* GetCommClient() override { return client; }
    IEditorCompileService* GetCompileService() override { return this; }
    std::string GetDeclarationText(int, int, int declClass) override { return declClass == 6 ? "locals" : "globals"; }
    std::vector<DeclaredVariable> ListVariables(const std::string&, bool global) override {
        std::vector<DeclaredVariable> out;
        for (const CVarDef& p : global ? globals : locals) out.push_back({p.m_strName, p.m_strType, p.m_strInitValue});
        return out;
    }
    bool FormatValue(const std::string& name, char* text) override {
        asked.push_back(name);
        auto it = values.find(name);
        if (it == values.end()) return false;
        std::snprintf(text, kValueTextSize, "%s", it->second.c_str());
        return true;
    }
    bool editAllowed = true;
    bool compiling = false;
    int online = 0, runState = 0, debugState = 0, monitoring = 0;
    ICommClient* client = nullptr;
    std::vector<CVarDef> locals;
    std::vector<CVarDef> globals;
    std::map<std::string, std::string> values;
    std::vector<std::string> asked;
};

// The elements of one type through the whole body.
std::vector<CLadderNode*> ElementsOf(CLadderEditorDoc& doc, int32_t type);
// One random add on a random element (contacts right, left or in parallel;
// coils left; a block before a coil, three at most); the new element's name.
std::string RandomLadderAdd(CLadderEditorDoc& doc, std::mt19937& rng, int& counter);
// Random adds and deletes.
void RandomLadderEdits(CLadderEditorDoc& doc, std::mt19937& rng, int steps);

// Checks the shape rules: parent links, which slot holds what, groups of
// two or more. Empty when the tree keeps them.
std::string ShapeFault(const CLadderNode* root);

}  // namespace plc::test
