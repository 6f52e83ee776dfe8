/*
 * Each request builds a CommMessage, and Send runs it between BeginUse and EndUse, leaving the
 * reply in the same object for the caller to turn into a plain number. m_mutex guards the channel
 * pointer, the list of using threads and the two flags, but is not held while a request waits.
 * Closing raises m_changing so that BeginUse turns newcomers away, lets TakeChannel wait for the
 * list to empty, then destroys the channel outside the lock. Notifications arrive through
 * OnUserRequest and go by code to the sink or a callback.
 */
#include "link/CommClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "link/LinkCodes.h"
#include "link/RequestCodec.h"
#include "link/WireBytes.h"
#include "platform/FileIo.h"
#include "platform/Gbk.h"

namespace plc {

CCommClient::CCommClient(IEventLoop& loop, IClock& clock, ChannelSettings settings)
    : m_loop(loop), m_clock(clock), m_settings(std::move(settings)) {}

CCommClient::~CCommClient() {
    // The timer's callback captures this, so it must be stopped before the members go.
    if (m_dropTimer != 0) m_loop.StopTimer(m_dropTimer);
    CloseChannel();
}

// ---- the channel and its guard ----

bool CCommClient::Connect(const std::string& address) {
    std::unique_ptr<CMsgChannel> old;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Neither under this thread's own running request nor inside another
        // Connect or Disconnect.
        if (m_changing || UsedByThisThread()) return false;
        // Stays raised after the lock is released: until the new channel is in place or has failed
        // to open, BeginUse returns null and a second Connect returns false.
        m_changing = true;
        // A close still pending was meant for the old channel; left set, it would make BeginUse
        // refuse the new one.
        m_closePending = false;
        old = TakeChannel(lock);
    }
    old.reset();  // says goodbye to the old runtime
    auto channel = std::make_unique<CMsgChannel>(ChannelRole::kDevelopment, m_loop, m_clock, m_settings);
    bool ok = channel->Open(address);
    if (ok) channel->SetOwner(this);
    std::lock_guard<std::mutex> lock(m_mutex);
    // After a failed Open m_channel stays null, and the local channel is destroyed on return, once
    // the later-declared lock has been released.
    if (ok) m_channel = std::move(channel);
    m_changing = false;
    return ok;
}

bool CCommClient::Disconnect() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_channel || m_changing) return true;
        // Waiting here would never end, since the request waited for is on this thread's own
        // stack. The mark makes HasChannel false at once and leaves the closing to EndUse.
        if (UsedByThisThread()) {
            m_closePending = true;
            return true;
        }
    }
    CloseChannel();
    return true;
}

bool CCommClient::HasChannel() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channel != nullptr && !m_closePending;
}

void CCommClient::CloseChannel() {
    std::unique_ptr<CMsgChannel> channel;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_changing) return;
        m_changing = true;
        m_closePending = false;
        channel = TakeChannel(lock);
    }
    channel.reset();  // Close runs in the destructor: 253, then the sockets
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changing = false;
}

// Called with the lock held, and returns with it held. The loop branch gives the lock up because
// handlers served there may take m_mutex themselves. The move leaves m_channel null.
std::unique_ptr<CMsgChannel> CCommClient::TakeChannel(std::unique_lock<std::mutex>& lock) {
    while (!m_users.empty()) {
        if (m_loop.IsLoopThread() && !m_loop.QuitRequested()) {
            // Notifications keep being answered while the other request ends.
            lock.unlock();
            m_loop.ServeOnce(CMsgChannel::kPassMs);
            lock.lock();
        } else {
            // The wait is bounded so that QuitRequested and the user list are looked at again on
            // every pass; EndUse's notify can end it sooner.
            m_released.wait_for(lock, std::chrono::milliseconds(CMsgChannel::kPassMs));
        }
    }
    return std::move(m_channel);
}

CMsgChannel* CCommClient::BeginUse() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_channel || m_changing || m_closePending) return nullptr;
    // A thread that makes a request while another of its own is running is entered twice.
    m_users.push_back(std::this_thread::get_id());
    return m_channel.get();
}

void CCommClient::EndUse() {
    bool closeNow;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Erases one entry only, so with two nested requests the inner end leaves one and a
        // pending close waits for the outer. An entry must exist, so call this only after BeginUse
        // returned a channel.
        m_users.erase(std::find(m_users.begin(), m_users.end(), std::this_thread::get_id()));
        m_released.notify_all();
        closeNow = m_closePending && !UsedByThisThread() && m_loop.IsLoopThread();
    }
    // Decided under the lock but done after it, because CloseChannel locks the same non-recursive
    // mutex.
    if (closeNow) CloseChannel();
}

// The caller holds m_mutex.
bool CCommClient::UsedByThisThread() const {
    return std::find(m_users.begin(), m_users.end(), std::this_thread::get_id()) != m_users.end();
}

bool CCommClient::Send(CommMessage& message) {
    CMsgChannel* channel = BeginUse();
    if (channel == nullptr) return false;
    bool ok = channel->Request(message);
    EndUse();
    return ok;
}

void CCommClient::DropChannel(int) {
    // Not inside the channel's own dispatch: the channel is freed from the loop.
    if (m_dropTimer != 0) return;
    m_dropTimer = m_loop.StartTimer(1, [this] {
        m_loop.StopTimer(m_dropTimer);
        // Cleared before Disconnect so that a later DropChannel can start a timer again; while one
        // is pending, further calls change nothing.
        m_dropTimer = 0;
        Disconnect();
    });
}

// ---- requests ----

