#include "link/MsgChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FakePeer.h"
#include "LinkTestSupport.h"
#include "link/LinkCodes.h"

namespace plc {
namespace {

using test::FakePeer;
using test::ReceivedFrame;
using Bytes = std::vector<uint8_t>;
using Answer = FakePeer::Answer;
using Action = FakePeer::Action;


class MsgChannelTest : public ::testing::Test {
protected:
    // The responders may capture the test's locals: none may answer the
    // goodbye of the channel's destruction.
    void TearDown() override {
        runtime.SetResponder({});
        dev.Close();
    }
    ChannelSettings Settings(uint32_t maxFrameBytes = kDefaultMaxFrameBytes) {
        ChannelSettings s;
        s.maxFrameBytes = maxFrameBytes;
        s.log = log.Sink();
        return s;
    }
    // Opens the development channel to the fake runtime.
    void OpenDev() {
        ASSERT_TRUE(dev.Open(runtime.Address()));
        ASSERT_TRUE(runtime.WaitForFrames(1));
    }
    // A frame to the development channel's listener from another thread,
    // while this thread serves the loop.
    // A connection of the channel's listener stays open just short of ms
    // on the clock and is closed at ms.
    void ExpectClosedAfter(TcpSocket& socket, uint32_t ms) {
        clock.Advance(ms - 1);
        for (int i = 0; i < 3; ++i) loop.ServeOnce(10);
        EXPECT_EQ(socket.Wait(kIoReadable, 0), 0u);  // still open
        clock.Advance(1 + 100);  // the expiry is looked for every 100 ms
        loop.ServeOnce(10);
        ASSERT_NE(socket.Wait(kIoReadable, 1000), 0u);
        char c;
        size_t n;
        EXPECT_EQ(socket.Receive(&c, 1, n), IoStatus::kClosed);
    }
    std::optional<ReceivedFrame> Notify(uint16_t kind, CommMessage m, const char* source = nullptr) {
        uint16_t port = dev.ListeningPort();
        return test::WhileServing(loop, [=] { return test::SendFrame("127.0.0.1", port, kind, m, source); });
    }

    FakeClock clock;
    PollEventLoop loop{clock};
    test::LogRecorder log;
    FakePeer runtime;
    test::RecordingOwner owner;
    CMsgChannel dev{ChannelRole::kDevelopment, loop, clock, Settings()};
};

// ---- opening and closing ----

TEST_F(MsgChannelTest, OpenListensAndAnnouncesItsPort) {
    OpenDev();
    EXPECT_TRUE(dev.IsListening());
    ASSERT_NE(dev.ListeningPort(), 0);
    ReceivedFrame hello = runtime.Frames()[0];
    EXPECT_EQ(hello.kind, CommFrame::kSystemKind);
    EXPECT_EQ(hello.code, SYS_ANNOUNCE_PORT);
    EXPECT_EQ(hello.data, (Bytes{uint8_t(dev.ListeningPort()), uint8_t(dev.ListeningPort() >> 8), 0, 0}));
    EXPECT_EQ(dev.PeerHost(), "127.0.0.1");
    EXPECT_EQ(dev.PeerPort(), runtime.Port());
}

TEST_F(MsgChannelTest, OpenFailsWithoutAListenerLeftBehind) {
    // No colon: an empty host and port 0, so the announcement cannot go out.
    EXPECT_FALSE(dev.Open("127.0.0.1"));
    EXPECT_FALSE(dev.IsListening());
    EXPECT_EQ(dev.PeerHost(), "");
    EXPECT_EQ(dev.PeerPort(), 0);
    EXPECT_FALSE(dev.Open("127.0.0.1:notaport"));
    EXPECT_FALSE(dev.IsListening());
    // The runtime closes the announcement unanswered.
    runtime.SetResponder([](const ReceivedFrame&) { return FakePeer::Close(); });
    EXPECT_FALSE(dev.Open(" 127.0.0.1 : " + std::to_string(runtime.Port()) + " "));
    EXPECT_FALSE(dev.IsListening());
    EXPECT_EQ(runtime.Codes(), (std::vector<uint16_t>{SYS_ANNOUNCE_PORT}));
}

TEST_F(MsgChannelTest, CloseSaysGoodbyeOnlyToARuntimeThatAnswered) {
    OpenDev();
    dev.Close();
    EXPECT_FALSE(dev.IsListening());
    ASSERT_TRUE(runtime.WaitForFrames(2));
    ReceivedFrame bye = runtime.Frames()[1];
    EXPECT_EQ(bye.kind, CommFrame::kSystemKind);
    EXPECT_EQ(bye.code, SYS_LEAVE);
    EXPECT_TRUE(bye.data.empty());

    // A failed announcement leaves nobody to say goodbye to.
    runtime.SetResponder([](const ReceivedFrame&) { return FakePeer::Close(); });
    EXPECT_FALSE(dev.Open(runtime.Address()));
    ASSERT_TRUE(runtime.WaitForFrames(3));
    dev.Close();
    CommMessage probe(REQ_TARGET_STATE);
    EXPECT_FALSE(dev.Request(probe));  // closed: no peer any more
    EXPECT_EQ(runtime.Codes(), (std::vector<uint16_t>{SYS_ANNOUNCE_PORT, SYS_LEAVE, SYS_ANNOUNCE_PORT}));
}

// ---- requests ----

TEST_F(MsgChannelTest, RequestSendsOneFrameAndTakesTheReplyWhateverItsKind) {
    OpenDev();
    runtime.SetResponder([](const ReceivedFrame& f) {
        Answer a = FakePeer::Reply(RPL_TARGET_STATE, {'R', 0, 0, 0});
        if (f.code == REQ_COMMAND) a.kind = CommFrame::kSystemKind;
        return a;
    });
    CommMessage state(REQ_TARGET_STATE);
    ASSERT_TRUE(dev.Request(state));
    EXPECT_EQ(state.code, RPL_TARGET_STATE);
    EXPECT_EQ(state.data, (Bytes{'R', 0, 0, 0}));
    CommMessage command(REQ_COMMAND, Bytes{'O'});
    EXPECT_TRUE(dev.Request(command));  // a reply of kind 255 is still the reply
    auto frames = runtime.Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].kind, CommFrame::kUserKind);
    EXPECT_TRUE(frames[1].data.empty());
    EXPECT_EQ(frames[2].data, Bytes{'O'});
}

