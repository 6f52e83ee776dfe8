/*
 * Exercises named presences that other processes can look up, and the request endpoint an
 * exclusive holder may serve under its name. Register claims a name, ServeEndpoint attaches a
 * handler to the claim, and RegisterWithEndpoint does both in one call. PresenceRequest then sends
 * a list of fields and gets the handler's list back. Forked children play the holder where a test
 * needs one to die or freeze. The last tests check the encoding of field lists by itself.
 */
#include "platform/Presence.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "support/TestScope.h"

namespace plc {
namespace {

using test::ChildProcess;
using test::TempRuntimeScope;

class PresenceTest : public ::testing::Test {
protected:
    // As a fixture member the scope exists before the test body starts and outlasts the CPresence
    // objects declared in it.
    TempRuntimeScope scope;
};

// Puts "ok" before the request's own fields, so a reply shows both that the handler ran and that
// the fields arrived unchanged and in order.
Fields Echo(const Fields& request) {
    Fields reply{"ok"};
    reply.insert(reply.end(), request.begin(), request.end());
    return reply;
}

TEST_F(PresenceTest, FoundByExactNameWhileRegistered) {
    {
        CPresence title;
        ASSERT_TRUE(title.Register("数据采集", false));
        EXPECT_TRUE(FindPresence("数据采集"));
        EXPECT_FALSE(FindPresence("数据"));
        // A trailing blank makes another name: lookups neither trim nor match prefixes.
        EXPECT_FALSE(FindPresence("数据采集 "));
        EXPECT_FALSE(FindPresence("THubletForm"));
    }
    // No Release was called, so the destructor must give the name up.
    EXPECT_FALSE(FindPresence("数据采集"));
}

TEST_F(PresenceTest, PlainRegistrationsShareANameAndOutliveEachOther) {
    CPresence a, b;
    ASSERT_TRUE(a.Register("THubletForm", false));
    ASSERT_TRUE(b.Register("THubletForm", false));
    a.Release();
    EXPECT_TRUE(FindPresence("THubletForm"));
    b.Release();
    EXPECT_FALSE(FindPresence("THubletForm"));
}

TEST_F(PresenceTest, ExclusiveClaimFailsWhileHeldAndSucceedsAfterTheHolderIsKilled) {
    ChildProcess holder;
    ASSERT_TRUE(holder.Fork([] {
        // Static keeps the claim alive after the lambda returns. A local object would be destroyed
        // there and drop the name before the parent looks for it.
        static CPresence claim;
        return claim.Register("运行目标机", true);
    }));
    EXPECT_TRUE(FindPresence("运行目标机"));
    CPresence mine;
    std::string error;
    EXPECT_FALSE(mine.Register("运行目标机", true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(mine.Register("运行目标机", false));  // an exclusive holder keeps everyone out
    // The holder never calls Release, so the name has to come free through the end of its process.
    holder.Kill();
    EXPECT_FALSE(FindPresence("运行目标机"));
    // The same object failed twice above, so a refused Register must leave it fit for another try.
    EXPECT_TRUE(mine.Register("运行目标机", true));
    EXPECT_TRUE(FindPresence("运行目标机"));
}

TEST_F(PresenceTest, ExclusiveClaimFailsBesidePlainRegistrations) {
    CPresence plain, claim;
    ASSERT_TRUE(plain.Register("数据采集", false));
    EXPECT_FALSE(claim.Register("数据采集", true));
    plain.Release();
    EXPECT_TRUE(claim.Register("数据采集", true));
}

TEST_F(PresenceTest, EndpointAnswersRequests) {
    CPresence presence;
    ASSERT_TRUE(presence.Register("运行目标机", true));
    ASSERT_TRUE(presence.ServeEndpoint(Echo));
    std::string gbk = "数据采集";
    // The explicit length keeps the zero byte; built from the bare literal, the string would end
    // after "a".
    std::string binary("a\0b\n", 4);
    // Between them the fields cover plain text, double-byte text, a zero byte with a newline, and
    // an empty last field, which must not be dropped.
    auto reply = PresenceRequest("运行目标机", {"close", gbk, binary, ""}, 5000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (Fields{"ok", "close", gbk, binary, ""}));
    // One connection per request: a second one is served as well.
    EXPECT_TRUE(PresenceRequest("运行目标机", {"again"}, 5000));
    presence.Release();
    std::string error;
    EXPECT_FALSE(PresenceRequest("运行目标机", {"close"}, 5000, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(PresenceTest, HandlerFailureIsAnsweredAsAnError) {
    CPresence presence;
    ASSERT_TRUE(presence.Register("thrower", true));
    // The exception must not escape the serving side. It becomes a normal reply of "error" and the
    // what() text, so the request itself still succeeds.
    ASSERT_TRUE(presence.ServeEndpoint([](const Fields&) -> Fields { throw std::runtime_error("broken"); }));
    auto reply = PresenceRequest("thrower", {"x"}, 5000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (Fields{"error", "broken"}));
}

TEST_F(PresenceTest, OnlyAnExclusiveRegistrationCarriesAnEndpoint) {
    CPresence plain;
    ASSERT_TRUE(plain.Register("plain", false));
    EXPECT_FALSE(plain.ServeEndpoint(Echo));
    EXPECT_FALSE(PresenceRequest("plain", {"x"}, 1000));
    CPresence none;
    EXPECT_FALSE(none.ServeEndpoint(Echo));
}

TEST_F(PresenceTest, KilledEndpointHolderGivesAPromptFailure) {
    ChildProcess holder;
    ASSERT_TRUE(holder.Fork([] {
        static CPresence claim;
        return claim.Register("core", true) && claim.ServeEndpoint(Echo);
    }));
    ASSERT_TRUE(PresenceRequest("core", {"ping"}, 5000));
    holder.Kill();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(PresenceRequest("core", {"ping"}, 5000));
    // The request may wait 5 seconds. Ending in under 4 shows that it failed because the holder is
    // gone and not by running out its time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // The name is free again, endpoint included.
    CPresence next;
    ASSERT_TRUE(next.Register("core", true));
    ASSERT_TRUE(next.ServeEndpoint(Echo));
    EXPECT_TRUE(PresenceRequest("core", {"ping"}, 5000));
}

TEST_F(PresenceTest, RegisteredWithItsEndpointAnswersAtOnce) {
    CPresence presence;
    ASSERT_TRUE(presence.RegisterWithEndpoint("运行目标机", Echo));
    EXPECT_TRUE(presence.IsRegistered());
    auto reply = PresenceRequest("运行目标机", {"close"}, 5000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (Fields{"ok", "close"}));
    // The name is exclusive: a second claim fails and leaves the first endpoint be.
    CPresence second;
    std::string error;
    EXPECT_FALSE(second.RegisterWithEndpoint("运行目标机", Echo, &error));
    EXPECT_FALSE(error.empty());
    // A plain claim is refused as well, and the failed attempts must not disturb the first
    // holder's endpoint, which is asked again next.
    EXPECT_FALSE(second.Register("运行目标机", false));
    EXPECT_TRUE(PresenceRequest("运行目标机", {"again"}, 5000));
    presence.Release();
    EXPECT_FALSE(FindPresence("运行目标机"));
    EXPECT_FALSE(PresenceRequest("运行目标机", {"close"}, 5000));
}

// The holder is frozen the moment its name is seen: its endpoint must
// already take the connection (a request with no time to wait for the answer
// is sent, not refused), and answers once the holder goes on.
TEST_F(PresenceTest, TheNameIsSeenOnlyWithItsEndpointListening) {
    // The gap between a visible name and a listening endpoint would be a short race, so one round
    // proves little; twenty give it more chances to show.
    for (int round = 0; round < 20; ++round) {
        ASSERT_FALSE(FindPresence("core"));
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            static CPresence claim;
            // _exit leaves the forked copy without running the exit handlers inherited from the
            // test program. The parent then sees an exited child, and its WIFSTOPPED check fails.
            if (!claim.RegisterWithEndpoint("core", Echo)) ::_exit(3);
            // The child must stay alive to answer, and pause returns after a handled signal, hence
            // the loop.
            for (;;) ::pause();
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool found = false;
        // Polls without sleeping so that the stop signal follows the first sight of the name as
        // closely as possible.
        while (!(found = FindPresence("core")) && std::chrono::steady_clock::now() < end) {
        }
        ::kill(pid, SIGSTOP);
        int status = 0;
        // WUNTRACED makes waitpid report a stopped child too. Waiting here ensures that the holder
        // is frozen before the request goes out.
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status));
        ASSERT_TRUE(found);
        std::string error;
        EXPECT_FALSE(PresenceRequest("core", {"ping"}, 0, &error));
        // The exact text matters: a refused connection would also make the request fail, but for
        // the wrong reason.
        EXPECT_EQ(error, "no reply from the endpoint") << "round " << round;
        ::kill(pid, SIGCONT);
        auto reply = PresenceRequest("core", {"ping"}, 5000);
        EXPECT_EQ(reply.value_or(Fields{"no reply"}), (Fields{"ok", "ping"})) << "round " << round;
        ::kill(pid, SIGKILL);
        // Reaping the child makes sure it has ended before the next round expects the name to be
        // free.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
}

TEST(FieldsCodecTest, RoundTripsAnyBytes) {
    Fields fields{"", "set", std::string("\0\xff", 2), std::string(300, 'z')};
    std::string message = EncodeFields(fields);
    ASSERT_GE(message.size(), 4u);
    // DecodeFields takes the body alone, so the four bytes that EncodeFields puts in front are
    // skipped. The 300-byte field needs a length that does not fit in one byte.
    auto decoded = DecodeFields(std::string_view(message).substr(4));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, fields);
    EXPECT_EQ(DecodeFields(std::string_view(EncodeFields({})).substr(4)), Fields{});
}

TEST(FieldsCodecTest, RefusesMalformedBodies) {
    // A body is a little-endian 32-bit count, then a 32-bit length and the bytes of each field.
    // The third case announces 9 bytes and holds 3; the fourth announces two fields and holds one.
    // Sizes are explicit because the bodies contain zero bytes, and the literals are split so that
    // a hex escape cannot swallow the letters after it.
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"too short for a count", std::string("\x01\x00", 2)},
        {"count larger than the body", std::string("\xff\xff\xff\x7f", 4)},
        {"field length past the end", std::string("\x01\x00\x00\x00\x09\x00\x00\x00" "abc", 11)},
        {"missing field", std::string("\x02\x00\x00\x00\x01\x00\x00\x00" "a", 9)},
        {"bytes after the last field", std::string("\x01\x00\x00\x00\x01\x00\x00\x00" "ab", 10)},
    };
    for (const auto& c : cases) EXPECT_FALSE(DecodeFields(c.body)) << c.what;
}

}  // namespace
}  // namespace plc
