// What goes to the development system while it debugs or monitors: the
// values and stop position of a program at a breakpoint or single step, sent
// straight from its task's thread, and the values queued after the cycles.

#include <functional>
#include <thread>

#include "TargetControllerFixture.h"
#include "support/TestScope.h"

namespace plc::test {
namespace {

MonitoredValueRecord Var(const std::string& name, int32_t value) {
    return MonitoredValueRecord::Integer(name, value);
}

std::vector<uint8_t> PositionBytes(const SourcePosition& p) {
    auto b = p.Encode();
    return {b.begin(), b.end()};
}

// A request of the runtime that the development system holds until the test
// lets it go; it keeps the channel busy meanwhile.
class HeldChannel {
public:
    HeldChannel(CRuntimeChannel& channel, FakePeer& dev) {
        dev.SetResponder([this](const ReceivedFrame& f) {
            if (f.code == kHeldCode) m_release.Wait();
            return FakePeer::Reply(0);
        });
        const size_t before = dev.Frames().size();
        m_request = std::thread([&channel] {
            CommMessage m(kHeldCode);
            channel.Request(m);
        });
        m_started = dev.WaitForFrames(before + 1);
    }
    ~HeldChannel() { Release(); }
    bool Started() const { return m_started; }
    void Release() {
        m_release.Raise();
        if (m_request.joinable()) m_request.join();
    }
    static constexpr uint16_t kHeldCode = 77;

private:
    Signal m_release;
    std::thread m_request;
    bool m_started = false;
};

class MonitoringTest : public TargetControllerFixture {
protected:
    void SetUp() override {
        TargetControllerFixture::SetUp();
        bridge.programs = {"Main", "Aux"};
        bridge.programVariables = {{"Main", {Var("Main.x", 1)}}, {"Aux", {Var("Aux.y", 2)}}};
        bridge.globals = {Var("Level", 3)};
    }
    // Main in T1, Aux and a second Main in T2, debugging.
    void Debug() {
        WriteProject({Task("T1", {"Main"}), Task("T2", {"Aux", "Main"})});
        SelectProject();
        Announce();
        ASSERT_EQ(Command('D'), RPL_EMPTY);
        dev.WaitForFrames(3);
    }
    // The codes of the notifications that arrived since n frames.
    std::vector<uint16_t> CodesSince(size_t n) const {
        auto codes = dev.Codes();
        return {codes.begin() + static_cast<std::ptrdiff_t>(std::min(n, codes.size())), codes.end()};
    }
    // Main in T1 reaches a breakpoint on its task's thread while another
    // request holds the channel; once its hook waits for the channel,
    // whileWaiting runs. The codes that reached the development system.
    std::vector<uint16_t> BreakpointBehindBusyChannel(const std::function<void(HeldChannel&)>& whileWaiting) {
        Debug();
        bridge.SetPosition(Instance(0), SourcePosition{1, 2, 7, 12});
        const size_t before = dev.Frames().size();
        HeldChannel held(*controller->Channel(), dev);
        EXPECT_TRUE(held.Started());
        std::thread task([&] { bridge.HitBreakpoint(Instance(0)); });
        EXPECT_TRUE(WaitUntil([&] { return controller->Channel()->WaitingSenders() == 1; }));
        whileWaiting(held);
        task.join();
        held.Release();
        return CodesSince(before);
    }
    // Runs f on another thread, as a task thread calls a hook.
    template <class F>
    void OnTaskThread(F f) {
        std::thread t(f);
        t.join();
    }
};

TEST_F(MonitoringTest, StepSendsValuesThenPositionOnlyForTheStepTask) {
    Debug();
    const size_t before = dev.Frames().size();
    bridge.SetPosition(Instance(0), SourcePosition{1, 4, 7, 12});
    OnTaskThread([&] { bridge.TakeStep(Instance(0)); });
    EXPECT_TRUE(CodesSince(before).empty()) << "no step task yet";

    ASSERT_TRUE(Request(TextRequest(REQ_SINGLE_STEP, "Main")).IsEmpty());
    EXPECT_EQ(controller->StepTask(), "T1") << "Main runs in T1 and T2; the first in the list counts";
    OnTaskThread([&] {
        bridge.TakeStep(Instance(1));  // Aux in T2
        bridge.TakeStep(Instance(0));  // Main in T1
    });
    ASSERT_EQ(CodesSince(before), (std::vector<uint16_t>{NTF_PROGRAM_VALUES, NTF_STOP_POSITION}));
    auto frames = dev.Frames();
    auto values = DecodeValueRecords(frames[before].data.data(), frames[before].data.size());
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].Name(), "Main.x");
    EXPECT_EQ(values[1].Name(), "Level") << "the program's values, then the globals";
    EXPECT_EQ(frames[before + 1].data, PositionBytes(SourcePosition{1, 4, 7, 12}));
}

