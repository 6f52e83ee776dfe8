// The compiler's entry points, their messages, the error word over a
// compile, the context lines of errors, recovery, and sources that must
// neither hang nor crash the compiler.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "StCompilerFixture.h"
#include "compiler/CompilerState.h"

namespace plc::test {
namespace {

class StCompilerDriverTest : public StCompilerFixture {
protected:
    std::string WriteFile(const std::string& name, const std::string& text) {
        std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
        std::ofstream(path, std::ios::binary) << text;
        files.push_back(path);
        return path.string();
    }
    void TearDown() override {
        for (const auto& f : files) std::filesystem::remove(f);
        StCompilerFixture::TearDown();
    }
    std::vector<std::filesystem::path> files;
};

const char kProgram[] = "PROGRAM main VAR x : INT; END_VAR x := 1; END_PROGRAM\n";

TEST_F(StCompilerDriverTest, LibraryThatCannotBeOpened) {
    std::string missing = (std::filesystem::path(::testing::TempDir()) / "no-such-library.st").string();
    EXPECT_FALSE(compiler->CompileLibrary(missing, true));
    EXPECT_EQ(sink.Tab(kTabCompile), "\n库文件 " + missing + " 没有找到！");
    EXPECT_TRUE(NoError());  // a missing file is no syntax error
    EXPECT_EQ(compiler->CompileProgram(missing, true), nullptr);
    EXPECT_EQ(sink.lines.back().text, "\n程序文件 " + missing + " 没有找到！");
    EXPECT_EQ(sink.lines.back().tab, kTabCompile);
}

TEST_F(StCompilerDriverTest, FilesCompileLikeTexts) {
    std::string lib = WriteFile("driver-lib.st",
                                "FUNCTION_BLOCK fb\r\nVAR_INPUT i : INT; END_VAR\r\ni := 1;\r\nEND_FUNCTION_BLOCK\r\n");
    std::string prog = WriteFile("driver-prog.st", "PROGRAM main\nVAR t : fb; END_VAR\nt(i := 2);\nEND_PROGRAM\n");
    EXPECT_TRUE(compiler->CompileLibrary(lib, true)) << Errors();
    CSymbolNode* main = compiler->CompileProgram(prog, true);
    ASSERT_NE(main, nullptr) << Errors();
    EXPECT_EQ(main, ProgramNode("main"));
    EXPECT_EQ(StreamWordAt(main->m_code, 4), 3);  // a file's lines count from 1
}

TEST_F(StCompilerDriverTest, SyntaxErrorInAFileOrALibrary) {
    std::string bad = WriteFile("driver-bad.st", "PROGRAM main x := ; END_PROGRAM\n");
    EXPECT_EQ(compiler->CompileProgram(bad, true), nullptr);
    EXPECT_NE(sink.Tab(kTabError).find("\n程序文件 " + bad + " 语法有错误！"), std::string::npos) << Errors();
    sink.lines.clear();
    EXPECT_FALSE(compiler->CompileLibrary(bad, true));
    EXPECT_EQ(sink.lines.back().text, "\n分析库文件 " + bad + " 时,发现语法上的错误。");
    EXPECT_EQ(sink.lines.back().tab, kTabError);
    // A text that fails writes no file line.
    sink.lines.clear();
    EXPECT_EQ(CompileText("PROGRAM q x := ; END_PROGRAM"), nullptr);
    EXPECT_EQ(sink.Tab(kTabError).find("程序文件"), std::string::npos);
}

TEST_F(StCompilerDriverTest, ProgramResultIsTheLastProgramOfTheSource) {
    EXPECT_EQ(CompileText("VAR_GLOBAL g : INT; END_VAR"), nullptr);  // no program in it
    EXPECT_TRUE(NoError());
    CSymbolNode* last = CompileText(std::string(kProgram) + "PROGRAM second VAR y : INT; END_VAR y := 2; END_PROGRAM");
    EXPECT_EQ(last, ProgramNode("second"));
    EXPECT_EQ(CompileText("TYPE t : ARRAY[1..2] OF INT; END_TYPE"), nullptr);  // none in this call
}

// One error anywhere in a compile makes every later step fail; the error
// word holds the last code reported.
TEST_F(StCompilerDriverTest, ErrorsAccumulateOverTheCompile) {
    EXPECT_FALSE(CompileLibraryText("VAR_GLOBAL a : INT := -5; END_VAR"));
    int32_t first = ErrorWord();
    EXPECT_NE(first, 0);
    EXPECT_EQ(CompileText(kProgram), nullptr);
    EXPECT_FALSE(CompileLibraryText("FUNCTION f : INT VAR_INPUT a : INT; END_VAR f := a; END_FUNCTION"));
    EXPECT_EQ(ErrorWord(), first);  // nothing new was reported
    EXPECT_NE(ProgramNode("main"), nullptr);  // the program itself was compiled
    EXPECT_EQ(ErrorCodes(), (std::vector<int32_t>{21, 3}));
    compiler.reset();
    EXPECT_TRUE(NoError());  // the end of the compile clears it
}

TEST_F(StCompilerDriverTest, ContextLineOfEachSection) {
    struct Case {
        const char* text;
        std::string line;  // the context line in front of the first message
    } cases[] = {
        {"VAR_GLOBAL a : BOOL := c; END_VAR", "错误：全局变量表(第 0 行)，标示符 c，"},
        {"TYPE\nt : ARRAY[1..2] OF nosuch; END_TYPE", "错误：类型定义 t (第 1 行)，标示符 nosuch，"},
        {"FUNCTION f : INT\n\n\nnosuch := 1;\nEND_FUNCTION", "错误：功能定义 f (第 3 行)，标示符 nosuch，"},
        {"FUNCTION_BLOCK b\nx := 1;\nEND_FUNCTION_BLOCK", "错误：功能块定义 b (第 1 行)，标示符 x，"},
        {"PROGRAM p\nVAR x : INT;\nEND_VAR\ny := 1;\nEND_PROGRAM", "错误：程序 p ，变量表(第 4 行)，标示符 y，"},
        {"PROGRAM p VAR x : INT; END_VAR\n@EBP,6,1,9,3\tnosuch := 1;\nEND_PROGRAM",
         "错误：程序 p ，代码表(第 4 行)，标示符 nosuch，"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Restart();
        EXPECT_FALSE(CompileLibraryText(c.text));
        ASSERT_GE(sink.lines.size(), 3u);
        EXPECT_EQ(sink.lines[0].tab, kTabError);
        EXPECT_EQ(GbkToUtf8Lossy(sink.lines[0].text), GbkToUtf8Lossy(c.line));
        EXPECT_EQ(sink.lines[2].text, "\n");
        EXPECT_EQ(ErrorCodes().size(), 1u) << Errors();
    }
    // An undefined name in a marked body: the line of the marker plus 1, the
    // message and a line break.
    EXPECT_EQ(sink.lines[1].text, "标识符未定义。");
    // Access paths and configurations have no context line.
    Restart();
    EXPECT_FALSE(CompileLibraryText("CONFIGURATION c RESOURCE r VAR x : nosuch; END_VAR END_CONFIGURATION"));
    ASSERT_GE(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].text, "未定义数据类型。");
    EXPECT_EQ(sink.lines[1].text, "\n");
}

TEST_F(StCompilerDriverTest, SynchronizeSkipsToAListedToken) {
    // The first bound of a dimension is not a literal: error 11, then the
    // recovery meets the name (63) and skips to "]".
    EXPECT_FALSE(CompileLibraryText("TYPE a : ARRAY[x] OF INT; END_TYPE VAR_GLOBAL g : a; END_VAR"));
    EXPECT_EQ(ErrorCodes(), (std::vector<int32_t>{11, 63}));
    EXPECT_NE(Global("g"), nullptr);  // what follows is read as usual
    // At the end of the text the recovery reports 64 and stops.
    Restart();
    EXPECT_EQ(CompileText("PROGRAM p VAR x : INT; END_VAR CASE x"), nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int32_t>{64, 54, 39, 34}));
}

// A stray closing word at the top level is reported; the sections after it
// would otherwise be dropped without a word.
TEST_F(StCompilerDriverTest, StrayClosingWordBetweenSections) {
    EXPECT_EQ(CompileText(std::string(kProgram) + "END_IF\nPROGRAM q VAR y : INT; END_VAR y := 2; END_PROGRAM"),
              nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{3});
}

// A body that the end of the text cuts off reports its missing closer,
// however many statements inside it are open.
TEST_F(StCompilerDriverTest, BodyCutOffByTheEndOfTheText) {
    struct Case {
        const char* text;
        int32_t code;
    } cases[] = {
        {"PROGRAM p VAR x : INT; END_VAR x := 1;", 34},
        {"PROGRAM p VAR b : BOOL; END_VAR IF b THEN WHILE b DO b := FALSE;", 34},
        {"FUNCTION f : INT f := 1;", 28},
        {"FUNCTION_BLOCK b VAR x : INT; END_VAR x := 1;", 25},
    };
    for (const Case& c : cases) {
        Restart();
        EXPECT_FALSE(CompileLibraryText(c.text));
        EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{c.code}) << c.text << Errors();
    }
}

