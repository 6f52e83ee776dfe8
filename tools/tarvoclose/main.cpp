// tarvoclose: asks the runtime of this session to close, as another program
// does through the runtime's status view, or waits until it serves.
//
//   tarvoclose [PARAM]          the close request with PARAM (default 123456):
//                               the runtime closes when its target is stopped
//   tarvoclose --command ID     an application command (1000: close the main
//                               window under its closing rules)
//   tarvoclose --state          print the runtime's state
//   tarvoclose --wait SECONDS   wait until the runtime serves (0 when it does)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/Gbk.h"
#include "link/TarvoRemote.h"

using namespace plc;

namespace {

constexpr char kUsage[] =
    "usage: tarvoclose [PARAM]          close request (default 123456: close when stopped)\n"
    "       tarvoclose --command ID     application command (1000: close the main window)\n"
    "       tarvoclose --state          print the runtime's state\n"
    "       tarvoclose --wait SECONDS   wait until the runtime serves\n"
    "exit status: 0 the runtime closed (or serves, or answered), 1 it did not\n"
    "             (the close request then says why in one line),\n"
    "             2 bad command line, 3 no runtime answers\n";

bool IsNumber(const std::string& text, bool allowSign) {
    if (text.empty() || text.size() > 18) return false;
    size_t i = allowSign && text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int Usage() {
    PrintGbk(stderr, kUsage);
    return 2;
}

// Sends one request and prints a refusal; the reply when it starts with "ok".
std::optional<Fields> Ask(const Fields& request, int& status) {
    std::string error;
    auto reply = TarvoRequest(request, &error);
    if (!reply) {
        PrintGbk(stderr, "tarvoclose: no runtime answers in this session (" + error + ")\n");
        status = 3;
        return std::nullopt;
    }
    if (reply->empty() || (*reply)[0] != "ok") {
        PrintGbk(stderr, "tarvoclose: " + (reply->size() > 1 ? (*reply)[1] : std::string("refused")) + "\n");
        status = 1;
        return std::nullopt;
    }
    return reply;
}

// The flag key=1 among the fields of a state reply.
bool FlagSet(const Fields& state, const std::string& key) {
    for (const std::string& field : state)
        if (field == key + "=1") return true;
    return false;
}

// Why the runtime did not close, from its state after the refusal.
std::string RefusalReason(const std::string& param) {
    if (param != "123456") return "not closed: " + param + " is not the close request's value 123456";
    auto state = TarvoRequest({kRemoteState}, nullptr, 2000);
    if (!state || state->empty() || (*state)[0] != "ok") return "not closed: the runtime refused (its state is not known)";
    if (FlagSet(*state, "debugging")) return "not closed: the target is debugging; stop debugging and stop it first";
    if (FlagSet(*state, "running")) return "not closed: the target is running; stop it first";
    if (FlagSet(*state, "paused")) return "not closed: the target is paused; stop it first";
    if (!FlagSet(*state, "stopped")) return "not closed: the target is not stopped; stop it first";
    if (FlagSet(*state, "online")) return "not closed: the development system is online; take it offline first";
    return "not closed: the main window refused to close";
}

int Wait(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    for (;;) {
        auto reply = TarvoRequest({kRemoteState}, nullptr, 2000);
        if (reply && !reply->empty() && (*reply)[0] == "ok") return 0;
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    PrintGbk(stderr, "tarvoclose: no runtime served within the wait\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = 0;
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        PrintGbk(stdout, kUsage);
        return 0;
    }
    if (args.size() == 2 && args[0] == "--wait") {
        char* end = nullptr;
        double seconds = std::strtod(args[1].c_str(), &end);
        if (end == args[1].c_str() || *end != '\0' || !(seconds >= 0) || seconds > 86400) return Usage();
        return Wait(seconds);
    }
    if (args.size() == 1 && args[0] == "--state") {
        auto reply = Ask({kRemoteState}, status);
        if (!reply) return status;
        std::string line;
        for (size_t i = 1; i < reply->size(); ++i) line += (i > 1 ? " " : "") + (*reply)[i];
        PrintGbk(stdout, line + "\n");
        return 0;
    }
    if (args.size() == 2 && args[0] == "--command") {
        if (!IsNumber(args[1], false)) return Usage();
        auto reply = Ask({kRemoteCommand, args[1]}, status);
        if (!reply) return status;
        bool closed = reply->size() > 2 && (*reply)[2] == "1";
        PrintGbk(stdout, closed ? "closed\n" : "not closed\n");
        return closed ? 0 : 1;
    }
    if (args.size() > 1 || (args.size() == 1 && !IsNumber(args[0], true))) return Usage();
    const std::string param = args.empty() ? "123456" : args[0];
    auto reply = Ask({kRemoteCloseRequest, param}, status);
    if (!reply) return status;
    const std::string answer = reply->size() > 1 ? (*reply)[1] : "0";
    if (answer == "1") {
        PrintGbk(stdout, "1\n");
        return 0;
    }
    PrintGbk(stdout, RefusalReason(param) + "\n");
    return 1;
}
