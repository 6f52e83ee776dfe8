#pragma once
// Shared pieces of the link tests: a served loop that waits for a result, an
// owner that records what reaches it, and a log recorder.

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "link/IMsgChannelOwner.h"
#include "platform/EventLoop.h"

namespace plc::test {

// Serves the loop until pred holds; bounded to a few seconds of passes.
template <class Pred>
bool ServeUntil(IEventLoop& loop, Pred pred) {
    for (int i = 0; i < 500 && !pred(); ++i) loop.ServeOnce(10);
    return pred();
}

// Runs f on another thread while this thread serves the loop; its result.
template <class F>
auto WhileServing(IEventLoop& loop, F f) {
    auto future = std::async(std::launch::async, std::move(f));
    ServeUntil(loop, [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return future.get();
}

class RecordingOwner : public IMsgChannelOwner {
public:
    void DropChannel(int) override { ++drops; }
    void OnUserRequest(CommMessage& message) override {
        codes.push_back(message.code);
        if (handler)
            handler(message);
        else
            message.Empty();
    }
    std::vector<uint16_t> codes;
    int drops = 0;
    std::function<void(CommMessage&)> handler;
};

class LogRecorder {
public:
    std::function<void(const std::string&)> Sink() {
        return [this](const std::string& text) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(text);
        };
    }
    bool Contains(const std::string& part) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& l : m_lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

}  // namespace plc::test
