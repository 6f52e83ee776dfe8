/*
 * Exercises a bounded queue of notifications that a loop timer sends to a connected development
 * system, one message per tick. The fixture opens the runtime channel, announces a fake peer and
 * hands the channel to the queue through Start. Time moves just when Tick advances the test clock
 * and serves the loop, so a test can check the frames the peer received and the queue's length
 * after each step. The later tests hold or replace the channel, break the connection, or enqueue
 * from several threads.
 */
#include "runtime/control/MsgSendQueueWnd.h"

#include <gtest/gtest.h>

#include <thread>

#include "runtime/control/RuntimeLinkFixture.h"

namespace plc {
namespace {

using test::FakePeer;
using test::HeldRequest;

class MsgSendQueueWndTest : public test::RuntimeLinkFixture {
protected:
    void SetUp() override {
        OpenRuntime();
        ASSERT_TRUE(Announce("127.0.0.1", dev));
    }
    void TearDown() override {
        // The queue was given a raw pointer to the channel, so its timer must end before the base
        // class takes the runtime down.
        queue.Stop();
        RuntimeLinkFixture::TearDown();
    }
    // Moves the clock by ms and lets the loop run what became due.
    void Tick(uint32_t ms) {
        clock.Advance(ms);
        loop.ServeOnce(0);
    }
    void EnqueueNumbered(int from, int to) {
        for (int i = from; i <= to; ++i) queue.Enqueue(NTF_PROGRAM_VALUES, std::vector<uint8_t>{uint8_t(i)});
    }
    // The first data byte of every frame the development system received.
    std::vector<int> Received() {
        std::vector<int> out;
        // -1 marks a frame without data; it cannot be mistaken for a data byte, which is 0 to 255.
        for (const auto& f : dev.Frames()) out.push_back(f.data.empty() ? -1 : f.data[0]);
        return out;
    }

