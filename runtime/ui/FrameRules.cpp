/*
 * Turns one snapshot of the target's flags into command availability and lamp colours, keeping
 * nothing between calls.
 */
#include "runtime/ui/FrameRules.h"

namespace plc::tarvo {

bool IsCommandEnabled(int id, const TargetFlags& flags) {
    switch (id) {
    case ID_TARGET_START: return !flags.running;
    case ID_TARGET_STOP: return flags.running;
    case ID_TARGET_EXIT: return flags.stopped;
    case ID_FRAME_HIDE:
    case ID_TARGET_CONFIG:
    case ID_VIEW_ERRORLOG:
    case ID_APP_ABOUT:
    case ID_FILE_NEW:
    case ID_APP_EXIT:
    case kCloseMainWindowCommand: return true;
    default: return false;
    }
}

// Running outranks paused, so both flags together give green. The error lamp is decided
// separately: running with an error shows green and red.
LampColours LampColoursFor(const TargetFlags& flags, bool firstPaint) {
    LampColours colours{kLampWhite, kLampWhite};
    if (firstPaint) return colours;
    if (flags.running)
        colours.run = kLampGreen;
    else if (flags.paused && !flags.stopped)
        colours.run = kLampRed;
    if (flags.error) colours.error = kLampRed;
    return colours;
}

}  // namespace plc::tarvo
