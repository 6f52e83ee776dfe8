// The ways Tarvo is closed from outside: the status view's close request
// and the application command 1000 through the presence's endpoint, the
// core's window vanishing and the exit event set by another process; each
// under the closing rules of the main window.

#include <chrono>
#include <thread>

#include "TarvoFixture.h"
#include "platform/NamedEvent.h"

namespace plc::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kRemoteCloseRefused = U8(u8"需要停止调试或停止调试目标机之后，才能关闭目标机!");
const std::string kCloseRefused = U8(u8"需要先关闭在线，且停止调试或停止目标机之后，才能关闭目标机!");

class TarvoCloseTest : public TarvoFixture {
protected:
    void SetUp() override {
        TarvoFixture::SetUp();
        if (HasFatalFailure()) return;
        StartCore();
    }

    // The runtime running the downloaded sample; it stays online.
    void RunSample() {
        StartTarvo();
        if (HasFatalFailure()) return;
        PrepareSample(scope.Root() / "Sample");
        if (HasFatalFailure()) return;
        const std::string dir = (scope.Root() / "Sample").string();
        std::string output;
        ASSERT_EQ(PlcCtl({"online", "--project", "Sample", "download", "--project", "Sample", "--tci",
                          dir + "/Sample_TCI.cif", "--cxt", dir + "/Sample.cxt", "--bin", dir + "/Bin", "run",
                          "state"},
                         &output),
                  0)
            << output;
        ASSERT_EQ(StateOf("running"), "1");
        ASSERT_EQ(StateOf("online"), "1");
    }

