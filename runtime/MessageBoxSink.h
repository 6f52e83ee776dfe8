#pragma once
// Where the runtime's message boxes go. The runtime's boxes have no owner
// window; the Qt shell shows them on its GUI thread, tests record them, and
// without a shell they are written to standard error.

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace plc {

enum class MessageBoxIcon { None, Information, Warning, Error, Question };
enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };

struct MessageBoxRequest {
    std::string text;   // GBK
    std::string title;  // GBK
    MessageBoxIcon icon = MessageBoxIcon::None;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
};

class IMessageBoxSink {
public:
    virtual ~IMessageBoxSink() = default;
    // Shows the box without waiting for the user; may be called from any
    // thread. onClosed runs once, on any thread, when the box has been closed.
    virtual void Post(const MessageBoxRequest& box, std::function<void()> onClosed) = 0;
};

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
