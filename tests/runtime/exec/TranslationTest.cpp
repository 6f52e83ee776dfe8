// The translated form against the code stream's interpreter: the same
// programs side by side, cycle after cycle, must leave the same cells, the
// same globals and the same codes (every table case of the statement,
// expression and instruction-list tests does so through ExpectProgramCase;
// here the benchmark programs, larger mixed programs and hand-made streams,
// damaged ones among them, of structured text and of instruction lists), in
// normal and in debug cycles. And what the translator takes and what it
// leaves to the interpreter.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <pthread.h>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/ExecutorFixture.h"
#include "runtime/TaskTestDoubles.h"
#include "runtime/exec/Translation.h"

namespace plc::test::executor {
namespace {

using namespace std::chrono_literals;

std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(PLC_SOURCE_DIR) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A benchmark program of bench/plcbench as one text, with the types,
// globals and blocks of its own folder or of library's.
std::string BenchProgram(const std::string& folder, const std::string& program, std::string library = "") {
    const std::string dir = "bench/plcbench/" + folder + "/";
    const std::string lib = "bench/plcbench/" + (library.empty() ? folder : library) + "/";
    return ReadSource(lib + "Types.st") + ReadSource(lib + "Globals.st") + ReadSource(lib + "Blocks.st") +
           "PROGRAM " + program + "\n" + ReadSource(dir + program + ".st") + "\nEND_PROGRAM\n";
}

TEST(TranslationTest, BenchmarkProgramsRunTheSame) {
    struct Bench {
        const char* folder;
        const char* program;
        const char* library;
    };
    for (const Bench& bench : {Bench{"mix", "Mix", ""}, Bench{"shape", "Shape", ""}, Bench{"ilmix", "IlMix", "mix"}}) {
        const std::string program = bench.program;
        SCOPED_TRACE(program);
        const SideBySideRun run = RunSideBySide(BenchProgram(bench.folder, program, bench.library), program, 40);
        EXPECT_GE(run.translated, 2u);  // the program and its functions and blocks
        EXPECT_EQ(run.refused, 0u);
    }
}

// Programs that mix every construct with calls, nested selectors, the type
// rules' corners and run-time reports, over many cycles.
TEST(TranslationTest, MixedProgramsRunTheSame) {
    const std::string before =
        "TYPE ten : ARRAY[1..10] OF INT; reals : ARRAY[0..4] OF REAL; pt : STRUCT x : DINT; y : REAL; END_STRUCT;\n"
        "pts : ARRAY[1..3] OF pt; END_TYPE\n"
        "VAR_GLOBAL g : DINT; gr : REAL := 0.25; gb : BOOL := TRUE; END_VAR\n"
        "FUNCTION Twice : INT VAR_INPUT v : INT; END_VAR Twice := v + v; END_FUNCTION\n"
        "FUNCTION Mixed : REAL VAR_INPUT a : INT; r : REAL; b : BOOL; END_VAR VAR t : REAL; END_VAR\n"
        "t := a * r; IF b THEN Mixed := t + 1.0; ELSE Mixed := t / 0.0; END_IF; END_FUNCTION\n"
        "FUNCTION_BLOCK Counter VAR_INPUT step : INT; END_VAR VAR_OUTPUT n : INT; END_VAR VAR calls : INT; END_VAR\n"
        "calls := calls + 1; n := n + step; IF n > 50 THEN n := -n; END_IF; END_FUNCTION_BLOCK\n"
        "FUNCTION_BLOCK Outer VAR_INPUT k : INT; END_VAR VAR_OUTPUT q : INT; END_VAR VAR c : Counter; END_VAR\n"
        "c(step := k); q := c.n * 2; END_FUNCTION_BLOCK\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x : INT; y : DINT; r : REAL; t : TIME := T#1s; b : BOOL; w : WORD := 16#FF; s : SINT := -3;",
         "x := x + 7 * 3 - 2; y := y + x; r := r * 0.5 + x; r := x / 2; t := t + T#500ms;\n"
         "b := x > 10 AND NOT b; y := -x + s; r := -r; b := t > T#2s OR b XOR (x = 0);\n"
         "IF r < 0.5 THEN r := 1.5; END_IF; r := x / 0; y := x * 3; IF b THEN x := 1; ELSE x := 2; END_IF;"},
        {"a : ten; i : INT; j : INT := 12; k : INT; rs : reals; p : pts; sum : DINT;",
         "FOR i := 1 TO 10 DO a[i] := a[i] + i * i; END_FOR; a[j] := 5; k := a[j - 20];\n"
         "FOR i := 0 TO 4 DO rs[i] := rs[i] + 0.5; END_FOR;\n"
         "p[2].x := p[2].x + 1; p[3].y := rs[4] + 1.0;\n"
         "i := 0; WHILE i < 5 DO i := i + 1; IF i = 3 THEN k := k + 100; END_IF; END_WHILE;\n"
         "REPEAT i := i - 2; UNTIL i <= 0 END_REPEAT; p[j].x := 9; rs[1] := rs[0] + 2.5;"},
        {"c : Counter; o : Outer; x : INT; n : INT := 2; r : REAL; b : BOOL;",
         "c(step := 3); o(k := c.n); x := Twice(o.q) + Twice(Twice(x) - 1);\n"
         "CASE n OF 1: x := 0; 2..3: r := r + Mixed(x, 0.5, b); 4, 7: x := 1; ELSE b := NOT b; END_CASE;\n"
         "n := n + 1; IF n > 8 THEN n := 0; END_IF; CASE x OF 99: x := 98; END_CASE;\n"
         "r := Mixed(n, r, TRUE); g := g + x; gr := gr * 1.5 + r;\n"
         "IF gb THEN gb := FALSE; ELSE gb := TRUE; END_IF;"},
        {"i : INT; s : DINT; e : DINT; f : DINT;",
         "e := 65535 * 32768 + 32767; FOR i := e - 1 TO e DO s := s + 1; END_FOR;\n"
         "FOR i := 5 TO 1 DO s := 0; END_FOR; FOR i := 1 TO 3 DO s := s + i; i := 100; END_FOR\n"
         "f := s; WHILE f > 0 DO f := f - 7; END_WHILE s := f;"},
    };
    for (const auto& [vars, body] : cases) {
        SCOPED_TRACE(body);
        const SideBySideRun run = RunSideBySide(Program(vars, body, before), "p", 25);
        EXPECT_GE(run.translated, 1u);
        EXPECT_EQ(run.refused, 0u);
    }
}

