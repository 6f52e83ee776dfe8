/*
 * Runs plcctl's steps inside the test process against a FakeRuntime on the loopback address. A
 * test gives a line of steps to Run, which parses it with the real parser and hands it to a
 * runner; the test then compares the runtime's request log, the collected output and error text,
 * and whether the channel is still open. The client and both texts belong to the fixture and
 * outlast one Run, so a test with several runs clears the text it is about to check. Texts are GBK
 * and are converted just for failure messages.
 */
#include "tools/plcctl/PlcCtlRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FakeRuntime.h"
#include "platform/Gbk.h"
#include "platform/Socket.h"
#include "support/TestScope.h"

namespace plc {
namespace {

using test::FakeRuntime;
namespace fs = std::filesystem;

// Output as the terminal shows it, for failure messages.
std::string U(const std::string& gbk) { return GbkToUtf8Lossy(gbk); }

// A port on which nothing listens.
uint16_t DeadPort() {
    // The system picks a free port for the listener, which is gone when the function returns,
    // leaving a number that was valid a moment ago and has no one behind it.
    TcpListener l;
    l.Listen("127.0.0.1", 0);
    return l.Port();
}

class PlcCtlRunnerTest : public ::testing::Test {
protected:
    // Runs the steps of line (words split at blanks) against the port.
    bool Run(uint16_t port, const std::string& line) {
        // One client serves one runtime, as in one invocation.
        if (port != lastPort) client.Disconnect();
        // A new port means a new runtime, and a channel left from the previous one must not be
        // used for it.
        lastPort = port;
        // The port goes first because global options are accepted only ahead of the steps.
        std::vector<std::string> words = {"--port", std::to_string(port)};
        size_t at = 0;
        while (at < line.size()) {
            size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            // The line is GBK like the literals, but the parser takes UTF-8 and converts back.
            if (end > at) words.push_back(*GbkToUtf8(line.substr(at, end - at)));
            at = end + 1;
        }
        std::string error;
        auto options = ParseCtlCommandLine(words, error);
        // A plain EXPECT with a return, since the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(options) << error;
        if (!options) return false;
        // The runner lives for one call and the client stays, so a test can look at the channel
        // afterwards. Text is appended to out and err, not replaced.
        CPlcCtlRunner runner(
            client, loop, SystemClock(), [this](const std::string& t) { out += t; },
            [this](const std::string& t) { err += t; });
        return runner.Run(*options);
    }
    bool Run(FakeRuntime& runtime, const std::string& line) { return Run(runtime.Port(), line); }

    bool OutHas(const std::string& text) const { return out.find(text) != std::string::npos; }
    bool ErrHas(const std::string& text) const { return err.find(text) != std::string::npos; }

    // Keeps the client's own listener, to which the runtime sends its notifications, on the
    // loopback address and silences the log.
    static ChannelSettings Loopback() {
        ChannelSettings s;
        s.listenHost = "127.0.0.1";
        s.log = [](const std::string&) {};
        return s;
    }

    // Declared ahead of the client, which is built on it and must be destroyed first.
    PollEventLoop loop;
    CCommClient client{loop, SystemClock(), Loopback()};
    std::string out, err;  // GBK
    uint16_t lastPort = 0;
};

// ---- going online and offline ----

TEST_F(PlcCtlRunnerTest, GoingOnlineAnnouncesThenSendsOStateAndProject) {
    FakeRuntime::Script script;
    script.presentProjects = {"demo"};
    FakeRuntime runtime(script);
    ASSERT_TRUE(Run(runtime, "online --project demo")) << U(err);
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"O", "8", "5 demo"}));
    // 252 came first: the runtime knew this side's port when 'O' arrived.
    EXPECT_NE(runtime.PortAtOnline(), 0);
    EXPECT_TRUE(runtime.Online());
    EXPECT_TRUE(client.HasChannel());
    EXPECT_TRUE(OutHas("state: 'C'"));
    EXPECT_TRUE(OutHas("开始在线中..."));
    EXPECT_EQ(err, "");
}

