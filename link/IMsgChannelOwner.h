#pragma once
// What the owner of a channel implements: the development system's
// communication client, or the runtime's target controller.

#include "link/CommMessage.h"

namespace plc {

class IMsgChannelOwner {
public:
    virtual ~IMsgChannelOwner() = default;
    // The peer has gone; the argument is not read.
    virtual void DropChannel(int reason) = 0;
    // Handles a user request; whatever message holds on return is the reply.
    virtual void OnUserRequest(CommMessage& message) = 0;
};

}  // namespace plc
