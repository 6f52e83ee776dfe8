/*
 * Runs the data link's thread against the stub library and checks how its loop answers the
 * interface, write and exit events. A test prepares tags, values or failures in the stub, creates
 * and starts the link, and then waits on the stub's call counts or the link's state, because the
 * work happens on another thread. The cache can be had only while the link is up. Failures arrive
 * as texts in the recording box sink.
 */
#include "runtime/datalink/DataLinkThread.h"

#include <gtest/gtest.h>

#include <chrono>

#include "runtime/datalink/LodexStubControl.h"
#include "runtime/RecordingBoxSink.h"
#include "support/TestScope.h"

namespace plc {
namespace {

using test::LodexStubControl;
using test::LodexStubPath;
using test::RecordingBoxSink;
using test::TempRuntimeScope;
using test::WaitUntil;

// Opens the event by name, as a party outside the link would. Without an existing event it does
// nothing, so the link must have been created first.
void SetInterfaceEvent() {
    CNamedEvent ev;
    if (ev.Open(kDataInterfaceEventName)) ev.Set();
}

// The core signals "values waiting" twice while the runtime binds.
void SignalTwice() {
    SetInterfaceEvent();
    SetInterfaceEvent();
}

// The two tags are there because a link with an empty namespace ends at once.
class DataLinkThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        stub.AddTag("Temp", 101, kTagReal, kAccessRead);
        stub.AddTag("Valve", 102, kTagBool, kAccessWrite);
    }
    bool StartLink(const std::string& variant = "Full") {
        return link.Create(sink, LodexStubPath(variant)) && link.Start();
    }
    // Waits until the loop has served a write event, so that everything the
    // loop had pending before it has been served as well.
    void Drain() {
        // The count is taken before the signal; taken after it, a write already served would be
        // missed and the wait would run out.
        uint32_t writes = stub.Calls("OnDataWrite");
        link.SignalWrite();
        ASSERT_TRUE(WaitUntil([&] { return stub.Calls("OnDataWrite") > writes; }));
    }
    // The link is declared last and so destroyed first, while the sink, the stub and the runtime
    // scope it uses still exist.
    TempRuntimeScope scope;
    LodexStubControl stub;
    std::shared_ptr<RecordingBoxSink> sink = std::make_shared<RecordingBoxSink>();
    CDataLinkThread link;
};

TEST_F(DataLinkThreadTest, OpensReadsAfterRequestAllDataAndStops) {
    DataRecord temp = test::MakeRecord(101, kTagReal);
    temp.SetReal(3.25);
    stub.QueueRead(temp);
    // The signal is raised from within the request for all data, so the read it causes comes after
    // that request.
    stub.OnRequestAll(SetInterfaceEvent);
    ASSERT_TRUE(StartLink());
    ASSERT_TRUE(WaitUntil([&] { return stub.Calls("OnDataRead") == 1; }));
    ASSERT_NE(link.GetCache(), nullptr);
    EXPECT_EQ(link.GetCache()->GetValueText("Temp"), "3.250000");
    EXPECT_TRUE(link.Stop());
    EXPECT_TRUE(link.HasEnded());
    // Stopping takes the cache away, so a caller must not hold on to the pointer across Stop.
    EXPECT_EQ(link.GetCache(), nullptr);
    EXPECT_EQ(stub.Calls("CloseProxy"), 1u);
    EXPECT_EQ(sink->Count(), 0u);
}

TEST_F(DataLinkThreadTest, TwoInterfaceSignalsGiveOneRead) {
    stub.OnRequestAll(SignalTwice);
    ASSERT_TRUE(StartLink());
    ASSERT_TRUE(WaitUntil([&] { return stub.Calls("OnDataRead") >= 1; }));
    // A second read, had one been pending, would have been served by the end of these two rounds,
    // so the count below is final.
    Drain();
    Drain();
    EXPECT_EQ(stub.Calls("OnDataRead"), 1u);
}

TEST_F(DataLinkThreadTest, SignalBeforeTheThreadRunsIsKept) {
    // The events exist from Create on; a core that signals before the thread
    // has bound is not lost.
    ASSERT_TRUE(link.Create(sink, LodexStubPath()));
    SetInterfaceEvent();
    ASSERT_TRUE(link.Start());
    ASSERT_TRUE(WaitUntil([&] { return stub.Calls("OnDataRead") == 1; }));
}

