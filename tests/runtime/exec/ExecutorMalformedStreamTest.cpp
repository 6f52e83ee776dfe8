// Code streams that the compiler never writes: cut short, with offsets that
// lead outside or backward, damaged CASE tables, unknown codes, ids without
// nodes, nesting without end, random words, and compiled projects whose code
// files were damaged but still load. None may make the executor read or
// write outside its buffers (the sanitizer build checks) or run on without
// end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/ExecutorFixture.h"

namespace plc::test::executor {
namespace {

using namespace std::chrono_literals;

enum class Outcome { Finished, EndedByStop, Hung };

// One cycle on another thread. A cycle that is still running after patience
// is stopped; it must then end promptly.
Outcome RunOneCycle(CProgramInstance& instance, std::chrono::milliseconds patience = 2s) {
    std::future<void> done = std::async(std::launch::async, [&instance] { instance.RunCycle(); });
    if (done.wait_for(patience) == std::future_status::ready) return Outcome::Finished;
    for (int i = 0; i < 500; ++i) {
        instance.Stop();
        if (done.wait_for(10ms) == std::future_status::ready) return Outcome::EndedByStop;
    }
    // Leave the test rather than wait for ever; the thread is abandoned.
    std::terminate();
}

const std::string kVars = "x : INT; y : INT; i : INT; b : BOOL := TRUE; n : INT := 1; r : REAL;";
const std::string kFunction = "FUNCTION f : INT VAR_INPUT a : INT; END_VAR f := a; END_FUNCTION\n";

class MalformedStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = std::make_unique<LoadedProject>(
            Program(kVars, "x := 1; y := 2; i := 3; r := 0.5; x := f(x);", kFunction));
        ASSERT_TRUE(project->Ok()) << project->Failure();
    }
    int32_t Id(const std::string& name) const { return project->Id("p", name); }

    // Runs code as the program's body; the cycle must end by itself.
    void ExpectEnds(const std::vector<uint8_t>& code) {
        HandBody(*project).InstallRaw(code);
        auto instance = project->Instance("p");
        ASSERT_NE(instance, nullptr);
        const uint32_t top = instance->GetStack()->Top();
        EXPECT_EQ(RunOneCycle(*instance), Outcome::Finished) << FormatStream(code);
        EXPECT_EQ(instance->GetStack()->Top(), top);
        lastX = Number(*instance, "p.x");
        lastY = Number(*instance, "p.y");
    }

    std::unique_ptr<LoadedProject> project;
    double lastX = 0;
    double lastY = 0;
};

TEST_F(MalformedStreamTest, EmptyAndShortBodies) {
    for (const std::vector<uint8_t>& code : {std::vector<uint8_t>{}, std::vector<uint8_t>{112, 0, 0},
                                             StreamBuilder({tcLINE}).Data(), StreamBuilder({tcLINE, 1}).Data()})
        ExpectEnds(code);
}

TEST_F(MalformedStreamTest, StatementsCutShort) {
    const std::vector<int32_t> full = {tcLINE, 1, IDENTIFIER, Id("x"), COLONEQUAL, IDENTIFIER, Id("y"), PLUS,
                                       IDENTIFIER, Id("i"), SEMICOLON, tcEND_PROGRAM, END_OF_FILE};
    StreamBuilder whole;
    for (int32_t w : full) whole.Word(w);
    // Every prefix, cut at every byte.
    for (size_t cut = 0; cut < whole.Data().size(); ++cut)
        ExpectEnds(std::vector<uint8_t>(whole.Data().begin(), whole.Data().begin() + static_cast<long>(cut)));
}

TEST_F(MalformedStreamTest, UnknownStatementCodeEndsTheBodyOnce) {
    StreamBuilder code({tcLINE, 1, IDENTIFIER, Id("x"), COLONEQUAL, IDENTIFIER, Id("n"), SEMICOLON,  // x := n;
                        tcLINE, 2, 200,                                                               // no statement
                        tcLINE, 3, IDENTIFIER, Id("y"), COLONEQUAL, IDENTIFIER, Id("n"), SEMICOLON,  // not reached
                        tcEND_PROGRAM, END_OF_FILE});
    ExpectEnds(code);
    EXPECT_EQ(lastX, 1);
    EXPECT_EQ(lastY, 0);
    EXPECT_EQ(project->errors.Codes(), std::vector<int32_t>{reNoStatement});
}

