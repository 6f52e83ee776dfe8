#pragma once
// The one printer of the workbench: the page set-up command changes it, and
// every editor prints and previews with it, so a set-up holds for all of
// them until the program ends.

class QPrinter;

namespace plc {

QPrinter& SharedPrinter();

}  // namespace plc
