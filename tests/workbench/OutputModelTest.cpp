/*
 * Exercises the four-tab text store behind the output window, with a fake view recording what a
 * window would receive. Text goes in through AppendText or the sink's Append, has its line feeds
 * turned into carriage return and line feed, and is kept per tab. Only the shown tab's text goes
 * on to the view, as an appended piece or, after a tab change, as a whole. The fixture attaches
 * the view before it selects tab 0, and the tests that append to tab 0 rely on that start.
 */
#include "workbench/OutputModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plc {
namespace {

// Keeps what a real text window would show.
class FakeView : public IOutputView {
public:
    void ShowText(const std::string& t, size_t c, bool scroll) override {
        text = t;
        caret = c;
        scrolled = scroll;
        ++wholeShows;
    }
    // The call carries no caret, so the fake moves it to the end and marks the view scrolled by
    // itself. A caret seen after a plain append is therefore this rule's result, not a number sent
    // by the model.
    void AppendShownText(const std::string& added) override {
        text += added;
        caret = text.size();
        scrolled = true;
    }
    void MarkTab(int tab) override { marked = tab; }

    std::string text;
    size_t caret = 0;
    bool scrolled = false;
    int wholeShows = 0;
    int marked = -1;
};

class OutputModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.SetView(&view);
        model.SelectTab(0);
    }
    COutputModel model;
    FakeView view;
};

TEST_F(OutputModelTest, LinesOfTheShownTabGetCarriageReturnsAndTheCaretAtTheEnd) {
    model.SelectTab(2);
    EXPECT_TRUE(model.AppendText(2, "开始在线中...\n"));
    EXPECT_TRUE(model.AppendText(2, "停止在线！\n"));
    const std::string expected = "开始在线中...\r\n停止在线！\r\n";
    EXPECT_EQ(model.Text(2), expected);
    // Positions count bytes of the converted text, so each line adds two bytes for its ending, and
    // a multibyte character counts more than once.
    EXPECT_EQ(model.EndPosition(2), expected.size());
    EXPECT_EQ(view.text, expected);
    EXPECT_EQ(view.caret, expected.size());
    EXPECT_TRUE(view.scrolled);
    EXPECT_EQ(view.marked, 2);
}

TEST_F(OutputModelTest, AnotherTabsTextIsOnlyStoredAndShowsFromTheTopWhenSelected) {
    model.AppendText(0, "a\n");
    model.AppendText(3, "error 58\n");
    EXPECT_EQ(view.text, "a\r\n");
    EXPECT_EQ(model.Text(3), "error 58\r\n");
    model.SelectTab(3);
    EXPECT_EQ(view.text, "error 58\r\n");
    EXPECT_EQ(view.caret, 0u);
    EXPECT_FALSE(view.scrolled);
    EXPECT_EQ(model.ShownTab(), 3);
    EXPECT_EQ(view.marked, 3);
}

TEST_F(OutputModelTest, ClearAllKeepsTheWindowUntilTheNextAppendShowsOnlyTheNewText) {
    model.AppendText(0, "old\n");
    model.AppendText(1, "x");
    model.ClearAll();
    for (int t = 0; t < kOutputTabCount; ++t) {
        EXPECT_EQ(model.Text(t), "");
        EXPECT_EQ(model.EndPosition(t), 0u);
    }
    // Clearing empties the store without telling the view, so the old line stays visible. The next
    // append then has to replace it, and the caret lands at 5, the length of "new" plus two ending
    // bytes.
    EXPECT_EQ(view.text, "old\r\n");
    model.AppendText(0, "new\n");
    EXPECT_EQ(view.text, "new\r\n");
    EXPECT_EQ(view.caret, 5u);
}

TEST_F(OutputModelTest, ATabOutsideTheFourChangesNothing) {
    model.AppendText(0, "a");
    // Valid tabs run from 0 to 3, so -1 and 4 are the nearest values outside on each side.
    for (int tab : {-1, 4, 100}) {
        EXPECT_FALSE(model.AppendText(tab, "b\n")) << tab;
        model.SelectTab(tab);
    }
    EXPECT_EQ(model.ShownTab(), 0);
    EXPECT_EQ(model.Text(0), "a");
    EXPECT_EQ(view.text, "a");
}

TEST_F(OutputModelTest, TextWithoutLineFeedsAndEmptyTextAppendAsTheyAre) {
    model.AppendText(0, "");
    model.AppendText(0, "a\r");
    // Every line feed gets its own carriage return, even right after one that is already there:
    // "a\r" followed by two line feeds becomes "a\r\r\n\r\n".
    model.AppendText(0, "\n\n");
    EXPECT_EQ(model.Text(0), "a\r\r\n\r\n");
    EXPECT_EQ(view.text, model.Text(0));
}

TEST_F(OutputModelTest, AppendsToTheShownTabDoNotResendTheWholeText) {
    // The count is taken here because the fixture's own tab selection may already have sent a
    // whole text.
    int before = view.wholeShows;
    for (int i = 0; i < 100; ++i) model.AppendText(0, "line\n");
    EXPECT_EQ(view.wholeShows, before);
    EXPECT_EQ(view.text, model.Text(0));
}

TEST_F(OutputModelTest, TheCompilersLinesArriveThroughTheSink) {
    IOutputSink& sink = model;
    sink.Append(kTabCompile, "compiling\n");
    sink.Append(kTabError, "error 58\n");
    EXPECT_EQ(model.Text(0), "compiling\r\n");
    EXPECT_EQ(model.Text(3), "error 58\r\n");
}

TEST(OutputTabTitleTest, TheFourTitles) {
    EXPECT_STREQ(OutputTabTitle(0), "编译");
    EXPECT_STREQ(OutputTabTitle(1), "调试");
    EXPECT_STREQ(OutputTabTitle(2), "信息");
    EXPECT_STREQ(OutputTabTitle(3), "错误");
    EXPECT_STREQ(OutputTabTitle(4), "");
}

}  // namespace
}  // namespace plc