TEST_F(MsgChannelTest, RequestWaitsExactly15000MsOnTheClock) {
    OpenDev();
    // Just inside the wait: the reply still counts.
    runtime.SetResponder([&](const ReceivedFrame&) {
        clock.Advance(CMsgChannel::kReplyWaitMs - 1);
        return FakePeer::Reply(0);
    });
    CommMessage m(REQ_TARGET_STATE);
    EXPECT_TRUE(dev.Request(m));
    // The wait is over before the reply.
    runtime.SetResponder([&](const ReceivedFrame&) {
        clock.Advance(CMsgChannel::kReplyWaitMs);
        return FakePeer::Hold();
    });
    CommMessage late(REQ_TARGET_STATE, Bytes{1, 2});
    EXPECT_FALSE(dev.Request(late));
    EXPECT_EQ(late.data, (Bytes{1, 2}));  // left as it was
    // The same from a thread without a loop, which waits on its socket only.
    bool ok = std::async(std::launch::async, [&] {
                  CommMessage w(REQ_TARGET_STATE);
                  return dev.Request(w);
              }).get();
    EXPECT_FALSE(ok);
    // The channel is free again afterwards.
    runtime.SetResponder([](const ReceivedFrame&) { return FakePeer::Reply(0); });
    CommMessage again(REQ_TARGET_STATE);
    EXPECT_TRUE(dev.Request(again));
}

TEST_F(MsgChannelTest, RequestFailsWhenThePeerClosesOrTheLoopQuits) {
    OpenDev();
    runtime.SetResponder([](const ReceivedFrame&) { return FakePeer::Close(); });
    CommMessage m(REQ_TARGET_STATE);
    EXPECT_FALSE(dev.Request(m));
    runtime.SetResponder([&](const ReceivedFrame&) {
        loop.RequestQuit();
        return FakePeer::Hold();
    });
    EXPECT_FALSE(dev.Request(m));
    EXPECT_TRUE(loop.QuitRequested());  // left for the program's own loop
}

TEST_F(MsgChannelTest, RequestFromAnotherThreadNeedsNoServedLoop) {
    OpenDev();
    runtime.SetResponder([](const ReceivedFrame&) { return FakePeer::Reply(RPL_PROJECT, {255}); });
    CommMessage m(REQ_PROJECT, Bytes{'p', 0});
    bool ok = std::async(std::launch::async, [&] { return dev.Request(m); }).get();
    EXPECT_TRUE(ok);
    EXPECT_EQ(m.code, RPL_PROJECT);
}