TEST_F(MalformedStreamTest, IdsWithoutNodes) {
    for (int32_t id : {-1, 999999, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        ExpectEnds(StreamBuilder({tcLINE, 1, IDENTIFIER, id, COLONEQUAL, IDENTIFIER, Id("n"), SEMICOLON, tcEND_PROGRAM,
                                  END_OF_FILE}));
        ExpectEnds(StreamBuilder({tcLINE, 1, IDENTIFIER, Id("x"), COLONEQUAL, NUMBER, id, PLUS, IDENTIFIER, id,
                                  SEMICOLON, tcEND_PROGRAM, END_OF_FILE}));
    }
}

// IF, WHILE, FOR and CASE with their location markers missing, leading
// outside the stream, or leading backward.
TEST_F(MalformedStreamTest, LocationsThatLeadNowhere) {
    for (int32_t offset : {0, 4, -4, -8, -40, 1 << 30, -(1 << 30), 3, 1000}) {
        ExpectEnds(StreamBuilder({tcLINE, 1, tcIF, tcLOCATION, offset, IDENTIFIER, Id("b"), tcTHEN, tcLINE, 2,
                                  IDENTIFIER, Id("x"), COLONEQUAL, IDENTIFIER, Id("n"), SEMICOLON, tcEND_IF, SEMICOLON,
                                  tcEND_PROGRAM, END_OF_FILE}));
        ExpectEnds(StreamBuilder({tcLINE, 1, tcWHILE, tcLOCATION, offset, IDENTIFIER, Id("b"), tcDO, tcEND_WHILE,
                                  SEMICOLON, tcEND_PROGRAM, END_OF_FILE}));
        ExpectEnds(StreamBuilder({tcLINE, 1, tcFOR, tcLOCATION, offset, IDENTIFIER, Id("i"), COLONEQUAL, IDENTIFIER,
                                  Id("n"), tcTO, IDENTIFIER, Id("n"), tcDO, tcEND_FOR, SEMICOLON, tcEND_PROGRAM,
                                  END_OF_FILE}));
        ExpectEnds(StreamBuilder({tcLINE, 1, tcCASE, tcLOCATION, offset, IDENTIFIER, Id("n"), tcOF, tcEND_CASE, 0,
                                  SEMICOLON, tcEND_PROGRAM, END_OF_FILE}));
    }
    // No marker at all where one must stand.
    ExpectEnds(StreamBuilder({tcLINE, 1, tcIF, IDENTIFIER, Id("b"), tcTHEN, tcEND_IF, tcEND_PROGRAM, END_OF_FILE}));
    ExpectEnds(StreamBuilder({tcLINE, 1, tcWHILE, IDENTIFIER, Id("b"), tcDO, tcEND_WHILE, tcEND_PROGRAM, END_OF_FILE}));
}

// WHILE b DO END_WHILE with b TRUE would loop for ever; the same loop whose
// body holds an ELSE is no loop the compiler writes, and ends the body.
TEST_F(MalformedStreamTest, ElseInALoopBodyEndsTheBody) {
    StreamBuilder code({tcLINE, 1, tcWHILE, tcLOCATION, 0});
    const uint32_t offset = code.Here() - 4;
    code.Words({IDENTIFIER, Id("b"), tcDO, tcLINE, 2, tcELSE, tcEND_WHILE});
    code.PointAt(offset, code.Here() + 4);
    code.Words({SEMICOLON, tcEND_PROGRAM, END_OF_FILE});
    ExpectEnds(code);
    ExpectEnds(StreamBuilder({tcLINE, 1, tcREPEAT, tcLINE, 2, tcELSE, tcUNTIL, IDENTIFIER, Id("x"), tcEND_REPEAT,
                              tcEND_PROGRAM, END_OF_FILE}));
}

TEST_F(MalformedStreamTest, DamagedCaseTables) {
    // CASE n OF 1: x := n; END_CASE with the table's rows given.
    auto build = [&](int32_t count, std::vector<std::array<int32_t, 3>> rows, bool outside) {
        StreamBuilder code({tcLINE, 1, tcCASE, tcLOCATION, 0});
        const uint32_t tableOffset = code.Here() - 4;
        code.Words({IDENTIFIER, Id("n"), tcOF, NUMBER, Id("n"), COLON});
        const uint32_t arm = code.Here();
        code.Words({tcLINE, 2, IDENTIFIER, Id("x"), COLONEQUAL, IDENTIFIER, Id("n"), SEMICOLON, tcLOCATION, 0});
        const uint32_t exitOffset = code.Here() - 4;
        code.Word(tcEND_CASE);
        code.PointAt(tableOffset, outside ? 100000 : code.Here());
        code.Word(count);
        for (auto& row : rows) {
            code.Words({row[0], row[1]});
            code.Word(0);
            code.PointAt(code.Here() - 4, static_cast<uint32_t>(int64_t{arm} + 4 + row[2]));
        }
        code.Word(SEMICOLON);
        code.PointAt(exitOffset, code.Here());
        code.Words({tcEND_PROGRAM, END_OF_FILE});
        return code;
    };
    ExpectEnds(build(1, {{1, 1, 0}}, false));  // the sound table
    EXPECT_EQ(lastX, 1);
    ExpectEnds(build(1, {{1, 1, 0}}, true));
    for (int32_t count : {2, 1000, std::numeric_limits<int32_t>::max(), -1}) ExpectEnds(build(count, {{1, 1, 0}}, false));
    for (int32_t target : {-4, -1000, 36, 40, 400, 1 << 30}) ExpectEnds(build(1, {{1, 1, target}}, false));
}

TEST_F(MalformedStreamTest, PositionBlocksCutShort) {
    for (size_t bytes = 0; bytes < 13; ++bytes) {
        StreamBuilder code({tcLINE, 1, tcPOSITION});
        for (size_t i = 0; i < bytes; ++i) code.Bytes({1});
        ExpectEnds(code);
    }
}

// Nesting without end stops at the nesting limit with code 76; the thread's
// stack is never exhausted.
TEST_F(MalformedStreamTest, NestingWithoutEnd) {
    StreamBuilder parens({tcLINE, 1, IDENTIFIER, Id("x"), COLONEQUAL});
    for (int i = 0; i < 100000; ++i) parens.Word(LPAREN);
    ExpectEnds(parens);
    StreamBuilder nots({tcLINE, 1, IDENTIFIER, Id("x"), COLONEQUAL});
    for (int i = 0; i < 100000; ++i) nots.Word(tcNOT);
    ExpectEnds(nots);
    StreamBuilder ifs;
    std::vector<uint32_t> offsets;
    for (int i = 0; i < 5000; ++i) {
        ifs.Words({tcLINE, i, tcIF, tcLOCATION, 0});
        offsets.push_back(ifs.Here() - 4);
        ifs.Words({IDENTIFIER, Id("b"), tcTHEN});
    }
    ifs.Words({tcEND_IF, SEMICOLON});
    for (uint32_t at : offsets) ifs.PointAt(at, ifs.Here());
    ifs.Words({tcEND_PROGRAM, END_OF_FILE});
    ExpectEnds(ifs);
    EXPECT_EQ(project->errors.Codes().back(), reStackOverflow);
}

// A function whose body calls itself ends at the nesting limit.
TEST_F(MalformedStreamTest, CallsWithoutEnd) {
    CRuntimeNode* f = project->Pou("f");
    ASSERT_NE(f, nullptr);
    const int32_t a = project->Id("f", "a");
    const int32_t result = project->Id("f", "f");
    f->m_code = StreamBuilder({tcLINE, 1, IDENTIFIER, result, COLONEQUAL, IDENTIFIER, f->m_nId, LPAREN, IDENTIFIER, a,
                               RPAREN, PLUS, IDENTIFIER, f->m_nId, LPAREN, IDENTIFIER, a, RPAREN, SEMICOLON,
                               tcEND_FUNCTION, END_OF_FILE})
                    .Data();
    ExpectEnds(StreamBuilder({tcLINE, 1, IDENTIFIER, Id("x"), COLONEQUAL, IDENTIFIER, f->m_nId, LPAREN, IDENTIFIER,
                              Id("n"), RPAREN, SEMICOLON, tcEND_PROGRAM, END_OF_FILE}));
    EXPECT_EQ(project->errors.Codes(), std::vector<int32_t>{reStackOverflow});
}

// Calls whose parentheses and separators are damaged.
TEST_F(MalformedStreamTest, DamagedCalls) {
    const int32_t f = project->Pou("f")->m_nId;
    const std::vector<std::vector<int32_t>> calls = {
        {IDENTIFIER, f, SEMICOLON},
        {IDENTIFIER, f, LPAREN, SEMICOLON},
        {IDENTIFIER, f, LPAREN, IDENTIFIER, Id("n"), SEMICOLON},
        {IDENTIFIER, f, LPAREN, IDENTIFIER, Id("n"), IDENTIFIER, Id("n"), RPAREN},
        {IDENTIFIER, f, LPAREN, COMMA, COMMA, COMMA, RPAREN},
        {IDENTIFIER, f, LPAREN, tcEND_PROGRAM},
    };
    for (const auto& call : calls) {
        StreamBuilder statement({tcLINE, 1});
        for (int32_t w : call) statement.Word(w);
        statement.Words({tcEND_PROGRAM, END_OF_FILE});
        ExpectEnds(statement);
        StreamBuilder operand({tcLINE, 1, IDENTIFIER, Id("x"), COLONEQUAL});
        for (int32_t w : call) operand.Word(w);
        operand.Words({tcEND_PROGRAM, END_OF_FILE});
        ExpectEnds(operand);
    }
}

// Random words from the stream's own vocabulary: codes, ids of the project,
// small offsets. A stream may happen to loop for ever (REPEAT UNTIL x with x
// FALSE); then the stop must end it.
TEST_F(MalformedStreamTest, RandomStreams) {
    const int32_t f = project->Pou("f")->m_nId;
    const std::vector<int32_t> vocabulary = {
        IDENTIFIER, IDENTIFIER, IDENTIFIER, NUMBER,  COLONEQUAL, SEMICOLON, LPAREN,  RPAREN,     LBRACKET, RBRACKET,
        COMMA,      PERIOD,     PLUS,       MINUS,   STAR,       SLASH,     tcIF,    tcTHEN,     tcELSE,   tcEND_IF,
        tcCASE,     tcOF,       tcEND_CASE, tcWHILE, tcDO,       tcEND_WHILE, tcFOR, tcTO,       tcEND_FOR, tcREPEAT,
        tcUNTIL,    tcEND_REPEAT, tcAND,    tcOR,    tcNOT,      tcXOR,     tcLT,    tcEQ,       tcLINE,   tcLOCATION,
        tcPOSITION, tcFBCALLEND, tcMUL_INT1, tcMUL_INT2, COLON, END_OF_FILE, 200};
    const std::vector<int32_t> ids = {Id("x"), Id("y"), Id("i"), Id("b"), Id("n"), Id("r"), f, 0, 1, 2, 3, 8};
    std::mt19937 random(20240611);
    int stopped = 0;
    for (int run = 0; run < 400; ++run) {
        StreamBuilder code;
        const int words = 4 + static_cast<int>(random() % 60);
        for (int w = 0; w < words; ++w) {
            const int32_t token = vocabulary[random() % vocabulary.size()];
            code.Word(token);
            if (token == IDENTIFIER || token == NUMBER || token == tcFBCALLEND) code.Word(ids[random() % ids.size()]);
            else if (token == tcLOCATION) code.Word(static_cast<int32_t>(random() % 80) - 16);
            else if (token == tcLINE) code.Word(w);
            else if (token == tcPOSITION) code.Block(SourcePosition{1, w, 2, 3});
        }
        if (random() % 2) code.Words({tcEND_PROGRAM, END_OF_FILE});
        HandBody(*project).InstallRaw(code.Data());
        auto instance = project->Instance("p");
        ASSERT_NE(instance, nullptr);
        const Outcome outcome = RunOneCycle(*instance, 300ms);
        ASSERT_NE(outcome, Outcome::Hung) << FormatStream(code.Data());
        if (outcome == Outcome::EndedByStop) ++stopped;
    }
    EXPECT_LT(stopped, 40);  // only the rare stream that loops by its own words
}

// Compiled projects whose code files were damaged: those the loader still
// accepts run a few cycles safely.
TEST(DamagedProjectTest, WhatTheLoaderAcceptsRunsSafely) {
    const std::string text = Program(
        "x : INT; y : INT; i : INT; n : INT := 2; b : BOOL := TRUE; r : REAL; a : ten; c : Counter;",
        "x := x + 1;\n"
        "IF b THEN y := y + 1; ELSE y := 0; END_IF;\n"
        "FOR i := 1 TO 10 DO a[i] := a[i] + i; END_FOR;\n"
        "WHILE i > 0 DO i := i - 1; END_WHILE;\n"
        "REPEAT i := i + 1; UNTIL i >= 3 END_REPEAT;\n"
        "CASE n OF 1: x := 0; 2..3: r := r + 0.5; ELSE y := 9; END_CASE;\n"
        "c(step := 2); x := Twice(c.n);\n",
        "TYPE ten : ARRAY[1..10] OF INT; END_TYPE\n"
        "FUNCTION Twice : INT VAR_INPUT v : INT; END_VAR Twice := v + v; END_FUNCTION\n"
        "FUNCTION_BLOCK Counter VAR_INPUT step : INT; END_VAR VAR_OUTPUT n : INT; END_VAR n := n + step; "
        "END_FUNCTION_BLOCK\n");
    LoadedProject original(text);
    ASSERT_TRUE(original.Ok()) << original.Failure();

    std::mt19937 random(7);
    int loaded = 0;
    for (int run = 0; run < 150; ++run) {
        // Copy the original set and damage one code file at a few places.
        TempFolder folder{"plc-exec"};
        const std::filesystem::path bin = folder.Path() / "Bin";
        std::filesystem::copy(original.BinFolder(), bin);
        std::vector<std::filesystem::path> codeFiles;
        for (const auto& e : std::filesystem::directory_iterator(bin))
            if (e.path().filename().string().ends_with(".code.o")) codeFiles.push_back(e.path());
        ASSERT_FALSE(codeFiles.empty());
        const auto& victim = codeFiles[random() % codeFiles.size()];
        std::vector<char> bytes;
        {
            std::ifstream in(victim, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < changes && bytes.size() > 261; ++k) {
            const size_t at = 260 + random() % (bytes.size() - 260);
            if (random() % 2) bytes[at] = static_cast<char>(random());
            else bytes.resize(at);
        }
        {
            std::ofstream out(victim, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        auto boxes = std::make_shared<RecordingBoxSink>();
        CObjectFileLoader loader(bin, boxes);
        if (!loader.CreateTables() || !loader.LoadAll()) continue;
        ++loaded;
        CResource resource(&loader);
        ASSERT_TRUE(resource.CreateGlobals(*loader.GetSymbolTable(CObjectFileLoader::slotGlobals)));
        CProgramInstance instance("p", loader.FindProgramNode("p"), &loader);
        if (!instance.Init()) continue;
        instance.SetGlobals(resource.GetGlobalStack());
        for (int cycle = 0; cycle < 3; ++cycle) ASSERT_NE(RunOneCycle(instance, 1s), Outcome::Hung);
    }
    EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace plc::test::executor