TEST_F(DataLinkThreadTest, WriteEventWritesThePendingValues) {
    ASSERT_TRUE(StartLink());
    // Start returns before the thread has bound, so the cache has to be waited for.
    ASSERT_TRUE(WaitUntil([&] { return link.GetCache() != nullptr; }));
    // SetValue only marks the value as pending; the write event makes the loop hand it to the
    // library.
    ASSERT_TRUE(link.GetCache()->SetValue("Valve", "TRUE"));
    link.SignalWrite();
    ASSERT_TRUE(WaitUntil([&] { return stub.WrittenCount() == 1; }));
    EXPECT_EQ(uint32_t{stub.Written(0).itemId}, 102u);
    EXPECT_EQ(stub.Written(0).BoolValue(), 1u);
}

TEST_F(DataLinkThreadTest, FailedOpenEndsTheThreadAndStopReturns) {
    ASSERT_TRUE(StartLink("NoSuchVariant"));
    ASSERT_TRUE(WaitUntil([&] { return link.HasEnded(); }));
    EXPECT_EQ(link.GetCache(), nullptr);
    EXPECT_EQ(sink->Texts(), std::vector<std::string>{"load library file false"});
    auto start = std::chrono::steady_clock::now();
    // The thread has already ended by itself, but the first Stop still succeeds and must not wait
    // for it; the second finds nothing to stop.
    EXPECT_TRUE(link.Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(link.Stop());  // nothing left to stop
    link.Close();
}

TEST_F(DataLinkThreadTest, EmptyNamespaceLeavesNoLink) {
    // Removes the tags SetUp added. The library itself loads, so unlike a failed load this path
    // must also close the proxy.
    stub.Reset();
    ASSERT_TRUE(StartLink());
    ASSERT_TRUE(WaitUntil([&] { return link.HasEnded(); }));
    EXPECT_EQ(link.GetCache(), nullptr);
    EXPECT_EQ(sink->Texts(), std::vector<std::string>{"name space is 0 element or error to get name space"});
    EXPECT_EQ(stub.Calls("CloseProxy"), 1u);
}

// Each failed read reports two texts. Three reads make six reports but only two boxes, as a text
// whose box is still open is not shown again. Once the boxes are closed, the fourth read adds both
// anew, which gives 4.
TEST_F(DataLinkThreadTest, ReadFailingOnEverySignalKeepsOneBoxPerText) {
    stub.Fail("OnDataRead", "no values");
    stub.OnRequestAll(SetInterfaceEvent);
    ASSERT_TRUE(StartLink());
    for (uint32_t reads = 1; reads <= 3; ++reads) {
        ASSERT_TRUE(WaitUntil([&] { return stub.Calls("OnDataRead") == reads; }));
        Drain();
        // No signal after the third round, or a fourth read would run before the boxes are counted
        // and closed.
        if (reads < 3) SetInterfaceEvent();
    }
    EXPECT_EQ(sink->Texts(), (std::vector<std::string>{"read data failure", "no values"}));
    sink->CloseAll();
    SetInterfaceEvent();
    ASSERT_TRUE(WaitUntil([&] { return stub.Calls("OnDataRead") == 4; }));
    Drain();
    EXPECT_EQ(sink->Count(), 4u);
    // The error texts the library handed out have all been given back to it.
    EXPECT_EQ(stub.OutstandingTexts(), 0u);
}

TEST_F(DataLinkThreadTest, ExitEventSetByAnotherHandleEndsTheLink) {
    ASSERT_TRUE(StartLink());
    ASSERT_TRUE(WaitUntil([&] { return link.GetCache() != nullptr; }));
    CNamedEvent exitEvent;
    ASSERT_TRUE(exitEvent.Open(kDataExitEventName));
    // The exit event alone ends the loop and drops the cache, without a call to Stop.
    exitEvent.Set();
    ASSERT_TRUE(WaitUntil([&] { return link.HasEnded(); }));
    EXPECT_EQ(link.GetCache(), nullptr);
}

TEST_F(DataLinkThreadTest, StartsOnceAndNotBeforeCreate) {
    CDataLinkThread notCreated;
    EXPECT_FALSE(notCreated.Start());
    EXPECT_FALSE(notCreated.Stop());
    ASSERT_TRUE(StartLink());
    EXPECT_FALSE(link.Start());
    // A link already started refuses a second Create, which would otherwise replace what the
    // running thread uses.
    EXPECT_FALSE(link.Create(sink, LodexStubPath()));
}

}  // namespace
}  // namespace plc
