#pragma once
// Everything the enabling rules of the main frame's commands look at, taken
// in one snapshot: the service context's flags (when there is a context),
// the frame's busy and downloaded fields, whether a project is open, whether
// an editor window is active, and whether the help file exists.

namespace plc {

struct UiState {
    bool context = false;  // a service context exists; without one its flags read as 0
    int online = 0;
    int runState = 0;    // 0 stopped, 1 running, 2 paused
    int debugState = 0;  // 0 not debugging, 1 debugging, 2 halted
    int monitoring = 0;
    int compiling = 0;
    bool busy = false;  // a compile, a download or going online is in progress
    bool downloaded = false;
    bool projectOpen = false;
    bool editorActive = false;
    bool helpFile = false;
};

// Run state, debug state, monitoring and compiling all 0 (busy and online
// are not part of it).
inline bool IsIdleTarget(const UiState& s) {
    return s.runState == 0 && s.debugState == 0 && s.monitoring == 0 && s.compiling == 0;
}

}  // namespace plc