TEST_F(MsgChannelTest, NestedRequestFailsAtOnceWhileTheFirstCompletes) {
    OpenDev();
    dev.SetOwner(&owner);
    std::optional<bool> nested;
    owner.handler = [&](CommMessage& m) {
        CommMessage inner(REQ_COMMAND, Bytes{'W'});
        nested = dev.Request(inner);
        m.Empty();
    };
    // The runtime sends a notification while it handles the request.
    uint16_t devPort = dev.ListeningPort();
    runtime.SetResponder([&](const ReceivedFrame& f) {
        if (f.code == REQ_COMMAND && f.data == Bytes{'R'})
            test::SendFrame("127.0.0.1", devPort, 0, CommMessage(NTF_VARIABLE_LIST));
        return FakePeer::Reply(0);
    });
    CommMessage outer(REQ_COMMAND, Bytes{'R'});
    EXPECT_TRUE(dev.Request(outer));
    ASSERT_TRUE(nested.has_value());
    EXPECT_FALSE(*nested);
    EXPECT_EQ(owner.codes, (std::vector<uint16_t>{NTF_VARIABLE_LIST}));
    EXPECT_EQ(runtime.Codes(), (std::vector<uint16_t>{SYS_ANNOUNCE_PORT, REQ_COMMAND}));
}

TEST_F(MsgChannelTest, OfTwoRacingThreadsExactlyOneGetsTheChannel) {
    OpenDev();
    std::atomic<int> failures{0};
    test::Signal oneFailed;
    // The winner's reply waits until the loser has given up.
    runtime.SetResponder([&](const ReceivedFrame&) {
        oneFailed.Wait();
        return FakePeer::Reply(0);
    });
    std::atomic<bool> go{false};
    auto racer = [&] {
        while (!go) std::this_thread::yield();
        CommMessage m(REQ_TARGET_STATE);
        bool ok = dev.Request(m);
        if (!ok) {
            ++failures;
            oneFailed.Raise();
        }
        return ok;
    };
    auto a = std::async(std::launch::async, racer);
    auto b = std::async(std::launch::async, racer);
    go = true;
    int wins = int(a.get()) + int(b.get());
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(runtime.Codes(), (std::vector<uint16_t>{SYS_ANNOUNCE_PORT, REQ_TARGET_STATE}));
}

TEST_F(MsgChannelTest, CloseWaitsForAnotherThreadsRequest) {
    OpenDev();
    test::Signal requestArrived, closing;
    runtime.SetResponder([&](const ReceivedFrame& f) {
        if (f.code == REQ_FILE) {
            requestArrived.Raise();
            closing.Wait();
        }
        return FakePeer::Reply(0);
    });
    auto worker = std::async(std::launch::async, [&] {
        CommMessage m(REQ_FILE, Bytes(20, 1));
        return dev.Request(m);
    });
    ASSERT_TRUE(requestArrived.Wait());
    // The reply goes out only once Close waits, serving the loop.
    IEventLoop::TimerId timer = loop.StartTimer(1, [&] {
        closing.Raise();
        loop.StopTimer(timer);
    });
    clock.Advance(1);
    dev.Close();
    EXPECT_TRUE(closing.IsRaised());
    EXPECT_TRUE(worker.get());
    EXPECT_EQ(runtime.Codes(), (std::vector<uint16_t>{SYS_ANNOUNCE_PORT, REQ_FILE, SYS_LEAVE}));
}

// ---- the listening side ----

