// plcctl: drives the runtime target from the command line, a sequence of
// steps on one connection (plcctl --help lists them).

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "link/CommClient.h"
#include "platform/EventLoop.h"
#include "platform/Gbk.h"
#include "tools/plcctl/PlcCtlCommandLine.h"
#include "tools/plcctl/PlcCtlRunner.h"

using namespace plc;

namespace {

IEventLoop* g_loop = nullptr;

// Ctrl-C ends a wait (monitor, wait-stop) and the steps after it.
extern "C" void OnInterrupt(int) {
    if (g_loop != nullptr) g_loop->RequestQuit();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string error;
    auto options = ParseCtlCommandLine(words, error);
    if (!options) {
        PrintGbk(stderr, "plcctl: " + error + "\n" + CtlUsage());
        return 2;
    }
    if (options->help) {
        PrintGbk(stdout, CtlUsage());
        return 0;
    }

    // A runtime on this machine sends its notifications over loopback, so
    // the listener need not face the network.
    ChannelSettings settings;
    if (options->host == "localhost" || options->host.rfind("127.", 0) == 0) settings.listenHost = "127.0.0.1";
    PollEventLoop loop;
    CCommClient client(loop, SystemClock(), settings);
    CPlcCtlRunner runner(
        client, loop, SystemClock(),
        [](const std::string& text) {
            PrintGbk(stdout, text);
            std::fflush(stdout);
        },
        [](const std::string& text) { PrintGbk(stderr, text); });

    g_loop = &loop;
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const bool ok = runner.Run(*options);
    const bool interrupted = loop.QuitRequested();
    client.Disconnect();
    g_loop = nullptr;
    return interrupted ? 130 : ok ? 0 : 1;
}
