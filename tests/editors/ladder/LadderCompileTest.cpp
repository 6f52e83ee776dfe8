// The text a ladder body generates is what the compiler and the runtime take:
// it compiles with a position block per coil rung, and its coils switch as a
// ladder's coils do.

#include <gtest/gtest.h>

#include "LadderFixture.h"
#include "compiler/StCompilerFixture.h"
#include "runtime/ExecutorFixture.h"
#include "support/Disassembler.h"
#include "tools/plcc/PlccDriver.h"

namespace plc::test {
namespace {

// Prepended to each compiled program so that blocks declared as T1 resolve. Its inputs and outputs
// must keep the names and types of the ports built in FillEveryKind.
const char* const kBlockType =
    "FUNCTION_BLOCK T1\nVAR_INPUT EN : BOOL; IN : BOOL; END_VAR\nVAR_OUTPUT ENO : BOOL; Q : BOOL; END_VAR\n"
    "ENO := EN; Q := EN AND IN;\nEND_FUNCTION_BLOCK\n";

// A body with every kind of element: contacts open and negated, groups in
// series and in parallel, a group in a group, a block, a comment, and the
// four kinds of coil.
void FillEveryKind(CLadderEditorDoc& doc) {
    // The order of the rungs matters: the position test expects coils at indexes 0, 2, 3, 4 and 5,
    // with the comment at 1.
    auto& rungs = doc.GetRungs();
    rungs.push_back(Coil("t001", Contact("c001", 1, 0, Contact("c002", 1, 1))));
    // The text contains the mark that closes a comment in structured text, so compilation fails if
    // the generator lets it end the comment early.
    rungs.push_back(Comment("every kind *) of element"));
    rungs.push_back(Coil("t002", Block("fb1", "T1", {MakePort("EN", "BOOL"), MakePort("IN", "BOOL", "c003")},
                                       {MakePort("ENO", "BOOL"), MakePort("Q", "BOOL", "q1")},
                                       SeriesGroup(Contact("c001", 2, 0, nullptr, Contact("c002", 2)), Chain({"c003"})))));
    rungs.push_back(Coil("t003", Chain({"c001"}), CCoil::Set));
    rungs.push_back(Coil("t004", Chain({"c002"}), CCoil::Reset));
    rungs.push_back(Coil("t005",
                         SeriesGroup(Contact("c001", 2, 0, nullptr,
                                             ParallelGroup(Chain({"c002"}, SeriesGroup(Contact("c003", 2, 0, nullptr, Contact("q1", 2))))))),
                         CCoil::Negated));
}

// Lists by hand each variable and block that FillEveryKind names, so a new name there needs a line
// here. The temporaries come from the document itself, which must therefore be filled before this
// call.
std::string Declarations(const CLadderEditorDoc& doc) {
    return "VAR\n\tc001 : BOOL;\n\tc002 : BOOL;\n\tc003 : BOOL;\n\tq1 : BOOL;\n\tt001 : BOOL;\n\tt002 : BOOL;\n"
           "\tt003 : BOOL;\n\tt004 : BOOL;\n\tt005 : BOOL;\n\tfb1 : T1;\n" +
           doc.GetTempDeclarations() + "END_VAR\n";
}

class LadderCompileTest : public StCompilerFixture {};

TEST_F(LadderCompileTest, EveryKindCompilesWithAPositionPerCoilRung) {
    CLadderEditorDoc doc;
    // The two numbers reappear in the expected positions in reverse order, as 12 and then 6.
    doc.SetNodeInfo(6, 12);
    FillEveryKind(doc);
    std::string body = Declarations(doc) + doc.GetDebugSourceText();
    // Stops the test on failure, since there would be no code for p to disassemble, and prints the
    // messages with the generated text.
    ASSERT_NE(compiler->CompileProgram(kBlockType + WrapProgramText("p", body), false), nullptr) << sink.Tab(1) << body;
    std::vector<SourcePosition> positions;
    for (const StreamItem& item : Disassemble(Code("p")))
        if (item.kind == WordKind::Position) positions.push_back(item.position);
    std::vector<SourcePosition> expected;
    // The comment rung yields no position but still takes up an index, so 2 follows 0. For the
    // third rung the entry is {1, 2, 12, 6}. The comparison is ordered and exact, so a stray or
    // repeated position fails too.
    for (int rung : {0, 2, 3, 4, 5}) expected.push_back(SourcePosition{1, rung, 12, 6});
    EXPECT_EQ(positions, expected);
}

TEST_F(LadderCompileTest, RandomlyEditedBodiesCompile) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // Each seed compiles the same names T1 and p again, so it starts from a fresh compiler
        // state.
        Restart();
        // The generator is seeded with the loop number, so the seed printed on failure is enough
        // to repeat the same edits.
        std::mt19937 rng(seed);
        CLadderEditorDoc doc;
        doc.SetNodeInfo(6, 3);
        doc.GetRungs().push_back(Coil("t1", Chain({"a"})));
        doc.GetRungs().push_back(Coil("t2"));
        RandomLadderEdits(doc, rng, 30);
        std::string vars = "VAR\n";
        // Declarations are gathered only after the edits, because the edits decide which elements
        // exist. One line is written per element, with no check for repeated names.
        for (int32_t type : {CLadderNode::TypeContact, CLadderNode::TypeCoil})
            for (CLadderNode* n : ElementsOf(doc, type)) vars += "\t" + n->GetName() + " : BOOL;\n";
        // Blocks are all declared as T1, so those the edits insert must fit that type's ports.
        for (CLadderNode* n : ElementsOf(doc, CLadderNode::TypeBlock)) vars += "\t" + n->GetName() + " : T1;\n";
        vars += doc.GetTempDeclarations() + "END_VAR\n";
        std::string body = vars + doc.GetDebugSourceText();
        ASSERT_NE(compiler->CompileProgram(kBlockType + WrapProgramText("p", body), false), nullptr)
            << "seed " << seed << "\n" << sink.Tab(1) << body;
    }
}

