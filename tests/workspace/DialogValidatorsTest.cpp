// The project dialogs' decisions: identifier fields, the new-project name
// and folder, the insert-POU result, the task settings and the array bounds.

#include "workspace/DialogValidators.h"

#include <gtest/gtest.h>

namespace plc {
namespace {

TEST(DialogValidatorsTest, IdentifierFieldKeepsIdentifierCharactersAndDropsALoneDigit) {
    struct Row {
        const char* in;
        const char* out;
    };
    // Characters outside letters, digits and underscore are removed, including each byte of a
    // Chinese character. A result that is a single digit is then emptied. "9z" and "1a" stay, so
    // filtering does not make a name valid.
    const Row rows[] = {
        {"1", ""},       {"abc", "abc"},    {"a-b c", "abc"}, {"_1", "_1"},    {"9z", "9z"},
        {"\t\n", ""},    {"变量x", "x"},    {"a1", "a1"},     {"1a", "1a"},    {"", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(FilterIdentifier(r.in), r.out) << r.in;
    // Typing 1 then abc: the lone 1 goes at once, so abc stays.
    std::string field;
    // Runs the filter after each key as the field does: "1" becomes "", then "a", "ab", "abc".
    // Pasted in one go, "1a" would have kept its digit.
    for (char c : std::string("1abc")) field = FilterIdentifier(field + c);
    EXPECT_EQ(field, "abc");
    EXPECT_TRUE(IsIdentifier("_a9"));
    // IsIdentifier is the stricter check. It refuses a leading digit that FilterIdentifier lets
    // through.
    EXPECT_FALSE(IsIdentifier("9a"));
    EXPECT_FALSE(IsIdentifier(".a"));
    EXPECT_FALSE(IsIdentifier(""));
}

TEST(DialogValidatorsTest, NewProjectName) {
    // These checks return a refusal, so an empty optional means the name is accepted.
    EXPECT_FALSE(CheckNewProjectName("abc"));
    auto empty = CheckNewProjectName("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text, "工程名称不能为空！");
    EXPECT_EQ(empty->title, "错误");
    // The refusal also tells the dialog what to put back in the field, here nothing.
    EXPECT_EQ(empty->resetValue, std::optional<std::string>(""));
    for (const char* bad : {".a", "a.b", "1ab", "a b"}) {
        auto r = CheckNewProjectName(bad);
        ASSERT_TRUE(r) << bad;
        EXPECT_EQ(r->text, "输入工程名非法！");
        EXPECT_EQ(r->focusField, kNewProjectNameField);
    }
    EXPECT_FALSE(CheckNewProjectName(std::string(49, 'a')));
    // 49 characters are the most a project name may have, and the 50th is refused.
    EXPECT_TRUE(CheckNewProjectName(std::string(50, 'a')));
    EXPECT_EQ(ProjectFolderRefusal().text, "不能创建工程，请查看路径是否正确或者工程已存在！");
    EXPECT_EQ(ProjectFolderRefusal().title, "警告");
}

TEST(DialogValidatorsTest, ProposedFolderIsTheOneAboveThePreviousProject) {
    // The last folder is the previous project itself, so it is cut off: "/home/u/B/A/" gives
    // "/home/u/B/". With no previous path, or one without a slash, the Project folder below the
    // program folder is proposed.
    EXPECT_EQ(ProposedBaseFolder(std::string("/home/u/B/A/"), "/opt/p"), "/home/u/B/");
    EXPECT_EQ(ProposedBaseFolder(std::nullopt, "/opt/p"), "/opt/p/Project/");
    EXPECT_EQ(ProposedBaseFolder(std::string("noslash"), "/opt/p"), "/opt/p/Project/");
    EXPECT_EQ(ProposedBaseFolder(std::string(""), "/opt/p"), "/opt/p/Project/");
    // The name is used twice, for the project's folder and for the file in it. Until a name is
    // typed the text shows just the base folder.
    EXPECT_EQ(ProjectPathText("/b/", "P1"), "/b/P1/P1.qvp");
    EXPECT_EQ(ProjectPathText("/b/", ""), "/b/");
}

TEST(DialogValidatorsTest, InsertPouResultsAndTitles) {
    // The first argument is the kind of thing to insert: 0 data type, 1 program, 2 function block,
    // 3 function, as the titles below show. The result depends on the button pressed, and St gives
    // 1 for each of the last three kinds.
    EXPECT_EQ(InsertPouResult(1, PouButton::St), 1);
    EXPECT_EQ(InsertPouResult(1, PouButton::Fbd), 3);
    EXPECT_EQ(InsertPouResult(1, PouButton::Ld), 4);
    EXPECT_EQ(InsertPouResult(0, PouButton::Array), 5);
    EXPECT_EQ(InsertPouResult(0, PouButton::Struct), 6);
    EXPECT_EQ(InsertPouResult(2, PouButton::St), 1);
    EXPECT_EQ(InsertPouResult(3, PouButton::St), 1);
    EXPECT_EQ(InsertPouTitle(0), "插入数据类型");
    EXPECT_EQ(InsertPouTitle(1), "插入程序");
    EXPECT_EQ(InsertPouTitle(2), "新建功能块");
    EXPECT_EQ(InsertPouTitle(3), "新建功能");
    // The limit depends on the kind: a program name may have 31 characters, a function name 190.
    EXPECT_EQ(MaxPouNameChars(1), 31);
    EXPECT_EQ(MaxPouNameChars(3), 190);
    EXPECT_FALSE(CheckPouName("x1"));
    for (const char* bad : {"", "1x", ".x"}) {
        auto r = CheckPouName(bad);
        ASSERT_TRUE(r) << bad;
        // One message serves for an empty name and for a name with a wrong first character.
        EXPECT_EQ(r->text, "名称不能为空，重新输入！");
        EXPECT_EQ(r->title, "警告");
    }
    EXPECT_FALSE(RenameOkEnabled(""));
    EXPECT_TRUE(RenameOkEnabled("a"));
}

TEST(DialogValidatorsTest, TaskSettings) {
    struct Row {
        TaskFields in;
        const char* message;  // nullptr: accepted
        // The text to put back in the refused field, or nullptr when the field is left as the user
        // typed it.
        const char* reset;
    };
    const char* interval = "循环间隔不能输入小于20ms的数,请重新输入！";
    const char* priority = "优先级为1-5个级别的数,请重新输入！";
    // Rows sit on both sides of each limit: interval 19 and 20, priority 0 and 1, then 5 and 6. An
    // empty number is refused like one out of range. The fields are name, interval, priority and
    // the number that sets the stack.
    const Row rows[] = {
        {{"T", "19", "3", 2}, interval, "50"},   {{"T", "20", "3", 2}, nullptr, nullptr},
        {{"T", "", "3", 2}, interval, "50"},     {{"T", "50", "0", 2}, priority, "3"},
        {{"T", "50", "1", 2}, nullptr, nullptr}, {{"T", "50", "5", 2}, nullptr, nullptr},
        {{"T", "50", "6", 2}, priority, "3"},    {{"T", "50", "", 2}, priority, "3"},
        {{"", "50", "3", 2}, "任务名称不能输入空！", nullptr},
        // 21 characters are the task record's limit; one more is refused, never cut.
        {{std::string(21, 'T'), "50", "3", 2}, nullptr, nullptr},
        {{std::string(22, 'T'), "50", "3", 2}, "任务名称不能超过21个字符！", nullptr},
    };
    for (const Row& r : rows) {
        TaskCheck c = CheckTask(r.in);
        if (!r.message) {
            ASSERT_TRUE(c.values) << r.in.interval << "/" << r.in.priority;
            // An accepted row has no message or reset to compare, and the null pointers must not
            // reach the lines below.
            continue;
        }
        ASSERT_TRUE(c.refusal) << r.in.interval << "/" << r.in.priority;
        EXPECT_EQ(c.refusal->text, r.message);
        EXPECT_EQ(c.refusal->title, "警告");
        // A null pointer has to become an empty optional first, since a std::string cannot be
        // built from it.
        EXPECT_EQ(c.refusal->resetValue, r.reset ? std::optional<std::string>(r.reset) : std::nullopt);
    }
    EXPECT_EQ(CheckTask({std::string(21, 'T'), "50", "3", 2}).values->name, std::string(21, 'T'));
    EXPECT_EQ(CheckTask({std::string(22, 'T'), "50", "3", 2}).refusal->focusField, kTaskNameField);
    TaskCheck none = CheckTask({"T", "100", "4", 0});
    ASSERT_TRUE(none.values);
    // The last field is 0 here and the stack becomes 2. A 4 in that field is taken over as it is,
    // as the last line of this test shows.
    EXPECT_EQ(none.values->stack, 2u);
    EXPECT_EQ(none.values->interval, 100u);
    EXPECT_EQ(none.values->priority, 4u);
    EXPECT_EQ(none.values->programs, 1u);
    EXPECT_EQ(CheckTask({"T", "100", "4", 4}).values->stack, 4u);
}

TEST(DialogValidatorsTest, ArrayBounds) {
    EXPECT_EQ(CheckArrayBounds("1", "100", "BOOL").typeText, std::optional<std::string>("ARRAY[1..100] OF BOOL"));
    EXPECT_EQ(CheckArrayBounds("0", "1", "INT").typeText, std::optional<std::string>("ARRAY[0..1] OF INT"));
    // The bounds go into the type text as typed, leading zeros included.
    EXPECT_EQ(CheckArrayBounds("007", "10", "INT").typeText, std::optional<std::string>("ARRAY[007..10] OF INT"));
    // The upper bound must be greater than the lower one. Equal bounds, an array of one element,
    // are refused.
    ArrayCheck same = CheckArrayBounds("5", "5", "INT");
    ASSERT_TRUE(same.refusal);
    EXPECT_EQ(same.refusal->text, "数组上标必须大于数组下标！");
    ArrayCheck down = CheckArrayBounds("7", "3", "INT");
    ASSERT_TRUE(down.refusal);
    EXPECT_EQ(down.refusal->focusField, kArrayUpperField);
    // The upper field is reset to the lower bound, 7, and not to a fixed number.
    EXPECT_EQ(down.refusal->resetValue, std::optional<std::string>("7"));
    ArrayCheck noLower = CheckArrayBounds("", "3", "INT");
    ASSERT_TRUE(noLower.refusal);
    EXPECT_EQ(noLower.refusal->text, "数组下标必须大于等于0！");
    EXPECT_EQ(noLower.refusal->resetValue, std::optional<std::string>("1"));
    // An empty upper bound gets the same message as one that is too small, while an empty lower
    // bound has a message of its own and is reset to 1.
    ArrayCheck noUpper = CheckArrayBounds("0", "", "INT");
    ASSERT_TRUE(noUpper.refusal);
    EXPECT_EQ(noUpper.refusal->text, "数组上标必须大于数组下标！");
    EXPECT_EQ(noUpper.refusal->title, "错误");
    EXPECT_STREQ(kArrayElementTypes[0], "BOOL");
    // Code and dialog may refer to the element types by position, so the order of this table is
    // part of what is tested.
    EXPECT_STREQ(kArrayElementTypes[7], "TIME");
}

TEST(DialogValidatorsTest, ValidIdentifierNamesOfTheDiagramEditors) {
    // 1 + 253 = 254 bytes, the longest name accepted. The row after it adds one byte and must
    // fail.
    const std::string long254 = "A" + std::string(253, 'b');
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"Start", true},
        {"  Start  ", true},         // spaces at both ends are trimmed
        {"Timer1.Q", true},
        {"a[1]", true},
        {"Tank.level[i]", true},
        {"x_1", true},
        {long254, true},
        {long254 + "c", false},      // 255 bytes
        {"", false},
        {"   ", false},
        {"_start", false},           // a letter first
        {"1abc", false},
        {".a", false},
        {"[a]", false},
        {"a]b[", false},             // ']' before any '['
        {"a b", false},
        {"a-b", false},
        {"a;b", false},
        {"温度", false},             // bytes of a double-byte character
        {"A温", false},
        {"\tStart", false},          // only spaces are trimmed
        {"IF", false},
        {"if", false},               // keywords in any case
        {"Time", false},
        {"END_IF", false},
    };
    // The rule differs from IsIdentifier above. Dots and index brackets are allowed after the
    // first letter, but a leading underscore and keywords are not. The quotes in the message make
    // blanks at the ends visible.
    for (const auto& c : cases) EXPECT_EQ(IsValidIdentifier(c.name), c.valid) << '"' << c.name << '"';
}

}  // namespace
}  // namespace plc
