// The development system's client and the runtime's controller in one
// process, over loopback: the client goes online, downloads a project that
// plcc compiled from sources with position markers, runs it, monitors its
// values, debugs it with a breakpoint and a single step, stops it and goes
// offline. The runtime runs on a thread of its own with its own event loop,
// as it runs on its user-interface thread; the client runs on the test's.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "link/CommClient.h"
#include "link/IoTagFile.h"
#include "link/TaskConfigFile.h"
#include "platform/EventLoop.h"
#include "runtime/RecordingBoxSink.h"
#include "runtime/control/RuntimeChannel.h"
#include "runtime/control/TargetController.h"
#include "runtime/control/VmBridge.h"
#include "support/TempFolder.h"
#include "support/TestScope.h"

namespace plc::test {
namespace {

namespace fs = std::filesystem;
using Position = std::array<int32_t, 3>;

// The program's three statements carry the markers of a structured-text
// body of node type 12 and POU ID 7, lines 0 to 2.
constexpr int32_t kNodeType = 12;
constexpr int32_t kPouId = 7;
const char kProgram[] =
    "VAR\n"
    "    count : INT;\n"
    "    flag : BOOL;\n"
    "END_VAR\n"
    "@EBP,12,1,7,0\tcount := count + 1;\n"
    "@EBP,12,1,7,1\tflag := NOT flag;\n"
    "@EBP,12,1,7,2\tLevel := count;\n";
const char kGlobals[] =
    "VAR_GLOBAL\n"
    "    Level : INT := 5;\n"
    "END_VAR\n";

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The runtime: its controller over the real interpreter, built and served on
// a thread of its own, listening on a port of the system's choosing.
class RuntimeThread {
public:
    explicit RuntimeThread(fs::path programFolder) : m_programFolder(std::move(programFolder)) {
        std::promise<uint16_t> started;
        std::future<uint16_t> port = started.get_future();
        m_thread = std::thread([this, &started] { Serve(started); });
        m_port = port.get();
    }
    ~RuntimeThread() { Stop(); }

    uint16_t Port() const { return m_port; }
    RecordingBoxSink& Boxes() { return *m_boxes; }
    void Stop() {
        if (PollEventLoop* loop = m_loop.load()) loop->RequestQuit();
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void Serve(std::promise<uint16_t>& started) {
        PollEventLoop loop;
        CVmBridge bridge;
        TargetControllerSetup setup;
        setup.loop = &loop;
        setup.bridge = &bridge;
        setup.boxes = m_boxes;
        setup.programFolder = m_programFolder;
        setup.peerPolicy = CPeerPolicy(std::vector<SocketAddress>{});
        CTargetController controller(setup);
        const bool open = controller.StartService("0");
        m_loop = &loop;
        started.set_value(open ? controller.Channel()->ListeningPort() : 0);
        if (open) loop.Run();
        m_loop = nullptr;
    }

    fs::path m_programFolder;
    std::shared_ptr<RecordingBoxSink> m_boxes = std::make_shared<RecordingBoxSink>();
    std::atomic<PollEventLoop*> m_loop{nullptr};
    std::thread m_thread;
    uint16_t m_port = 0;
};

// The development system's value store: the last record of every name and
// every value of "Main.count" that arrived, in order.
class ValueStore : public INotificationSink {
public:
    void UpdateValues(const MonitoredValueRecord* records, int count) override {
        ++updates;
        for (int i = 0; i < count; ++i) {
            values[records[i].Name()] = records[i];
            if (records[i].Name() == "Main.count") counts.push_back(records[i].IntegerValue());
        }
    }
    void AddValues(const MonitoredValueRecord* records, int count) override {
        ++lists;
        for (int i = 0; i < count; ++i) listed.push_back(records[i].Name());
    }
    int updates = 0;
    int lists = 0;
    std::vector<std::string> listed;
    std::map<std::string, MonitoredValueRecord> values;
    std::vector<int32_t> counts;
};

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CompileProject());
        runtime = std::make_unique<RuntimeThread>(runtimeFolder.Path());
        ASSERT_NE(runtime->Port(), 0);
        client.SetNotificationSink(&store);
        client.SetPositionCallback([this](const int32_t* p) { positions.push_back({p[0], p[1], p[2]}); });
    }
    void TearDown() override {
        client.Disconnect();
        runtime.reset();
    }

    // The project's files as the development system keeps them: the task
    // file, the IO-tag file and the object files that plcc wrote into Bin.
    bool CompileProject() {
        const fs::path src = projectFolder.Path() / "src";
        fs::create_directories(src);
        WriteText(src / "globals.st", kGlobals);
        WriteText(src / "Main.st", kProgram);
        ChildProcess plcc;
        const fs::path log = projectFolder.Path() / "plcc.log";
        if (!plcc.Spawn({(fs::path(PLC_BIN_DIR) / "plcc").string(), "-o", BinDir().string(), "--globals",
                         (src / "globals.st").string(), "--program", "Main=" + (src / "Main.st").string()},
                        log))
            return false;
        if (plcc.WaitExit(60000) != 0) {
            std::ifstream in(log);
            ADD_FAILURE() << "plcc failed:\n" << std::string(std::istreambuf_iterator<char>(in), {});
            return false;
        }
        TaskBlock task;
        task.task.SetName("T1");
        task.task.interval = 20;
        task.task.priority = 3;
        task.task.stack = kStackMedium;
        task.task.programCount = 1;
        TaskProgramRecord main;
        main.SetName("Main");
        task.programs.push_back(main);
        WriteBytes(projectFolder.Path() / "demo_TCI.cif", EncodeTaskConfig({task}));
        IoTagRecord level;
        level.SetName("Level");
        level.type = kIoTagReal;
        level.access = kIoAccessWrite;
        WriteBytes(projectFolder.Path() / "demo.cxt", EncodeIoTags({level}));
        return true;
    }
    fs::path BinDir() const { return projectFolder.Path() / "Bin"; }