// Two steps 50 ms apart: the values that Main's cycles queued before its stop
// are dropped when the stop sends its own, so the last values that reach the
// development system are the stop's, never older ones behind them.
TEST_F(MonitoringTest, AStopDropsTheProgramsQueuedValuesSoTheStopsAreTheLastReceived) {
    WriteProject({Task("T1", {"Main"}), Task("T2", {"Aux"})});
    SelectProject();
    Announce();
    ASSERT_EQ(Command('D'), RPL_EMPTY);
    ASSERT_TRUE(Request(TextRequest(REQ_SINGLE_STEP, "Main")).IsEmpty());
    bridge.SetPosition(Instance(0), SourcePosition{1, 4, 7, 12});
    for (int32_t n = 1; n <= 2; ++n) {
        bridge.programVariables["Main"] = {Var("Main.x", 2 * n - 1)};
        bridge.RunCycle(Instance(0));  // queued after a debug cycle
        bridge.RunCycle(Instance(1));  // Aux's values stay queued
        bridge.programVariables["Main"] = {Var("Main.x", 2 * n)};  // as the step leaves them
        OnTaskThread([&] { bridge.TakeStep(Instance(0)); });
        controller->SendQueue()->OnTimer();  // 50 ms: half a tick period
    }
    for (int tick = 0; tick < 12; ++tick) controller->SendQueue()->OnTimer();
    int32_t lastMain = -1;
    size_t auxValues = 0;
    for (const auto& frame : dev.Frames()) {
        if (frame.code != NTF_PROGRAM_VALUES) continue;
        const auto values = DecodeValueRecords(frame.data.data(), frame.data.size());
        if (values.empty()) continue;
        if (values[0].Name() == "Main.x") lastMain = values[0].IntegerValue();
        if (values[0].Name() == "Aux.y") ++auxValues;
    }
    EXPECT_EQ(lastMain, 4);
    EXPECT_GT(auxValues, 0u) << "another program's queued values are kept";
}

TEST_F(MonitoringTest, BreakpointSendsTheValuesAndPositionOfTheInstanceThatHalted) {
    Debug();
    // Main runs in T1 and in T2; the one in T2 halts.
    bridge.SetPosition(Instance(0), SourcePosition{1, 1, 7, 12});
    bridge.SetPosition(Instance(2), SourcePosition{1, 9, 7, 12});
    const size_t before = dev.Frames().size();
    OnTaskThread([&] { bridge.HitBreakpoint(Instance(2)); });
    ASSERT_EQ(CodesSince(before), (std::vector<uint16_t>{NTF_PROGRAM_VALUES, NTF_STOP_POSITION}));
    EXPECT_EQ(dev.Frames()[before + 1].data, PositionBytes(SourcePosition{1, 9, 7, 12}));
}

TEST_F(MonitoringTest, BreakpointWithoutPositionSendsOnlyTheValues) {
    Debug();
    const size_t before = dev.Frames().size();
    OnTaskThread([&] { bridge.HitBreakpoint(Instance(1)); });
    EXPECT_EQ(CodesSince(before), std::vector<uint16_t>{NTF_PROGRAM_VALUES});
}

TEST_F(MonitoringTest, FirstCycleQueuesEveryProgramOnceThenOnlyWhileMonitoring) {
    WriteProject({Task("T1", {"Main"}), Task("T2", {"Aux"})});
    SelectProject();
    ASSERT_EQ(Command('R'), RPL_EMPTY);
    ASSERT_EQ(Command('W'), RPL_EMPTY);
    ASSERT_EQ(Command('A'), RPL_EMPTY);
    CMsgSendQueueWnd& queue = *controller->SendQueue();
    queue.Start(500, controller->Channel());  // a running queue that is not monitoring

    // Two task threads end their first cycles together: the values of every
    // program are queued once, not once per thread.
    std::thread a([&] { bridge.RunCycle(Instance(0)); });
    std::thread b([&] { bridge.RunCycle(Instance(1)); });
    a.join();
    b.join();
    EXPECT_EQ(queue.Length(), 2u);
    EXPECT_FALSE(controller->Flags().pushAll);
    bridge.RunCycle(Instance(0));
    EXPECT_EQ(queue.Length(), 2u) << "not monitoring: nothing more";

    ASSERT_EQ(Command('W'), RPL_EMPTY);  // the queue starts empty
    bridge.RunCycle(Instance(0));
    bridge.RunCycle(Instance(1));
    bridge.RunCycle(Instance(1));
    EXPECT_EQ(queue.Length(), 3u) << "each program after its own cycles";
    for (int i = 0; i < 20; ++i) bridge.RunCycle(Instance(i % 2));
    EXPECT_EQ(queue.Length(), 10u) << "never more than ten wait";
}

TEST_F(MonitoringTest, QueuedValuesGoOutOnePerTick) {
    WriteProject({Task("T1", {"Main"})});
    SelectProject();
    Announce();
    ASSERT_TRUE(Commands("RW"));
    bridge.RunCycle(Instance(0));
    bridge.RunCycle(Instance(0));
    const size_t before = dev.Frames().size();
    controller->SendQueue()->OnTimer();
    ASSERT_EQ(CodesSince(before), std::vector<uint16_t>{NTF_PROGRAM_VALUES});
    auto frame = dev.Frames().back();
    EXPECT_EQ(DecodeValueRecords(frame.data.data(), frame.data.size()).size(), 2u);
}

TEST_F(MonitoringTest, StopClearsThePushOfEveryProgram) {
    WriteProject({Task("T1", {"Main"})});
    SelectProject();
    ASSERT_TRUE(Commands("RT"));
    EXPECT_FALSE(controller->Flags().pushAll);
}

TEST_F(MonitoringTest, BreakpointWaitsForABusyChannelInsteadOfLosingThePosition) {
    auto codes = BreakpointBehindBusyChannel([](HeldChannel& held) { held.Release(); });
    EXPECT_EQ(codes, (std::vector<uint16_t>{HeldChannel::kHeldCode, NTF_PROGRAM_VALUES, NTF_STOP_POSITION}));
}

TEST_F(MonitoringTest, StoppingTheTasksEndsTheWaitForTheChannelAtOnce) {
    // The hook's thread ends although the channel stays busy.
    auto codes = BreakpointBehindBusyChannel([&](HeldChannel&) { EXPECT_EQ(Command('S'), RPL_EMPTY); });
    EXPECT_EQ(codes, std::vector<uint16_t>{HeldChannel::kHeldCode});
}

}  // namespace
}  // namespace plc::test
