// The core watch in process: what ends it, what it posts and how fast.

#include "runtime/app/CoreDetectThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/NamedEvent.h"
#include "platform/Presence.h"
#include "support/TestScope.h"

namespace plc {
namespace {

using Clock = std::chrono::steady_clock;

// Gives a test a registered core window, an exit event and a watch told that the core is present,
// so that it can take one of them away and see how the watch reacts. Tests start it through
// StartWatch, whose callback records the close, and wait for HasEnded before they judge closes and
// closedAt. The exit event, a vanished window and a core marked missing end the watch with one
// close; Stop ends it with none.
class CoreDetectThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(coreWindow.Register(kCoreClassPresence, false));
        exitEvent = std::make_shared<CNamedEvent>();
        ASSERT_TRUE(exitEvent->Create(kCoreExitEventName, true, false));
        watch.SetCorePresent(true);
    }

    // The time is stored before the count goes up, so whoever sees closes at 1 also finds its time
    // in closedAt.
    bool StartWatch(std::shared_ptr<CNamedEvent> event) {
        return watch.Start(std::move(event), [this] {
            closedAt = Clock::now();
            ++closes;
        });
    }

    // Milliseconds from since to the posted close.
    long CloseAfter(Clock::time_point since) const {
        // Needs a close first: until then closedAt is the clock's epoch and the result is not
        // positive, which would pass an upper bound by itself.
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(closedAt.load() - since).count());
    }

    // Declared first so that it outlives the presence, the event and the watch.
    test::TempRuntimeScope scope;
    CPresence coreWindow;
    std::shared_ptr<CNamedEvent> exitEvent;
    CCoreDetectThread watch;
    std::atomic<int> closes{0};
    std::atomic<Clock::time_point> closedAt{};
};

TEST_F(CoreDetectThreadTest, TheExitEventSetByAnotherHandleClosesTheWindowWithinAPass) {
    ASSERT_TRUE(StartWatch(exitEvent));
    CNamedEvent elsewhere;
    ASSERT_TRUE(elsewhere.Open(kCoreExitEventName));
    const auto setAt = Clock::now();
    ASSERT_TRUE(elsewhere.Set());
    ASSERT_TRUE(test::WaitUntil([this] { return watch.HasEnded(); }, 3000));
    EXPECT_EQ(closes, 1);
    EXPECT_LT(CloseAfter(setAt), 1000);  // one pass is 100 ms
    EXPECT_FALSE(watch.CorePresent());
    EXPECT_TRUE(watch.Stop());
}

TEST_F(CoreDetectThreadTest, TheCoreWindowVanishingIsSeenAtTheNextLookAboutEveryFiveSeconds) {
    // Without an exit event the window is watched all the same.
    const auto startedAt = Clock::now();
    ASSERT_TRUE(StartWatch(nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto vanishedAt = Clock::now();
    coreWindow.Release();
    // The window is not looked for on every pass: the first look comes after
    // 50 passes of at least 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // About 3000 ms after the start is at most some 30 passes, short of the 50th, so the loss is
    // still unnoticed.
    EXPECT_FALSE(watch.HasEnded());
    EXPECT_TRUE(watch.CorePresent());
    ASSERT_TRUE(test::WaitUntil([this] { return watch.HasEnded(); }, 12000));
    EXPECT_EQ(closes, 1);
    // 50 passes of 100 ms make 5000 ms; the bound leaves 200 ms of tolerance.
    EXPECT_GE(CloseAfter(startedAt), 4800);
    EXPECT_LT(CloseAfter(vanishedAt), 9000);
    EXPECT_FALSE(watch.CorePresent());
}

TEST_F(CoreDetectThreadTest, ThePrivateStopEndsTheWatchWithoutClosingAndLeavesTheSharedEventAlone) {
    ASSERT_TRUE(StartWatch(exitEvent));
    const auto stopAt = Clock::now();
    EXPECT_TRUE(watch.Stop());
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopAt).count(), 1000);
    EXPECT_FALSE(watch.Started());
    EXPECT_EQ(closes, 0);
    CNamedEvent elsewhere;
    ASSERT_TRUE(elsewhere.Open(kCoreExitEventName));
    // Had Stop set the named event, every other holder would see it as the core's exit.
    EXPECT_FALSE(elsewhere.IsSet());
    // A stopped watch can start again.
    EXPECT_TRUE(StartWatch(exitEvent));
    EXPECT_TRUE(watch.Stop());
}

TEST_F(CoreDetectThreadTest, StopIsImmediateForAWatchThatNeverStartedOrEndedByItself) {
    EXPECT_TRUE(watch.Stop());
    EXPECT_FALSE(watch.HasEnded());

    ASSERT_TRUE(StartWatch(exitEvent));
    EXPECT_FALSE(StartWatch(exitEvent));  // one thread per watch
    ASSERT_TRUE(exitEvent->Set());
    ASSERT_TRUE(test::WaitUntil([this] { return watch.HasEnded(); }, 3000));
    EXPECT_TRUE(watch.Stop());
    EXPECT_EQ(closes, 1);
}

// The window stays registered and the event unset, so only the flag can end this watch.
TEST_F(CoreDetectThreadTest, ACoreAlreadyMissingEndsTheWatchAtOnce) {
    watch.SetCorePresent(false);
    ASSERT_TRUE(StartWatch(exitEvent));
    ASSERT_TRUE(test::WaitUntil([this] { return watch.HasEnded(); }, 3000));
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace plc
