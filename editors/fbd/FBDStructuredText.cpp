/*
 * Turns the diagram into structured text in passes over a list of borrowed object pointers. Blocks
 * and connected variables are collected, grouped as inputs, blocks and outputs, and then sorted so
 * that producers come before consumers. Functions feeding other functions get temporaries, and the
 * statements are written last, in list order. The order of the passes matters: the block sort
 * expects the blocks side by side, and the writer expects each temporary to be named already. Pins
 * are read through pFar, the object at the other end, so the segments between are not walked.
 */
#include "editors/fbd/FBDStructuredText.h"

#include <cstdio>
#include <unordered_map>
#include <utility>

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDVar.h"

namespace plc {

namespace {

bool IsInputVar(const CFBDObject* object) {
    const CFBDVar* var = AsVar(object);
    return var && var->GetKind() == kFBDVarInput;
}

bool IsOutputVar(const CFBDObject* object) {
    const CFBDVar* var = AsVar(object);
    return var && var->GetKind() == kFBDVarOutput;
}

const CFBDBlock* AsFunction(const CFBDObject* object) {
    const CFBDBlock* block = AsBlock(object);
    return block && !block->IsFunctionBlock() ? block : nullptr;
}

int XPlusY(const CFBDObject* object) {
    const FBDPoint p = object->GetPosition();
    return p.x + p.y;
}

// The text of a source that is a variable or a function-block output; false
// for a function or a source that cannot be named.
bool NameSource(const FBDPin& sink, std::string& text) {
    // An unconnected pin has a null pFar; both casts then give null and the result is false, with
    // text left untouched.
    if (const CFBDVar* var = AsVar(sink.pFar)) {
        text = var->GetName();
        return true;
    }
    const CFBDBlock* block = AsBlock(sink.pFar);
    if (!block || !block->IsFunctionBlock()) return false;
    const CPouPort* port = block->GetOutputPort(sink.farNumber);
    if (!port) return false;
    // Output 1 of instance T1 with a port named Q reads as "T1.Q". A function has no instance to
    // name, so its callers write a call or a temporary instead.
    text = block->GetInstanceName() + "." + port->m_strName;
    return true;
}

std::string Marker(const FBDMarkerKeys* markers, int debugId) {
    return markers ? FormatDebugMarker(*markers, debugId) : std::string();
}

}  // namespace

FBDOrderedList CollectElements(const FBDObjectArray& elements) {
    FBDOrderedList collected;
    // Segments, notes and unconnected variables drop out here. The list owns nothing, so elements
    // must outlive it.
    for (const auto& element : elements) {
        CFBDObject* object = element.get();
        if (AsBlock(object) || (AsVar(object) && AsVar(object)->GetKind() != kFBDVarUnconnected))
            collected.push_back(object);
    }
    return collected;
}

FBDOrderedList OrderElements(const FBDOrderedList& collected) {
    FBDOrderedList list;
    list.reserve(collected.size());
    size_t trailingOutputs = 0;
    // Walking backwards while inserting inputs at the front keeps the inputs in collection order,
    // while blocks and outputs come out reversed. Collected in1, B1, in2, B2, out1, out2 becomes
    // in1, in2, B2, B1, out2, out1.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        CFBDObject* object = *it;
        if (IsInputVar(object)) {
            list.insert(list.begin(), object);
        } else if (IsOutputVar(object)) {
            list.push_back(object);
            ++trailingOutputs;
        } else {
            // Goes in just before the outputs placed so far, which keeps all outputs at the tail.
            list.insert(list.end() - static_cast<std::ptrdiff_t>(trailingOutputs), object);
        }
    }
    return list;
}

void SortTrailingOutputs(FBDOrderedList& list) {
    if (list.empty() || !IsOutputVar(list.back())) return;
    size_t f = list.size() - 1;
    while (f > 0 && IsOutputVar(list[f - 1])) --f;
    const size_t z = list.size() - 1;
    // Each pass brings the largest y of the open range to b: 30, 10, 20 becomes 20, 10, 30 and
    // then 10, 20, 30. Outputs with equal y may change their relative order.
    for (size_t b = z; b > f; --b)
        for (size_t j = f; j < b; ++j)
            if (list[b]->GetPosition().y < list[j]->GetPosition().y) std::swap(list[j], list[b]);
}

