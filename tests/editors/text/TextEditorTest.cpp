/*
 * Checks the editing engine without a window: typing, moving, selecting, pasting, and find and
 * replace on an array of lines. Columns are byte offsets, and a double-byte character takes two of
 * them, so much of the testing is about never stopping between its bytes. Edits change the shared
 * array directly and return an outcome whose flags ask the caller to beep, take a snapshot or show
 * a message. The caret, the selection, the remembered column for vertical moves and the search
 * column are separate state that carries over from one call to the next.
 */
#include "editors/text/TextEditor.h"

#include <gtest/gtest.h>

#include <string>

namespace plc {
namespace {

// A double-byte character whose second byte is '@', and one whose second
// byte is 'a': neither byte may be taken for a character of its own.
const std::string kTrailAt = "\x81\x40";
const std::string kTrailA = "\x81\x61";

// lines has to stay declared before engine, because members are built in declaration order and
// engine is built on lines. Edits show up in lines, so the tests read the result there.
struct Editor {
    explicit Editor(TextLines l, int line = 0, int column = 0) : lines(std::move(l)), engine(lines) {
        engine.SetCaret(line, column);
    }
    TextLines lines;
    CTextEditor engine;
};

// ---- Typing ----

struct TypeCase {
    // Becomes part of the GoogleTest name, so it may hold only letters, digits and underscores and
    // must differ from the other rows.
    const char* name;
    std::string line;
    int column;
    std::string typed;
    std::string expected;
    int caret;
    bool beep;
    bool snapshot;
};

class TypeTextTest : public ::testing::TestWithParam<TypeCase> {};

// A line takes 255 bytes. A double-byte character typed at 253 ends at 255 and fits; at 254 it
// would end at 256, so it is refused whole with a beep. Two such characters at 252 show a partial
// result: the first ends at 254 and stays, the second is refused, and the outcome asks for both a
// beep and a snapshot. Control bytes and half characters are dropped silently, and if nothing else
// was typed no snapshot is wanted.
TEST_P(TypeTextTest, InsertsWholeCharactersUpToTheColumnLimit) {
    const TypeCase& c = GetParam();
    Editor e({c.line}, 0, c.column);
    const EditOutcome o = e.engine.TypeText(c.typed);
    EXPECT_EQ(e.lines[0], c.expected);
    EXPECT_EQ(e.engine.GetCaret().column, c.caret);
    EXPECT_EQ(o.beep, c.beep);
    EXPECT_EQ(o.snapshot, c.snapshot);
    EXPECT_EQ(o.changed, c.snapshot);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TypeTextTest,
    ::testing::Values(
        TypeCase{"AtColumn254", std::string(254, 'a'), 254, "x", std::string(254, 'a') + "x", 255, false, true},
        TypeCase{"AtColumn255Beeps", std::string(255, 'a'), 255, "x", std::string(255, 'a'), 255, true, false},
        TypeCase{"DoubleByteAt253", std::string(253, 'a'), 253, "中", std::string(253, 'a') + "中", 255, false, true},
        TypeCase{"DoubleByteAt254BeepsWhole", std::string(254, 'a'), 254, "中", std::string(254, 'a'), 254, true,
                 false},
        TypeCase{"CommitTakesWhatFits", std::string(252, 'a'), 252, "中文", std::string(252, 'a') + "中", 254, true,
                 true},
        TypeCase{"MidLine", "ad", 1, "bc", "abcd", 3, false, true},
        TypeCase{"Byte127Dropped", "ab", 1, "\x7f", "ab", 1, false, false},
        TypeCase{"ControlBytesDropped", "ab", 1, "\x01x\x1b", "axb", 2, false, true},
        TypeCase{"HalfCharacterDropped", "ab", 1, "\xd6", "ab", 1, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Stops stand 8 columns apart and the gap is filled with spaces. Column 5 gets 3 to reach 8,
// column 247 gets 1 to reach 248. From 250 the next stop is 256, past the limit of 255, so nothing
// is inserted.
TEST(TextEditorTest, TabGoesToTheNextStopOrBeepsPastTheLimit) {
    struct Row {
        int column;
        size_t added;
        bool beep;
    };
    for (const Row& r : {Row{5, 3, false}, Row{0, 8, false}, Row{247, 1, false}, Row{250, 0, true}}) {
        Editor e({std::string(static_cast<size_t>(r.column), 'a')}, 0, r.column);
        const EditOutcome o = e.engine.Tab();
        EXPECT_EQ(e.lines[0].size(), static_cast<size_t>(r.column) + r.added) << r.column;
        EXPECT_EQ(e.lines[0].find('\t'), std::string::npos);
        EXPECT_EQ(o.beep, r.beep) << r.column;
        EXPECT_EQ(o.snapshot, !r.beep) << r.column;
    }
}

TEST(TextEditorTest, EnterSplitsTheLineAndTheCaretGoesToColumnZero) {
    Editor e({"abcd", "z"}, 0, 2);
    const EditOutcome o = e.engine.Enter();
    EXPECT_EQ(e.lines, (TextLines{"ab", "cd", "z"}));
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{1, 0}));
    EXPECT_TRUE(o.snapshot);
}

// "a中" is three bytes, so column 3 is its end and Backspace goes back to column 1. At a line's
// edge the two lines are joined and the caret stands at the seam, here (0,2). At the very start or
// end of the text there is nothing to remove, which gives a beep and no snapshot.
TEST(TextEditorTest, BackspaceAndDeleteRemoveWholeCharacters) {
    struct Row {
        const char* name;
        TextLines lines;
        TextPos caret;
        bool backspace;
        TextLines expected;
        TextPos after;
        bool beep;
    };
    const Row rows[] = {
        {"BackDoubleByte", {"a中"}, {0, 3}, true, {"a"}, {0, 1}, false},
        {"BackTrailAt", {"a" + kTrailAt + "b"}, {0, 3}, true, {"ab"}, {0, 1}, false},
        {"BackJoins", {"ab", "cd"}, {1, 0}, true, {"abcd"}, {0, 2}, false},
        {"BackAtStart", {"ab"}, {0, 0}, true, {"ab"}, {0, 0}, true},
        {"DeleteTrailAt", {kTrailAt + "b"}, {0, 0}, false, {"b"}, {0, 0}, false},
        {"DeleteJoins", {"ab", "cd"}, {0, 2}, false, {"abcd"}, {0, 2}, false},
        {"DeleteAtEnd", {"ab"}, {0, 2}, false, {"ab"}, {0, 2}, true},
    };
    for (const Row& r : rows) {
        Editor e(r.lines, r.caret.line, r.caret.column);
        const EditOutcome o = r.backspace ? e.engine.Backspace() : e.engine.Delete();
        EXPECT_EQ(e.lines, r.expected) << r.name;
        EXPECT_EQ(e.engine.GetCaret(), r.after) << r.name;
        EXPECT_EQ(o.beep, r.beep) << r.name;
        EXPECT_EQ(o.snapshot, !r.beep) << r.name;
    }
}

// The first line is four bytes long, so column 4 is its end. Right from there goes to the start of
// the next line and Left comes back; only the two ends of the whole text beep.
TEST(TextEditorTest, LeftAndRightStepOverDoubleByteCharactersWhole) {
    Editor e({"x" + kTrailA + "y", "z"}, 0, 1);
    e.engine.Right(false);
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{0, 3}));
    e.engine.Left(false);
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{0, 1}));
    e.engine.SetCaret(0, 4);
    e.engine.Right(false);
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{1, 0}));
    e.engine.Left(false);
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{0, 4}));
    e.engine.SetCaret(1, 1);
    EXPECT_TRUE(e.engine.Right(false).beep);
    e.engine.SetCaret(0, 0);
    EXPECT_TRUE(e.engine.Left(false).beep);
}

