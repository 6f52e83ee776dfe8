/*
 * Turns a toolkit-free message box request into a modal QMessageBox and maps the pressed button
 * back to the model's answer.
 */
#include "workspace/ui/DialogBoxes.h"

#include <QMessageBox>

#include "qtsupport/QtGbk.h"
#include "qtsupport/QtMessageBox.h"

namespace plc {

MessageBoxAnswer ExecMessageBox(const MessageBoxRequest& request, QWidget* owner) {
    QMessageBox box(QtMessageBoxIcon(request.icon), FromGbk(request.title), FromGbk(request.text),
                    QtMessageBoxButtons(request.buttons), owner);
    switch (box.exec()) {
        case QMessageBox::Ok: return MessageBoxAnswer::Ok;
        case QMessageBox::Yes: return MessageBoxAnswer::Yes;
        case QMessageBox::No: return MessageBoxAnswer::No;
        default: return MessageBoxAnswer::Cancel;
    }
}

// The QPointer turns null once the owner is destroyed, and the box is then shown without one.
MessageBoxAnswer CDialogBoxes::Ask(const MessageBoxRequest& request) { return ExecMessageBox(request, m_owner.data()); }

}  // namespace plc
