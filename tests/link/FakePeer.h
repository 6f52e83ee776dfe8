#pragma once
// Stand-ins for the program at the other end of the link, for loopback tests.
// FakePeer listens on 127.0.0.x, reads one frame per connection on its own
// thread and answers as the test's responder says. SendFrame plays a peer's
// outbound connection. Both give up after a few seconds of real time, so a
// broken test fails instead of hanging.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/CommFrame.h"
#include "platform/Socket.h"

namespace plc::test {

constexpr int kGiveUpMs = 5000;

struct ReceivedFrame {
    uint16_t kind = 0;
    uint16_t code = 0;
    std::vector<uint8_t> data;
    SocketAddress from;
};

// Reads one frame from a blocking-style loop over a non-blocking socket.
inline std::optional<ReceivedFrame> ReadFrameFrom(TcpSocket& s, uint32_t max = 0x7FFFFFFF) {
    FrameDecoder d(max);
    std::vector<uint8_t> buf(64 * 1024);
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGiveUpMs);
    while (std::chrono::steady_clock::now() < giveUp) {
        size_t n = 0;
        IoStatus st = s.Receive(buf.data(), buf.size(), n);
        if (st == IoStatus::kWouldBlock) {
            s.Wait(kIoReadable, 10);
            continue;
        }
        if (st != IoStatus::kOk) return std::nullopt;
        d.Feed(buf.data(), n);
        if (d.GetStatus() == FrameDecoder::Status::kTooLarge) return std::nullopt;
        if (d.IsComplete()) {
            ReceivedFrame f;
            f.kind = d.Header().kind;
            CommMessage m = d.TakeMessage();
            f.code = m.code;
            f.data = std::move(m.data);
            return f;
        }
    }
    return std::nullopt;
}

inline bool WriteAll(TcpSocket& s, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGiveUpMs);
    while (done < bytes.size() && std::chrono::steady_clock::now() < giveUp) {
        size_t n = 0;
        IoStatus st = s.Send(bytes.data() + done, bytes.size() - done, n);
        done += n;
        if (st == IoStatus::kWouldBlock) s.Wait(kIoWritable, 10);
        else if (st != IoStatus::kOk) return false;
    }
    return done == bytes.size();
}

// A connected socket to host:port, from source when given.
inline std::optional<TcpSocket> ConnectTo(const std::string& host, uint16_t port, const char* source = nullptr) {
    TcpSocket s;
    auto to = SocketAddress::FromNumeric(host, port);
    std::optional<SocketAddress> from;
    if (source != nullptr) from = SocketAddress::FromNumeric(source, 0);
    IoStatus st = s.StartConnect(*to, from ? &*from : nullptr);
    if (st == IoStatus::kWouldBlock && (s.Wait(kIoWritable, kGiveUpMs) == 0 || !s.FinishConnect()))
        return std::nullopt;
    if (st == IoStatus::kError) return std::nullopt;
    return s;
}

// One frame to host:port and its reply; nothing when the connection fails or
// is closed without a reply.
inline std::optional<ReceivedFrame> SendFrame(const std::string& host, uint16_t port, uint16_t kind,
                                              const CommMessage& message, const char* source = nullptr) {
    auto s = ConnectTo(host, port, source);
    if (!s || !WriteAll(*s, EncodeFrame(kind, message))) return std::nullopt;
    return ReadFrameFrom(*s);
}

class FakePeer {
public:
    enum class Action { kReply, kHold, kClose };
    struct Answer {
        Action action = Action::kReply;
        CommMessage reply;           // sent with the request's kind unless kind is set
        std::optional<uint16_t> kind;
    };
    using Responder = std::function<Answer(const ReceivedFrame&)>;
    static Answer Reply(uint16_t code, std::vector<uint8_t> data = {}) {
        return Answer{Action::kReply, CommMessage(code, std::move(data)), {}};
    }
    static Answer Hold() { return Answer{Action::kHold, {}, {}}; }
    static Answer Close() { return Answer{Action::kClose, {}, {}}; }

    explicit FakePeer(std::string host = "127.0.0.1") : m_host(std::move(host)) {
        m_listener.Listen(m_host, 0);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakePeer() {
        m_stop = true;
        m_thread.join();
    }

    const std::string& Host() const { return m_host; }
    uint16_t Port() const { return m_listener.Port(); }
    std::string Address() const { return m_host + ":" + std::to_string(Port()); }

    void SetResponder(Responder r) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responder = std::move(r);
    }
    std::vector<ReceivedFrame> Frames() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    std::vector<uint16_t> Codes() const {
        std::vector<uint16_t> codes;
        for (const auto& f : Frames()) codes.push_back(f.code);
        return codes;
    }
    // Waits (real time, bounded) until n frames have arrived.
    bool WaitForFrames(size_t n) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::milliseconds(kGiveUpMs), [&] { return m_frames.size() >= n; });
    }

private:
    void Serve() {
        std::vector<TcpSocket> held;
        while (!m_stop) {
            if (m_listener.Wait(kIoReadable, 10) == 0) continue;
            SocketAddress from;
            auto s = m_listener.Accept(&from);
            if (!s) continue;
            auto frame = ReadFrameFrom(*s);
            if (!frame) continue;
            frame->from = from;
            Responder responder;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_frames.push_back(*frame);
                responder = m_responder;
            }
            m_arrived.notify_all();
            Answer a = responder ? responder(*frame) : Answer{};
            if (a.action == Action::kReply) WriteAll(*s, EncodeFrame(a.kind.value_or(frame->kind), a.reply));
            if (a.action == Action::kHold) held.push_back(std::move(*s));
        }
    }

    std::string m_host;
    TcpListener m_listener;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    Responder m_responder;
    std::vector<ReceivedFrame> m_frames;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A flag that one thread raises and another waits for, bounded in real time.
class Signal {
public:
    void Raise() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_raised = true;
        }
        m_cv.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(kGiveUpMs), [&] { return m_raised; });
    }
    bool IsRaised() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_raised;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_raised = false;
};

}  // namespace plc::test
