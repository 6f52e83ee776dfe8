/*
 * Tests the logic of the ladder editor's dialogs without a window: contact and coil, variable,
 * block call and comment. A test fills a presenter's public fields, calls OnInitDialog where the
 * dialog has one, then plays the user's actions through the handler methods and reads the fields
 * back. Presenters hold pointers to the fixture's variable lists, so the lists must outlive them.
 * Refusals show up in two recorders, one for model messages and one for editor boxes. The block
 * call tests reach the variable presenter through a fake dialog whose callback plays the user.
 */
#include <gtest/gtest.h>

#include "LadderViewFixture.h"
#include "support/FakeEditorServices.h"

namespace plc::test {
namespace {

CVarDef Var(const std::string& name, const std::string& type, const std::string& init = {}) {
    CVarDef v = MakePort(name, type);
    v.m_strInitValue = init;
    return v;
}

class LadderPresenterTest : public ::testing::Test {
protected:
    // Joins what both recorders hold as text/title pairs, so one string comparison checks the
    // wording, the number and the absence of boxes. Model messages come first and editor boxes
    // second, whatever order they were shown in.
    std::string Boxes() const {
        std::string out;
        for (const auto& m : messages.shown) out += m.text + "/" + m.title + ";";
        for (const auto& b : boxes.asked) out += b.text + "/" + b.title + ";";
        return out;
    }
    RecordingMessages messages;
    RecordingMessageBox boxes;
    // "shared" stands in both lists with different types and values, so a test can tell which
    // scope answered. "lb" starts with 1, a BOOL value that is neither TRUE nor FALSE as text.
    std::vector<CVarDef> locals{Var("shared", "INT", "7"), Var("lb", "BOOL", "1"), Var("lt", "BOOL", "TRUE")};
    std::vector<CVarDef> globals{Var("shared", "BOOL", "FALSE"), Var("gt", "BOOL", "TRUE"), Var("gi", "INT", "3")};
};

class ContactCoilPresenterTest : public LadderPresenterTest {
protected:
    // The fields must be set before OnInitDialog, which uses them to fill the lists and look up
    // the variable. The presenter is returned by value but still points at the fixture's lists.
    CContactCoilPresenter Open(int mode, const std::string& name, int kind, int scope) {
        CContactCoilPresenter p;
        p.m_pLocals = &locals;
        p.m_pGlobals = &globals;
        p.m_nMode = mode;
        p.m_strName = name;
        p.m_nKind = kind;
        p.m_nScope = scope;
        p.OnInitDialog();
        return p;
    }
};

TEST_F(ContactCoilPresenterTest, OpeningFillsKindsVariablesAndTheRememberedValue) {
    CContactCoilPresenter coil = Open(CContactCoilPresenter::kCoil, "lt", 3, CContactCoilPresenter::kLocal);
    EXPECT_EQ(coil.m_kinds, (std::vector<std::string>{"-( )-", "-(/)-", "-(S)-", "-(R)-"}));
    // Kinds are indices into the list above, so 3 is the reset coil.
    EXPECT_EQ(coil.m_nKindSelection, 3);
    EXPECT_FALSE(coil.m_bContactEnabled);
    EXPECT_TRUE(coil.m_bCoilEnabled);
    EXPECT_EQ(coil.m_variableNames, (std::vector<std::string>{"shared", "lb", "lt"}));
    EXPECT_EQ(coil.m_strOpeningName, "lt");
    EXPECT_EQ(coil.m_strType, "BOOL");
    EXPECT_TRUE(coil.m_bBoolValueShown);
    EXPECT_EQ(coil.m_strInitValue, "TRUE");

    CContactCoilPresenter contact = Open(CContactCoilPresenter::kContact, "lb", 3, CContactCoilPresenter::kGlobal);
    EXPECT_EQ(contact.m_kinds, (std::vector<std::string>{"-| |-", "-|/|-"}));
    EXPECT_EQ(contact.m_nKindSelection, -1);  // a kind the contact list lacks
    EXPECT_TRUE(contact.m_bContactEnabled);
    EXPECT_FALSE(contact.m_bCoilEnabled);
    EXPECT_EQ(contact.m_variableNames, (std::vector<std::string>{"shared", "gt", "gi"}));
    EXPECT_EQ(contact.m_pRemembered, nullptr);  // "lb" is local only
    EXPECT_EQ(contact.m_strInitValue, "");
    // A scope change reloads the names and repeats the lookup for the name the dialog still holds,
    // so "lb" is found now.
    contact.OnScopeChange(CContactCoilPresenter::kLocal);
    EXPECT_EQ(contact.m_variableNames.size(), 3u);
    ASSERT_NE(contact.m_pRemembered, nullptr);
    EXPECT_EQ(contact.m_pRemembered->m_strName, "lb");
    contact.OnModeChange(CContactCoilPresenter::kCoil);
    EXPECT_EQ(contact.m_kinds.size(), 4u);
    // Kind 3 was kept while the contact list could not show it, so the coil list can select it
    // again.
    EXPECT_EQ(contact.m_nKindSelection, 3);
}

// A picked name is looked up in the list of the current scope first and then in the other one; a
// name in neither leaves type and value alone. For a BOOL just TRUE or FALSE is taken over, so the
// 1 of "lb" comes out empty. Other types keep their text: "shared" in local scope gives INT and 7.
TEST_F(ContactCoilPresenterTest, PickingAVariableTable) {
    struct Case {
        const char* what;
        int scope;
        std::string picked;
        std::string type;
        std::string init;
        bool boolShown;
    };
    const Case cases[] = {
        {"a BOOL with TRUE keeps it", CContactCoilPresenter::kLocal, "lt", "BOOL", "TRUE", true},
        {"a BOOL with 1 shows nothing", CContactCoilPresenter::kLocal, "lb", "BOOL", "", true},
        {"local scope: the local that shadows the global", CContactCoilPresenter::kLocal, "shared", "INT", "7", false},
        {"global scope: the global one", CContactCoilPresenter::kGlobal, "shared", "BOOL", "FALSE", true},
        {"found in the other scope's list", CContactCoilPresenter::kLocal, "gi", "INT", "3", false},
        {"in neither list: as it was", CContactCoilPresenter::kLocal, "nowhere", "BOOL", "TRUE", true},
    };
    for (const Case& c : cases) {
        CContactCoilPresenter p = Open(CContactCoilPresenter::kContact, "lt", 0, c.scope);
        // Gives the rows the same starting value, also those with global scope, where opening does
        // not find "lt".
        p.m_strInitValue = "TRUE";
        p.OnVariableChange(c.picked);
        EXPECT_EQ(p.m_strName, c.picked) << c.what;
        EXPECT_EQ(p.m_strType, c.type) << c.what;
        EXPECT_EQ(p.m_strInitValue, c.init) << c.what;
        EXPECT_EQ(p.m_bBoolValueShown, c.boolShown) << c.what;
    }
}

// An absent optional stands for typed text that GBK cannot hold. Name and initial value must both
// pass, and the value may be empty, TRUE or FALSE in exactly that spelling. A refusal shows one
// box and leaves the element's name as it was.
TEST_F(ContactCoilPresenterTest, OkAcceptsEmptyTrueFalseAndRefusesTheRestWithItsBox) {
    struct Case {
        const char* what;
        std::optional<std::string> name;
        int kind;
        std::optional<std::string> init;
        bool accepted;
        std::string boxes;
    };
    const Case cases[] = {
        {"empty initial value", std::string("k1"), 1, std::string(""), true, ""},
        {"TRUE", std::string("k1"), 0, std::string("TRUE"), true, ""},
        {"FALSE", std::string("k1"), 1, std::string("FALSE"), true, ""},
        {"a number", std::string("k1"), 1, std::string("1"), false, "变量初值错误。/错误……;"},
        {"lower case", std::string("k1"), 1, std::string("true"), false, "变量初值错误。/错误……;"},
        {"a bad name", std::string("1k"), 1, std::string(""), false, std::string(CheckVarNameMessage("1k")) + "/Error;"},
        {"a keyword", std::string("IF"), 1, std::string(""), false, std::string(CheckVarNameMessage("IF")) + "/Error;"},
        {"a name GBK lacks", std::nullopt, 1, std::string(""), false, "文本中含有无法保存的字符！/Pelago错误!;"},
        {"a value GBK lacks", std::string("k1"), 1, std::nullopt, false, "文本中含有无法保存的字符！/Pelago错误!;"},
    };
    for (const Case& c : cases) {
        // Both recorders outlive the loop, so without clearing them a row would also see the boxes
        // of the rows before it.
        messages.shown.clear();
        boxes.asked.clear();
        CContactCoilPresenter p = Open(CContactCoilPresenter::kContact, "lt", 0, CContactCoilPresenter::kLocal);
        EXPECT_EQ(p.OnOK(c.name, c.kind, c.init), c.accepted) << c.what;
        EXPECT_EQ(Boxes(), c.boxes) << c.what;
        if (c.accepted) {
            EXPECT_EQ(p.m_strName, *c.name) << c.what;
            EXPECT_EQ(p.m_nKind, c.kind) << c.what;
            EXPECT_EQ(p.m_strInitValue, *c.init) << c.what;
        } else {
            // The dialog was opened on "lt", so this shows that a refused OK has not stored the
            // typed name, even where only the value was wrong.
            EXPECT_EQ(p.m_strName, "lt") << c.what;
        }
    }
    // A kind typed instead of chosen keeps the element's kind.
    CContactCoilPresenter p = Open(CContactCoilPresenter::kCoil, "lt", 2, CContactCoilPresenter::kLocal);
    ASSERT_TRUE(p.OnOK(std::string("k2"), -1, std::string("")));
    EXPECT_EQ(p.m_nKind, 2);
}

class VariablePresenterTest : public LadderPresenterTest {
protected:
    // The caller supplies the type as well, because an empty or unknown name has no declaration to
    // take it from.
    CVariablePresenter Open(const std::string& name, const std::string& type, int scope) {
        CVariablePresenter p;
        p.m_pLocals = &locals;
        p.m_pGlobals = &globals;
        p.m_strName = name;
        p.m_strType = type;
        p.m_nScope = scope;
        p.OnInitDialog();
        return p;
    }
};

TEST_F(VariablePresenterTest, OpeningAndPickingShowTheTypeAndValueControls) {
    CVariablePresenter p = Open("", "TIME", CVariablePresenter::kGlobal);
    EXPECT_EQ(p.m_variableNames, (std::vector<std::string>{"shared", "gt", "gi"}));
    // TIME has index 5 in the type list checked below.
    EXPECT_EQ(p.m_nTypeSelection, 5);
    EXPECT_FALSE(p.m_bBoolValueShown);
    EXPECT_EQ(LadderDataTypes(), (std::vector<std::string>{"BOOL", "SINT", "INT", "DINT", "REAL", "TIME", "ARRAY",
                                                           "BYTE", "WORD", "DWORD", "DATE"}));
    p.OnVariableChange("shared");  // the global scope's own entry first
    EXPECT_EQ(p.m_strType, "BOOL");
    EXPECT_EQ(p.m_strInitValue, "FALSE");
    EXPECT_TRUE(p.m_bBoolValueShown);
    p.OnScopeChange(CVariablePresenter::kLocal);
    EXPECT_EQ(p.m_variableNames.front(), "shared");
    // The same name now resolves to the local entry, so INT with 7 replaces BOOL with FALSE.
    p.OnVariableChange("shared");
    EXPECT_EQ(p.m_strType, "INT");
    EXPECT_EQ(p.m_strInitValue, "7");
    EXPECT_EQ(p.m_nTypeSelection, 2);
    // The name is in neither list, so type and value stay as the last pick left them.
    p.OnVariableChange("elsewhere");
    EXPECT_EQ(p.m_strType, "INT");
    EXPECT_EQ(p.m_strInitValue, "7");
    // A type outside the list keeps its text and the edit.
    CVariablePresenter odd = Open("x", "UDINT", CVariablePresenter::kLocal);
    EXPECT_EQ(odd.m_nTypeSelection, -1);
    EXPECT_EQ(odd.m_strType, "UDINT");
    EXPECT_FALSE(odd.m_bBoolValueShown);
}

// The type arrives as an index into LadderDataTypes: 0 is BOOL, 1 is SINT and 2 is INT. The value
// is checked against that type, so 300 fails for a SINT, whose range ends at 127. An empty value
// passes for an INT.
TEST_F(VariablePresenterTest, OkChecksTheNameAndTheValueForTheType) {
    struct Case {
        const char* what;
        std::optional<std::string> name;
        int type;
        std::optional<std::string> init;
        bool accepted;
        std::string boxes;
    };
    const std::string bad = "不是有效的数字和错误的初值格式。/输入初值错误……;";
    const Case cases[] = {
        {"an INT number", std::string("v"), 2, std::string("12"), true, ""},
        {"an empty value", std::string("v"), 2, std::string(""), true, ""},
        {"a BOOL literal", std::string("v"), 0, std::string("TRUE"), true, ""},
        {"text for an INT", std::string("v"), 2, std::string("abc"), false, bad},
        {"SINT out of range", std::string("v"), 1, std::string("300"), false, bad},
        {"a bad name", std::string("a b"), 2, std::string("1"), false, std::string(CheckVarNameMessage("a b")) + "/Error;"},
        {"a name GBK lacks", std::nullopt, 2, std::string("1"), false, "文本中含有无法保存的字符！/Pelago错误!;"},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        boxes.asked.clear();
        CVariablePresenter p = Open("old", "INT", CVariablePresenter::kLocal);
        EXPECT_EQ(p.OnOK(c.name, c.type, c.init), c.accepted) << c.what;
        EXPECT_EQ(Boxes(), c.boxes) << c.what;
        EXPECT_EQ(p.m_strName, c.accepted ? *c.name : "old") << c.what;
        if (c.accepted) {
            // The dialog was opened with INT, so the BOOL row proves that the chosen index
            // replaces the old type.
            EXPECT_EQ(p.m_strType, LadderDataTypes()[static_cast<size_t>(c.type)]) << c.what;
        }
    }
}

class FBCallPresenterTest : public LadderPresenterTest {
protected:
    // Rows count the inputs first: EN is 0, IN 1, PT 2, R 3, ENO 4 and Q 5, and the tests below
    // rely on these numbers. IN is wired to a global and Q to the name that both lists hold, while
    // PT and R start unwired.
    void SetUp() override {
        call.m_strTypeName = "TON";
        call.m_strInstanceName = "fb1";
        call.m_pLocals = &locals;
        call.m_pGlobals = &globals;
        call.m_define.m_inputs = {MakePort("EN", "BOOL"), MakePort("IN", "BOOL", "gt"), MakePort("PT", "TIME"),
                                  MakePort("R", "BOOL")};
        call.m_define.m_outputs = {MakePort("ENO", "BOOL"), MakePort("Q", "BOOL", "shared")};
    }
    CFBCallPresenter call;
    FakeLadderDialogs dialogs;
};

TEST_F(FBCallPresenterTest, RowsAreInputsThenOutputs) {
    const auto rows = call.Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1], (CFBCallPresenter::Row{"IN", "VAR_INPUT", "BOOL", "gt"}));
    EXPECT_EQ(rows[4], (CFBCallPresenter::Row{"ENO", "VAR_OUTPUT", "BOOL", ""}));
    EXPECT_EQ(rows[5].connection, "shared");
}

