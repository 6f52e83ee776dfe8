// The runtime's tag data cache and data link against the simulated core and
// its libLodex20.so, each in a process of its own.

#include <gtest/gtest.h>

#include "platform/NamedEvent.h"
#include "runtime/datalink/DataLinkThread.h"
#include "runtime/RecordingBoxSink.h"
#include "tools/simcore/SimCoreFixture.h"

namespace plc {
namespace {

using test::kLodexLibrary;
using test::RecordingBoxSink;
using test::WaitUntil;

// Two ways to the core: OpenCache drives a cache by hand on the test's own thread, so its results
// can be checked at once. StartLink leaves the same work to the link's thread, so tests that use
// it poll with WaitUntil.
class DataLinkWithCoreTest : public test::SimCoreFixture {
protected:
    // The steps use EXPECT because an ASSERT returns without a value, which does not compile in a
    // function that returns one. A failed step is reported, and the caller still gets a cache
    // object, not null.
    std::unique_ptr<CTagDataCache> OpenCache() {
        auto cache = std::make_unique<CTagDataCache>(kLodexLibrary, boxes);
        EXPECT_TRUE(cache->Create());
        EXPECT_TRUE(cache->LoadNameSpace());
        EXPECT_TRUE(cache->Bind());
        return cache;
    }
    bool StartLink() { return link.Create(sink, kLodexLibrary) && link.Start(); }
    // Until the loop has served a write event: whatever it had pending
    // before has been served as well.
    void Drain() {
        // The count is taken before the signal. Taken after it, the count could already include
        // the event just served, and the wait would be for another one that nobody raises.
        int writes = Served("write");
        link.SignalWrite();
        ASSERT_TRUE(WaitUntil([&] { return Served("write") > writes; }));
    }
    // The order of these members matters: boxes is built from sink, so sink comes first. The link
    // stands last and is therefore destroyed first, while both are still there.
    std::shared_ptr<RecordingBoxSink> sink = std::make_shared<RecordingBoxSink>();
    std::shared_ptr<CMessageBoxLimiter> boxes = std::make_shared<CMessageBoxLimiter>(sink);
    CDataLinkThread link;
};

TEST_F(DataLinkWithCoreTest, NamespaceComesFromTheCoresTagFile) {
    auto cache = OpenCache();
    uint32_t count = 0;
    const NamespaceRecord* records = cache->GetNameSpaceRecords(&count);
    // One record for each line of kTestTags, in file order. Hidden is among them although its
    // access is none.
    ASSERT_EQ(count, 8u);
    struct Expected {
        const char* name;
        uint32_t type, access;
    } expected[] = {{"Temp", kTagReal, kAccessRead},      {"Door", kTagBool, kAccessRead},
                    {"Recipe", kTagString, kAccessRead},  {"Heater", kTagReal, kAccessWrite},
                    {"Pump", kTagBool, kAccessWrite},     {"Status", kTagString, kAccessWrite},
                    {"Setpoint", kTagReal, kAccessBoth},  {"Hidden", kTagReal, kAccessNone}};
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_STREQ(records[i].name, expected[i].name);
        EXPECT_EQ(uint32_t{records[i].dataType}, expected[i].type) << expected[i].name;
        EXPECT_EQ(uint32_t{records[i].access}, expected[i].access) << expected[i].name;
        EXPECT_EQ(uint32_t{records[i].bindIndex}, i);
        // The core numbers its tags from 101 in file order: Temp is 101, Hidden, at index 7, is
        // 108.
        EXPECT_EQ(uint32_t{records[i].itemId}, 101 + i);
    }
    // The counts come from the core, so they show what really crossed to the other process.
    // OpenCache does not name a request for all data, so one of its three steps sends it.
    EXPECT_EQ(Served("bind"), 1);
    EXPECT_EQ(Served("requestall"), 1);
    EXPECT_EQ(sink->Count(), 0u);
}

TEST_F(DataLinkWithCoreTest, ReadAfterRequestAllDataGivesTheInputs) {
    auto cache = OpenCache();
    ASSERT_TRUE(cache->OnInterfaceEvent());
    // The cache prints a REAL with six decimals, so 21.5 from the tag file reads "21.500000". The
    // core's own control replies give the short form, "21.5".
    EXPECT_EQ(cache->GetValueText("Temp"), "21.500000");
    EXPECT_EQ(cache->GetValueText("Door"), "TRUE");
    EXPECT_EQ(cache->GetValueText("Recipe"), "标准配方");
    EXPECT_EQ(cache->GetValueText("Setpoint"), "60.000000");
    // Outputs and tags the runtime does not see are not delivered.
    EXPECT_EQ(cache->GetValueText("Heater"), "");
    EXPECT_EQ(cache->GetValueText("Hidden"), "");
    // Nothing changed since: the next read brings nothing new.
    ASSERT_TRUE(cache->OnInterfaceEvent());
    // A read without news leaves the cached value standing; it does not clear it.
    EXPECT_EQ(cache->GetValueText("Temp"), "21.500000");
}

TEST_F(DataLinkWithCoreTest, InputChangedInTheCoreReachesTheCache) {
    ASSERT_TRUE(StartLink());
    // GetCache gives null until the thread has opened its cache, hence the check before the call.
    // Waiting for the first value also keeps the start-up read apart from the changes made below.
    ASSERT_TRUE(WaitUntil([&] { return link.GetCache() && link.GetCache()->GetValueText("Temp") == "21.500000"; }));
    ASSERT_EQ(Ctl({"set", "Temp", "-3.75"}), Fields{"ok"});
    ASSERT_EQ(Ctl({"set", "Recipe", "夜班 B"}), Fields{"ok"});
    // Two waits, since the two sets are separate commands and may reach the cache in different
    // reads.
    EXPECT_TRUE(WaitUntil([&] { return link.GetCache()->GetValueText("Temp") == "-3.750000"; }));
    EXPECT_TRUE(WaitUntil([&] { return link.GetCache()->GetValueText("Recipe") == "夜班 B"; }));
    EXPECT_TRUE(link.Stop());
    // Asked only after Stop: until the link has shut down, the close need not have reached the
    // core.
    EXPECT_EQ(Served("close"), 1);
}

TEST_F(DataLinkWithCoreTest, OutputsWrittenByTheRuntimeArriveInTheCore) {
    ASSERT_TRUE(StartLink());
    ASSERT_TRUE(WaitUntil([&] { return link.GetCache() != nullptr; }));
    CTagDataCache* cache = link.GetCache();
    ASSERT_TRUE(cache->SetValue("Heater", "75.25"));
    ASSERT_TRUE(cache->SetValue("Pump", "TRUE"));
    ASSERT_TRUE(cache->SetValue("Status", "运行中"));
    ASSERT_TRUE(cache->SetValue("Setpoint", "61.5"));
    // One signal for four values. The writes=1 checked below for Setpoint and Heater holds that
    // this sends them once and not again.
    link.SignalWrite();
    // The wait is for the counter because Setpoint is an input as well and starts at 60; only the
    // counter tells a write by the runtime from a value of the core's own. The other three are
    // then checked without waiting, so they must have arrived by then.
    ASSERT_TRUE(WaitUntil([&] { return CoreValue("Setpoint").second == "writes=1"; }));
    EXPECT_EQ(CoreValue("Heater"), std::make_pair(std::string("75.25"), std::string("writes=1")));
    EXPECT_EQ(CoreValue("Pump").first, "TRUE");
    EXPECT_EQ(CoreValue("Status").first, "运行中");
    EXPECT_EQ(CoreValue("Setpoint").first, "61.5");
    EXPECT_EQ(sink->Count(), 0u);
}

TEST_F(DataLinkWithCoreTest, ValuesForTagsTheRuntimeMayNotWriteAreDropped) {
    auto cache = OpenCache();
    ASSERT_TRUE(cache->SetValue("Temp", "99"));    // read only
    ASSERT_TRUE(cache->SetValue("Hidden", "99"));  // no access
    // Nobody is told of the drop: SetValue takes both values, the write event succeeds, and still
    // both counters in the core stay at 0.
    ASSERT_TRUE(cache->OnWriteEvent());
    EXPECT_EQ(CoreValue("Temp"), std::make_pair(std::string("21.5"), std::string("writes=0")));
    EXPECT_EQ(CoreValue("Hidden").second, "writes=0");
}

TEST_F(DataLinkWithCoreTest, TwoInterfaceSignalsGiveOneRead) {
    // The events exist once the link is created: the core's two signals
    // before the thread runs (and the one after RequestAllData) are one.
    ASSERT_TRUE(link.Create(sink, kLodexLibrary));
    ASSERT_EQ(Ctl({"set", "Temp", "1"}), Fields{"ok"});
    ASSERT_EQ(Ctl({"set", "Temp", "2"}), Fields{"ok"});
    ASSERT_TRUE(link.Start());
    // The wait is for 2, not 1: a single read after both sets brings the newest value, and the 1
    // in between is not seen by the runtime.
    ASSERT_TRUE(WaitUntil([&] { return link.GetCache() && link.GetCache()->GetValueText("Temp") == "2.000000"; }));
    // A surplus read could still be on its way when the value shows. Each Drain takes the loop
    // past what was pending, the second also past anything raised during the first, so the count
    // below is final.
    Drain();
    Drain();
    EXPECT_EQ(Served("read"), 1);
}

TEST_F(DataLinkWithCoreTest, InjectedFailuresGiveTheirTexts) {
    // In the order of the calls, so that "step < failingStep" means "ran before the failure".
    enum Step { kCreate, kNameSpace, kBind, kRead, kWrite };
    struct Case {
        Fields inject;
        Step failingStep;
        // The runtime's own text first, then the text given with the injection, if there was one.
        // A failed bind shows no box.
        std::vector<std::string> boxes;
    } cases[] = {
        {{"fail", "initproxy", "核心忙"}, kCreate, {"initialize proxy false.", "核心忙"}},
        {{"fail", "initproxy"}, kCreate, {"initialize proxy false."}},
        {{"fail", "namespace"}, kNameSpace, {"name space is 0 element or error to get name space"}},
        {{"fail", "bind"}, kBind, {}},
        {{"fail", "read", "读取失败"}, kRead, {"read data failure", "读取失败"}},
        {{"fail", "write", "disk full"}, kWrite, {"write data failure", "disk full"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inject[1]);
        // Injections must not pile up: the namespace case expects Create to succeed, right after
        // two cases in which it fails.
        ASSERT_EQ(Ctl({"clear"}), Fields{"ok"});
        ASSERT_EQ(Ctl(c.inject), Fields{"ok"});
        // A new sink and a new limiter for each case, so the boxes compared below are those of
        // this case alone.
        auto recording = std::make_shared<RecordingBoxSink>();
        CTagDataCache cache(kLodexLibrary, std::make_shared<CMessageBoxLimiter>(recording));
        // Each step runs only if the one before it succeeded. With bind failing, the array ends as
        // true, true, false, false, false, and neither the read nor the write is called.
        bool ok[] = {cache.Create(), false, false, false, false};
        ok[kNameSpace] = ok[kCreate] && cache.LoadNameSpace();
        ok[kBind] = ok[kNameSpace] && cache.Bind();
        ok[kRead] = ok[kBind] && cache.OnInterfaceEvent();
        ok[kWrite] = ok[kRead] && cache.SetValue("Heater", "1") && cache.OnWriteEvent();
        for (int step = kCreate; step <= kWrite; ++step)
            EXPECT_EQ(ok[step], step < c.failingStep) << "step " << step;
        EXPECT_EQ(recording->Texts(), c.boxes);
        for (const auto& box : recording->Boxes())
            EXPECT_EQ(box.title, box.text == c.boxes[0] ? "read Zelvane demo" : "error code");
    }
}

TEST_F(DataLinkWithCoreTest, CoreThatIsGoneFailsTheOpenWithAText) {
    core.Kill();
    // Starting succeeds even without a core, because the cache is opened on the link's thread. The
    // failure shows later, when that thread ends by itself.
    ASSERT_TRUE(StartLink());
    ASSERT_TRUE(WaitUntil([&] { return link.HasEnded(); }));
    EXPECT_EQ(link.GetCache(), nullptr);
    auto texts = sink->Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "initialize proxy false.");
    EXPECT_NE(texts[1].find("does not answer"), std::string::npos) << texts[1];
    // Stop also succeeds on a thread that has already ended.
    EXPECT_TRUE(link.Stop());
}

TEST_F(DataLinkWithCoreTest, PresencesVanishOnRequestAndWithTheProcess) {
    EXPECT_TRUE(FindPresence("数据采集"));
    // Only the presence THubletForm goes; the one named 数据采集 stays until the process dies.
    ASSERT_EQ(Ctl({"vanish", "class"}), Fields{"ok"});
    EXPECT_FALSE(FindPresence("THubletForm"));
    EXPECT_TRUE(FindPresence("数据采集"));
    ASSERT_EQ(Ctl({"appear"}), Fields{"ok"});
    EXPECT_TRUE(FindPresence("THubletForm"));
    // A killed core cannot take its presences back itself, so they have to vanish with the
    // process.
    core.Kill();
    EXPECT_FALSE(FindPresence("THubletForm"));
    EXPECT_FALSE(FindPresence("数据采集"));
}

TEST_F(DataLinkWithCoreTest, CoreSetsTheExitEvent) {
    // As the runtime holds it: manual reset, not set.
    CNamedEvent exitEvent;
    ASSERT_TRUE(exitEvent.Create("ZelvanePelagoNotifyExitEvent", true, false));
    ASSERT_EQ(Ctl({"exit-event"}), Fields{"ok"});
    EXPECT_EQ(exitEvent.Wait(10000).status, EventWaitResult::Signalled);
    // Still set after the wait: with manual reset, a successful Wait does not use up the signal.
    EXPECT_TRUE(exitEvent.IsSet());
}

}  // namespace
}  // namespace plc
