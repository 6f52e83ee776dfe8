#pragma once
// The workbench's message boxes in Qt: a modal QMessageBox owned by the main
// frame. A caller on another thread waits until the box has been answered on
// the user-interface thread. With a log file (PELAGO_BOX_LOG, for tests and
// unattended runs) each box is written there as "title|text" and answered
// with its first button instead of being shown. Every box is also written
// to standard error.

#include <QPointer>
#include <QWidget>

#include <string>

#include "workspace/MessageBoxService.h"

namespace plc {

class CQtMessageBoxService : public IMessageBoxService {
public:
    // logFile empty: the boxes are shown.
    explicit CQtMessageBoxService(std::string logFile = {});

    // The window that owns the boxes (the main frame); may be null.
    void SetOwner(QWidget* owner) { m_owner = owner; }

    MessageBoxAnswer Ask(const MessageBoxRequest& request) override;

private:
    MessageBoxAnswer AskHere(const MessageBoxRequest& request);

    QPointer<QWidget> m_owner;
    std::string m_logFile;
};

}  // namespace plc