// Rows 0 and 4 are EN and ENO, whose connections are fixed. The indices -1 and 99 match no row and
// get the same refusal, so the range has to be checked before a port is read.
TEST_F(FBCallPresenterTest, TheEnableRowsAreRefusedAndChangeNothing) {
    for (int row : {0, 4, -1, 99}) {
        messages.shown.clear();
        // A copy of the whole definition, because a refusal must leave the other ports untouched
        // too, not just the clicked one.
        const CFBDefine before = call.m_define;
        EXPECT_FALSE(call.OnParameterDblClk(row, dialogs)) << row;
        EXPECT_EQ(Boxes(), "不能改变该变量的连接！/Warning;") << row;
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].icon, LadderIcon::Warning);
        EXPECT_TRUE(call.m_define == before) << row;
    }
    // The refusal comes before the dialog, so none of the four rows has opened it.
    EXPECT_EQ(dialogs.variables, 0);
}

TEST_F(FBCallPresenterTest, TheVariableDialogIsPreparedFromTheConnectionOrThePort) {
    std::vector<CVariablePresenter> seen;
    // Returning false plays a cancelled dialog. The copy keeps the state in which the dialog was
    // opened.
    dialogs.variable = [&](CVariablePresenter& p) {
        seen.push_back(p);
        return false;
    };
    call.OnParameterDblClk(1, dialogs);  // IN -> global gt
    call.OnParameterDblClk(5, dialogs);  // Q -> "shared", local first
    call.OnParameterDblClk(2, dialogs);  // PT unwired
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].m_strName, "gt");
    EXPECT_EQ(seen[0].m_nScope, CVariablePresenter::kGlobal);
    EXPECT_EQ(seen[0].m_strInitValue, "TRUE");
    EXPECT_EQ(seen[1].m_strName, "shared");
    // Both scopes declare "shared" and the local one wins. That shows in the type as well: INT
    // from the declaration, although the port is a BOOL.
    EXPECT_EQ(seen[1].m_nScope, CVariablePresenter::kLocal);
    EXPECT_EQ(seen[1].m_strType, "INT");
    EXPECT_EQ(seen[2].m_strName, "");
    // Without a connection there is no variable to look up, so the name is empty and the scope is
    // global.
    EXPECT_EQ(seen[2].m_nScope, CVariablePresenter::kGlobal);
    EXPECT_EQ(seen[2].m_strType, "TIME");  // the port's own type
    EXPECT_EQ(seen[2].m_nTypeSelection, 5);
    // Cancelled: nothing wired.
    EXPECT_EQ(call.m_define.m_inputs[2].m_strConnection, "");
    EXPECT_TRUE(call.m_newLocals.empty() && call.m_newGlobals.empty());
}

