// The online commands with a scripted client: every command row through
// reply, no reply, a refused letter and a right, wrong or missing state;
// going online to local and remote targets; single step, clear all,
// monitoring refresh, compile and download through the real project
// document. The real launcher with a script standing in for Tarvo: a
// runtime that ends later is collected, other children are left alone.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <map>

#include "link/ICommClient.h"
#include "platform/EventLoop.h"
#include "support/FakeDocumentServices.h"
#include "support/RecordingMessageBoxService.h"
#include "support/RecordingOutputPane.h"
#include "support/TempFolder.h"
#include "support/TestScope.h"
#include "workbench/OnlineCommands.h"
#include "workbench/ServiceContext.h"
#include "workbench/commands/CommandIds.h"
#include "workspace/WkspTreeDoc.h"

namespace plc::test {
namespace {

// Answers each letter and state request as scripted; every call recorded.
class ScriptedClient : public ICommClient {
public:
    std::map<char, int> letterReply;  // missing: 1
    std::deque<int> states;           // missing: -2
    std::vector<std::string> calls;
    int connectResult = 1, stepResult = 1, clearResult = 1, projectResult = 1;
    std::function<void()> duringWait;  // runs inside the next letter's wait

    // The scripted int becomes a bool here, so 0 is a failed connection and any other value a
    // success.
    bool Connect(const std::string& address) override {
        calls.push_back("Connect " + address);
        return connectResult;
    }
    bool Disconnect() override {
        calls.push_back("Disconnect");
        return true;
    }
    int SendCommand(char letter) override {
        calls.push_back(std::string("Send ") + letter);
        // The hook is emptied before it is called. A command sent from inside it would otherwise
        // run the same hook again, without end. The letter is already recorded by then, so calls
        // keeps the true order.
        if (duringWait) std::exchange(duringWait, {})();
        auto it = letterReply.find(letter);
        return it == letterReply.end() ? 1 : it->second;
    }
    int SingleStep(const std::string& pou) override {
        calls.push_back("Step " + pou);
        return stepResult;
    }
    int SetBreakpoint(const int32_t*, bool) override { return 1; }
    int ClearAllBreakpoints() override {
        calls.push_back("ClearAll");
        return clearResult;
    }
    int SendFile(const std::string&, const std::string&) override { return 1; }
    int QueryProject(const std::string& name) override {
        calls.push_back("Query " + name);
        return projectResult;
    }
    // Each request uses up one scripted state, so a test must supply one per expected question.
    // Once they run out the answer is -2, which the commands treat as having no state.
    int GetTargetState() override {
        calls.push_back("State");
        if (states.empty()) return -2;
        int s = states.front();
        states.pop_front();
        return s;
    }
};

class Watch : public IWatchList {
public:
    std::vector<std::string> calls;
    void Show() override { calls.push_back("Show"); }
    void Hide() override { calls.push_back("Hide"); }
    void Empty() override { calls.push_back("Empty"); }
    void Refresh() override { calls.push_back("Refresh"); }
};

class Launcher : public ILocalTargetLauncher {
public:
    bool present = false, launchResult = true;
    std::vector<std::string> launched;
    bool IsPresent() override { return present; }
    bool Launch(const std::string& dir) override {
        launched.push_back(dir);
        return launchResult;
    }
};

class Documents : public FakeDocumentServices {
public:
    // Each pair is (online, refresh) in the order of the calls, so tests can compare both the
    // values and the number of broadcasts.
    std::vector<std::pair<bool, bool>> broadcasts;
    void BroadcastOnlineState(bool online, bool refresh) override { broadcasts.emplace_back(online, refresh); }
};

class OnlineCommandsTest : public ::testing::Test {
protected:
    OnlineCommandsTest() : context(loop), commands(Seams()) {}
    // Hands out addresses of members and lambdas that capture this. The lambdas read the members
    // when called, so a test may still change targetName, activePou or documentsClear after the
    // commands are built.
    OnlineSeams Seams() {
        OnlineSeams s;
        s.context = &context;
        s.client = &client;
        s.output = &pane;
        s.boxes = &boxes;
        s.documents = &documents;
        s.watch = &watch;
        s.launcher = &launcher;
        s.programDir = "/opt/pelago";
        s.readTargetName = [this] { return targetName; };
        s.hostName = [this] { return hostName; };
        s.activePouName = [this] { return activePou; };
        s.clearDocumentBreakpoints = [this] { return documentsClear; };
        s.showProgramPosition = [this](const int32_t* p) { positions.push_back({p[0], p[1], p[2]}); };
        return s;
    }
    // Sets the flags directly instead of dispatching kStartOnline, so the recorded calls and the
    // output pane are still empty when the command under test begins.
    void Online() {
        context.m_nOnline = 1;
        context.m_nRunState = 0;
    }

