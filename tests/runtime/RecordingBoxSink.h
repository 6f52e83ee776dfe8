#pragma once
// A message-box sink for tests: records every box and keeps it open until
// the test closes it.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageBoxRequest.h"

namespace plc::test {

class RecordingBoxSink : public IMessageBoxSink {
public:
    void Post(const MessageBoxRequest& box, std::function<void()> onClosed) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_boxes.push_back(box);
        m_open.push_back(std::move(onClosed));
    }
    std::vector<MessageBoxRequest> Boxes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_boxes;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& b : Boxes()) texts.push_back(b.text);
        return texts;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_boxes.size();
    }
    // The user closes every open box.
    void CloseAll() {
        std::vector<std::function<void()>> open;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            open.swap(m_open);
        }
        for (auto& f : open)
            if (f) f();
    }

private:
    std::mutex m_mutex;
    std::vector<MessageBoxRequest> m_boxes;
    std::vector<std::function<void()>> m_open;
};

}  // namespace plc::test
