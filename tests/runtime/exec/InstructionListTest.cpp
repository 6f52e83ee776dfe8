// Instruction-list bodies: the nine instructions that run and the ones that
// end the body, the result list with its bounds, labels and jumps, single
// steps, and halts that come from other programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/ExecutorFixture.h"
#include "runtime/exec/BreakpointSource.h"
#include "runtime/exec/Executor.h"

namespace plc {
namespace {

using test::executor::CaseName;
using test::executor::HandBody;
using test::executor::LoadedProject;
using test::executor::Number;
using test::executor::Program;
using test::executor::ProgramCase;

const char* const kIncBlock =
    "FUNCTION_BLOCK Inc\nVAR_INPUT\n x : INT;\nEND_VAR\nVAR_OUTPUT\n y : INT;\nEND_VAR\n y := x + 1;\n"
    "END_FUNCTION_BLOCK\n";
// A block whose own instruction list leaves a 0 on its results.
const char* const kZeroBlock =
    "FUNCTION_BLOCK Zero\nVAR_OUTPUT\n y : INT;\nEND_VAR\nLD 0\nST y\nRET\nEND_FUNCTION_BLOCK\n";
const char* const kTwice = "FUNCTION Twice : INT\nVAR_INPUT\n x : INT;\nEND_VAR\n Twice := x * 2;\nEND_FUNCTION\n";

class InstructionListTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(InstructionListTest, RunsItsBody) { test::executor::ExpectProgramCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Instructions, InstructionListTest,
    ::testing::Values(
        ProgramCase{"AndComparesWithExactlyOne",
                    Program("a : INT := 1; b : INT := 2; c : INT := 7;", "LD a\nAND b\nST c\nRET"),
                    {{"c", 0}}},
        ProgramCase{"AndOfTwoOnes", Program("a : INT := 1; b : INT := 1; c : INT := 7;", "LD a\nAND b\nST c\nRET"),
                    {{"c", 1}}},
        ProgramCase{"OrComparesWithExactlyOne",
                    Program("a : INT := 2; b : INT := 0; c : INT := 7;", "LD a\nOR b\nST c\nRET"),
                    {{"c", 0}}},
        ProgramCase{"OrWithAOne", Program("a : INT := 0; b : INT := 1; c : INT := 7;", "LD a\nOR b\nST c\nRET"),
                    {{"c", 1}}},
        ProgramCase{"AndLdCombinesTheLastTwoResults",
                    Program("a : INT := 1; b : INT := 1; c : INT := 7;", "LD a\nLD b\nANDLD\nST c\nRET"), {{"c", 1}}},
        ProgramCase{"AndLdComparesWithExactlyOne",
                    Program("a : INT := 1; b : INT := 2; c : INT := 7;", "LD a\nLD b\nANDLD\nST c\nRET"), {{"c", 0}}},
        ProgramCase{"OrLdCombinesTheLastTwoResults",
                    Program("a : INT := 0; b : INT := 1; c : INT := 7;", "LD a\nLD b\nORLD\nST c\nRET"), {{"c", 1}}},
        // ST leaves the 5 current, and the 1 of the first LD lies beneath it.
        ProgramCase{"LdKeepsThePreviousResultBeneath",
                    Program("a : INT; c : INT := 7;", "LD 1\nLD 5\nST a\nORLD\nST c\nRET"),
                    {{"a", 5}, {"c", 1}}},
        ProgramCase{"StKeepsTheCurrentResult",
                    Program("a : INT; b : INT;", "LD 5\nST a\nST b\nRET"), {{"a", 5}, {"b", 5}}},
        ProgramCase{"StConvertsForItsTarget", Program("r : REAL; i : INT;", "LD 2.5\nST r\nLD r\nST i\nRET"),
                    {{"r", 2.5}, {"i", 2}}},
        ProgramCase{"StOfATypeTheTargetRefuses", Program("t : TIME;", "LD 5\nST t\nRET"), {{"t", 0}}, {reStoreTypes}},
        ProgramCase{"ALabelRunsNothing", Program("c : INT;", "LD 3\nL: ST c\nRET"), {{"c", 3}}},
        ProgramCase{"CalRunsTheBlockOnItsInstance",
                    Program("f : Inc; c : INT;", "LD 4\nST f.x\nCAL f\nLD f.y\nST c\nRET", kIncBlock), {{"c", 5}}},
        ProgramCase{"OperandsAreExpressions", Program("c : INT;", "LD Twice(3) + (2 * 4)\nST c\nRET", kTwice),
                    {{"c", 14}}},
        ProgramCase{"ABlockCalledByCalKeepsItsResultsApart",
                    Program("z : Zero; c : INT := 7;", "LD 1\nLD 1\nCAL z\nANDLD\nST c\nRET", kZeroBlock), {{"c", 1}}},
        // The instructions before one that does not run have run; those
        // after it do not.
        ProgramCase{"LdnEndsTheBody", Program("a : INT; b : BOOL; c : INT := 9;", "LD 5\nST a\nLDN b\nST c\nRET"),
                    {{"a", 5}, {"c", 9}}, {reNoIlInstruction}},
        ProgramCase{"XorEndsTheBody", Program("b : BOOL; c : INT := 9;", "LD 1\nXOR b\nST c\nRET"), {{"c", 9}},
                    {reNoIlInstruction}},
        ProgramCase{"AConditionalJumpEndsTheBody", Program("c : INT := 9;", "LD 1\nL: JMPC L\nST c\nRET"), {{"c", 9}},
                    {reNoIlInstruction}}),
    CaseName);

// Bodies the compiler does not write, on a program whose table holds the
// label L.
struct HandCase {
    const char* name;
    std::vector<std::string> lines;  // HandBody lines; "=" starts a line of tokens without a line marker
    bool terminate;                  // END_PROGRAM and 107 follow
    double c;
    std::vector<int32_t> errors;
};
std::ostream& operator<<(std::ostream& os, const HandCase& c) { return os << c.name; }

class InstructionListStreamTest : public ::testing::TestWithParam<HandCase> {};

TEST_P(InstructionListStreamTest, NeverLeavesTheStreamOrTheResults) {
    const HandCase& hand = GetParam();
    LoadedProject project(Program("a : INT := 1; c : INT := 9;", "LD a\nL: ST c\nRET"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    HandBody body(project);
    for (const std::string& line : hand.lines) {
        if (line.rfind("=", 0) == 0) body.Tokens(line.substr(1));
        else body.Statement(line);
    }
    if (hand.terminate) body.Install();
    else body.InstallRaw(body.Stream().Data());
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    const uint32_t top = instance->GetStack()->Top();
    instance->RunCycle();
    EXPECT_DOUBLE_EQ(Number(*instance, "p.c"), hand.c);
    EXPECT_EQ(project.errors.Codes(), hand.errors);
    EXPECT_EQ(instance->GetStack()->Top(), top);
    // What the stream holds whole is translated and the interpreter ends it
    // the same way; a cut stream is not run at all: it reports 77 each
    // cycle and changes nothing.
    LoadedProject interpreted(Program("a : INT := 1; c : INT := 9;", "LD a\nL: ST c\nRET"));
    ASSERT_TRUE(interpreted.Ok()) << interpreted.Failure();
    HandBody(interpreted).InstallRaw(project.Pou("p")->m_code);
    LoadedProject translated(Program("a : INT := 1; c : INT := 9;", "LD a\nL: ST c\nRET"));
    ASSERT_TRUE(translated.Ok()) << translated.Failure();
    HandBody(translated).InstallRaw(project.Pou("p")->m_code);
    const test::executor::SideBySideRun run = test::executor::RunSideBySide(interpreted, translated, "p", 2);
    EXPECT_EQ(run.refused, hand.terminate ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, InstructionListStreamTest,
    ::testing::Values(
        // L is defined only after the jump: its position is not recorded.
        HandCase{"AJumpToALabelNotYetPassedEndsTheBody", {"#97 L", "=L #13", "#90 a", "#91 c", "#99"}, true, 9,
                 {reNoIlInstruction}},
        HandCase{"AJumpToANameThatIsNoLabelEndsTheBody", {"#90 a", "#97 a", "#91 c", "#99"}, true, 9,
                 {reNoIlInstruction}},
        HandCase{"AndWithoutAResultTakesItAsFalse", {"#70 a", "#91 c", "#99"}, true, 0, {}},
        HandCase{"StWithoutAResultStoresFalse", {"#91 c", "#99"}, true, 0, {}},
        HandCase{"AndLdWithOneResultTakesTheOtherAsFalse", {"#90 a", "#88", "#91 c", "#99"}, true, 0, {}},
        HandCase{"OrLdWithOneResult", {"#90 a", "#89", "#91 c", "#99"}, true, 1, {}},
        HandCase{"ABodyWithoutReturnEndsAtItsEnd", {"#90 a", "#91 c"}, true, 1, {reNoIlInstruction}},
        HandCase{"ALabelWithoutItsColonEndsTheBody", {"=L #90 a", "#91 c", "#99"}, true, 9, {reNoIlInstruction}},
        HandCase{"AStreamCutInsideAnOperand", {"#90 a", "#91"}, false, 9, {reNoStatement}},
        HandCase{"AStreamCutAfterAJump", {"=L #13", "#90 a", "#97"}, false, 9, {reNoStatement}}),
    [](const ::testing::TestParamInfo<HandCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Single steps, on the test's thread: the step hook asks for the next step.

struct StepRecord {
    size_t results;
    double c;
};

TEST(InstructionListStepTest, EachStepRunsOneInstructionAndCallsTheStepHook) {
    LoadedProject project(Program("a : INT := 1; b : INT := 1; c : INT := 7;", "LD a\nLD b\nANDLD\nST c\nRET"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    CExecutor* executor = instance->GetExecutor();
    std::vector<StepRecord> steps;
    std::vector<int32_t> statesInHook;
    instance->SetStepHook([&](const std::string& name) {
        EXPECT_EQ(name, "p");
        statesInHook.push_back(executor->GetState());
        steps.push_back({executor->IlResultCount(), Number(*instance, "p.c")});
        executor->SetState(CExecutor::rsStep);
    });
    instance->Step();
    instance->RunCycleDebug();
    ASSERT_EQ(steps.size(), 5u);
    const size_t results[] = {1, 2, 1, 1, 1};  // LD, LD, ANDLD, ST, RET
    const double c[] = {7, 7, 7, 1, 1};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].results, results[i]) << "step " << i;
        EXPECT_DOUBLE_EQ(steps[i].c, c[i]) << "step " << i;
        EXPECT_EQ(statesInHook[i], CExecutor::rsHalt) << "step " << i;
    }
    EXPECT_EQ(executor->IlResultCount(), 0u);  // emptied when the body ends
}

// With a statement marker on every line, the step hook halts at each
// instruction's marker. A step the hook asks for while it runs there runs
// that instruction: the hook is called once at every instruction, never
// twice at one, on the interpreter and in the translated form alike.
TEST(InstructionListStepTest, AStepAskedForInTheHookAtAMarkerRunsItsInstruction) {
    const std::string text = Program("a : INT := 1; b : INT := 1; c : INT := 7;",
                                     "@EBP,6,1,2,0\tLD a\n@EBP,6,1,2,1\tLD b\n@EBP,6,1,2,2\tANDLD\n"
                                     "@EBP,6,1,2,3\tST c\n@EBP,6,1,2,4\tRET");
    for (const bool translate : {false, true}) {
        SCOPED_TRACE(translate ? "translated" : "interpreted");
        LoadedProject project(text);
        ASSERT_TRUE(project.Ok()) << project.Failure();
        auto instance = project.Instance("p");
        ASSERT_NE(instance, nullptr);
        CExecutor* executor = instance->GetExecutor();
        executor->SetTranslation(translate);
        std::vector<int32_t> lines;  // the marker's line at each call of the hook
        std::vector<size_t> results;
        instance->SetStepHook([&](const std::string&) {
            const std::optional<SourcePosition> at = executor->GetPosition();
            lines.push_back(at ? at->position : -1);
            results.push_back(executor->IlResultCount());
            executor->SetState(CExecutor::rsStep);
        });
        instance->Step();
        instance->RunCycleDebug();
        // The first step halts at LD a's marker before it runs; each step
        // after runs one instruction up to the next one's marker, the last
        // ends with the body.
        EXPECT_EQ(lines, (std::vector<int32_t>{0, 1, 2, 3, 4, 4}));
        EXPECT_EQ(results, (std::vector<size_t>{0, 1, 2, 1, 1, 1}));
        EXPECT_DOUBLE_EQ(Number(*instance, "p.c"), 1);
        if (translate) {
            const exec::CTranslatedBody* body = executor->TranslatedBodyOf(project.Pou("p"));
            ASSERT_NE(body, nullptr);
            EXPECT_TRUE(body->ok) << body->why;
        }
    }
}

// JMP always jumps, so the loop ends only at a stop; every LD adds a record,
// and beyond 256 the oldest goes while the current one is stored each time.
TEST(InstructionListStepTest, AJumpBackLoopsUntilAStopWithTheResultListBounded) {
    LoadedProject project(Program("n : INT;", "LD 0\nST n\nL: LD n + 1\nST n\nJMP L\nRET"));
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    CExecutor* executor = instance->GetExecutor();
    size_t steps = 0;
    size_t most = 0;
    size_t last = 0;
    instance->SetStepHook([&](const std::string&) {
        ++steps;
        last = executor->IlResultCount();
        most = std::max(most, last);
        executor->SetState(Number(*instance, "p.n") >= 300 ? CExecutor::rsStop : CExecutor::rsStep);
    });
    instance->Step();
    instance->RunCycleDebug();
    EXPECT_DOUBLE_EQ(Number(*instance, "p.n"), 300);
    EXPECT_EQ(steps, 2u + 3u * 299u + 2u);  // LD, ST, 299 loops of LD, ST, JMP, the last LD and ST
    EXPECT_EQ(most, CExecutor::kMaxIlResults);
    EXPECT_EQ(last, CExecutor::kMaxIlResults);
    EXPECT_EQ(executor->IlResultCount(), 0u);
    EXPECT_TRUE(project.errors.Codes().empty());
}

// A step asked for before a plain cycle: the interpreter and the translated
// form step through the same instructions, with the same results listed and
// the same values at every step, until the hook stops the loop.
TEST(InstructionListStepTest, StepsOfAPlainCycleAreTheSameInTheTranslatedForm) {
    const std::string text =
        Program("n : INT; m : INT;", "LD 0\nST n\nL: LD n + 1\nST n\nLD m\nOR 1\nST m\nJMP L\nRET");
    struct Step {
        size_t results;
        double n;
        double m;
        bool operator==(const Step&) const = default;
    };
    std::vector<Step> runs[2];
    for (const bool translate : {false, true}) {
        LoadedProject project(text);
        ASSERT_TRUE(project.Ok()) << project.Failure();
        auto instance = project.Instance("p");
        ASSERT_NE(instance, nullptr);
        CExecutor* executor = instance->GetExecutor();
        executor->SetTranslation(translate);
        std::vector<Step>& steps = runs[translate ? 1 : 0];
        instance->SetPreCycleHook([&](const std::string&) { executor->SetState(CExecutor::rsStep); });
        instance->SetStepHook([&](const std::string&) {
            EXPECT_EQ(executor->GetState(), CExecutor::rsHalt);
            steps.push_back({executor->IlResultCount(), Number(*instance, "p.n"), Number(*instance, "p.m")});
            executor->SetState(Number(*instance, "p.n") >= 100 ? CExecutor::rsStop : CExecutor::rsStep);
        });
        instance->RunCycle();
        const exec::CTranslatedBody* body = executor->TranslatedBodyOf(project.Pou("p"));
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->ok) << body->why;
        EXPECT_EQ(executor->IlResultCount(), 0u);
        EXPECT_TRUE(project.errors.Codes().empty());
    }
    // LD, ST, 99 loops of six instructions, the last LD and ST.
    ASSERT_EQ(runs[0].size(), 2u + 6u * 99u + 2u);
    EXPECT_EQ(runs[0].back().n, 100);
    EXPECT_EQ(runs[0].back().m, 1);
    EXPECT_TRUE(runs[0] == runs[1]);
}

// ---------------------------------------------------------------------------
// Halts that come from elsewhere, on threads of their own. Two programs: an
// ST program with a marker (POU ID 1) and an instruction list with a marker
// on every line (POU ID 2, lines 0 to 2).

const char* const kTwoPrograms =
    "PROGRAM halter\nVAR\n x : INT;\nEND_VAR\n@EBP,6,1,1,0\tx := x + 1;\nEND_PROGRAM\n"
    "PROGRAM counter\nVAR\n n : INT;\nEND_VAR\n@EBP,6,1,2,0\tLD n + 1\n@EBP,6,1,2,1\tST n\n@EBP,6,1,2,2\tRET\n"
    "END_PROGRAM\n";

// A breakpoint on the ST program's marker; the instruction list's markers
// are noted with whether the test had let the programs go on by then.
class MarkerWatch : public IBreakpointSource {
public:
    size_t CountMatches(const SourcePosition& position) const override {
        if (position.pouId == 1) return 1;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_passed.emplace_back(position.position, m_bReleased);
        m_changed.notify_all();
        return 0;
    }
    // Waits (bounded) until the instruction list has passed the marker of line.
    bool WaitPassed(int32_t line, int ms = 10000) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return HasPassed(line); });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
    }
    std::vector<std::pair<int32_t, bool>> Passed() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_passed;
    }

private:
    bool HasPassed(int32_t line) const {
        return std::any_of(m_passed.begin(), m_passed.end(), [&](const auto& p) { return p.first == line; });
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable std::vector<std::pair<int32_t, bool>> m_passed;
    bool m_bReleased = false;
};

class InstructionListHaltTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(project.Ok()) << project.Failure();
        halter = project.Instance("halter");
        counter = project.Instance("counter");
        ASSERT_NE(halter, nullptr);
        ASSERT_NE(counter, nullptr);
        halter->GetExecutor()->SetBreakpointSource(&watch);
        counter->GetExecutor()->SetBreakpointSource(&watch);
    }
    // A test that failed half-way still ends its threads.
    void TearDown() override {
        if (halter) halter->Stop();
        if (counter) counter->Stop();
        for (std::thread* t : {&halterThread, &counterThread})
            if (t->joinable()) t->join();
    }
    // Signals the first call of a hook.
    struct Signal {
        std::mutex mutex;
        std::condition_variable changed;
        bool set = false;
        void Raise() {
            std::lock_guard<std::mutex> lock(mutex);
            set = true;
            changed.notify_all();
        }
        bool Wait() {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(10), [&] { return set; });
        }
    };

    LoadedProject project{kTwoPrograms};
    MarkerWatch watch;
    std::unique_ptr<CProgramInstance> halter;
    std::unique_ptr<CProgramInstance> counter;
    std::thread halterThread;
    std::thread counterThread;
};