// The sequences the translator folds into one operation (an integer
// variable plus a constant stored back, an element selected by a plain
// variable, an integer comparison that only decides a jump, a loop's way
// back) and the stores of BOOL values as integers, at the edges of their
// values: wrapping sums, indexes outside the bounds on either side, arrays
// of the frame, of an instance and of the globals, every comparison on both
// sides of its constant or variable. They run side by side with the
// interpreter, and the folded operations are really there.
TEST(TranslationTest, FoldedSequencesRunTheSame) {
    const std::string before =
        "TYPE ten : ARRAY[1..10] OF DINT; END_TYPE\n"
        "VAR_GLOBAL ga : ten; gi : INT := 11; END_VAR\n"
        "FUNCTION_BLOCK Keep VAR_INPUT j : INT; END_VAR VAR a : ten; s : DINT; END_VAR\n"
        "a[j] := a[j] + j; s := s + a[j]; END_FUNCTION_BLOCK\n";
    const std::string vars =
        "a : ten; i : INT := -1; k : DINT; n : INT; c : INT; kb : Keep; big : DINT; lim : INT := 3;"
        "b : BOOL; b2 : BOOL; b3 : BOOL; b4 : BOOL; j : INT;";
    const std::string body =
        "k := 65535 * 32768 + 32767; k := k + 20; n := n - 7; c := c + 1;\n"
        "big := 0 - 65535 * 32768 - 32767; big := big - 30000;\n"
        "i := i + 1; a[i] := a[i] + 1; a[gi] := a[i] + a[gi]; ga[i] := ga[i] + i; ga[gi] := 5;\n"
        "gi := gi - 1; IF gi < 0 THEN gi := 12; END_IF; IF i > 11 THEN i := -1; END_IF;\n"
        "kb(j := i); kb(j := gi);\n"
        "IF n < -20 THEN c := c + 100; END_IF; IF n > -20 THEN c := c + 1000; END_IF;\n"
        "IF n <= -21 THEN c := c + 3; END_IF; IF n >= -21 THEN c := c + 5; END_IF;\n"
        "IF n = -21 THEN c := c + 7; END_IF; IF n <> -21 THEN c := c + 11; END_IF;\n"
        "IF i < lim THEN c := c - 1; END_IF; IF i > lim THEN c := c - 2; END_IF; IF i <= lim THEN c := c - 3; END_IF;\n"
        "IF i >= lim THEN c := c - 4; END_IF; IF i = lim THEN c := c - 5; END_IF; IF i <> lim THEN c := c - 6; END_IF;\n"
        "IF n + 1 < -20 THEN c := c + 13; END_IF; IF n + 1 > -20 THEN c := c + 17; END_IF;\n"
        "IF n + 1 <= -20 THEN c := c + 19; END_IF; IF n + 1 >= -20 THEN c := c + 23; END_IF;\n"
        "IF n + 1 = -20 THEN c := c + 29; END_IF; IF n + 1 <> -20 THEN c := c + 31; END_IF;\n"
        "b := i > 3; b2 := b; b3 := NOT b2; b4 := b3 AND b;\n"
        "FOR j := 1 TO 3 DO c := c + j; END_FOR;\n"
        "WHILE n < 0 AND c > 30000 DO n := n + 1; END_WHILE; WHILE c > 20000 DO c := c - 20000; END_WHILE;";
    const std::string text = Program(vars, body, before);
    const SideBySideRun run = RunSideBySide(text, "p", 30);
    EXPECT_EQ(run.refused, 0u);

    LoadedProject project(text);
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    for (const char* pou : {"p", "Keep"}) {
        const exec::CTranslatedBody* translated = instance->GetExecutor()->TranslatedBodyOf(project.Pou(pou));
        ASSERT_TRUE(translated && translated->ok) << pou;
        std::set<uint16_t> codes;
        for (const exec::TOp& op : translated->ops) codes.insert(op.code);
        EXPECT_EQ(codes.count(exec::opAddVarK), pou == std::string("p") ? 1u : 0u) << pou;
        EXPECT_TRUE(codes.count(exec::opElemAddressV)) << pou;
        EXPECT_TRUE(codes.count(exec::opElemLoadV)) << pou;
    }
    const exec::CTranslatedBody* translated = instance->GetExecutor()->TranslatedBodyOf(project.Pou("p"));
    std::set<uint16_t> codes;
    for (const exec::TOp& op : translated->ops) codes.insert(op.code);
    for (uint16_t code = exec::opJumpNotLtIK; code <= exec::opJumpNotNeIV; ++code) EXPECT_TRUE(codes.count(code)) << code;
    for (uint16_t code = exec::opJumpNotLtVK; code <= exec::opLoopForNext; ++code) EXPECT_TRUE(codes.count(code)) << code;
}