TEST_F(PlcCtlRunnerTest, GoingOnlineToARuntimeWithoutTheProjectWarnsAndStaysOnline) {
    FakeRuntime runtime;
    ASSERT_TRUE(Run(runtime, "online --project 新工程 state")) << U(err);
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"O", "8", "5 新工程", "8"}));
    // A missing project is a warning: it goes to the error text, but Run succeeds and the state
    // step after it is still sent.
    EXPECT_TRUE(ErrHas("工程没有下载，请下载工程！ (新工程)"));
    EXPECT_TRUE(OutHas("开始在线中..."));
}

TEST_F(PlcCtlRunnerTest, GoingOnlineFailsOnAnUnusableStateAndCloses) {
    // The state is scripted because SetLetter would not do: the fake turns each of these letters
    // into 'C' when 'O' arrives.
    for (int state : {'D', 'W', 'O'}) {
        FakeRuntime::Script script;
        script.reportedState = state;
        FakeRuntime runtime(script);
        // Text of the previous round would otherwise satisfy the search.
        err.clear();
        EXPECT_FALSE(Run(runtime, "online --project demo run"));
        EXPECT_TRUE(ErrHas("plcctl: online: 无法获得目标状态！ (state '" + std::string(1, char(state)) + "')")) << U(err);
        // Neither the project question nor the next step was sent.
        EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"O", "8"}));
        EXPECT_FALSE(client.HasChannel());
    }
}

TEST_F(PlcCtlRunnerTest, GoingOnlineWhereNothingListensFails) {
    EXPECT_FALSE(Run(DeadPort(), "online"));
    EXPECT_TRUE(ErrHas("plcctl: online: 不能连接到运行目标机！ (127.0.0.1:")) << U(err);
    // Nothing is printed as progress before the connection stands.
    EXPECT_EQ(out, "");
}

TEST_F(PlcCtlRunnerTest, ARuntimeThatDiesAtOFailsGoingOnline) {
    FakeRuntime::Script script;
    // The fake logs the letter and closes its channel without a reply, so the client sees the
    // connection end.
    script.muteLetters = {'O'};
    FakeRuntime runtime(script);
    EXPECT_FALSE(Run(runtime, "online"));
    EXPECT_TRUE(ErrHas("发送控制命令！ ('O' got no reply)")) << U(err);
    EXPECT_FALSE(client.HasChannel());
}

TEST_F(PlcCtlRunnerTest, OfflineSendsCAndClosesTheChannel) {
    FakeRuntime runtime;
    ASSERT_TRUE(Run(runtime, "online offline")) << U(err);
    // Unlike the other letters, 'C' is not followed by a state request.
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"O", "8", "C"}));
    EXPECT_FALSE(runtime.Online());
    EXPECT_FALSE(client.HasChannel());
    EXPECT_TRUE(OutHas("停止在线！"));
}

// ---- command letters and their states ----

TEST_F(PlcCtlRunnerTest, CommandLettersSucceedOnTheExpectedState) {
    FakeRuntime runtime;
    // The order fits the model: pausing needs 'R', watching is left with 'A' back to 'R', and
    // stopping works because 'R' had cleared the stopped flag.
    ASSERT_TRUE(Run(runtime, "online run pause run watch unwatch stop debug undebug")) << U(err);
    // Each letter after going online is followed by "8", as a step is judged by the state it leads
    // to and not by the reply alone.
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"O", "8", "R", "8", "P", "8", "R", "8", "W", "8", "A", "8",
                                                       "T", "8", "D", "8", "S", "8"}));
    for (const char* text : {"开始在线运行成功！", "暂停在线运行成功！", "发送在线监视命令成功！", "关闭在线监视成功！",
                             "停止在线运行成功！", "开始调试成功！", "停止调试成功！"})
        EXPECT_TRUE(OutHas(text)) << text;
    EXPECT_EQ(err, "");
}

