// The sample's ladder program Pump: one rung whose contacts on StartButton
// and DoorClosed, in series, drive the coil PumpOn; built from the rung's own
// elements and stored in the ".lad" format with its ".ST" side file.
#pragma once

#include <string>

namespace plc {

class CLadderEditorDoc;

namespace sample {

// Appends the Pump rung to the document's rungs.
void BuildPumpRungs(CLadderEditorDoc& doc);

// Builds the rungs in a document of its own and saves it at path (the side
// file beside it); false when the ladder file cannot be written.
bool WritePumpBody(const std::string& path);

// The structured text the rungs give the compiler (no position markers).
std::string PumpSourceText();

}  // namespace sample
}  // namespace plc
