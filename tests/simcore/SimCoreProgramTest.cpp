// The simcore program's command line: the control client and start-up errors.

#include <gtest/gtest.h>

#include <fstream>

#include "simcore/SimCoreFixture.h"

namespace plc {
namespace {

using test::ChildProcess;
using test::kProgramDir;

// Runs the simcore program as a second process beside the core that the fixture provides, so a
// test sees both the client's exit status and the effect on the running core.
class SimCoreProgramTest : public test::SimCoreFixture {
protected:
    // Runs simcore with the arguments; its exit status and its output.
    std::pair<int, std::string> Run(const std::vector<std::string>& args) {
        std::vector<std::string> argv{(kProgramDir / "simcore").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        // The counter gives each run its own output file, so a later run in the same test cannot
        // mix with an earlier one's text.
        auto out = scope.Root() / ("run" + std::to_string(++m_runs) + ".txt");
        ChildProcess child;
        // -100 marks a program that could not be started; the tests expect 0, 1 or 2, so it cannot
        // pass for a real result.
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
    // Setting Temp through the control client does not count as a write: the counter still reads 0
    // after the set above.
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
    // Comparing the entire output means that a refusal prints its one message and nothing else.
    for (const auto& c : cases) {
        auto [status, out] = Run(c.args);
        EXPECT_EQ(status, 1) << c.args[1];
        EXPECT_EQ(out, c.message);
    }
}

TEST_F(SimCoreProgramTest, OneCorePerSession) {
    // The fixture's core is already running, so this start must give up with status 1.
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
    // A tag file that does not exist ends with status 2 as well, unlike the 1 of a refused control
    // command.
    EXPECT_EQ(Run({"--tags", (scope.Root() / "missing.txt").string()}).first, 2);
}

TEST_F(SimCoreProgramTest, QuitEndsTheCoreAndItsPresences) {
    EXPECT_EQ(Run({"ctl", "quit"}).first, 0);
    // Waiting for the process to end comes first; looking for its presences earlier could still
    // find them while it shuts down.
    EXPECT_EQ(core.WaitExit(10000), 0);
    EXPECT_FALSE(FindPresence("数据采集"));
    EXPECT_FALSE(FindPresence(simcore::kControlPresence));
    auto [status, out] = Run({"ctl", "list"});
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("no simulated core answers"), std::string::npos) << out;
}

}  // namespace
}  // namespace plc