TEST_F(PlcCtlRunnerTest, AWrongStateFailsTheStepAndEndsTheSequence) {
    // An empty failure marks a sequence that must succeed.
    struct Case {
        const char* steps;
        char start;
        const char* failure;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        // A refused pause counts as delivered; the state shows the failure.
        {"pause run", 'C', "plcctl: pause: 暂停在线运行失败！ (state 'C', expected 'P')", {"P", "8"}},
        // 'T' on a stopped target changes nothing.
        {"stop", 'C', "plcctl: stop: 停止在线运行失败！ (state 'C', expected 'O')", {"T", "8"}},
        {"unwatch", 'D', "", {"A", "8"}},
        {"watch debug run", 'R', "", {"W", "8", "D", "8", "R", "8"}},
    };
    for (const Case& c : cases) {
        FakeRuntime runtime;
        // The start state is set directly and no case goes online, so the logs hold nothing but
        // the steps' own requests.
        runtime.SetLetter(c.start);
        err.clear();
        // Success is expected exactly when the failure text is empty. The search below then looks
        // for an empty string, which is found in any text.
        EXPECT_EQ(Run(runtime, c.steps), *c.failure == 0) << c.steps << ": " << U(err);
        EXPECT_TRUE(ErrHas(c.failure)) << c.steps << ": " << U(err);
        EXPECT_EQ(runtime.Log(), c.log) << c.steps;
    }
}

TEST_F(PlcCtlRunnerTest, ALetterWithoutReplyFails) {
    // The runtime dies at the given letter. A refusal, in contrast, is a reply and leaves the
    // state request to show the result.
    struct Case {
        const char* steps;
        char mute;
        const char* failure;
    };
    const Case cases[] = {
        {"run", 'R', "plcctl: run: 开始在线运行失败！ ('R' got no reply)"},
        {"watch", 'W', "plcctl: watch: 发送在线监视命令失败！ ('W' got no reply)"},
        // Stop-like commands still ask for the state.
        {"stop", 'T', "plcctl: stop: 停止在线运行失败！ ('T' got no reply, nor did the state request)"},
        {"offline", 'C', "plcctl: offline: 发送控制命令失败！ ('C' got no reply)"},
    };
    for (const Case& c : cases) {
        FakeRuntime::Script script;
        script.muteLetters = {c.mute};
        // A new runtime per case, as the previous one has closed its listener.
        FakeRuntime runtime(script);
        err.clear();
        EXPECT_FALSE(Run(runtime, c.steps)) << c.steps;
        EXPECT_TRUE(ErrHas(c.failure)) << c.steps << ": " << U(err);
    }
}

TEST_F(PlcCtlRunnerTest, StateWithoutOnlineOpensTheChannelOnly) {
    FakeRuntime runtime;
    runtime.SetLetter('R');
    ASSERT_TRUE(Run(runtime, "state")) << U(err);
    // The state step connects by itself without sending 'O', so asking does not put the target
    // online.
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"8"}));
    EXPECT_FALSE(runtime.Online());
    EXPECT_EQ(out, "state: 'R'\n");
}

// ---- shutting down ----

TEST_F(PlcCtlRunnerTest, ShutdownSendsOThenHAndTheRuntimeEnds) {
    FakeRuntime runtime;
    ASSERT_TRUE(Run(runtime, "shutdown")) << U(err);
    // Going online comes first because the model obeys 'H' only when it is online in state 'C'. No
    // state request follows, as the runtime closes after its reply.
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"O", "8", "H"}));
    EXPECT_TRUE(runtime.ShutDown());
    EXPECT_FALSE(client.HasChannel());
    EXPECT_TRUE(OutHas("发送关闭运行目标机命令成功！"));
}

TEST_F(PlcCtlRunnerTest, ShutdownOfARunningTargetIsRefusedBeforeH) {
    FakeRuntime runtime;
    runtime.SetLetter('R');
    EXPECT_FALSE(Run(runtime, "shutdown"));
    // 'O' leaves a running target at 'R'. The state request shows it, and the sequence ends before
    // 'H'.
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"O", "8"}));
    EXPECT_FALSE(runtime.ShutDown());
    EXPECT_TRUE(ErrHas("发送关闭运行目标机命令失败！ (state 'R': stop the target before shutting it down)")) << U(err);
}

// ---- download ----

class PlcCtlDownloadTest : public PlcCtlRunnerTest {
protected:
    // Leaves three files to send from Bin: notes.txt lacks the extension and old.o is a folder.
    // Creating old.o also creates Bin, into which the later files are written.
    void SetUp() override {
        fs::create_directories(dir / "Bin" / "old.o");  // a folder: skipped
        Write("demo_TCI.cif", "tasks");
        Write("demo.cxt", "tags");
        Write("Bin/config.o", "c");
        Write("Bin/MAIN.code.o", "code");
        Write("Bin/notes.txt", "not sent");
        // On disk the name is UTF-8; the runtime must receive it as GBK.
        Write(*GbkToUtf8("Bin/主程序.code.o"), "gbk");
    }
    void Write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    // Gives GBK because the path becomes part of a line for Run. That line is split at blanks, so
    // the path must not contain one.
    std::string Path(const std::string& name) const { return *Utf8ToGbk((dir / name).string()); }
    std::string Download(const std::string& extra = "") const {
        return "download --project demo --tci " + Path("demo_TCI.cif") + " --bin " + Path("Bin") + extra;
    }

