// The runtime's listener against clients that connect and send nothing: the
// development system always gets through.

#include <chrono>
#include <thread>

#include "TarvoFixture.h"
#include "link/LinkCodes.h"
#include "tests/link/FakePeer.h"

namespace plc::test {
namespace {

using TarvoLinkTest = TarvoFixture;

// Sixteen idle connections, the most the runtime keeps, renewed a few at a
// time as a hostile neighbour would: every state request is answered within
// a second all the same.
TEST_F(TarvoLinkTest, IdleConnectionsNeverKeepAStateRequestOut) {
    StartCore();
    StartTarvo();
    ASSERT_TRUE(AnnounceTo(port));
    std::vector<TcpSocket> idle;
    for (int i = 0; i < 16; ++i) {
        auto s = ConnectTo("127.0.0.1", port);
        ASSERT_TRUE(s) << i;
        idle.push_back(std::move(*s));
    }
    size_t renewed = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto start = std::chrono::steady_clock::now();
        auto reply = SendFrame("127.0.0.1", port, CommFrame::kUserKind, CommMessage(REQ_TARGET_STATE));
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->code, RPL_TARGET_STATE);
        EXPECT_LT(ms, 1000);
        // Four idle connections closed and opened anew.
        for (int i = 0; i < 4; ++i) {
            TcpSocket& s = idle[renewed++ % idle.size()];
            s.Close();
            auto fresh = ConnectTo("127.0.0.1", port);
            ASSERT_TRUE(fresh);
            s = std::move(*fresh);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    EXPECT_EQ(Remote({kRemoteCloseRequest, "123456"}), (Fields{"ok", "1"}));
    EXPECT_EQ(WaitTarvoExit(20000), 0) << TarvoLog();
}

}  // namespace
}  // namespace plc::test