    PollEventLoop loop;
    CServiceContext context;
    ScriptedClient client;
    RecordingOutputPane pane;
    RecordingMessageBoxService boxes;
    Documents documents;
    Watch watch;
    Launcher launcher;
    std::optional<std::string> targetName = "localhost";
    std::string hostName = "bench";
    std::string activePou;
    bool documentsClear = true;
    std::vector<std::array<int32_t, 3>> positions;
    // Must stay the last member. Members are built in the order of declaration, and the
    // constructor passes Seams() addresses of the ones above; being last, it is also destroyed
    // before them.
    COnlineCommands commands;
};

// ---- The command rows ----

struct RowCase {
    const char* what;
    int id;
    char letter;
    int reply;                 // 1 a reply (a refused letter also counts), 0 none
    std::vector<int> states;   // the state letters answered in turn
    std::string line;          // tab 2
    // The flags expected afterwards. In the rows below run is 0 stopped, 1 running or 2 paused,
    // and debug is 1 once debugging has started.
    int online, run, debug, monitoring;
    std::vector<std::string> watchCalls;
    std::vector<std::pair<bool, bool>> broadcasts;
    // Whether a state question must follow the letter. Starting, running, pausing and monitoring
    // skip it when the letter got no reply; the three stopping commands ask even then.
    bool asksState;
};

class CommandRowTest : public OnlineCommandsTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(CommandRowTest, LineFlagsWatchAndBroadcasts) {
    const RowCase& c = GetParam();
    Online();
    // The two stopping commands begin with a running target. Stop has to bring the flag to 0 on
    // its own, and stopping the monitoring has to leave it at 1.
    context.m_nRunState = c.id == cmd::kStopMonitoring || c.id == cmd::kStop ? 1 : 0;
    if (c.id == cmd::kStopDebugging) context.m_nDebugState = 2;
    if (c.id == cmd::kStopMonitoring) context.m_nMonitoring = 1;
    client.letterReply[c.letter] = c.reply;
    // An empty list leaves the client without a state, so the question is answered with -2.
    client.states.assign(c.states.begin(), c.states.end());
    EXPECT_TRUE(commands.Dispatch(c.id));
    EXPECT_EQ(pane.Tab(2), c.line) << c.what;
    EXPECT_EQ(pane.shown, 2) << c.what;
    EXPECT_EQ(context.m_nOnline, c.online) << c.what;
    EXPECT_EQ(context.m_nRunState, c.run) << c.what;
    EXPECT_EQ(context.m_nDebugState, c.debug) << c.what;
    EXPECT_EQ(context.m_nMonitoring, c.monitoring) << c.what;
    EXPECT_EQ(watch.calls, c.watchCalls) << c.what;
    EXPECT_EQ(documents.broadcasts, c.broadcasts) << c.what;
    // The whole call list is compared, so an extra letter, a second state question or a Disconnect
    // would fail the row.
    std::vector<std::string> expected = {std::string("Send ") + c.letter};
    if (c.asksState) expected.push_back("State");
    EXPECT_EQ(client.calls, expected) << c.what;  // the channel stays open on every row
    // The guard has to be released on the failing paths too, or later commands would be ignored.
    EXPECT_EQ(commands.Guard(), 0) << c.what;
}

// Entering and leaving debugging or monitoring are both sent with refresh false; only the timer
// test below expects a broadcast with refresh true.
const std::pair<bool, bool> kEnter{true, false}, kLeave{false, false};

// For the stopping commands the line and the flags are decided separately. Stop debugging without
// a reply but with state 'O' reports failure, yet debugging ends and the target stays online. With
// no state or a wrong one it also goes offline, and the watch is hidden instead of emptied. Stop
// monitoring is milder: it ends monitoring and stays online whatever the state is.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandRowTest,
    ::testing::Values(
        RowCase{"debug ok", cmd::kStartDebugging, 'D', 1, {'D'}, "开始调试成功！\n", 1, 0, 1, 0, {}, {kEnter}, true},
        RowCase{"debug no reply", cmd::kStartDebugging, 'D', 0, {}, "开始调试失败！\n", 1, 0, 0, 0, {}, {}, false},
        RowCase{"debug wrong", cmd::kStartDebugging, 'D', 1, {'C'}, "开始调试失败！\n", 1, 0, 0, 0, {}, {}, true},
        RowCase{"debug no state", cmd::kStartDebugging, 'D', 1, {}, "开始调试失败！\n", 1, 0, 0, 0, {}, {}, true},
        RowCase{"stop debug ok", cmd::kStopDebugging, 'S', 1, {'O'}, "停止调试成功！\n", 1, 0, 0, 0, {"Empty"}, {kLeave}, true},
        RowCase{"stop debug no reply, right state", cmd::kStopDebugging, 'S', 0, {'O'}, "停止调试失败！\n", 1, 0, 0, 0,
                {"Empty"}, {kLeave}, true},
        RowCase{"stop debug no reply, no state", cmd::kStopDebugging, 'S', 0, {}, "停止调试失败！\n停止在线！\n", 0, 0, 0,
                0, {"Hide"}, {kLeave}, true},
        RowCase{"stop debug wrong", cmd::kStopDebugging, 'S', 1, {'C'}, "停止调试失败！\n停止在线！\n", 0, 0, 0, 0,
                {"Hide"}, {kLeave}, true},
        RowCase{"run ok", cmd::kRun, 'R', 1, {'R'}, "开始在线运行成功！\n", 1, 1, 0, 0, {}, {}, true},
        RowCase{"run no reply", cmd::kRun, 'R', 0, {}, "开始在线运行失败！\n", 1, 0, 0, 0, {}, {}, false},
        RowCase{"run refused", cmd::kRun, 'R', 1, {'C'}, "开始在线运行失败！\n", 1, 0, 0, 0, {}, {}, true},
        RowCase{"pause ok", cmd::kPause, 'P', 1, {'P'}, "暂停在线运行成功！\n", 1, 2, 0, 0, {}, {}, true},
        RowCase{"pause wrong", cmd::kPause, 'P', 1, {'R'}, "暂停在线运行失败！\n", 1, 0, 0, 0, {}, {}, true},
        RowCase{"stop ok", cmd::kStop, 'T', 1, {'O'}, "停止在线运行成功！\n", 1, 0, 0, 0, {}, {}, true},
        RowCase{"stop no reply, right state", cmd::kStop, 'T', 0, {'O'}, "停止在线运行失败！\n", 1, 0, 0, 0, {}, {}, true},
        RowCase{"stop wrong", cmd::kStop, 'T', 1, {'R'}, "停止在线运行失败！\n停止在线！\n", 0, 0, 0, 0, {"Hide"},
                {kLeave}, true},
        RowCase{"monitor ok", cmd::kOnlineMonitoring, 'W', 1, {'W'}, "发送在线监视命令成功！\n", 1, 0, 0, 1, {}, {kEnter},
                true},
        RowCase{"monitor no reply", cmd::kOnlineMonitoring, 'W', 0, {}, "发送在线监视命令失败！\n", 1, 0, 0, 0, {}, {},
                false},
        RowCase{"monitor wrong", cmd::kOnlineMonitoring, 'W', 1, {'C'}, "开始在线监视命令失败！\n", 1, 0, 0, 0, {}, {},
                true},
        RowCase{"stop monitor ok", cmd::kStopMonitoring, 'A', 1, {'R'}, "关闭在线监视成功！\n", 1, 1, 0, 0, {"Empty"},
                {kLeave}, true},
        RowCase{"stop monitor no reply", cmd::kStopMonitoring, 'A', 0, {}, "关闭在线监视失败！\n", 1, 1, 0, 0, {"Empty"},
                {kLeave}, true},
        RowCase{"stop monitor wrong", cmd::kStopMonitoring, 'A', 1, {'C'}, "关闭在线监视失败！\n", 1, 1, 0, 0, {"Empty"},
                {kLeave}, true}));

TEST_F(OnlineCommandsTest, ShutDownClosesTheChannelAndKeepsTheWatch) {
    Online();
    context.m_nMonitoring = 1;
    commands.Dispatch(cmd::kShutDownRuntime);
    EXPECT_EQ(pane.Tab(2), "发送关闭运行目标机命令成功！\n");
    EXPECT_EQ(client.calls, (std::vector<std::string>{"Send H", "Disconnect"}));
    // Neither flag is set below zero here, so a sum of 0 means that both were cleared.
    EXPECT_EQ(context.m_nOnline + context.m_nMonitoring, 0);
    EXPECT_TRUE(watch.calls.empty());
    // The target is already offline at this point and the letter is still sent. The pane keeps the
    // first line, which is why only the end of its text is compared.
    client.letterReply['H'] = 0;
    commands.Dispatch(cmd::kShutDownRuntime);
    EXPECT_TRUE(pane.Tab(2).ends_with("发送关闭运行目标机命令失败！\n"));
}

TEST_F(OnlineCommandsTest, CloseOnlineGoesOfflineWhetherOrNotAnswered) {
    // The reply changes only the text: without one a failure line comes first. Going offline,
    // clearing the run state and the downloaded flag, and disconnecting happen either way.
    for (int reply : {1, 0}) {
        Online();
        context.m_nRunState = 1;
        client.calls.clear();
        client.letterReply['C'] = reply;
        commands.Dispatch(cmd::kCloseOnline);
        EXPECT_EQ(context.m_nOnline, 0);
        EXPECT_EQ(context.m_nRunState, 0);
        EXPECT_EQ(commands.Downloaded(), 0);
        EXPECT_EQ(client.calls, (std::vector<std::string>{"Send C", "Disconnect"}));
        EXPECT_TRUE(pane.Tab(2).ends_with(reply ? "停止在线！\n" : "发送控制命令失败！\n停止在线！\n"));
    }
    EXPECT_EQ(boxes.asked.size(), 0u);
    Online();
    // Debugging and monitoring each block closing with their own message, and the target stays
    // online. The debug flag is reset before monitoring is set, so the second box can only come
    // from monitoring.
    context.m_nDebugState = 1;
    commands.Dispatch(cmd::kCloseOnline);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "运行目标机处于调试状态,请先停止调试！");
    EXPECT_EQ(context.m_nOnline, 1);
    context.m_nDebugState = 0;
    context.m_nMonitoring = 1;
    commands.Dispatch(cmd::kCloseOnline);
    EXPECT_EQ(boxes.asked.back().text, "系统处于在线监视状态,请先停止在线监视！");
}

