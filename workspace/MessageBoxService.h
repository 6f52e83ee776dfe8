#pragma once
// The workbench's message boxes: modal questions with an answer. The Qt
// service shows them owned by the main frame; tests script a recorder.

#include "platform/MessageBoxRequest.h"

namespace plc {

enum class MessageBoxAnswer { Ok, Cancel, Yes, No };

class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
    // Shows the box and waits for the user's answer. From any thread: a
    // caller that is not the user-interface thread waits until the box has
    // been answered there.
    virtual MessageBoxAnswer Ask(const MessageBoxRequest& request) = 0;
};

}  // namespace plc
