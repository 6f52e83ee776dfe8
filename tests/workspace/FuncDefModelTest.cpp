// The definition dialog's decisions: the port lists with their checks, the
// selection, the declaration text, and the drawing with its hit test.

#include "workspace/FuncDefModel.h"

#include <gtest/gtest.h>

#include "support/RecordingPainter.h"

namespace plc::test {
namespace {

// Returns -1 for a name not in the table, which is also the model's value for "no type chosen". A
// misspelt type in a test therefore shows up as the refusal to insert without a type.
int TypeIndex(const std::string& type) {
    for (int i = 0; i < kFuncDefTypeCount; ++i)
        if (type == kFuncDefTypeNames[i]) return i;
    return -1;
}

// A model opened as the dialog opens.
CFuncDefModel Open(bool functionBlock, const std::string& name) {
    // The kind and the name are set before Init. A function comes out of these steps with one
    // output port bearing its own name, a function block with none.
    CFuncDefModel m;
    m.SetFunctionBlock(functionBlock);
    m.SetPouName(name);
    m.Init();
    return m;
}

// Inserts a port through the fields; the refusal's text, empty when it went in.
std::string Insert(CFuncDefModel& m, int kind, const std::string& name, const std::string& type,
                   const std::string& init = "") {
    // The kind comes first because choosing it changes the selection, and a selection fills the
    // fields written below. With no port selected the new one goes to the top of its list, so
    // inserting c, b, a yields a, b, c.
    m.ChoosePortKind(kind);
    m.m_strPortName = name;
    m.m_strInitValue = init;
    m.m_nTypeIndex = TypeIndex(type);
    std::optional<MessageBoxRequest> refusal = m.InsertPort();
    // The title is dropped here; a test that needs it calls InsertPort itself.
    return refusal ? refusal->text : "";
}

// Takes the names in list order, so one comparison checks both the content and the order of a
// category.
std::vector<std::string> Names(const CFuncDefModel& m, int category) {
    std::vector<std::string> out;
    for (const FuncDefPort& p : m.Ports(category)) out.push_back(p.name);
    return out;
}

TEST(FuncDefModelTest, OpeningGivesAFunctionItsOutputAndChoosesNoType) {
    CFuncDefModel fn = Open(false, "Add2");
    ASSERT_EQ(fn.Ports(kPortOutput).size(), 1u);
    EXPECT_EQ(fn.Ports(kPortOutput)[0].name, "Add2");
    EXPECT_EQ(fn.Ports(kPortOutput)[0].type, "BOOL");
    // The type has to be picked before a port can go in, as -1 is refused by InsertPort.
    EXPECT_EQ(fn.m_nTypeIndex, -1);
    EXPECT_EQ(fn.m_nPortKind, kPortInput);
    EXPECT_EQ(fn.m_strPortName, "port");
    // The kind set in the fields and the category of the selected port are separate: the kind
    // starts as input while nothing is selected yet.
    EXPECT_EQ(fn.Category(), kPortNone);
    CFuncDefModel fb = Open(true, "Fb1");
    EXPECT_TRUE(fb.Ports(kPortOutput).empty());
}

TEST(FuncDefModelTest, DeclarationGoldens) {
    struct Case {
        const char* what;
        // Held by value, so each case keeps its own copy of the model in the state reached when
        // the table is built.
        CFuncDefModel model;
        std::string expected;
    };
    CFuncDefModel add2 = Open(false, "Add2");
    EXPECT_EQ(Insert(add2, kPortInput, "B", "INT"), "");
    add2.SelectRow("VAR_INPUT", "B");
    EXPECT_EQ(Insert(add2, kPortInput, "A", "INT"), "");  // ChoosePortKind cleared the selection: at the top
    add2.ChoosePortKind(kPortOutput);                     // selects the function's output
    // With the output selected, this changes the port's own type from BOOL to INT. That type ends
    // up behind the function's name in the header, and the output gets no VAR_OUTPUT section.
    add2.ChooseType(TypeIndex("INT"));
    CFuncDefModel enBlock = Open(true, "FB1");
    EXPECT_EQ(Insert(enBlock, kPortInput, "EN", "BOOL", "TRUE"), "");
    EXPECT_EQ(Insert(enBlock, kPortOutput, "Q", "REAL", "1.5"), "");
    CFuncDefModel internals = Open(true, "Counter");
    EXPECT_EQ(Insert(internals, kPortInternal, "n", "DINT", "7"), "");
    // Inserted after n, so it is declared before it. With no initial value the ":=" is left out.
    EXPECT_EQ(Insert(internals, kPortInternal, "t", "TIME"), "");
    // Part of each expected text, byte for byte. The input and output sections end with an empty
    // line before it, the VAR section does not.
    const std::string comment = "(*----------------请在下面书写程序代码----------------------*)\n\n\n";
    const Case cases[] = {
        {"function", add2,
         "FUNCTION  Add2: INT\nVAR_INPUT\n\tA : INT;\n\tB : INT;\nEND_VAR\n\n" + comment + "END_FUNCTION\n"},
        {"block", enBlock,
         "FUNCTION_BLOCK  FB1\nVAR_INPUT\n\tEN : BOOL:=TRUE;\nEND_VAR\n\nVAR_OUTPUT\n\tQ : REAL:=1.5;\nEND_VAR\n\n" +
             comment + "END_FUNCTION_BLOCK\n"},
        {"internals", internals,
         "FUNCTION_BLOCK  Counter\nVAR\n\tt : TIME;\n\tn : DINT:=7;\nEND_VAR\n" + comment + "END_FUNCTION_BLOCK\n"},
        {"empty", Open(true, "E"), "FUNCTION_BLOCK  E\n" + comment + "END_FUNCTION_BLOCK\n"},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that the declaration replaces the text instead of being
        // appended to it.
        std::string text = "old text";
        EXPECT_TRUE(c.model.BuildDeclaration(text));
        EXPECT_EQ(text, c.expected) << c.what;
    }
}

TEST(FuncDefModelTest, PortLimits) {
    CFuncDefModel fb = Open(true, "Big");
    // Inputs and outputs are counted separately, up to 19 each. The prefixes keep the names
    // distinct, because a name may not be repeated across the lists.
    for (int i = 0; i < 19; ++i) {
        ASSERT_EQ(Insert(fb, kPortInput, "i" + std::to_string(i), "INT"), "") << i;
        ASSERT_EQ(Insert(fb, kPortOutput, "o" + std::to_string(i), "INT"), "") << i;
    }
    EXPECT_EQ(Insert(fb, kPortInput, "i19", "INT"), "输入端口过多！");
    EXPECT_EQ(Insert(fb, kPortOutput, "o19", "INT"), "输出端口过多！");
    // Internal variables are not bound by the limit of 19: thirty go in.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(Insert(fb, kPortInternal, "v" + std::to_string(i), "INT"), "") << i;
    EXPECT_EQ(fb.Ports(kPortInput).size(), 19u);
    EXPECT_EQ(fb.Ports(kPortOutput).size(), 19u);

    CFuncDefModel fn = Open(false, "F");
    // The function's own output already fills its list, so the limit here is one, refused with the
    // same text as the twentieth output of a block.
    EXPECT_EQ(Insert(fn, kPortOutput, "second", "INT"), "输出端口过多！");
    EXPECT_EQ(fn.Ports(kPortOutput).size(), 1u);
}

TEST(FuncDefModelTest, RefusedNamesAndTypes) {
    struct Case {
        int kind;
        std::string name;
        std::string type;  // empty: none chosen
        std::string init;
        std::string message;
        std::string title;
    };
    // The duplicate message speaks of the input ports whichever list holds the clash. Keywords are
    // matched without regard to case, as "end_var" shows. The numeric cases lie above their type's
    // bound: 300 against 127 for SINT, 65536 against 65535 for WORD.
    const Case cases[] = {
        // A name used for an input cannot name an internal variable, nor the function's own output.
        {kPortInternal, "IN1", "INT", "", "输入端口中有相同的名字！", "Warning"},
        {kPortInput, "F", "INT", "", "输入端口中有相同的名字！", "Warning"},
        {kPortInput, "", "INT", "", "变量名不能为空！", "Error"},
        {kPortInput, "IF", "INT", "", "变量名不能为关键字！", "Error"},
        {kPortInput, "end_var", "INT", "", "变量名不能为关键字！", "Error"},
        {kPortInput, "a;b", "INT", "", "变量名非法！", "Error"},
        {kPortInput, "x", "", "", "请选择数据类型！", "Warning"},
        {kPortInput, "x", "SINT", "300", "不是有效数字或超出允许范围。", "初值输入错误……"},
        {kPortInput, "x", "WORD", "65536", "不是有效数字或超出允许范围。", "初值输入错误……"},
        {kPortInput, "x", "BOOL", "1", "请输入TRUE或FALSE。", "初值输入错误……"},
        {kPortInput, "x", "TIME", "5s", "时间格式错误。", "初值输入错误……"},
        // The value is checked before the name.
        {kPortInput, "", "INT", "x", "不是有效数字或超出允许范围。", "初值输入错误……"},
    };
    for (const Case& c : cases) {
        // A fresh model for each case, so that nothing left in the fields or the selection by one
        // refusal reaches the next.
        CFuncDefModel m = Open(false, "F");
        ASSERT_EQ(Insert(m, kPortInput, "IN1", "INT"), "");
        m.ChoosePortKind(c.kind);
        m.m_strPortName = c.name;
        m.m_strInitValue = c.init;
        // Stands for a dialog in which no type was picked.
        m.m_nTypeIndex = c.type.empty() ? -1 : TypeIndex(c.type);
        std::optional<MessageBoxRequest> refusal = m.InsertPort();
        ASSERT_TRUE(refusal.has_value()) << c.name << " " << c.type;
        EXPECT_EQ(refusal->text, c.message) << c.name << " " << c.type;
        EXPECT_EQ(refusal->title, c.title) << c.name;
        // The two rows are IN1 and the function's own output F.
        EXPECT_EQ(m.Rows().size(), 2u) << c.name;  // nothing went in
    }
}

TEST(FuncDefModelTest, AcceptedInitialValues) {
    // DATE and ARRAY take free text here, although CInitValueChecker by itself refuses DATE. An
    // empty value means that the port has no initial value.
    const std::pair<const char*, const char*> cases[] = {
        {"SINT", "127"}, {"DATE", "anything at all"}, {"ARRAY", "[1,2]"}, {"BOOL", "FALSE"},
        {"TIME", "T#1s"}, {"REAL", "2.5"}, {"INT", ""},
    };
    for (const auto& [type, init] : cases) {
        CFuncDefModel m = Open(true, "B");
        EXPECT_EQ(Insert(m, kPortInput, "x", type, init), "") << type << " " << init;
        ASSERT_EQ(m.Ports(kPortInput).size(), 1u);
        EXPECT_EQ(m.Ports(kPortInput)[0].type, type);
        EXPECT_EQ(m.Ports(kPortInput)[0].initValue, init);
    }
}

TEST(FuncDefModelTest, InsertGoesInFrontOfTheSelectedPort) {
    CFuncDefModel m = Open(true, "B");
    // Each insertion goes to the top, so the names are given in reverse.
    for (const char* n : {"c", "b", "a"}) ASSERT_EQ(Insert(m, kPortInput, n, "INT"), "");
    EXPECT_EQ(Names(m, kPortInput), (std::vector<std::string>{"a", "b", "c"}));
    m.SelectRow("VAR_INPUT", "c");  // the third input
    ASSERT_NE(m.SelectedPort(), nullptr);
    EXPECT_EQ(m.m_nPortKind, kPortInput);
    // The fields are set directly. The Insert helper would clear the selection by choosing the
    // kind, and EditPortName would drop it because the name differs.
    m.m_strPortName = "x";
    m.m_nTypeIndex = TypeIndex("BOOL");
    ASSERT_FALSE(m.InsertPort().has_value());
    EXPECT_EQ(Names(m, kPortInput), (std::vector<std::string>{"a", "b", "x", "c"}));
    // The stored index has to match the position after an insertion in the middle; here c moves
    // from 2 to 3.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.Ports(kPortInput)[i].index, i);
    // "c" stays selected: the next one goes in front of it again.
    EXPECT_EQ(m.SelectedPort()->name, "c");
}

TEST(FuncDefModelTest, MovingAtTheEndsChangesNothing) {
    CFuncDefModel m = Open(true, "B");
    for (const char* n : {"c", "b", "a"}) ASSERT_EQ(Insert(m, kPortInput, n, "INT"), "");
    const std::vector<std::string> before = Names(m, kPortInput);
    m.SelectRow("VAR_INPUT", "a");
    // The first port has nowhere to go, and the list must not wrap round.
    m.MovePortUp();
    EXPECT_EQ(Names(m, kPortInput), before);
    m.SelectRow("VAR_INPUT", "c");
    m.MovePortDown();
    EXPECT_EQ(Names(m, kPortInput), before);
    // The refused move down kept c selected, so this call moves it from position 2 to 1.
    m.MovePortUp();
    EXPECT_EQ(Names(m, kPortInput), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(m.SelectedPort()->name, "c");
    EXPECT_EQ(m.Ports(kPortInput)[1].index, 1);
    // Removes c, the selected port, and leaves nothing selected. b closes the gap, its index going
    // from 2 back to 1.
    m.DeletePort();
    EXPECT_EQ(Names(m, kPortInput), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(m.SelectedPort(), nullptr);
    EXPECT_EQ(m.Ports(kPortInput)[1].index, 1);
}

TEST(FuncDefModelTest, AFunctionsOutputStaysFixed) {
    CFuncDefModel m = Open(false, "F");
    // For a function this also selects its single output, which is what locks the name, insert and
    // delete controls.
    m.ChoosePortKind(kPortOutput);
    ASSERT_NE(m.SelectedPort(), nullptr);
    EXPECT_TRUE(m.IsSelectionFixed());
    EXPECT_FALSE(m.NameEnabled());
    EXPECT_FALSE(m.InsertEnabled());
    EXPECT_FALSE(m.DeleteEnabled());
    // Called although the control is disabled: the model itself has to refuse, not just the
    // dialog.
    m.DeletePort();
    EXPECT_EQ(m.Ports(kPortOutput).size(), 1u);
    // No value means that the dialog may close.
    EXPECT_FALSE(m.CheckOk().has_value());
    m.ChoosePortKind(kPortInternal);
    EXPECT_EQ(m.SelectedPort(), nullptr);
    EXPECT_TRUE(m.NameEnabled());
    // Unlike DeletePort, this removes the function's fixed output too, which is the way to reach
    // the refusal below.
    m.ClearPorts();
    std::optional<MessageBoxRequest> ok = m.CheckOk();
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->text, "功能必须有一个输出端口！");
    EXPECT_EQ(ok->title, "错误...");
    // A function block may be accepted without any output.
    EXPECT_FALSE(Open(true, "B").CheckOk().has_value());
}

TEST(FuncDefModelTest, SelectionFillsTheFieldsAndTypingAnotherNameDropsIt) {
    CFuncDefModel m = Open(true, "B");
    ASSERT_EQ(Insert(m, kPortInternal, "v", "TIME", "T#2s"), "");
    ASSERT_EQ(Insert(m, kPortInput, "i", "INT"), "");
    m.SelectRow("VAR", "v");
    EXPECT_EQ(m.Category(), kPortInternal);
    EXPECT_EQ(m.m_strPortName, "v");
    EXPECT_EQ(m.m_strInitValue, "T#2s");
    EXPECT_EQ(m.m_nPortKind, kPortInternal);
    EXPECT_EQ(m.m_nTypeIndex, TypeIndex("TIME"));
    // With a port selected, the choice is written to that port at once, without a further step.
    m.ChooseType(TypeIndex("DINT"));
    EXPECT_EQ(m.Ports(kPortInternal)[0].type, "DINT");
    m.EditPortName("v");  // the same name keeps it
    EXPECT_NE(m.SelectedPort(), nullptr);
    // A different name counts as the start of a new port, so the selection goes and later choices
    // no longer touch v.
    m.EditPortName("v2");
    EXPECT_EQ(m.SelectedPort(), nullptr);
    // A type chosen without a selection changes no port.
    m.ChooseType(TypeIndex("BOOL"));
    EXPECT_EQ(m.Ports(kPortInternal)[0].type, "DINT");
    EXPECT_EQ(m.Ports(kPortInput)[0].type, "INT");
    // i is an input, so looking for it among the outputs finds nothing.
    m.SelectRow("VAR_OUTPUT", "i");  // the row's section decides the list
    EXPECT_EQ(m.SelectedPort(), nullptr);
}

TEST(FuncDefModelTest, RowsListInputsOutputsThenInternals) {
    CFuncDefModel m = Open(false, "F");
    ASSERT_EQ(Insert(m, kPortInternal, "v", "REAL"), "");
    ASSERT_EQ(Insert(m, kPortInput, "i", "INT", "3"), "");
    std::vector<FuncDefRow> rows = m.Rows();
    // The function's own output makes the third row. v was inserted first yet comes last, so the
    // order follows the sections and not the insertions.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].section, "VAR_INPUT");
    EXPECT_EQ(rows[0].initValue, "3");
    EXPECT_EQ(rows[1].section, "VAR_OUTPUT");
    EXPECT_EQ(rows[1].name, "F");
    EXPECT_EQ(rows[2].section, "VAR");
    EXPECT_EQ(rows[2].type, "REAL");
}

// ---- Drawing and hit test ----

class FuncDefDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m = Open(true, "Block");
        for (const char* n : {"in2", "in1"}) ASSERT_EQ(Insert(m, kPortInput, n, "INT"), "");
        ASSERT_EQ(Insert(m, kPortOutput, "q", "BOOL"), "");
        // Leaves no port selected, so the tests begin without a highlight.
        m.ChoosePortKind(kPortInput);
        // An area of 300 by 200; "56" is 12 by 12 in the recording font.
        m.Layout({300, 200}, {12, 12});
    }
    CFuncDefModel m;
};

TEST_F(FuncDefDrawingTest, LayoutTakesTheMiddleThird) {
    // 300 / 3 = 100, so the body spans 100 to 200 across, and it keeps 20 free above and below.
    // The measured size of the two digits becomes the box width and the row height.
    EXPECT_EQ(m.m_rcBlock, (PaintRect{100, 20, 200, 180}));
    EXPECT_EQ(m.m_nBoxWidth, 12);
    EXPECT_EQ(m.m_nRowHeight, 12);
}

TEST_F(FuncDefDrawingTest, HitTestRows) {
    struct Case {
        PaintPoint at;
        int category;
        const char* name;  // nullptr: nothing selected
    };
    // Rows are 12 high from y = 25: 36 gives (36 - 25) / 12 = 0, 37 gives 1, and 49 gives 2, past
    // the two inputs. Left of x = 100 are the inputs; from 200 on, the body's right edge included,
    // the outputs. At (210, 40) the row is 1, but there is only one output.
    const Case cases[] = {
        {{10, 25}, kPortInput, "in1"},   // first row from 5 below the body's top
        {{99, 36}, kPortInput, "in1"},
        {{50, 37}, kPortInput, "in2"},
        {{50, 49}, kPortNone, nullptr},  // a row beyond the list
        {{50, 24}, kPortNone, nullptr},  // above the first row
        {{150, 30}, kPortNone, nullptr},  // the body
        {{200, 25}, kPortOutput, "q"},
        {{299, 30}, kPortOutput, "q"},
        {{210, 40}, kPortNone, nullptr},
    };
    for (const Case& c : cases) {
        // One model goes through the cases in order, so a miss must also clear what the hit before
        // it selected.
        m.SelectAt(c.at);
        EXPECT_EQ(m.Category(), c.category) << c.at.x << "," << c.at.y;
        if (c.name) {
            ASSERT_NE(m.SelectedPort(), nullptr);
            EXPECT_EQ(m.SelectedPort()->name, c.name);
            EXPECT_EQ(m.m_strPortName, c.name);
        } else {
            EXPECT_EQ(m.SelectedPort(), nullptr);
        }
    }
}

TEST_F(FuncDefDrawingTest, DrawingRows) {
    // (40 - 25) / 12 = 1, the second input.
    m.SelectAt({10, 40});  // in2
    RecordingPainter p;
    m.Draw(p);
    using Op = RecordingPainter::Op;
    std::vector<RecordingPainter::Call> rects = p.Of(Op::Rectangle);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].rect, (PaintRect{50, 0, 250, 200}));  // the frame
    EXPECT_EQ(rects[1].rect, (PaintRect{100, 20, 200, 180}));
    EXPECT_EQ(rects[1].brush.colour, kFuncDefBodyColour);
    std::vector<RecordingPainter::Call> fills = p.Of(Op::Fill);
    // Three port boxes, then the dark box behind the selected name. The selection is painted after
    // the ports so that it covers the name drawn the first time.
    ASSERT_EQ(fills.size(), 4u);
    // An input's box ends at the body's left edge: 100 - 12 = 88.
    EXPECT_EQ(fills[0].rect, (PaintRect{88, 25, 100, 37}));  // input 1's box
    EXPECT_EQ(fills[0].colour, kFuncDefPortBoxColour);
    EXPECT_EQ(fills[1].rect, (PaintRect{88, 37, 100, 49}));
    // An output's box begins at the body's right edge and reaches 200 + 12 = 212.
    EXPECT_EQ(fills[2].rect, (PaintRect{200, 25, 212, 37}));  // the output's
    EXPECT_EQ(fills[3].colour, kFuncDefSelectedBack);
    ASSERT_NE(p.FindText("01"), nullptr);
    EXPECT_EQ(p.FindText("01")->rect, (PaintRect{88, 25, 100, 37}));
    ASSERT_NE(p.FindText("02"), nullptr);
    // Names: right-aligned left of the box for inputs (6 pixels a byte).
    ASSERT_NE(p.FindText("in1"), nullptr);
    // Three bytes take 18 pixels and 2 are left before the box: 88 - 2 - 18 = 68.
    EXPECT_EQ(p.FindText("in1")->p1, (PaintPoint{68, 25}));
    // The same gap of 2 on the other side: 212 + 2 = 214.
    EXPECT_EQ(p.FindText("q")->p1, (PaintPoint{214, 25}));
    // Centred in the body: five bytes take 30 pixels, and 100 + (100 - 30) / 2 = 135.
    EXPECT_EQ(p.FindText("Block")->p1, (PaintPoint{135, 40}));
    // The selected name again, in yellow on its dark box.
    std::vector<RecordingPainter::Call> texts = p.Of(Op::Text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, "in2");
    EXPECT_EQ(texts.back().textColour, kFuncDefSelectedText);
    EXPECT_EQ(texts.back().p1, (PaintPoint{68, 37}));
    // One pixel wider than the text on either side, which runs from 68 to 86.
    EXPECT_EQ(fills[3].rect, (PaintRect{67, 37, 87, 49}));
    // Transparent, so the text does not paint a background of its own over the dark box.
    EXPECT_EQ(texts.back().mode, BackgroundMode::Transparent);
}