// A step takes the debug state from 2, halted, to 1 while the program moves on, and the next stop
// position brings it back to 2. When the step fails nothing has moved, so the state must return to
// 2 at once.
TEST_F(OnlineCommandsTest, SingleStepAndItsFailureRestoringTheDebugState) {
    Online();
    context.m_nDebugState = 2;
    activePou = "Heater";
    commands.Dispatch(cmd::kSingleStep);
    EXPECT_EQ(client.calls.back(), "Step Heater");
    EXPECT_EQ(pane.Tab(2), "单步执行成功！\n");
    EXPECT_EQ(context.m_nDebugState, 1);
    EXPECT_EQ(documents.broadcasts, (std::vector<std::pair<bool, bool>>{kEnter}));
    // The position hook reads three values through the pointer, so an array passed to
    // OnDebugNotify needs at least three elements.
    const int32_t stop[3] = {12, 3, 6};
    commands.OnDebugNotify(stop);
    EXPECT_EQ(context.m_nDebugState, 2);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0][0], 12);

    // Starts from the halted state left by the notification above, so the 2 expected at the end is
    // the restored value.
    activePou.clear();
    client.stepResult = 0;
    commands.Dispatch(cmd::kSingleStep);
    EXPECT_EQ(client.calls.back(), "Step ");  // no active editor: an empty name
    EXPECT_TRUE(pane.Tab(2).ends_with("单步执行失败！\n"));
    EXPECT_EQ(context.m_nDebugState, 2);
    EXPECT_EQ(commands.Guard(), 0);
}

