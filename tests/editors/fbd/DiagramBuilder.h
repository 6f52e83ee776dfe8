// Small diagrams built in memory for the FBD tests: blocks from port lists,
// variables, and connections that set the pins' far ends (and, on request,
// one line segment per connection so the diagram also stores and loads).
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDNote.h"
#include "editors/fbd/FBDVar.h"

namespace plc::fbdtest {

using Ports = std::initializer_list<std::pair<const char*, const char*>>;

inline CPouInterface MakeInterface(const std::string& type, const std::string& instance, Ports inputs,
                                   Ports outputs, bool functionBlock) {
    CPouInterface pou;
    pou.m_strTypeName = type;
    pou.m_strInstanceName = instance;
    const auto port = [](const char* name, const char* type) {
        CPouPort p;
        p.m_strName = name;
        p.m_strType = type;
        return p;
    };
    for (const auto& [name, type] : inputs) pou.m_inputs.push_back(port(name, type));
    for (const auto& [name, type] : outputs) pou.m_outputs.push_back(port(name, type));
    pou.m_bIsFunctionBlock = functionBlock ? 1 : 0;
    return pou;
}

class DiagramBuilder {
public:
    // Set to give every connection a segment from the source pin to the sink pin.
    bool withLines = false;
    FBDObjectArray elements;

    CFBDBlock* Block(const CPouInterface& pou, int x, int y) {
        auto block = std::make_unique<CFBDBlock>(x, y);
        block->SetInterface(pou);
        block->AssignDebugIds(NextId());
        block->Layout();
        return static_cast<CFBDBlock*>(Add(std::move(block)));
    }
    CFBDBlock* Function(const std::string& type, Ports inputs, const char* outType, int x, int y) {
        return Block(MakeInterface(type, "", inputs, {{"OUT", outType}}, false), x, y);
    }
    CFBDBlock* FunctionBlock(const std::string& type, const std::string& instance, Ports inputs, Ports outputs,
                             int x, int y) {
        return Block(MakeInterface(type, instance, inputs, outputs, true), x, y);
    }
    CFBDVar* Var(const std::string& name, int kind, int x, int y, const std::string& type = "BOOL") {
        auto var = std::make_unique<CFBDVar>(x, y);
        var->SetText(name, 0, 0);
        var->SetKind(kind);
        var->SetTypeName(type);
        var->SetDebugId(NextId());
        var->Layout();
        return static_cast<CFBDVar*>(Add(std::move(var)));
    }
    CFBDVar* Input(const std::string& name, int x = 0, int y = 0) { return Var(name, kFBDVarInput, x, y); }
    CFBDVar* Output(const std::string& name, int x = 0, int y = 0) { return Var(name, kFBDVarOutput, x, y); }

    // Output pin `outPin` of a block (or the right end of an input variable,
    // outPin 1) to input `inPin` of a block (or the left pin of an output variable).
    void Connect(CFBDObject* source, int outPin, CFBDObject* sink, int inPin) {
        FBDPin* from = SourcePin(source, outPin);
        FBDPin* to = SinkPin(sink, inPin);
        to->pFar = source;
        to->farKind = 2;
        to->farNumber = outPin;
        if (!from->pFar) {
            from->pFar = sink;
            from->farKind = 1;
            from->farNumber = inPin;
        }
        if (!withLines) return;
        const FBDPoint a = source->GetPinPoint(2, outPin);
        const FBDPoint b = sink->GetPinPoint(1, inPin);
        auto line = std::make_unique<CFBDLine>(a, FBDPoint{b.x, a.y});
        line->GetStartPin() = {{}, source, -1, source, -1, 2, outPin, 0, -1};
        line->GetBranches().push_back({{}, sink, -1, sink, -1, 1, inPin, 0, -1});
        CFBDObject* segment = Add(std::move(line));
        if (!from->pAttached) from->pAttached = segment;
        to->pAttached = segment;
    }

    int NextId() const {
        int next = 1;
        for (const auto& e : elements) {
            if (const CFBDVar* v = AsVar(e.get())) next = std::max(next, v->GetDebugId() + 1);
            if (const CFBDBlock* b = AsBlock(e.get())) next = std::max(next, b->GetDebugId() + 1);
        }
        return next;
    }

private:
    CFBDObject* Add(std::unique_ptr<CFBDObject> object) {
        elements.push_back(std::move(object));
        return elements.back().get();
    }
    static FBDPin* SourcePin(CFBDObject* object, int pin) {
        if (CFBDVar* var = AsVar(object)) return &var->GetPin();
        return AsBlock(object)->GetOutputPin(pin);
    }
    static FBDPin* SinkPin(CFBDObject* object, int pin) {
        if (CFBDVar* var = AsVar(object)) return &var->GetPin();
        return AsBlock(object)->GetInputPin(pin);
    }
};

}  // namespace plc::fbdtest
