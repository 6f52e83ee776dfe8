/*
 * Checks events that are found by name across handles, threads and processes. A handle creates or
 * opens an event, sets or resets it, and waits on it alone or as one of several; the event and its
 * state last as long as some handle is open. The fixture's runtime scope decides where the names
 * live, so it must exist before an event is made. Children are forked to show that a set crosses
 * processes and that a killed holder leaves nothing behind.
 */
#include "platform/NamedEvent.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "support/TestScope.h"

namespace plc {
namespace {

using test::ChildProcess;
using test::TempRuntimeScope;

class NamedEventTest : public ::testing::Test {
protected:
    // Gives each test its own runtime folder, so plain names such as "auto" or "held" cannot meet
    // events made elsewhere.
    TempRuntimeScope scope;
};

TEST_F(NamedEventTest, OrderedWaitTakesExitThenWriteThenInterface) {
    CNamedEvent exitEv, writeEv, interfaceEv;
    ASSERT_TRUE(exitEv.Create("Pelago_Data_Exit", false, false));
    ASSERT_TRUE(writeEv.Create("Pelago_Data_Write", false, false));
    ASSERT_TRUE(interfaceEv.Create("Pelago_Data_Interface", false, false));
    // Set in the reverse order, so the order of setting cannot decide.
    ASSERT_TRUE(interfaceEv.Set());
    ASSERT_TRUE(writeEv.Set());
    ASSERT_TRUE(exitEv.Set());
    // The place in this array is the priority: when several events are set, the lowest index is
    // reported.
    std::array<CNamedEvent*, 3> all{&exitEv, &writeEv, &interfaceEv};
    for (int expected : {0, 1, 2}) {
        // The events reset themselves, so each wait takes back the one it reports and the next
        // call sees the following index. A time-out of 0 asks without blocking.
        auto r = CNamedEvent::WaitAny(all, 0);
        ASSERT_EQ(r.status, EventWaitResult::Signalled);
        EXPECT_EQ(r.index, expected);
    }
    EXPECT_EQ(CNamedEvent::WaitAny(all, 0).status, EventWaitResult::TimedOut);
}

TEST_F(NamedEventTest, AutoResetWakesOnceManualStaysSetUntilReset) {
    CNamedEvent autoEv, manualEv;
    ASSERT_TRUE(autoEv.Create("auto", false, false));
    // The second argument chooses manual reset and the third the initial state, so this event is
    // set without a call to Set.
    ASSERT_TRUE(manualEv.Create("manual", true, true));
    autoEv.Set();
    autoEv.Set();  // two sets, one wake
    EXPECT_EQ(autoEv.Wait(0).status, EventWaitResult::Signalled);
    EXPECT_EQ(autoEv.Wait(0).status, EventWaitResult::TimedOut);

    EXPECT_EQ(manualEv.Wait(0).status, EventWaitResult::Signalled);
    EXPECT_EQ(manualEv.Wait(0).status, EventWaitResult::Signalled);
    manualEv.Reset();
    EXPECT_EQ(manualEv.Wait(0).status, EventWaitResult::TimedOut);
    EXPECT_FALSE(manualEv.IsSet());
}

TEST_F(NamedEventTest, CreateOpensAnExistingEventWithItsKindAndState) {
    CNamedEvent first, second;
    // Starts as true so that the false expected below must have been written by Create; the later
    // tests do the same.
    bool existed = true;
    ASSERT_TRUE(first.Create("ZelvanePelagoNotifyExitEvent", true, false, &existed));
    EXPECT_FALSE(existed);
    first.Set();
    // The second creator asks for an auto-reset, unset event; it gets the
    // manual-reset one that is already set.
    ASSERT_TRUE(second.Create("ZelvanePelagoNotifyExitEvent", false, false, &existed));
    EXPECT_TRUE(existed);
    // The event kept its manual reset: this wait through the second handle does not take the
    // signal back, and first still sees it set.
    EXPECT_EQ(second.Wait(0).status, EventWaitResult::Signalled);
    EXPECT_TRUE(first.IsSet());
}

TEST_F(NamedEventTest, RefusesBadNamesAndMissingEvents) {
    CNamedEvent ev;
    std::string error;
    EXPECT_FALSE(ev.Open("nobody-made-me", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ev.Create("", false, false, nullptr, &error));
    // The name limit is inclusive: kMaxScopeNameBytes bytes are accepted and one more is refused.
    EXPECT_FALSE(ev.Create(std::string(kMaxScopeNameBytes + 1, 'x'), false, false));
    EXPECT_TRUE(ev.Create(std::string(kMaxScopeNameBytes, 'x'), false, false));
    // With nothing to wait for, the result is a failure and not a time-out, so a caller cannot
    // mistake it for a quiet period.
    EXPECT_EQ(CNamedEvent::WaitAny({}, 0).status, EventWaitResult::Failed);
    CNamedEvent closed;
    EXPECT_FALSE(closed.Set());
    EXPECT_EQ(closed.Wait(0).status, EventWaitResult::Failed);
}

TEST_F(NamedEventTest, LivesWhileAHandleIsOpenAndVanishesWithTheLast) {
    {
        CNamedEvent a, b;
        ASSERT_TRUE(a.Create("数据采集事件", true, false));
        ASSERT_TRUE(b.Open("数据采集事件"));
        // Closing the creator's handle does not end the event, as b still holds it.
        a.Close();
        EXPECT_TRUE(NamedEventExists("数据采集事件"));
        // Set just before the last handle goes, so that an unset event below proves the old state
        // was not kept.
        b.Set();
    }
    EXPECT_FALSE(NamedEventExists("数据采集事件"));
    // Made anew, the event starts from its own initial state.
    CNamedEvent again;
    bool existed = true;
    ASSERT_TRUE(again.Create("数据采集事件", true, false, &existed));
    EXPECT_FALSE(existed);
    EXPECT_FALSE(again.IsSet());
}

TEST_F(NamedEventTest, KilledLastHolderLeavesNothingBehind) {
    ChildProcess holder;
    ASSERT_TRUE(holder.Fork([] {
        static CNamedEvent ev;  // lives until the child is killed
        return ev.Create("held", true, true);
    }));
    {
        CNamedEvent mine;
        // Opened in its own block so that this process holds no handle when the child is killed.
        ASSERT_TRUE(mine.Open("held"));
        EXPECT_TRUE(mine.IsSet());
    }
    EXPECT_TRUE(NamedEventExists("held"));  // the child still holds it
    holder.Kill();
    EXPECT_FALSE(NamedEventExists("held"));
    CNamedEvent fresh;
    bool existed = true;
    // The old event was manual and set, so an unset one here shows that none of its state
    // survived.
    ASSERT_TRUE(fresh.Create("held", false, false, &existed));
    EXPECT_FALSE(existed);
    EXPECT_FALSE(fresh.IsSet());
}

TEST_F(NamedEventTest, SetInAnotherProcessWakesAWaiter) {
    // The child waits for "go" and answers on "done".
    ChildProcess child;
    // The parent opens both events as soon as Fork returns, so the child has to create them before
    // its callback answers true.
    ASSERT_TRUE(child.Fork([] {
        // Static because the thread outlives the callback; it also lets the thread's lambda use
        // them without capturing.
        static CNamedEvent go, done;
        if (!go.Create("go", false, false) || !done.Create("done", false, false)) return false;
        // Static as well, since destroying a std::thread that is still joinable ends the process.
        static std::thread answer([] {
            for (;;) {
                if (go.Wait(kWaitInfinite).status != EventWaitResult::Signalled) return;
                done.Set();
            }
        });
        return true;
    }));
    CNamedEvent go, done;
    ASSERT_TRUE(go.Open("go"));
    ASSERT_TRUE(done.Open("done"));
    // Several rounds show that both events reset themselves after each wake and can be used again.
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(go.Set());
        ASSERT_EQ(done.Wait(10000).status, EventWaitResult::Signalled) << "round " << round;
        // Half the 10-second time-out, so a waiter that woke late without being told does not
        // pass.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST_F(NamedEventTest, WaitWithTimeOutEndsWhenSetFromAnotherThread) {
    CNamedEvent ev, other;
    ASSERT_TRUE(ev.Create("later", false, false));
    ASSERT_TRUE(other.Open("later"));
    // The thread refers to locals of this test, so it is joined before they go. Should it set the
    // event before the wait begins, the signal is kept and the wait still succeeds.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        other.Set();
    });
    auto r = ev.Wait(10000);
    setter.join();
    EXPECT_EQ(r.status, EventWaitResult::Signalled);
    EXPECT_EQ(r.index, 0);
}

TEST_F(NamedEventTest, ScopesWithOtherRuntimeFoldersDoNotMeet) {
    CNamedEvent ev;
    ASSERT_TRUE(ev.Create("shared-name", true, true));
    // From here on names are looked up in the new folder, while ev stays open and set in the first
    // one.
    TempRuntimeScope other;  // a second run with its own XDG_RUNTIME_DIR
    EXPECT_FALSE(NamedEventExists("shared-name"));
    CNamedEvent theirs;
    bool existed = true;
    ASSERT_TRUE(theirs.Create("shared-name", true, false, &existed));
    EXPECT_FALSE(existed);
    EXPECT_FALSE(theirs.IsSet());
}

}  // namespace
}  // namespace plc
