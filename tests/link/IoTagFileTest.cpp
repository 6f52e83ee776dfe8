/*
 * Checks tag records of 34 bytes: a 32-byte name, a type byte and an access byte, stored back to
 * back with no header or count. Most tests run EncodeIoTags and DecodeIoTags on byte arrays in
 * memory, where the array's length alone decides how many records there are. The last one reads a
 * project file from a temporary folder through ReadIoTagFile.
 */
#include "link/IoTagFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace plc {
namespace {

using Bytes = std::vector<uint8_t>;

// SetName's result is dropped, so pass names that fit the field.
IoTagRecord Tag(const std::string& name, uint8_t type, uint8_t access) {
    IoTagRecord r;
    r.SetName(name);
    r.type = type;
    r.access = access;
    return r;
}

TEST(IoTagFileTest, RecordsAreThirtyFourBytesBackToBack) {
    Bytes encoded = EncodeIoTags({Tag("Level", kIoTagReal, kIoAccessRead), Tag("Pump", kIoTagBool, kIoAccessReadWrite)});
    // Starts as zeros because unused name bytes must be zero. The second record begins at 34,
    // which puts its type at 66 and its access at 67.
    Bytes expected(68, 0);
    std::copy_n("Level", 5, expected.begin());
    expected[32] = 0;
    expected[33] = 1;
    std::copy_n("Pump", 4, expected.begin() + 34);
    expected[34 + 32] = 1;
    expected[34 + 33] = 3;
    EXPECT_EQ(encoded, expected);

    std::vector<IoTagRecord> back = DecodeIoTags(encoded);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Name(), "Level");
    EXPECT_EQ(back[1].Name(), "Pump");
    EXPECT_EQ(back[1].type, kIoTagBool);
    EXPECT_EQ(back[1].access, kIoAccessReadWrite);
}

TEST(IoTagFileTest, CountIsTheLengthDividedByThirtyFour) {
    Bytes one = EncodeIoTags({Tag("A", kIoTagString, kIoAccessWrite)});
    one.push_back(0x7F);  // 35 bytes: the dangling byte is no record
    std::vector<IoTagRecord> tags = DecodeIoTags(one);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].type, kIoTagString);
    EXPECT_TRUE(DecodeIoTags(Bytes(33, 'x')).empty());
    EXPECT_TRUE(DecodeIoTags(Bytes{}).empty());
}

TEST(IoTagFileTest, ThirtyTwoByteNameFillsTheFieldAndStaysBounded) {
    const std::string full(32, 'N');
    IoTagRecord r;
    EXPECT_TRUE(r.SetName(full));
    EXPECT_EQ(r.Name(), full);
    // False reports the cut, but the first 32 bytes are stored all the same.
    EXPECT_FALSE(r.SetName(full + "X"));  // cut to the field
    EXPECT_EQ(r.Name(), full);

    // A 32-byte name followed by the type and access bytes: the name ends at
    // the field, and the two bytes keep their values.
    Bytes wire(34, 'N');
    wire[32] = 2;
    wire[33] = 3;
    std::vector<IoTagRecord> tags = DecodeIoTags(wire);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].Name(), full);
    EXPECT_EQ(tags[0].type, 2);
    EXPECT_EQ(tags[0].access, 3);
}

TEST(IoTagFileTest, NameIsNeverCutInsideADoubleByteCharacter) {
    std::string name = std::string(31, 'a') + "温";  // the character would need bytes 32 and 33
    IoTagRecord r;
    // 31 + 2 = 33 is one byte over the field, so the whole character is dropped and the name ends
    // at 31 bytes.
    EXPECT_FALSE(r.SetName(name));
    EXPECT_EQ(r.Name(), std::string(31, 'a'));
}

TEST(IoTagFileTest, BytesOutsideTheRangesAreKeptAndRecognised) {
    Bytes wire = EncodeIoTags({Tag("T", 0, 0)});
    // Decoding neither rejects nor clamps these values; IsKnownType and IsKnownAccess let the
    // caller recognise them.
    wire[32] = 9;
    wire[33] = 4;
    IoTagRecord r = DecodeIoTags(wire).at(0);
    EXPECT_EQ(r.type, 9);
    EXPECT_FALSE(IoTagRecord::IsKnownType(r.type));
    EXPECT_FALSE(IoTagRecord::IsKnownAccess(r.access));
    EXPECT_TRUE(IoTagRecord::IsKnownType(kIoTagString));
    EXPECT_TRUE(IoTagRecord::IsKnownAccess(kIoAccessReadWrite));
}

TEST(IoTagFileTest, InputAndOutputFollowTheAccessByte) {
    struct Row {
        uint8_t access;
        bool input, output;
        const char* text;
    };
    // Access 1 reads, 2 writes and 3 does both. The value 4 does neither, like 0, but has an empty
    // text because it is outside the range.
    for (const Row& row : {Row{0, false, false, "无"}, Row{1, true, false, "可读"}, Row{2, false, true, "可写"},
                           Row{3, true, true, "读写"}, Row{4, false, false, ""}}) {
        SCOPED_TRACE(row.access);
        IoTagRecord r = Tag("T", 0, row.access);
        EXPECT_EQ(r.IsInput(), row.input);
        EXPECT_EQ(r.IsOutput(), row.output);
        EXPECT_EQ(IoTagAccessText(row.access), row.text);
    }
    EXPECT_EQ(IoTagTypeText(kIoTagReal), "REAL");
    EXPECT_EQ(IoTagTypeText(kIoTagBool), "BOOL");
    EXPECT_EQ(IoTagTypeText(kIoTagString), "STRING");
    EXPECT_EQ(IoTagTypeText(3), "");
}

TEST(IoTagFileTest, ReadsTheProjectFile) {
    test::TempFolder folder("plc-cxt");
    const std::filesystem::path& dir = folder.Path();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(IoTagFileName("Demo"), "Demo.cxt");
    Bytes bytes = EncodeIoTags({Tag("A", 0, 1), Tag("B", 1, 2)});
    // Makes the file 69 bytes long, which still reads as two records.
    bytes.push_back(1);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(dir / "Demo.cxt", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    std::vector<IoTagRecord> tags;
    std::string error;
    ASSERT_TRUE(ReadIoTagFile(dir / "Demo.cxt", tags, &error)) << error;
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[1].Name(), "B");
    // tags still holds two records from the read before, so the next check shows that a failed
    // read empties it.
    EXPECT_FALSE(ReadIoTagFile(dir / "Other.cxt", tags, &error));
    EXPECT_TRUE(tags.empty());
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace plc
