#pragma once
// The rules of the runtime's windows as pure functions of the target's
// flags: which commands are enabled, the colours of the two lamps and when
// the frame may close. Plain C++, so they are tested without a display.

#include <cstdint>

#include "runtime/ui/TargetState.h"

namespace plc::tarvo {

// Command ids of menu and toolbar 128 and of the application.
enum TarvoCommand : int {
    kCloseMainWindowCommand = 1000,  // the application command that closes the runtime
    ID_VIEW_ERRORLOG = 32790,
    ID_TARGET_EXIT = 32793,
    ID_TARGET_START = 32794,
    ID_TARGET_STOP = 32795,
    ID_FRAME_HIDE = 32801,
    ID_TARGET_CONFIG = 32802,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_MRU_FILE1 = 57616,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
};

// The parameter of the status view's close request from another program.
inline constexpr long kRemoteCloseParameter = 123456;

// Whether the command may run now. The document has no data and no file
// form, so opening and saving are never enabled and the recent-file entry
// is grey; unknown ids are disabled.
bool IsCommandEnabled(int id, const TargetFlags& flags);

struct LampColour {
    uint8_t r = 255, g = 255, b = 255;
    bool operator==(const LampColour& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline constexpr LampColour kLampWhite{255, 255, 255};
inline constexpr LampColour kLampRed{255, 0, 0};
inline constexpr LampColour kLampGreen{0, 255, 0};

struct LampColours {
    LampColour run;
    LampColour error;
};

// Both white at the first paint; then the run lamp red while paused (not
// running, not stopped), green while running, white otherwise, and the
// error lamp red while the error flag is set.
LampColours LampColoursFor(const TargetFlags& flags, bool firstPaint);

// The frame closes only when the target is stopped and not online.
inline bool MayClose(const TargetFlags& flags) { return flags.stopped && !flags.online; }

}  // namespace plc::tarvo
