/*
 * Checks which names the document's scan collects from code, and where its variable lists come
 * from. The scan gives one CMonitorLine for each line that has names, with the document's line
 * index, and leaves scope and value open. The lists take two steps through the compile service:
 * the declaration text is requested by node type, POU id and variable class, then that text is
 * turned into variables.
 */
#include <gtest/gtest.h>

#include "TextDocFixture.h"
#include "support/FakeEditorServices.h"
#include "workspace/VarDef.h"

namespace plc::test {
namespace {

// Each value line as "index: name name ...".
std::vector<std::string> Scan(const TextLines& lines) {
    auto doc = MakeTextDoc(lines);
    std::vector<CMonitorLine> valueLines;
    // A line without names adds no entry, so the list can be shorter than the text and an entry's
    // place in it isn't its line index.
    EXPECT_TRUE(doc->ScanCodeIdentifiers(valueLines));
    std::vector<std::string> out;
    for (const CMonitorLine& line : valueLines) {
        std::string text = std::to_string(line.GetLineIndex()) + ":";
        for (const CMonitorLine::Record& r : line.GetRecords()) {
            text += " " + r.name;
            EXPECT_EQ(r.scope, CMonitorLine::scopeUnresolved);
            EXPECT_EQ(r.value, "");
        }
        out.push_back(text);
    }
    return out;
}

TEST(IdentifierScanTest, ScanTable) {
    using V = std::vector<std::string>;
    // Names directly before a parenthesis, a bracket or a dot are left out, as are members behind
    // a dot. A FUNCTION's name is dropped in its body too, so `f := k;` gives only k. A name
    // counts once per line, and a word that ends its line isn't collected: `x := y` gives x.
    struct Case {
        const char* what;
        TextLines lines;
        V expected;
    } cases[] = {
        {"a call's argument", {"x := y + fb(z);"}, V{"0: x y z"}},
        {"an array element and a member", {"a[1] := b.c;"}, V{}},
        {"a typed literal", {"t := T#5s + u;"}, V{"0: t u"}},
        {"VAR and TYPE blocks",
         {"VAR", "  v : INT;", "END_VAR", "TYPE", "  s : STRUCT m : INT; END_STRUCT;", "END_TYPE", "v := w;"},
         V{"6: v w"}},
        {"a FUNCTION's name", {"FUNCTION f : INT", "f := k;", "END_FUNCTION"}, V{"1: k"}},
        {"PROGRAM and FUNCTION_BLOCK names", {"PROGRAM p", "FUNCTION_BLOCK q", "p2 := 1;"}, V{"2: p2"}},
        {"a string", {"s := 'a b' ;"}, V{"0: s"}},
        {"a direct address", {"x := %IX0.0 ;"}, V{"0: x"}},
        {"a duplicate", {"x := x + x;"}, V{"0: x"}},
        {"a comment over lines", {"a := 1; (* b :=", "c := *) d := 2;"}, V{"0: a", "1: d"}},
        {"a GBK trail byte 'a'", {"x := \x81" "a ;"}, V{"0: x"}},
        {"a word at the line end", {"x := y"}, V{"0: x"}},
        {"keywords", {"IF a THEN b := TRUE; END_IF;"}, V{"0: a b"}},
        {"a word before an opening comment", {"k (* note *)"}, V{"0: k"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Scan(c.lines), c.expected);
    }
}

TEST(IdentifierScanTest, VariableListsComeFromTheCompileService) {
    auto doc = MakeTextDoc({""}, 6, 4);
    std::vector<CVarDef> globals, locals;
    // Without a context the call leaves the list empty and reaches no service, which is why only
    // two requests are counted below.
    doc->ListGlobalVariables(globals);  // no context
    EXPECT_TRUE(globals.empty());

    FakeServiceContext context;
    // Each class gets a different text, so the listings show which one was passed on.
    context.compileService.declarationTexts[vcGlobal] = "GLOBALS\x7f";
    context.compileService.declarationTexts[vcLocal] = "LOCALS\x7f";
    context.compileService.globalVariables = {{"g1", "INT", "3"}, {"g2", "BOOL", ""}};
    context.compileService.localVariables = {{"l", "REAL", "1.5"}};
    doc->ListGlobalVariables(globals);
    doc->ListLocalVariables(locals);
    ASSERT_EQ(globals.size(), 2u);
    EXPECT_EQ(globals[0].m_strName, "g1");
    EXPECT_EQ(globals[0].m_strType, "INT");
    EXPECT_EQ(globals[0].m_strInitValue, "3");
    EXPECT_EQ(globals[1].m_strName, "g2");
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_EQ(locals[0].m_strName, "l");
    EXPECT_EQ(locals[0].m_strInitValue, "1.5");
    ASSERT_EQ(context.compileService.textRequests.size(), 2u);
    EXPECT_EQ(context.compileService.textRequests[0], (std::array<int, 3>{6, 4, vcGlobal}));
    EXPECT_EQ(context.compileService.textRequests[1], (std::array<int, 3>{6, 4, vcLocal}));
    ASSERT_EQ(context.compileService.listings.size(), 2u);
    // The text goes on unchanged, end mark included, and the flag tells globals from locals.
    EXPECT_EQ(context.compileService.listings[0].text, "GLOBALS\x7f");
    EXPECT_TRUE(context.compileService.listings[0].globals);
    EXPECT_EQ(context.compileService.listings[1].text, "LOCALS\x7f");
    EXPECT_FALSE(context.compileService.listings[1].globals);
}

}  // namespace
}  // namespace plc::test
