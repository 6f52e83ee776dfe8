/*
 * Puts a question to the user from whichever thread asks, and returns the answer to that thread.
 * Ask() only chooses the thread, while AskHere() does the printing, logging and showing there. A
 * log file name given at construction turns showing off for the object's whole life.
 */
#include "workbench/ui/QtMessageBoxService.h"

#include <QApplication>
#include <QThread>

#include <cstdio>

#include "platform/Gbk.h"
#include "workspace/ui/DialogBoxes.h"

namespace plc {
namespace {

// Sets with a Yes button answer Yes; the others fall through to Ok.
MessageBoxAnswer FirstAnswer(MessageBoxButtons buttons) {
    return buttons == MessageBoxButtons::YesNo || buttons == MessageBoxButtons::YesNoCancel ? MessageBoxAnswer::Yes
                                                                                            : MessageBoxAnswer::Ok;
}

}  // namespace

CQtMessageBoxService::CQtMessageBoxService(std::string logFile) : m_logFile(std::move(logFile)) {}

MessageBoxAnswer CQtMessageBoxService::Ask(const MessageBoxRequest& request) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return AskHere(request);
    MessageBoxAnswer answer = MessageBoxAnswer::Cancel;
    // The lambda may capture locals by reference because this call blocks until it has run.
    // Blocking on the own thread would deadlock, hence the thread test above.
    QMetaObject::invokeMethod(
        app, [&] { answer = AskHere(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

MessageBoxAnswer CQtMessageBoxService::AskHere(const MessageBoxRequest& request) {
    PrintGbk(stderr, "Pelago: " + request.title + ": " + request.text + "\n");
    if (!m_logFile.empty()) {
        // Opened for appending, so earlier boxes stay in the log. If it cannot be opened, the
        // first answer is still returned and no box appears.
        if (std::FILE* log = std::fopen(m_logFile.c_str(), "ab")) {
            std::string line = request.title + "|" + request.text + "\n";
            std::fwrite(line.data(), 1, line.size(), log);
            std::fclose(log);
        }
        return FirstAnswer(request.buttons);
    }
    return ExecMessageBox(request, m_owner.data());
}

}  // namespace plc
