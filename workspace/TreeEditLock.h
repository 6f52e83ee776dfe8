#pragma once
// When the project tree may not be edited: while the target is not stopped,
// while debugging or monitoring, and while a compile or download runs. The
// pane's menus grey by it and every tree command checks it again when it
// runs.

#include <cstdint>

namespace plc {

struct TreeLockState {
    int32_t debugState = 0;  // 0 off
    bool monitoring = false;
    bool compiling = false;
    int32_t runState = 0;  // 0 stopped
    bool downloading = false;
};

// The online part alone: debugging, monitoring, compiling or not stopped.
constexpr bool IsOnlineLocked(const TreeLockState& s) {
    return s.debugState != 0 || s.monitoring || s.compiling || s.runState != 0;
}

constexpr bool IsTreeEditLocked(const TreeLockState& s) { return IsOnlineLocked(s) || s.downloading; }

}  // namespace plc