// Program and function-block bodies that start with LD, also behind
// position markers, are compiled as instruction lists; the POU after them
// is compiled as usual.
TEST_F(StCompilerDriverTest, InstructionListBodyIsHandedOver) {
    EXPECT_TRUE(CompileLibraryText(
        "FUNCTION_BLOCK b VAR_INPUT a : BOOL; END_VAR VAR_OUTPUT q : BOOL; END_VAR\n"
        "LD a\nST q\nRET\nEND_FUNCTION_BLOCK\n"
        "PROGRAM p VAR x : BOOL; END_VAR\n@EBP,6,1,9,0\tLD x\n@EBP,6,1,9,1\tRET\nEND_PROGRAM\n"
        "PROGRAM after VAR y : INT; END_VAR y := 1; END_PROGRAM\n"));
    EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{}) << Errors();
    EXPECT_TRUE(TypeNode("b")->m_bInstructionList);
    EXPECT_TRUE(ProgramNode("p")->m_bInstructionList);
    EXPECT_FALSE(ProgramNode("after")->m_bInstructionList);
    // A FUNCTION body is always structured text.
    Restart();
    EXPECT_FALSE(CompileLibraryText("FUNCTION f : BOOL VAR_INPUT a : BOOL; END_VAR LD a RET END_FUNCTION"));
    EXPECT_FALSE(TypeNode("f")->m_bInstructionList);
    EXPECT_EQ(ErrorCodes(), (std::vector<int32_t>{64, 28, 3}));
}

