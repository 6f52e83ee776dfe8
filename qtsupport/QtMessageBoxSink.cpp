#include "qtsupport/QtMessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "qtsupport/QtGbk.h"

namespace plc::tarvo {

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

void Show(const MessageBoxRequest& box, std::function<void()> onClosed) {
    auto buttons = box.buttons == MessageBoxButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
    auto* dialog = new QMessageBox(IconOf(box.icon), FromGbk(box.title), FromGbk(box.text), buttons);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A box closed while the main window is hidden must not end the runtime.
    dialog->setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(dialog, &QMessageBox::finished, [onClosed = std::move(onClosed)](int) {
        if (onClosed) onClosed();
    });
    dialog->open();
}

}  // namespace

void CQtMessageBoxSink::Post(const MessageBoxRequest& box, std::function<void()> onClosed) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    if (QThread::currentThread() == app->thread()) {
        Show(box, std::move(onClosed));
        return;
    }
    QMetaObject::invokeMethod(
        app, [box, onClosed = std::move(onClosed)]() mutable { Show(box, std::move(onClosed)); },
        Qt::QueuedConnection);
}

}  // namespace plc::tarvo