TEST_F(FBCallPresenterTest, ANewNameIsCollectedOnceByScopeAndKnownNamesNever) {
    std::string name = "n1";
    int scope = CVariablePresenter::kLocal;
    // The callback captures name and scope by reference, so changing those variables between
    // double clicks changes what the user picks. Type index 0 makes the new variable a BOOL, even
    // on PT, whose own type is TIME.
    dialogs.variable = [&](CVariablePresenter& p) {
        p.OnScopeChange(scope);
        return p.OnOK(name, 0, std::string("FALSE"));
    };
    ASSERT_TRUE(call.OnParameterDblClk(2, dialogs));
    ASSERT_TRUE(call.OnParameterDblClk(3, dialogs));  // the same name again
    EXPECT_EQ(call.Rows()[2].connection, "n1");
    EXPECT_EQ(call.Rows()[3].connection, "n1");
    // Two ports now use n1, yet it is collected once, because the second pick finds it among the
    // new locals.
    ASSERT_EQ(call.m_newLocals.size(), 1u);
    EXPECT_EQ(call.m_newLocals[0].m_strName, "n1");
    EXPECT_EQ(call.m_newLocals[0].m_strType, "BOOL");
    EXPECT_EQ(call.m_newLocals[0].m_strInitValue, "FALSE");
    EXPECT_TRUE(call.m_newGlobals.empty());
    scope = CVariablePresenter::kGlobal;
    name = "n2";
    ASSERT_TRUE(call.OnParameterDblClk(5, dialogs));  // an output
    // Row 5 less the four inputs is output 1.
    EXPECT_EQ(call.m_define.m_outputs[1].m_strConnection, "n2");
    ASSERT_EQ(call.m_newGlobals.size(), 1u);
    name = "gi";  // a global already declared
    ASSERT_TRUE(call.OnParameterDblClk(3, dialogs));
    name = "n1";  // collected as new local, now picked as global
    ASSERT_TRUE(call.OnParameterDblClk(2, dialogs));
    // Neither of the last two picks adds a declaration: gi is in the global list already, and n1
    // counts as known through the new locals even though global scope was chosen.
    EXPECT_EQ(call.m_newGlobals.size(), 1u);
    EXPECT_EQ(call.m_newLocals.size(), 1u);
    EXPECT_EQ(call.m_define.m_inputs[3].m_strConnection, "gi");
}