// A chain of functions, each calling the one before it: F0 gives its
// input, Fk gives F(k-1) of it plus 1, and through a function block every
// tenth link, so both kinds of call nest.
std::string CallChain(int links) {
    std::string text = "FUNCTION F0 : DINT VAR_INPUT n : DINT; END_VAR F0 := n; END_FUNCTION\n";
    for (int k = 1; k < links; ++k) {
        const std::string name = "F" + std::to_string(k);
        const std::string before = "F" + std::to_string(k - 1);
        if (k % 10 == 0) {
            text += "FUNCTION_BLOCK B" + std::to_string(k) + " VAR_INPUT n : DINT; END_VAR VAR_OUTPUT q : DINT; END_VAR\n"
                    "q := " + before + "(n) + 1; END_FUNCTION_BLOCK\n";
            text += "FUNCTION " + name + " : DINT VAR_INPUT n : DINT; END_VAR VAR b : B" + std::to_string(k) +
                    "; END_VAR\nb(n := n); " + name + " := b.q; END_FUNCTION\n";
        } else {
            text += "FUNCTION " + name + " : DINT VAR_INPUT n : DINT; END_VAR " + name + " := " + before +
                    "(n) + 1; END_FUNCTION\n";
        }
    }
    return text;
}

// Calls nested up to the nesting bound and past it: the translated form
// runs the chain in its own loop, leaves the same cells and ends at the
// same point with the same code (76) where the chain goes too deep.
TEST(TranslationTest, DeepCallChainsRunTheSame) {
    const std::string chain = CallChain(140);
    struct Case {
        int link;
        double y;  // after the first cycle
        std::vector<int32_t> codes;
    };
    for (const Case& c : {Case{1, 2, {}}, Case{10, 11, {}}, Case{55, 56, {}}, Case{99, 100, {}},
                          Case{120, 121, {}}, Case{139, 0, {reStackOverflow}}}) {
        SCOPED_TRACE(c.link);
        const std::string body = "x := x + 1; y := F" + std::to_string(c.link) + "(x); z := z + 1;";
        const std::string text = Program("x : DINT; y : DINT; z : DINT;", body, chain);
        const SideBySideRun run = RunSideBySide(text, "p", 3);
        EXPECT_EQ(run.refused, 0u);
        LoadedProject project(text);
        ASSERT_TRUE(project.Ok()) << project.Failure();
        auto instance = project.Instance("p");
        ASSERT_NE(instance, nullptr);
        instance->RunCycle();
        EXPECT_EQ(Number(*instance, "p.y"), c.y);
        EXPECT_EQ(Number(*instance, "p.z"), c.codes.empty() ? 1.0 : 0.0);
        EXPECT_EQ(project.errors.Codes(), c.codes);
    }
}

