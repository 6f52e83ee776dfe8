// Golden code streams of instruction-list bodies: the line layout, labels,
// jumps and calls, every instruction word, operands that end before AND, XOR
// and OR, position markers on every line, and programs shaped as users and
// the compile service write them.

#include <filesystem>
#include <fstream>

#include "StCompilerFixture.h"

namespace plc::test {
namespace {

// One instruction as the runtime meets it: a label definition (1, label id,
// 13) is taken first, then the line marker, then the position blocks are
// passed over on the way to the instruction's code.
struct IlLine {
    int32_t label = -1;  // the label's id, -1 for none
    int32_t line = -1;   // -1 without a line marker
    std::vector<int32_t> positions;
    int32_t code = -1;
    uint32_t start = 0;  // address of the line's first word behind its label
    bool operator==(const IlLine&) const = default;
};

// Reads a stream in the runtime's order up to its return instruction. An
// operand runs up to the next line marker or label definition.
std::vector<IlLine> ReadIlLines(const std::vector<uint8_t>& code, const std::set<int32_t>& labels) {
    std::vector<StreamItem> items = Disassemble(code);
    auto token = [&](size_t i, int32_t value) {
        return i < items.size() && items[i].kind == WordKind::Token && items[i].value == value;
    };
    auto labelAt = [&](size_t i) {
        return token(i, IDENTIFIER) && i + 2 < items.size() && labels.count(items[i + 1].value) &&
               token(i + 2, COLON);
    };
    std::vector<IlLine> lines;
    size_t i = 0;
    while (i < items.size()) {
        IlLine line;
        if (labelAt(i)) {
            line.label = items[i + 1].value;
            i += 3;
        }
        if (i < items.size()) line.start = items[i].address;
        if (token(i, tcLINE) && i + 1 < items.size()) {
            line.line = items[i + 1].value;
            i += 2;
        }
        while (token(i, tcPOSITION) && i + 1 < items.size()) {
            line.positions.push_back(items[i + 1].position.position);
            i += 2;
        }
        if (i >= items.size()) break;
        line.code = items[i++].value;
        lines.push_back(line);
        if (line.code == tcRET || line.code == tcRETC || line.code == tcRETCN) break;
        while (i < items.size() && !token(i, tcLINE) && !labelAt(i)) ++i;
    }
    return lines;
}

class InstructionListStreamTest : public StCompilerFixture {
protected:
    void ExpectCode(const CSymbolNode* pou, const StreamBuilder& expected) {
        ASSERT_NE(pou, nullptr) << Errors();
        EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{}) << Errors();
        EXPECT_TRUE(pou->m_bInstructionList);
        EXPECT_EQ(Show(pou->m_code), Show(expected.Data()));
        EXPECT_EQ(pou->m_code, expected.Data());
    }
    static SourcePosition Marker(int32_t position) { return SourcePosition{1, position, 9, 6}; }
    static int32_t LabelId(const std::string& name) {
        CSymbolNode* node = Var("p", name);
        return node && node->m_nKind == nkLabel ? node->m_nId : -1;
    }
};

// 'LD a / ST b / RET' in a function block: each line opens with its line
// marker, and the body ends with the return and the end word.
TEST_F(InstructionListStreamTest, FunctionBlockBodyEndsWithItsReturn) {
    ASSERT_TRUE(CompileLibraryText("FUNCTION_BLOCK fb\n"
                                   "VAR_INPUT a : BOOL; END_VAR VAR_OUTPUT b : BOOL; END_VAR\n"
                                   "LD a\n"
                                   "ST b\n"
                                   "RET\n"
                                   "END_FUNCTION_BLOCK\n"
                                   "PROGRAM p VAR x : INT; END_VAR x := 1; END_PROGRAM\n"))
        << Errors();
    ExpectCode(TypeNode("fb"), StreamBuilder{tcLINE, 2, tcLD, IDENTIFIER, Var("fb", "a")->m_nId, tcLINE, 3, tcST,
                                             IDENTIFIER, Var("fb", "b")->m_nId, tcLINE, 4, tcRET,
                                             tcEND_FUNCTION_BLOCK});
    ASSERT_NE(ProgramNode("p"), nullptr);  // the POU after it is compiled as usual
    EXPECT_FALSE(ProgramNode("p")->m_bInstructionList);
}

// A word alone at the end of its line (ANDLD, RET) carries its own line,
// in a text as in a file, whose lines count from 1.
TEST_F(InstructionListStreamTest, WordsThatEndTheirLineKeepTheirLine) {
    const std::string text = "PROGRAM p\nVAR a : BOOL; END_VAR\nLD a\nLD a\nANDLD\n\nRET\nEND_PROGRAM\n";
    auto lines = [](const CSymbolNode* p) {
        std::vector<int32_t> numbers;
        for (const IlLine& line : ReadIlLines(p->m_code, {})) numbers.push_back(line.line);
        return numbers;
    };
    CSymbolNode* p = CompileText(text);
    ASSERT_NE(p, nullptr) << Errors();
    EXPECT_EQ(lines(p), (std::vector<int32_t>{2, 3, 4, 6}));

    Restart();
    std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "il-lines.st";
    std::ofstream(path, std::ios::binary) << text;
    p = compiler->CompileProgram(path.string(), true);
    std::filesystem::remove(path);
    ASSERT_NE(p, nullptr) << Errors();
    EXPECT_EQ(lines(p), (std::vector<int32_t>{3, 4, 5, 7}));
}

// Labels get kind 22 and their index in order of definition; a jump stores
// 1 and the label's id, a call 1 and the instance's id; stores take indices
// and members.
TEST_F(InstructionListStreamTest, LabelsJumpsCallsAndStores) {
    ASSERT_TRUE(CompileLibraryText("TYPE flags : ARRAY[1..2] OF BOOL; END_TYPE\n"
                                   "FUNCTION_BLOCK fb VAR_INPUT in : BOOL; END_VAR in := in; END_FUNCTION_BLOCK\n"))
        << Errors();
    CSymbolNode* p = CompileBody("VAR t : fb; v : flags; a : BOOL; END_VAR",
                                 "LD a\n"
                                 "top: ST t.in\n"
                                 "CAL t\n"
                                 "again:\n"
                                 "LD v[2]\n"
                                 "ORLD\n"
                                 "ST v[1]\n"
                                 "JMPC top\n"
                                 "JMP again\n"
                                 "RET");
    CSymbolNode* in = Var("fb", "in");
    ASSERT_NE(in, nullptr);
    ExpectCode(p, StreamBuilder{tcLINE,     2,        tcLD,    IDENTIFIER,    Id("a"),   IDENTIFIER, LabelId("top"),
                                COLON,      tcLINE,   3,       tcST,          IDENTIFIER, Id("t"),   PERIOD,
                                IDENTIFIER, in->m_nId, tcLINE, 4,             tcCAL,      IDENTIFIER, Id("t"),
                                IDENTIFIER, LabelId("again"), COLON, tcLINE, 6,          tcLD,      IDENTIFIER,
                                Id("v"),    LBRACKET, NUMBER,  Lit("2"),      RBRACKET,   tcLINE,    7,
                                tcORLD,     tcLINE,   8,       tcST,          IDENTIFIER, Id("v"),   LBRACKET,
                                NUMBER,     Lit("1"), RBRACKET, tcLINE,       9,          tcJMPC,    IDENTIFIER,
                                LabelId("top"), tcLINE, 10,    tcJMP,         IDENTIFIER, LabelId("again"), tcLINE,
                                11,         tcRET,    tcEND_PROGRAM});
    EXPECT_EQ(Var("p", "top")->m_nOrder, 0);
    EXPECT_EQ(Var("p", "again")->m_nOrder, 1);
    EXPECT_EQ(Var("p", "a")->m_nKind, nkLocal);
}

// Every instruction word stores its code behind the line marker, also those
// the runtime does not execute.
TEST_F(InstructionListStreamTest, EveryInstructionWordIsStored) {
    struct Case {
        const char* line;
        int32_t code;
    };
    const Case cases[] = {
        {"LDN a", tcLDN},       {"AND a", tcAND},     {"ANDN a", tcANDN},   {"OR a", tcOR},
        {"ORN a", tcORN},       {"XOR a", tcXOR},     {"XORN a", tcXORN},   {"ST a", tcST},
        {"STN a", tcSTN},       {"ANDLD", tcANDLD},   {"ORLD", tcORLD},     {"JMP l", tcJMP},
        {"JMPC l", tcJMPC},     {"JMPCN l", tcJMPCN}, {"CAL t", tcCAL},     {"CALC t", tcCALC},
        {"CALCN t", tcCALCN},   {"RETC", tcRETC},     {"RETCN", tcRETCN},
    };
    for (const Case& c : cases) {
        Restart();
        ASSERT_TRUE(CompileLibraryText("FUNCTION_BLOCK fb VAR_INPUT in : BOOL; END_VAR in := in; END_FUNCTION_BLOCK\n"));
        // A return instruction ends the body at once.
        bool returns = c.code == tcRETC || c.code == tcRETCN;
        CSymbolNode* p = CompileBody("VAR a : BOOL; t : fb; END_VAR",
                                     std::string("LD a\nl: LD a\n") + c.line + (returns ? "" : "\nRET"));
        ASSERT_NE(p, nullptr) << c.line << Errors();
        EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{}) << c.line << Errors();
        std::vector<IlLine> lines = ReadIlLines(p->m_code, {LabelId("l")});
        ASSERT_GE(lines.size(), 3u) << c.line << Show(p->m_code);
        EXPECT_EQ(lines[2].line, 4) << c.line;
        EXPECT_EQ(lines[2].code, c.code) << c.line << Show(p->m_code);
    }
}