TEST_F(MsgChannelTest, UserFramesGoToTheOwnerAndSystemFramesGetTheEmptyReply) {
    OpenDev();
    // Without an owner every user frame gets the empty reply.
    auto r = Notify(0, CommMessage(NTF_PROGRAM_VALUES, Bytes(528, 1)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, 0);
    EXPECT_EQ(r->code, 0);
    EXPECT_TRUE(r->data.empty());

    dev.SetOwner(&owner);
    owner.handler = [](CommMessage& m) { m = CommMessage(77, Bytes{1, 2, 3}); };
    r = Notify(127, CommMessage(5));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, 127);  // the reply repeats the kind
    EXPECT_EQ(r->code, 77);
    EXPECT_EQ(r->data, (Bytes{1, 2, 3}));
    r = Notify(128, CommMessage(6, Bytes{9}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, 128);
    EXPECT_EQ(r->code, 0);
    EXPECT_TRUE(r->data.empty());
    EXPECT_EQ(owner.codes, (std::vector<uint16_t>{5}));
}

TEST_F(MsgChannelTest, TruncatedFramesAreDroppedUnansweredAndServingGoesOn) {
    OpenDev();
    dev.SetOwner(&owner);
    uint16_t port = dev.ListeningPort();
    Bytes full = EncodeFrame(0, CommMessage(NTF_PROGRAM_VALUES, Bytes(100, 7)));
    for (size_t cut : {size_t{5}, size_t{8}, size_t{58}}) {
        bool closedUnanswered = test::WhileServing(loop, [&] {
            auto s = test::ConnectTo("127.0.0.1", port);
            test::WriteAll(*s, Bytes(full.begin(), full.begin() + cut));
            s->ShutdownWrite();
            return !test::ReadFrameFrom(*s).has_value();
        });
        EXPECT_TRUE(closedUnanswered) << cut;
    }
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_TRUE(Notify(0, CommMessage(NTF_STOP_POSITION)).has_value());
    EXPECT_EQ(owner.codes, (std::vector<uint16_t>{NTF_STOP_POSITION}));
}

TEST_F(MsgChannelTest, FrameOverTheCapClosesItsConnection) {
    CMsgChannel small(ChannelRole::kDevelopment, loop, clock, Settings(1024));
    ASSERT_TRUE(small.Open(runtime.Address()));
    small.SetOwner(&owner);
    uint16_t port = small.ListeningPort();
    auto send = [&](size_t length) {
        return test::WhileServing(loop, [&] {
            return test::SendFrame("127.0.0.1", port, 0, CommMessage(NTF_VARIABLE_LIST, Bytes(length, 1)));
        });
    };
    EXPECT_FALSE(send(1025).has_value());
    EXPECT_TRUE(log.Contains("over the limit"));
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_TRUE(send(1024).has_value());
    EXPECT_EQ(owner.codes.size(), 1u);
}

TEST_F(MsgChannelTest, StalledPeerDelaysNobodyAndIsClosedAfterTheReplyTime) {
    OpenDev();
    dev.SetOwner(&owner);
    auto stalled = test::ConnectTo("127.0.0.1", dev.ListeningPort());
    ASSERT_TRUE(stalled);
    test::WriteAll(*stalled, Bytes{0, 0, 129, 0});  // half a header, then nothing
    for (int i = 0; i < 3; ++i) loop.ServeOnce(10);
    EXPECT_TRUE(Notify(0, CommMessage(NTF_STOP_POSITION)).has_value());
    EXPECT_EQ(owner.codes, (std::vector<uint16_t>{NTF_STOP_POSITION}));

    ExpectClosedAfter(*stalled, CMsgChannel::kReplyWaitMs);
    EXPECT_TRUE(log.Contains("did not arrive in time"));
}

// A connection that sends nothing has a few seconds, not the time a frame
// may take once it has begun.
TEST_F(MsgChannelTest, AConnectionThatSendsNothingIsClosedAfterTheFirstByteWait) {
    OpenDev();
    auto silent = test::ConnectTo("127.0.0.1", dev.ListeningPort());
    ASSERT_TRUE(silent);
    for (int i = 0; i < 3; ++i) loop.ServeOnce(10);
    ExpectClosedAfter(*silent, CMsgChannel::kFirstByteWaitMs);
    EXPECT_TRUE(log.Contains("nothing arrived in time"));
}

// Sixteen connections that send nothing do not keep a peer out: the one that
// has waited longest makes room, and the frame of the new one is handled.
TEST_F(MsgChannelTest, AtTheConnectionLimitTheLongestWaitingConnectionMakesRoom) {
    OpenDev();
    dev.SetOwner(&owner);
    std::vector<TcpSocket> idle;
    for (size_t i = 0; i < CMsgChannel::kMaxInboundConnections; ++i) {
        auto s = test::ConnectTo("127.0.0.1", dev.ListeningPort());
        ASSERT_TRUE(s);
        idle.push_back(std::move(*s));
        loop.ServeOnce(10);
        clock.Advance(1);  // accepted one after the other
    }
    for (int i = 0; i < 3; ++i) loop.ServeOnce(10);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            // One idle connection more fills the place again (the answered
            // one makes way for it).
            auto s = test::ConnectTo("127.0.0.1", dev.ListeningPort());
            ASSERT_TRUE(s);
            idle.push_back(std::move(*s));
            for (int i = 0; i < 3; ++i) loop.ServeOnce(10);
            clock.Advance(1);
        }
        EXPECT_TRUE(Notify(0, CommMessage(NTF_STOP_POSITION)).has_value());
        EXPECT_EQ(owner.codes.size(), static_cast<size_t>(round) + 1);
        // The oldest idle connection was closed for it, the others are open.
        ASSERT_NE(idle[static_cast<size_t>(round)].Wait(kIoReadable, 1000), 0u);
        char c;
        size_t n;
        EXPECT_EQ(idle[static_cast<size_t>(round)].Receive(&c, 1, n), IoStatus::kClosed);
        EXPECT_EQ(idle.back().Wait(kIoReadable, 0), 0u);
    }
    EXPECT_TRUE(log.Contains("to make room"));
    EXPECT_FALSE(log.Contains("too many open connections"));
}