// Every second byte that reads as ASCII ('@' to '~') stays part of its
// character: no move, deletion, click or search stops between the two bytes.
TEST(TextEditorTest, EveryAsciiLookingTrailByteStaysPartOfItsCharacter) {
    for (int trail = 0x40; trail <= 0x7E; ++trail) {
        const std::string ch = {'\x81', static_cast<char>(trail)};
        SCOPED_TRACE(trail);
        {
            Editor e({"a" + ch + "b"}, 0, 3);
            e.engine.Backspace();
            EXPECT_EQ(e.lines[0], "ab");
        }
        {
            Editor e({"a" + ch + "b"}, 0, 1);
            e.engine.Delete();
            EXPECT_EQ(e.lines[0], "ab");
        }
        {
            Editor e({"a" + ch + "b"}, 0, 1);
            e.engine.Right(false);
            EXPECT_EQ(e.engine.GetCaret().column, 3);
            e.engine.Left(false);
            EXPECT_EQ(e.engine.GetCaret().column, 1);
            e.engine.Right(true);
            EXPECT_EQ(e.engine.GetSelectedText(), ch);
            // Column 2 lies between the two bytes, and a click there goes to the character's far
            // side.
            e.engine.Click(0, 2);
            EXPECT_EQ(e.engine.GetCaret().column, 3);
        }
        {
            // From column 2 of the line above, Down lands behind the character.
            Editor e({"xyz", "a" + ch + "b"}, 0, 0);
            // Down aims for the remembered column, and the two Rights bring it to 2 before the
            // move.
            e.engine.Right(false);
            e.engine.Right(false);
            e.engine.Down(false);
            EXPECT_EQ(e.engine.GetCaret(), (TextPos{1, 3}));
        }
        {
            // The trail byte is never found on its own, folded or not.
            const std::string alone(1, static_cast<char>(trail));
            Editor e({ch + "."});
            // The first search matches case and the second folds it; both must step over the
            // character as a unit. A non-empty message is how a search reports that it found
            // nothing.
            EXPECT_FALSE(e.engine.FindNext(alone, FindOptions{false, true, false}).message.empty());
            EXPECT_FALSE(e.engine.FindNext(alone, FindOptions{}).message.empty());
            EXPECT_FALSE(e.engine.HasSelection());
        }
    }
}

