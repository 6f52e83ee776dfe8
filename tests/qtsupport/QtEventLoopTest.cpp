/*
 * Runs QtEventLoop, the event loop on top of Qt, through watches and timers and then under a
 * CMsgChannel talking to a FakePeer. The channel tests matter most: Request blocks its caller, yet
 * the loop must go on serving the listener and must notice an application quit. App creates the
 * one application object, which has to exist before any loop is used.
 */
#include "qtsupport/QtEventLoop.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "link/FakePeer.h"
#include "link/LinkTestSupport.h"
#include "link/LinkCodes.h"
#include "link/MsgChannel.h"

namespace plc {
namespace {

// Creates the application on the first call and returns the same one later. argc and argv are
// static because QCoreApplication keeps referring to them, and the platform variable is set before
// it is constructed.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "link_qt_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

class QtEventLoopTest : public ::testing::Test {
protected:
    QtEventLoopTest() { App(); }
};

TEST_F(QtEventLoopTest, ServesWatchesAndTimers) {
    QtEventLoop loop;
    EXPECT_TRUE(loop.IsLoopThread());
    TcpListener l;
    ASSERT_TRUE(l.Listen("127.0.0.1", 0));
    auto client = test::ConnectTo("127.0.0.1", l.Port());
    ASSERT_TRUE(client);
    l.Wait(kIoReadable, 5000);
    TcpSocket server = std::move(*l.Accept());

    int reads = 0;
    IEventLoop::WatchId id = 0;
    // The callback leaves the byte unread, so the socket stays readable and only Unwatch can hold
    // reads at 1 in the passes that follow.
    id = loop.Watch(server.Fd(), kIoReadable, [&](unsigned ready) {
        EXPECT_EQ(ready, unsigned{kIoReadable});
        ++reads;
        loop.Unwatch(id);  // from inside its own callback
    });
    size_t n;
    client->Send("x", 1, n);
    EXPECT_TRUE(test::ServeUntil(loop, [&] { return reads == 1; }));
    for (int i = 0; i < 3; ++i) loop.ServeOnce(10);
    EXPECT_EQ(reads, 1);

    int ticks = 0;
    IEventLoop::TimerId timer = loop.StartTimer(1, [&] { ++ticks; });
    // Two ticks show that the timer repeats and does not fire just once.
    EXPECT_TRUE(test::ServeUntil(loop, [&] { return ticks >= 2; }));
    loop.StopTimer(timer);
    int stopped = ticks;
    for (int i = 0; i < 3; ++i) loop.ServeOnce(10);
    EXPECT_EQ(ticks, stopped);
}

TEST_F(QtEventLoopTest, RequestWaitKeepsTheListenerServed) {
    QtEventLoop loop;
    test::FakePeer runtime;
    CMsgChannel dev(ChannelRole::kDevelopment, loop);
    ASSERT_TRUE(dev.Open(runtime.Address()));
    test::RecordingOwner owner;
    dev.SetOwner(&owner);
    uint16_t port = dev.ListeningPort();
    // While dev still waits for its answer, the peer sends a variable list to dev's own listening
    // port. Only then does it return the default answer, so the owner can receive the list only if
    // the wait serves the listener.
    runtime.SetResponder([port](const test::ReceivedFrame& f) {
        if (f.code == REQ_COMMAND)
            test::SendFrame("127.0.0.1", port, 0, CommMessage(NTF_VARIABLE_LIST, std::vector<uint8_t>(528)));
        return test::FakePeer::Answer{};
    });
    CommMessage run(REQ_COMMAND, std::vector<uint8_t>{'R'});
    EXPECT_TRUE(dev.Request(run));
    EXPECT_EQ(owner.codes, (std::vector<uint16_t>{NTF_VARIABLE_LIST}));
    runtime.SetResponder({});
}

TEST_F(QtEventLoopTest, ApplicationQuitEndsAWaitingRequest) {
    QtEventLoop loop;
    test::FakePeer runtime;
    CMsgChannel dev(ChannelRole::kDevelopment, loop);
    ASSERT_TRUE(dev.Open(runtime.Address()));
    runtime.SetResponder([](const test::ReceivedFrame& f) {
        test::FakePeer::Answer a;
        // Holding the answer keeps Request waiting, so the quit is what ends it.
        if (f.code == REQ_TARGET_STATE) a.action = test::FakePeer::Action::kHold;
        return a;
    });
    // Stays empty if Request never returns, which sets that case apart from a request that
    // returned false.
    std::optional<bool> result;
    // The outer timer runs once exec is serving events. The quit has to be scheduled before
    // Request, because nothing after that call runs until it returns.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(20, [] { QCoreApplication::quit(); });
        CommMessage m(REQ_TARGET_STATE);
        result = dev.Request(m);
    });
    App().exec();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_TRUE(loop.QuitRequested());
    runtime.SetResponder({});
    dev.Close();
}

}  // namespace
}  // namespace plc