// The notification arrives inside the wait for the letter, before the state 'D' is read. It sets
// the debug state to 2, and the success that follows must not overwrite this with 1, or the halted
// run would be shown as still moving.
TEST_F(OnlineCommandsTest, AStopPositionDuringTheStartOfDebuggingLeavesTheRunHalted) {
    Online();
    const int32_t stop[3] = {4, 3, 6};
    // The run halts at a breakpoint before the runtime's state has confirmed the start.
    client.duringWait = [&] { commands.OnDebugNotify(stop); };
    client.states = {'D'};
    commands.Dispatch(cmd::kStartDebugging);
    EXPECT_EQ(pane.Tab(2), "开始调试成功！\n");
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(context.m_nDebugState, 2);
    // Without a stop the start leaves it debugging.
    context.m_nDebugState = 0;
    // The hook was used up by the first start, so this one runs without a stop.
    client.states = {'D'};
    commands.Dispatch(cmd::kStartDebugging);
    EXPECT_EQ(context.m_nDebugState, 1);
}

// Success needs both halves: the runtime must answer and the documents must clear their own marks.
// A reply of 1 with documentsClear false still reports failure.
TEST_F(OnlineCommandsTest, ClearAllBreakpoints) {
    struct Case {
        int reply;
        bool documents;
        const char* line;
    } cases[] = {{1, true, "取消所有断点成功！\n"}, {1, false, "取消所有断点失败！\n"}, {0, true, "取消所有断点失败！\n"}};
    for (const Case& c : cases) {
        // Emptied for each case so that the pane holds just the one line to compare.
        pane.ClearAll();
        client.clearResult = c.reply;
        documentsClear = c.documents;
        commands.Dispatch(cmd::kClearAllBreakpoints);
        EXPECT_EQ(pane.Tab(2), c.line);
        EXPECT_EQ(commands.Guard(), 0);
    }
    client.letterReply['R'] = 1;
    client.states = {'R'};
    commands.Dispatch(cmd::kRun);  // every command works again afterwards
    EXPECT_EQ(context.m_nRunState, 1);
}

// The hook dispatches Pause while Run is waiting for its reply. The guard held by Run drops it
// entirely: there is no "Send P", no extra state question and no line in the pane.
TEST_F(OnlineCommandsTest, SecondCommandDuringAWaitDoesNothing) {
    Online();
    client.states = {'R'};
    client.duringWait = [this] { commands.Dispatch(cmd::kPause); };
    commands.Dispatch(cmd::kRun);
    EXPECT_EQ(client.calls, (std::vector<std::string>{"Send R", "State"}));
    EXPECT_EQ(pane.Tab(2), "开始在线运行成功！\n");
    EXPECT_EQ(commands.Guard(), 0);
}