// A lead byte standing last on a long line, with no second byte behind it
// (a damaged file): the caret never runs past the line end and the byte can
// be deleted on its own.
TEST(TextEditorTest, ALoneLeadByteAtTheLineEndIsOneStep) {
    // 254 letters and the lone byte make 255, exactly the column limit. Counting the byte as a
    // full character would put the caret at 256, behind the line's end.
    const std::string line = std::string(254, 'a') + "\x81";
    {
        Editor e({line, "z"}, 0, 254);
        e.engine.Right(false);
        EXPECT_EQ(e.engine.GetCaret(), (TextPos{0, 255}));
        e.engine.Right(false);
        EXPECT_EQ(e.engine.GetCaret(), (TextPos{1, 0}));
        e.engine.Left(false);
        EXPECT_EQ(e.engine.GetCaret(), (TextPos{0, 255}));
        e.engine.Left(false);
        EXPECT_EQ(e.engine.GetCaret(), (TextPos{0, 254}));
    }
    {
        Editor e({line}, 0, 255);
        e.engine.Backspace();
        EXPECT_EQ(e.lines[0], std::string(254, 'a'));
    }
    {
        Editor e({line}, 0, 254);
        e.engine.Delete();
        EXPECT_EQ(e.lines[0], std::string(254, 'a'));
    }
    {
        Editor e({line}, 0, 0);
        e.engine.End(false);
        EXPECT_EQ(e.engine.GetCaret(), (TextPos{0, 255}));
        EXPECT_TRUE(e.engine.TypeText("x").beep);  // the line is full
        EXPECT_EQ(e.lines[0], line);
    }
}

