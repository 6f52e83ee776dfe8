#pragma once
// Test helpers for code that shares named objects or starts processes: a
// temporary folder that is this run's HOME, XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR, and child processes that are always stopped and reaped.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace plc::test {

// Gives the test its own HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR below a
// fresh temporary folder and puts the old values back at the end.
class TempRuntimeScope {
public:
    TempRuntimeScope() {
        char pattern[] = "/tmp/plc-test-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_root = dir ? dir : "";
        std::filesystem::create_directories(m_root / "home");
        std::filesystem::create_directories(m_root / "config");
        std::filesystem::create_directories(m_root / "run");
        std::filesystem::permissions(m_root / "run", std::filesystem::perms::owner_all);
        Keep("HOME", m_root / "home");
        Keep("XDG_CONFIG_HOME", m_root / "config");
        Keep("XDG_RUNTIME_DIR", m_root / "run");
    }
    ~TempRuntimeScope() {
        for (auto& [name, value, had] : m_saved) {
            if (had)
                ::setenv(name.c_str(), value.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    TempRuntimeScope(const TempRuntimeScope&) = delete;
    TempRuntimeScope& operator=(const TempRuntimeScope&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path RuntimeDir() const { return m_root / "run"; }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    void Keep(const char* name, const std::filesystem::path& value) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? old : "", old != nullptr});
        ::setenv(name, value.c_str(), 1);
    }
    std::filesystem::path m_root;
    std::vector<Saved> m_saved;
};

// Waits until pred holds, up to timeoutMs; answers whether it held.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A child process that is killed and reaped when the object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts a program with the current environment, standard input from
    // /dev/null and standard output and error into outFile (when given).
    bool Spawn(const std::vector<std::string>& argv, const std::filesystem::path& outFile = {}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (!outFile.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int rc = ::posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) m_pid = -1;
        return rc == 0;
    }

    // Runs fn in a forked child, which then waits until it is killed. fn
    // reports readiness through the returned pipe end (one byte).
    bool Fork(const std::function<bool()>& fn) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        m_pid = ::fork();
        if (m_pid < 0) return false;
        if (m_pid == 0) {
            ::close(fds[0]);
            char ok = fn() ? 1 : 0;
            if (::write(fds[1], &ok, 1) != 1) ::_exit(3);
            for (;;) ::pause();
        }
        ::close(fds[1]);
        char ok = 0;
        bool ready = ::read(fds[0], &ok, 1) == 1 && ok == 1;
        ::close(fds[0]);
        return ready;
    }

    // Waits up to timeoutMs for the child to end by itself; its exit status,
    // or -1 when it did not end (or ended by a signal).
    int WaitExit(int timeoutMs) {
        if (m_pid <= 0) return m_status;
        int status = 0;
        bool ended = WaitUntil(
            [&] {
                pid_t r = ::waitpid(m_pid, &status, WNOHANG);
                return r == m_pid || r < 0;
            },
            timeoutMs);
        if (!ended) return -1;
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }

    // SIGKILL and reap.
    void Kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    pid_t Pid() const { return m_pid; }
    bool Running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

}  // namespace plc::test
