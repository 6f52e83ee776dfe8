/*
 * Prints each box to standard error before passing it on; with no further sink it reports the box
 * closed at once, so no caller waits forever.
 */
#include "runtime/app/LoggingBoxSink.h"

#include <cstdio>

#include "platform/Gbk.h"

namespace plc {

void CLoggingBoxSink::Post(const MessageBoxRequest& box, std::function<void()> onClosed) {
    std::string line = "Tarvo: message box";
    if (!box.title.empty()) line += " \"" + box.title + "\"";
    PrintGbk(stderr, line + ": " + box.text + "\n");
    if (m_shown) {
        m_shown->Post(box, std::move(onClosed));
    } else if (onClosed) {
        onClosed();
    }
}

}  // namespace plc