// A body with nesting of every kind (parentheses, NOT, calls inside calls,
// indices, statements inside IF, WHILE, FOR and CASE) run at the end of
// call chains of many lengths, so that the nesting bound falls at every
// point of it in turn: each store before the point has happened and none
// after it, on the interpreter and in the translated form alike. The
// global g counts the stores that ran.
TEST(TranslationTest, TheNestingBoundEndsTheCycleAtTheSamePointAnywhereInABody) {
    // Statement k nests about k levels deep in one of six ways, each store
    // adding 1 to g.
    auto nested = [](int levels, const std::string& what) {
        return std::string(static_cast<size_t>(levels), '(') + what + std::string(static_cast<size_t>(levels), ')');
    };
    std::string body;
    for (int k = 0; k < 18; ++k) {
        const std::string add = "g := " + nested(k / 2, "g + 1") + ";\n";
        switch (k % 6) {
        case 0: body += add; break;
        case 1: body += "IF NOT (g < 0) THEN " + add + "END_IF;\n"; break;
        case 2: body += "t[" + nested(k / 2, "i") + "] := i + 1; " + add; break;
        case 3: body += "g := H(" + nested(k / 3, "g") + ");\n"; break;
        case 4: body += "WHILE i < 1 DO i := i + 1; " + add + "END_WHILE; i := 0;\n"; break;
        default:
            body += "FOR i := 1 TO 1 DO CASE i OF 1: " + add + "ELSE g := 0; END_CASE; END_FOR; i := 0;\n";
            break;
        }
    }
    const std::string payload =
        "TYPE four : ARRAY[0..3] OF INT; END_TYPE VAR_GLOBAL g : DINT; t : four; END_VAR\n"
        "FUNCTION H : DINT VAR_INPUT n : DINT; END_VAR H := n + 1; END_FUNCTION\n"
        "FUNCTION F0 : DINT VAR_INPUT n : DINT; END_VAR VAR i : INT; END_VAR\n" +
        body + "F0 := n;\nEND_FUNCTION\n";
    // F0 of the chain is the body above; the rest calls down to it. The
    // programs call the chain from inside 0, 1 and 2 parentheses: each link
    // nests three levels deeper, so the bound falls at every level in turn.
    std::string chain = CallChain(134);
    chain = chain.substr(chain.find("END_FUNCTION\n") + 13);
    std::set<double> stores;  // what g came to in a cycle, over all chains
    std::set<std::vector<int32_t>> endings;  // the codes of a cycle
    for (int link = 112; link < 126; ++link) {
        SCOPED_TRACE(link);
        std::string text = payload + chain;
        for (int parens = 0; parens < 3; ++parens) {
            text += "PROGRAM p" + std::to_string(parens) + "\nVAR x : DINT; y : DINT; z : DINT; END_VAR\n" +
                    "z := g; g := 0; y := " + std::string(static_cast<size_t>(parens), '(') + "F" +
                    std::to_string(link) + "(x)" + std::string(static_cast<size_t>(parens), ')') +
                    "; x := x + 1;\nEND_PROGRAM\n";
        }
        LoadedProject interpreted(text);
        LoadedProject translated(text);
        ASSERT_TRUE(interpreted.Ok() && translated.Ok()) << interpreted.Failure();
        for (int parens = 0; parens < 3; ++parens) {
            const std::string program = "p" + std::to_string(parens);
            interpreted.errors.Clear();
            translated.errors.Clear();
            EXPECT_EQ(RunSideBySide(interpreted, translated, program, 2).refused, 0u);
            translated.errors.Clear();
            auto instance = translated.Instance(program);
            ASSERT_NE(instance, nullptr);
            instance->RunCycle();
            endings.insert(translated.errors.Codes());
            instance->RunCycle();  // z takes what g came to
            stores.insert(Number(*instance, program + ".z"));
        }
    }
    // The bound fell before the body, inside it at many points, and behind it.
    EXPECT_GT(stores.size(), 8u);
    EXPECT_TRUE(endings.count({}));
    EXPECT_TRUE(endings.count({reStackOverflow}));
}

// The translated form's calls take no room on the thread's stack: a chain
// of calls as deep as the nesting bound allows runs on a thread with a
// small stack, which a body that recursed for every call would overflow.
TEST(TranslationTest, DeepCallChainsNeedNoThreadStack) {
    const std::string chain = CallChain(100);
    LoadedProject project(Program("x : DINT; y : DINT;", "x := x + 1; y := F99(x);", chain));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    instance->RunCycle();  // the first cycle, on this thread, prepares the types
    ASSERT_EQ(Number(*instance, "p.y"), 100.0);
    ASSERT_TRUE(project.errors.Codes().empty());

    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 * 1024), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        static_cast<CProgramInstance*>(argument)->RunCycle();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, instance.get()), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(Number(*instance, "p.y"), 101.0);
    EXPECT_TRUE(project.errors.Codes().empty());
}

// ---------------------------------------------------------------------------
// Debug cycles side by side: every breakpoint and step stop, in order, with
// the position, the state, the codes reported so far and the cells at that
// moment, must be the same on the interpreter and in the translated form.

// Each line of body headed by an editor's position marker of POU pouId:
// "@EBP,3,1,<pou>,<line index>".
std::string Marked(int32_t pouId, const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += "@EBP,3,1," + std::to_string(pouId) + "," + std::to_string(i) + "\t" + lines[i] + "\n";
    return text;
}

// What the debug session does at a stop: resume, or step on.
enum class AtStop { Resume, Step, Stop };
struct DebugScript {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> breakpoints;  // {pou, line}
    bool stepFirst;       // the cycles start with a step
    AtStop atBreakpoint;
    AtStop atStep;
};

class DebugRun {
public:
    DebugRun(LoadedProject& project, const std::string& program, bool translate, const DebugScript& script)
        : m_project(project), m_script(script) {
        m_instance = project.Instance(program);
        if (!m_instance) return;
        CExecutor& executor = *m_instance->GetExecutor();
        executor.SetTranslation(translate);
        for (const auto& [pou, line] : script.breakpoints) m_breakpoints.Add(line, pou, 3);
        executor.SetBreakpointSource(&m_breakpoints);
        m_instance->SetBreakpointHook([this](const std::string&) { Stopped("breakpoint", m_script.atBreakpoint); });
        m_instance->SetStepHook([this](const std::string&) { Stopped("step", m_script.atStep); });
    }
    bool Ok() const { return m_instance != nullptr; }
    CProgramInstance& Instance() { return *m_instance; }
    const std::vector<std::string>& Events() const { return m_events; }

