// Tarvo's start-up as a program: what ends it and what it leaves alone, the
// two start-up options, and a second runtime in the same session.

#include <signal.h>

#include <chrono>
#include <thread>

#include "TarvoFixture.h"
#include "platform/NamedEvent.h"

namespace plc::test {
namespace {

using TarvoStartupTest = TarvoFixture;

const std::string kCoreMissing = U8(u8"Zelvane未启动，请先启动Zelvane后再运行目标机！");
const std::string kCoreMissingTitle = U8(u8"\"系统启动报警\"");
const std::string kServiceFailed = U8(u8"启动通信服务失败!");

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(TarvoStartupTest, WithoutTheCoreOneBoxEndsTheStartUpBeforeAnyListenerOrEvent) {
    ASSERT_TRUE(SpawnTarvo(tarvo, "tarvo.log"));
    EXPECT_EQ(WaitTarvoExit(30000), 1);
    const std::string log = TarvoLog();
    EXPECT_EQ(Count(log, kCoreMissing), 1u) << log;
    EXPECT_NE(log.find(kCoreMissingTitle), std::string::npos) << log;
    EXPECT_EQ(log.find(kServiceFailed), std::string::npos) << log;
    EXPECT_FALSE(IsListening(port));
    // The core check comes before the exit event and the data link; the
    // presence went with the runtime.
    EXPECT_FALSE(NamedEventExists("ZelvanePelagoNotifyExitEvent"));
    EXPECT_FALSE(FindPresence(kTarvoPresence));
}

TEST_F(TarvoStartupTest, ABusyPortGivesTheServiceBoxAndTheDataLinkIsClosedOnTheWayOut) {
    StartCore();
    TcpListener busy;
    ASSERT_TRUE(busy.Listen("", port));

    ASSERT_TRUE(SpawnTarvo(tarvo, "tarvo.log"));
    EXPECT_EQ(WaitTarvoExit(30000), 1);
    const std::string log = TarvoLog();
    EXPECT_EQ(Count(log, kServiceFailed), 1u) << log;
    EXPECT_EQ(log.find(kCoreMissing), std::string::npos) << log;
    EXPECT_FALSE(FindPresence(kTarvoPresence));
    // The data link had opened the core's library and closed it again.
    const Fields stats = Ctl({"stats"});
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_NE(stats[1].find("init 1 "), std::string::npos) << stats[1];
    EXPECT_NE(stats[1].find("close 1"), std::string::npos) << stats[1];
}

TEST_F(TarvoStartupTest, ASecondTarvoEndsWithoutTouchingTheFirstWhichKeepsServing) {
    StartCore();
    StartTarvo();
    ASSERT_EQ(PlcCtl({"online", "state"}), 0);

    // Another port, so only the running runtime can be the reason to end.
    ChildProcess second;
    const uint16_t firstPort = port;
    port = FreePort();
    ASSERT_TRUE(SpawnTarvo(second, "second.log"));
    EXPECT_EQ(second.WaitExit(30000), 1);
    port = firstPort;
    const std::string log = TarvoLog("second.log");
    EXPECT_EQ(Count(log, kServiceFailed), 1u) << log;
    EXPECT_EQ(log.find(kCoreMissing), std::string::npos) << log;

    // Had the second one set the exit event, the first would have closed
    // within a pass of its watch.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_TRUE(tarvo.Running());
    EXPECT_EQ(StateOf("online"), "1");
    // No second data link opened the core's library.
    const Fields stats = Ctl({"stats"});
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_NE(stats[1].find("init 1 bind 1 "), std::string::npos) << stats[1];
    EXPECT_NE(stats[1].find("close 0"), std::string::npos) << stats[1];
    std::string output;
    EXPECT_EQ(PlcCtl({"online", "state", "offline"}, &output), 0) << output;

    EXPECT_EQ(Remote({kRemoteCloseRequest, "123456"}), (Fields{"ok", "1"}));
    EXPECT_EQ(WaitTarvoExit(20000), 0) << TarvoLog();
}

TEST_F(TarvoStartupTest, AutoRunStartsTheProjectOfTheSettingsAndTheLetterSaysSo) {
    PrepareSample(programDir / "Project" / "Sample");
    WriteSettings("AutoRun=1\nPROGRAM=Sample\n");
    StartCore();
    StartTarvo();
    const Fields state = State();
    ASSERT_GE(state.size(), 3u);
    EXPECT_EQ(state[1], "R");
    EXPECT_EQ(StateField(state, "running"), "1");
    EXPECT_EQ(StateField(state, "stopped"), "0");
    // The development system finds it running.
    std::string output;
    EXPECT_EQ(PlcCtl({"online", "--project", "Sample", "run", "state"}, &output), 0) << output;
    EXPECT_NE(output.find("state: 'R'"), std::string::npos) << output;
    // The program runs: the core's input reaches it and its output the core.
    EXPECT_TRUE(WaitUntil([this] { return CoreValue("HeaterPower") == "100"; }, 20000)) << CoreValue("HeaterPower");
    ASSERT_EQ(Ctl({"set", "Temperature", "58"}), (Fields{"ok"}));
    EXPECT_TRUE(WaitUntil([this] { return CoreValue("HeaterPower") == "20"; }, 20000)) << CoreValue("HeaterPower");

    // A terminating signal stops the target and ends the runtime orderly.
    ASSERT_EQ(::kill(tarvo.Pid(), SIGTERM), 0);
    EXPECT_EQ(WaitTarvoExit(20000), 0) << TarvoLog();
}

TEST_F(TarvoStartupTest, FrameHideKeepsTheMainWindowHiddenOtherwiseItIsShown) {
    StartCore();
    for (const char* frameHide : {"0", "1"}) {
        WriteSettings(std::string("FrameHide=") + frameHide + "\n");
        StartTarvo();
        EXPECT_EQ(StateOf("window"), std::string(frameHide) == "1" ? "0" : "1") << "FrameHide=" << frameHide;
        EXPECT_EQ(Remote({kRemoteCommand, "1000"}), (Fields{"ok", "1", "1"}));
        EXPECT_EQ(WaitTarvoExit(20000), 0) << TarvoLog();
    }
}

}  // namespace
}  // namespace plc::test