int CCommClient::SendCommand(char letter) {
    unsigned char c = static_cast<unsigned char>(letter);
    if (c >= 'a' && c <= 127) c = static_cast<unsigned char>(c - 32);
    // Zero is tested apart because strchr would find it as the string's terminator. Example: 'r'
    // is 114, becomes 82, 'R', and passes.
    if (c == 0 || std::strchr("OCDSRPTHWA", c) == nullptr) return 0;
    CommMessage m(REQ_COMMAND, &c, 1);
    return Send(m) ? 1 : 0;
}

int CCommClient::SingleStep(const std::string& pouName) {
    CommMessage m(REQ_SINGLE_STEP, EncodeTextRequest(pouName));
    return Send(m) && m.code == RPL_EMPTY ? 1 : 0;
}

int CCommClient::SetBreakpoint(const int32_t position[3], bool set) {
    BreakpointRequest b;
    b.operation = set ? BP_SET : BP_CLEAR;
    std::copy(position, position + 3, b.position.begin());
    CommMessage m(REQ_BREAKPOINT, b.Encode());
    return Send(m) ? 1 : 0;
}

int CCommClient::ClearAllBreakpoints() {
    BreakpointRequest b;
    b.operation = BP_CLEAR_ALL;
    CommMessage m(REQ_BREAKPOINT, b.Encode());
    return Send(m) ? 1 : 0;
}

int CCommClient::SendFile(const std::string& localPath, const std::string& remoteFolder) {
    if (localPath.empty()) {
        if (m_messageBox)
            m_messageBox("文件名称不能为空！", "系统错误");
        else
            PrintGbk(stderr, "系统错误: 文件名称不能为空！\n");
        return 0;
    }
    // Paths are GBK in memory; the file system's names are UTF-8.
    std::string fsPath = GbkToUtf8(localPath).value_or(localPath);
    // No file larger than a frame can be sent; such a one is not read whole.
    FileReadResult read = ReadFileBounded(fsPath, m_settings.maxFrameBytes, FileLinks::kFollow);
    // A file that is too large goes on to the log line below; other read failures return 0 without
    // one.
    if (!read && read.status != FileReadResult::Status::kTooLarge) return 0;
    FileRequest file;
    file.content.assign(read.bytes.begin(), read.bytes.end());
    size_t sep = localPath.find_last_of("/\\");
    file.name = sep == std::string::npos ? std::string() : localPath.substr(sep + 1);
    // Example: "C:\p\a.bin" with folder "d" is sent as "d\a.bin".
    if (!remoteFolder.empty()) file.name = remoteFolder + "\\" + file.name;
    // The cap holds for the encoded request, name included, so a file that passed the bounded read
    // can still be refused here.
    if (!read || FileRequest::EncodedSize(file.name.size(), file.content.size()) > m_settings.maxFrameBytes) {
        m_settings.Log("file " + localPath + " is too large to send");
        return 0;
    }
    CommMessage m(REQ_FILE, file.Encode());
    // A refused file was not stored.
    return Send(m) && m.code != RPL_REFUSED ? 1 : 0;
}

int CCommClient::QueryProject(const std::string& projectName) {
    CommMessage m(REQ_PROJECT, EncodeTextRequest(projectName));
    if (!Send(m)) return -2;
    // The first reply byte decides: 255 gives 1, while any other value or an empty reply gives -3.
    return !m.data.empty() && m.data[0] == 255 ? 1 : -3;
}

int CCommClient::GetTagNamespace(std::vector<uint8_t>& buffer) {
    CommMessage m(REQ_TAG_NAMESPACE);
    if (!Send(m)) return 0;
    // Reached only after a reply, so on failure the caller's buffer keeps its contents.
    buffer = std::move(m.data);
    return 1;
}

int CCommClient::GetTargetState() {
    CommMessage m(REQ_TARGET_STATE);
    if (!Send(m) || m.data.size() != 4) return -2;
    WireReader r(m.data);
    return static_cast<int>(r.U32());
}

// ---- notifications ----

void CCommClient::OnUserRequest(CommMessage& message) {
    OnRuntimeNotify(message.code, message.data.data(), message.Length());
    // The message doubles as the reply, so without this the notification's own bytes would go back
    // to the runtime.
    message.Empty();
}

void CCommClient::OnRuntimeNotify(uint16_t code, const uint8_t* data, int32_t length) {
    // A negative length counts as 0, so the size tests below drop it instead of seeing a huge
    // unsigned value.
    const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
    switch (code) {
    case NTF_PROGRAM_VALUES:
    case NTF_VARIABLE_LIST: {
        if (m_sink == nullptr || size < MonitoredValueRecord::kSize) return;
        std::vector<MonitoredValueRecord> records = DecodeValueRecords(data, size);
        if (code == NTF_PROGRAM_VALUES)
            m_sink->UpdateValues(records.data(), static_cast<int>(records.size()));
        else
            m_sink->AddValues(records.data(), static_cast<int>(records.size()));
        return;
    }
    case NTF_STOP_POSITION: {
        // 13 is one leading byte, skipped unread, plus three 4-byte integers.
        if (!m_positionCallback || size != 13) return;
        WireReader r(data + 1, 12);
        int32_t position[3];
        for (int32_t& v : position) v = r.I32();
        m_positionCallback(position);
        return;
    }
    case NTF_ERROR_CODE: {
        if (!m_messageCallback || size != 4) return;
        WireReader r(data, 4);
        m_messageCallback(r.I32());
        return;
    }
    default:
        return;
    }
}

}  // namespace plc