bool FindCycle(const CFBDBlock& start) {
    // Depth-first upstream walk; a block already finished leads to no cycle
    // not already seen, so each block is walked once.
    enum class State { OnPath, Finished };
    // A block missing from the map has not been reached yet. The path is held in a vector instead
    // of recursion, so a long chain of blocks does not use up the call stack.
    std::unordered_map<const CFBDBlock*, State> state;
    struct Frame {
        const CFBDBlock* block;
        int nextPin;
    };
    std::vector<Frame> path;
    path.push_back({&start, 1});
    state[&start] = State::OnPath;
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.nextPin > top.block->GetInputCount()) {
            state[top.block] = State::Finished;
            path.pop_back();
            continue;
        }
        // The pin number advances before a source is pushed, so the walk resumes at the next pin.
        // The push may reallocate path, so top must not be used after it.
        const CFBDBlock* source = AsBlock(top.block->GetInputPin(top.nextPin++)->pFar);
        if (!source) continue;
        auto found = state.find(source);
        if (found != state.end()) {
            // Meeting a block on the current path closes a loop. The loop need not contain start:
            // if A reads B, and B and C read each other, the result for A is true as well.
            if (found->second == State::OnPath) return true;
            continue;
        }
        state[source] = State::OnPath;
        path.push_back({source, 1});
    }
    return false;
}

// Works on the first unbroken run of blocks only, the shape OrderElements leaves; everything
// outside the run keeps its place.
void SortBlocksByDataFlow(FBDOrderedList& list) {
    size_t first = 0;
    while (first < list.size() && !AsBlock(list[first])) ++first;
    if (first == list.size()) return;
    size_t last = first;
    while (last + 1 < list.size() && AsBlock(list[last + 1])) ++last;

    // Blocks nearer the top left come first: (10, 20) with sum 30 precedes (40, 10) with sum 50.
    // This order stands wherever data flow demands no exchange.
    for (size_t b = first; b < last; ++b)
        for (size_t j = last; j > b; --j)
            if (XPlusY(list[b]) > XPlusY(list[j])) std::swap(list[b], list[j]);

    // Maps each block to its place in the list; both entries must be updated with every exchange,
    // or later comparisons use stale places.
    std::unordered_map<const CFBDObject*, size_t> position;
    for (size_t i = first; i <= last; ++i) position[list[i]] = i;

    // The graph does not change while sorting: one cycle test per block.
    std::unordered_map<const CFBDBlock*, bool> cycleUpstream;
    const auto hasCycle = [&](const CFBDBlock* block) {
        auto found = cycleUpstream.find(block);
        if (found == cycleUpstream.end()) found = cycleUpstream.emplace(block, FindCycle(*block)).first;
        return found->second;
    };

    // After an exchange the consumer is examined again at its new place, so
    // each block ends behind every producer it has.
    size_t j = last;
    // The walk starts one before the last block, as nothing stands behind the last one.
    while (j > first) {
        const size_t index = j - 1;
        const CFBDBlock* r = AsBlock(list[index]);
        bool exchanged = false;
        for (int pin = 1; pin <= r->GetInputCount() && !exchanged; ++pin) {
            const CFBDBlock* source = AsBlock(r->GetInputPin(pin)->pFar);
            if (!source) continue;
            auto found = position.find(source);
            if (found == position.end() || found->second <= index) continue;
            // Without this test, two blocks reading each other would be exchanged forever. Such
            // blocks, and those downstream of them, are not moved on their own account.
            if (hasCycle(r)) continue;
            const size_t l = found->second;
            std::swap(list[index], list[l]);
            position[list[index]] = index;
            position[list[l]] = l;
            // The next round looks at index l, where the consumer now stands. With consumer C at 0
            // and producer P at 1, they swap, j becomes 2, C is checked again at 1, and then P at
            // 0.
            j = l + 1;
            exchanged = true;
        }
        if (!exchanged) --j;
    }
}

void AddVarDeclaration(std::string& varText, const std::string& name, const std::string& type) {
    varText += name + " : " + type + ";\r\n";
}

std::unordered_set<const CFBDBlock*> AllocTempVariables(const FBDOrderedList& list, std::string& varText) {
    std::unordered_set<const CFBDBlock*> feedsFunction;
    // All feeding functions are gathered first, so that the numbering below follows list order and
    // not the order in which pins mention them.
    for (const CFBDObject* object : list)
        if (const CFBDBlock* function = AsFunction(object))
            for (int pin = 1; pin <= function->GetInputCount(); ++pin)
                if (const CFBDBlock* source = AsFunction(function->GetInputPin(pin)->pFar))
                    feedsFunction.insert(source);

    std::unordered_set<const CFBDBlock*> temporaries;
    int n = 0;
    for (CFBDObject* object : list) {
        CFBDBlock* block = AsBlock(object);
        // A function feeding only outputs or function blocks needs no temporary: its call is
        // written in place where it is read.
        if (!block || block->IsFunctionBlock() || !feedsFunction.count(block)) continue;
        char name[48];
        std::snprintf(name, sizeof name, "QV_RESERVE_TEMP_VARIABLE_%d", ++n);
        // FormatCall and EmitSTLines read the name back from the block, so this must run before
        // either of them.
        block->SetTempName(name);
        AddVarDeclaration(varText, name, block->GetFirstOutputType());
        temporaries.insert(block);
    }
    return temporaries;
}