TEST_F(MsgChannelTest, FrameArrivingDuringAHandlerIsHandledAfterItReturns) {
    OpenDev();
    dev.SetOwner(&owner);
    std::vector<std::string> order;
    std::future<std::optional<ReceivedFrame>> second;
    uint16_t port = dev.ListeningPort();
    owner.handler = [&](CommMessage& m) {
        order.push_back("start " + std::to_string(m.code));
        if (m.code == 1) {
            // The handler serves the loop (as a modal box or a request would)
            // while another frame arrives complete.
            second = std::async(std::launch::async,
                                [port] { return test::SendFrame("127.0.0.1", port, 0, CommMessage(2)); });
            for (int i = 0; i < 20; ++i) loop.ServeOnce(10);
        }
        order.push_back("end " + std::to_string(m.code));
        m.Empty();
    };
    EXPECT_TRUE(Notify(0, CommMessage(1)).has_value());
    test::ServeUntil(loop, [&] { return order.size() == 4; });
    EXPECT_TRUE(second.get().has_value());
    EXPECT_EQ(order, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2"}));
}

TEST_F(MsgChannelTest, CloseFromInsideAHandlerDropsThatConnectionAfterItReturns) {
    OpenDev();
    dev.SetOwner(&owner);
    owner.handler = [&](CommMessage& m) {
        dev.Close();
        m = CommMessage(9, Bytes{1});
    };
    EXPECT_FALSE(Notify(0, CommMessage(NTF_STOP_POSITION)).has_value());
    EXPECT_FALSE(dev.IsListening());
    EXPECT_EQ(owner.codes, (std::vector<uint16_t>{NTF_STOP_POSITION}));
    ASSERT_TRUE(runtime.WaitForFrames(2));
    EXPECT_EQ(runtime.Codes(), (std::vector<uint16_t>{SYS_ANNOUNCE_PORT, SYS_LEAVE}));
}

TEST_F(MsgChannelTest, NewConnectionReplacesOneThatWasAnswered) {
    OpenDev();
    uint16_t port = dev.ListeningPort();
    auto first = test::ConnectTo("127.0.0.1", port);
    ASSERT_TRUE(first);
    test::WriteAll(*first, EncodeFrame(0, CommMessage(NTF_STOP_POSITION)));
    bool answered = test::WhileServing(loop, [&] { return test::ReadFrameFrom(*first).has_value(); });
    ASSERT_TRUE(answered);
    // The answered connection stays open until the next one arrives.
    for (int i = 0; i < 3; ++i) loop.ServeOnce(10);
    EXPECT_EQ(first->Wait(kIoReadable, 0), 0u);
    EXPECT_TRUE(Notify(0, CommMessage(NTF_STOP_POSITION)).has_value());
    ASSERT_NE(first->Wait(kIoReadable, 1000), 0u);
    char c;
    size_t n;
    EXPECT_EQ(first->Receive(&c, 1, n), IoStatus::kClosed);
}

TEST_F(MsgChannelTest, DevelopmentRoleTakesFramesOnlyFromItsRuntime) {
    FakePeer other("127.0.0.2");
    ASSERT_TRUE(dev.Open(other.Address()));
    dev.SetOwner(&owner);
    EXPECT_FALSE(Notify(0, CommMessage(NTF_STOP_POSITION), "127.0.0.1").has_value());
    EXPECT_TRUE(log.Contains("refused a connection from 127.0.0.1"));
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_TRUE(Notify(0, CommMessage(NTF_STOP_POSITION), "127.0.0.2").has_value());
    EXPECT_EQ(owner.codes.size(), 1u);
    // A check of the owner's choosing replaces the default one.
    dev.SetPeerCheck([](const SocketAddress& a) { return a.Host() == "127.0.0.1"; });
    EXPECT_TRUE(Notify(0, CommMessage(NTF_STOP_POSITION), "127.0.0.1").has_value());
    EXPECT_FALSE(Notify(0, CommMessage(NTF_STOP_POSITION), "127.0.0.2").has_value());
}

// ---- the runtime's role ----

class RuntimeChannelTest : public MsgChannelTest {
protected:
    // A frame to the runtime channel from the fake development system's host.
    std::optional<ReceivedFrame> ToRuntime(uint16_t kind, CommMessage m) {
        uint16_t port = rt.ListeningPort();
        std::string host = devPeer.Host();
        return test::WhileServing(loop, [=] { return test::SendFrame("127.0.0.1", port, kind, m, host.c_str()); });
    }
    Bytes PortBytes(uint16_t port) { return Bytes{uint8_t(port), uint8_t(port >> 8), 0, 0}; }

    FakePeer devPeer{"127.0.0.3"};
    CMsgChannel rt{ChannelRole::kRuntime, loop, clock, Settings()};
};

TEST_F(RuntimeChannelTest, ListensWithoutAnnouncingAndLearnsThePeerFrom252) {
    ASSERT_TRUE(rt.Open("0"));
    EXPECT_TRUE(rt.IsListening());
    EXPECT_FALSE(rt.IsConnected());
    CommMessage early(NTF_PROGRAM_VALUES);
    EXPECT_FALSE(rt.Request(early));  // nobody announced yet

    auto r = ToRuntime(CommFrame::kSystemKind, CommMessage(SYS_ANNOUNCE_PORT, PortBytes(devPeer.Port())));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, 0);
    EXPECT_TRUE(r->data.empty());
    EXPECT_TRUE(rt.IsConnected());
    EXPECT_EQ(rt.PeerHost(), "127.0.0.3");  // from the connection, not from the data
    EXPECT_EQ(rt.PeerPort(), devPeer.Port());
    CommMessage n(NTF_STOP_POSITION, Bytes(13, 0));
    EXPECT_TRUE(rt.Request(n));
    ASSERT_TRUE(devPeer.WaitForFrames(1));
    EXPECT_EQ(devPeer.Frames()[0].code, NTF_STOP_POSITION);
    rt.Close();  // the runtime says no goodbye
    EXPECT_FALSE(rt.IsListening());
    EXPECT_FALSE(rt.IsConnected());
    EXPECT_EQ(devPeer.Frames().size(), 1u);
}