TEST_F(StCompilerDriverTest, CodeBufferOverflowFailsTheCompile) {
    std::string body;
    for (int i = 0; i < 700; ++i) body += "x := x + 1;\n";  // about 11 words a statement
    EXPECT_EQ(CompileBody("VAR x : INT; END_VAR", body), nullptr);
    EXPECT_TRUE(Reported(82));
    EXPECT_LE(ProgramNode("p")->m_code.size(), 16384u);
}

TEST_F(StCompilerDriverTest, CompilerWithoutInitFailsEveryStep) {
    compiler = std::make_unique<CStCompiler>(&counters);
    EXPECT_EQ(CompileText(kProgram), nullptr);
    EXPECT_EQ(ErrorWord(), 1);
    EXPECT_EQ(CStCompiler::GetScopeTable(CStCompiler::slotPrograms), nullptr);
}

TEST_F(StCompilerDriverTest, EachCompileStartsWithTheStandardIds) {
    CompileText(kProgram);
    int32_t firstProgramId = ProgramNode("main")->m_nId;
    compiler = std::make_unique<CStCompiler>(&counters);
    ASSERT_TRUE(compiler->Init());
    CompileText(kProgram);
    EXPECT_EQ(ProgramNode("main")->m_nId, firstProgramId);
    EXPECT_EQ(TypeNode("BOOL")->m_nId, 0);
    EXPECT_EQ(firstProgramId, 15);  // the first id after the standard names
}

