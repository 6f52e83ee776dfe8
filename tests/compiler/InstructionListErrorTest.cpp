// Errors of instruction-list bodies: what ends a body early, what the
// section loop then reports, label limits and duplicates, and texts cut off
// anywhere.

#include "StCompilerFixture.h"

namespace plc::test {
namespace {

class InstructionListErrorTest : public StCompilerFixture {
protected:
    // A global, a function block and a program with locals of both.
    CSymbolNode* CompileIl(const std::string& body) {
        if (!CompileLibraryText("VAR_GLOBAL g : BOOL; END_VAR\n"
                                "FUNCTION_BLOCK fb VAR_INPUT in : BOOL; END_VAR in := in; END_FUNCTION_BLOCK\n"))
            return nullptr;
        return CompileBody("VAR a : BOOL; n : INT; t : fb; END_VAR", body);
    }
    static std::string Labels(int count) {
        std::string body = "LD a\n";
        for (int k = 0; k < count; ++k) body += "L" + std::to_string(k) + ": LD a\n";
        return body + "RET";
    }
};

// Each error ends the body; the token it stands at is passed over and the
// section loop reports the first of the remaining lines (error 3).
TEST_F(InstructionListErrorTest, ErrorsEndTheBody) {
    struct Case {
        const char* body;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {"LD a\nST g\nRET", {58, 3}},                // a global is not the program's own
        {"LD a\nST 5\nRET", {58, 3}},
        {"LD a\nST nothere\nRET", {58, 3}},
        {"LD a\nJMP later\nlater: RET", {75, 3}},    // only labels further up are found
        {"LD a\nJMP a\nRET", {76, 3}},               // a name that is no label
        {"LD a\nJMP 5\nRET", {76, 3}},
        {"LD a\nCAL a\nRET", {77, 3}},               // no function-block instance
        {"LD a\nCAL nothere\nRET", {58, 3}},
        {"LD a\nCAL 5\nRET", {77, 3}},
        {"LD a\nCAL fb\nRET", {58, 3}},              // the block itself is not in the program's table
        {"LD a\nST a", {78}},                        // END_PROGRAM without a return
        {"LD a\nl1 LD a\nRET", {43, 3}},             // a label without ":": 80, whose message is 43's
        {"LD a\n5\nRET", {79, 3}},
        {"LD a\nIF a THEN\nRET", {79, 3}},
        {"LD a\nl: LD a\nl: RET", {59}},             // a label defined twice
        {"LD a\nLD a + n\nRET", {67}},               // operands follow the expression rules
        {"LD )\nRET", {68, 79, 3}},
        {"LD a\nRET\nLD a", {34, 3}},                // the word after the return must end the program
        {"LD a\nRET\nEND_FUNCTION_BLOCK", {34, 3}},
    };
    for (const Case& c : cases) {
        Restart();
        EXPECT_EQ(CompileIl(c.body), nullptr) << c.body;
        EXPECT_EQ(ErrorCodes(), c.codes) << c.body << "\n" << Errors();
    }
}

// What LD and ST take, in a program and in a function block alike: LD any
// expression, a global among them; ST only a name of the POU's own table
// with its indices and members, so a global is not found there (58). S and
// R are no words the scanner knows, so their line starts as a label.
TEST_F(InstructionListErrorTest, OperandsOfLoadAndStore) {
    struct Case {
        const char* instruction;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {"LD a", {}},         {"LD g", {}},         {"LD t.in", {}},     {"LD bits[2]", {}},
        {"ST a", {}},         {"ST g", {58, 3}},    {"ST t.in", {}},     {"ST bits[2]", {}},
        {"ST bits[2].x", {70}}, {"ST g.x", {58, 3}}, {"S a", {43, 3}},   {"R bits[2]", {43, 3}},
    };
    for (const bool block : {false, true}) {
        for (const Case& c : cases) {
            Restart();
            ASSERT_TRUE(CompileLibraryText("TYPE row : ARRAY[0..3] OF BOOL; END_TYPE\n"
                                           "VAR_GLOBAL g : BOOL; END_VAR\n"
                                           "FUNCTION_BLOCK fb VAR_INPUT in : BOOL; END_VAR in := in; "
                                           "END_FUNCTION_BLOCK\n"))
                << Errors();
            const std::string pou = block ? "FUNCTION_BLOCK" : "PROGRAM";
            const std::string text = pou + " q\nVAR a : BOOL; bits : row; t : fb; END_VAR\nLD a\n" +
                                     c.instruction + "\nRET\nEND_" + pou + "\n";
            const bool compiled = block ? CompileLibraryText(text) : CompileText(text) != nullptr;
            EXPECT_EQ(compiled, c.codes.empty()) << pou << ": " << c.instruction << "\n" << Errors();
            EXPECT_EQ(ErrorCodes(), c.codes) << pou << ": " << c.instruction << "\n" << Errors();
        }
    }
}

// A name of the program used as a label is reported and stays what it was,
// so its later uses are no further errors.
TEST_F(InstructionListErrorTest, LabelNamedLikeAVariable) {
    EXPECT_EQ(CompileIl("LD a\na: LD n > 1\nST a\nRET"), nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{59}) << Errors();
    EXPECT_EQ(Var("p", "a")->m_nKind, nkLocal);
}

TEST_F(InstructionListErrorTest, AtMost256Labels) {
    CSymbolNode* p = CompileIl(Labels(256));
    ASSERT_NE(p, nullptr) << Errors();
    EXPECT_EQ(Var("p", "L0")->m_nOrder, 0);
    EXPECT_EQ(Var("p", "L255")->m_nOrder, 255);
    EXPECT_EQ(Var("p", "L255")->m_nKind, nkLabel);

    Restart();
    EXPECT_EQ(CompileIl(Labels(257)), nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int32_t>{81, 3})) << Errors();
    EXPECT_NE(Var("p", "L256"), nullptr);
    EXPECT_NE(Var("p", "L256")->m_nKind, nkLabel);
}

// A body cut off by an error, by the end of the text or by a missing return
// leaves the POUs after it to be compiled.
TEST_F(InstructionListErrorTest, PousAfterAFaultyBodyAreCompiled) {
    EXPECT_FALSE(CompileLibraryText("FUNCTION_BLOCK f VAR x : BOOL; END_VAR\nLD x\nST x\nEND_FUNCTION_BLOCK\n"
                                    "PROGRAM q VAR y : BOOL; END_VAR\nLD y\nRET\nEND_PROGRAM\n"));
    EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{78}) << Errors();
    ASSERT_NE(ProgramNode("q"), nullptr);
    EXPECT_TRUE(ProgramNode("q")->m_bInstructionList);
    EXPECT_FALSE(ProgramNode("q")->m_code.empty());

