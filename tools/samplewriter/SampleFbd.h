// The sample's FBD program Alarm: the library function Clamp between the
// core's Temperature and the global AlarmLevel, built from the diagram's own
// objects and stored in the ".fbd" format.
#pragma once

#include <string>

namespace plc {

class CFBDDoc;

namespace sample {

// Fills an empty document with the Alarm diagram: the input variables
// Temperature, 0.0 and 100.0 wired into the value, low and high pins of a
// Clamp block whose output assigns AlarmLevel, each connection one segment.
void BuildAlarmDiagram(CFBDDoc& doc);

// Builds the diagram in a document of its own and saves it at path; false
// when the file cannot be written.
bool WriteAlarmBody(const std::string& path);

// The structured text the diagram gives the compiler (no position markers).
std::string AlarmSourceText();

}  // namespace sample
}  // namespace plc