    test::TempRuntimeScope scope;
    // Initialised from scope and therefore declared after it.
    const fs::path dir = scope.Root();
};

TEST_F(PlcCtlDownloadTest, SendsTheTaskFileTheTagFileAndEveryObjectFile) {
    FakeRuntime runtime;
    ASSERT_TRUE(Run(runtime, Download(" --cxt " + Path("demo.cxt")))) << U(err);
    // The object files go in byte order of their names: capital M before small c, and the GBK name
    // last because its first byte is above the ASCII range. Each gets the prefix "Bin\\". The log
    // has no 'O', so a download does not need the target online.
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"5 demo", "6 demo_TCI.cif", "6 demo.cxt", "6 Bin\\MAIN.code.o",
                                                       "6 Bin\\config.o", "6 Bin\\主程序.code.o"}));
    auto files = runtime.Files();
    EXPECT_EQ(files["demo/demo_TCI.cif"], (std::vector<uint8_t>{'t', 'a', 's', 'k', 's'}));
    EXPECT_EQ(files["demo/Bin\\主程序.code.o"], (std::vector<uint8_t>{'g', 'b', 'k'}));
    // Compared as a whole, so an extra, missing or reordered line fails.
    EXPECT_EQ(out,
              "开始下载...\n下载配置文件 ... OK\n下载Zelvane标签文件 ... OK\n"
              "Bin\\MAIN.code.o  ......  OK\nBin\\config.o  ......  OK\nBin\\主程序.code.o  ......  OK\n下载成功！\n");
    EXPECT_EQ(err, "");
}

TEST_F(PlcCtlDownloadTest, AMissingTagFileIsReportedAndTheDownloadGoesOn) {
    FakeRuntime runtime;
    ASSERT_TRUE(Run(runtime, Download(" --cxt " + Path("missing.cxt")))) << U(err);
    EXPECT_TRUE(ErrHas("下载Zelvane标签文件失败！")) << U(err);
    EXPECT_TRUE(OutHas("下载成功！"));
    // The task file and the three object files; the tag file is the one that may be absent.
    EXPECT_EQ(runtime.Files().size(), 4u);
}

TEST_F(PlcCtlDownloadTest, FailuresStopTheDownload) {
    {
        FakeRuntime runtime;
        EXPECT_FALSE(Run(runtime, "download --project demo --tci " + Path("none.cif") + " --bin " + Path("Bin")));
        EXPECT_TRUE(ErrHas("plcctl: download: 下载配置文件失败！")) << U(err);
        // The task file is sent before the object files, so when it cannot be read nothing has
        // been stored.
        EXPECT_TRUE(runtime.Files().empty());
    }
    {
        FakeRuntime::Script script;
        // The second of three in sending order: MAIN.code.o has gone through by then, and the file
        // after it must not be tried.
        script.refusedFiles = {"Bin\\config.o"};
        FakeRuntime runtime(script);
        err.clear();
        // The checks below also look for text that must be absent, which output from an earlier
        // run could spoil.
        out.clear();
        EXPECT_FALSE(Run(runtime, Download()));
        EXPECT_TRUE(OutHas("Bin\\config.o  ......  FALSE\n"));
        EXPECT_TRUE(ErrHas("plcctl: download: 下载失败！")) << U(err);
        EXPECT_FALSE(OutHas("主程序"));  // nothing after the refused file
        EXPECT_FALSE(OutHas("下载成功！"));
    }
    {
        // A folder without object files and a folder that does not exist fail with the same advice
        // to compile the project.
        fs::create_directories(dir / "Empty");
        FakeRuntime runtime;
        err.clear();
        EXPECT_FALSE(Run(runtime, "download --project demo --tci " + Path("demo_TCI.cif") + " --bin " + Path("Empty")));
        EXPECT_TRUE(ErrHas("下载失败！请确认工程已编译！ (no .o file in")) << U(err);
        err.clear();
        EXPECT_FALSE(Run(runtime, "download --project demo --tci " + Path("demo_TCI.cif") + " --bin " + Path("Gone")));
        EXPECT_TRUE(ErrHas("下载失败！请确认工程已编译！")) << U(err);
    }
}

