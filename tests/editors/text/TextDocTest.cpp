/*
 * Checks the text document in memory: its keys, how text gets in through SetText and out as source
 * or debug text, its breakpoint list, and how its operations reach the attached views. The line
 * array is never left empty; a cleared document still holds one empty line. Most tests write
 * straight into that array, which bypasses the undo history, so a test that needs undo takes its
 * snapshot by hand.
 */
#include <gtest/gtest.h>

#include "TextDocFixture.h"
#include "support/FakeEditorServices.h"

namespace plc::test {
namespace {

TEST(TextDocTest, NewDocumentHoldsOneEmptyLineAndIsATextBody) {
    CILandSTEditDoc doc;
    EXPECT_EQ(doc.GetLineArray(), TextLines{""});
    EXPECT_EQ(doc.GetPartKind(), pkTextBody);
    EXPECT_EQ(doc.GetNodeType(), -1);
    EXPECT_EQ(doc.GetPouId(), -1);
    EXPECT_EQ(doc.GetOwnerName(), "");
    EXPECT_EQ(doc.SetNodeInfo(18, 2, 99), 1);
    EXPECT_EQ(doc.GetNodeType(), 18);
    EXPECT_EQ(doc.GetPouId(), 2);
    EXPECT_EQ(doc.SetPartKind(pkDeclaration), 1);
    EXPECT_EQ(doc.GetPartKind(), pkDeclaration);
    doc.SetOwnerName("Main");
    EXPECT_EQ(doc.GetOwnerName(), "Main");
    doc.GetLineArray() = {"a", "b"};
    // Clearing goes back to one empty line, not to an empty array.
    doc.DeleteContents();
    EXPECT_EQ(doc.GetLineArray(), TextLines{""});
}

// The text is appended behind the empty line a new document already has, which is why each result
// starts with "". A break at the end adds no further line, a tab becomes eight spaces, and the
// history restarts, so the insertion itself cannot be undone.
TEST(TextDocTest, SetTextAppendsAndStartsTheHistory) {
    struct Case {
        std::string text;
        TextLines lines;
    } cases[] = {
        {"a\n\nb\n", {"", "a", "", "b"}},
        {"x", {"", "x"}},
        {"a\r\nb", {"", "a", "b"}},
        {"a\tb\n", {"", "a        b"}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CILandSTEditDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        EXPECT_TRUE(doc.SetText(c.text));
        EXPECT_EQ(doc.GetLineArray(), c.lines);
        EXPECT_FALSE(doc.GetUndo().CanUndo());
        EXPECT_FALSE(doc.GetUndo().CanRedo());
    }
}

TEST(TextDocTest, FirstUndoAfterSetTextKeepsTheGeneratedText) {
    CILandSTEditDoc doc;
    doc.OnNewDocument();
    doc.SetText("PROGRAM p\nEND_PROGRAM\n");
    doc.GetLineArray().push_back("x := 1;");
    doc.TakeSnapshot();
    ASSERT_TRUE(doc.GetUndo().Undo());
    EXPECT_EQ(doc.GetLineArray(), (TextLines{"", "PROGRAM p", "END_PROGRAM"}));
    EXPECT_FALSE(doc.GetUndo().CanUndo());
}

// The zero byte and byte 127 come out as spaces, one for one, so columns keep their place; leading
// blanks and empty lines are kept as well.
TEST(TextDocTest, SourceTextIsEveryLineWithALineFeed) {
    auto doc = MakeTextDoc({"  a := 1;", "", std::string("b\0c\x7f", 4)});
    EXPECT_EQ(doc->GetSourceText(), "  a := 1;\n\nb c \n");
}

TEST(TextDocTest, DebugTextMarksEveryNonBlankLineWithItsIndex) {
    auto doc = MakeTextDoc({"  IF a THEN  ", "    ", "b := 1;", std::string("\0END_IF\x7f", 8)}, 6, 4);
    EXPECT_EQ(doc->GetDebugSourceText(),
              "@EBP,6,1,4,0\tIF a THEN\r\n"
              "@EBP,6,1,4,2\tb := 1;\r\n"
              "@EBP,6,1,4,3\tEND_IF\r\n");
}

TEST(TextDocTest, DebugTextOfUnsetKeysCarriesMinusOne) {
    CILandSTEditDoc doc;
    doc.GetLineArray() = {"x"};
    EXPECT_EQ(doc.GetDebugSourceText(), "@EBP,-1,1,-1,0\tx\r\n");
}

TEST(TextDocTest, OperationsReachEveryViewInOrder) {
    CILandSTEditDoc doc;
    RecordingPouView first(&doc), second(&doc);
    doc.AddView(&first);
    doc.AddView(&second);
    // Calling through the base class makes sure the text document's overrides are the ones
    // reached.
    CPouDoc& base = doc;
    EXPECT_EQ(base.RefreshOnlineValues(), 0);
    EXPECT_TRUE(base.SetOnlineDisplay(true));
    EXPECT_TRUE(base.SetOnlineDisplay(false));
    EXPECT_TRUE(base.ShowDebugPosition(7));
    const std::vector<std::string> expected = {"Redraw", "Enter", "Leave", "Stop 7", "Redraw"};
    EXPECT_EQ(first.calls, expected);
    EXPECT_EQ(second.calls, expected);
    EXPECT_EQ(doc.GetFirstPouView(), &first);
    doc.RemoveView(&first);
    doc.RemoveView(&second);
}

// The result tells whether the line had a breakpoint before the call, so setting one returns false
// and removing it returns true. A line outside the text also returns false, so false alone does
// not prove that a breakpoint was set.
TEST(TextDocTest, BreakpointLinesToggleInTheOrderSet) {
    auto doc = MakeTextDoc({"a", "b", "c"});
    EXPECT_FALSE(doc->ToggleBreakpointLine(2));
    EXPECT_FALSE(doc->ToggleBreakpointLine(0));
    EXPECT_EQ(doc->GetBreakpointLines(), (std::list<int>{2, 0}));
    EXPECT_TRUE(doc->ToggleBreakpointLine(2));
    EXPECT_EQ(doc->GetBreakpointLines(), (std::list<int>{0}));
    // Outside the text nothing changes.
    EXPECT_FALSE(doc->ToggleBreakpointLine(3));
    EXPECT_FALSE(doc->ToggleBreakpointLine(-1));
    EXPECT_EQ(doc->GetBreakpointLines(), (std::list<int>{0}));
    EXPECT_TRUE(doc->ClearBreakpoints());
    EXPECT_TRUE(doc->GetBreakpointLines().empty());
}

TEST(TextDocTest, ValueTextComesFromTheCompileService) {
    CILandSTEditDoc doc;
    std::string value = "kept";
    EXPECT_FALSE(doc.GetValueText("x", value));  // no context
    EXPECT_EQ(value, "kept");
    FakeServiceContext context;
    context.compileService.values["x"] = "42";
    EXPECT_TRUE(doc.GetValueText("x", value));
    EXPECT_EQ(value, "42");
    // With a service present an unknown name empties the string, whereas with no context it was
    // left at "kept".
    EXPECT_FALSE(doc.GetValueText("y", value));
    EXPECT_EQ(value, "");
}

}  // namespace
}  // namespace plc::test
