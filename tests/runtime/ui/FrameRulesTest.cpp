/*
 * Checks the rules of the target's window as plain functions: which commands are enabled, which
 * colours the lamps show and whether the frame may close. Each rule gets the target's flags as an
 * argument, so the tests need no window and no running target. The flag sets below are shared by
 * the tests, which go through them in tables or copy one and change a single flag.
 */
#include "runtime/ui/FrameRules.h"

#include <gtest/gtest.h>

namespace plc::tarvo {
namespace {

// The flags are given by position; the first three are running, paused and stopped.
constexpr TargetFlags kStopped{false, false, true, false, false};
constexpr TargetFlags kRunning{true, false, false, false, false};
constexpr TargetFlags kPaused{false, true, false, false, false};
// Debugging, halted at a statement: neither running nor stopped.
constexpr TargetFlags kDebugging{false, false, false, false, true};

TEST(FrameRulesTest, CommandsFollowTheRunState) {
    struct Case {
        int id;
        bool stopped, running, paused, debugging;
    };
    // Start is allowed in each state but running, stop only while running and exit only when
    // stopped. An id that no rule knows, such as 12345, is disabled.
    const Case cases[] = {
        {ID_TARGET_START, true, false, true, true},
        {ID_TARGET_STOP, false, true, false, false},
        {ID_TARGET_EXIT, true, false, false, false},
        {ID_FRAME_HIDE, true, true, true, true},
        {ID_TARGET_CONFIG, true, true, true, true},
        {ID_VIEW_ERRORLOG, true, true, true, true},
        {ID_APP_ABOUT, true, true, true, true},
        {ID_APP_EXIT, true, true, true, true},
        {kCloseMainWindowCommand, true, true, true, true},
        {ID_FILE_NEW, true, true, true, true},
        // The document has no file form.
        {ID_FILE_OPEN, false, false, false, false},
        {ID_FILE_SAVE, false, false, false, false},
        {ID_FILE_SAVE_AS, false, false, false, false},
        {ID_FILE_MRU_FILE1, false, false, false, false},
        {12345, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCommandEnabled(c.id, kStopped), c.stopped) << c.id;
        EXPECT_EQ(IsCommandEnabled(c.id, kRunning), c.running) << c.id;
        EXPECT_EQ(IsCommandEnabled(c.id, kPaused), c.paused) << c.id;
        EXPECT_EQ(IsCommandEnabled(c.id, kDebugging), c.debugging) << c.id;
    }
    // Online does not change any rule.
    TargetFlags online = kRunning;
    online.online = true;
    EXPECT_FALSE(IsCommandEnabled(ID_TARGET_START, online));
    EXPECT_TRUE(IsCommandEnabled(ID_TARGET_STOP, online));
}

TEST(FrameRulesTest, LampColours) {
    struct Case {
        TargetFlags flags;
        LampColour run;
    };
    // Running is looked at first: with running and paused both set the lamp is green. Red needs
    // paused without running and without stopped.
    const Case cases[] = {
        {kStopped, kLampWhite},
        {kRunning, kLampGreen},
        {kPaused, kLampRed},
        {kDebugging, kLampWhite},
        // Paused but stopped is not a pause.
        {{false, true, true, false, false}, kLampWhite},
        {{true, true, false, false, false}, kLampGreen},
    };
    for (const Case& c : cases) {
        // The second argument tells whether this is the first paint.
        EXPECT_EQ(LampColoursFor(c.flags, false).run, c.run);
        EXPECT_EQ(LampColoursFor(c.flags, false).error, kLampWhite);
        // The first paint shows white whatever the state.
        EXPECT_EQ(LampColoursFor(c.flags, true).run, kLampWhite);
    }
    TargetFlags error = kRunning;
    // The error lamp depends on its own flag and not on the run state; only the first paint
    // overrides it.
    error.error = true;
    EXPECT_EQ(LampColoursFor(error, false).error, kLampRed);
    EXPECT_EQ(LampColoursFor(error, true).error, kLampWhite);
}

TEST(FrameRulesTest, TheFrameClosesOnlyStoppedAndOffline) {
    EXPECT_TRUE(MayClose(kStopped));
    // Being stopped is not enough: the online flag alone blocks the close.
    TargetFlags online = kStopped;
    online.online = true;
    EXPECT_FALSE(MayClose(online));
    EXPECT_FALSE(MayClose(kRunning));
    EXPECT_FALSE(MayClose(kPaused));
    EXPECT_FALSE(MayClose(kDebugging));
}

}  // namespace
}  // namespace plc::tarvo