// The first tick comes with monitoring at 0 and must do nothing. The second refreshes the watch
// once and tells the documents to refresh as well, hence the pair (true, true).
TEST_F(OnlineCommandsTest, TimerRefreshesOnlyWhileMonitoring) {
    commands.OnTimer();
    EXPECT_TRUE(watch.calls.empty());
    context.m_nMonitoring = 1;
    commands.OnTimer();
    EXPECT_EQ(watch.calls, (std::vector<std::string>{"Refresh"}));
    EXPECT_EQ(documents.broadcasts, (std::vector<std::pair<bool, bool>>{{true, true}}));
}

// ---- Going online ----

struct TargetCase {
    // Each case gives a configured name, what the launcher answers, and the address that must
    // result. The box field tells whether the message about the missing runtime is expected.
    const char* what;
    std::optional<std::string> name;
    bool present, launchResult;
    std::string connect;  // empty: no connect
    int launches;
    bool box;
};

class TargetTest : public OnlineCommandsTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetTest, AddressAndLocalStart) {
    const TargetCase& c = GetParam();
    targetName = c.name;
    launcher.present = c.present;
    launcher.launchResult = c.launchResult;
    // One stopped state is enough to finish going online, because the letter and the project
    // question succeed by default.
    client.states = {'C'};
    commands.Dispatch(cmd::kStartOnline);
    EXPECT_EQ(static_cast<int>(launcher.launched.size()), c.launches) << c.what;
    if (c.launches) {
        EXPECT_EQ(launcher.launched[0], "/opt/pelago");
    }
    // An unusable name must be rejected before the client is touched, so not even a Connect may be
    // recorded.
    if (c.connect.empty()) {
        EXPECT_TRUE(client.calls.empty()) << c.what;
        EXPECT_EQ(pane.Tab(2), "\n不能连接到运行目标机！\n") << c.what;
        EXPECT_EQ(context.m_nOnline, 0);
    } else {
        ASSERT_FALSE(client.calls.empty()) << c.what;
        EXPECT_EQ(client.calls[0], "Connect " + c.connect) << c.what;
        EXPECT_EQ(context.m_nOnline, 1) << c.what;
    }
    // A failed launch shows the box but does not end the command. The "failed spawn" case still
    // connects and goes online, since the user may have started the runtime by hand, as the
    // message suggests.
    EXPECT_EQ(!boxes.asked.empty(), c.box) << c.what;
    if (c.box) {
        EXPECT_EQ(boxes.asked[0].text, "找不到目标机Tarvo.exe，请确认是否正确安装! 或手工启动目标机");
        EXPECT_EQ(boxes.asked[0].title, "PELAGO");
    }
    EXPECT_EQ(commands.Busy(), 0);
    EXPECT_EQ(commands.Guard(), 0);
}

// Names are trimmed and put in upper case, and port 3210 is added: "plc1" becomes PLC1:3210. Names
// for this machine, including its own host name in another case, become 127.0.0.1. A launch
// happens only for such a local name, and only when no runtime is present.
INSTANTIATE_TEST_SUITE_P(
    Targets, TargetTest,
    ::testing::Values(TargetCase{"localhost with a blank", "localhost ", false, true, "127.0.0.1:3210", 1, false},
                      TargetCase{"loopback", " 127.0.0.1", true, true, "127.0.0.1:3210", 0, false},
                      TargetCase{"remote", "plc1", false, true, "PLC1:3210", 0, false},
                      TargetCase{"own host in lower case", "bench", false, true, "127.0.0.1:3210", 1, false},
                      TargetCase{"presence found", "LOCALHOST", true, true, "127.0.0.1:3210", 0, false},
                      TargetCase{"failed spawn", "localhost", false, false, "127.0.0.1:3210", 1, true},
                      TargetCase{"blank", "   ", false, true, "", 0, false},
                      TargetCase{"unset", std::nullopt, false, true, "", 0, false},
                      TargetCase{"too long", std::string(256, 'a'), false, true, "", 0, false}));

// Without the rule for an empty host name, two empty texts would compare equal and count as local.
// The target name arrives in upper case while the host name comes as it is, so the comparison has
// to ignore case.
TEST_F(OnlineCommandsTest, EmptyHostNameNeverMakesATargetLocal) {
    EXPECT_FALSE(IsLocalTarget("", ""));
    EXPECT_FALSE(IsLocalTarget("PLC1", ""));
    EXPECT_TRUE(IsLocalTarget("BENCH", "bench"));
    EXPECT_EQ(NormalizeTargetName("  plc-1 "), "PLC-1");
}

struct OnlineCase {
    const char* what;
    bool connects;
    int oReply;
    std::vector<int> states;
    // The answer to the project question: 1 when the runtime has the project, -3 when it is not
    // downloaded, -2 when there is no answer.
    int project;
    std::string line;
    int online, run, downloaded;
    std::vector<std::string> calls;
    bool box;
};

class GoingOnlineTest : public OnlineCommandsTest, public ::testing::WithParamInterface<OnlineCase> {};