    // One debug cycle; false when it did not end (a stop that never came
    // back): the cycle is then stopped.
    bool Cycle() {
        if (m_script.stepFirst) m_instance->Step();
        else m_instance->Resume();
        std::future<void> done = std::async(std::launch::async, [this] { m_instance->RunCycleDebug(); });
        if (done.wait_for(5s) == std::future_status::ready) {
            m_events.push_back("end" + Snapshot());
            return true;
        }
        for (int i = 0; i < 500; ++i) {
            m_instance->Stop();
            if (done.wait_for(10ms) == std::future_status::ready) return false;
        }
        std::terminate();
    }

private:
    void Stopped(const char* kind, AtStop next) {
        const std::optional<SourcePosition> at = m_instance->GetPosition();
        std::string event = kind;
        if (at) event += " " + std::to_string(at->pouId) + ":" + std::to_string(at->position);
        event += " state " + std::to_string(m_instance->GetState());
        event += " il " + std::to_string(m_instance->GetExecutor()->IlResultCount());
        m_events.push_back(event + Snapshot());
        if (next == AtStop::Step) m_instance->Step();
        else if (next == AtStop::Stop) m_instance->Stop();
        else m_instance->Resume();
    }
    // The codes so far and a digest of the instance's cells up to the top
    // and of the globals.
    std::string Snapshot() {
        uint64_t digest = 1469598103934665603ull;
        auto add = [&digest](const CValueStack& stack) {
            for (uint32_t i = 1; i <= stack.Top(); ++i) {
                const ValueCell* cell = stack.Cell(i);
                for (uint8_t byte : cell->m_value) digest = (digest ^ byte) * 1099511628211ull;
                digest = (digest ^ cell->m_flag) * 1099511628211ull;
            }
        };
        add(*m_instance->GetStack());
        if (CValueStack* globals = m_project.Resource().GetGlobalStack()) add(*globals);
        std::string codes;
        for (int32_t code : m_project.errors.Codes()) codes += " " + std::to_string(code);
        return " top " + std::to_string(m_instance->GetStack()->Top()) + " cells " + std::to_string(digest) +
               " codes" + codes;
    }

    LoadedProject& m_project;
    DebugScript m_script;
    std::unique_ptr<CProgramInstance> m_instance;
    test::TestBreakpoints m_breakpoints;
    std::vector<std::string> m_events;
};

// Runs program of text under script on both forms; gives how many stops
// the translated run made.
size_t ExpectSameDebugRun(const std::string& text, const std::string& program, const DebugScript& script,
                          int cycles) {
    LoadedProject interpretedProject(text);
    LoadedProject translatedProject(text);
    if (!interpretedProject.Ok() || !translatedProject.Ok()) {
        ADD_FAILURE() << interpretedProject.Failure();
        return 0;
    }
    DebugRun interpreted(interpretedProject, program, false, script);
    DebugRun translated(translatedProject, program, true, script);
    if (!interpreted.Ok() || !translated.Ok()) {
        ADD_FAILURE() << "no instance";
        return 0;
    }
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        EXPECT_TRUE(interpreted.Cycle()) << script.name << " cycle " << cycle;
        EXPECT_TRUE(translated.Cycle()) << script.name << " cycle " << cycle;
        ExpectSameCycle(interpreted.Instance(), translated.Instance(), interpretedProject.Resource().GetGlobalStack(),
                        translatedProject.Resource().GetGlobalStack(), interpretedProject.errors,
                        translatedProject.errors, std::string(script.name) + " cycle " + std::to_string(cycle));
    }
    EXPECT_EQ(interpreted.Events(), translated.Events()) << script.name;
    const CExecutor::TranslationFigures figures = translated.Instance().GetExecutor()->GetTranslationFigures();
    EXPECT_EQ(figures.refused, 0u) << script.name;
    EXPECT_GE(figures.translated, 1u) << script.name;
    return translated.Events().size() - static_cast<size_t>(cycles);
}

const std::vector<DebugScript>& DebugScripts() {
    static const std::vector<DebugScript> scripts = {
        {"StepEverywhere", {}, true, AtStop::Step, AtStop::Step},
        {"BreakpointsThenResume", {{7, 1}, {7, 3}, {7, 3}, {8, 1}, {9, 2}, {7, 12}}, false, AtStop::Resume, AtStop::Resume},
        {"BreakpointsThenStep", {{7, 2}, {9, 1}}, false, AtStop::Step, AtStop::Resume},
        {"StepIntoABreakpoint", {{7, 1}, {7, 2}, {8, 0}}, true, AtStop::Step, AtStop::Step},
        {"NoMarkerMatches", {{5, 1}}, false, AtStop::Resume, AtStop::Resume},
        {"StopInsideACall", {{8, 0}, {9, 0}}, false, AtStop::Stop, AtStop::Resume},
        {"StopAfterSteps", {}, true, AtStop::Resume, AtStop::Stop},
    };
    return scripts;
}

// Every debug script on program p of text for the given cycles, side by
// side: a script that stops at its halt stops once in every cycle, one with
// several breakpoints or a first step halts more often than many.
void ExpectSameDebugRuns(const std::string& text, int cycles, size_t many) {
    for (const DebugScript& script : DebugScripts()) {
        SCOPED_TRACE(script.name);
        const size_t stops = ExpectSameDebugRun(text, "p", script, cycles);
        if (script.atBreakpoint == AtStop::Stop || script.atStep == AtStop::Stop) {
            EXPECT_EQ(stops, static_cast<size_t>(cycles));  // one in every cycle, which it ends
        } else if (script.breakpoints.size() > 1 || script.stepFirst) {
            EXPECT_GT(stops, many);
        }
    }
}