// Right sets the remembered column, while Down reads it without changing it. That is why the caret
// can be held at column 2 by the short line "ab" and still return to column 4 on the line below.
TEST(TextEditorTest, VerticalMovesUseTheRememberedColumn) {
    Editor e({"abcdef", "ab", "abcdefgh", "a中b"});
    for (int i = 0; i < 4; ++i) e.engine.Right(false);
    EXPECT_EQ(e.engine.GetRememberedColumn(), 4);
    e.engine.Down(false);
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{1, 2}));  // shorter line: its end
    e.engine.Down(false);
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{2, 4}));  // back at the remembered column
    e.engine.End(false);
    EXPECT_EQ(e.engine.GetRememberedColumn(), 4);  // End leaves it
    // Column 2 falls inside the double-byte character: one further right.
    e.engine.SetCaret(0, 0);
    e.engine.Right(false);
    e.engine.Right(false);
    e.engine.SetCaret(2, 2);
    e.engine.Down(false);
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{3, 3}));
    EXPECT_TRUE(e.engine.Down(false).beep);  // last line
    e.engine.SetCaret(0, 0);
    EXPECT_TRUE(e.engine.Up(false).beep);
}

// The anchor stays at column 2 while the caret moves to 4 and then back to 1. Start and end are
// reported in text order whichever side the caret is on, so the range turns from 2 to 4 into 1 to
// 2. The anchor outlives an empty range: the following Down selects from column 2 again.
TEST(TextEditorTest, ShiftMovesExtendAndShrinkAcrossTheAnchor) {
    Editor e({"abcdef", "gh"}, 0, 2);
    e.engine.Right(true);
    e.engine.Right(true);
    EXPECT_TRUE(e.engine.HasSelection());
    EXPECT_EQ(e.engine.GetSelStart(), (TextPos{0, 2}));
    EXPECT_EQ(e.engine.GetSelEnd(), (TextPos{0, 4}));
    for (int i = 0; i < 3; ++i) e.engine.Left(true);
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{0, 1}));
    EXPECT_EQ(e.engine.GetSelStart(), (TextPos{0, 1}));
    EXPECT_EQ(e.engine.GetSelEnd(), (TextPos{0, 2}));
    e.engine.Right(true);
    EXPECT_FALSE(e.engine.HasSelection());  // back at the anchor: nothing selected
    e.engine.Down(true);
    EXPECT_EQ(e.engine.GetSelStart(), (TextPos{0, 2}));
    EXPECT_EQ(e.engine.GetSelEnd(), (TextPos{1, 2}));
    // A plain move ends the selection and collapses the range.
    e.engine.Left(false);
    EXPECT_FALSE(e.engine.HasSelection());
    // The caret was at (1,2). Left goes to the start of the old range instead of one step back
    // from there.
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{0, 2}));
    EXPECT_EQ(e.engine.GetSelStart(), e.engine.GetSelEnd());
    EXPECT_EQ(e.engine.GetSelectedText(), "");
}

// What remains is "a" from before the selection and "i" from behind it, joined on the first line;
// the line between goes entirely.
TEST(TextEditorTest, DeletingAMultiLineSelectionJoinsItsEnds) {
    Editor e({"abc", "def", "ghi", "jk"});
    e.engine.Select({0, 1}, {2, 2});
    const EditOutcome o = e.engine.Delete();
    EXPECT_EQ(e.lines, (TextLines{"ai", "jk"}));
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{0, 1}));
    EXPECT_FALSE(e.engine.HasSelection());
    EXPECT_TRUE(o.snapshot);
    // Typing over a selection replaces it.
    e.engine.Select({0, 0}, {1, 1});
    e.engine.TypeText("Z");
    EXPECT_EQ(e.lines, (TextLines{"Zk"}));
}

// ---- Clipboard texts, mouse selections ----

