#pragma once
// The programs' message-box icons and buttons as QMessageBox takes them, for
// every Qt code that shows one of their boxes.

#include <QMessageBox>

#include "platform/MessageBoxRequest.h"

namespace plc {

QMessageBox::Icon QtMessageBoxIcon(MessageBoxIcon icon);
QMessageBox::StandardButtons QtMessageBoxButtons(MessageBoxButtons buttons);

}  // namespace plc
