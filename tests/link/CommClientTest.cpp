/*
 * Drives a CCommClient over loopback TCP against a FakePeer, and checks both the frames that reach
 * the peer and the values the calls return. Requests run from the test, the peer's responder
 * decides each answer, and the frame list keeps the port announcement sent by Connect as its first
 * entry. Notifications travel the other way: some tests hand them straight to OnUserRequest,
 * others send them to the announced port while the event loop is served. Loop timers follow a
 * FakeClock that tests advance by hand, whereas the peer's own waits are bounded in real time.
 */
#include "link/CommClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "FakePeer.h"
#include "LinkTestSupport.h"
#include "link/LinkCodes.h"
#include "link/RequestCodec.h"
#include "platform/Gbk.h"

namespace plc {
namespace {

using test::FakePeer;
using test::ReceivedFrame;
using Bytes = std::vector<uint8_t>;
using Answer = FakePeer::Answer;
using Action = FakePeer::Action;


// Copies the records out of the pointer and count into one inner vector per call, so a test can
// check afterwards how many calls came and what each one carried.
class RecordingSink : public INotificationSink {
public:
    void UpdateValues(const MonitoredValueRecord* r, int n) override { updates.emplace_back(r, r + n); }
    void AddValues(const MonitoredValueRecord* r, int n) override { adds.emplace_back(r, r + n); }
    std::vector<std::vector<MonitoredValueRecord>> updates, adds;
};

// Copying by range keeps embedded zero bytes, which the expected texts with terminators rely on.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The narrowing casts keep the low byte of each shift, so 0x01020304 becomes 04 03 02 01 on any
// host.
Bytes Le32(uint32_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

class CommClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log sink has to be in settings before the client is built from them. Tests that
        // change settings later build a new client for the same reason.
        settings.log = log.Sink();
        client = std::make_unique<CCommClient>(loop, clock, settings);
    }
    void TearDown() override {
        // Responders capture locals of the test body by reference, and those are gone by now. With
        // the responder cleared first, the peer gives its default empty reply to any frame sent
        // while the client is destroyed.
        runtime.SetResponder({});
        client.reset();
    }
    // Waits for the announcement to be recorded, because DevPort reads frame 0 and several tests
    // take the frame count as their baseline right after this.
    void Connect() {
        ASSERT_TRUE(client->Connect(runtime.Address()));
        ASSERT_TRUE(runtime.WaitForFrames(1));
    }
    // The port the client announced.
    uint16_t DevPort() {
        // The port is in the first two data bytes, low byte first: 0x39 0x30 gives 0x3039, port
        // 12345. Without a recorded frame at() throws, so Connect must come first.
        Bytes d = runtime.Frames().at(0).data;
        return uint16_t(d.at(0) | d.at(1) << 8);
    }
    // SendFrame blocks until the client replies, and the client can reply only if its loop is
    // served meanwhile, hence WhileServing. The result is empty when the connection closes without
    // a reply.
    std::optional<ReceivedFrame> Notify(CommMessage m) {
        uint16_t port = DevPort();
        return test::WhileServing(loop, [=] { return test::SendFrame("127.0.0.1", port, 0, m); });
    }
    // The last request the runtime received.
    ReceivedFrame Last() { return runtime.Frames().back(); }

