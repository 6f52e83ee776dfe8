#include "objfile/ObjectFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plc {
namespace {

TEST(ObjectFileTest, HeaderGoldenBytes) {
    const struct {
        ObjectFileKind kind;
        std::string text;
    } cases[] = {
        {ofkNode, "Object file of the PLC compiler: node file"},
        {ofkType, "Object file of the PLC compiler: type file"},
        {ofkCode, "Object file of the PLC compiler: code file"},
        {ofkTable, "Object file of the PLC compiler: table file"},
        {ofkConfig, "Object file of the PLC compiler: config file"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> expected(kObjectHeaderSize, 0);
        std::copy(c.text.begin(), c.text.end(), expected.begin());
        expected[256] = 1;
        ObjectHeaderBytes header = EncodeObjectHeader(c.kind);
        EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.end()), expected) << c.text;
        EXPECT_EQ(ObjectHeaderText(c.kind), c.text);
    }
    EXPECT_TRUE(ObjectHeaderText(5).empty());
    EXPECT_TRUE(ObjectHeaderText(-1).empty());
}

TEST(ObjectFileTest, OnlyTheVersionBytesDecideWhetherAHeaderIsAccepted) {
    auto file = [](uint8_t v0, uint8_t v1, uint8_t v2, uint8_t b259, size_t size = kObjectHeaderSize) {
        std::vector<uint8_t> bytes(size, 'x');  // any text
        if (size > 259) {
            bytes[256] = v0;
            bytes[257] = v1;
            bytes[258] = v2;
            bytes[259] = b259;
        }
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {"1, 0, 0 whatever the text", file(1, 0, 0, 0), true},
        {"byte 259 is not looked at", file(1, 0, 0, 77), true},
        {"version 2, 0, 0", file(2, 0, 0, 0), false},
        {"version 1, 1, 0", file(1, 1, 0, 0), false},
        {"version 1, 0, 1", file(1, 0, 0 + 1, 0), false},
        {"shorter than a header", file(1, 0, 0, 0, 259), false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckObjectHeader(c.bytes), c.accepted) << c.what;
        std::span<const uint8_t> body;
        EXPECT_EQ(ObjectFileBody(c.bytes, body), c.accepted) << c.what;
        EXPECT_TRUE(body.empty()) << c.what;
    }

    std::vector<uint8_t> withRecords = file(1, 0, 0, 0, kObjectHeaderSize + 40 * 2 + 7);
    std::span<const uint8_t> body;
    ASSERT_TRUE(ObjectFileBody(withRecords, body));
    EXPECT_EQ(body.size(), 87u);
    EXPECT_EQ(WholeRecordCount(body, 40), 2u);  // the 7 bytes after them are no record
    EXPECT_EQ(WholeRecordCount(body, 0), 0u);
}

TEST(ObjectFileTest, ConfigRecordsAreTwoLittleEndianWords) {
    ConfigRecordBytes bytes = EncodeConfigRecord({ctTypeCount, -2});
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              (std::vector<uint8_t>{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));

    std::vector<uint8_t> body;
    for (ConfigRecord r : {ConfigRecord{ctSymbolCount, 300}, ConfigRecord{ctTypeCount, 70000}, ConfigRecord{9, 1}}) {
        ConfigRecordBytes b = EncodeConfigRecord(r);
        body.insert(body.end(), b.begin(), b.end());
    }
    body.push_back(0);  // an incomplete record at the end
    EXPECT_EQ(DecodeConfigRecords(body),
              (std::vector<ConfigRecord>{{ctSymbolCount, 300}, {ctTypeCount, 70000}, {9, 1}}));

    ConfigRecord out{5, 5};
    EXPECT_FALSE(DecodeConfigRecord(std::span<const uint8_t>(body).first(7), out));
    EXPECT_FALSE(DecodeConfigRecord(std::span<const uint8_t>(body).first(9), out));
    EXPECT_EQ(out, (ConfigRecord{5, 5}));
}

}  // namespace
}  // namespace plc
