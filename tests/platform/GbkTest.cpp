#include "platform/Gbk.h"
#include "platform/ProgramDir.h"

#include <gtest/gtest.h>

namespace {

std::string U8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

TEST(GbkTest, LiteralsAreGbkBytes) {
    // The source is UTF-8; the compiler's execution charset makes it GBK.
    EXPECT_EQ(std::string("编译"), std::string("\xB1\xE0\xD2\xEB"));
}

TEST(GbkTest, RoundTripsChineseAndAscii) {
    auto gbk = plc::Utf8ToGbk(U8(u8"运行目标机 ok"));
    ASSERT_TRUE(gbk);
    EXPECT_EQ(*gbk, std::string("运行目标机 ok"));
    auto back = plc::GbkToUtf8(*gbk);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, U8(u8"运行目标机 ok"));
}

TEST(GbkTest, RefusesCharactersGbkLacks) {
    EXPECT_FALSE(plc::Utf8ToGbk(U8(u8"emoji \U0001F600")));
    EXPECT_FALSE(plc::Utf8ToGbk(std::string("\xFF\xFE", 2)));  // not UTF-8
}

TEST(GbkTest, InvalidGbkIsRefusedStrictlyAndReplacedForDisplay) {
    std::string bad("a\x81", 2);  // lead byte without its trail
    EXPECT_FALSE(plc::GbkToUtf8(bad));
    EXPECT_EQ(plc::GbkToUtf8Lossy(bad), U8(u8"a\uFFFD"));
}

TEST(GbkTest, CutNeverSplitsADoubleByteCharacter) {
    std::string s = std::string("ab") + "编译";  // 2 + 4 bytes
    struct Case { size_t max; size_t want; } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 6}, {100, 6},
    };
    for (auto c : cases) EXPECT_EQ(plc::GbkCutLength(s, c.max), c.want) << c.max;
    EXPECT_EQ(plc::GbkTruncate(s, 5), std::string("ab") + "编");
    // A lone lead byte at the end counts as one byte.
    EXPECT_EQ(plc::GbkCutLength(std::string("a\x81", 2), 2), 2u);
}

TEST(ProgramDirTest, IsTheFolderOfTheRunningExecutable) {
    auto dir = plc::ProgramDir();
    EXPECT_TRUE(std::filesystem::exists(dir / "platform_tests"));
}

}  // namespace

namespace {

TEST(GbkTest, CharacterBoundariesKeepDoubleByteCharactersWhole) {
    // "a", then 0x81 0x61 (a trail byte that looks like 'a'), then "b", then a
    // lone lead byte at the very end.
    const std::string line("a\x81\x61" "b\xB1", 5);
    struct Case { size_t column; size_t start; size_t previous; size_t next; } cases[] = {
        {0, 0, 0, 1},   // 'a'
        {1, 1, 0, 3},   // the lead byte
        {2, 1, 0, 3},   // the trail byte belongs to the pair
        {3, 3, 1, 4},   // 'b'
        {4, 4, 3, 5},   // a lead byte without a trail stands alone
        {5, 5, 4, 5},   // the line end
        {99, 5, 4, 5},  // clamped
    };
    for (auto c : cases) {
        plc::GbkBoundaries b = plc::GbkCharBoundaries(line, c.column);
        EXPECT_EQ(b.start, c.start) << c.column;
        EXPECT_EQ(b.previous, c.previous) << c.column;
        EXPECT_EQ(b.next, c.next) << c.column;
    }
    plc::GbkBoundaries empty = plc::GbkCharBoundaries("", 3);
    EXPECT_EQ(empty.start, 0u);
    EXPECT_EQ(empty.previous, 0u);
    EXPECT_EQ(empty.next, 0u);
}

}  // namespace
