/*
 * Checks how compiler errors are reported: the message table, the error word that holds the last
 * code, and the formatted lines that reach the bound sink under their tab. The error word belongs
 * to process-wide state, so the fixture resets it before and after each test.
 */
#include "compiler/CompilerErrors.h"
#include "compiler/CompilerState.h"

#include <gtest/gtest.h>

#include "support/RecordingSink.h"

namespace plc {
namespace {

class CompilerErrorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CompilerState::Instance().Reset();
        SetOutputSink(&sink);
    }
    // TearDown runs before the fixture's members are destroyed, so the reset happens while the
    // sink still exists.
    void TearDown() override { CompilerState::Instance().Reset(); }
    test::RecordingSink sink;
};

TEST_F(CompilerErrorsTest, MessagesStandExactly) {
    struct Case { int code; const char* text; } cases[] = {
        {0, "未发现错误。"},
        {2, "该关键字为系统保留字。"},
        {3, "非有效的定义保留字。"},
        {5, "创建输出文件失败。"},
        {48, "忽略了'('符号。"},
        {62, "超出了嵌套层数。"},
        {82, "代码缓冲区段溢出.。"},
        {88, "数据类型不能转换。。"},
        {91, "未知错误。"},
    };
    for (auto c : cases) EXPECT_STREQ(ErrorMessage(c.code), c.text) << c.code;
}

TEST_F(CompilerErrorsTest, ReportSetsTheErrorWordAndWritesToTheErrorTab) {
    EXPECT_TRUE(NoError());
    ReportErrorCode(58);
    EXPECT_FALSE(NoError());
    EXPECT_EQ(ErrorWord(), 58);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].tab, kTabError);
    EXPECT_EQ(sink.lines[0].text, "标识符未定义。");
    ReportErrorCode(44);  // the word holds the last code
    EXPECT_EQ(ErrorWord(), 44);
    ResetError();
    EXPECT_TRUE(NoError());
}

TEST_F(CompilerErrorsTest, CodeOutsideTheTablePrintsUnknownErrorAndStillSetsTheWord) {
    // -1 lies below the table and 92 just above code 91, whose text is used for them. The error
    // word keeps the code as given, not 91.
    for (int code : {-1, 92, 1000}) {
        sink.lines.clear();
        ReportErrorCode(code);
        EXPECT_EQ(ErrorWord(), code);
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_EQ(sink.lines[0].text, "未知错误。");
    }
}

TEST_F(CompilerErrorsTest, OutputGoesToItsTabFormatted) {
    OutputText("\n库文件 %s 没有找到！", "a.st");
    OutputError("第 %d 行", 7);
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].tab, kTabCompile);
    EXPECT_EQ(sink.lines[0].text, "\n库文件 a.st 没有找到！");
    EXPECT_EQ(sink.lines[1].tab, kTabError);
    EXPECT_EQ(sink.lines[1].text, "第 7 行");
}

TEST_F(CompilerErrorsTest, LongLinesAreCutTo255WithoutSplittingACharacter) {
    std::string ascii(300, 'x');
    OutputText("%s", ascii.c_str());
    EXPECT_EQ(sink.lines.back().text.size(), 255u);

    // Two ASCII bytes, then double-byte characters: byte 255 is a trail byte.
    std::string mixed = "yy";
    while (mixed.size() < 300) mixed += "编";
    // Two ASCII bytes and 126 double-byte characters make 254. The next character would need bytes
    // 255 and 256, so the cut falls before it.
    OutputError("%s", mixed.c_str());
    EXPECT_EQ(sink.lines.back().text.size(), 254u);
    EXPECT_EQ(sink.lines.back().text, mixed.substr(0, 254));
}

TEST_F(CompilerErrorsTest, WithoutASinkLinesAreDroppedButTheWordIsSet) {
    SetOutputSink(nullptr);
    ReportErrorCode(7);
    OutputText("dropped");
    EXPECT_EQ(ErrorWord(), 7);
    // The fixture's sink stays empty, so a line is not sent to the sink that was bound before.
    EXPECT_TRUE(sink.lines.empty());
}

}  // namespace
}  // namespace plc
