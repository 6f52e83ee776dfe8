// The scripts that start a runtime on the fixed port take the machine-wide
// lock that the port's tests hold, before anything of theirs reaches the
// port; what they start in the background does not keep the lock.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/RuntimePortLock.h"
#include "support/TestScope.h"

namespace plc::test {
namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(PLC_SOURCE_DIR) / "scripts";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Contains(const fs::path& file, const std::string& part) { return ReadText(file).find(part) != std::string::npos; }

// Whether the lock file can be locked right now (nobody holds it).
bool LockIsFree(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

class RuntimePortLockTest : public ::testing::Test {
protected:
    // bash running the lock helper and then the commands, on the test's own
    // lock file.
    bool StartScript(ChildProcess& child, const std::string& commands) {
        ::setenv("PLC_PORT_LOCK_FILE", lockFile.c_str(), 1);
        const bool started = child.Spawn(
            {"/bin/bash", "-c", "set -e; source '" + (kScripts / "runtime-port-lock.sh").string() + "'; " + commands},
            log);
        ::unsetenv("PLC_PORT_LOCK_FILE");
        return started;
    }

    TempRuntimeScope scope;
    const fs::path lockFile = scope.Root() / "port.lock";
    const fs::path log = scope.Root() / "script.log";
};

TEST_F(RuntimePortLockTest, TheScriptWaitsWhileATestHoldsThePortAndGoesOnOnceItIsFree) {
    ChildProcess script;
    {
        RuntimePortLock held(lockFile.c_str());
        ASSERT_TRUE(StartScript(script, "hold_runtime_port_lock; echo held"));
        ASSERT_TRUE(WaitUntil([&] { return Contains(log, "Waiting for port 3210"); })) << ReadText(log);
        EXPECT_FALSE(Contains(log, "held"));
        EXPECT_EQ(script.WaitExit(0), -1) << "the script did not wait";
    }
    EXPECT_EQ(script.WaitExit(10000), 0) << ReadText(log);
    EXPECT_TRUE(Contains(log, "held")) << ReadText(log);
}

TEST_F(RuntimePortLockTest, TheScriptHoldsTheLockToItsEndButWhatItStartsDoesNot) {
    ChildProcess script;
    // The background program stands for the runtime or the workbench: it
    // outlives the script.
    ASSERT_TRUE(StartScript(script, "hold_runtime_port_lock; sleep 30 9>&- & echo \"started $!\"; exec sleep 30"));
    ASSERT_TRUE(WaitUntil([&] { return Contains(log, "started"); })) << ReadText(log);
    std::smatch pid;
    const std::string text = ReadText(log);
    ASSERT_TRUE(std::regex_search(text, pid, std::regex("started ([0-9]+)"))) << text;
    const pid_t background = std::stoi(pid[1]);
    EXPECT_FALSE(Contains(log, "Waiting")) << "nobody held the lock";
    EXPECT_FALSE(LockIsFree(lockFile)) << "the script does not hold the lock";
    script.Kill();
    EXPECT_TRUE(LockIsFree(lockFile)) << "the program the script started keeps the lock";
    ::kill(background, SIGKILL);
}

TEST_F(RuntimePortLockTest, TheScriptsLockIsTheOneTheTestsHold) {
    ChildProcess script;
    ASSERT_TRUE(script.Spawn(
        {"/bin/bash", "-c", "source '" + (kScripts / "runtime-port-lock.sh").string() + "'; echo \"$PLC_PORT_LOCK_FILE\""},
        log));
    EXPECT_EQ(script.WaitExit(10000), 0);
    EXPECT_EQ(ReadText(log), std::string(kRuntimePortLockFile) + "\n");
}

// The demonstration: the lock comes before every program it starts on the
// port, and none of its background programs keeps it.
TEST_F(RuntimePortLockTest, TheDemonstrationTakesTheLockBeforeItsRuntimeAndItsWorkbench) {
    std::istringstream lines(ReadText(kScripts / "run-main.sh"));
    ASSERT_TRUE(lines.str().find("source scripts/runtime-port-lock.sh") != std::string::npos);
    std::string line;
    bool held = false;
    std::vector<std::string> starts;
    while (std::getline(lines, line)) {
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || line[first] == '#') continue;
        const std::string code = line.substr(first);
        if (code == "hold_runtime_port_lock") held = true;
        for (const char* program : {"Tarvo", "plcctl", "Pelago", "simcore\" >"}) {
            if (code.rfind(std::string("\"$bin/") + program, 0) != 0) continue;
            starts.push_back(program);
            EXPECT_TRUE(held) << "started before the lock: " << code;
            if (code.back() == '&' || code.find("\"$bin/Pelago\"") == 0) {
                EXPECT_NE(code.find("9>&-"), std::string::npos) << "keeps the lock: " << code;
            }
        }
    }
    for (const char* program : {"Tarvo", "plcctl", "Pelago", "simcore\" >"})
        EXPECT_NE(std::find(starts.begin(), starts.end(), program), starts.end()) << program << " is not started";
}

}  // namespace
}  // namespace plc::test
