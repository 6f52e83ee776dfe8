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