    Restart();
    EXPECT_FALSE(CompileLibraryText("FUNCTION_BLOCK f VAR x : BOOL; END_VAR\nLD x\nRET\n"
                                    "PROGRAM q VAR y : BOOL; END_VAR\nLD y\nRET\nEND_PROGRAM\n"));
    EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{25}) << Errors();  // its END_FUNCTION_BLOCK is missing
    ASSERT_NE(ProgramNode("q"), nullptr);

    Restart();
    EXPECT_FALSE(CompileLibraryText("FUNCTION_BLOCK f VAR x : BOOL; END_VAR\nLD x\n"));
    EXPECT_EQ(ErrorCodes(), (std::vector<int32_t>{78, 25})) << Errors();
}

// In a marked text the context line names the code table and the editor's
// line, the marker's last number plus 1.
TEST_F(InstructionListErrorTest, ContextLineOfAMarkedBody) {
    EXPECT_EQ(CompileIl("@EBP,6,1,9,0\tLD a\n@EBP,6,1,9,6\tST g\n@EBP,6,1,9,7\tRET"), nullptr);
    EXPECT_NE(sink.Tab(kTabError).find("错误：程序 p ，代码表(第 7 行)，标示符 g，标识符未定义。"), std::string::npos) << Errors();
}

// Every text cut off before its END_PROGRAM is complete fails, whatever
// the cut, and none hangs or reads past its end.
TEST_F(InstructionListErrorTest, EveryCutOfAProgramFails) {
    const std::string text = "PROGRAM p\nVAR a, b : BOOL; n : INT; END_VAR\n"
                             "@EBP,6,1,9,0\tLD a\n"
                             "top: AND (n > 1)\n"
                             "ST b\n"
                             "JMPC top\n"
                             "RET\n"
                             "END_PROGRAM\n";
    const size_t complete = text.rfind('\n');
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        Restart();
        CSymbolNode* p = compiler->CompileProgram(text.substr(0, cut) + "\x7f", false);
        if (cut < complete) EXPECT_EQ(p, nullptr) << text.substr(0, cut);
        else EXPECT_NE(p, nullptr) << Errors();
    }
}

}  // namespace
}  // namespace plc::test