// The ST program halts at its breakpoint; the instruction list then stops
// before its next instruction and goes on only when the halt ends. (The
// test gives a body that would run on a little time to do so before it lets
// the programs go on; a body that waits passes at once.)
TEST_F(InstructionListHaltTest, ABreakpointInAnotherProgramHaltsTheBody) {
    Signal halted;
    halter->SetBreakpointHook([&](const std::string&) { halted.Raise(); });
    halter->Resume();
    counter->Resume();  // both run, as a debug start leaves them
    halterThread = std::thread([&] { halter->RunCycleDebug(); });
    ASSERT_TRUE(halted.Wait());
    counterThread = std::thread([&] { counter->RunCycleDebug(); });
    ASSERT_TRUE(watch.WaitPassed(0));
    EXPECT_FALSE(watch.WaitPassed(1, 50));
    watch.Release();
    halter->Resume();
    halterThread.join();
    counterThread.join();
    const std::vector<std::pair<int32_t, bool>> passed = {{0, false}, {1, true}, {2, true}};
    EXPECT_EQ(watch.Passed(), passed);
    EXPECT_DOUBLE_EQ(Number(*counter, "counter.n"), 1);
    EXPECT_DOUBLE_EQ(Number(*halter, "halter.x"), 1);
}

// A step that reaches the instruction list's first marker halts it there,
// in front of its first instruction; another program's resume does not let
// it go on, its own does.
TEST_F(InstructionListHaltTest, AHaltedBodyWaitsForItsOwnStateNotTheRunEvent) {
    Signal stepped;
    counter->SetStepHook([&](const std::string&) { stepped.Raise(); });
    counter->Step();
    counterThread = std::thread([&] { counter->RunCycleDebug(); });
    ASSERT_TRUE(stepped.Wait());
    halter->Resume();
    EXPECT_EQ(counter->GetState(), CExecutor::rsHalt);
    EXPECT_FALSE(watch.WaitPassed(1, 50));
    EXPECT_DOUBLE_EQ(Number(*counter, "counter.n"), 0);
    watch.Release();
    counter->Resume();
    counterThread.join();
    const std::vector<std::pair<int32_t, bool>> passed = {{0, false}, {1, true}, {2, true}};
    EXPECT_EQ(watch.Passed(), passed);
    EXPECT_DOUBLE_EQ(Number(*counter, "counter.n"), 1);
}

// A stop releases a body that waits on its own halt.
TEST_F(InstructionListHaltTest, AStopEndsAHaltedBody) {
    Signal stepped;
    counter->SetStepHook([&](const std::string&) { stepped.Raise(); });
    counter->Step();
    counterThread = std::thread([&] { counter->RunCycleDebug(); });
    ASSERT_TRUE(stepped.Wait());  // in front of LD
    counter->Stop();
    counterThread.join();
    EXPECT_DOUBLE_EQ(Number(*counter, "counter.n"), 0);
    const std::vector<std::pair<int32_t, bool>> passed = {{0, false}};
    EXPECT_EQ(watch.Passed(), passed);
    EXPECT_TRUE(project.errors.Codes().empty());
}

}  // namespace
}  // namespace plc
