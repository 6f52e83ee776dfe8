#pragma once
// A target controller over a fake interpreter, a fake tag cache and a
// recording shell, in a temporary program folder, with its channel on a
// loopback port of the system's choosing and, when a test wants one, a fake
// development system announced to it.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeVmBridge.h"
#include "runtime/RecordingBoxSink.h"
#include "link/FakePeer.h"
#include "link/IoTagFile.h"
#include "link/LinkCodes.h"
#include "link/LinkTestSupport.h"
#include "link/MonitoredValueRecord.h"
#include "link/RequestCodec.h"
#include "link/TaskConfigFile.h"
#include "runtime/control/MsgSendQueueWnd.h"
#include "runtime/control/RuntimeChannel.h"
#include "runtime/control/TargetController.h"
#include "support/TempFolder.h"

namespace plc::test {

// The tag cache's stand-in: values by tag name, the values handed to it in
// order and the write signals.
class FakeTagData : public ITagDataAccess {
public:
    bool open = true;
    std::vector<NamespaceRecord> nameSpace;

    std::optional<std::vector<NamespaceRecord>> NameSpace() override {
        if (!open) return std::nullopt;
        return nameSpace;
    }
    std::optional<std::string> GetValueText(const std::string& tagName) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!open) return std::nullopt;
        auto it = m_values.find(tagName);
        return it == m_values.end() ? std::string() : it->second;
    }
    bool SetValue(const std::string& tagName, const std::string& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!open) return false;
        m_written.push_back(tagName + "=" + text);
        m_values[tagName] = text;
        return true;
    }
    void SignalWrite() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_signals;
    }

    void Set(const std::string& tagName, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values[tagName] = text;
    }
    std::vector<std::string> Written() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }
    void ClearWritten() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_written.clear();
        m_signals = 0;
    }
    int Signals() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_signals;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_written;
    int m_signals = 0;
};

class FakeShell : public ITargetShell {
public:
    void RedrawLamps() override { ++redraws; }
    void RequestClose() override { ++closes; }
    int redraws = 0;
    int closes = 0;
};

// The task file of one task T1 (interval 50, priority 3, stack 2) that runs
// one program Main (ID 0), byte by byte: 4 + 48 + 36 = 88 bytes.
inline std::vector<uint8_t> OneTaskFileBytes() {
    std::vector<uint8_t> b = {1, 0, 0, 0, 'T', '1'};
    b.resize(4 + 32, 0);
    for (uint32_t v : {50u, 3u, 2u, 1u})
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    const size_t program = b.size();
    b.insert(b.end(), {'M', 'a', 'i', 'n'});
    b.resize(program + 32, 0);
    b.insert(b.end(), {0, 0, 0, 0});
    return b;
}

inline TaskBlock Task(const std::string& name, std::vector<std::string> programs, uint32_t interval = 50,
                      uint32_t priority = 3) {
    TaskBlock block;
    block.task.SetName(name);
    block.task.interval = interval;
    block.task.priority = priority;
    block.task.stack = kStackMedium;
    block.task.programCount = static_cast<uint32_t>(programs.size());
    for (const auto& p : programs) {
        TaskProgramRecord r;
        r.SetName(p);
        block.programs.push_back(r);
    }
    return block;
}

