// The scripts that start a runtime on the fixed port take the machine-wide
// lock that the port's tests hold, and wait for the last holder's runtime to
// leave the port, before anything of theirs reaches it; what they start in
// the background does not keep the lock.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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

// A loopback socket on a port of the system's choosing, bound and, when
// listening, taking connections as a runtime on the port would.
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            (listening && ::listen(m_fd, 64) != 0) ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
            return;
        m_port = ntohs(addr.sin_port);
    }
    ~LoopbackPort() { Close(); }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    uint16_t Port() const { return m_port; }

private:
    int m_fd;
    uint16_t m_port = 0;
};

class RuntimePortLockTest : public ::testing::Test {
protected:
    // bash running the lock helper and then the commands, on the test's own
    // lock file and a port of its own (free unless port says otherwise).
    bool StartScript(ChildProcess& child, const std::string& commands, uint16_t port = 0) {
        ::setenv("PLC_PORT_LOCK_FILE", lockFile.c_str(), 1);
        ::setenv("PLC_RUNTIME_PORT", std::to_string(port != 0 ? port : freePort.Port()).c_str(), 1);
        const bool started = child.Spawn(
            {"/bin/bash", "-c", "set -e; source '" + (kScripts / "runtime-port-lock.sh").string() + "'; " + commands},
            log);
        ::unsetenv("PLC_PORT_LOCK_FILE");
        ::unsetenv("PLC_RUNTIME_PORT");
        return started;
    }

    // Bound but not listening: nothing accepts connections on it.
    LoopbackPort freePort{false};
    TempRuntimeScope scope;
    const fs::path lockFile = scope.Root() / "port.lock";
    const fs::path log = scope.Root() / "script.log";
};

TEST_F(RuntimePortLockTest, TheScriptWaitsWhileATestHoldsThePortAndGoesOnOnceItIsFree) {
    ChildProcess script;
    {
        RuntimePortLock held(lockFile.c_str());
        ASSERT_TRUE(StartScript(script, "hold_runtime_port_lock; echo held"));
        ASSERT_TRUE(WaitUntil([&] { return Contains(log, "a test or another demonstration"); })) << ReadText(log);
        EXPECT_FALSE(Contains(log, "held"));
        EXPECT_EQ(script.WaitExit(0), -1) << "the script did not wait";
    }
    EXPECT_EQ(script.WaitExit(10000), 0) << ReadText(log);
    EXPECT_TRUE(Contains(log, "held")) << ReadText(log);
}

// The lock's last holder has gone, but its runtime still serves the port.
TEST_F(RuntimePortLockTest, WithTheLockTheScriptWaitsUntilTheLastRuntimeHasLeftThePort) {
    LoopbackPort runtime(true);
    ASSERT_NE(runtime.Port(), 0);
    ChildProcess script;
    ASSERT_TRUE(StartScript(script, "hold_runtime_port_lock; echo held", runtime.Port()));
    ASSERT_TRUE(WaitUntil([&] { return Contains(log, "to be free"); })) << ReadText(log);
    EXPECT_FALSE(Contains(log, "held"));
    EXPECT_FALSE(LockIsFree(lockFile)) << "the lock is not held meanwhile";
    runtime.Close();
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
    ASSERT_TRUE(script.Spawn({"/bin/bash", "-c",
                              "source '" + (kScripts / "runtime-port-lock.sh").string() +
                                  "'; echo \"$PLC_PORT_LOCK_FILE $PLC_RUNTIME_PORT\""},
                             log));
    EXPECT_EQ(script.WaitExit(10000), 0);
    EXPECT_EQ(ReadText(log), std::string(kRuntimePortLockFile) + " 3210\n");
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
