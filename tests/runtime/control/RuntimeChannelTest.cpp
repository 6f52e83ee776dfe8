/*
 * Runs the runtime's channel against fake peers on loopback to pin down which hosts it answers,
 * whose user requests reach the owner, how refusals are logged and how a direct send waits while
 * another request occupies the channel. The tests open the channel, let a peer announce its
 * listener and then send in one direction or the other; without an announcement, user requests are
 * refused and sends fail. Channel and loop share one fake clock, so a waiting send ends only when
 * the test advances the clock, stops the sender or frees the channel.
 */
#include "runtime/control/RuntimeChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stop_token>

#include "runtime/control/RateLimitedLog.h"
#include "runtime/control/RuntimeLinkFixture.h"
#include "support/TestScope.h"

namespace plc {
namespace {

using test::FakePeer;
using test::HeldRequest;

constexpr char kRemote[] = "127.0.0.2";  // plays a host other than this machine

class TargetChannelTest : public test::RuntimeLinkFixture {
protected:
    void SetUp() override {
        // A default policy admits this machine's own addresses, so if kRemote were one of them the
        // refusals expected below could not occur. Skipping in SetUp keeps the test body from
        // running.
        if (CPeerPolicy().IsAllowed(*SocketAddress::FromNumeric(kRemote, 0)))
            GTEST_SKIP() << kRemote << " is one of this machine's interface addresses";
    }
    FakePeer remote{kRemote};
};

// ---- who may talk to the runtime ----

TEST_F(TargetChannelTest, RemoteHostIsRefusedByDefault) {
    OpenRuntime();
    EXPECT_FALSE(Announce(kRemote, remote).has_value());  // closed unanswered
    EXPECT_FALSE(UserRequest(kRemote).has_value());
    EXPECT_FALSE(rt->IsConnected());
    EXPECT_TRUE(owner.codes.empty());
    // One line each for the announcement and the user request: both are turned away before the
    // owner sees a code.
    EXPECT_EQ(log.Count("refused a connection from 127.0.0.2"), 2u);

    // The machine itself is served.
    auto reply = Announce("127.0.0.1", dev);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->data.empty());
    EXPECT_TRUE(rt->IsConnected());
}

TEST_F(TargetChannelTest, RemoteHostListedInAllowedHostsIsServed) {
    CPeerPolicy policy;
    EXPECT_TRUE(policy.AllowHosts(std::string("10.9.9.9, ") + kRemote).empty());
    OpenRuntime(policy);
    ASSERT_TRUE(Announce(kRemote, remote));
    EXPECT_TRUE(rt->IsConnected());
    EXPECT_EQ(rt->PeerHost(), kRemote);

    auto reply = UserRequest(kRemote, REQ_TARGET_STATE);
    ASSERT_TRUE(reply);
    EXPECT_EQ(owner.codes, std::vector<uint16_t>{REQ_TARGET_STATE});

    // Notifications go to the announced host's listener.
    CommMessage n(NTF_STOP_POSITION, std::vector<uint8_t>(13, 0));
    EXPECT_TRUE(rt->Request(n));
    ASSERT_TRUE(remote.WaitForFrames(1));
    EXPECT_EQ(remote.Frames()[0].code, NTF_STOP_POSITION);
    EXPECT_TRUE(dev.Frames().empty());
}

TEST_F(TargetChannelTest, UserRequestsComeOnlyFromTheHostThatAnnouncedLast) {
    CPeerPolicy policy;
    policy.AllowHosts(kRemote);
    OpenRuntime(policy);
    // This address passes the host check, yet a user request also needs a preceding announcement
    // from the same host.
    EXPECT_FALSE(UserRequest("127.0.0.1").has_value());  // nobody has announced yet

    ASSERT_TRUE(Announce(kRemote, remote));
    EXPECT_FALSE(UserRequest("127.0.0.1").has_value());
    EXPECT_TRUE(UserRequest(kRemote).has_value());
    EXPECT_EQ(owner.codes.size(), 1u);
    EXPECT_EQ(log.Count("refused a user request"), 2u);

    ASSERT_TRUE(Announce("127.0.0.1", dev));  // another development system takes over
    EXPECT_FALSE(UserRequest(kRemote).has_value());
    EXPECT_TRUE(UserRequest("127.0.0.1").has_value());
    EXPECT_EQ(owner.codes.size(), 2u);
}

TEST_F(TargetChannelTest, RefusalsAreLoggedAtMostAFewPerWindow) {
    OpenRuntime();
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(Announce(kRemote, remote).has_value());
    // Of 12 refusals only the burst is written and the rest are counted; the 7 reported after the
    // window are 12 minus the burst, which makes it 5.
    EXPECT_EQ(log.Count("refused a connection"), CRateLimitedLog::kDefaultBurst);

    clock.Advance(CRateLimitedLog::kDefaultWindowMs);
    EXPECT_FALSE(Announce(kRemote, remote).has_value());
    EXPECT_EQ(log.Count("7 similar lines were held back"), 1u);
    EXPECT_EQ(log.Count("refused a connection"), CRateLimitedLog::kDefaultBurst + 1);
}

// ---- waiting for a busy channel ----

class BusyChannelTest : public test::RuntimeLinkFixture {
protected:
    void SetUp() override {
        OpenRuntime();
        ASSERT_TRUE(Announce("127.0.0.1", dev));
    }
    // A direct send from a task thread.
    std::future<bool> SendFromTask(std::stop_token stop, uint32_t maxWaitMs) {
        return std::async(std::launch::async, [this, stop, maxWaitMs] {
            CommMessage m(NTF_STOP_POSITION, std::vector<uint8_t>(13, 1));
            return rt->RequestWhenFree(m, stop, maxWaitMs);
        });
    }
    // Until the sender waits for the channel (bounded in real time).
    bool SenderWaits() {
        // Moving the clock before the sender has begun to wait could let its deadline start from
        // the later time, and nothing would then end the wait.
        return test::WaitUntil([this] { return rt->WaitingSenders() == 1; }, test::kGiveUpMs);
    }
    std::stop_source stop;
};

TEST_F(BusyChannelTest, DirectSendWaitsForTheChannelAndThenSends) {
    HeldRequest held(*rt, dev, clock);
    ASSERT_TRUE(held.Started());
    EXPECT_FALSE(rt->IsConnected());  // busy
    CommMessage once(NTF_PROGRAM_VALUES);
    EXPECT_EQ(rt->TryRequest(once), CRuntimeChannel::SendResult::kBusy);

    // The wait outlasts the held request, which then runs out.
    auto sent = SendFromTask(stop.get_token(), 4 * CMsgChannel::kReplyWaitMs);
    ASSERT_TRUE(SenderWaits());
    // Release moves the clock by one reply wait, a quarter of the sender's bound, so the held
    // request fails while the sender still has time left.
    EXPECT_FALSE(held.Release());
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(rt->WaitingSenders(), 0u);
    ASSERT_TRUE(dev.WaitForFrames(2));
    EXPECT_EQ(dev.Frames()[1].code, NTF_STOP_POSITION);
    EXPECT_TRUE(rt->IsConnected());
}

TEST_F(BusyChannelTest, DirectSendGivesUpAfterItsBound) {
    HeldRequest held(*rt, dev, clock);
    ASSERT_TRUE(held.Started());
    auto sent = SendFromTask(stop.get_token(), 2000);
    ASSERT_TRUE(SenderWaits());
    clock.Advance(2000);
    EXPECT_FALSE(sent.get());
    // Freeing the channel afterwards shows that the abandoned message is not sent late: the only
    // frame is the held request's.
    held.Release();
    EXPECT_EQ(dev.Frames().size(), 1u);
}

TEST_F(BusyChannelTest, DirectSendEndsAtOnceWhenItsTaskStops) {
    HeldRequest held(*rt, dev, clock);
    ASSERT_TRUE(held.Started());
    auto sent = SendFromTask(stop.get_token(), 4 * CMsgChannel::kReplyWaitMs);
    ASSERT_TRUE(SenderWaits());
    stop.request_stop();
    EXPECT_FALSE(sent.get());  // the clock never moved: only the stop ended the wait
    held.Release();
    EXPECT_EQ(dev.Frames().size(), 1u);

    // A stopped task does not even try a free channel.
    CommMessage m(NTF_STOP_POSITION);
    EXPECT_FALSE(rt->RequestWhenFree(m, stop.get_token()));
    EXPECT_EQ(dev.Frames().size(), 1u);
}

TEST_F(BusyChannelTest, LoopThreadDoesNotWait) {
    HeldRequest held(*rt, dev, clock);
    ASSERT_TRUE(held.Started());
    CommMessage m(NTF_STOP_POSITION);
    // This thread is the one that serves the loop, so waiting here would block the loop itself.
    // The clock stands still, and a wait would hang the test in spite of its bound.
    EXPECT_FALSE(rt->RequestWhenFree(m, stop.get_token(), 4 * CMsgChannel::kReplyWaitMs));
    held.Release();
    EXPECT_TRUE(rt->RequestWhenFree(m, stop.get_token()));  // free: sent at once
    EXPECT_EQ(dev.Frames().size(), 2u);
}

TEST_F(BusyChannelTest, NoPeerFailsWithoutWaiting) {
    rt->Close();
    ASSERT_TRUE(rt->Open("0"));  // a fresh listener knows no development system
    // The clock is not advanced, so the result can come only from the missing peer and not from an
    // expired bound.
    auto sent = SendFromTask(stop.get_token(), 4 * CMsgChannel::kReplyWaitMs);
    EXPECT_FALSE(sent.get());
}

}  // namespace
}  // namespace plc