TEST(TextEditorTest, PasteBreaksAtEveryLineEndAndDropsControlBytes) {
    struct Row {
        const char* name;
        std::string text;
        TextLines expected;
        TextPos caret;
    };
    // The text is pasted between X and Y, so the caret must end just before the Y. CR LF counts as
    // one break, a lone CR or LF as one each. A pasted tab is eight spaces whatever its column:
    // "cd", eight spaces and "e" put the caret at 11, where the Tab key at column 2 would have
    // added six.
    const Row rows[] = {
        {"CrLfAndTab", "ab\r\ncd\te", {"Xab", "cd        eY"}, {1, 11}},
        {"LfOnly", "a\nb", {"Xa", "bY"}, {1, 1}},
        {"LoneCr", "a\rb", {"Xa", "bY"}, {1, 1}},
        {"EmptyLines", "a\r\n\r\n\nb", {"Xa", "", "", "bY"}, {3, 1}},
        {"ControlAnd127", "a\x01\x7f b\x1b", {"Xa bY"}, {0, 4}},
        {"DoubleByte", "中" + kTrailAt, {"X中" + kTrailAt + "Y"}, {0, 5}},
    };
    for (const Row& r : rows) {
        Editor e({"XY"}, 0, 1);
        const EditOutcome o = e.engine.Paste(r.text);
        EXPECT_EQ(e.lines, r.expected) << r.name;
        EXPECT_EQ(e.engine.GetCaret(), r.caret) << r.name;
        EXPECT_TRUE(o.snapshot) << r.name;
        EXPECT_EQ(e.engine.GetRememberedColumn(), 0) << r.name;
    }
    Editor e({"XY"}, 0, 1);
    // Both bytes are dropped, so nothing is inserted and no undo step is wanted.
    EXPECT_FALSE(e.engine.Paste("\x01\x02").snapshot);
    EXPECT_EQ(e.lines, (TextLines{"XY"}));
}

TEST(TextEditorTest, CopyJoinsLinesWithCrLfAndSelectAllTakesEverything) {
    Editor e({"abc", "def", "ghi"});
    e.engine.Select({0, 1}, {2, 1});
    // Line ends appear between the lines and not after the last one, because the selection stops
    // inside "ghi".
    EXPECT_EQ(e.engine.GetSelectedText(), "bc\r\ndef\r\ng");
    e.engine.SelectAll();
    EXPECT_TRUE(e.engine.HasNonEmptySelection());
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{2, 3}));
    EXPECT_EQ(e.engine.GetSelectedText(), "abc\r\ndef\r\nghi");
}

// Letters, digits, underscores and double-byte characters belong to a word; the space and '+' end
// it. Column 6 is the second byte of the character at 5, and the selection runs from 5 to 10. At
// column 0 nothing is selected, although a word starts there.
TEST(TextEditorTest, DoubleClickSelectsTheWordAroundTheColumn) {
    struct Row {
        int column;
        std::string word;
    };
    const std::string line = "ab_1 中" + kTrailAt + "x+y";
    for (const Row& r : {Row{2, "ab_1"}, Row{1, "ab_1"}, Row{6, "中" + kTrailAt + "x"}, Row{0, ""}}) {
        Editor e({line});
        e.engine.SelectWord(0, r.column);
        EXPECT_EQ(e.engine.GetSelectedText(), r.word) << r.column;
        if (!r.word.empty()) {
            EXPECT_EQ(e.engine.GetCaret(), e.engine.GetSelEnd());
        }
    }
}

// The click sets the anchor at (1,3), and dragging moves the other end to either side of it. A
// click inside a character goes to its far side, and a drag beyond the text ends at the last
// line's end.
TEST(TextEditorTest, ClicksDragsAndMarginClicks) {
    Editor e({"abc", "a中b", "xyz"});
    e.engine.Click(1, 2);  // inside the double-byte character
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{1, 3}));
    EXPECT_EQ(e.engine.GetSearchColumn(), 3);
    e.engine.DragTo(0, 1);
    EXPECT_EQ(e.engine.GetSelStart(), (TextPos{0, 1}));
    EXPECT_EQ(e.engine.GetSelEnd(), (TextPos{1, 3}));
    e.engine.DragTo(9, 99);  // clamped into the text
    EXPECT_EQ(e.engine.GetSelEnd(), (TextPos{2, 3}));
    e.engine.SelectLine(1);
    // A margin click takes the line with its break, so the caret lands on the line below. Index 7
    // is past the end and falls back to the last line, which has no break to take.
    EXPECT_EQ(e.engine.GetSelectedText(), "a中b\r\n");
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{2, 0}));
    e.engine.SelectLine(7);
    EXPECT_EQ(e.engine.GetSelectedText(), "xyz");
}

