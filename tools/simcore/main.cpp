// simcore: the simulated outside automation core.
//
//   simcore [--tags FILE]     run the core with the tags of FILE (default:
//                             sample-tags.txt beside the program); commands
//                             are also read from standard input
//   simcore ctl COMMAND...    send one command to the core of this session

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/Gbk.h"
#include "platform/Presence.h"
#include "platform/ProgramDir.h"
#include "tools/simcore/CoreProtocol.h"
#include "tools/simcore/SimCore.h"

using namespace plc;
using namespace plc::simcore;

namespace {

void PrintUsage(std::FILE* out) {
    PrintGbk(out,
             "usage: simcore [--tags FILE]\n"
             "       simcore ctl COMMAND...\n"
             "commands:\n");
    PrintGbk(out, kUsage);
}

// Prints a reply: what follows "ok" on standard output, the reason of a
// refusal on standard error. Answers whether it was "ok".
bool PrintReply(const Fields& reply) {
    if (reply.empty() || reply[0] != "ok") {
        std::string reason = reply.size() > 1 ? reply[1] : reply.empty() ? "empty reply" : reply[0];
        if (reason.empty() || reason.back() != '\n') reason += "\n";
        PrintGbk(stderr, "simcore: " + reason);
        return false;
    }
    for (size_t i = 1; i < reply.size(); ++i) {
        std::string line = reply[i];
        if (line.empty() || line.back() != '\n') line += "\n";
        PrintGbk(stdout, line);
    }
    std::fflush(stdout);
    return true;
}

// Terminal words are UTF-8; the core speaks GBK.
std::optional<Fields> ToGbkFields(const std::vector<std::string>& words) {
    Fields fields;
    for (const auto& w : words) {
        auto gbk = Utf8ToGbk(w);
        if (!gbk) {
            PrintGbk(stderr, "simcore: not valid UTF-8 or not in GBK: " + GbkToUtf8Lossy(w) + "\n");
            return std::nullopt;
        }
        fields.push_back(*gbk);
    }
    return fields;
}

// A command line split into words; "double quotes" keep spaces.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

int RunControl(int argc, char** argv) {
    if (argc < 3) {
        PrintUsage(stderr);
        return 2;
    }
    auto request = ToGbkFields(std::vector<std::string>(argv + 2, argv + argc));
    if (!request) return 2;
    std::string error;
    auto reply = PresenceRequest(kControlPresence, *request, kRequestTimeoutMs, &error);
    if (!reply) {
        PrintGbk(stderr, "simcore: no simulated core answers in this session (" + error + ")\n");
        return 1;
    }
    return PrintReply(*reply) ? 0 : 1;
}

// Reads commands from standard input until it ends or the core stops.
void ServeStandardInput(CSimCore& core, const std::atomic<bool>& stop) {
    std::string pending;
    while (!stop) {
        pollfd pfd{0, POLLIN, 0};
        int rc = ::poll(&pfd, 1, 100);
        if (rc <= 0) continue;
        char buffer[4096];
        ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) return;  // no more input; the core goes on
        pending.append(buffer, static_cast<size_t>(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            auto words = SplitWords(line);
            if (words.empty()) continue;
            if (auto request = ToGbkFields(words)) PrintReply(core.Handle(*request));
        }
    }
}

int RunCore(int argc, char** argv) {
    std::filesystem::path tagFile = ProgramDir() / "sample-tags.txt";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--tags" && i + 1 < argc) {
            tagFile = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        } else {
            PrintGbk(stderr, "simcore: unknown argument " + GbkToUtf8Lossy(arg) + "\n");
            PrintUsage(stderr);
            return 2;
        }
    }
    std::string error;
    auto tags = LoadTagFile(tagFile, &error);
    if (!tags) {
        PrintGbk(stderr, "simcore: " + error + "\n");
        return 2;
    }
    // SIGINT and SIGTERM end the core orderly; they are taken by the main thread only.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    size_t count = tags->size();
    CSimCore core(std::move(*tags));
    if (!core.Start(&error)) {
        PrintGbk(stderr, "simcore: " + error + "\n");
        return 1;
    }
    PrintGbk(stdout, "simcore: ready with " + std::to_string(count) + " tags from " + tagFile.string() + "\n");
    std::fflush(stdout);

    std::atomic<bool> stop{false};
    std::thread input(ServeStandardInput, std::ref(core), std::cref(stop));
    timespec tick{0, 100 * 1000 * 1000};
    while (!core.QuitRequested()) {
        if (sigtimedwait(&signals, nullptr, &tick) > 0) break;
    }
    stop = true;
    input.join();
    core.Stop();
    PrintGbk(stdout, "simcore: ended\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "ctl") == 0) return RunControl(argc, argv);
    return RunCore(argc, argv);
}
