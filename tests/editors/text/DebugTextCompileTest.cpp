// The marked text of a body, wrapped as compile-all wraps a program, compiled
// by the real compiler: every statement's position block carries the
// document's own line index and keys.

#include <gtest/gtest.h>

#include "TextDocFixture.h"
#include "compiler/StCompilerFixture.h"

namespace plc::test {
namespace {

class DebugTextCompileTest : public StCompilerFixture {
protected:
    // "PROGRAM p", the declaration part's text, the body's marked text,
    // "END_PROGRAM" and the end mark 127.
    CSymbolNode* CompileProgramOf(CILandSTEditDoc& declarations, CILandSTEditDoc& body) {
        const std::string text = "PROGRAM p\n" + declarations.GetSourceText() + "\n" + body.GetDebugSourceText() +
                                 "\n" + "END_PROGRAM\n" + "\x7f";
        return compiler->CompileProgram(text, false);
    }
    // The line of every position block, each checked for the keys.
    static std::vector<int32_t> MarkedLines(const std::vector<uint8_t>& code, int32_t nodeType, int32_t pouId) {
        std::vector<int32_t> lines;
        for (const StreamItem& item : Disassemble(code)) {
            if (item.kind != WordKind::Position) continue;
            EXPECT_EQ(item.position.marker, 1);
            EXPECT_EQ(item.position.nodeType, nodeType);
            EXPECT_EQ(item.position.pouId, pouId);
            lines.push_back(item.position.position);
        }
        return lines;
    }
};

TEST_F(DebugTextCompileTest, StructuredTextBodyGivesBlocksWithTheDocumentsLineIndices) {
    ASSERT_TRUE(CompileLibraryText(
        "FUNCTION_BLOCK fb VAR_INPUT i, j : INT; END_VAR VAR_OUTPUT o : INT; END_VAR o := i + j; END_FUNCTION_BLOCK\n"));
    auto declarations = MakeTextDoc({"VAR", "  a, c : INT;", "  t : fb;", "END_VAR"}, 6, 9);
    auto body = MakeTextDoc({"IF a > 1 THEN", "", "    c := 1;", "END_IF;", "t(i := a,", "  j := c);", "   "}, 6, 9);
    CSymbolNode* p = CompileProgramOf(*declarations, *body);
    ASSERT_NE(p, nullptr) << Errors();
    // The IF, its statement, END_IF and the call; the call's second line
    // holds no statement of its own.
    EXPECT_EQ(MarkedLines(p->m_code, 6, 9), (std::vector<int32_t>{0, 2, 3, 4})) << Show(p->m_code);
}

TEST_F(DebugTextCompileTest, InstructionListBodyGivesABlockPerLine) {
    auto declarations = MakeTextDoc({"VAR a, b, c : BOOL; END_VAR"}, 6, 2);
    auto body = MakeTextDoc({"LD a", "", "AND b", "  ST c  ", "RET"}, 6, 2);
    CSymbolNode* p = CompileProgramOf(*declarations, *body);
    ASSERT_NE(p, nullptr) << Errors();
    EXPECT_EQ(MarkedLines(p->m_code, 6, 2), (std::vector<int32_t>{0, 2, 3, 4})) << Show(p->m_code);
}

TEST_F(DebugTextCompileTest, LinesPastTheMarkersRangeFailTheCompile) {
    auto declarations = MakeTextDoc({"VAR a : INT; END_VAR"}, 6, 2);
    TextLines lines(65537);
    lines[0] = "a := 1;";
    lines[65536] = "a := 2;";
    auto body = MakeTextDoc(lines, 6, 2);
    EXPECT_EQ(CompileProgramOf(*declarations, *body), nullptr);
    EXPECT_TRUE(Reported(15)) << Errors();
}

}  // namespace
}  // namespace plc::test