// The gate is asked at each edit, not once when it is set: the lambda reads open by reference, so
// changing it at the end lets typing through. While it is closed, edits beep and leave the lines
// alone, whereas selecting, moving and finding go on as usual.
TEST(TextEditorTest, AClosedGateRefusesEveryEditWithoutASnapshot) {
    Editor e({"ab ab", "cd"}, 0, 1);
    bool open = false;
    e.engine.SetEditGate([&] { return open; });
    e.engine.Select({0, 0}, {0, 2});
    const FindOptions options;
    const EditOutcome outcomes[] = {
        e.engine.Enter(),  e.engine.Tab(),          e.engine.Backspace(),
        e.engine.Delete(), e.engine.TypeText("x"),  e.engine.Paste("y"),
        e.engine.ReplaceSelection("ab", "Q", options), e.engine.ReplaceAll("ab", "Q", options),
    };
    for (const EditOutcome& o : outcomes) {
        EXPECT_TRUE(o.beep);
        EXPECT_FALSE(o.snapshot);
        EXPECT_FALSE(o.changed);
    }
    EXPECT_EQ(e.lines, (TextLines{"ab ab", "cd"}));
    // Moving and finding still work.
    EXPECT_FALSE(e.engine.Down(false).beep);
    e.engine.SetCaret(0, 0);
    e.engine.SetSearchColumn(1);
    e.engine.FindNext("ab", options);
    EXPECT_EQ(e.engine.GetSelStart(), (TextPos{0, 3}));
    open = true;
    EXPECT_TRUE(e.engine.TypeText("x").snapshot);
}

TEST(TextEditorTest, ClampBringsStaleStateBackIntoTheLines) {
    Editor e({"abcdef", "ghij"}, 1, 4);
    e.engine.SetSearchColumn(4);
    e.engine.Select({0, 2}, {1, 4});
    e.lines = {"a中"};
    e.engine.ClampToLines();
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{0, 3}));
    EXPECT_EQ(e.engine.GetSearchColumn(), 3);
    EXPECT_LE(e.engine.GetSelEnd().column, 3);
    e.lines = {"a中"};
    e.engine.SetCaret(0, 2);  // inside the character: its start
    // SetCaret goes back to the character's start, while Click at the same place goes forward past
    // it.
    EXPECT_EQ(e.engine.GetCaret(), (TextPos{0, 1}));
}

// ---- Find and replace ----

struct FindCase {
    const char* name;
    TextLines lines;
    TextPos caret;
    // The column the search starts from on the caret's line. It is kept apart from the caret, so a
    // row can set the two differently.
    int search;
    std::string find;
    FindOptions options;
    int line;  // -1: not found
    int column;
};

class FindNextTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindNextTest, FindsTheOccurrenceTheOptionsAllow) {
    const FindCase& c = GetParam();
    Editor e(c.lines, c.caret.line, c.caret.column);
    e.engine.SetSearchColumn(c.search);
    const EditOutcome o = e.engine.FindNext(c.find, c.options);
    if (c.line < 0) {
        EXPECT_EQ(o.message, NotFoundMessage(c.find));
        EXPECT_FALSE(e.engine.HasSelection());
        // A failed search leaves the caret where it was.
        EXPECT_EQ(e.engine.GetCaret(), c.caret);
        return;
    }
    EXPECT_TRUE(o.message.empty());
    ASSERT_TRUE(e.engine.HasSelection());
    EXPECT_EQ(e.engine.GetSelStart(), (TextPos{c.line, c.column}));
    const TextPos end{c.line, c.column + static_cast<int>(c.find.size())};
    EXPECT_EQ(e.engine.GetSelEnd(), end);
    EXPECT_EQ(e.engine.GetCaret(), end);
    // Downwards the next search goes on behind the match, upwards in front of it; otherwise a
    // repeated search would find the same place again.
    EXPECT_EQ(e.engine.GetSearchColumn(), c.options.up ? c.column : end.column);
}

// The three flags are, in order, whole word, match case and up. With none set, the search runs
// downwards and ignores the case of ASCII letters.
const FindOptions kPlain{};
const FindOptions kWhole{true, false, false};
const FindOptions kCase{false, true, false};
const FindOptions kUp{false, false, true};

