// Pictal's load and unload. The resources are static data in the library's
// note, so being loaded is all it takes to join the resource chain and
// unloading leaves it; there is no step that could fail the load. The two
// lines stand in for the debugger output and appear only while
// PLC_DEBUG_OUTPUT is set.

#include <cstdio>
#include <cstdlib>

namespace {

void DebugOutput(const char* text) {
    if (std::getenv("PLC_DEBUG_OUTPUT") != nullptr) std::fputs(text, stderr);
}

[[gnu::constructor]] void PictalAttach() { DebugOutput("PICTAL.DLL Initializing!\n"); }

[[gnu::destructor]] void PictalDetach() { DebugOutput("PICTAL.DLL Terminating!\n"); }

}  // namespace
