#pragma once
// The runtime's message boxes as the user sees them, each also written as a
// line to standard error, so a runtime without a visible desktop (or its
// log) still tells what it said.

#include <memory>

#include "platform/MessageBoxRequest.h"

namespace plc {

class CLoggingBoxSink : public IMessageBoxSink {
public:
    // shown: where the boxes are shown; none: the line only.
    explicit CLoggingBoxSink(std::shared_ptr<IMessageBoxSink> shown) : m_shown(std::move(shown)) {}
    void Post(const MessageBoxRequest& box, std::function<void()> onClosed) override;

private:
    std::shared_ptr<IMessageBoxSink> m_shown;
};

}  // namespace plc
