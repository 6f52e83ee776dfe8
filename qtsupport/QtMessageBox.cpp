/*
 * Translates the platform's message-box icon and button choices into Qt's with one switch each,
 * the plain case falling through to the return behind it.
 */
#include "qtsupport/QtMessageBox.h"

namespace plc {

QMessageBox::Icon QtMessageBoxIcon(MessageBoxIcon icon) {
    switch (icon) {
    case MessageBoxIcon::Information: return QMessageBox::Information;
    case MessageBoxIcon::Warning: return QMessageBox::Warning;
    case MessageBoxIcon::Error: return QMessageBox::Critical;
    case MessageBoxIcon::Question: return QMessageBox::Question;
    case MessageBoxIcon::None: break;
    }
    // Reached for None and also for a value outside the enumeration, which thus gets a box without
    // an icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons QtMessageBoxButtons(MessageBoxButtons buttons) {
    switch (buttons) {
    case MessageBoxButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageBoxButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageBoxButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageBoxButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

}  // namespace plc
