#include "runtime/load/MessageBoxSink.h"

#include <cstdio>

#include "platform/Gbk.h"

namespace plc {

void CStderrMessageBoxSink::Post(const MessageBoxRequest& box, std::function<void()> onClosed) {
    PrintGbk(stderr, box.title + ": " + box.text + "\n");
    if (onClosed) onClosed();
}

CMessageBoxLimiter::CMessageBoxLimiter(std::shared_ptr<IMessageBoxSink> sink)
    : m_sink(sink ? std::move(sink) : std::make_shared<CStderrMessageBoxSink>()),
      m_open(std::make_shared<OpenBoxes>()) {}

bool CMessageBoxLimiter::Post(const MessageBoxRequest& box) {
    auto key = std::make_pair(box.title, box.text);
    {
        std::lock_guard<std::mutex> lock(m_open->mutex);
        if (!m_open->open.insert(key).second) return false;
    }
    // The sink may close the box at once, on this thread, or much later on
    // another one: the shared set stays alive for the callback.
    std::weak_ptr<OpenBoxes> open = m_open;
    m_sink->Post(box, [open, key] {
        if (auto boxes = open.lock()) {
            std::lock_guard<std::mutex> lock(boxes->mutex);
            boxes->open.erase(key);
        }
    });
    return true;
}

}  // namespace plc
