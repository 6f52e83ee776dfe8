// Golden code streams of structured-text bodies: every statement kind,
// nesting, CASE tables, calls and position markers, with the places the
// runtime's reader lands on when it follows the offsets.

#include "StCompilerFixture.h"

namespace plc::test {
namespace {

class StatementStreamTest : public StCompilerFixture {
protected:
    // Fails the test unless the program compiled without error and its
    // code is exactly `expected`.
    void ExpectStream(CSymbolNode* program, const StreamBuilder& expected) {
        ASSERT_NE(program, nullptr) << Errors();
        EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{});
        EXPECT_EQ(Show(program->m_code), Show(expected.Data()));
        EXPECT_EQ(program->m_code, expected.Data());
    }
    // The words the reader continues with after each location offset, in
    // stream order.
    static std::vector<int32_t> Landings(const std::vector<uint8_t>& code) {
        std::vector<int32_t> words;
        for (uint32_t at : LocationOffsets(code)) words.push_back(Follow(code, at).current.value_or(-1));
        return words;
    }
    static SourcePosition Marker(int32_t line) { return SourcePosition{1, line, 9, 6}; }
};

TEST_F(StatementStreamTest, AssignmentWithIndexAndMember) {
    CSymbolNode* p = CompileText(
        "TYPE pt : STRUCT x, y : INT; END_STRUCT; arr : ARRAY[1..3] OF INT; END_TYPE\n"
        "PROGRAM p\n"
        "VAR a : arr; q : pt; i : INT; END_VAR\n"
        "a[i + 1] := q.y;\n"
        "END_PROGRAM\n");
    CSymbolNode* y = TypeNode("pt")->m_pMemberTable->Lookup("y");
    ExpectStream(p, StreamBuilder{tcLINE, 3, IDENTIFIER, Id("a"), LBRACKET, IDENTIFIER, Id("i"), PLUS, NUMBER, Lit("1"),
                                  RBRACKET, COLONEQUAL, IDENTIFIER, Id("q"), PERIOD, IDENTIFIER, y->m_nId, SEMICOLON,
                                  tcEND_PROGRAM, END_OF_FILE});
}

// 'IF b THEN x := 1; END_IF; x := 2;': the offset leads behind the ";" after
// END_IF, where the next statement's line marker stands.
TEST_F(StatementStreamTest, IfWithoutElseLeadsBehindTheSemicolon) {
    CSymbolNode* p = CompileBody("VAR x : INT; b : BOOL; END_VAR", "IF b THEN x := 1; END_IF;\nx := 2;");
    StreamBuilder s{tcLINE, 2, tcIF, tcLOCATION};
    uint32_t a = s.Reserve();
    s.Words({IDENTIFIER, Id("b"), tcTHEN, tcLINE, 2, IDENTIFIER, Id("x"), COLONEQUAL, NUMBER, Lit("1"), SEMICOLON,
             tcEND_IF, SEMICOLON});
    s.PointHere(a);
    s.Words({tcLINE, 3, IDENTIFIER, Id("x"), COLONEQUAL, NUMBER, Lit("2"), SEMICOLON, tcEND_PROGRAM, END_OF_FILE});
    ExpectStream(p, s);
    JumpLanding landing = Follow(p->m_code, a);
    EXPECT_EQ(landing.current, SEMICOLON);
    EXPECT_EQ(landing.next, tcLINE);
}

// 'IF ... ELSE ... END_IF x := 3;' without ";": the THEN offset leads behind
// the ELSE, onto the ELSE part's own offset; the ELSE offset behind the next
// statement's first token, in front of which its line marker then stands.
TEST_F(StatementStreamTest, IfElseWithoutSemicolonAfterEndIf) {
    CSymbolNode* p = CompileBody("VAR x : INT; b : BOOL; END_VAR",
                                 "IF b THEN x := 1; ELSE x := 2; END_IF\nx := 3;");
    StreamBuilder s{tcLINE, 2, tcIF, tcLOCATION};
    uint32_t a = s.Reserve();
    s.Words({IDENTIFIER, Id("b"), tcTHEN, tcLINE, 2, IDENTIFIER, Id("x"), COLONEQUAL, NUMBER, Lit("1"), SEMICOLON,
             tcELSE});
    s.PointHere(a);
    s.Word(tcLOCATION);
    uint32_t b = s.Reserve();
    s.Words({tcLINE, 2, IDENTIFIER, Id("x"), COLONEQUAL, NUMBER, Lit("2"), SEMICOLON, tcEND_IF, tcLINE});
    s.PointHere(b);
    s.Words({3, IDENTIFIER, Id("x"), COLONEQUAL, NUMBER, Lit("3"), SEMICOLON, tcEND_PROGRAM, END_OF_FILE});
    ExpectStream(p, s);
    EXPECT_EQ(Follow(p->m_code, a).current, tcELSE);
    EXPECT_EQ(Follow(p->m_code, a).next, tcLOCATION);
    EXPECT_EQ(Follow(p->m_code, b).current, tcLINE);
    EXPECT_EQ(Follow(p->m_code, b).next, 3);
}

TEST_F(StatementStreamTest, EmptyThenPartIsALineMarkerAlone) {
    CSymbolNode* p = CompileBody("VAR b : BOOL; END_VAR", "IF b THEN END_IF;");
    StreamBuilder s{tcLINE, 2, tcIF, tcLOCATION};
    uint32_t a = s.Reserve();
    s.Words({IDENTIFIER, Id("b"), tcTHEN, tcLINE, 2, tcEND_IF, SEMICOLON});
    s.PointHere(a);
    s.Words({tcEND_PROGRAM, END_OF_FILE});
    ExpectStream(p, s);
}

TEST_F(StatementStreamTest, LoopsWithANestedIf) {
    CSymbolNode* p = CompileBody("VAR x, i : INT; b : BOOL; END_VAR",
                                 "WHILE b DO\n"
                                 "  IF x > 5 THEN b := FALSE; END_IF;\n"
                                 "END_WHILE;\n"
                                 "REPEAT x := x - 1; UNTIL x < 0 END_REPEAT;\n"
                                 "FOR i := 1 TO 10 DO x := x + i; END_FOR;");
    StreamBuilder s{tcLINE, 2, tcWHILE, tcLOCATION};
    uint32_t w = s.Reserve();
    s.Words({IDENTIFIER, Id("b"), tcDO, tcLINE, 3, tcIF, tcLOCATION});
    uint32_t a = s.Reserve();
    s.Words({IDENTIFIER, Id("x"), tcGT, NUMBER, Lit("5"), tcTHEN, tcLINE, 3, IDENTIFIER, Id("b"), COLONEQUAL,
             IDENTIFIER, Constant("FALSE")->m_nId, SEMICOLON, tcEND_IF, SEMICOLON});
    s.PointHere(a);
    s.Words({tcEND_WHILE, SEMICOLON});
    s.PointHere(w);
    s.Words({tcLINE, 5, tcREPEAT, tcLINE, 5, IDENTIFIER, Id("x"), COLONEQUAL, IDENTIFIER, Id("x"), MINUS, NUMBER,
             Lit("1"), SEMICOLON, tcUNTIL, IDENTIFIER, Id("x"), tcLT, NUMBER, Lit("0"), tcEND_REPEAT, SEMICOLON});
    s.Words({tcLINE, 6, tcFOR, tcLOCATION});
    uint32_t f = s.Reserve();
    s.Words({IDENTIFIER, Id("i"), COLONEQUAL, NUMBER, Lit("1"), tcTO, NUMBER, Lit("10"), tcDO, tcLINE, 6,
             IDENTIFIER, Id("x"), COLONEQUAL, IDENTIFIER, Id("x"), PLUS, IDENTIFIER, Id("i"), SEMICOLON, tcEND_FOR,
             SEMICOLON});
    s.PointHere(f);
    s.Words({tcEND_PROGRAM, END_OF_FILE});
    ExpectStream(p, s);
    // The IF inside the loop leads to END_WHILE through the ";" in front of
    // it; each loop leads behind its own ";".
    EXPECT_EQ(Follow(p->m_code, a).next, tcEND_WHILE);
    EXPECT_EQ(Landings(p->m_code), (std::vector<int32_t>{SEMICOLON, SEMICOLON, SEMICOLON}));
}

// Ranges, an ELSE and a CASE inside an arm: the inner CASE keeps a table of
// its own, and every table row leads to the line marker of its arm.
TEST_F(StatementStreamTest, CaseWithRangesElseAndANestedCase) {
    CSymbolNode* p = CompileBody("VAR x, y : INT; END_VAR",
                                 "CASE x OF\n"
                                 "1, 2..4: y := 1;\n"
                                 "7: CASE y OF 0: x := 0; END_CASE;\n"
                                 "ELSE y := 2;\n"
                                 "END_CASE;");
    StreamBuilder s{tcLINE, 2, tcCASE, tcLOCATION};
    uint32_t t = s.Reserve();
    s.Words({IDENTIFIER, Id("x"), tcOF, NUMBER, Lit("1"), COMMA, NUMBER, Lit("2"), DOTDOT, NUMBER, Lit("4"), COLON,
             tcLINE});
    uint32_t arm1 = s.Here();
    s.Words({3, IDENTIFIER, Id("y"), COLONEQUAL, NUMBER, Lit("1"), SEMICOLON, tcLOCATION});
    uint32_t x1 = s.Reserve();
    s.Words({NUMBER, Lit("7"), COLON, tcLINE});
    uint32_t arm2 = s.Here();
    s.Words({4, tcCASE, tcLOCATION});
    uint32_t t2 = s.Reserve();
    s.Words({IDENTIFIER, Id("y"), tcOF, NUMBER, Lit("0"), COLON, tcLINE});
    uint32_t inner = s.Here();
    s.Words({4, IDENTIFIER, Id("x"), COLONEQUAL, NUMBER, Lit("0"), SEMICOLON, tcLOCATION});
    uint32_t xi = s.Reserve();
    s.Words({tcEND_CASE});
    s.PointHere(t2);
    s.Word(1).Row(0, 0, inner);
    s.Word(tcLOCATION);
    s.PointHere(xi);  // the inner arm leads onto the outer arm's exit
    uint32_t x2 = s.Reserve();
    s.Words({SEMICOLON, tcELSE});
    s.PointHere(t);
    s.Word(3).Row(1, 1, arm1).Row(2, 4, arm1).Row(7, 7, arm2);
    s.Words({tcLINE, 5, IDENTIFIER, Id("y"), COLONEQUAL, NUMBER, Lit("2"), SEMICOLON, tcEND_CASE, SEMICOLON});
    s.PointHere(x1).PointHere(x2);
    s.Words({tcEND_PROGRAM, END_OF_FILE});
    ExpectStream(p, s);

    EXPECT_EQ(Follow(p->m_code, t).current, tcELSE);
    EXPECT_EQ(Follow(p->m_code, t2).current, tcEND_CASE);
    EXPECT_EQ(Follow(p->m_code, xi).current, tcLOCATION);
    EXPECT_EQ(Follow(p->m_code, x1).current, SEMICOLON);
    for (const StreamItem& item : Disassemble(p->m_code)) {
        if (item.kind != WordKind::CaseOffset) continue;
        EXPECT_EQ(StreamWordAt(p->m_code, item.Target() - 4), tcLINE) << item.address;
    }
    // The literal labels keep their type: the constant of "1" is INT.
    EXPECT_EQ(Constant("1")->m_pType, Std(stINT));
}

// 'CASE n OF 1: a := 1; 2, 3: a := 2; ELSE a := 0; END_CASE;': three table
// rows, an exit after each of the two arms, the ELSE statement after the
// table.
TEST_F(StatementStreamTest, CaseTableRowsInSourceOrder) {
    CSymbolNode* p = CompileBody("VAR n, a : INT; END_VAR", "CASE n OF 1: a := 1; 2, 3: a := 2; ELSE a := 0; END_CASE;");
    ASSERT_NE(p, nullptr) << Errors();
    std::vector<StreamItem> items = Disassemble(p->m_code);
    std::vector<int32_t> table;
    int exits = 0;
    for (const StreamItem& item : items) {
        if (item.kind == WordKind::CaseCount || item.kind == WordKind::CaseLow || item.kind == WordKind::CaseHigh)
            table.push_back(item.value);
        if (item.kind == WordKind::Offset) ++exits;
    }
    EXPECT_EQ(table, (std::vector<int32_t>{3, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(exits, 3);  // the CASE's own offset and one per arm
    EXPECT_NE(Show(p->m_code).find("] 112 L2 | 1 #"), std::string::npos) << Show(p->m_code);
}

// Calls of a function and of a function block; a call as a CASE arm, in the
// CASE's ELSE and in a loop: the ";" behind a call is not stored, and the
// arm's exit stands in front of the token after it.
TEST_F(StatementStreamTest, FunctionAndFunctionBlockCalls) {
    CSymbolNode* p = CompileText(
        "FUNCTION_BLOCK fb VAR_INPUT i : INT; END_VAR VAR_OUTPUT o : INT; END_VAR o := i; END_FUNCTION_BLOCK\n"
        "FUNCTION f : INT VAR_INPUT a, b : INT; END_VAR f := a + b; END_FUNCTION\n"
        "PROGRAM p\n"
        "VAR t : fb; x : INT; b : BOOL; END_VAR\n"
        "t(i := x);\n"
        "x := f(x, 2) + t.o;\n"
        "t.i := 3;\n"
        "CASE x OF 1: t(); ELSE t(i := 1); END_CASE;\n"
        "WHILE b DO t(); END_WHILE;\n"
        "f(x, 1);\n"
        "END_PROGRAM\n");
    const int32_t fbcall = TypeNode("FBCALL")->m_nId;
    const int32_t t = Id("t");
    const int32_t in = Var("fb", "i")->m_nId;
    const int32_t out = Var("fb", "o")->m_nId;
    StreamBuilder s{tcLINE, 4, IDENTIFIER, fbcall, LPAREN, IDENTIFIER, t, PERIOD, IDENTIFIER, in, COLONEQUAL,
                    IDENTIFIER, Id("x"), RPAREN, tcFBCALLEND, t,
                    tcLINE, 5, IDENTIFIER, Id("x"), COLONEQUAL, IDENTIFIER, Id("f"), LPAREN, IDENTIFIER, Id("x"), COMMA,
                    NUMBER, Lit("2"), RPAREN, PLUS, IDENTIFIER, t, PERIOD, IDENTIFIER, out, SEMICOLON,
                    tcLINE, 6, IDENTIFIER, t, PERIOD, IDENTIFIER, in, COLONEQUAL, NUMBER, Lit("3"), SEMICOLON,
                    tcLINE, 7, tcCASE, tcLOCATION};
    uint32_t table = s.Reserve();
    s.Words({IDENTIFIER, Id("x"), tcOF, NUMBER, Lit("1"), COLON, tcLINE});
    uint32_t arm = s.Here();
    s.Words({7, IDENTIFIER, fbcall, LPAREN, RPAREN, tcFBCALLEND, t, tcLOCATION});
    uint32_t exit = s.Reserve();
    s.Words({tcELSE});
    s.PointHere(table);
    s.Word(1).Row(1, 1, arm);
    s.Words({tcLINE, 7, IDENTIFIER, fbcall, LPAREN, IDENTIFIER, t, PERIOD, IDENTIFIER, in, COLONEQUAL, NUMBER, Lit("1"),
             RPAREN, tcFBCALLEND, t, tcEND_CASE, SEMICOLON});
    s.PointHere(exit);
    s.Words({tcLINE, 8, tcWHILE, tcLOCATION});
    uint32_t loop = s.Reserve();
    s.Words({IDENTIFIER, Id("b"), tcDO, tcLINE, 8, IDENTIFIER, fbcall, LPAREN, RPAREN, tcFBCALLEND, t, tcEND_WHILE,
             SEMICOLON});
    s.PointHere(loop);
    s.Words({tcLINE, 9, IDENTIFIER, Id("f"), LPAREN, IDENTIFIER, Id("x"), COMMA, NUMBER, Lit("1"), RPAREN, SEMICOLON});
    s.Words({tcEND_PROGRAM, END_OF_FILE});
    ExpectStream(p, s);
    EXPECT_EQ(Follow(p->m_code, exit).current, SEMICOLON);

    // The block's and the function's own bodies end with their closing word
    // and the word of the next POU.
    std::vector<uint8_t> fbCode = Pou("fb")->m_code;
    ASSERT_GE(fbCode.size(), 8u);
    EXPECT_EQ(StreamWordAt(fbCode, fbCode.size() - 8), tcEND_FUNCTION_BLOCK);
    EXPECT_EQ(StreamWordAt(fbCode, fbCode.size() - 4), tcFUNCTION);
    EXPECT_EQ(StreamWordAt(fbCode, 0), tcLINE);
}

// A body whose every line carries a position marker: each statement starts
// with 112, the line (the marker's last number plus 1), 106 and the block;
// markers in front of THEN and of a condition's second line are dropped,
// those in front of ELSE and END_IF kept.
TEST_F(StatementStreamTest, PositionMarkersOnEveryLine) {
    CSymbolNode* p = CompileBody("VAR x : INT; b : BOOL; END_VAR",
                                 "@EBP,6,1,9,0\tIF b\n"
                                 "@EBP,6,1,9,1\tAND x > 1\n"
                                 "@EBP,6,1,9,2\tTHEN\n"
                                 "@EBP,6,1,9,3\tx := 1;\n"
                                 "@EBP,6,1,9,4\tELSE\n"
                                 "@EBP,6,1,9,5\tx := 2;\n"
                                 "@EBP,6,1,9,6\tEND_IF;");
    StreamBuilder s{tcLINE, 1};
    s.Position(Marker(0)).Words({tcIF, tcLOCATION});
    uint32_t a = s.Reserve();
    s.Words({IDENTIFIER, Id("b"), tcAND, IDENTIFIER, Id("x"), tcGT, NUMBER, Lit("1"), tcTHEN, tcLINE, 4});
    s.Position(Marker(3)).Words({IDENTIFIER, Id("x"), COLONEQUAL, NUMBER, Lit("1"), SEMICOLON, tcLINE, 5});
    s.Position(Marker(4)).Word(tcELSE);
    s.PointHere(a);
    s.Word(tcLOCATION);
    uint32_t b = s.Reserve();
    s.Words({tcLINE, 6});
    s.Position(Marker(5)).Words({IDENTIFIER, Id("x"), COLONEQUAL, NUMBER, Lit("2"), SEMICOLON, tcLINE, 7});
    s.Position(Marker(6)).Words({tcEND_IF, SEMICOLON});
    s.PointHere(b);
    s.Words({tcEND_PROGRAM, END_OF_FILE});
    ExpectStream(p, s);
    EXPECT_EQ(Follow(p->m_code, a).current, tcELSE);
    EXPECT_EQ(Follow(p->m_code, b).current, SEMICOLON);
}

// Markers after OF, in front of a label and in front of END_CASE are kept
// there; the arm's exit stands in front of the marker that follows it.
TEST_F(StatementStreamTest, PositionMarkersInsideCase) {
    CSymbolNode* p = CompileBody("VAR x : INT; END_VAR",
                                 "@EBP,6,1,9,0\tCASE x OF\n"
                                 "@EBP,6,1,9,1\t1: x := 2;\n"
                                 "@EBP,6,1,9,2\tEND_CASE;");
    StreamBuilder s{tcLINE, 1};
    s.Position(Marker(0)).Words({tcCASE, tcLOCATION});
    uint32_t t = s.Reserve();
    s.Words({IDENTIFIER, Id("x"), tcOF});
    s.Position(Marker(1)).Words({NUMBER, Lit("1"), COLON, tcLINE});
    uint32_t arm = s.Here();
    s.Words({2, IDENTIFIER, Id("x"), COLONEQUAL, NUMBER, Lit("2"), SEMICOLON, tcLOCATION});
    uint32_t exit = s.Reserve();
    s.Position(Marker(2)).Word(tcEND_CASE);
    s.PointHere(t);
    s.Word(1).Row(1, 1, arm);
    s.Word(SEMICOLON);
    s.PointHere(exit);
    s.Words({tcEND_PROGRAM, END_OF_FILE});
    ExpectStream(p, s);
}

// Continuation lines of WHILE and FOR (the DO and TO lines) lose their
// markers; the statements keep theirs.
TEST_F(StatementStreamTest, MarkersOnContinuationLinesAreDropped) {
    CSymbolNode* p = CompileBody("VAR i : INT; b : BOOL; END_VAR",
                                 "@EBP,6,1,9,0\tWHILE b\n"
                                 "@EBP,6,1,9,1\tDO\n"
                                 "@EBP,6,1,9,2\tFOR i := 1\n"
                                 "@EBP,6,1,9,3\tTO 3 DO b := FALSE;\n"
                                 "@EBP,6,1,9,4\tEND_FOR;\n"
                                 "@EBP,6,1,9,5\tEND_WHILE;");
    ASSERT_NE(p, nullptr) << Errors();
    std::string text = Show(p->m_code);
    for (int dropped : {1, 3}) EXPECT_EQ(text.find("{1," + std::to_string(dropped) + ",9,6}"), std::string::npos) << text;
    for (int kept : {0, 2, 4, 5}) EXPECT_NE(text.find("{1," + std::to_string(kept) + ",9,6}"), std::string::npos) << text;
    EXPECT_NE(text.find("59 112 L3 | 106 {1,2,9,6} 61 113"), std::string::npos) << text;
    EXPECT_NE(text.find("62 2 #"), std::string::npos) << text;  // TO follows the start value directly
}

// Two markers in front of one statement are both stored; the line is the
// first one's.
TEST_F(StatementStreamTest, SeveralMarkersInFrontOfOneStatement) {
    CSymbolNode* p = CompileBody("VAR x : INT; END_VAR", "x := 1;\n@EBP,6,1,9,3\t@EBP,6,1,9,4\tx := 2;");
    ASSERT_NE(p, nullptr) << Errors();
    EXPECT_NE(Show(p->m_code).find("14 112 L4 | 106 {1,3,9,6} 106 {1,4,9,6} 1 #"), std::string::npos)
        << Show(p->m_code);
}

}  // namespace
}  // namespace plc::test
