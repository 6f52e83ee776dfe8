/*
 * Drives PollEventLoop over real loopback sockets, with a FakeClock where timing matters. MakePair
 * supplies connected sockets: a test sends on one end, watches the other, and runs passes with
 * ServeOnce until the callback has been seen. The cases cover readiness, timers, removal from
 * inside callbacks, nested serving and quitting from another thread.
 */
#include "platform/EventLoop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace plc {
namespace {

struct Pair {
    TcpSocket a;
    TcpSocket b;
};

// Port 0 lets the system choose a free port. The listener closes on return, but the accepted
// connection lives on in b, while a is the connecting end.
Pair MakePair() {
    TcpListener l;
    EXPECT_TRUE(l.Listen("127.0.0.1", 0));
    Pair p;
    IoStatus st = p.a.StartConnect(*SocketAddress::FromNumeric("127.0.0.1", l.Port()));
    // A non-blocking connect may finish at once or later; in the second case writability marks its
    // end and FinishConnect gives the outcome.
    if (st == IoStatus::kWouldBlock) {
        p.a.Wait(kIoWritable, 5000);
        EXPECT_TRUE(p.a.FinishConnect());
    }
    l.Wait(kIoReadable, 5000);
    p.b = std::move(*l.Accept());
    return p;
}

// Serves the loop until pred holds or many passes have gone by.
template <class Pred>
bool ServeUntil(PollEventLoop& loop, Pred pred) {
    // Bounded at 500 passes of up to 10 ms, so a callback that never comes fails the test instead
    // of hanging it.
    for (int i = 0; i < 500 && !pred(); ++i) loop.ServeOnce(10);
    return pred();
}

TEST(PollEventLoopTest, ServesAWatchWhenItsSocketIsReady) {
    FakeClock clock;
    PollEventLoop loop(clock);
    Pair p = MakePair();
    int calls = 0;
    unsigned seen = 0;
    auto id = loop.Watch(p.b.Fd(), kIoReadable, [&](unsigned ready) {
        ++calls;
        seen = ready;
        char buf[8];
        size_t n;
        // Taking the byte out matters: while it stays unread the socket remains readable and the
        // watch would be called again.
        p.b.Receive(buf, sizeof buf, n);
    });
    loop.ServeOnce(0);
    EXPECT_EQ(calls, 0);
    size_t n;
    p.a.Send("x", 1, n);
    EXPECT_TRUE(ServeUntil(loop, [&] { return calls == 1; }));
    EXPECT_EQ(seen, unsigned{kIoReadable});

    // A watch with no events is not served, not even for a hang-up.
    loop.SetWatchEvents(id, 0);
    // poll reports a hang-up even when no events were asked for, so the loop itself has to keep
    // this from the callback.
    p.a.Close();
    for (int i = 0; i < 3; ++i) loop.ServeOnce(10);
    EXPECT_EQ(calls, 1);
    loop.Unwatch(id);
}

TEST(PollEventLoopTest, TimersFollowTheClock) {
    FakeClock clock;
    PollEventLoop loop(clock);
    int fired = 0;
    auto id = loop.StartTimer(100, [&] { ++fired; });
    loop.ServeOnce(5);
    EXPECT_EQ(fired, 0);
    // 99 ms is one short of the period; the next single millisecond makes the timer due.
    clock.Advance(99);
    loop.ServeOnce(5);
    EXPECT_EQ(fired, 0);
    clock.Advance(1);
    loop.ServeOnce(5);
    EXPECT_EQ(fired, 1);
    // No catching up: one call however far the clock jumped.
    clock.Advance(1000);
    loop.ServeOnce(5);
    // The jump spans ten periods, yet the count goes from 1 to 2 and not to 11.
    EXPECT_EQ(fired, 2);
    loop.StopTimer(id);
    clock.Advance(1000);
    loop.ServeOnce(5);
    EXPECT_EQ(fired, 2);
}

TEST(PollEventLoopTest, CallbacksMayRemoveThemselvesAndOthers) {
    FakeClock clock;
    PollEventLoop loop(clock);
    int timerCalls = 0;
    IEventLoop::TimerId timer = 0;
    timer = loop.StartTimer(10, [&] {
        ++timerCalls;
        loop.StopTimer(timer);
    });
    Pair p1 = MakePair(), p2 = MakePair();
    int first = 0, second = 0;
    IEventLoop::WatchId w2 = 0;
    // The lambda holds w1 and w2 by reference, so it sees their final values when it runs, after
    // both watches exist.
    IEventLoop::WatchId w1 = loop.Watch(p1.b.Fd(), kIoReadable, [&](unsigned) {
        ++first;
        loop.Unwatch(w1);
        loop.Unwatch(w2);
    });
    w2 = loop.Watch(p2.b.Fd(), kIoReadable, [&](unsigned) { ++second; });
    size_t n;
    p1.a.Send("x", 1, n);
    p2.a.Send("x", 1, n);
    // Both bytes must have arrived before serving, so that both watches are ready in the same pass
    // and the first callback removes one already due.
    p1.b.Wait(kIoReadable, 5000);
    p2.b.Wait(kIoReadable, 5000);
    clock.Advance(10);
    loop.ServeOnce(10);
    loop.ServeOnce(10);
    // Another full period passes, so a timer that was not really stopped would fire again here.
    clock.Advance(10);
    loop.ServeOnce(10);
    EXPECT_EQ(first, 1);
    // Zero also requires that w1, registered first, is served before w2.
    EXPECT_EQ(second, 0);
    EXPECT_EQ(timerCalls, 1);
}

TEST(PollEventLoopTest, NestedServingReachesOtherWatches) {
    PollEventLoop loop;
    Pair outer = MakePair(), inner = MakePair();
    bool innerSeen = false, outerDone = false;
    loop.Watch(inner.b.Fd(), kIoReadable, [&](unsigned) {
        char c;
        size_t n;
        inner.b.Receive(&c, 1, n);
        innerSeen = true;
    });
    auto id = loop.Watch(outer.b.Fd(), kIoReadable, [&](unsigned) {
        char c;
        size_t n;
        outer.b.Receive(&c, 1, n);
        inner.a.Send("y", 1, n);
        // Serves the loop from inside a callback. The inner watch can run only in these nested
        // passes, since the outer callback does not return until it has.
        for (int i = 0; i < 500 && !innerSeen; ++i) loop.ServeOnce(10);
        outerDone = true;
    });
    size_t n;
    outer.a.Send("x", 1, n);
    EXPECT_TRUE(ServeUntil(loop, [&] { return outerDone; }));
    EXPECT_TRUE(innerSeen);
    loop.Unwatch(id);
}

TEST(PollEventLoopTest, QuitFromAnotherThreadEndsRunAndStays) {
    PollEventLoop loop;
    EXPECT_TRUE(loop.IsLoopThread());
    std::thread other([&] {
        EXPECT_FALSE(loop.IsLoopThread());
        loop.RequestQuit();
    });
    // The quit may come before Run starts waiting, so the request has to be remembered and not
    // just wake a waiting loop.
    loop.Run();  // returns once the quit arrived
    other.join();
    EXPECT_TRUE(loop.QuitRequested());
    EXPECT_FALSE(loop.ServeOnce(0));
}

}  // namespace
}  // namespace plc
