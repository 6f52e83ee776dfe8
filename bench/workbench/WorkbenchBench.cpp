// bench_workbench [--lines N]: the time from creating the application to
// the main window shown, and the time to append N lines (100,000 by
// default) to the shown tab of the message window and draw it. Runs on the
// platform Qt finds (offscreen when QT_QPA_PLATFORM says so).

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ProgramDir.h"
#include "workbench/app/StudioApp.h"
#include "workbench/ui/MainFrame.h"
#include "workbench/ui/OutputBar.h"

int main(int argc, char** argv) {
    long lines = 100000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--lines") == 0) lines = std::strtol(argv[++i], nullptr, 10);

    QElapsedTimer clock;
    clock.start();
    QApplication qapp(argc, argv);
    plc::CStudioApp app;
    if (!app.InitInstance("")) {
        std::fprintf(stderr, "the workbench did not start (exit %d)\n", app.ExitCode());
        return 1;
    }
    QApplication::processEvents();
    const double startMs = clock.nsecsElapsed() / 1e6;

    plc::COutputBar* bar = app.MainFrame()->OutputBar();
    bar->SelectTab(2);
    clock.restart();
    for (long i = 0; i < lines; ++i) bar->AppendText(2, "下载文件 " + std::to_string(i) + " 成功！\n");
    QApplication::processEvents();
    const double appendMs = clock.nsecsElapsed() / 1e6;
    const int blocks = bar->TextWindow()->document()->blockCount();

    std::printf("start to shown window: %.1f ms\n", startMs);
    std::printf("%ld lines appended to the message window: %.1f ms (%.0f lines/s), %d lines shown\n", lines, appendMs,
                lines / (appendMs / 1000.0), blocks - 1);
    app.ExitInstance();
    return 0;
}
