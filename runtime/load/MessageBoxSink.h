#pragma once
// Where the runtime's message boxes go: without a shell to standard error,
// and through a limiter that keeps a repeated box from flooding the screen.
// The request and the sink interface are the platform's.

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/MessageBoxRequest.h"

namespace plc {

// Writes "title: text" to standard error and counts the box as closed at once.
class CStderrMessageBoxSink : public IMessageBoxSink {
public:
    void Post(const MessageBoxRequest& box, std::function<void()> onClosed) override;
};

// Posts boxes so that at most one box with the same title and text is open
// at a time: a message that repeats on every event cannot flood the screen.
// The callbacks it hands to the sink may outlive it.
class CMessageBoxLimiter {
public:
    // Without a sink the boxes go to standard error.
    explicit CMessageBoxLimiter(std::shared_ptr<IMessageBoxSink> sink);
    // False when the same box is still open (then nothing is posted).
    bool Post(const MessageBoxRequest& box);

private:
    struct OpenBoxes {
        std::mutex mutex;
        std::set<std::pair<std::string, std::string>> open;
    };
    std::shared_ptr<IMessageBoxSink> m_sink;
    std::shared_ptr<OpenBoxes> m_open;
};

}  // namespace plc
