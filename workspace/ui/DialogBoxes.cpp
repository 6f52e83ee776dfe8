#include "workspace/ui/DialogBoxes.h"

#include <QMessageBox>

#include "qtsupport/QtGbk.h"

namespace plc {

MessageBoxAnswer CDialogBoxes::Ask(const MessageBoxRequest& request) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.icon) {
        case MessageBoxIcon::Information: icon = QMessageBox::Information; break;
        case MessageBoxIcon::Warning: icon = QMessageBox::Warning; break;
        case MessageBoxIcon::Error: icon = QMessageBox::Critical; break;
        case MessageBoxIcon::Question: icon = QMessageBox::Question; break;
        case MessageBoxIcon::None: break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (request.buttons) {
        case MessageBoxButtons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MessageBoxButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
        case MessageBoxButtons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        case MessageBoxButtons::Ok: break;
    }
    QMessageBox box(icon, FromGbk(request.title), FromGbk(request.text), buttons, m_owner.data());
    switch (box.exec()) {
        case QMessageBox::Ok: return MessageBoxAnswer::Ok;
        case QMessageBox::Yes: return MessageBoxAnswer::Yes;
        case QMessageBox::No: return MessageBoxAnswer::No;
        default: return MessageBoxAnswer::Cancel;
    }
}

}  // namespace plc