// Runs the generated text for four cycles on one instance, so set and reset coils must carry their
// values from one cycle to the next.
TEST(LadderRunTest, CoilsSwitchAsTheirKindSays) {
    // Inputs by cycle n: s sets, r resets, x drives the plain and negated coils.
    CLadderEditorDoc doc;
    auto& rungs = doc.GetRungs();
    rungs.push_back(Coil("tS", Chain({"s"}), CCoil::Set));
    rungs.push_back(Coil("tR", Chain({"r"}), CCoil::Reset));
    rungs.push_back(Coil("tP", Chain({"x"}), CCoil::Plain));
    rungs.push_back(Coil("tN", Chain({"x"}), CCoil::Negated));
    // Without contacts a coil counts as powered: on must be 1 and off must be cleared from the
    // first cycle.
    rungs.push_back(Coil("on"));
    rungs.push_back(Coil("off", nullptr, CCoil::Reset));
    // tR and off start as TRUE because a reset would otherwise leave no visible change. The input
    // assignments precede the ladder text, so the rungs see them in the same cycle: with n
    // starting at 0, the first cycle has n = 1, x true, s and r false.
    std::string text = executor::Program(
        "n : INT; s : BOOL; r : BOOL; x : BOOL; tS : BOOL; tR : BOOL := TRUE; tP : BOOL; tN : BOOL; "
        "on : BOOL; off : BOOL := TRUE;",
        "n := n + 1; s := n = 2; r := n = 3; x := (n = 1) OR (n = 3);\n" + doc.GetSourceText());
    executor::LoadedProject project(text);
    ASSERT_TRUE(project.Ok()) << project.Failure();
    auto instance = project.Instance("p");
    ASSERT_NE(instance, nullptr);
    // Each row holds the values after one cycle. In cycle 2 only s is true, so tS becomes 1, tR
    // keeps its initial 1, tP drops to 0 and tN rises to 1.
    struct Row {
        double tS, tR, tP, tN;
    } rows[] = {
        {0, 1, 1, 0},  // nothing set or reset yet
        {1, 1, 0, 1},  // set
        {1, 0, 1, 0},  // set holds, reset clears
        {1, 0, 0, 1},  // reset never sets
    };
    // The index starts at 0, while the messages add 1 to match n in the program.
    for (size_t cycle = 0; cycle < std::size(rows); ++cycle) {
        instance->RunCycle();
        EXPECT_EQ(executor::Number(*instance, "p.tS"), rows[cycle].tS) << "cycle " << cycle + 1;
        EXPECT_EQ(executor::Number(*instance, "p.tR"), rows[cycle].tR) << "cycle " << cycle + 1;
        EXPECT_EQ(executor::Number(*instance, "p.tP"), rows[cycle].tP) << "cycle " << cycle + 1;
        EXPECT_EQ(executor::Number(*instance, "p.tN"), rows[cycle].tN) << "cycle " << cycle + 1;
        EXPECT_EQ(executor::Number(*instance, "p.on"), 1) << "cycle " << cycle + 1;
        EXPECT_EQ(executor::Number(*instance, "p.off"), 0) << "cycle " << cycle + 1;
    }
    EXPECT_TRUE(project.errors.Codes().empty());
}

}  // namespace
}  // namespace plc::test
