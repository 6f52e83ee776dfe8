/*
 * Tests addresses, listeners and non-blocking sockets against the real loopback interface. Connect
 * is the shared path: it starts a client, waits for the connect to finish, accepts the other end
 * and returns both with the address the listener saw. Operations that cannot finish at once answer
 * kWouldBlock, and Wait is then used to find out when to go on. Listeners mostly bind port 0 and
 * report the port they were given, so no fixed port has to be free.
 */
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <string>

namespace plc {
namespace {

// Connects a client to listener and accepts it; both ends non-blocking.
struct Pair {
    TcpSocket client;
    TcpSocket server;
    SocketAddress serverSaw;
};

// The optional from address is bound as the client's source; null leaves the choice to the system.
Pair Connect(TcpListener& listener, const std::string& to = "127.0.0.1", const SocketAddress* from = nullptr) {
    Pair p;
    auto address = SocketAddress::FromNumeric(to, listener.Port());
    IoStatus st = p.client.StartConnect(*address, from);
    if (st == IoStatus::kWouldBlock) {
        // Writability only says that the attempt has ended. FinishConnect tells whether it
        // succeeded.
        EXPECT_NE(p.client.Wait(kIoWritable, 5000), 0u);
        EXPECT_TRUE(p.client.FinishConnect());
    } else {
        EXPECT_EQ(st, IoStatus::kOk);
    }
    EXPECT_NE(listener.Wait(kIoReadable, 5000), 0u);
    auto s = listener.Accept(&p.serverSaw);
    EXPECT_TRUE(s.has_value());
    if (s) p.server = std::move(*s);
    return p;
}

TEST(SocketAddressTest, MappedIpv4ComparesEqualToPlainIpv4) {
    // The ::ffff: prefix is the IPv6 spelling of an IPv4 address. Both spellings must compare
    // equal, or one peer could look like two.
    auto mapped = SocketAddress::FromNumeric("::ffff:127.0.0.1", 3210);
    auto plain = SocketAddress::FromNumeric("127.0.0.1", 3210);
    ASSERT_TRUE(mapped && plain);
    EXPECT_EQ(*mapped, *plain);
    EXPECT_EQ(mapped->Host(), "127.0.0.1");
    EXPECT_EQ(mapped->ToString(), "127.0.0.1:3210");
    // Brackets keep the colons of an IPv6 address apart from the one before the port.
    EXPECT_EQ(SocketAddress::FromNumeric("::1", 80)->ToString(), "[::1]:80");
}

TEST(SocketAddressTest, HostAndPortDecideEquality) {
    auto a = *SocketAddress::FromNumeric("127.0.0.1", 1);
    EXPECT_TRUE(a.SameHost(a.WithPort(2)));
    EXPECT_FALSE(a == a.WithPort(2));
    EXPECT_FALSE(a.SameHost(*SocketAddress::FromNumeric("127.0.0.2", 1)));
    EXPECT_FALSE(a.SameHost(*SocketAddress::FromNumeric("::1", 1)));
    EXPECT_FALSE(SocketAddress::FromNumeric("localhost", 1).has_value());  // no lookup
}

TEST(SocketAddressTest, ResolvesNamesAndNumbers) {
    auto local = ResolveHost("localhost", 99);
    ASSERT_FALSE(local.empty());
    // The name may resolve to several addresses, and each must carry the port asked for.
    for (const auto& a : local) EXPECT_EQ(a.Port(), 99);
    auto numeric = ResolveHost("127.0.0.5", 7);
    ASSERT_EQ(numeric.size(), 1u);
    EXPECT_EQ(numeric[0].ToString(), "127.0.0.5:7");
    EXPECT_TRUE(ResolveHost("", 7).empty());
}

TEST(SocketAddressTest, ParsesPortsStrictly) {
    struct Case {
        const char* text;
        uint16_t port;
    };
    // 0 stands for refused. Blanks around the number are accepted, but trailing letters are not.
    // 65535 is the highest port, and -1 must not wrap round to it as an unsigned 16-bit value
    // would.
    for (const Case& c : {Case{"3210", 3210}, Case{" 80 ", 80}, Case{"65535", 65535}, Case{"", 0},
                          Case{"  ", 0}, Case{"abc", 0}, Case{"12ab", 0}, Case{"65536", 0},
                          Case{"-1", 0}, Case{"99999999999", 0}})
        EXPECT_EQ(ParsePort(c.text), c.port) << '"' << c.text << '"';
}

TEST(TcpListenerTest, SecondListenerOnATakenPortFails) {
    TcpListener first;
    ASSERT_TRUE(first.Listen("127.0.0.1", 0));
    uint16_t port = first.Port();
    ASSERT_NE(port, 0);
    TcpListener second;
    EXPECT_FALSE(second.Listen("127.0.0.1", port));
    EXPECT_FALSE(second.IsOpen());

    TcpListener wildcard;
    // An empty host listens on all local addresses, and the port must still be exclusive.
    ASSERT_TRUE(wildcard.Listen("", 0));
    TcpListener again;
    EXPECT_FALSE(again.Listen("", wildcard.Port()));
}

TEST(TcpListenerTest, WildcardListenerReportsIpv4PeersInIpv4Form) {
    TcpListener listener;
    ASSERT_TRUE(listener.Listen("", 0));
    Pair p = Connect(listener);
    EXPECT_EQ(p.serverSaw.Host(), "127.0.0.1");
    auto peer = p.server.PeerAddress();
    ASSERT_TRUE(peer);
    EXPECT_EQ(*peer, *p.client.LocalAddress());
}

TEST(TcpListenerTest, AcceptWithNothingPendingAnswersNothing) {
    TcpListener listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
    // No wait comes first: Accept has to return at once when no client is pending.
    EXPECT_FALSE(listener.Accept().has_value());
}

TEST(TcpSocketTest, CarriesBytesAndReportsThePeersClose) {
    TcpListener listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
    Pair p = Connect(listener);
    size_t n = 0;
    ASSERT_EQ(p.client.Send("hello", 5, n), IoStatus::kOk);
    EXPECT_EQ(n, 5u);
    char buf[16] = {};
    ASSERT_NE(p.server.Wait(kIoReadable, 5000), 0u);
    ASSERT_EQ(p.server.Receive(buf, sizeof buf, n), IoStatus::kOk);
    EXPECT_EQ(std::string(buf, n), "hello");
    // An open connection with nothing to read gives kWouldBlock, which callers must keep apart
    // from the kClosed seen below after the peer has closed.
    EXPECT_EQ(p.server.Receive(buf, sizeof buf, n), IoStatus::kWouldBlock);
    // A timeout of 0 only looks at the current state and returns no events.
    EXPECT_EQ(p.server.Wait(kIoReadable, 0), 0u);

    p.client.Close();
    ASSERT_NE(p.server.Wait(kIoReadable, 5000), 0u);
    EXPECT_EQ(p.server.Receive(buf, sizeof buf, n), IoStatus::kClosed);
    // Writing to a closed peer fails without a signal.
    IoStatus st = IoStatus::kOk;
    // The first sends can still succeed, because the system accepts the bytes before the peer's
    // reset comes back. The loop goes on until an error shows, at most 100 times.
    for (int i = 0; i < 100 && st == IoStatus::kOk; ++i) st = p.server.Send("x", 1, n);
    EXPECT_NE(st, IoStatus::kOk);
}

TEST(TcpSocketTest, ConnectsFromAGivenSourceAddress) {
    TcpListener listener;
    ASSERT_TRUE(listener.Listen("", 0));
    // Port 0 leaves the source port open, so only the host is compared below.
    auto source = SocketAddress::FromNumeric("127.0.0.2", 0);
    Pair p = Connect(listener, "127.0.0.1", &*source);
    EXPECT_EQ(p.serverSaw.Host(), "127.0.0.2");
}

TEST(TcpSocketTest, ConnectToAClosedPortFails) {
    uint16_t port;
    {
        // The inner scope closes the listener, leaving a port number that was valid a moment ago
        // and now has nobody listening.
        TcpListener gone;
        ASSERT_TRUE(gone.Listen("127.0.0.1", 0));
        port = gone.Port();
    }
    TcpSocket s;
    IoStatus st = s.StartConnect(*SocketAddress::FromNumeric("127.0.0.1", port));
    // The refusal may come at once or only after waiting; both ways must end with the socket
    // closed.
    if (st == IoStatus::kWouldBlock) {
        ASSERT_NE(s.Wait(kIoWritable, 5000), 0u);
        EXPECT_FALSE(s.FinishConnect());
    } else {
        EXPECT_EQ(st, IoStatus::kError);
    }
    EXPECT_FALSE(s.IsOpen());
}

}  // namespace
}  // namespace plc