// The stored text separates lines with CR LF, the edit with a plain LF. On the way back a CR LF
// pair, a lone LF and a lone CR each become one CR LF, so pairs are not doubled and empty lines
// survive.
TEST(CommentPresenterTest, LineEndsAreLineFeedsInTheEditAndCrLfBack) {
    RecordingMessages messages;
    CCommentPresenter p;
    EXPECT_EQ(p.m_crText, 0x008000u);
    EXPECT_EQ(p.m_font.height, -16);
    EXPECT_EQ(p.m_font.charSet, 134);
    EXPECT_EQ(p.m_font.face, "宋体");
    EXPECT_EQ(p.m_strText, "");
    p.m_strText = "a\r\nb\r\n\r\nc";
    EXPECT_EQ(p.EditText(), "a\nb\n\nc");
    struct Case {
        std::string typed;
        std::string stored;
    };
    const Case cases[] = {{"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"}, {"a\rb", "a\r\nb"}, {"\n\n", "\r\n\r\n"}, {"", ""}};
    for (const Case& c : cases) {
        ASSERT_TRUE(p.SetEditText(c.typed));
        EXPECT_EQ(p.m_strText, c.stored) << c.typed;
    }
    EXPECT_FALSE(p.SetEditText(std::nullopt));
    // The refused text is not stored. What remains is the empty text from the last row of the
    // table.
    EXPECT_EQ(p.m_strText, "");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "文本中含有无法保存的字符！");
    EXPECT_EQ(messages.shown[0].title, "Pelago错误!");
    LadderFont font;
    font.face = "Courier";
    font.italic = 1;
    p.OnFontChosen(font, 0x123456);
    EXPECT_EQ(p.m_font, font);
    EXPECT_EQ(p.m_crText, 0x123456u);
}

}  // namespace
}  // namespace plc::test