    // Serves the client's loop until pred holds; bounded in real time.
    template <class Pred>
    bool ServeUntil(Pred pred, int timeoutMs = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            loop.ServeOnce(10);
        }
        return true;
    }

    // A command letter and the state letter that follows it.
    int CommandAndState(char letter) {
        if (client.SendCommand(letter) != 1) return -1;
        return client.GetTargetState();
    }

    void Download() {
        EXPECT_EQ(client.SendFile((projectFolder.Path() / "demo_TCI.cif").string()), 1);
        EXPECT_EQ(client.SendFile((projectFolder.Path() / "demo.cxt").string()), 1);
        size_t sent = 0;
        for (const auto& entry : fs::directory_iterator(BinDir())) {
            ASSERT_EQ(client.SendFile(entry.path().string(), "Bin"), 1) << entry.path();
            ++sent;
        }
        EXPECT_GT(sent, 6u);
    }

    TempFolder projectFolder{"plc-e2e-project"};
    TempFolder runtimeFolder{"plc-e2e-runtime"};
    std::unique_ptr<RuntimeThread> runtime;
    PollEventLoop loop;
    CCommClient client{loop};
    ValueStore store;
    std::vector<Position> positions;
};

TEST_F(EndToEndTest, OnlineDownloadRunMonitorDebugStepStopOffline) {
    // Online: the runtime reports itself stopped and the project missing.
    ASSERT_TRUE(client.Connect("127.0.0.1:" + std::to_string(runtime->Port())));
    ASSERT_EQ(CommandAndState('O'), 'C');
    EXPECT_EQ(client.QueryProject("demo"), -3);

    Download();
    EXPECT_EQ(client.QueryProject("demo"), 1);

    // Run: the downloaded files take the project's place, and the variable
    // lists of the program and the globals come first.
    ASSERT_EQ(CommandAndState('R'), 'R');
    EXPECT_TRUE(fs::exists(runtimeFolder.Path() / "Project" / "demo" / "Bin" / "Main.code.o"));
    EXPECT_EQ(store.lists, 2);
    EXPECT_NE(std::find(store.listed.begin(), store.listed.end(), "Main.count"), store.listed.end());
    EXPECT_NE(std::find(store.listed.begin(), store.listed.end(), "Level"), store.listed.end());

    // Monitoring: the program's values arrive and change from cycle to cycle.
    ASSERT_EQ(CommandAndState('W'), 'W');
    ASSERT_TRUE(ServeUntil([&] {
        return store.counts.size() >= 3 && store.counts.back() > store.counts.front();
    })) << store.counts.size() << " values of Main.count";
    EXPECT_EQ(store.values.at("Main.count").kind, kValueInteger);
    EXPECT_TRUE(store.values.count("Level")) << "the globals follow the program's values";
    ASSERT_EQ(CommandAndState('A'), 'R');

    // Debugging: a breakpoint at the second statement halts the program and
    // its stop position arrives.
    ASSERT_EQ(CommandAndState('D'), 'D');
    const int32_t breakpoint[3] = {1, kPouId, kNodeType};
    ASSERT_EQ(client.SetBreakpoint(breakpoint, true), 1);
    ASSERT_TRUE(ServeUntil([&] { return !positions.empty(); }));
    EXPECT_EQ(positions.front(), (Position{1, kPouId, kNodeType}));

    // A single step by the program's name goes on to the next statement.
    const size_t before = positions.size();
    const size_t updates = static_cast<size_t>(store.updates);
    ASSERT_EQ(client.SingleStep("Main"), 1);
    ASSERT_TRUE(ServeUntil([&] { return positions.size() > before; }));
    EXPECT_EQ(positions[before], (Position{2, kPouId, kNodeType}));
    EXPECT_GT(static_cast<size_t>(store.updates), updates) << "the values came before the position";

    // Stop debugging; run again on the loaded project, stop, go offline.
    ASSERT_EQ(client.ClearAllBreakpoints(), 1);
    ASSERT_EQ(CommandAndState('S'), 'O');
    ASSERT_EQ(CommandAndState('R'), 'R');
    ASSERT_EQ(CommandAndState('T'), 'O');
    ASSERT_EQ(client.SendCommand('C'), 1);
    EXPECT_TRUE(client.Disconnect());
    EXPECT_EQ(runtime->Boxes().Count(), 0u) << "no message box on the way";
}

}  // namespace
}  // namespace plc::test
