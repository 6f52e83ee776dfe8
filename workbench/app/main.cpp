// Pelago: the development workbench. It starts with its maximised main
// window and no project.
//
//   Pelago [-RegServer | -UnregServer]

#include <QApplication>

#include "workbench/CommandLine.h"
#include "workbench/app/StudioApp.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    plc::CStudioApp theApp;
    if (!theApp.InitInstance(plc::ParseCommandLine(argc, argv))) return theApp.ExitCode();
    // Nothing can reach a hidden frame of an embedding or automation start.
    if (!theApp.Embedded()) QApplication::exec();
    return theApp.ExitInstance();
}