TEST(TranslationTest, DebugCyclesOfStructuredTextStopAndReportTheSame) {
    const std::string text =
        "TYPE three : ARRAY[1..3] OF INT; END_TYPE VAR_GLOBAL g : DINT; END_VAR\n"
        "FUNCTION Twice : INT VAR_INPUT v : INT; END_VAR\n" +
        Marked(8, {"Twice := v + v;", "IF v > 2 THEN", "Twice := Twice + 1;", "END_IF;"}) +
        "END_FUNCTION\n"
        "FUNCTION_BLOCK Counter VAR_INPUT step : INT; END_VAR VAR_OUTPUT n : INT; END_VAR\n" +
        Marked(9, {"n := n + step;", "IF n > 20 THEN", "n := 0;", "END_IF;"}) +
        "END_FUNCTION_BLOCK\n"
        "PROGRAM p VAR x : INT; y : INT; z : INT; w : INT; i : INT; r : REAL; c : Counter; a : three; "
        "END_VAR\n" +
        Marked(7, {"x := x + 1; g := g + x;",
                   "FOR i := 1 TO 3 DO",
                   "r := Twice(i) / (r - r); y := y + Twice(i);",
                   "c(step := i); a[i] := a[i + x] + 1;",
                   "END_FOR;",
                   "CASE x OF",
                   "1: z := 1;",
                   "2, 3: z := Twice(z);",
                   "ELSE",
                   "r := r / 0.0;",
                   "END_CASE;",
                   "WHILE w < 2 DO w := w + 1;",
                   "END_WHILE;",
                   "REPEAT",
                   "w := w - 1;",
                   "UNTIL w <= 0 END_REPEAT;",
                   "IF x > 2 THEN r := r + 0.5;",
                   "ELSE r := r - 0.5;",
                   "END_IF;"}) +
        "END_PROGRAM\n";
    ExpectSameDebugRuns(text, 4, 8);
}

TEST(TranslationTest, DebugCyclesOfInstructionListsStopAndReportTheSame) {
    const std::string text =
        "FUNCTION_BLOCK Counter VAR_INPUT step : INT; END_VAR VAR_OUTPUT n : INT; END_VAR\n" +
        Marked(9, {"LD n + step", "ST n", "RET"}) +
        "END_FUNCTION_BLOCK\n"
        "PROGRAM p VAR a : INT; b : BOOL; c : BOOL := TRUE; k : Counter; END_VAR\n" +
        Marked(7, {"LD a + 1", "ST a", "LD b", "AND c", "ST b", "LD a", "ST k.step", "CAL k", "LD c", "OR b",
                   "ANDLD", "ST c", "E: LD a", "RET"}) +
        "END_PROGRAM\n";
    ExpectSameDebugRuns(text, 3, 5);
}

// Bodies that are not the compiler's: what the interpreter does with them,
// the translated instance does too where the translator can prove it reads
// the stream the same way; where it cannot, the body does not run, reports
// its code each cycle and changes nothing. A stream that loops by its own
// words is stopped and not compared.
class HandStreamTest : public ::testing::Test {
protected:
    static constexpr const char* kVars = "x : INT; y : INT; i : INT; b : BOOL := TRUE; n : INT := 1; r : REAL;";
    static constexpr const char* kFunction = "FUNCTION f : INT VAR_INPUT a : INT; END_VAR f := a; END_FUNCTION\n";

    virtual std::string Text() const {
        return Program(kVars, "x := 1; y := 2; i := 3; r := 0.5; x := f(x);", kFunction);
    }
    void SetUp() override {
        const std::string text = Text();
        interpreted = std::make_unique<LoadedProject>(text);
        translated = std::make_unique<LoadedProject>(text);
        ASSERT_TRUE(interpreted->Ok() && translated->Ok()) << interpreted->Failure();
    }

    // True when both ran their cycles without a stop and compared.
    bool RunBoth(const std::vector<uint8_t>& code, int cycles = 2) {
        lastTranslated = nullptr;
        lastOk = false;
        HandBody(*interpreted).InstallRaw(code);
        HandBody(*translated).InstallRaw(code);
        interpreted->errors.Clear();
        translated->errors.Clear();
        auto a = interpreted->Instance("p");
        auto b = translated->Instance("p");
        if (!a || !b) {
            ADD_FAILURE() << "no instance";
            return false;
        }
        a->GetExecutor()->SetTranslation(false);
        b->GetExecutor()->SetTranslation(true);
        a->GetExecutor()->SetStatementCounting(true);
        b->GetExecutor()->SetStatementCounting(true);
        lastTranslated = b->GetExecutor()->TranslatedBodyOf(translated->Pou("p"));
        lastOk = lastTranslated && lastTranslated->ok;
        if (lastTranslated && !lastOk) {
            ExpectRefusedCycles(*b, translated->Resource().GetGlobalStack(), translated->errors, *lastTranslated,
                                cycles, FormatStream(code));
            return true;
        }
        for (int cycle = 0; cycle < cycles; ++cycle) {
            const bool finishedA = CycleOrStop(*a);
            const bool finishedB = CycleOrStop(*b);
            if (!finishedA || !finishedB) return false;
            ExpectSameCycle(*a, *b, interpreted->Resource().GetGlobalStack(), translated->Resource().GetGlobalStack(),
                            interpreted->errors, translated->errors, FormatStream(code));
        }
        return true;
    }