// A whole-word search looks at the first occurrence in a line only: in "abc ab" that one lies
// inside "abc", so the line is passed over. It also respects case without being told to. Upwards,
// a match must end at or before the search column: in "ab ab ab" column 5 gives the match at 3,
// and column 4 the one at 0. Folding leaves second bytes alone, so bytes 81 41 do not match 81 61.
INSTANTIATE_TEST_SUITE_P(
    Rows, FindNextTest,
    ::testing::Values(
        FindCase{"WholeWordFirst", {"x ab abc"}, {0, 0}, 0, "ab", kWhole, 0, 2},
        FindCase{"WholeWordLinePassedOver", {"abc ab"}, {0, 0}, 0, "ab", kWhole, -1, 0},
        FindCase{"WholeWordNextLine", {"abc ab", "ab"}, {0, 0}, 0, "ab", kWhole, 1, 0},
        FindCase{"WholeWordIsCaseSensitive", {"AB ab"}, {0, 0}, 0, "ab", kWhole, 0, 3},
        FindCase{"WholeWordNotAfterDoubleByte", {"中ab"}, {0, 0}, 0, "ab", kWhole, -1, 0},
        FindCase{"CaseFolded", {"xAB"}, {0, 0}, 0, "ab", kPlain, 0, 1},
        FindCase{"MatchCase", {"xAB ab"}, {0, 0}, 0, "ab", kCase, 0, 4},
        FindCase{"FromTheSearchColumn", {"ab ab"}, {0, 0}, 1, "ab", kPlain, 0, 3},
        FindCase{"LaterLineFromItsStart", {"ab", "x", "zab"}, {0, 2}, 2, "ab", kPlain, 2, 1},
        FindCase{"UpEndsBeforeTheSearchColumn", {"ab ab ab"}, {0, 5}, 5, "ab", kUp, 0, 3},
        FindCase{"UpNotAcrossTheSearchColumn", {"ab ab ab"}, {0, 4}, 4, "ab", kUp, 0, 0},
        FindCase{"UpEarlierLineWhole", {"ab ab", "x"}, {1, 0}, 0, "ab", kUp, 0, 3},
        FindCase{"NeverFromATrailByte", {kTrailA + "a"}, {0, 0}, 0, "a", kCase, 0, 2},
        FindCase{"FoldingLeavesTrailBytes", {kTrailA}, {0, 0}, 0, "\x81\x41", kPlain, -1, 0},
        FindCase{"DoubleByteText", {"x中文"}, {0, 0}, 0, "文", kPlain, 0, 3},
        FindCase{"EmptyFindsNothing", {"ab"}, {0, 0}, 0, "", kPlain, -1, 0},
        FindCase{"NotFound", {"ab", "cd"}, {0, 0}, 0, "x", kPlain, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindReplaceTest, RepeatedFindsMoveOnAndTheMessageNamesTheText) {
    Editor e({"ab ab"});
    e.engine.FindNext("ab", kPlain);
    EXPECT_EQ(e.engine.GetSelStart().column, 0);
    e.engine.FindNext("ab", kPlain);
    EXPECT_EQ(e.engine.GetSelStart().column, 3);
    // Both matches now lie behind the search column, and the search does not start again from the
    // top.
    const EditOutcome o = e.engine.FindNext("ab", kPlain);
    EXPECT_EQ(o.message, "找不到“ab”");
    EXPECT_EQ(e.engine.GetSelStart().column, 3);  // selection unchanged
}

TEST(FindReplaceTest, ReplaceActsOnlyOnASelectionThatMatches) {
    Editor e({"ab ab", "ab"});
    // Nothing selected: the replace command finds first.
    EditOutcome o = e.engine.ReplaceSelection("AB", "xyz", kPlain);
    EXPECT_FALSE(o.changed);
    EXPECT_EQ(e.engine.GetSelStart(), (TextPos{0, 0}));
    // The selection matches (case folded): replaced, search column behind it.
    o = e.engine.ReplaceSelection("AB", "xyz", kPlain);
    EXPECT_TRUE(o.snapshot);
    EXPECT_EQ(e.lines[0], "xyz ab");
    // "xyz" was put in at column 0, so the search goes on at 3. Starting behind the new text keeps
    // a replacement that contains the search text from being matched again.
    EXPECT_EQ(e.engine.GetSearchColumn(), 3);
    EXPECT_FALSE(e.engine.HasSelection());
    // The next replace finds the next occurrence behind the inserted text.
    o = e.engine.ReplaceSelection("AB", "xyz", kPlain);
    EXPECT_FALSE(o.changed);
    EXPECT_EQ(e.engine.GetSelStart(), (TextPos{0, 4}));
    // A selection that differs under match case is not replaced.
    o = e.engine.ReplaceSelection("AB", "Q", kCase);
    // The selected "ab" equals "AB" only when case is ignored, so under match case the call
    // searches instead of replacing.
    EXPECT_FALSE(o.changed);
    EXPECT_EQ(e.lines, (TextLines{"xyz ab", "ab"}));
    // Upwards the search column goes to the inserted text's start.
    e.engine.Select({1, 0}, {1, 2});
    // The third flag is up. "Q" starts at column 0, and the next upward search must end before it.
    o = e.engine.ReplaceSelection("ab", "Q", {false, false, true});
    EXPECT_EQ(e.lines[1], "Q");
    EXPECT_EQ(e.engine.GetSearchColumn(), 0);
    // A selection over two lines is never replaced.
    e.engine.Select({0, 4}, {1, 1});
    EXPECT_FALSE(e.engine.ReplaceSelection("ab", "Q", kPlain).changed);
}

// Match case replaces each occurrence, while the other two modes change at most one per line.
// Whole word also judges just the first occurrence, so "abc ab" stays as it is. Replacing "a" by
// "aa" in "aa" gives "aaaa" and ends, because the search goes on behind the inserted text and not
// inside it.
TEST(FindReplaceTest, ReplaceAllFollowsTheOptions) {
    struct Row {
        const char* name;
        TextLines lines;
        std::string find, replace;
        FindOptions options;
        TextLines expected;
    };
    const Row rows[] = {
        {"MatchCaseEvery", {"a a a", "xa"}, "a", "b", kCase, {"b b b", "xb"}},
        {"FoldedOncePerLine", {"a A a", "A"}, "A", "b", kPlain, {"b A a", "b"}},
        {"WholeWordOncePerLine", {"ab abc ab", "abc ab"}, "ab", "X", kWhole, {"X abc ab", "abc ab"}},
        {"GrowingTextEnds", {"aa"}, "a", "aa", kCase, {"aaaa"}},
        {"NotOnATrailByte", {kTrailA + "a"}, "a", "b", kCase, {kTrailA + "b"}},
    };
    for (const Row& r : rows) {
        Editor e(r.lines);
        const EditOutcome o = e.engine.ReplaceAll(r.find, r.replace, r.options);
        EXPECT_EQ(e.lines, r.expected) << r.name;
        EXPECT_TRUE(o.snapshot) << r.name;
    }
    Editor e({"abc"});
    EXPECT_FALSE(e.engine.ReplaceAll("x", "y", kPlain).snapshot);  // nothing changed
    // An empty search text matches nothing, so the call ends without a change.
    EXPECT_FALSE(e.engine.ReplaceAll("", "y", kPlain).snapshot);
    EXPECT_EQ(e.lines, (TextLines{"abc"}));
}

// Gives the find command its starting text and sets the search column to the selection's start, so
// a downward search begins with the selected text itself. From a selection over several lines only
// the part on its first line is taken, "def" here. With nothing selected the text is empty and the
// search column comes from the caret.
TEST(FindReplaceTest, AFindCommandStartsWithTheSelectionOnItsFirstLine) {
    Editor e({"abcdef", "gh"});
    e.engine.Select({0, 2}, {0, 4});
    EXPECT_EQ(e.engine.PrepareFind(), "cd");
    EXPECT_EQ(e.engine.GetSearchColumn(), 2);
    e.engine.Select({0, 3}, {1, 1});
    EXPECT_EQ(e.engine.PrepareFind(), "def");
    e.engine.SetCaret(1, 1);
    EXPECT_EQ(e.engine.PrepareFind(), "");
    EXPECT_EQ(e.engine.GetSearchColumn(), 1);
}

}  // namespace
}  // namespace plc