// An operand ends before AND, XOR and OR: each of them starts an
// instruction with its own line marker, also on the operand's own line.
// Comparisons, arithmetic and parentheses stay inside the operand.
TEST_F(InstructionListStreamTest, OperandsEndBeforeAndXorOr) {
    CSymbolNode* p = CompileBody("VAR a, b, c, d : BOOL; n : INT; END_VAR",
                                 "LD a\n"
                                 "AND b\n"
                                 "XOR c OR d\n"
                                 "AND (a OR n + 1 > 2)\n"
                                 "RET");
    ExpectCode(p, StreamBuilder{tcLINE,  2,          tcLD,    IDENTIFIER, Id("a"), tcLINE,   3,       tcAND,
                                IDENTIFIER, Id("b"), tcLINE,  4,          tcXOR,   IDENTIFIER, Id("c"), tcLINE,
                                4,       tcOR,       IDENTIFIER, Id("d"), tcLINE,  5,          tcAND,   LPAREN,
                                IDENTIFIER, Id("a"), tcOR,    IDENTIFIER, Id("n"), PLUS,       NUMBER,  Lit("1"),
                                tcGT,    NUMBER,     Lit("2"), RPAREN,    tcLINE,  6,          tcRET,   tcEND_PROGRAM});
}

// The text editor marks every line. The first line keeps the head the body
// parser wrote; every later line is its label, then 112 with the line (the
// marker's last number plus 1), then 106 and the block of each marker in
// front of the line, then the instruction. A label alone on its line hands
// its marker on to the instruction below it.
TEST_F(InstructionListStreamTest, MarkedLinesInTheRuntimesOrder) {
    CSymbolNode* p = CompileBody("VAR a, b, c : BOOL; n : INT; END_VAR",
                                 "@EBP,6,1,9,0\tLD a\n"
                                 "@EBP,6,1,9,1\tAND b\n"
                                 "@EBP,6,1,9,2\ttop: ST c\n"
                                 "@EBP,6,1,9,3\tnext:\n"
                                 "@EBP,6,1,9,4\tLD n < 3\n"
                                 "@EBP,6,1,9,5\tJMPC top\n"
                                 "@EBP,6,1,9,6\tRET");
    StreamBuilder s{tcLINE, 1};
    s.Position(Marker(0)).Words({tcLD, IDENTIFIER, Id("a"), tcLINE, 2});
    s.Position(Marker(1)).Words({tcAND, IDENTIFIER, Id("b"), IDENTIFIER, LabelId("top"), COLON, tcLINE, 3});
    s.Position(Marker(2)).Words({tcST, IDENTIFIER, Id("c"), IDENTIFIER, LabelId("next"), COLON, tcLINE, 4});
    s.Position(Marker(3)).Position(Marker(4));
    s.Words({tcLD, IDENTIFIER, Id("n"), tcLT, NUMBER, Lit("3"), tcLINE, 6});
    s.Position(Marker(5)).Words({tcJMPC, IDENTIFIER, LabelId("top"), tcLINE, 7});
    s.Position(Marker(6)).Words({tcRET, tcEND_PROGRAM});
    ExpectCode(p, s);

    // Read as the runtime reads it: every line reaches its instruction, and
    // a jump to a label lands on the line marker of the labelled line.
    std::vector<IlLine> lines = ReadIlLines(p->m_code, {LabelId("top"), LabelId("next")});
    ASSERT_EQ(lines.size(), 6u) << Show(p->m_code);
    const int32_t codes[] = {tcLD, tcAND, tcST, tcLD, tcJMPC, tcRET};
    const std::vector<int32_t> positions[] = {{0}, {1}, {2}, {3, 4}, {5}, {6}};
    for (size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].code, codes[k]) << k;
        EXPECT_EQ(lines[k].positions, positions[k]) << k;
        EXPECT_EQ(lines[k].line, lines[k].positions.front() + 1) << k;
    }
    EXPECT_EQ(lines[2].label, LabelId("top"));
    EXPECT_EQ(StreamWordAt(p->m_code, lines[2].start), tcLINE);
    EXPECT_EQ(lines[3].label, LabelId("next"));
}