    static bool CycleOrStop(CProgramInstance& instance) {
        std::future<void> done = std::async(std::launch::async, [&instance] { instance.RunCycle(); });
        if (done.wait_for(300ms) == std::future_status::ready) return true;
        for (int i = 0; i < 500; ++i) {
            instance.Stop();
            if (done.wait_for(10ms) == std::future_status::ready) return false;
        }
        std::terminate();  // a stream the stop does not end: never wait for ever
    }

    int32_t Id(const std::string& name) const { return interpreted->Id("p", name); }

    std::unique_ptr<LoadedProject> interpreted;
    std::unique_ptr<LoadedProject> translated;
    const exec::CTranslatedBody* lastTranslated = nullptr;
    bool lastOk = false;
};

TEST_F(HandStreamTest, CompiledShapesAreTranslatedAndRunTheSame) {
    // x := x + 1; IF b THEN y := 2; ELSE y := 3; END_IF; WHILE i > 0 DO i := i - 1; END_WHILE;
    HandBody body(*interpreted);
    body.Statement("x := x + '1 ;");
    body.Statement("y := x * '2 ;");
    body.Install();
    ASSERT_TRUE(RunBoth(interpreted->Pou("p")->m_code, 3));
    EXPECT_TRUE(lastOk) << (lastTranslated ? lastTranslated->why : "no body");
}

TEST_F(HandStreamTest, LocationsThatLeadElsewhereAreRefused) {
    // IF x THEN x := 1; END_IF; y := i; with the IF's location on the code
    // after END_IF (as the compiler writes it) or one statement too far:
    // the interpreter's false path (the first cycle, x = 0) then skips it,
    // which the structure would not; such a body is refused and does not
    // run.
    const int32_t one = interpreted->Loader().GetSymbolTable(CObjectFileLoader::slotConstants)->Lookup("1")->m_nId;
    StreamBuilder code;
    code.Words({tcLINE, 1, tcIF, tcLOCATION});
    const size_t offsetAt = code.Data().size();
    code.Word(0);
    code.Words({IDENTIFIER, Id("x"), tcTHEN, tcLINE, 2, IDENTIFIER, Id("x"), COLONEQUAL, NUMBER, one, SEMICOLON,
                tcEND_IF});
    const size_t afterIf = code.Data().size();
    code.Word(SEMICOLON);
    code.Words({tcLINE, 3, IDENTIFIER, Id("y"), COLONEQUAL, IDENTIFIER, Id("i"), SEMICOLON});
    const size_t afterY = code.Data().size();
    code.Words({tcEND_PROGRAM, END_OF_FILE});
    for (const size_t target : {afterIf, afterY}) {
        std::vector<uint8_t> bytes = code.Data();
        PutLeInt32(bytes.data() + offsetAt, static_cast<int32_t>(target + 4 - offsetAt));
        ASSERT_TRUE(RunBoth(bytes, 3));
        EXPECT_EQ(lastOk, target == afterIf) << "target " << target;
    }
}

// A cycle abandoned at 76 (here a function that calls itself without end,
// inside an expression) reports nothing more: neither the rest of that
// expression nor anything after it runs.
TEST_F(HandStreamTest, AnOverflowEndsTheCycleWithItsOneReport) {
    for (LoadedProject* project : {interpreted.get(), translated.get()}) {
        CRuntimeNode* f = project->Pou("f");
        ASSERT_NE(f, nullptr);
        const int32_t a = project->Id("f", "a");
        f->m_code = StreamBuilder({tcLINE, 1, IDENTIFIER, project->Id("f", "f"), COLONEQUAL, IDENTIFIER, f->m_nId,
                                   LPAREN, IDENTIFIER, a, RPAREN, SEMICOLON, tcEND_FUNCTION, END_OF_FILE})
                        .Data();
    }
    const int32_t f = interpreted->Pou("f")->m_nId;
    // x := f(x) + x DIV y; i := i DIV y; with y = 0
    StreamBuilder code;
    code.Words({tcLINE, 1, IDENTIFIER, Id("x"), COLONEQUAL, IDENTIFIER, f, LPAREN,
                                       IDENTIFIER, Id("x"), RPAREN, PLUS, IDENTIFIER, Id("x"), tcMUL_INT1,
                                       IDENTIFIER, Id("y"), SEMICOLON, tcLINE, 2, IDENTIFIER, Id("i"), COLONEQUAL,
                                       IDENTIFIER, Id("i"), tcMUL_INT1, IDENTIFIER, Id("y"), SEMICOLON,
                                       tcEND_PROGRAM, END_OF_FILE});
    ASSERT_TRUE(RunBoth(code.Data(), 2));
    EXPECT_TRUE(lastOk) << (lastTranslated ? lastTranslated->why : "no body");
    EXPECT_EQ(interpreted->errors.Codes(), std::vector<int32_t>(2, reStackOverflow));
}

