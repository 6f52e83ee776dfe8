#pragma once
// Helpers of the plcc tests: a temporary folder of the test's own, sources
// written into it, and plcc run as a process with its standard output and
// error kept apart and a time limit.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"

extern char** environ;

namespace plc::test {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline fs::path PlccPath() { return fs::path(PLC_BIN_DIR) / "plcc"; }
inline fs::path ExamplesDir() { return fs::path(PLC_SOURCE_DIR) / "examples"; }
inline fs::path SystemLibrary() { return fs::path(PLC_BIN_DIR) / "library" / "stStdLib.lib"; }

struct RunResult {
    int status = -1;  // the exit status; -1 when it ended by a signal, -2 when it had to be killed
    int signal = 0;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs plcc with args in folder, killing it after timeoutMs.
inline RunResult RunPlcc(const std::vector<std::string>& args, const fs::path& folder, int timeoutMs = 60000) {
    RunResult result;
    // Beside the folder, so that they never stand in an output folder.
    fs::path outFile = folder.parent_path() / (folder.filename().string() + ".stdout");
    fs::path errFile = folder.parent_path() / (folder.filename().string() + ".stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = PlccPath().string();
    std::vector<char*> argv{program.data()};
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());  // relative paths are the test folder's
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;

    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.status = -2;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (result.status != -2) {
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
    result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return result;
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace plc::test