TEST_F(FuncDefDrawingTest, LongNamesAreCutWithAStar) {
    CFuncDefModel wide = Open(true, "AVeryLongBlockNameIndeed");
    // 26 bytes would need 156 pixels. The star counts towards the 14 bytes that fit, so 13 letters
    // remain.
    ASSERT_EQ(Insert(wide, kPortInput, "abcdefghijklmnopqrstuvwxyz", "INT"), "");
    wide.Layout({300, 200}, {12, 12});
    RecordingPainter p;
    wide.Draw(p);
    // The body is 100 wide: a name gets 100 - 12 - 2 = 86 pixels, 14 bytes.
    EXPECT_NE(p.FindText("abcdefghijklm*"), nullptr);
    // The POU name gets the body's width: 16 bytes.
    EXPECT_NE(p.FindText("AVeryLongBlockN*"), nullptr);
    // A GBK character is never split.
    CFuncDefModel gbk = Open(true, "计数器计数器计数器计数器");
    gbk.Layout({300, 200}, {12, 12});
    RecordingPainter q;
    gbk.Draw(q);
    // Of the 16 bytes one goes to the star. The 15 left would end inside the eighth two-byte
    // character, so seven characters are kept.
    EXPECT_NE(q.FindText("计数器计数器计*"), nullptr);
}

}  // namespace
}  // namespace plc::test