// ---- debugging and notifications ----

TEST_F(PlcCtlRunnerTest, DebugSessionSetsBreakpointsStepsAndWaitsForTheStop) {
    FakeRuntime::Script script;
    script.stepValues = {MonitoredValueRecord::Integer("MAIN.Count", 5), MonitoredValueRecord::Bool("MAIN.Run", true)};
    script.stepStop = {3, 12, 9};
    FakeRuntime runtime(script);
    // The stop arrives as a notification after the step's reply, so wait-stop is needed to see it.
    // The 10 seconds are a limit; the wait ends when the stop is there.
    ASSERT_TRUE(Run(runtime, "online debug break set 3 12 9 break clear 4 12 9 step MAIN wait-stop 10 "
                             "break clearall undebug"))
        << U(err);
    // The first number after the 1 is the operation: 1 sets, 2 clears and 255 clears all, with
    // zeros in place of a position.
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"O", "8", "D", "8", "1 1 3 12 9", "1 2 4 12 9", "2 MAIN", "1 255 0 0 0",
                                                       "S", "8"}));
    EXPECT_TRUE(OutHas("breakpoint set at position 3, POU 12, node type 9"));
    EXPECT_TRUE(OutHas("breakpoint cleared at position 4, POU 12, node type 9"));
    EXPECT_TRUE(OutHas("单步执行成功！"));
    // The values were queued ahead of the stop and print in the order of the record list. A BOOL
    // shows as 1.
    EXPECT_TRUE(OutHas("value: MAIN.Count = 5\nvalue: MAIN.Run = 1\n"));
    EXPECT_TRUE(OutHas("stop: position 3, POU 12, node type 9\n"));
    EXPECT_TRUE(OutHas("取消所有断点成功！"));
}

TEST_F(PlcCtlRunnerTest, WaitStopTakesEachStopPositionOnce) {
    FakeRuntime runtime;
    // Puts the target into debugging directly, since a single step is refused in any other state.
    runtime.SetLetter('D');
    // The first wait uses up the one stop the step produced, so the second runs out after 0.05 s.
    // That failure ends the sequence before the state step, which is why the log has no "8".
    EXPECT_FALSE(Run(runtime, "step MAIN wait-stop 10 wait-stop 0.05 state"));
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"2 MAIN"}));
    // No step values are scripted, so no value lines add to the count.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << U(out);  // the step and one stop
    EXPECT_TRUE(ErrHas("plcctl: wait-stop: no stop position arrived (within 0.05 s)")) << U(err);
}

TEST_F(PlcCtlRunnerTest, AStepOutsideDebuggingFails) {
    FakeRuntime runtime;
    // The runtime starts at 'C', where the model refuses single steps. The request is logged all
    // the same, with the POU name in GBK.
    EXPECT_FALSE(Run(runtime, "step 主程序"));
    EXPECT_TRUE(ErrHas("plcctl: step: 单步执行失败！ (POU \"主程序\")")) << U(err);
    EXPECT_EQ(runtime.Log(), (std::vector<std::string>{"2 主程序"}));
}

TEST_F(PlcCtlRunnerTest, MonitorPrintsTheValuesThatArrive) {
    FakeRuntime::Script script;
    // One number and one text: the REAL prints with six decimals, so 21.5 becomes 21.500000, while
    // the text appears as it is.
    script.valuesOnWatch = {MonitoredValueRecord::Real("温度", 21.5), MonitoredValueRecord::Text("MAIN.W", "0x1F")};
    FakeRuntime runtime(script);
    runtime.SetLetter('R');
    // The values are sent by the fake's timer after its reply to 'W', so the monitor step has to
    // serve the loop for a while to receive them.
    ASSERT_TRUE(Run(runtime, "watch monitor 1 unwatch")) << U(err);
    EXPECT_TRUE(OutHas("value: 温度 = 21.500000\nvalue: MAIN.W = 0x1F\n")) << U(out);
}

}  // namespace
}  // namespace plc