TEST_F(RuntimeChannelTest, ShortAnnouncementChangesNothingAnd253DropsThePeer) {
    ASSERT_TRUE(rt.Open("0"));
    rt.SetOwner(&owner);
    auto r = ToRuntime(CommFrame::kSystemKind, CommMessage(SYS_ANNOUNCE_PORT, Bytes{1, 2, 3}));
    ASSERT_TRUE(r);
    EXPECT_FALSE(rt.IsConnected());
    EXPECT_EQ(rt.PeerPort(), 0);

    ASSERT_TRUE(ToRuntime(CommFrame::kSystemKind, CommMessage(SYS_ANNOUNCE_PORT, PortBytes(devPeer.Port()))));
    EXPECT_TRUE(rt.IsConnected());
    r = ToRuntime(CommFrame::kSystemKind, CommMessage(SYS_LEAVE));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, 0);
    EXPECT_FALSE(rt.IsConnected());
    EXPECT_EQ(owner.drops, 1);
    EXPECT_TRUE(owner.codes.empty());  // system messages never reach the owner
}

TEST_F(RuntimeChannelTest, OpenOnATakenPortFails) {
    TcpListener taken;
    ASSERT_TRUE(taken.Listen("", 0));
    EXPECT_FALSE(rt.Open(std::to_string(taken.Port())));
    EXPECT_FALSE(rt.IsListening());
    EXPECT_TRUE(log.Contains("cannot listen"));
}

}  // namespace
}  // namespace plc