    // Declared in the derived class, so it is destroyed before the base class's loop that it
    // refers to.
    CMsgSendQueueWnd queue{loop};
};

TEST_F(MsgSendQueueWndTest, EleventhPushesOutTheOldestAndTenGoOutOnePerTick) {
    queue.Start(100, rt.get());
    // Ten is the default maximum: the eleventh message pushes out 1, which leaves 2 to 11.
    EnqueueNumbered(1, 11);
    EXPECT_EQ(queue.Length(), 10u);
    for (int tick = 1; tick <= 10; ++tick) {
        Tick(100);
        ASSERT_EQ(dev.Frames().size(), static_cast<size_t>(tick));
        EXPECT_EQ(queue.Length(), static_cast<size_t>(10 - tick));
    }
    EXPECT_EQ(Received(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(dev.Frames()[0].code, NTF_PROGRAM_VALUES);
    EXPECT_EQ(dev.Frames()[0].kind, CommFrame::kUserKind);
    Tick(100);  // an empty queue sends nothing
    EXPECT_EQ(dev.Frames().size(), 10u);
}

// Values sent straight at a stop make the program's queued ones out of date:
// they go, those of other programs and other codes stay in their order.
TEST_F(MsgSendQueueWndTest, DropFromTakesOnlyThatSourcesMessagesOfThatCode) {
    queue.Start(100, rt.get());
    queue.Enqueue(NTF_PROGRAM_VALUES, std::vector<uint8_t>{1}, "T1/Main");
    queue.Enqueue(NTF_PROGRAM_VALUES, std::vector<uint8_t>{2}, "T2/Aux");
    queue.Enqueue(NTF_PROGRAM_VALUES, std::vector<uint8_t>{3}, "T1/Main");
    queue.Enqueue(NTF_VARIABLE_LIST, std::vector<uint8_t>{4}, "T1/Main");
    queue.Enqueue(NTF_PROGRAM_VALUES, std::vector<uint8_t>{5}, "T2/Main");
    // Takes out 1 and 3. Message 4 has another code, and 2 and 5 another source; 5 shows that the
    // task part of the name counts too, not just "Main".
    queue.DropFrom(NTF_PROGRAM_VALUES, "T1/Main");
    EXPECT_EQ(queue.Length(), 3u);
    // One tick more than there are messages, so a dropped one that was still queued would show up.
    for (int tick = 0; tick < 4; ++tick) Tick(100);
    EXPECT_EQ(Received(), (std::vector<int>{2, 4, 5}));
}

TEST_F(MsgSendQueueWndTest, NoTickBeforeThePeriodHasPassed) {
    queue.Start(100, rt.get());
    EnqueueNumbered(1, 2);
    Tick(99);
    EXPECT_TRUE(dev.Frames().empty());
    // 99 + 1 = 100 ms, exactly the period, is enough for the first tick.
    Tick(1);
    EXPECT_EQ(Received(), std::vector<int>{1});
}

TEST_F(MsgSendQueueWndTest, RestartTakesTheNewPeriodAndStartsEmpty) {
    queue.Start(100, rt.get());  // "D"
    EnqueueNumbered(1, 3);
    // Starting a running queue discards the three waiting messages and replaces the timer.
    queue.Start(500, rt.get());  // then "W"
    EXPECT_EQ(queue.Length(), 0u);
    EXPECT_EQ(queue.Period(), 500u);
    EnqueueNumbered(4, 4);
    // The old period would be due here; silence shows that no timer of 100 ms is left.
    Tick(100);
    EXPECT_TRUE(dev.Frames().empty());
    // 100 + 400 = 500 ms since the restart, the new period.
    Tick(400);
    EXPECT_EQ(Received(), std::vector<int>{4});
}

TEST_F(MsgSendQueueWndTest, StopEndsTheTicksAndEmptiesTheQueue) {
    queue.Start(100, rt.get());
    EnqueueNumbered(1, 3);
    queue.Stop();
    EXPECT_FALSE(queue.IsRunning());
    EXPECT_EQ(queue.Length(), 0u);
    EnqueueNumbered(4, 5);  // values still collect, at most ten
    Tick(100);
    EXPECT_TRUE(dev.Frames().empty());
    EXPECT_EQ(queue.Length(), 2u);
}

TEST_F(MsgSendQueueWndTest, NothingGoesOutAfterLeaveUntilTheNextAnnouncement) {
    queue.Start(100, rt.get());
    ASSERT_TRUE(ToRuntime("127.0.0.1", CommFrame::kSystemKind, CommMessage(SYS_LEAVE)));
    // The queue keeps collecting with nobody to send to: of 1 to 12 the first two are pushed out,
    // so 3 is the head once the peer announces itself again.
    EnqueueNumbered(1, 12);
    for (int i = 0; i < 5; ++i) Tick(100);
    EXPECT_TRUE(dev.Frames().empty());
    EXPECT_EQ(queue.Length(), 10u);

    ASSERT_TRUE(Announce("127.0.0.1", dev));
    Tick(100);
    EXPECT_EQ(Received(), std::vector<int>{3});
}

TEST_F(MsgSendQueueWndTest, WithoutAChannelTicksDoNothing) {
    // A null channel is accepted; the tick then leaves the message where it is.
    queue.Start(100, nullptr);
    EnqueueNumbered(1, 1);
    Tick(100);
    EXPECT_EQ(queue.Length(), 1u);
    EXPECT_TRUE(dev.Frames().empty());
}

TEST_F(MsgSendQueueWndTest, MaximumIsKeptFromTheHead) {
    EnqueueNumbered(1, 6);
    // Lowering the maximum trims at once: 6 messages become 3.
    queue.SetMaxLength(3);
    EXPECT_EQ(queue.Length(), 3u);
    queue.Start(100, rt.get());  // starting empties the queue, the maximum stays
    // With a maximum of 3, the messages 7 to 12 leave 10, 11 and 12.
    EnqueueNumbered(7, 12);
    EXPECT_EQ(queue.Length(), 3u);
    Tick(100);
    EXPECT_EQ(Received(), std::vector<int>{10});
    // 11 and 12 are still waiting here; a maximum of 0 drops both.
    queue.SetMaxLength(0);
    EXPECT_EQ(queue.Length(), 0u);
    // A negative maximum acts like 0, so the next message is not kept.
    queue.SetMaxLength(-1);
    EnqueueNumbered(1, 1);
    EXPECT_EQ(queue.Length(), 0u);
}

TEST_F(MsgSendQueueWndTest, BusyChannelSkipsTheTickAndKeepsTheMessage) {
    queue.Start(100, rt.get());
    EnqueueNumbered(1, 2);
    {
        // Keeps a request outstanding on the channel until the end of this block.
        HeldRequest held(*rt, dev, clock);
        ASSERT_TRUE(held.Started());
        Tick(100);
        Tick(100);
        EXPECT_EQ(queue.Length(), 2u);
        EXPECT_EQ(dev.Frames().size(), 1u);  // only the held request
    }
    Tick(100);
    Tick(100);
    // The leading -1 is the held request, whose frame carries no data.
    EXPECT_EQ(Received(), (std::vector<int>{-1, 1, 2}));
}

// A channel that looks free although a task thread holds it, as when the
// task takes it between the tick's look and its send.
class LooksFreeChannel : public CRuntimeChannel {
public:
    using CRuntimeChannel::CRuntimeChannel;
    // Stays true while a request is outstanding, so the tick goes on to a send that the channel
    // cannot take.
    bool IsConnected() const override { return true; }
};

TEST_F(MsgSendQueueWndTest, MessageStaysWhenATaskThreadWinsTheChannel) {
    rt->Close();
    ChannelSettings settings;
    settings.log = log.Sink();
    rt = std::make_unique<LooksFreeChannel>(loop, CPeerPolicy(), clock, settings);
    ASSERT_TRUE(rt->Open("0"));
    // The replacement channel has not heard the announcement made in SetUp, so it is repeated.
    ASSERT_TRUE(Announce("127.0.0.1", dev));

    queue.Start(100, rt.get());
    EnqueueNumbered(1, 2);
    {
        HeldRequest held(*rt, dev, clock);
        ASSERT_TRUE(held.Started());
        Tick(100);
        // The message never left, so it stays queued, unlike one whose send was begun and then
        // failed.
        EXPECT_EQ(queue.Length(), 2u);
    }
    Tick(100);
    EXPECT_EQ(Received(), (std::vector<int>{-1, 1}));
}

TEST_F(MsgSendQueueWndTest, FailedSendIsNotQueuedAgain) {
    // The peer closes the connection on message 1 instead of answering, and replies 0 to the
    // others.
    dev.SetResponder([](const test::ReceivedFrame& f) {
        return f.data.size() == 1 && f.data[0] == 1 ? FakePeer::Close() : FakePeer::Reply(0);
    });
    queue.Start(100, rt.get());
    EnqueueNumbered(1, 2);
    Tick(100);
    EXPECT_EQ(queue.Length(), 1u);
    Tick(100);
    EXPECT_EQ(queue.Length(), 0u);
    EXPECT_EQ(Received(), (std::vector<int>{1, 2}));  // 1 arrived but was not answered; no retry
}

TEST_F(MsgSendQueueWndTest, TaskThreadsQueueWhileTheTimerSends) {
    queue.Start(100, rt.get());
    std::vector<std::thread> tasks;
    // Three threads add 600 messages while at most 20 are sent meanwhile, so the limit is under
    // constant pressure.
    for (int t = 0; t < 3; ++t)
        tasks.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) queue.Enqueue(NTF_PROGRAM_VALUES, std::vector<uint8_t>{uint8_t(t)});
        });
    for (int i = 0; i < 20; ++i) {
        Tick(100);
        EXPECT_LE(queue.Length(), 10u);
    }
    // Both counts below are read after the join; a thread still adding would make their sum
    // meaningless.
    for (auto& th : tasks) th.join();
    EXPECT_LE(queue.Length(), 10u);
    const size_t sent = dev.Frames().size();
    const size_t left = queue.Length();
    // Ten ticks are enough, since no more than ten messages can be left.
    for (int i = 0; i < 10; ++i) Tick(100);
    EXPECT_EQ(queue.Length(), 0u);
    EXPECT_EQ(dev.Frames().size(), sent + left);  // what was left goes out, nothing more
}

}  // namespace
}  // namespace plc
