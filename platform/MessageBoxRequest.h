#pragma once
// A message box as the programs ask for one: text, title, icon and buttons,
// and the interface of whatever shows it. The boxes have no owner window; a
// Qt shell shows them on its GUI thread, tests record them, and without a
// shell they may be written to standard error.

#include <functional>
#include <string>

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

}  // namespace plc
