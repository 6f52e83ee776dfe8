/*
 * Runs CTagDataCache against the stub library and checks how texts become typed records on the way
 * out and records become texts on the way in. SetValue converts a text by the data type of its
 * tag, makes it the cached value and queues a record, which OnWriteEvent then hands to the
 * library. OnInterfaceEvent reads records from the library into the cache, and GetValueText
 * returns the cached value as text. Create and LoadNameSpace must both succeed first, because tags
 * are found through the namespace. The last two tests take CMessageBoxLimiter alone, which holds
 * back a box while an equal one is open.
 */
#include "runtime/datalink/TagDataCache.h"

#include <gtest/gtest.h>

#include "runtime/datalink/LodexStubControl.h"
#include "runtime/RecordingBoxSink.h"

namespace plc {
namespace {

using test::LodexStubControl;
using test::LodexStubPath;
using test::MakeRecord;
using test::RecordingBoxSink;

class TagDataCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        stub.AddTag("Temp", 101, kTagReal, kAccessBoth);
        stub.AddTag("Pump", 102, kTagBool, kAccessBoth);
        stub.AddTag("Text", 103, kTagString, kAccessBoth);
        // Create has to come before LoadNameSpace, which asks the created proxy for the tags.
        ASSERT_TRUE(cache.Create());
        ASSERT_TRUE(cache.LoadNameSpace());
    }
    // What the core received for the only value written.
    DataRecord WriteOne(const std::string& tag, const std::string& text) {
        // The stub's list of written records grows from call to call, so the count before the
        // write is the index of the new record.
        uint32_t before = stub.WrittenCount();
        EXPECT_TRUE(cache.SetValue(tag, text)) << tag << " <- " << text;
        EXPECT_TRUE(cache.OnWriteEvent());
        EXPECT_EQ(stub.WrittenCount(), before + 1);
        return stub.Written(before);
    }
    // Declared before the cache and so destroyed after it: the cache can still close its proxy
    // while the control exists.
    LodexStubControl stub;
    std::shared_ptr<RecordingBoxSink> sink = std::make_shared<RecordingBoxSink>();
    // Needs the sink above, which must therefore stay declared before it.
    CTagDataCache cache{LodexStubPath(), std::make_shared<CMessageBoxLimiter>(sink)};
};

