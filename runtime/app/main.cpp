// Tarvo: the runtime target. It serves the development system on port
// 3210, runs the downloaded project's tasks and exchanges IO-tag values with
// the outside automation core; its window mostly stays in the notification
// area.
//
//   Tarvo [--port PORT]    (the port is for tests; the real one is 3210)

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include <cstring>
#include <string>

#include "platform/Gbk.h"
#include "runtime/app/TarvoApp.h"

namespace {

// SIGINT and SIGTERM end the runtime as its exit event does. They are taken
// on the user-interface thread only: every thread started later inherits
// the blocked mask.
int BlockTerminatingSignals() {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    return ::signalfd(-1, &blocked, SFD_CLOEXEC | SFD_NONBLOCK);
}

}  // namespace

int main(int argc, char** argv) {
    const int signalFd = BlockTerminatingSignals();
    QApplication qapp(argc, argv);
    // The window is mostly hidden; the runtime ends when its main window
    // has closed under the closing rules, not with its last visible window.
    QApplication::setQuitOnLastWindowClosed(false);

    plc::TarvoAppSetup setup;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            setup.port = argv[++i];
        } else {
            // The terminal's words are UTF-8.
            plc::PrintGbk(stderr, "Tarvo: ignoring the argument " + plc::Utf8ToGbk(argv[i]).value_or("?") + "\n");
        }
    }

    plc::CTarvoApp theApp(std::move(setup));
    if (signalFd >= 0) {
        auto* notifier = new QSocketNotifier(signalFd, QSocketNotifier::Read, &qapp);
        QObject::connect(notifier, &QSocketNotifier::activated, &qapp, [signalFd, &theApp] {
            signalfd_siginfo info;
            while (::read(signalFd, &info, sizeof info) == sizeof info) {
            }
            theApp.EndOnRequest();
        });
    }
    if (theApp.InitInstance()) QApplication::exec();
    const int status = theApp.ExitInstance();
    if (signalFd >= 0) ::close(signalFd);
    return status;
}