// Nesting deeper than the limit reports 62 and reads no further, instead of
// running out of stack.
TEST_F(StCompilerDriverTest, NestingBeyondTheLimit) {
    const int depth = 5000;
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"parentheses", "x := " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";"},
        {"NOT", "b := " + [] {
             std::string s;
             for (int i = 0; i < depth; ++i) s += "NOT ";
             return s;
         }() + "b;"},
        {"IF", [] {
             std::string s;
             for (int i = 0; i < depth; ++i) s += "IF b THEN ";
             for (int i = 0; i < depth; ++i) s += "END_IF; ";
             return s;
         }()},
        {"CASE", [] {
             std::string s;
             for (int i = 0; i < depth; ++i) s += "CASE x OF 1: ";
             return s + "x := 1;";
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        EXPECT_EQ(CompileBody("VAR x : INT; b : BOOL; END_VAR", c.body), nullptr);
        EXPECT_EQ(ErrorCodes(), std::vector<int32_t>{62}) << Errors();
    }
    // Within the limit, nesting compiles.
    Restart();
    EXPECT_NE(CompileBody("VAR x : INT; END_VAR", "x := " + std::string(60, '(') + "1" + std::string(60, ')') + ";"),
              nullptr)
        << Errors();
}

// Every prefix of a valid source, and sources of random tokens, compile to
// an end: no input makes the compiler loop or crash.
TEST_F(StCompilerDriverTest, BrokenSourcesEndWithErrors) {
    const std::string source =
        "TYPE a3 : ARRAY[1..3] OF INT; s : STRUCT x : INT; END_STRUCT; END_TYPE\n"
        "VAR_GLOBAL g : INT := 1; END_VAR\n"
        "FUNCTION f : INT VAR_INPUT a : INT; END_VAR f := a * 2; END_FUNCTION\n"
        "FUNCTION_BLOCK fb VAR_INPUT i : INT; END_VAR VAR_OUTPUT o : INT; END_VAR o := f(i); END_FUNCTION_BLOCK\n"
        "PROGRAM p VAR t : fb; v : a3; w : s; n : INT; b : BOOL; END_VAR\n"
        "@EBP,6,1,9,0\tt(i := n);\n"
        "@EBP,6,1,9,1\tIF t.o > 2 THEN v[1] := w.x; ELSE n := n + 1; END_IF;\n"
        "@EBP,6,1,9,2\tCASE n OF 1..2: b := TRUE; ELSE WHILE b DO b := FALSE; END_WHILE; END_CASE;\n"
        "@EBP,6,1,9,3\tFOR n := 1 TO 3 DO REPEAT g := g - 1; UNTIL g < 0 END_REPEAT; END_FOR;\n"
        "END_PROGRAM\n";
    ASSERT_NE(CompileText(source), nullptr) << Errors();
    for (size_t cut = 0; cut < source.size(); ++cut) {
        Restart();
        // Only the source that lacks nothing but its last line feed compiles.
        EXPECT_EQ(CompileText(source.substr(0, cut)) != nullptr, cut == source.size() - 1) << cut;
    }

    const char* words[] = {"PROGRAM", "p", "VAR", "x", ":", "INT", ";", "END_VAR", ":=", "1", "IF", "THEN", "ELSE",
                           "END_IF", "CASE", "OF", "..", ",", "WHILE", "DO", "END_WHILE", "FOR", "TO", "BY", "END_FOR",
                           "REPEAT", "UNTIL", "END_REPEAT", "(", ")", "[", "]", ".", "+", "-", "*", "/", "AND", "NOT",
                           "END_PROGRAM", "FUNCTION", "FUNCTION_BLOCK", "END_FUNCTION", "TYPE", "STRUCT", "ARRAY",
                           "END_TYPE", "VAR_GLOBAL", "VAR_INPUT", "'s'", "T#1s", "2.5", "@EBP,6,1,9,1\t", "\n", "LD",
                           "END_CASE", "TRUE", "CONFIGURATION", "RESOURCE", "VAR_ACCESS", "AT", "VAR_IN_OUT"};
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<size_t> pick(0, std::size(words) - 1);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        for (int i = 0; i < 60; ++i) text += std::string(words[pick(rng)]) + " ";
        Restart();
        CompileText(text);
        CompileLibraryText(text);
    }
}

}  // namespace
}  // namespace plc::test