    // Declaration order matters: loop is built on clock, and destruction runs in reverse, so
    // client goes before the peer, settings, log and loop it was given.
    FakeClock clock;
    PollEventLoop loop{clock};
    test::LogRecorder log;
    ChannelSettings settings;
    FakePeer runtime;
    std::unique_ptr<CCommClient> client;
};

// ---- requests ----

struct Operation {
    const char* name;
    // Gives calls with different parameters one signature, so a table can run them in a single
    // loop.
    std::function<int(CCommClient&)> call;
};

// Chosen to expose encoding mistakes: -1 must give four 0xFF bytes, and the four different bytes
// of 0x01020304 reveal a wrong byte order.
const int32_t kPosition[3] = {5, -1, 0x01020304};

const Operation kSetBreakpoint{"SetBreakpoint", [](CCommClient& c) { return c.SetBreakpoint(kPosition, true); }};
const Operation kClearBreakpoint{"ClearBreakpoint", [](CCommClient& c) { return c.SetBreakpoint(kPosition, false); }};
const Operation kClearAll{"ClearAllBreakpoints", [](CCommClient& c) { return c.ClearAllBreakpoints(); }};
const Operation kStep{"SingleStep", [](CCommClient& c) { return c.SingleStep("Main"); }};
// Lower case on purpose: the request table expects 'W' on the wire.
const Operation kCommand{"SendCommand", [](CCommClient& c) { return c.SendCommand('w'); }};
const Operation kProject{"QueryProject", [](CCommClient& c) { return c.QueryProject("Demo"); }};
// The buffer is dropped because the tables compare just the return value;
// TagNamespaceHandsOverTheReplyData checks the contents.
const Operation kNamespace{"GetTagNamespace", [](CCommClient& c) {
                               std::vector<uint8_t> b;
                               return c.GetTagNamespace(b);
                           }};
const Operation kState{"GetTargetState", [](CCommClient& c) { return c.GetTargetState(); }};

// Return values are ignored here. No responder is set, so the peer sends its default empty reply,
// which QueryProject for one reports as a failure.
TEST_F(CommClientTest, OperationsEncodeTheirRequests) {
    Connect();
    struct Case {
        Operation op;
        uint16_t code;
        Bytes data;
    };
    Bytes position = Concat(Concat(Le32(5), Le32(0xFFFFFFFF)), Le32(0x01020304));
    // Breakpoint data is an action byte (1 sets, 2 clears, 0xFF clears all) and 12 position bytes,
    // which are zero in the last form. std::string("Main", 5) counts the literal's terminator, so
    // that request carries four letters and a zero byte.
    const Case cases[] = {
        {kSetBreakpoint, REQ_BREAKPOINT, Concat(Bytes{1}, position)},
        {kClearBreakpoint, REQ_BREAKPOINT, Concat(Bytes{2}, position)},
        {kClearAll, REQ_BREAKPOINT, Concat(Bytes{0xFF}, Bytes(12, 0))},
        {kStep, REQ_SINGLE_STEP, Text(std::string("Main", 5))},
        {kCommand, REQ_COMMAND, Bytes{'W'}},
        {kProject, REQ_PROJECT, Text(std::string("Demo", 5))},
        {kNamespace, REQ_TAG_NAMESPACE, {}},
        {kState, REQ_TARGET_STATE, {}},
    };
    for (const Case& c : cases) {
        c.op.call(*client);
        // The peer records a frame before it answers, so once the call has its reply, the request
        // is already the last entry.
        ReceivedFrame f = Last();
        EXPECT_EQ(f.kind, CommFrame::kUserKind) << c.op.name;
        EXPECT_EQ(f.code, c.code) << c.op.name;
        EXPECT_EQ(f.data, c.data) << c.op.name;
    }
}

TEST_F(CommClientTest, OperationResultsFollowTheReply) {
    Connect();
    struct Case {
        Operation op;
        Answer answer;
        int result;
    };
    // Close stands for a request without a reply. QueryProject tells its failures apart: -2 for no
    // reply, -3 for a reply whose code or data byte is not the expected one. GetTargetState wants
    // exactly four bytes, so 'R' 0 0 0 gives 'R', while three or five bytes give -2. SingleStep
    // turns a refusal into 0, but SendCommand still returns 1.
    const Case cases[] = {
        {kSetBreakpoint, FakePeer::Reply(0), 1},
        {kSetBreakpoint, FakePeer::Reply(RPL_REFUSED), 1},  // the code is not examined
        {kSetBreakpoint, FakePeer::Close(), 0},
        {kClearAll, FakePeer::Reply(0), 1},
        {kClearAll, FakePeer::Close(), 0},
        {kStep, FakePeer::Reply(0), 1},
        {kStep, FakePeer::Reply(RPL_REFUSED), 0},
        {kStep, FakePeer::Close(), 0},
        {kCommand, FakePeer::Reply(RPL_REFUSED), 1},
        {kCommand, FakePeer::Close(), 0},
        {kProject, FakePeer::Reply(RPL_PROJECT, {0xFF}), 1},
        {kProject, FakePeer::Reply(RPL_PROJECT, {0x00}), -3},
        {kProject, FakePeer::Reply(0), -3},
        {kProject, FakePeer::Close(), -2},
        {kNamespace, FakePeer::Reply(RPL_TAG_NAMESPACE, Bytes(68, 1)), 1},
        {kNamespace, FakePeer::Close(), 0},
        {kState, FakePeer::Reply(RPL_TARGET_STATE, {'R', 0, 0, 0}), 'R'},
        {kState, FakePeer::Reply(RPL_TARGET_STATE, {'R', 0, 0}), -2},
        {kState, FakePeer::Reply(RPL_TARGET_STATE, {'R', 0, 0, 0, 0}), -2},
        {kState, FakePeer::Close(), -2},
    };
    // All rows share one channel. A Close row does not end it, since the rows after it still get
    // their replies.
    for (const Case& c : cases) {
        // The peer fetches the current responder for each frame it reads, so setting it here
        // decides the answer to the next call.
        runtime.SetResponder([&](const ReceivedFrame&) { return c.answer; });
        EXPECT_EQ(c.op.call(*client), c.result) << c.op.name << " code " << c.answer.reply.code;
    }
}

TEST_F(CommClientTest, TagNamespaceHandsOverTheReplyData) {
    Connect();
    Bytes records(3 * 34);
    // The 102 bytes count from 0 to 101, so a shifted, cut or reordered copy cannot compare equal.
    for (size_t i = 0; i < records.size(); ++i) records[i] = uint8_t(i);
    runtime.SetResponder([&](const ReceivedFrame&) { return FakePeer::Reply(RPL_TAG_NAMESPACE, records); });
    std::vector<uint8_t> buffer;
    ASSERT_EQ(client->GetTagNamespace(buffer), 1);
    EXPECT_EQ(buffer, records);
}

TEST_F(CommClientTest, WithoutAChannelNothingIsSentAndEveryOperationFails) {
    // These match the results for a request that got no reply: -2 for QueryProject and
    // GetTargetState, 0 for the others.
    const std::pair<Operation, int> cases[] = {
        {kSetBreakpoint, 0}, {kClearAll, 0}, {kStep, 0},      {kCommand, 0},
        {kProject, -2},      {kNamespace, 0}, {kState, -2},
    };
    for (const auto& [op, result] : cases) EXPECT_EQ(op.call(*client), result) << op.name;
    // The path is not empty, so the empty-name check is not what makes this fail.
    EXPECT_EQ(client->SendFile("/etc/hostname", "Bin"), 0);
    // Having nothing to disconnect counts as success.
    EXPECT_TRUE(client->Disconnect());
    EXPECT_TRUE(runtime.Frames().empty());
}

TEST_F(CommClientTest, SendCommandTakesOnlyTheTenLettersInEitherCase) {
    Connect();
    std::string sent;
    for (char c : std::string("OCDSRPTHWAocdsrpthwa")) {
        EXPECT_EQ(client->SendCommand(c), 1) << c;
        sent += char(Last().data.at(0));
    }
    EXPECT_EQ(sent, "OCDSRPTHWAOCDSRPTHWA");
    size_t before = runtime.Frames().size();
    // 'B' is a capital outside the accepted set. 0xC1 is 'A' with the top bit set, so it would
    // pass if that bit were masked off, and both high bytes are negative where char is signed.
    for (char c : {'x', '1', 'B', '\0', ' ', char(0xC1), char(0xFF)}) EXPECT_EQ(client->SendCommand(c), 0) << int(c);
    // A 0 could also mean that no reply came, so the unchanged frame count is what proves the
    // characters were rejected before sending.
    EXPECT_EQ(runtime.Frames().size(), before);
}

// ---- files ----

class SendFileTest : public CommClientTest {
protected:
    void SetUp() override {
        CommClientTest::SetUp();
        // The process id keeps test runs that share the temporary folder apart.
        dir = std::filesystem::temp_directory_path() / ("link-sendfile-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // The client is destroyed first, so it is gone before its files are removed.
        CommClientTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::string Write(const std::filesystem::path& p, const std::string& content) {
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the path is returned. Binary mode keeps the bytes unchanged.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    FileRequest Sent() {
        auto f = FileRequest::Decode(Last().data);
        EXPECT_TRUE(f.has_value());
        // EXPECT does not stop the test, so a failed decode yields an empty request here instead
        // of an exception.
        return f.value_or(FileRequest{});
    }
    std::filesystem::path dir;
};

TEST_F(SendFileTest, SendsTheNameAfterTheLastSeparatorUnderTheFolder) {
    Connect();
    // The length is given because the content holds a zero byte, where a plain C string would end
    // after two bytes.
    std::string content("\x01\x02\0\x03", 4);
    std::string path = Write(dir / "a.o", content);
    EXPECT_EQ(client->SendFile(path, "Bin"), 1);
    ReceivedFrame f = Last();
    EXPECT_EQ(f.code, REQ_FILE);
    // The name length 7 leaves out the terminator, although eight name bytes are sent. That makes
    // 4 + 8 + 4 + 4 = 20 bytes, or n + m + 9, where the 9 is two length fields and the terminator.
    Bytes expected = Concat(Concat(Le32(7), Text(std::string("Bin\\a.o", 8))), Concat(Le32(4), Text(content)));
    EXPECT_EQ(f.data, expected);  // n + m + 9 bytes
    EXPECT_EQ(f.data.size(), 7u + 4 + 9);

    // With an empty folder the name goes out bare, without a leading backslash.
    EXPECT_EQ(client->SendFile(Write(dir / "p_TCI.cif", "x"), ""), 1);
    EXPECT_EQ(Sent().name, "p_TCI.cif");
    // A backslash separates too.
    EXPECT_EQ(client->SendFile(Write(dir / "q\\r.o", "y"), "Bin"), 1);
    // On POSIX systems a backslash is an ordinary character in a file name, so the file on disk is
    // q\r.o while the name sent is cut to r.o.
    EXPECT_EQ(Sent().name, "Bin\\r.o");
}

TEST_F(SendFileTest, ReadsAPathGivenInGbk) {
    Connect();
    // The cast lets the literal compile where u8 strings have type char8_t, as in C++20.
    auto utf8Dir = dir / reinterpret_cast<const char*>(u8"程序");
    std::filesystem::create_directories(utf8Dir);
    Write(utf8Dir / "b.o", "data");
    // The folder exists on disk under its UTF-8 name, so the client has to convert the GBK path
    // back before it can open the file.
    std::string gbkPath = *Utf8ToGbk((utf8Dir / "b.o").string());
    EXPECT_EQ(client->SendFile(gbkPath, "Bin"), 1);
    EXPECT_EQ(Sent().name, "Bin\\b.o");
    EXPECT_EQ(Sent().content, Text("data"));
}

TEST_F(SendFileTest, FailsForAnEmptyPathAnUnreadableFileARefusalOrNoReply) {
    Connect();
    std::vector<std::pair<std::string, std::string>> boxes;
    client->SetMessageBox([&](const std::string& text, const std::string& title) { boxes.emplace_back(text, title); });
    size_t before = runtime.Frames().size();
    EXPECT_EQ(client->SendFile("", "Bin"), 0);
    // ASSERT rather than EXPECT, because the next lines index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "文件名称不能为空！");
    EXPECT_EQ(boxes[0].second, "系统错误");
    EXPECT_EQ(client->SendFile((dir / "missing.o").string(), "Bin"), 0);
    // An empty path and a missing file both fail locally, so neither may add a frame.
    EXPECT_EQ(runtime.Frames().size(), before);

    std::string path = Write(dir / "c.o", "z");
    // Unlike SetBreakpoint, SendFile does look at the reply code.
    runtime.SetResponder([](const ReceivedFrame&) { return FakePeer::Reply(RPL_REFUSED); });
    EXPECT_EQ(client->SendFile(path, "Bin"), 0);  // refused: not stored
    runtime.SetResponder([](const ReceivedFrame&) { return FakePeer::Close(); });
    EXPECT_EQ(client->SendFile(path, "Bin"), 0);
}

TEST_F(SendFileTest, PathWithoutASeparatorSendsAnEmptyName) {
    Connect();
    // A bare name resolves against the working folder, not dir, so TearDown does not remove this
    // file and the test deletes it itself.
    std::string name = "bare-" + std::to_string(::getpid()) + ".o";
    Write(name, "w");  // in the working folder
    EXPECT_EQ(client->SendFile(name, "Bin"), 1);
    std::filesystem::remove(name);
    EXPECT_EQ(Sent().name, "Bin\\");
}

TEST_F(SendFileTest, FileTooLargeForAFrameIsNotSent) {
    settings.maxFrameBytes = 100;
    // Rebuilt before Connect, so the changed limit is in place when the channel opens and the
    // first recorded frame belongs to the new client.
    client = std::make_unique<CCommClient>(loop, clock, settings);
    Connect();
    size_t before = runtime.Frames().size();
    // 8 name bytes + 84 content bytes + 9 = 101.
    EXPECT_EQ(client->SendFile(Write(dir / "ab.o", std::string(84, 'x')), "Bin"), 0);
    EXPECT_EQ(runtime.Frames().size(), before);
    EXPECT_TRUE(log.Contains("too large"));
    // 8 + 83 + 9 = 100 still passes: the limit is inclusive and covers the frame's data, not its
    // 8-byte header.
    EXPECT_EQ(client->SendFile(Write(dir / "ab.o", std::string(83, 'x')), "Bin"), 1);
}

TEST_F(SendFileTest, FileLargerThanAWholeFrameIsRefusedBeforeItIsRead) {
    settings.maxFrameBytes = 100;
    client = std::make_unique<CCommClient>(loop, clock, settings);
    Connect();
    size_t before = runtime.Frames().size();
    // The content alone is 1048576 bytes against a limit of 100, so the file size is enough to
    // refuse it before name and length fields are counted.
    EXPECT_EQ(client->SendFile(Write(dir / "big.o", std::string(1 << 20, 'x')), "Bin"), 0);
    EXPECT_EQ(runtime.Frames().size(), before);
    EXPECT_TRUE(log.Contains("too large"));
}

// ---- the channel's life ----

TEST_F(CommClientTest, ConnectReplacesTheChannelAndDisconnectSaysGoodbye) {
    Connect();
    FakePeer second;
    ASSERT_TRUE(client->Connect(second.Address()));
    // The peer records frames on its own thread, so wait for the goodbye before reading Codes.
    ASSERT_TRUE(runtime.WaitForFrames(2));
    EXPECT_EQ(runtime.Codes(), (std::vector<uint16_t>{SYS_ANNOUNCE_PORT, SYS_LEAVE}));
    EXPECT_TRUE(client->HasChannel());
    EXPECT_TRUE(client->Disconnect());
    EXPECT_FALSE(client->HasChannel());
    ASSERT_TRUE(second.WaitForFrames(2));
    EXPECT_EQ(second.Codes(), (std::vector<uint16_t>{SYS_ANNOUNCE_PORT, SYS_LEAVE}));
    // A repeated Disconnect finds no channel and still succeeds.
    EXPECT_TRUE(client->Disconnect());

    // A runtime that does not answer leaves the client without a channel.
    runtime.SetResponder([](const ReceivedFrame&) { return FakePeer::Close(); });
    // The peer reads the announcement but closes without a reply, and that makes Connect fail.
    EXPECT_FALSE(client->Connect(runtime.Address()));
    EXPECT_FALSE(client->HasChannel());
    EXPECT_EQ(client->GetTargetState(), -2);
}

TEST_F(CommClientTest, DisconnectWaitsForTheWorkersSendFile) {
    Connect();
    auto path = std::filesystem::temp_directory_path() / ("link-worker-" + std::to_string(::getpid()) + ".o");
    std::ofstream(path, std::ios::binary) << "object";
    test::Signal fileArrived, disconnecting;
    runtime.SetResponder([&](const ReceivedFrame& f) {
        if (f.code == REQ_FILE) {
            fileArrived.Raise();
            // Holds back the file's reply on the peer's thread, which keeps the worker inside
            // SendFile until the timer raises the signal. The wait is bounded, so a failure cannot
            // hang the peer.
            disconnecting.Wait();
        }
        return FakePeer::Reply(0);
    });
    // launch::async forces a separate thread; a deferred call would not start until get().
    auto worker = std::async(std::launch::async, [&] { return client->SendFile(path.string(), "Bin"); });
    // Makes sure the file request is in flight before Disconnect is called.
    ASSERT_TRUE(fileArrived.Wait());
    // The file's reply goes out only once Disconnect waits, serving the loop.
    IEventLoop::TimerId timer = loop.StartTimer(1, [&] {
        disconnecting.Raise();
        loop.StopTimer(timer);
    });
    // Makes the timer due, but its callback still needs the loop to be served. Disconnect is the
    // only call below that can do so, hence the IsRaised check after it.
    clock.Advance(1);
    EXPECT_TRUE(client->Disconnect());
    EXPECT_TRUE(disconnecting.IsRaised());
    EXPECT_EQ(worker.get(), 1);
    EXPECT_FALSE(client->HasChannel());
    ASSERT_TRUE(runtime.WaitForFrames(3));
    // The goodbye must follow the file request, which shows that the channel stayed open until the
    // worker had finished.
    EXPECT_EQ(runtime.Codes(), (std::vector<uint16_t>{SYS_ANNOUNCE_PORT, REQ_FILE, SYS_LEAVE}));
    std::filesystem::remove(path);
}

TEST_F(CommClientTest, DisconnectDuringItsOwnRequestClosesOnceTheRequestReturns) {
    Connect();
    // The stop position arrives while the state request waits; its callback
    // (a user command, in the workbench) goes offline.
    client->SetPositionCallback([&](const int32_t*) { client->Disconnect(); });
    uint16_t port = DevPort();
    // Runs on the peer's thread. SendFrame waits for the client's reply to the notification, so
    // the callback has run before the state reply leaves. The 13 zero bytes are the exact length
    // of a stop position.
    runtime.SetResponder([&](const ReceivedFrame& f) {
        if (f.code == REQ_TARGET_STATE)
            test::SendFrame("127.0.0.1", port, 0, CommMessage(NTF_STOP_POSITION, Bytes(13, 0)));
        return FakePeer::Reply(RPL_TARGET_STATE, {'D', 0, 0, 0});
    });
    // The request still delivers its state although the callback called Disconnect in the middle
    // of it; the channel is gone once the call returns.
    EXPECT_EQ(client->GetTargetState(), 'D');
    EXPECT_FALSE(client->HasChannel());
    ASSERT_TRUE(runtime.WaitForFrames(3));
    EXPECT_EQ(runtime.Codes(), (std::vector<uint16_t>{SYS_ANNOUNCE_PORT, REQ_TARGET_STATE, SYS_LEAVE}));
}

TEST_F(CommClientTest, DropChannelClosesFromTheLoopNotFromTheCaller) {
    Connect();
    client->DropChannel(0);
    // DropChannel only schedules the close, so the channel is still there until the clock advances
    // and the loop is served.
    EXPECT_TRUE(client->HasChannel());
    clock.Advance(1);
    EXPECT_TRUE(test::ServeUntil(loop, [&] { return !client->HasChannel(); }));
    ASSERT_TRUE(runtime.WaitForFrames(2));
    EXPECT_EQ(runtime.Codes(), (std::vector<uint16_t>{SYS_ANNOUNCE_PORT, SYS_LEAVE}));
}

// ---- notifications ----

MonitoredValueRecord Named(const std::string& name) { return MonitoredValueRecord::Integer(name, 1); }

TEST_F(CommClientTest, NotificationsAreRoutedByCodeAndLength) {
    RecordingSink sink;
    client->SetNotificationSink(&sink);
    std::vector<std::array<int32_t, 3>> positions;
    std::vector<int32_t> messages;
    client->SetPositionCallback([&](const int32_t* p) { positions.push_back({p[0], p[1], p[2]}); });
    client->SetMessageCallback([&](int32_t code) { messages.push_back(code); });

    // Two whole records. The first 1000 bytes hold one record and part of a second, while the
    // 527-byte row below is too short for even one.
    Bytes two = EncodeValueRecords({Named("a"), Named("b")});
    Bytes position = Concat(Concat(Concat(Bytes{1}, Le32(7)), Le32(8)), Le32(9));
    struct Case {
        uint16_t code;
        Bytes data;
        size_t updates, adds, positions, messages;
    };
    // The four counts are running totals, because nothing is cleared between rows; a row that must
    // be ignored repeats the counts above it. Positions of 12 or 14 bytes and error codes of 3 or
    // 5 bytes are dropped, as is code 131.
    const Case cases[] = {
        {NTF_PROGRAM_VALUES, Bytes(two.begin(), two.begin() + 1000), 1, 0, 0, 0},  // a remainder is ignored
        {NTF_VARIABLE_LIST, two, 1, 1, 0, 0},
        {NTF_PROGRAM_VALUES, Bytes(527, 0), 1, 1, 0, 0},
        {NTF_STOP_POSITION, position, 1, 1, 1, 0},
        {NTF_STOP_POSITION, Bytes(position.begin(), position.end() - 1), 1, 1, 1, 0},
        {NTF_STOP_POSITION, Concat(position, Bytes{0}), 1, 1, 1, 0},
        {NTF_ERROR_CODE, Le32(uint32_t(-5)), 1, 1, 1, 1},
        {NTF_ERROR_CODE, Bytes(3, 0), 1, 1, 1, 1},
        {NTF_ERROR_CODE, Bytes(5, 0), 1, 1, 1, 1},
        {131, two, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        CommMessage m(c.code, c.data);
        // Called directly and without Connect, so this covers the routing alone. The message is
        // also the output: the reply replaces the request in m.
        client->OnUserRequest(m);
        EXPECT_TRUE(m.IsEmpty()) << c.code;  // every notification gets the empty reply
        EXPECT_EQ(sink.updates.size(), c.updates) << c.code << " of " << c.data.size();
        EXPECT_EQ(sink.adds.size(), c.adds) << c.code << " of " << c.data.size();
        EXPECT_EQ(positions.size(), c.positions) << c.code << " of " << c.data.size();
        EXPECT_EQ(messages.size(), c.messages) << c.code << " of " << c.data.size();
    }
    ASSERT_EQ(sink.updates[0].size(), 1u);
    EXPECT_EQ(sink.updates[0][0].Name(), "a");
    ASSERT_EQ(sink.adds[0].size(), 2u);
    EXPECT_EQ(sink.adds[0][1].Name(), "b");
    // The leading byte 1 is not passed on; the callback gets the three numbers after it.
    EXPECT_EQ(positions[0], (std::array<int32_t, 3>{7, 8, 9}));
    EXPECT_EQ(messages[0], -5);

    // Without a service context the values go nowhere.
    client->SetNotificationSink(nullptr);
    CommMessage m(NTF_VARIABLE_LIST, two);
    client->OnUserRequest(m);
    // Still the one batch from the table, so the list sent after the sink was removed was
    // discarded.
    EXPECT_EQ(sink.adds.size(), 1u);
}

TEST_F(CommClientTest, ReceivedNamesAndTextsEndWithinTheirFields) {
    RecordingSink sink;
    client->SetNotificationSink(&sink);
    // Filled with 'A' so that no text field contains a terminator.
    Bytes raw(MonitoredValueRecord::kSize, 'A');
    // Bytes 256 to 259 form kValueHexText, low byte first; they have to be set because the fill
    // would leave 'A' there.
    raw[256] = kValueHexText;
    raw[257] = raw[258] = raw[259] = 0;
    CommMessage m(NTF_PROGRAM_VALUES, raw);
    client->OnUserRequest(m);
    ASSERT_EQ(sink.updates.size(), 1u);
    const MonitoredValueRecord& r = sink.updates[0][0];
    // An unterminated name stops at 255 characters instead of running on into the bytes that
    // follow.
    EXPECT_EQ(r.Name(), std::string(255, 'A'));
    EXPECT_EQ(r.TextValue(), std::string(255, 'A'));
    EXPECT_EQ(r.FormatValue(), std::string(255, 'A'));
}

TEST_F(CommClientTest, NotificationsArriveThroughTheListenerWhileNothingWaits) {
    Connect();
    RecordingSink sink;
    client->SetNotificationSink(&sink);
    std::vector<int32_t> positions;
    client->SetPositionCallback([&](const int32_t* p) { positions.assign(p, p + 3); });
    auto r = Notify(CommMessage(NTF_STOP_POSITION, Concat(Bytes{1}, Concat(Concat(Le32(3), Le32(4)), Le32(5)))));
    ASSERT_TRUE(r);
    // Code 0 without data is the empty reply, seen here from the sender's side.
    EXPECT_EQ(r->code, 0);
    EXPECT_TRUE(r->data.empty());
    EXPECT_EQ(positions, (std::vector<int32_t>{3, 4, 5}));
}

TEST_F(CommClientTest, LargestNotificationPassesAndOneByteMoreIsDropped) {
    Connect();
    RecordingSink sink;
    client->SetNotificationSink(&sink);
    // Integer division gives the largest number of whole records that fits the limit. The last one
    // gets its own name to show that the end of the frame arrived too.
    const size_t count = kDefaultMaxFrameBytes / MonitoredValueRecord::kSize;
    std::vector<MonitoredValueRecord> records(count, Named("v"));
    records.back() = Named("last");
    Bytes data = EncodeValueRecords(records);
    auto r = Notify(CommMessage(NTF_VARIABLE_LIST, data));
    ASSERT_TRUE(r);
    ASSERT_EQ(sink.adds.size(), 1u);
    EXPECT_EQ(sink.adds[0].size(), count);
    EXPECT_EQ(sink.adds[0].back().Name(), "last");
    sink.adds.clear();

    // The data grows to one byte over the limit. The sender then gets no reply, and the sink,
    // cleared just above, must stay empty.
    data.resize(kDefaultMaxFrameBytes + 1);
    EXPECT_FALSE(Notify(CommMessage(NTF_VARIABLE_LIST, data)).has_value());
    EXPECT_TRUE(sink.adds.empty());
    EXPECT_TRUE(log.Contains("over the limit"));
}

}  // namespace
}  // namespace plc