    size_t Boxes(const std::string& text) {
        const std::string log = TarvoLog();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    long MsSince(Clock::time_point since) {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
    }
};

TEST_F(TarvoCloseTest, ACloseRequestWithAnotherValueIsNoCloseRequest) {
    StartTarvo();
    for (const char* value : {"0", "1", "123455", "123457", "-123456"}) {
        EXPECT_EQ(Remote({kRemoteCloseRequest, value}), (Fields{"ok", "0"})) << value;
    }
    EXPECT_TRUE(tarvo.Running());
    EXPECT_EQ(Boxes(kRemoteCloseRefused) + Boxes(kCloseRefused), 0u) << TarvoLog();
    // Malformed requests are refused with a reason and change nothing.
    for (const Fields& bad : {Fields{kRemoteCloseRequest}, Fields{kRemoteCloseRequest, "12x"},
                              Fields{kRemoteCommand, ""}, Fields{"close-now"}, Fields{}}) {
        Fields reply = Remote(bad);
        ASSERT_FALSE(reply.empty());
        EXPECT_EQ(reply[0], "error");
    }
    EXPECT_FALSE(State().empty());

    EXPECT_EQ(Remote({kRemoteCloseRequest, "123456"}), (Fields{"ok", "1"}));
    EXPECT_EQ(WaitTarvoExit(20000), 0) << TarvoLog();
    EXPECT_FALSE(IsListening(port));
    EXPECT_FALSE(FindPresence(kTarvoPresence));
}

// tarvoclose says in one line why the runtime did not close.
TEST_F(TarvoCloseTest, TarvoclosePrintsWhyTheCloseWasRefused) {
    RunSample();
    std::string output;
    EXPECT_EQ(Run({"tarvoclose"}, &output), 1);
    EXPECT_EQ(output, "not closed: the target is running; stop it first\n");
    ASSERT_EQ(PlcCtl({"stop"}), 0);
    EXPECT_EQ(Run({"tarvoclose"}, &output), 1);
    EXPECT_EQ(output, "not closed: the development system is online; take it offline first\n");
    EXPECT_EQ(Run({"tarvoclose", "7"}, &output), 1);
    EXPECT_EQ(output, "not closed: 7 is not the close request's value 123456\n");
    ASSERT_EQ(PlcCtl({"online", "offline"}), 0);
    EXPECT_EQ(Run({"tarvoclose"}, &output), 0);
    EXPECT_EQ(output, "1\n");
    EXPECT_EQ(WaitTarvoExit(20000), 0) << TarvoLog();
}

TEST_F(TarvoCloseTest, WhileRunningTheCloseRequestShowsItsMessageAndCommand1000TheFramesMessage) {
    RunSample();
    EXPECT_EQ(Remote({kRemoteCloseRequest, "123456"}), (Fields{"ok", "0"}));
    EXPECT_TRUE(WaitUntil([this] { return Boxes(kRemoteCloseRefused) == 1; }, 5000)) << TarvoLog();
    EXPECT_EQ(Remote({kRemoteCommand, "1000"}), (Fields{"ok", "1", "0"}));
    EXPECT_TRUE(WaitUntil([this] { return Boxes(kCloseRefused) == 1; }, 5000)) << TarvoLog();
    EXPECT_EQ(StateOf("running"), "1");

    // Stopped but still online: the close request passes to the frame,
    // whose rule still refuses.
    ASSERT_EQ(PlcCtl({"stop"}), 0);
    EXPECT_EQ(Remote({kRemoteCloseRequest, "123456"}), (Fields{"ok", "0"}));
    EXPECT_TRUE(WaitUntil([this] { return Boxes(kCloseRefused) == 2; }, 5000)) << TarvoLog();
    EXPECT_EQ(Boxes(kRemoteCloseRefused), 1u);

    // Offline as well: command 1000 closes.
    ASSERT_EQ(PlcCtl({"online", "offline"}), 0);
    EXPECT_EQ(StateOf("online"), "0");
    EXPECT_EQ(Remote({kRemoteCommand, "1000"}), (Fields{"ok", "1", "1"}));
    EXPECT_EQ(WaitTarvoExit(20000), 0) << TarvoLog();
}

TEST_F(TarvoCloseTest, TheCoreWindowVanishingStopsAndClosesTheRuntimeEvenWhileOnline) {
    RunSample();
    ASSERT_EQ(Ctl({"vanish", "class"}), (Fields{"ok"}));
    const auto vanishedAt = Clock::now();
    EXPECT_EQ(WaitTarvoExit(15000), 0) << TarvoLog();
    EXPECT_LT(MsSince(vanishedAt), 12000);  // looked for about every 5 s
    EXPECT_EQ(Boxes(kCloseRefused), 0u);
    // The stop wrote the outputs back to the core on its way out and the
    // data link closed the library.
    const Fields stats = Ctl({"stats"});
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_NE(stats[1].find("close 1"), std::string::npos) << stats[1];
}

TEST_F(TarvoCloseTest, TheExitEventSetElsewhereClosesWithinAPassAndANewRuntimeResetsIt) {
    RunSample();
    ASSERT_EQ(Ctl({"exit-event"}), (Fields{"ok"}));
    const auto setAt = Clock::now();
    EXPECT_EQ(WaitTarvoExit(15000), 0) << TarvoLog();
    EXPECT_LT(MsSince(setAt), 5000);  // a pass is 100 ms; stopping the tasks comes on top

    // The core still holds the event, set; the next runtime resets it
    // instead of closing at once.
    CNamedEvent event;
    ASSERT_TRUE(event.Open("ZelvanePelagoNotifyExitEvent"));
    ASSERT_TRUE(event.IsSet());
    StartTarvo();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_TRUE(tarvo.Running());
    EXPECT_FALSE(event.IsSet());
    ASSERT_TRUE(event.Set());
    EXPECT_EQ(WaitTarvoExit(15000), 0) << TarvoLog();
}

TEST_F(TarvoCloseTest, ADataLinkThatFailedToOpenSaysSoAndDoesNotHoldTheShutdown) {
    ASSERT_EQ(Ctl({"fail", "initproxy", "bus down"}), (Fields{"ok"}));
    StartTarvo();
    EXPECT_TRUE(WaitUntil([this] { return TarvoLog().find("\"read Zelvane demo\"") != std::string::npos; }, 10000))
        << TarvoLog();
    const auto closeAt = Clock::now();
    EXPECT_EQ(Remote({kRemoteCloseRequest, "123456"}), (Fields{"ok", "1"}));
    EXPECT_EQ(WaitTarvoExit(15000), 0) << TarvoLog();
    EXPECT_LT(MsSince(closeAt), 10000);
}

}  // namespace
}  // namespace plc::test
