/*
 * Drives CProxyLibrary against a stub library and checks its return values, the message boxes it
 * posts and the library functions it calls. A test first steers the stub through LodexStubControl,
 * then takes a proxy through Load, GetNameSpace and, where needed, Bind, Read or Write, in that
 * order. Boxes run through a CMessageBoxLimiter into a RecordingBoxSink, where their texts, titles
 * and icons can be compared. The stub also counts calls and error texts not yet given back, which
 * shows whether the proxy cleans up.
 */
#include "runtime/datalink/ProxyLibrary.h"

#include <gtest/gtest.h>

#include "runtime/datalink/LodexStubControl.h"
#include "runtime/RecordingBoxSink.h"

namespace plc {
namespace {

using test::LodexStubControl;
using test::LodexStubPath;
using test::RecordingBoxSink;

class ProxyLibraryTest : public ::testing::Test {
protected:
    // Three tags make a namespace of three; the record counts and the read limit expected below
    // follow from that.
    void SetUp() override {
        stub.AddTag("Temp", 101, kTagReal, kAccessRead);
        stub.AddTag("Pump", 102, kTagBool, kAccessWrite);
        stub.AddTag("Text", 103, kTagString, kAccessBoth);
    }
    std::unique_ptr<CProxyLibrary> MakeProxy(const std::string& variant = "Full") {
        return std::make_unique<CProxyLibrary>(LodexStubPath(variant), boxes);
    }
    std::shared_ptr<RecordingBoxSink> sink = std::make_shared<RecordingBoxSink>();
    // Built from sink, so it has to be declared after it: members are initialized in the order of
    // their declaration.
    std::shared_ptr<CMessageBoxLimiter> boxes = std::make_shared<CMessageBoxLimiter>(sink);
    LodexStubControl stub;
};

TEST_F(ProxyLibraryTest, MissingLibraryIsReported) {
    CProxyLibrary proxy(LodexStubPath("NoSuchVariant"), boxes);
    EXPECT_FALSE(proxy.Load());
    ASSERT_EQ(sink->Count(), 1u);
    auto box = sink->Boxes()[0];
    EXPECT_EQ(box.text, "load library file false");
    EXPECT_EQ(box.title, "read Zelvane demo");
    EXPECT_EQ(box.icon, MessageBoxIcon::Error);
}

TEST_F(ProxyLibraryTest, MissingFunctionsAreNamedInTheirOrder) {
    struct Case {
        const char* variant;
        const char* box;  // nullptr: refused without a message
    } cases[] = {
        {"BindData", "failed to get function BindData address"},
        {"InitProxy", "failed to get function InitProxy address"},
        {"GetNameSpace", "failed to get function GetNameSpace address"},
        {"RequestAllData", nullptr},
    };
    for (const auto& c : cases) {
        // A sink and a limiter of its own for each variant, so the boxes counted belong to this
        // Load alone.
        auto recording = std::make_shared<RecordingBoxSink>();
        CProxyLibrary proxy(LodexStubPath(c.variant), std::make_shared<CMessageBoxLimiter>(recording));
        EXPECT_FALSE(proxy.Load()) << c.variant;
        if (c.box)
            EXPECT_EQ(recording->Texts(), std::vector<std::string>{c.box}) << c.variant;
        else
            EXPECT_EQ(recording->Count(), 0u) << c.variant;
    }
}

TEST_F(ProxyLibraryTest, FailedInitShowsItsBoxThenTheLibraryTextAndFreesIt) {
    // The stub allocates this text for the caller, who has to give it back through FreePChar.
    stub.Fail("InitProxy", "核心未就绪");
    auto proxy = MakeProxy();
    EXPECT_FALSE(proxy->Load());
    auto shown = sink->Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "initialize proxy false.");
    EXPECT_EQ(shown[1].text, "核心未就绪");
    EXPECT_EQ(shown[1].title, "error code");
    EXPECT_EQ(shown[1].icon, MessageBoxIcon::Information);
    // A text still outstanding here would mean that the proxy showed it without returning it to
    // the library.
    EXPECT_EQ(stub.OutstandingTexts(), 0u);
}

TEST_F(ProxyLibraryTest, EmptyOrFailingNamespaceIsRefused) {
    for (bool failing : {false, true}) {
        // Takes away the tags from SetUp: the first round gets a successful answer with 0
        // elements, the second a failing call. Both must end in the same box.
        stub.Reset();
        if (failing)
            stub.Fail("GetNameSpace");
        auto recording = std::make_shared<RecordingBoxSink>();
        CProxyLibrary proxy(LodexStubPath(), std::make_shared<CMessageBoxLimiter>(recording));
        ASSERT_TRUE(proxy.Load());
        EXPECT_FALSE(proxy.GetNameSpace());
        EXPECT_EQ(recording->Texts(),
                  std::vector<std::string>{"name space is 0 element or error to get name space"});
        EXPECT_EQ(proxy.NameSpaceCount(), 0u);
    }
}

TEST_F(ProxyLibraryTest, BindNumbersTheRecordsThenRequestsAllData) {
    auto proxy = MakeProxy();
    ASSERT_TRUE(proxy->Load());
    ASSERT_TRUE(proxy->GetNameSpace());
    ASSERT_EQ(proxy->NameSpaceCount(), 3u);
    EXPECT_STREQ(proxy->NameSpaceBuffer()[2].name, "Text");
    EXPECT_EQ(uint32_t{proxy->NameSpaceBuffer()[2].itemId}, 103u);
    ASSERT_TRUE(proxy->Bind());
    ASSERT_EQ(stub.BoundCount(), 3u);
    // The stub notes the bindIndex of each record it is given, so this shows that the records were
    // numbered 0, 1, 2 before the call.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(stub.BoundIndex(i), i);
    EXPECT_EQ(stub.Calls("RequestAllData"), 1u);
}

TEST_F(ProxyLibraryTest, RefusedBindAsksForNoData) {
    stub.Fail("BindData");
    auto proxy = MakeProxy();
    ASSERT_TRUE(proxy->Load());
    ASSERT_TRUE(proxy->GetNameSpace());
    EXPECT_FALSE(proxy->Bind());
    EXPECT_EQ(stub.Calls("RequestAllData"), 0u);
    // A refused bind is told by the return value alone, unlike a failed read or write.
    EXPECT_EQ(sink->Count(), 0u);
}

TEST_F(ProxyLibraryTest, FailedReadAndWriteShowTheirBoxesAndReleaseTheTexts) {
    stub.Fail("OnDataRead", "读失败");
    stub.Fail("OnDataWrite", "write refused");
    auto proxy = MakeProxy();
    ASSERT_TRUE(proxy->Load());
    ASSERT_TRUE(proxy->GetNameSpace());
    EXPECT_FALSE(proxy->Read());
    // After a failed read the count must be 0, so that a caller looping over it touches no record.
    EXPECT_EQ(proxy->ReadCount(), 0u);
    EXPECT_FALSE(proxy->Write(0));
    EXPECT_EQ(sink->Texts(),
              (std::vector<std::string>{"read data failure", "读失败", "write data failure", "write refused"}));
    // Both failures brought a text of the library, and both must have been freed.
    EXPECT_EQ(stub.OutstandingTexts(), 0u);
}

TEST_F(ProxyLibraryTest, ReadCountBeyondTheBufferIsCut) {
    stub.QueueRead(test::MakeRecord(101, kTagReal));
    // One record is queued, so the stub fills one but reports 1 + 1000 = 1001. The proxy has to
    // cut that to the 3 records its buffer holds.
    stub.ReportExtraReadCount(1000);
    auto proxy = MakeProxy();
    ASSERT_TRUE(proxy->Load());
    ASSERT_TRUE(proxy->GetNameSpace());
    ASSERT_TRUE(proxy->Read());
    EXPECT_EQ(proxy->ReadCount(), 3u);
}

TEST_F(ProxyLibraryTest, UnloadClosesTheProxyOnce) {
    {
        auto proxy = MakeProxy();
        ASSERT_TRUE(proxy->Load());
        // Closed by hand here and destroyed at the end of the block; the second step must not call
        // CloseProxy again.
        proxy->Close();
    }
    EXPECT_EQ(stub.Calls("CloseProxy"), 1u);
}

}  // namespace
}  // namespace plc
