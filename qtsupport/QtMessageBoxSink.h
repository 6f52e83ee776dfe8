#pragma once
// The runtime's message boxes in Qt: each one a window without an owner,
// shown on the GUI thread (calls from other threads are passed to it) and
// not waited for.

#include "platform/MessageBoxRequest.h"

namespace plc::tarvo {

class CQtMessageBoxSink : public IMessageBoxSink {
public:
    // Needs the QApplication. onClosed runs on the GUI thread.
    void Post(const MessageBoxRequest& box, std::function<void()> onClosed) override;
};

}  // namespace plc::tarvo
