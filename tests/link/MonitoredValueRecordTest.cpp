/*
 * Checks how a monitored value becomes display text and how records become the fixed 528-byte
 * blocks that are sent. Records built by the factories are formatted or encoded, then single bytes
 * are read or changed in place, so the offsets themselves are pinned and not just a round trip.
 */
#include "link/MonitoredValueRecord.h"

#include <gtest/gtest.h>

namespace plc {
namespace {

TEST(MonitoredValueRecordTest, FormatsEachKindAsTheWorkbenchShowsIt) {
    struct Case {
        MonitoredValueRecord record;
        const char* text;
    };
    const Case cases[] = {
        {MonitoredValueRecord::Integer("i", -42), "-42"},
        {MonitoredValueRecord::Real("r", 1.5), "1.500000"},
        {MonitoredValueRecord::Bool("b", true), "1"},
        {MonitoredValueRecord::Bool("b", false), "0"},
        {MonitoredValueRecord::Real("t", 1500.0, kValueTime), "T#1500ms"},
        {MonitoredValueRecord::Real("t", 0.4, kValueTime), "T#0ms"},
        {MonitoredValueRecord::Text("x", "", kValueNone), ""},
        {MonitoredValueRecord::Text("w", "0x1F"), "0x1F"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.record.FormatValue(), c.text) << c.record.Name();
    // A kind outside the known ones, set past the factories, gives empty text and no failure.
    MonitoredValueRecord odd = MonitoredValueRecord::Integer("o", 1);
    odd.kind = 9;
    EXPECT_EQ(odd.FormatValue(), "");
}

TEST(MonitoredValueRecordTest, WireLayoutIsLittleEndianAtFixedOffsets) {
    MonitoredValueRecord r = MonitoredValueRecord::Integer("abc", 0x01020304);
    r.flag = 0x5A;
    std::vector<uint8_t> bytes = EncodeValueRecords({r});
    ASSERT_EQ(bytes.size(), 528u);
    // Length 4 takes in the NUL after the three letters.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data()), 4), std::string("abc", 4));
    EXPECT_EQ(bytes[256], 0);  // kind 0
    EXPECT_EQ(bytes[264], 0x04);
    EXPECT_EQ(bytes[267], 0x01);
    EXPECT_EQ(bytes[520], 0x5A);

    // Only the low byte of the kind is changed; name and flag must come through untouched.
    bytes[256] = kValueReal;
    MonitoredValueRecord back = MonitoredValueRecord::Decode(bytes.data());
    EXPECT_EQ(back.kind, uint32_t{kValueReal});
    EXPECT_EQ(back.Name(), "abc");
    EXPECT_EQ(back.flag, 0x5A);
}

TEST(MonitoredValueRecordTest, LongNamesAndTextsAreCutOnACharacterBoundary) {
    // 254 + 2 is 256 bytes, one more than the 255 that fit. A cut at 255 would leave half a
    // character, so the whole character goes; the single-byte text below does fill all 255.
    std::string name(254, 'n');
    name += "程";  // two bytes that would cross the last byte
    MonitoredValueRecord r = MonitoredValueRecord::Text(name, std::string(300, 'v'));
    EXPECT_EQ(r.Name(), std::string(254, 'n'));
    EXPECT_EQ(r.TextValue(), std::string(255, 'v'));
}

TEST(MonitoredValueRecordTest, DecodesWholeRecordsOnly) {
    std::vector<uint8_t> bytes = EncodeValueRecords({MonitoredValueRecord::Bool("a", true), MonitoredValueRecord::Bool("b", false)});
    // 1055 is one byte short of two records (2 * 528), so the partial second one is ignored.
    EXPECT_EQ(DecodeValueRecords(bytes.data(), 1055).size(), 1u);
    EXPECT_EQ(DecodeValueRecords(bytes.data(), 1056).size(), 2u);
    EXPECT_EQ(DecodeValueRecords(bytes.data(), 527).size(), 0u);
}

}  // namespace
}  // namespace plc