TEST_P(GoingOnlineTest, Steps) {
    const OnlineCase& c = GetParam();
    // A remote name keeps the launcher out of these cases, so the steps begin with Connect.
    targetName = "plc1";
    client.connectResult = c.connects;
    client.letterReply['O'] = c.oReply;
    client.states.assign(c.states.begin(), c.states.end());
    client.projectResult = c.project;
    commands.Dispatch(cmd::kStartOnline);
    EXPECT_EQ(pane.Tab(2), c.line) << c.what;
    EXPECT_EQ(context.m_nOnline, c.online) << c.what;
    EXPECT_EQ(context.m_nRunState, c.run) << c.what;
    EXPECT_EQ(commands.Downloaded(), c.downloaded) << c.what;
    EXPECT_EQ(client.calls, c.calls) << c.what;
    EXPECT_EQ(!boxes.asked.empty(), c.box) << c.what;
    if (c.box) {
        EXPECT_EQ(boxes.asked[0].text, "工程没有下载，请下载工程！");
    }
    // The watch appears only once the target is really online; a failed attempt must leave it
    // untouched.
    EXPECT_EQ(watch.calls, c.online ? std::vector<std::string>{"Show"} : std::vector<std::string>{}) << c.what;
    EXPECT_EQ(commands.Busy(), 0);
    EXPECT_EQ(commands.Guard(), 0);
}

// The name after "Query" is empty because these seams carry no project.
const std::vector<std::string> kFull = {"Connect PLC1:3210", "Send O", "State", "Query "};

// Once Connect has succeeded, every step that fails must close the channel again with Disconnect;
// a failed Connect has nothing to close. The states 'C', 'R' and 'P' set the run state to 0, 1 and
// 2, while 'D' and 'W' are turned down. A project that is not downloaded does not prevent going
// online: it shows the box and leaves the downloaded flag at 0.
INSTANTIATE_TEST_SUITE_P(
    Online, GoingOnlineTest,
    ::testing::Values(
        OnlineCase{"present, stopped", true, 1, {'C'}, 1, "开始在线中...\n", 1, 0, 1, kFull, false},
        OnlineCase{"present, running", true, 1, {'R'}, 1, "开始在线中...\n", 1, 1, 1, kFull, false},
        OnlineCase{"paused", true, 1, {'P'}, 1, "开始在线中...\n", 1, 2, 1, kFull, false},
        OnlineCase{"not downloaded", true, 1, {'C'}, -3, "开始在线中...\n", 1, 0, 0, kFull, true},
        OnlineCase{"no answer to the question", true, 1, {'C'}, -2, "获得目标工程是否存在失败!\n", 0, 0, 0,
                   {"Connect PLC1:3210", "Send O", "State", "Query ", "Disconnect"}, false},
        OnlineCase{"no connection", false, 1, {}, 1, "\n不能连接到运行目标机！\n", 0, 0, 0, {"Connect PLC1:3210"}, false},
        OnlineCase{"O not answered", true, 0, {}, 1, "发送控制命令！\n", 0, 0, 0,
                   {"Connect PLC1:3210", "Send O", "Disconnect"}, false},
        OnlineCase{"debugging runtime", true, 1, {'D'}, 1, "无法获得目标状态！\n", 0, 0, 0,
                   {"Connect PLC1:3210", "Send O", "State", "Disconnect"}, false},
        OnlineCase{"monitoring runtime", true, 1, {'W'}, 1, "无法获得目标状态！\n", 0, 0, 0,
                   {"Connect PLC1:3210", "Send O", "State", "Disconnect"}, false},
        OnlineCase{"no state", true, 1, {}, 1, "无法获得目标状态！\n", 0, 0, 0,
                   {"Connect PLC1:3210", "Send O", "State", "Disconnect"}, false}));

// The three answers run in this order on purpose. The flag is 1 before the last one, so the final
// 0 shows that losing the answer resets it along with going offline.
TEST_F(OnlineCommandsTest, ProjectOpenedWhileOnlineAsksTheRuntime) {
    Online();
    client.projectResult = -3;
    commands.OnProjectOpened();
    EXPECT_EQ(commands.Downloaded(), 0);
    EXPECT_EQ(pane.Tab(2), "该工程没有下载，请先下载工程!\n");
    client.projectResult = 1;
    commands.OnProjectOpened();
    EXPECT_EQ(commands.Downloaded(), 1);
    client.projectResult = -2;
    commands.OnProjectOpened();
    EXPECT_EQ(context.m_nOnline, 0);
    EXPECT_EQ(client.calls.back(), "Disconnect");
    EXPECT_EQ(commands.Downloaded(), 0);
}

// ---- Compile and download ----

