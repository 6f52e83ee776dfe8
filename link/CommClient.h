#pragma once
// The development system's communication client: it owns the channel to the
// runtime, wraps every request as one operation with a plain result, and
// routes the runtime's notifications to the value store and the two callbacks.
//
// Requests may come from the loop's thread and from one worker thread (the
// download); Connect and Disconnect belong to the loop's thread. The channel
// is never closed under a request of another thread: Disconnect waits for it
// (keeping the loop served), and new requests fail meanwhile. A Disconnect
// made inside this thread's own running request (a command served during its
// wait) closes the channel once that request has returned.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/ICommClient.h"
#include "link/IMsgChannelOwner.h"
#include "link/MsgChannel.h"
#include "link/NotificationSink.h"

namespace plc {

class CCommClient : public IMsgChannelOwner, public ICommClient {
public:
    // Receives the three integers of a stop position (position, POU id, node type).
    using PositionCallback = std::function<void(const int32_t* position)>;
    using MessageCallback = std::function<void(int32_t code)>;
    // Shows an error box: text and title (GBK).
    using MessageBox = std::function<void(const std::string& text, const std::string& title)>;

    explicit CCommClient(IEventLoop& loop, IClock& clock = SystemClock(), ChannelSettings settings = {});
    ~CCommClient() override;
    CCommClient(const CCommClient&) = delete;
    CCommClient& operator=(const CCommClient&) = delete;

    // Replaces any channel by a new one opened to "host:port"; false when it
    // did not open (the client then has no channel).
    bool Connect(const std::string& address) override;
    // Says goodbye and frees the channel; always true.
    bool Disconnect() override;
    bool HasChannel() const;

    // Request 4: 1 when a reply came; 0 for a letter that is not one of
    // O C D S R P T H W A (lower case is taken as upper case) or no reply.
    int SendCommand(char letter) override;
    // Request 2: 1 when the step was made (reply code 0), else 0.
    int SingleStep(const std::string& pouName) override;
    // Request 1 with operation 1 (set) or 2: 1 when a reply came.
    int SetBreakpoint(const int32_t position[3], bool set) override;
    // Request 1 with operation 255: 1 when a reply came.
    int ClearAllBreakpoints() override;
    // Request 6 with the file's name (after the path's last '/' or '\', empty
    // when it has none), put after remoteFolder and a backslash when a folder
    // is given. 1 when the runtime stored the file; 0 for an empty path, a file
    // that cannot be read, no reply or a refusal.
    int SendFile(const std::string& localPath, const std::string& remoteFolder = "") override;
    // Request 5: 1 when the project's task file is there, -3 when a reply said
    // otherwise, -2 when no reply came.
    int QueryProject(const std::string& projectName) override;
    // Request 7: 1 with the reply's records in buffer; 0 when no reply came.
    int GetTagNamespace(std::vector<uint8_t>& buffer) override;
    // Request 8: the state letter, or -2 when no 4-byte reply came.
    int GetTargetState() override;

    void SetPositionCallback(PositionCallback callback) { m_positionCallback = std::move(callback); }
    void SetMessageCallback(MessageCallback callback) { m_messageCallback = std::move(callback); }
    // The service context's value store; null while there is none, and then
    // notifications 129 and 130 are not passed on.
    void SetNotificationSink(INotificationSink* sink) { m_sink = sink; }
    void SetMessageBox(MessageBox box) { m_messageBox = std::move(box); }

    // Closes the channel once the loop is served next; the development
    // system's channel never calls it.
    void DropChannel(int reason) override;
    // A notification: routed, then answered with the empty reply.
    void OnUserRequest(CommMessage& message) override;
    void OnRuntimeNotify(uint16_t code, const uint8_t* data, int32_t length);

private:
    // A request over the channel, guarded against the channel's closing.
    bool Send(CommMessage& message);
    CMsgChannel* BeginUse();
    void EndUse();
    bool UsedByThisThread() const;
    // Waits until no other thread uses the channel and takes it out; the
    // caller has set m_changing.
    std::unique_ptr<CMsgChannel> TakeChannel(std::unique_lock<std::mutex>& lock);
    void CloseChannel();

    IEventLoop& m_loop;
    IClock& m_clock;
    const ChannelSettings m_settings;

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::unique_ptr<CMsgChannel> m_channel;
    std::vector<std::thread::id> m_users;  // one entry per running request
    bool m_changing = false;               // a Connect or Disconnect is under way
    bool m_closePending = false;
    IEventLoop::TimerId m_dropTimer = 0;

    PositionCallback m_positionCallback;
    MessageCallback m_messageCallback;
    INotificationSink* m_sink = nullptr;
    MessageBox m_messageBox;
};

}  // namespace plc
