// The simcore program's command line: the control client and start-up errors.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>

#include "tools/simcore/SimCoreFixture.h"

namespace plc {
namespace {

using test::ChildProcess;
using test::kProgramDir;

class SimCoreProgramTest : public test::SimCoreFixture {
protected:
    // Runs simcore with the arguments; its exit status and its output.
    std::pair<int, std::string> Run(const std::vector<std::string>& args) {
        std::vector<std::string> argv{(kProgramDir / "simcore").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto out = scope.Root() / ("run" + std::to_string(++m_runs) + ".txt");
        ChildProcess child;
        if (!child.Spawn(argv, out)) return {-100, ""};
        int status = child.WaitExit(20000);
        std::ifstream in(out);
        return {status, std::string(std::istreambuf_iterator<char>(in), {})};
    }
    int m_runs = 0;
};

TEST_F(SimCoreProgramTest, ControlClientSetsAndGetsValues) {
    // Terminal arguments are UTF-8; the core holds GBK.
    EXPECT_EQ(Run({"ctl", "set", "Recipe", reinterpret_cast<const char*>(u8"夜班")}).first, 0);
    EXPECT_EQ(CoreValue("Recipe").first, "夜班");
    EXPECT_EQ(Run({"ctl", "set", "Temp", "12.5"}).first, 0);
    auto [status, out] = Run({"ctl", "get", "Temp"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "12.5\nwrites=0\n");
}

TEST_F(SimCoreProgramTest, ControlClientReportsRefusals) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"ctl", "set", "Nobody", "1"}, "simcore: no tag Nobody\n"},
        {{"ctl", "set", "Heater", "1"}, "simcore: the runtime does not read Heater (access write)\n"},
        {{"ctl", "set", "Door", "maybe"}, "simcore: \"maybe\" is no BOOL\n"},
        {{"ctl", "fail", "everything"}, "simcore: fail what? initproxy, namespace, bind, read or write\n"},
    };
    for (const auto& c : cases) {
        auto [status, out] = Run(c.args);
        EXPECT_EQ(status, 1) << c.args[1];
        EXPECT_EQ(out, c.message);
    }
}

TEST_F(SimCoreProgramTest, OneCorePerSession) {
    auto [status, out] = Run({"--tags", (scope.Root() / "tags.txt").string()});
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("another simulated core runs"), std::string::npos) << out;
    EXPECT_TRUE(FindPresence("THubletForm"));  // the first one is untouched
}

TEST_F(SimCoreProgramTest, BadTagFileIsRefusedWithItsLine) {
    std::ofstream(scope.Root() / "bad.txt") << "Temp REAL read\nPump BOOLEAN write\n";
    auto [status, out] = Run({"--tags", (scope.Root() / "bad.txt").string()});
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("line 2: unknown type \"BOOLEAN\""), std::string::npos) << out;
    EXPECT_EQ(Run({"--tags", (scope.Root() / "missing.txt").string()}).first, 2);
}

TEST_F(SimCoreProgramTest, QuitEndsTheCoreAndItsPresences) {
    EXPECT_EQ(Run({"ctl", "quit"}).first, 0);
    EXPECT_EQ(core.WaitExit(10000), 0);
    EXPECT_FALSE(FindPresence("数据采集"));
    EXPECT_FALSE(FindPresence(simcore::kControlPresence));
    auto [status, out] = Run({"ctl", "list"});
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("no simulated core answers"), std::string::npos) << out;
}

// Whoever finds the control presence can reach the core at once: the
// endpoint listens before the presence shows. The core is frozen the moment
// its presence is seen, so a start-up that showed the presence first would be
// caught with its endpoint not made yet.
TEST_F(SimCoreProgramTest, TheControlPresenceIsSeenOnlyWithItsEndpointListening) {
    StopCore();
    for (int round = 0; round < 10; ++round) {
        ASSERT_FALSE(FindPresence(simcore::kControlPresence));
        ASSERT_TRUE(core.Spawn({(kProgramDir / "simcore").string(), "--tags", (scope.Root() / "tags.txt").string()},
                               scope.Root() / "core.log"));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool found = false;
        while (!(found = FindPresence(simcore::kControlPresence)) && std::chrono::steady_clock::now() < end) {
        }
        ASSERT_TRUE(found) << CoreLog();
        ASSERT_EQ(::kill(core.Pid(), SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(core.Pid(), &status, WUNTRACED), core.Pid());
        ASSERT_TRUE(WIFSTOPPED(status));
        // No time to answer: the request is sent and nothing comes back, but
        // the connection is taken. (Straight to the endpoint: the frozen core
        // may hold the lock of the presence folder.)
        std::string error;
        EXPECT_FALSE(EndpointRequest(PresenceEndpointPath(simcore::kControlPresence), {"stats"}, 0, &error));
        EXPECT_EQ(error, "no reply from the endpoint") << "round " << round;
        ASSERT_EQ(::kill(core.Pid(), SIGCONT), 0);
        EXPECT_EQ(Ctl({"quit"}), (Fields{"ok"})) << CoreLog();
        EXPECT_EQ(core.WaitExit(10000), 0) << CoreLog();
        core.Kill();
    }
}

}  // namespace
}  // namespace plc