// Markers between the lines of a body without markers on its first line, a
// marker alone on a line, and markers behind the return instruction.
TEST_F(InstructionListStreamTest, MarkersOnSomeLinesOnly) {
    CSymbolNode* p = CompileBody("VAR a : BOOL; END_VAR",
                                 "LD a\n"
                                 "@EBP,6,1,9,3\t\n"
                                 "@EBP,6,1,9,4\tST a\n"
                                 "RET\n"
                                 "@EBP,6,1,9,6\t");
    StreamBuilder s{tcLINE, 2, tcLD, IDENTIFIER, Id("a"), tcLINE, 4};
    s.Position(Marker(3)).Position(Marker(4)).Words({tcST, IDENTIFIER, Id("a"), tcLINE, 5, tcRET, tcEND_PROGRAM});
    ExpectCode(p, s);
}

// A program in the shape of a sample project's instruction-list source,
// handed to the compiler the way the compile service assembles it, once as
// written and once with the text editor's marker on every line.
TEST_F(InstructionListStreamTest, SampleProgramThroughTheCompileService) {
    const std::string text =
        "(* Counts while enabled and raises done at the limit. *)\n"
        "VAR\n"
        "    enable : BOOL;\n"
        "    count : INT;\n"
        "    done : BOOL;\n"
        "    pulse : TON;\n"
        "END_VAR\n"
        "    LD count < 100\n"
        "    AND enable\n"
        "    ST pulse.IN\n"
        "    CAL pulse\n"
        "loop:\n"
        "    LD count + 1\n"
        "    ST count\n"
        "    LD count < 10\n"
        "    JMPC loop\n"
        "    LD count >= 100\n"
        "    ST done\n"
        "    RET";
    auto compile = [this](const std::string& body) {
        return compiler->CompileProgram("PROGRAM Counter\n" + body + "\n" + "END_PROGRAM\n" + "\x7f", false);
    };
    const char* kTimer =
        "FUNCTION_BLOCK TON VAR_INPUT IN : BOOL; PT : TIME; END_VAR VAR_OUTPUT Q : BOOL; END_VAR\n"
        "LD IN\nST Q\nRET\nEND_FUNCTION_BLOCK\n";
    ASSERT_TRUE(CompileLibraryText(kTimer)) << Errors();
    CSymbolNode* program = compile(text);
    ASSERT_NE(program, nullptr) << Errors();
    EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{}) << Errors();
    EXPECT_TRUE(program->m_bInstructionList);
    CSymbolNode* loop = program->m_pPouTable->Lookup("loop");
    ASSERT_NE(loop, nullptr);
    std::vector<IlLine> lines = ReadIlLines(program->m_code, {loop->m_nId});
    ASSERT_EQ(lines.size(), 11u) << Show(program->m_code);
    EXPECT_EQ(lines[4].label, loop->m_nId);
    EXPECT_EQ(lines[10].code, tcRET);

    // Every line marked, the declarations too; the blank first marker
    // stands in front of the comment.
    std::string marked;
    int32_t row = 0;
    size_t from = 0;
    for (;;) {
        size_t end = text.find('\n', from);
        marked += "@EBP,6,1,4," + std::to_string(row++) + "\t" + text.substr(from, end - from);
        if (end == std::string::npos) break;
        marked += "\n";
        from = end + 1;
    }
    Restart();
    ASSERT_TRUE(CompileLibraryText(kTimer)) << Errors();
    program = compile(marked);
    ASSERT_NE(program, nullptr) << Errors();
    EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{}) << Errors();
    lines = ReadIlLines(program->m_code, {program->m_pPouTable->Lookup("loop")->m_nId});
    ASSERT_EQ(lines.size(), 11u) << Show(program->m_code);
    // The instructions stand on rows 7 to 10 and 12 to 18; the label's row
    // 11 goes with the instruction below it.
    const std::vector<int32_t> rows[] = {{7}, {8}, {9}, {10}, {11, 12}, {13}, {14}, {15}, {16}, {17}, {18}};
    for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].positions, rows[k]) << k << Show(program->m_code);
}

}  // namespace
}  // namespace plc::test
