/*
 * Shows message boxes on the GUI thread without blocking the caller: Post calls Show directly when
 * already there and queues it otherwise, and the dialog deletes itself when closed.
 */
#include "qtsupport/QtMessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "qtsupport/QtGbk.h"
#include "qtsupport/QtMessageBox.h"

namespace plc::tarvo {

namespace {

void Show(const MessageBoxRequest& box, std::function<void()> onClosed) {
    auto* dialog = new QMessageBox(QtMessageBoxIcon(box.icon), FromGbk(box.title), FromGbk(box.text),
                                   QtMessageBoxButtons(box.buttons));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A box closed while the main window is hidden must not end the runtime.
    dialog->setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(dialog, &QMessageBox::finished, [onClosed = std::move(onClosed)](int) {
        if (onClosed) onClosed();
    });
    // Unlike exec, open returns at once; the finished signal later runs onClosed.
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
    // The request is copied into the lambda because the caller's reference may be gone when the
    // queued call runs.
    QMetaObject::invokeMethod(
        app, [box, onClosed = std::move(onClosed)]() mutable { Show(box, std::move(onClosed)); },
        Qt::QueuedConnection);
}

}  // namespace plc::tarvo