// The text is compared exactly, without trimming, case folding or number parsing. So "00", " 0"
// and even the empty text count as true.
TEST_F(TagDataCacheTest, BoolIsFalseOnlyForZeroAndTwoSpellingsOfFalse) {
    struct Case {
        const char* text;
        uint32_t expected;
    } cases[] = {{"0", 0},     {"FALSE", 0}, {"false", 0}, {"False", 1}, {"fALSE", 1},
                 {"", 1},      {"1", 1},     {"00", 1},    {" 0", 1},    {"TRUE", 1}};
    for (const auto& c : cases) {
        DataRecord r = WriteOne("Pump", c.text);
        EXPECT_EQ(r.BoolValue(), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(uint32_t{r.dataType}, uint32_t{kTagBool});
        EXPECT_EQ(uint32_t{r.itemId}, 102u);
        EXPECT_EQ(uint32_t{r.reserved}, 0u);
        EXPECT_EQ(cache.GetValueText("Pump"), c.expected ? "TRUE" : "FALSE");
    }
}

// Leading blanks, a sign and an exponent are taken and the rest is ignored: "  -1e3xyz" gives
// -1000, and "3,5" stops at the comma and gives 3. A text without a leading number gives 0 and is
// still accepted.
TEST_F(TagDataCacheTest, RealTakesTheLeadingNumberOfTheText) {
    struct Case {
        const char* text;
        double expected;
        const char* cached;
    } cases[] = {{"abc", 0.0, "0.000000"},          {"", 0.0, "0.000000"},
                 {"2.5", 2.5, "2.500000"},          {"  -1e3xyz", -1000.0, "-1000.000000"},
                 {"+7.25", 7.25, "7.250000"},       {"3,5", 3.0, "3.000000"},
                 {"0.0000004", 4e-7, "0.000000"},   {"1234567.125", 1234567.125, "1234567.125000"}};
    for (const auto& c : cases) {
        DataRecord r = WriteOne("Temp", c.text);
        // The record keeps the full double while the cached text has six decimals: 0.0000004 is
        // sent as 4e-7 but shown as 0.000000.
        EXPECT_DOUBLE_EQ(r.RealValue(), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(cache.GetValueText("Temp"), c.cached) << '"' << c.text << '"';
    }
}

TEST_F(TagDataCacheTest, StringIsCopiedUntilItIsWritten) {
    std::string text = "泵站 1";
    EXPECT_TRUE(cache.SetValue("Text", text));
    // Changes the caller's string between setting and writing; a cache that kept only a pointer to
    // it would now show or send the wrong text.
    text.assign("overwritten by the caller");
    EXPECT_EQ(cache.GetValueText("Text"), "泵站 1");
    EXPECT_TRUE(cache.OnWriteEvent());
    ASSERT_EQ(stub.WrittenCount(), 1u);
    EXPECT_EQ(stub.WrittenText(0), "泵站 1");
    // Sending the value must not take it out of the cache.
    EXPECT_EQ(cache.GetValueText("Text"), "泵站 1");
}

TEST_F(TagDataCacheTest, RecordsCarryTheTickCountAsTimeStamp) {
    DataRecord first = WriteOne("Temp", "1");
    DataRecord second = WriteOne("Temp", "2");
    EXPECT_GT(double{first.timeStamp}, 0.0);
    // Not strictly greater, since both writes can fall into the same tick.
    EXPECT_GE(double{second.timeStamp}, double{first.timeStamp});
}

TEST_F(TagDataCacheTest, UnknownTagsAndTagsWithoutValueGiveTheEmptyText) {
    EXPECT_FALSE(cache.SetValue("Nobody", "1"));
    EXPECT_EQ(cache.GetValueText("Nobody"), "");
    EXPECT_EQ(cache.GetValueText("Temp"), "");  // known, but nothing read or set yet
    // The refused SetValue must not leave a record in the write buffer.
    EXPECT_EQ(cache.PendingWrites(), 0u);
}

TEST_F(TagDataCacheTest, FormatsByDataType) {
    DataRecord real = MakeRecord(1, kTagReal);
    real.SetReal(-0.5);
    DataRecord on = MakeRecord(1, kTagBool);
    // A value other than 0 counts as on, not just 1.
    on.SetBool(7);
    DataRecord off = MakeRecord(1, kTagBool);
    off.SetBool(0);
    DataRecord text = MakeRecord(1, kTagString);
    text.SetString("数据");
    DataRecord none = MakeRecord(1, kTagString);
    // A string record may carry a null pointer, which has to format as empty text.
    none.SetString(nullptr);
    // Type 9 is none of the three data types, which gives the fixed text "NULL" instead of an
    // empty one.
    DataRecord other = MakeRecord(1, 9);
    EXPECT_EQ(cache.FormatValue(real), "-0.500000");
    EXPECT_EQ(cache.FormatValue(on), "TRUE");
    EXPECT_EQ(cache.FormatValue(off), "FALSE");
    EXPECT_EQ(cache.FormatValue(text), "数据");
    EXPECT_EQ(cache.FormatValue(none), "");
    EXPECT_EQ(cache.FormatValue(other), "NULL");
}

TEST_F(TagDataCacheTest, WriteBufferHoldsOneNamespaceOfValues) {
    // Three values for the same tag take three places; a later value does not replace an earlier
    // one still waiting.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(cache.SetValue("Temp", std::to_string(i)));
    EXPECT_FALSE(cache.SetValue("Pump", "1"));  // the 4th with a namespace of 3
    EXPECT_EQ(cache.PendingWrites(), 3u);
    EXPECT_TRUE(cache.OnWriteEvent());
    EXPECT_EQ(stub.WrittenCount(), 3u);
    // The successful write emptied the buffer, so the value refused before now finds room.
    EXPECT_TRUE(cache.SetValue("Pump", "1"));
}

TEST_F(TagDataCacheTest, FailedWriteDropsThePendingValues) {
    stub.Fail("OnDataWrite");
    EXPECT_TRUE(cache.SetValue("Temp", "1"));
    EXPECT_TRUE(cache.SetValue("Temp", "2"));
    EXPECT_FALSE(cache.OnWriteEvent());
    // Both values are gone after the failure; they are not kept for another attempt at the next
    // write event.
    EXPECT_EQ(cache.PendingWrites(), 0u);
    EXPECT_EQ(sink->Texts(), std::vector<std::string>{"write data failure"});
}

TEST_F(TagDataCacheTest, ReadCopiesValuesOfKnownItemsOnly) {
    DataRecord temp = MakeRecord(101, kTagReal);
    temp.SetReal(21.5);
    DataRecord pump = MakeRecord(102, kTagBool);
    pump.SetBool(1);
    stub.QueueRead(temp);
    // Placed between two known items, so it also shows that an unknown one neither fails the read
    // nor ends it early.
    stub.QueueRead(MakeRecord(999, kTagReal));  // an item the namespace lacks
    stub.QueueRead(pump);
    ASSERT_TRUE(cache.OnInterfaceEvent());
    EXPECT_EQ(cache.GetValueText("Temp"), "21.500000");
    EXPECT_EQ(cache.GetValueText("Pump"), "TRUE");
    EXPECT_EQ(cache.GetValueText("Text"), "");
}

TEST_F(TagDataCacheTest, ReadStringOutlivesTheLibrarysText) {
    // The stub points the string record into its own list of texts, which it replaces at the next
    // read.
    stub.QueueRead(MakeRecord(103, kTagString), "第一");
    ASSERT_TRUE(cache.OnInterfaceEvent());
    // The next read replaces the library's own texts.
    stub.QueueRead(MakeRecord(101, kTagReal));
    ASSERT_TRUE(cache.OnInterfaceEvent());
    EXPECT_EQ(cache.GetValueText("Text"), "第一");
}

TEST_F(TagDataCacheTest, ReadOfAnotherTypeKeepsNoValue) {
    // The namespace declares item 101 as REAL, but the type in the record decides: 5 is not a
    // known type, so the value shows as "NULL".
    stub.QueueRead(MakeRecord(101, 5));
    ASSERT_TRUE(cache.OnInterfaceEvent());
    EXPECT_EQ(cache.GetValueText("Temp"), "NULL");
}

TEST_F(TagDataCacheTest, FailedReadKeepsTheCachedValues) {
    ASSERT_TRUE(cache.SetValue("Temp", "5"));
    stub.Fail("OnDataRead");
    EXPECT_FALSE(cache.OnInterfaceEvent());
    // The value set before is still there: a failed read leaves the cache as it was.
    EXPECT_EQ(cache.GetValueText("Temp"), "5.000000");
    EXPECT_EQ(sink->Texts(), std::vector<std::string>{"read data failure"});
}

TEST_F(TagDataCacheTest, NamespaceRecordsAreHandedOutAndReleasedWithTheProxy) {
    uint32_t count = 0;
    const NamespaceRecord* records = cache.GetNameSpaceRecords(&count);
    ASSERT_EQ(count, 3u);
    EXPECT_STREQ(records[1].name, "Pump");
    // The cache object lives on after this; the checks below show that it has forgotten the
    // namespace and the values with the proxy.
    cache.Release();
    EXPECT_EQ(cache.GetNameSpaceRecords(&count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(cache.SetValue("Pump", "1"));
    EXPECT_EQ(cache.GetValueText("Pump"), "");
    // The cache has not been destroyed yet, so this one call came from Release.
    EXPECT_EQ(stub.Calls("CloseProxy"), 1u);
}

TEST(MessageBoxLimiterTest, OneOpenBoxPerTitleAndText) {
    auto sink = std::make_shared<RecordingBoxSink>();
    CMessageBoxLimiter limiter(sink);
    MessageBoxRequest a{"read data failure", "read Zelvane demo", MessageBoxIcon::Error, MessageBoxButtons::Ok};
    // Same text as the first but another title, which makes it a different box.
    MessageBoxRequest b{"read data failure", "error code", MessageBoxIcon::Information, MessageBoxButtons::Ok};
    EXPECT_TRUE(limiter.Post(a));
    // Refused because the equal box is still open; nothing reaches the sink.
    EXPECT_FALSE(limiter.Post(a));
    EXPECT_TRUE(limiter.Post(b));
    EXPECT_EQ(sink->Count(), 2u);
    // Closing the boxes frees their title and text for the next post.
    sink->CloseAll();
    EXPECT_TRUE(limiter.Post(a));
    EXPECT_EQ(sink->Count(), 3u);
}

TEST(MessageBoxLimiterTest, BoxClosedAfterTheLimiterIsGoneIsHarmless) {
    auto sink = std::make_shared<RecordingBoxSink>();
    {
        CMessageBoxLimiter limiter(sink);
        limiter.Post({"text", "title", MessageBoxIcon::Error, MessageBoxButtons::Ok});
    }
    // The sink still holds the box, so its closing is reported after the limiter has gone. That
    // must not reach into the destroyed object.
    sink->CloseAll();
    // The count is of boxes ever shown, so closing one does not lower it.
    EXPECT_EQ(sink->Count(), 1u);
}

}  // namespace
}  // namespace plc
