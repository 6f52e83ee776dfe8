#pragma once
// The one QApplication of a GUI test program, on Qt's offscreen platform.

#include <QApplication>

namespace plc::test {

inline QApplication& OffscreenApp() {
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace plc::test
