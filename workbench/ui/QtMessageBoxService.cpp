#include "workbench/ui/QtMessageBoxService.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

#include "platform/Gbk.h"
#include "qtsupport/QtGbk.h"

namespace plc {
namespace {

QMessageBox::Icon IconOf(MessageBoxIcon icon) {
    switch (icon) {
    case MessageBoxIcon::Information: return QMessageBox::Information;
    case MessageBoxIcon::Warning: return QMessageBox::Warning;
    case MessageBoxIcon::Error: return QMessageBox::Critical;
    case MessageBoxIcon::Question: return QMessageBox::Question;
    case MessageBoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(MessageBoxButtons buttons) {
    switch (buttons) {
    case MessageBoxButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageBoxButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageBoxButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageBoxButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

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
    QMetaObject::invokeMethod(
        app, [&] { answer = AskHere(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

MessageBoxAnswer CQtMessageBoxService::AskHere(const MessageBoxRequest& request) {
    PrintGbk(stderr, "Pelago: " + request.title + ": " + request.text + "\n");
    if (!m_logFile.empty()) {
        if (std::FILE* log = std::fopen(m_logFile.c_str(), "ab")) {
            std::string line = request.title + "|" + request.text + "\n";
            std::fwrite(line.data(), 1, line.size(), log);
            std::fclose(log);
        }
        return FirstAnswer(request.buttons);
    }
    QMessageBox box(IconOf(request.icon), FromGbk(request.title), FromGbk(request.text), ButtonsOf(request.buttons),
                    m_owner.data());
    switch (box.exec()) {
    case QMessageBox::Ok: return MessageBoxAnswer::Ok;
    case QMessageBox::Yes: return MessageBoxAnswer::Yes;
    case QMessageBox::No: return MessageBoxAnswer::No;
    default: return MessageBoxAnswer::Cancel;
    }
}

}  // namespace plc