inline IoTagRecord Tag(const std::string& name, uint8_t type, uint8_t access) {
    IoTagRecord r;
    r.SetName(name);
    r.type = type;
    r.access = access;
    return r;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline CommMessage TextRequest(uint16_t code, const std::string& text) {
    return CommMessage(code, EncodeTextRequest(text));
}

inline CommMessage CommandRequest(char letter) {
    return CommMessage(REQ_COMMAND, std::vector<uint8_t>{static_cast<uint8_t>(letter)});
}

class TargetControllerFixture : public ::testing::Test {
protected:
    void SetUp() override { MakeController(); }
    void TearDown() override {
        controller.reset();
    }

    void MakeController(bool withTags = true) {
        controller.reset();
        TargetControllerSetup setup;
        setup.loop = &loop;
        setup.bridge = &bridge;
        setup.clock = &clock;
        setup.tags = withTags ? &tags : nullptr;
        setup.boxes = boxes;
        setup.shell = &shell;
        setup.programFolder = programFolder.Path();
        setup.channelSettings.log = log.Sink();
        setup.peerPolicy = CPeerPolicy(std::vector<SocketAddress>{});
        controller = std::make_unique<CTargetController>(setup);
        ASSERT_TRUE(controller->StartService("0"));
    }

    // Where a download of the project waits until the next load takes it.
    std::filesystem::path StagedDir(const std::string& name = "p") const {
        return programFolder.Path() / "Project" / (name + ":download");
    }
    std::filesystem::path ProjectDir(const std::string& name = "p") const {
        return programFolder.Path() / "Project" / name;
    }
    // A downloaded project: its folder with "Bin", the task file and,
    // unless none is given, the IO-tag file.
    void WriteProject(const std::vector<uint8_t>& taskFile, const std::vector<IoTagRecord>* ioTags = nullptr,
                      const std::string& name = "p") {
        std::filesystem::create_directories(ProjectDir(name) / "Bin");
        WriteBytes(ProjectDir(name) / (name + "_TCI.cif"), taskFile);
        if (ioTags) WriteBytes(ProjectDir(name) / (name + ".cxt"), EncodeIoTags(*ioTags));
    }
    void WriteProject(const std::vector<TaskBlock>& tasks, const std::vector<IoTagRecord>& ioTags = {},
                      const std::string& name = "p") {
        WriteProject(EncodeTaskConfig(tasks), &ioTags, name);
    }

    // A request as the channel hands it over; the reply.
    CommMessage Request(CommMessage message) {
        controller->OnRequest(message);
        return message;
    }
    uint16_t Command(char letter) { return Request(CommandRequest(letter)).code; }
    // Request 5; the reply.
    CommMessage SelectProject(const std::string& name = "p") { return Request(TextRequest(REQ_PROJECT, name)); }
    // Each letter in turn; false when one was refused.
    bool Commands(const std::string& letters) {
        for (char c : letters)
            if (Command(c) != RPL_EMPTY) return false;
        return true;
    }

    // The fake development system announces itself to the runtime's channel.
    void Announce() {
        const uint16_t port = controller->Channel()->ListeningPort();
        const uint16_t devPort = dev.Port();
        std::vector<uint8_t> data = {static_cast<uint8_t>(devPort), static_cast<uint8_t>(devPort >> 8), 0, 0};
        auto reply = WhileServing(loop, [&] {
            return SendFrame("127.0.0.1", port, CommFrame::kSystemKind, CommMessage(SYS_ANNOUNCE_PORT, data));
        });
        ASSERT_TRUE(reply.has_value());
        ASSERT_TRUE(ServeUntil(loop, [&] { return controller->Channel()->IsConnected(); }));
    }
    // The notifications that reached the fake development system, by code.
    std::vector<ReceivedFrame> Notifications(uint16_t code) const {
        std::vector<ReceivedFrame> frames;
        for (auto& f : dev.Frames())
            if (f.code == code) frames.push_back(f);
        return frames;
    }

    VmProgramId Instance(size_t node) const { return controller->ProgramList().at(node)->instance; }

    TempFolder programFolder{"plc-controller"};
    FakeClock clock;
    PollEventLoop loop{clock};
    FakeVmBridge bridge;
    FakeTagData tags;
    std::shared_ptr<RecordingBoxSink> boxes = std::make_shared<RecordingBoxSink>();
    FakeShell shell;
    LogRecorder log;
    FakePeer dev{"127.0.0.1"};
    std::unique_ptr<CTargetController> controller;
};

}  // namespace plc::test
