#pragma once
// The message boxes of the workspace's dialogs on Qt: a modal QMessageBox
// owned by the dialog that asks. Tests give the dialogs a recording service
// instead.

#include <QPointer>
#include <QWidget>

#include "workspace/MessageBoxService.h"

namespace plc {

class CDialogBoxes : public IMessageBoxService {
public:
    explicit CDialogBoxes(QWidget* owner) : m_owner(owner) {}
    MessageBoxAnswer Ask(const MessageBoxRequest& request) override;

private:
    QPointer<QWidget> m_owner;
};

}  // namespace plc