TEST_F(HandStreamTest, RandomStreamsEndTheSame) {
    const int32_t f = interpreted->Pou("f")->m_nId;
    const std::vector<int32_t> vocabulary = {
        IDENTIFIER, IDENTIFIER, IDENTIFIER, NUMBER,  COLONEQUAL, SEMICOLON, LPAREN,  RPAREN,     LBRACKET, RBRACKET,
        COMMA,      PERIOD,     PLUS,       MINUS,   STAR,       SLASH,     tcIF,    tcTHEN,     tcELSE,   tcEND_IF,
        tcCASE,     tcOF,       tcEND_CASE, tcWHILE, tcDO,       tcEND_WHILE, tcFOR, tcTO,       tcEND_FOR, tcREPEAT,
        tcUNTIL,    tcEND_REPEAT, tcAND,    tcOR,    tcNOT,      tcXOR,     tcLT,    tcEQ,       tcLINE,   tcLOCATION,
        tcPOSITION, tcFBCALLEND, tcMUL_INT1, tcMUL_INT2, COLON, END_OF_FILE, 200};
    const std::vector<int32_t> ids = {Id("x"), Id("y"), Id("i"), Id("b"), Id("n"), Id("r"), f, 0, 1, 2, 3, 8};
    std::mt19937 random(20240611);
    int compared = 0;
    int translatedBodies = 0;
    for (int run = 0; run < 300; ++run) {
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
        if (RunBoth(code.Data())) ++compared;
        if (lastOk) ++translatedBodies;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(compared, 250);
    EXPECT_GT(translatedBodies, 0);
}

// The same on an instruction-list body, with a label L and a block
// instance to call: random streams of its instructions and operands, and
// ones in the compiler's shape with jumps back and ahead.
class IlHandStreamTest : public HandStreamTest {
protected:
    std::string Text() const override {
        return Program(std::string(kVars) + " k : K;", "LD x\nL: ST y\nCAL k\nRET",
                       std::string(kFunction) +
                           "FUNCTION_BLOCK K VAR_INPUT a : INT; END_VAR VAR_OUTPUT q : INT; END_VAR LD a + 1\nST q\n"
                           "RET\nEND_FUNCTION_BLOCK\n");
    }
};

TEST_F(IlHandStreamTest, JumpsAheadAndBackRunTheSame) {
    const int32_t label = Id("L");
    const int32_t one = interpreted->Loader().GetSymbolTable(CObjectFileLoader::slotConstants)->Lookup("1")->m_nId;
    // LD x; ST y; [L:] LD y + 1; ST y; JMP L or a jump ahead to L; [L:] ST x; RET
    for (const bool back : {true, false}) {
        StreamBuilder code;
        code.Words({tcLINE, 1, tcLD, IDENTIFIER, Id("x"), tcLINE, 2, tcST, IDENTIFIER, Id("y")});
        if (back) code.Words({IDENTIFIER, label, COLON});
        code.Words({tcLINE, 3, tcLD, IDENTIFIER, Id("y"), PLUS, NUMBER, one, tcLINE, 4, tcST, IDENTIFIER, Id("y")});
        code.Words({tcLINE, 5, tcJMP, IDENTIFIER, label});
        if (!back) code.Words({IDENTIFIER, label, COLON});
        code.Words({tcLINE, 6, tcST, IDENTIFIER, Id("x"), tcLINE, 7, tcRET, tcEND_PROGRAM, END_OF_FILE});
        // The jump back loops until the stop; the one ahead ends with 71.
        EXPECT_EQ(RunBoth(code.Data(), 3), !back);
        EXPECT_TRUE(lastOk || back) << (lastTranslated ? lastTranslated->why : "no body");
        if (!back) {
            EXPECT_EQ(translated->errors.Codes(), std::vector<int32_t>(3, reNoIlInstruction));
        }
    }
}

TEST_F(IlHandStreamTest, RandomStreamsEndTheSame) {
    const int32_t f = interpreted->Pou("f")->m_nId;
    const std::vector<int32_t> vocabulary = {
        tcLD,  tcLD,     tcST,     tcST,   tcAND,  tcOR,   tcANDLD,    tcORLD,    tcJMP,  tcCAL,   tcRET,
        IDENTIFIER, IDENTIFIER, IDENTIFIER, COLON, COLON, NUMBER, PLUS, STAR, LPAREN, RPAREN, COMMA, LBRACKET,
        PERIOD, tcLINE, tcPOSITION, tcXOR, tcNOT, END_OF_FILE, 200};
    const std::vector<int32_t> ids = {Id("x"), Id("y"), Id("L"), Id("L"), Id("k"), Id("b"), Id("r"), f, 0, 1, 8};
    std::mt19937 random(20261219);
    int compared = 0;
    int translatedBodies = 0;
    for (int run = 0; run < 300; ++run) {
        StreamBuilder code;
        const int words = 4 + static_cast<int>(random() % 40);
        for (int w = 0; w < words; ++w) {
            const int32_t token = vocabulary[random() % vocabulary.size()];
            code.Word(token);
            if (token == IDENTIFIER || token == NUMBER) code.Word(ids[random() % ids.size()]);
            else if (token == tcLINE) code.Word(w);
            else if (token == tcPOSITION) code.Block(SourcePosition{1, w, 2, 3});
        }
        if (random() % 2) code.Words({tcRET, tcEND_PROGRAM, END_OF_FILE});
        if (RunBoth(code.Data())) ++compared;
        if (lastOk) ++translatedBodies;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(compared, 250);
    EXPECT_GT(translatedBodies, 50);
}

}  // namespace
}  // namespace plc::test::executor
