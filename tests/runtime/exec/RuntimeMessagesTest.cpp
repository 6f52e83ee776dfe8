/*
 * Checks the table of runtime error texts, the two lookups by code, and the holder that keeps the
 * current error entry. The lookups and the holder treat unknown codes differently:
 * FindRuntimeError gives null and RuntimeErrorText an empty string, while the holder falls back to
 * the last entry.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/exec/ErrorHolder.h"
#include "runtime/exec/RuntimeMessages.h"

namespace plc {
namespace {

TEST(RuntimeMessagesTest, TableHoldsEightyFourEntriesEachAtItsCode) {
    ASSERT_EQ(RuntimeErrorTable.size(), 84u);
    for (size_t i = 0; i < RuntimeErrorTable.size(); ++i) {
        // Position and code must agree, so an entry inserted in the middle would shift all later
        // ones and fail here.
        EXPECT_EQ(RuntimeErrorTable[i].code, i);
        EXPECT_EQ(RuntimeErrorTable[i].reserved, 0u);
        EXPECT_NE(std::string(RuntimeErrorTable[i].text), "") << i;
    }
}

TEST(RuntimeMessagesTest, TextsOfTheCodesTheInterpreterRaises) {
    struct Case {
        int32_t code;
        const char* text;
    };
    // The comparison is exact: codes 39 and 72 share one text, and the text of 80 ends in two full
    // stops.
    const Case cases[] = {
        {0, "未发现错误。"},
        {1, "内存溢出。"},
        {6, "无效的CASE标签。"},
        {39, "忽略了:符号。"},
        {71, "没有这个IL指令。"},
        {72, "忽略了:符号。"},
        {75, "值范围超出。"},
        {76, "运行栈溢出。"},
        {77, "未执行运行栈。"},
        {78, "除数不能为0。"},
        {79, "赋值语句双边的计算结果的数据类型不兼容。"},
        {80, "数据类型不能转换。。"},
        {83, "未知错误。"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(RuntimeErrorText(c.code)), c.text) << c.code;
}

TEST(RuntimeMessagesTest, CodesOutsideTheTableHaveNoEntry) {
    // Code 84 is the first one past the end, as the table runs from 0 to 83.
    for (int32_t code : {-1, 84, 1000}) {
        EXPECT_EQ(FindRuntimeError(code), nullptr) << code;
        EXPECT_EQ(std::string(RuntimeErrorText(code)), "") << code;
    }
    ASSERT_NE(FindRuntimeError(83), nullptr);
    EXPECT_EQ(FindRuntimeError(83)->code, 83u);
}

TEST(ErrorHolderTest, StartsWithEntryZeroAndIsReachableWhileItLives) {
    // Holds only if no holder from an earlier test is still alive.
    EXPECT_EQ(ErrorHolder(), nullptr);
    {
        CErrorHolder holder;
        EXPECT_EQ(ErrorHolder(), &holder);
        EXPECT_EQ(holder.Code(), 0u);
        EXPECT_EQ(holder.Reserved(), 0u);
        EXPECT_EQ(holder.Text(), "未发现错误。");
        // A second holder does not take the first one's place.
        {
            CErrorHolder second;
            EXPECT_EQ(ErrorHolder(), &holder);
        }
        // The end of the second holder must not clear the registration of the first.
        EXPECT_EQ(ErrorHolder(), &holder);
    }
    EXPECT_EQ(ErrorHolder(), nullptr);
}

TEST(ErrorHolderTest, CurrentEntryFollowsTheCodeAndUnknownCodesGiveTheLastEntry) {
    CErrorHolder holder;
    holder.SetCurrent(78);
    EXPECT_EQ(holder.Code(), 78u);
    EXPECT_EQ(holder.Text(), "除数不能为0。");
    // The fallback replaces the current entry, so 78 does not stay in place.
    holder.SetCurrent(84);
    EXPECT_EQ(holder.Code(), 83u);
    EXPECT_EQ(holder.Text(), "未知错误。");
}

}  // namespace
}  // namespace plc
