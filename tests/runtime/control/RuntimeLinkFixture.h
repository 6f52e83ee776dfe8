#pragma once
// The runtime's channel on loopback with a fake development system: a fake
// clock that drives the event loop's timers and every wait of the channel, a
// recording owner and a log that counts its lines.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/FakePeer.h"
#include "link/LinkCodes.h"
#include "link/LinkTestSupport.h"
#include "runtime/control/RuntimeChannel.h"

namespace plc::test {

class CountingLog {
public:
    std::function<void(const std::string&)> Sink() {
        return [this](const std::string& text) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(text);
        };
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    size_t Count(const std::string& part) {
        size_t n = 0;
        for (const auto& l : Lines()) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

inline std::vector<uint8_t> PortBytes(uint16_t port) {
    return {static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8), 0, 0};
}

class RuntimeLinkFixture : public ::testing::Test {
protected:
    void TearDown() override {
        if (rt) rt->Close();
    }

    // The runtime's channel listening on a port of the system's choosing.
    CRuntimeChannel& OpenRuntime(CPeerPolicy policy = CPeerPolicy()) {
        ChannelSettings settings;
        settings.log = log.Sink();
        rt = std::make_unique<CRuntimeChannel>(loop, std::move(policy), clock, settings);
        EXPECT_TRUE(rt->Open("0"));
        rt->SetOwner(&owner);
        return *rt;
    }

    // One frame to the runtime from source, while this thread serves the loop.
    std::optional<ReceivedFrame> ToRuntime(const std::string& source, uint16_t kind, const CommMessage& m) {
        const uint16_t port = rt->ListeningPort();
        return WhileServing(loop, [=] { return SendFrame("127.0.0.1", port, kind, m, source.c_str()); });
    }
    std::optional<ReceivedFrame> Announce(const std::string& source, const FakePeer& listener) {
        return ToRuntime(source, CommFrame::kSystemKind, CommMessage(SYS_ANNOUNCE_PORT, PortBytes(listener.Port())));
    }
    std::optional<ReceivedFrame> UserRequest(const std::string& source, uint16_t code = REQ_TARGET_STATE) {
        return ToRuntime(source, CommFrame::kUserKind, CommMessage(code));
    }

    FakeClock clock;
    PollEventLoop loop{clock};
    CountingLog log;
    RecordingOwner owner;
    FakePeer dev{"127.0.0.1"};
    std::unique_ptr<CRuntimeChannel> rt;
};

// A request that another thread keeps running: the development system holds
// its reply until the clock passes the channel's reply wait.
class HeldRequest {
public:
    HeldRequest(CRuntimeChannel& channel, FakePeer& peer, FakeClock& clock) : m_clock(clock) {
        peer.SetResponder([](const ReceivedFrame& f) {
            return f.code == kHeldCode ? FakePeer::Hold() : FakePeer::Reply(0);
        });
        const size_t before = peer.Frames().size();
        m_result = std::async(std::launch::async, [&channel] {
            CommMessage m(kHeldCode);
            return channel.Request(m);
        });
        m_started = peer.WaitForFrames(before + 1);
    }
    ~HeldRequest() { Release(); }
    bool Started() const { return m_started; }
    // Lets the held request run out; answers its result (false).
    bool Release() {
        if (!m_result.valid()) return false;
        m_clock.Advance(CMsgChannel::kReplyWaitMs);
        return m_result.get();
    }
    static constexpr uint16_t kHeldCode = 77;

private:
    FakeClock& m_clock;
    std::future<bool> m_result;
    bool m_started = false;
};

}  // namespace plc::test
