#pragma once
// The message boxes of the workspace's dialogs on Qt: a modal QMessageBox
// owned by the dialog that asks. Tests give the dialogs a recording service
// instead.

#include <QPointer>
#include <QWidget>

#include "workspace/MessageBoxService.h"

namespace plc {

// The box shown modal over owner (none: without one); the answer is the
// button pressed, Cancel when the box was closed otherwise.
MessageBoxAnswer ExecMessageBox(const MessageBoxRequest& request, QWidget* owner);

class CDialogBoxes : public IMessageBoxService {
public:
    explicit CDialogBoxes(QWidget* owner) : m_owner(owner) {}
    MessageBoxAnswer Ask(const MessageBoxRequest& request) override;

private:
    QPointer<QWidget> m_owner;
};

}  // namespace plc