// The semicolon is part of the result, so callers add only the line end. Every input keeps its
// comma even when its source gives no text, which holds later arguments in position.
std::string FormatCall(const CFBDBlock& function) {
    if (function.IsFunctionBlock()) return {};
    std::string text = function.GetTypeName() + "(";
    for (int pin = 1; pin <= function.GetInputCount(); ++pin) {
        if (pin > 1) text += ",";
        const FBDPin& sink = *function.GetInputPin(pin);
        std::string argument;
        if (NameSource(sink, argument))
            text += argument;
        else if (const CFBDBlock* source = AsFunction(sink.pFar))
            text += source->GetTempName();
    }
    return text + ");";
}

std::string FormatDebugMarker(const FBDMarkerKeys& keys, int debugId) {
    char text[64];
    // Node type 2, POU 7 and debug ID 15 give "@EBP,2,1,7,15" and a tab.
    std::snprintf(text, sizeof text, "@EBP,%d,1,%d,%d\t", keys.nodeType, keys.pouId, debugId);
    return text;
}

std::string EmitSTLines(const FBDOrderedList& list, const std::unordered_set<const CFBDBlock*>& temporaries,
                        const FBDMarkerKeys* markers) {
    std::string body;
    for (const CFBDObject* object : list) {
        if (const CFBDVar* var = AsVar(object)) {
            // Input variables need no statement; their names appear where they are read.
            if (var->GetKind() != kFBDVarOutput) continue;
            const FBDPin& sink = var->GetPin();
            std::string source;
            if (NameSource(sink, source))
                body += Marker(markers, var->GetDebugId()) + var->GetName() + " := " + source + ";\r\n";
            else if (const CFBDBlock* function = AsFunction(sink.pFar))
                body += Marker(markers, var->GetDebugId()) + var->GetName() + " := " + FormatCall(*function) + "\r\n";
            continue;
        }
        const CFBDBlock* block = AsBlock(object);
        if (!block) continue;
        if (!block->IsFunctionBlock()) {
            // Since blocks are sorted by data flow, a temporary is assigned before the functions
            // that read it, cycles aside. These lines carry no marker, and a function without a
            // temporary writes nothing here.
            if (temporaries.count(block)) body += block->GetTempName() + " := " + FormatCall(*block) + "\r\n";
            continue;
        }
        const std::string& instance = block->GetInstanceName();
        // Inputs are assigned before the instance is called, each marked with its pin's debug ID;
        // the call carries the block's own. An unconnected input gets no assignment.
        for (int pin = 1; pin <= block->GetInputCount(); ++pin) {
            const FBDPin& sink = *block->GetInputPin(pin);
            const std::string target = Marker(markers, sink.debugId) + instance + "." +
                                       block->GetInputPort(pin)->m_strName + " := ";
            std::string source;
            if (NameSource(sink, source))
                body += target + source + ";\r\n";
            else if (const CFBDBlock* function = AsFunction(sink.pFar))
                body += target + FormatCall(*function) + "\r\n";
        }
        body += Marker(markers, block->GetDebugId()) + instance + "();\r\n";
    }
    return body;
}

std::string BuildSTBody(const FBDObjectArray& elements, const FBDMarkerKeys* markers, std::string& varText) {
    FBDOrderedList list = OrderElements(CollectElements(elements));
    SortTrailingOutputs(list);
    SortBlocksByDataFlow(list);
    const auto temporaries = AllocTempVariables(list, varText);
    return EmitSTLines(list, temporaries, markers);
}

std::string GenerateStructuredText(const FBDObjectArray& elements, const FBDMarkerKeys* markers,
                                   std::string& varText) {
    varText = "VAR\r\n";
    // The body must be built first, because building it appends the declarations to varText. The
    // caller's varText ends without "END_VAR"; only the returned text has it.
    std::string body = BuildSTBody(elements, markers, varText);
    return varText + "END_VAR\r\n" + body;
}

}  // namespace plc
