#include "tools/samplewriter/SampleFbd.h"

#include <memory>

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDDebugId.h"
#include "editors/fbd/FBDDoc.h"
#include "editors/fbd/FBDNet.h"
#include "editors/fbd/FBDVar.h"

namespace plc::sample {
namespace {

// Where the diagram's parts stand: the block at the view's insertion point,
// the read variables ending a short way left of its pins.
constexpr int kBlockX = 200;
constexpr int kBlockY = 50;
constexpr int kVarGap = 30;

CPouPort Port(const char* name, const char* type) {
    CPouPort port;
    port.m_strName = name;
    port.m_strType = type;
    return port;
}

// Clamp as examples/Clamp.st declares it.
CPouInterface ClampInterface() {
    CPouInterface pou;
    pou.m_strTypeName = "Clamp";
    pou.m_inputs = {Port("value", "REAL"), Port("low", "REAL"), Port("high", "REAL")};
    pou.m_outputs = {Port("OUT", "REAL")};
    pou.m_bIsFunctionBlock = 0;
    return pou;
}

class DiagramWriter {
public:
    explicit DiagramWriter(FBDObjectArray& elements) : m_elements(elements) {}

    CFBDBlock* Block(const CPouInterface& pou, int x, int y) {
        auto block = std::make_unique<CFBDBlock>(x, y);
        block->SetInterface(pou);
        block->AssignDebugIds(NextFreeDebugId(m_elements));
        block->Layout();
        return static_cast<CFBDBlock*>(Add(std::move(block)));
    }

    // A variable whose connection point lies at pin: a read variable ends
    // there with its right end, an assigned one starts there with its left pin.
    CFBDVar* Var(const std::string& name, int kind, FBDPoint pin) {
        auto var = std::make_unique<CFBDVar>(pin.x, pin.y);
        var->SetText(name, 0, 0);
        var->SetKind(kind);
        var->SetTypeName("REAL");
        var->SetDebugId(NextFreeDebugId(m_elements));
        var->Layout();
        if (kind == kFBDVarInput) var->MoveBy(pin.x - var->GetRightEnd().x, 0);
        return static_cast<CFBDVar*>(Add(std::move(var)));
    }

    // One horizontal segment from the source's pin to the sink's, made by
    // the diagram's own net code as a finished connection: the output pin of
    // a block or the right end of a read variable, to an input pin of a block
    // or the left pin of an assigned variable.
    void Connect(CFBDObject* source, int outPin, CFBDObject* sink, int inPin) {
        const FBDPoint from = source->GetPinPoint(2, outPin);
        const FBDPoint to = sink->GetPinPoint(1, inPin);
        BuildLineChain(m_elements, {from, {to.x, from.y}}, {source, 2, outPin}, {sink, 1, inPin});
    }

private:
    CFBDObject* Add(std::unique_ptr<CFBDObject> object) {
        m_elements.push_back(std::move(object));
        return m_elements.back().get();
    }
    FBDObjectArray& m_elements;
};

}  // namespace

void BuildAlarmDiagram(CFBDDoc& doc) {
    DiagramWriter diagram(doc.GetElements());
    CFBDBlock* clamp = diagram.Block(ClampInterface(), kBlockX, kBlockY);
    const char* const inputs[] = {"Temperature", "0.0", "100.0"};
    for (int pin = 1; pin <= 3; ++pin) {
        FBDPoint at = clamp->GetPinPoint(1, pin);
        at.x -= kVarGap;
        CFBDVar* var = diagram.Var(inputs[pin - 1], kFBDVarInput, at);
        diagram.Connect(var, 1, clamp, pin);
    }
    FBDPoint out = clamp->GetPinPoint(2, 1);
    out.x += kVarGap;
    CFBDVar* level = diagram.Var("AlarmLevel", kFBDVarOutput, out);
    diagram.Connect(clamp, 1, level, 1);
}

bool WriteAlarmBody(const std::string& path) {
    CFBDDoc doc;
    BuildAlarmDiagram(doc);
    return doc.OnSaveDocument(path);
}

std::string AlarmSourceText() {
    CFBDDoc doc;
    BuildAlarmDiagram(doc);
    return doc.GetSourceText();
}

}  // namespace plc::sample
