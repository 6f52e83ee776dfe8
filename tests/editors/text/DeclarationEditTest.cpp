/*
 * Edits declarations in an in-memory document and compares the resulting lines. The edits work on
 * managed sections, whose first line is the keyword with kInsertMarker directly behind it. An
 * insert adds its line above the section's END_VAR, or makes the section at the top of the text if
 * the keyword has none yet. Modify and delete find the line by name and leave hand-written
 * sections alone. A refused edit has to leave the text as it was.
 */
#include <gtest/gtest.h>

#include "TextDocFixture.h"

namespace plc::test {
namespace {

const std::string kHeader = std::string("VAR") + CILandSTEditDoc::kInsertMarker;
const std::string kGlobalHeader = std::string("VAR_GLOBAL") + CILandSTEditDoc::kInsertMarker;

// Expected lines come from the document class's own formatter, so most tests here don't depend on
// the exact spacing; DeclarationLineForm checks that against literal text.
std::string Decl(const std::string& name, const std::string& type, const std::string& init = "") {
    return CILandSTEditDoc::MakeDeclarationLine(name, type, init);
}

TEST(DeclarationEditTest, DeclarationLineForm) {
    EXPECT_EQ(Decl("x", "INT", "5"), "        x : INT := 5 ; ");
    EXPECT_EQ(Decl("x", "BOOL"), "        x : BOOL ; ");
}

TEST(DeclarationEditTest, FirstInsertMakesTheSectionSecondGoesAboveItsEnd) {
    auto doc = MakeTextDoc({"x := 1;"});
    EXPECT_TRUE(doc->InsertDeclaration("a", "INT", "", "VAR"));
    EXPECT_EQ(doc->GetLineArray(), (TextLines{kHeader, Decl("a", "INT"), "END_VAR", "x := 1;"}));
    EXPECT_TRUE(doc->InsertDeclaration("b", "BOOL", "TRUE", "VAR"));
    EXPECT_EQ(doc->GetLineArray(),
              (TextLines{kHeader, Decl("a", "INT"), Decl("b", "BOOL", "TRUE"), "END_VAR", "x := 1;"}));
    // Another keyword gets its own section.
    EXPECT_TRUE(doc->InsertDeclaration("g", "INT", "", "VAR_GLOBAL"));
    EXPECT_EQ(doc->GetLineArray()[0], kGlobalHeader);
    // The VAR_GLOBAL section lands above the VAR one: header, declaration and END_VAR add three
    // lines to the five already there.
    EXPECT_EQ(doc->GetLineCount(), 8);
}

// An insert is refused when the name already stands as a whole word in code, declared or not: `y
// := a + 1;` blocks a. Hits in comments, in strings or inside longer words don't count. The name
// itself needs 1 to 255 bytes, without control bytes or 127.
TEST(DeclarationEditTest, InsertTable) {
    // The GBK literal is split behind \x81 because a hex escape takes in all hex digits that
    // follow, and a is one. The two bytes form one double-byte character, so no word a stands
    // there.
    struct Case {
        const char* what;
        TextLines text;
        std::string name;
        bool inserted;
    } cases[] = {
        {"a name only in a comment", {"(* a *)", "(* b", "a *)"}, "a", true},
        {"a name only in a string", {"s := 'a';", ""}, "a", true},
        {"a name in code", {"y := a + 1;", ""}, "a", false},
        {"VAR_1 beside VAR_10", {"VAR_10 := 1;", ""}, "VAR_1", true},
        {"Level beside Level2", {"Level2 := 1;", ""}, "Level", true},
        {"A beside the section lines", {kGlobalHeader, "END_VAR"}, "A", true},
        {"END beside END_VAR", {kHeader, "END_VAR"}, "END", true},
        {"behind '_'", {"_a := 1;", ""}, "a", true},
        {"behind a GBK trail byte 'a'", {"x := \x81" "a;", ""}, "a", true},
        {"a control byte", {""}, "a\x01", false},
        {"127", {""}, "a\x7f", false},
        {"an empty name", {""}, "", false},
        {"a name of 256 bytes", {""}, std::string(256, 'n'), false},
        {"a name of 255 bytes", {""}, std::string(255, 'n'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = MakeTextDoc(c.text);
        EXPECT_EQ(doc->InsertDeclaration(c.name, "INT", "", "VAR"), c.inserted);
        if (!c.inserted) {
            EXPECT_EQ(doc->GetLineArray(), c.text);
        }
    }
}

TEST(DeclarationEditTest, InsertRefusesControlBytesInTypeAndValueAndNoKeyword) {
    auto doc = MakeTextDoc({""});
    // The name is valid and unused in these calls, so each refusal comes from the type, the value
    // or the keyword.
    EXPECT_FALSE(doc->InsertDeclaration("a", "IN\tT", "", "VAR"));
    EXPECT_FALSE(doc->InsertDeclaration("a", "INT", "1\n", "VAR"));
    EXPECT_FALSE(doc->InsertDeclaration("a", "INT", "", ""));  // a class without a keyword
    EXPECT_EQ(doc->GetLineArray(), TextLines{""});
}

TEST(DeclarationEditTest, ModifyAndDeleteTable) {
    const TextLines managed = {kHeader,         Decl("Level2", "INT"), Decl("Level", "INT"),
                               Decl("A", "BOOL"), "END_VAR",           "VAR",
                               "  hand : INT;",  "END_VAR"};
    struct Case {
        const char* what;
        std::string name;
        std::string keyword;
        int line;  // the line found, -1 for none
    } cases[] = {
        {"Level, not Level2", "Level", "VAR", 2},
        {"Level2", "Level2", "VAR", 1},
        {"A, not the header or END_VAR", "A", "VAR", 3},
        {"END hits nothing", "END", "VAR", -1},
        {"VAR hits nothing", "VAR", "VAR", -1},
        {"Lev is no name", "Lev", "VAR", -1},
        {"a hand-written section", "hand", "VAR", -1},
        {"another keyword", "Level", "VAR_GLOBAL", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = MakeTextDoc(managed);
        // One line number drives both expectations. For Level it is 2: delete removes that
        // element, modify replaces it in place. With -1 both calls return false and the text stays
        // equal to managed.
        EXPECT_EQ(doc->DeleteDeclaration(c.name, c.keyword), c.line >= 0);
        TextLines expected = managed;
        if (c.line >= 0) expected.erase(expected.begin() + c.line);
        EXPECT_EQ(doc->GetLineArray(), expected);

        // Starts from a new document, because the delete above may have removed the line.
        auto modified = MakeTextDoc(managed);
        EXPECT_EQ(modified->ModifyDeclaration(c.name, "New", "DINT", "7", c.keyword), c.line >= 0);
        expected = managed;
        if (c.line >= 0) expected[static_cast<size_t>(c.line)] = Decl("New", "DINT", "7");
        EXPECT_EQ(modified->GetLineArray(), expected);
    }
}

TEST(DeclarationEditTest, SearchGoesOnInTheNextManagedSection) {
    auto doc = MakeTextDoc({kHeader, Decl("a", "INT"), "END_VAR", "x := 1;", kHeader, Decl("b", "INT"), "END_VAR",
                            ""});
    EXPECT_TRUE(doc->ModifyDeclaration("b", "b", "REAL", "", "VAR"));
    EXPECT_EQ(doc->GetLineArray()[5], Decl("b", "REAL"));
    EXPECT_TRUE(doc->DeleteDeclaration("a", "VAR"));
    EXPECT_EQ(doc->GetLineCount(), 7);
}

TEST(DeclarationEditTest, CommentedDeclarationsAndSectionEndsAreSkipped) {
    auto doc = MakeTextDoc({kHeader, "(* a : INT;", "END_VAR *)", "        a : INT ; ", "END_VAR", ""});
    EXPECT_TRUE(doc->DeleteDeclaration("a", "VAR"));
    EXPECT_EQ(doc->GetLineArray(), (TextLines{kHeader, "(* a : INT;", "END_VAR *)", "END_VAR", ""}));
}

TEST(DeclarationEditTest, ModifyRefusesControlBytes) {
    auto doc = MakeTextDoc({kHeader, Decl("a", "INT"), "END_VAR"});
    // The old name exists, so false here comes from the new name and not from a failed search.
    EXPECT_FALSE(doc->ModifyDeclaration("a", "b\x1b", "INT", "", "VAR"));
    EXPECT_FALSE(doc->ModifyDeclaration("a", "", "INT", "", "VAR"));
    EXPECT_EQ(doc->GetLineArray()[1], Decl("a", "INT"));
}

TEST(DeclarationEditTest, FindLineTable) {
    auto doc = MakeTextDoc({"(* x", "x *) y := x;", "z := 'x'; x2 := 1;", kHeader, "  x_y := 0; (* x *) x"});
    struct Case {
        std::string text;
        int first;
        // True asks for a section header, the word with the marker behind it; false asks for the
        // word in code.
        bool marker;
        int line;
        int column;
    } cases[] = {
        {"x", 0, false, 1, 10},   // after the comment that closed on this line
        {"y", 0, false, 1, 5},
        {"x", 2, false, 4, 20},   // not in the string, not x2, not x_y, not in the comment
        {"x2", 0, false, 2, 10},
        {"VAR", 0, true, 3, 0},
        {"VAR", 4, true, -1, -1},
        {"VAR", 0, false, 3, 0},  // the header's word stands in code
        {"自动插入位置", 0, false, -1, -1},  // the marker is a comment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " from " + std::to_string(c.first));
        std::pair<int, int> at{-1, -1};
        EXPECT_EQ(doc->FindLine(c.text, c.first, doc->GetLineCount() - 1, c.marker, &at), c.line);
        // The position is compared for hits only; for a miss the returned -1 is what counts.
        if (c.line >= 0) {
            EXPECT_EQ(at, std::make_pair(c.line, c.column));
        }
    }
}

}  // namespace
}  // namespace plc::test