// Holds every file send until released.
class GatedClient : public ScriptedClient {
public:
    int SendFile(const std::string& path, const std::string&) override {
        std::unique_lock<std::mutex> lock(mutex);
        // The path is recorded before blocking, and the notification wakes WaitForSends. A test
        // can thus know that the worker is in the middle of a send.
        sent.push_back(path);
        changed.notify_all();
        // Waiting gives up the mutex, so the test thread can enter Release. The gate then stays
        // open and later sends pass straight through.
        changed.wait(lock, [this] { return open; });
        return 1;
    }
    void WaitForSends(size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return sent.size() >= n; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    // Shared with the worker and guarded by the mutex. The test reads it without the lock only
    // after WaitForDownload has returned.
    std::vector<std::string> sent;
    bool open = false;
};

class DownloadCommandTest : public OnlineCommandsTest {
protected:
    // Lays out a small project on disk: the default tree, a task file with the task parameter set
    // to 1, and Bin/config.o. The Bin folder has to be made first, because a file stream does not
    // create folders.
    void SetUp() override {
        project.m_strProjectDir = folder.Path().string() + "/";
        project.m_strProjectName = "Demo";
        ASSERT_TRUE(project.BuildDefaultTree());
        CProjNode* tasks = project.GetNode(project.FindNodeByName(kNoItem, kLabelTasks, NODE_TASK_FOLDER));
        tasks->m_nParam1 = 1;
        std::ofstream(project.m_strProjectDir + tasks->m_strFile) << "tasks";
        std::filesystem::create_directory(project.m_strProjectDir + "Bin");
        std::ofstream(project.m_strProjectDir + "Bin/config.o") << "config";
    }
    OnlineSeams DownloadSeams() {
        OnlineSeams s = Seams();
        s.client = &gated;
        s.project = &project;
        // Stands in for the event loop: results are queued and the test runs them itself, which
        // lets it look at the state in between. The lock is needed because the worker thread posts
        // here.
        s.post = [this](std::function<void()> work) {
            std::lock_guard<std::mutex> lock(postedMutex);
            posted.push_back(std::move(work));
        };
        return s;
    }
    TempFolder folder;
    CWkspTreeDoc project{"/opt/pelago", nullptr, nullptr, nullptr};
    GatedClient gated;
    std::mutex postedMutex;
    std::vector<std::function<void()>> posted;
};

TEST_F(DownloadCommandTest, SecondDownloadWhileOneRunsDoesNothing) {
    COnlineCommands download(DownloadSeams());
    download.Dispatch(cmd::kDownload);
    EXPECT_EQ(download.Busy(), 1);  // set before the worker runs
    // Makes sure the worker is held inside its first send, so the two commands below arrive while
    // the download is certainly running.
    gated.WaitForSends(1);
    download.Dispatch(cmd::kDownload);
    download.Dispatch(cmd::kCompile);  // busy: nothing compiles either
    // Has to come before WaitForDownload, which would otherwise wait forever for a worker stuck at
    // the gate.
    gated.Release();
    download.WaitForDownload();
    EXPECT_EQ(gated.sent.size(), 3u);  // task file, IO-tag file, config.o: once each
    EXPECT_EQ(download.Busy(), 1);     // until the result is back on this thread
    // A single result shows that the ignored second download did not post one of its own.
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    EXPECT_EQ(download.Busy(), 0);
    EXPECT_EQ(download.Downloaded(), 1);
    EXPECT_TRUE(pane.Tab(2).ends_with("Bin\\config.o  ......  OK\n下载成功！\n"));
}

// The gate is never opened here, so if any file were sent WaitForDownload would not return. The
// flag starts at 1 to show that a download refused for want of a task does not clear it.
TEST_F(DownloadCommandTest, NoTaskLeavesDownloadedAsItWas) {
    project.GetNode(project.FindNodeByName(kNoItem, kLabelTasks, NODE_TASK_FOLDER))->m_nParam1 = 0;
    // Declared before the commands, which hold its address, so that it outlives them.
    std::atomic<int> downloaded{1};
    OnlineSeams s = DownloadSeams();
    s.downloaded = &downloaded;
    COnlineCommands download(s);
    download.Dispatch(cmd::kDownload);
    download.WaitForDownload();
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    EXPECT_EQ(downloaded.load(), 1);
    EXPECT_EQ(download.Busy(), 0);
    EXPECT_EQ(boxes.asked.size(), 1u);
}

// ---- The real launcher ----

// The state letter of /proc/<pid>/stat ('Z' for a defunct process); 0 when
// there is no such process.
char ProcessState(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // The command name stands in parentheses and may itself contain blanks or parentheses, so the
    // search runs from the end. In "42 (Tarvo) Z 1" the last ')' is at index 9 and the state
    // letter two further on, at 11.
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// A "Tarvo" script in its own program folder that runs until the test
// creates the folder's "end" file; the launcher waits for no answer.
class LocalTargetLauncherTest : public ::testing::Test {
protected:
    LocalTargetLauncherTest() : launcher(0) {
        std::ofstream script(Dir() + "/Tarvo");
        script << "#!/bin/sh\nwhile [ ! -e '" << Dir() << "/end' ]; do sleep 0.02; done\n";
        // Closing writes the text out and drops the write handle; Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        std::filesystem::permissions(Dir() + "/Tarvo", std::filesystem::perms::owner_all);
    }
    // The end file lets the scripts finish, and any still listed are killed and collected. This
    // must happen while the folder exists: a script whose folder is gone never sees the end file
    // and would loop on.
    ~LocalTargetLauncherTest() override {
        EndRuntimes();
        for (int pid : launcher.Running()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    std::string Dir() const { return scope.Root().string(); }
    // All running scripts watch the same file, so this ends every one of them, within about one
    // poll of 0.02 seconds.
    void EndRuntimes() { std::ofstream(Dir() + "/end").put('\n'); }
    // Starts the script and lets it end: it is then defunct until collected.
    int LaunchAndEnd() {
        // An end file left from an earlier launch would make the new script finish at once.
        std::filesystem::remove(Dir() + "/end");
        if (!launcher.Launch(Dir())) return 0;
        const int pid = launcher.LastChild();
        EndRuntimes();
        // A defunct process keeps its pid until it is collected, so the pid returned here cannot
        // be given to another process in the meantime. The result 0 means the launch or the wait
        // failed.
        return WaitUntil([&] { return ProcessState(pid) == 'Z'; }) ? pid : 0;
    }

    TempRuntimeScope scope;  // its own presence folder: no runtime is found
    CLocalTargetLauncher launcher;
};

TEST_F(LocalTargetLauncherTest, RuntimeThatEndsLaterIsCollected) {
    // Only the launcher is set, so the timer has to manage without a context, client or watch.
    OnlineSeams seams;
    seams.launcher = &launcher;
    COnlineCommands commands(seams);
    struct Case {
        const char* where;
        std::function<void()> collect;
    };
    // Three separate occasions on which an ended runtime must be collected. The third starts
    // another runtime that keeps running, so the check below counts only the old pid instead of
    // expecting an empty list.
    const Case cases[] = {
        {"the frame's timer", [&] { commands.OnTimer(); }},
        {"the presence question", [&] { EXPECT_FALSE(launcher.IsPresent()); }},
        {"the next start", [&] {
             std::filesystem::remove(Dir() + "/end");
             ASSERT_TRUE(launcher.Launch(Dir()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const int pid = LaunchAndEnd();
        ASSERT_GT(pid, 0) << "the stand-in did not start or end";
        c.collect();
        // State 0 means the process entry is gone; a runtime that ended without being collected
        // would still show 'Z'.
        EXPECT_EQ(ProcessState(pid), 0) << "still " << ProcessState(pid);
        errno = 0;
        // A second opinion from the system: ECHILD says this pid is no longer a child of the test.
        // Clearing errno first makes sure the value comes from this call.
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
        EXPECT_EQ(std::count(launcher.Running().begin(), launcher.Running().end(), pid), 0);
        // Ends the runtime started by the third case and waits until the list is empty, so that
        // each case begins without leftovers.
        EndRuntimes();
        ASSERT_TRUE(WaitUntil([&] {
            launcher.ReapEnded();
            return launcher.Running().empty();
        })) << "a started runtime was not collected";
    }
}

TEST_F(LocalTargetLauncherTest, RunningRuntimeIsKept) {
    ASSERT_TRUE(launcher.Launch(Dir()));
    const int pid = launcher.LastChild();
    ASSERT_GT(pid, 0);
    // Gives the script several polls of its end file, so a runtime that stopped by itself would be
    // noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    launcher.ReapEnded();
    // A live child alone does not count as present: the question is answered from the presence
    // folder, which is empty here. Asking must not drop the child from the list either.
    EXPECT_FALSE(launcher.IsPresent());
    EXPECT_EQ(launcher.Running(), std::vector<int>{pid});
    EXPECT_NE(ProcessState(pid), 'Z');
    EXPECT_NE(ProcessState(pid), 0);
}

// The launcher may wait only for pids it started. Waiting for any child would also take the exit
// code 7 of the other process, and its owner could no longer read it.
TEST_F(LocalTargetLauncherTest, OtherChildrenAreLeftToTheirOwner) {
    ChildProcess other;
    ASSERT_TRUE(other.Spawn({"/bin/sh", "-c", "exit 7"}));
    // Both children must be defunct before ReapEnded runs; otherwise the other one would be left
    // alone merely because it had not ended yet.
    ASSERT_TRUE(WaitUntil([&] { return ProcessState(other.Pid()) == 'Z'; }));
    const int pid = LaunchAndEnd();
    ASSERT_GT(pid, 0);
    launcher.ReapEnded();
    EXPECT_EQ(ProcessState(pid), 0);
    EXPECT_EQ(ProcessState(other.Pid()), 'Z') << "the launcher collected a child not its own";
    EXPECT_EQ(other.WaitExit(1000), 7);
}

TEST_F(LocalTargetLauncherTest, RuntimeCollectedElsewhereIsForgotten) {
    const int pid = LaunchAndEnd();
    ASSERT_GT(pid, 0);
    // The test collects the child itself, so the launcher's own wait finds nothing. It must then
    // forget the pid, or the entry would stay in its list for good.
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    launcher.ReapEnded();
    EXPECT_TRUE(launcher.Running().empty());
}

}  // namespace
}  // namespace plc::test
