/*
 * Builds a one-rung ladder as a chain of owned nodes in a fresh document, through the same
 * function whether the rung is then saved or turned into source text, so both describe the same
 * logic.
 */
#include "tools/samplewriter/SampleLadder.h"

#include <memory>

#include "editors/ladder/Coil.h"
#include "editors/ladder/Contact.h"
#include "editors/ladder/LadderEditorDoc.h"

namespace plc::sample {
namespace {

// A normally open contact in series: what follows stands on its A link.
std::unique_ptr<CLadderNode> SeriesContact(const std::string& name, std::unique_ptr<CLadderNode> next) {
    auto contact = std::make_unique<CContact>();
    contact->SetName(name);
    contact->SetRelation(1);
    contact->SetKind(CContact::NormallyOpen);
    contact->SetA(std::move(next));
    return contact;
}

}  // namespace

void BuildPumpRungs(CLadderEditorDoc& doc) {
    auto coil = std::make_unique<CCoil>();
    coil->SetName("PumpOn");
    coil->SetRelation(1);
    coil->SetKind(CCoil::Plain);
    // The chain runs from the coil backwards: its A link owns StartButton, whose A link owns
    // DoorClosed, where the null link ends it.
    coil->SetA(SeriesContact("StartButton", SeriesContact("DoorClosed", nullptr)));
    doc.GetRungs().push_back(std::move(coil));
}

bool WritePumpBody(const std::string& path) {
    CLadderEditorDoc doc;
    BuildPumpRungs(doc);
    return doc.OnSaveDocument(path);
}

std::string PumpSourceText() {
    CLadderEditorDoc doc;
    BuildPumpRungs(doc);
    return doc.GetSourceText();
}

}  // namespace plc::sample
