/*
 * Builds small function block diagrams in memory, turns them into structured text and compares the
 * result with the exact expected string, CRLF line ends included. Most tests go through the whole
 * generation; the ordering tests call its steps themselves, in the order CollectElements,
 * OrderElements, SortTrailingOutputs, SortBlocksByDataFlow. The generated text starts with a VAR
 * section that declares temporaries, followed by the statements. Generation also writes temporary
 * names into the blocks, so a diagram carries state from one run to the next. With marker keys
 * given, a statement for an output variable, a block input or a block call gets a debug marker in
 * front.
 */
#include "editors/fbd/FBDStructuredText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>

#include "DiagramBuilder.h"

using namespace plc;

namespace {

using fbdtest::DiagramBuilder;

// A null markers pointer gives the plain text. The returned string already contains the VAR
// section, so varText is dropped here. The builder is const, yet generation still changes the
// blocks behind its pointers: a test can read GetTempName afterwards.
std::string Text(const DiagramBuilder& d, const FBDMarkerKeys* markers = nullptr) {
    std::string varText;
    return GenerateStructuredText(d.elements, markers, varText);
}

// The expected prefix of a marked statement, for example "@EBP,6,1,4,7\t" for id 7. The 6 and the
// 4 repeat kKeys, so both have to change together.
std::string Marker(int id) { return "@EBP,6,1,4," + std::to_string(id) + "\t"; }

// The first key becomes the number after "@EBP", the second the one before the debug id.
const FBDMarkerKeys kKeys{6, 4};

// The VAR section is written even with nothing to declare, and marker keys add nothing when there
// is no statement to mark.
TEST(FBDStructuredTextTest, EmptyDiagramIsAnEmptyVarSection) {
    DiagramBuilder d;
    EXPECT_EQ(Text(d), "VAR\r\nEND_VAR\r\n");
    EXPECT_EQ(Text(d, &kKeys), "VAR\r\nEND_VAR\r\n");
}

// The open IN2 still takes its place between two commas. Dropping it would make c the second
// argument instead of the third.
TEST(FBDStructuredTextTest, UnconnectedInputLeavesAnEmptyArgument) {
    DiagramBuilder d;
    CFBDVar* a = d.Input("a");
    CFBDVar* c = d.Input("c");
    CFBDBlock* f = d.Function("F", {{"IN1", "INT"}, {"IN2", "INT"}, {"IN3", "INT"}}, "INT", 50, 0);
    CFBDVar* q = d.Output("q");
    d.Connect(a, 1, f, 1);
    d.Connect(c, 1, f, 3);
    d.Connect(f, 1, q, 1);
    EXPECT_EQ(Text(d), "VAR\r\nEND_VAR\r\nq := F(a,,c);\r\n");
    // The id comes from q, the variable assigned to, because F has no statement of its own: its
    // call is the right-hand side.
    EXPECT_EQ(Text(d, &kKeys), "VAR\r\nEND_VAR\r\n" + Marker(q->GetDebugId()) + "q := F(a,,c);\r\n");
}

// A function's result that another function reads goes through a temporary of the producer's
// output type, here DINT. F2 drives a variable, so its call is written straight into q's
// assignment and needs no temporary.
TEST(FBDStructuredTextTest, FunctionFeedingAFunctionGetsATemporary) {
    DiagramBuilder d;
    CFBDVar* a = d.Input("a");
    CFBDBlock* f1 = d.Function("F1", {{"IN", "INT"}}, "DINT", 50, 0);
    CFBDBlock* f2 = d.Function("F2", {{"IN", "DINT"}}, "INT", 150, 0);
    CFBDVar* q = d.Output("q");
    d.Connect(a, 1, f1, 1);
    d.Connect(f1, 1, f2, 1);
    d.Connect(f2, 1, q, 1);
    const std::string expected =
        "VAR\r\nQV_RESERVE_TEMP_VARIABLE_1 : DINT;\r\nEND_VAR\r\n"
        "QV_RESERVE_TEMP_VARIABLE_1 := F1(a);\r\n"
        "q := F2(QV_RESERVE_TEMP_VARIABLE_1);\r\n";
    EXPECT_EQ(Text(d), expected);
    // Functions never carry a marker.
    EXPECT_EQ(Text(d, &kKeys),
              "VAR\r\nQV_RESERVE_TEMP_VARIABLE_1 : DINT;\r\nEND_VAR\r\n"
              "QV_RESERVE_TEMP_VARIABLE_1 := F1(a);\r\n" +
                  Marker(q->GetDebugId()) + "q := F2(QV_RESERVE_TEMP_VARIABLE_1);\r\n");
    EXPECT_EQ(f1->GetTempName(), "QV_RESERVE_TEMP_VARIABLE_1");
    // An empty name is how a block without a temporary is told apart.
    EXPECT_EQ(f2->GetTempName(), "");
}

TEST(FBDStructuredTextTest, TemporaryFoundWhenTheSourcePinNamesAnotherSink) {
    // F1's output pin names the function block as its first sink; the
    // function F2 it also feeds still makes F1 a temporary.
    DiagramBuilder d;
    CFBDBlock* f1 = d.Function("F1", {}, "INT", 0, 0);
    CFBDBlock* fb = d.FunctionBlock("FB", "I1", {{"X", "INT"}}, {}, 100, 0);
    CFBDBlock* f2 = d.Function("F2", {{"IN", "INT"}}, "INT", 200, 0);
    CFBDVar* q = d.Output("q");
    d.Connect(f1, 1, fb, 1);
    d.Connect(f1, 1, f2, 1);
    d.Connect(f2, 1, q, 1);
    // The test depends on which sink the output pin names. If Connect ended up naming F2 instead,
    // the text could still match without the intended case being exercised, so the test stops
    // here.
    ASSERT_EQ(f1->GetOutputPin(1)->pFar, fb);
    // F1 is written out twice: in its temporary and inside the input line.
    EXPECT_EQ(Text(d, &kKeys),
              "VAR\r\nQV_RESERVE_TEMP_VARIABLE_1 : INT;\r\nEND_VAR\r\n"
              "QV_RESERVE_TEMP_VARIABLE_1 := F1();\r\n" +
                  Marker(fb->GetInputPin(1)->debugId) + "I1.X := F1();\r\n" + Marker(fb->GetDebugId()) +
                  "I1();\r\n" + Marker(q->GetDebugId()) + "q := F2(QV_RESERVE_TEMP_VARIABLE_1);\r\n");
}

// Each run begins at 1 again, even though the blocks still hold the names of the run before. A
// counter that carried on would declare numbers 3 and 4 the second time.
TEST(FBDStructuredTextTest, TemporariesAreNumberedAgainEachGeneration) {
    DiagramBuilder d;
    CFBDBlock* f1 = d.Function("F1", {}, "INT", 0, 0);
    // With x + y of 10 against F1's 0, F2 comes second and therefore gets temporary number 2.
    CFBDBlock* f2 = d.Function("F2", {}, "INT", 0, 10);
    CFBDBlock* f3 = d.Function("F3", {{"A", "INT"}, {"B", "INT"}}, "INT", 100, 0);
    CFBDVar* q = d.Output("q");
    d.Connect(f1, 1, f3, 1);
    d.Connect(f2, 1, f3, 2);
    d.Connect(f3, 1, q, 1);
    const std::string expected =
        "VAR\r\nQV_RESERVE_TEMP_VARIABLE_1 : INT;\r\nQV_RESERVE_TEMP_VARIABLE_2 : INT;\r\nEND_VAR\r\n"
        "QV_RESERVE_TEMP_VARIABLE_1 := F1();\r\n"
        "QV_RESERVE_TEMP_VARIABLE_2 := F2();\r\n"
        "q := F3(QV_RESERVE_TEMP_VARIABLE_1,QV_RESERVE_TEMP_VARIABLE_2);\r\n";
    EXPECT_EQ(Text(d), expected);
    EXPECT_EQ(Text(d), expected);
}

// F1 feeds a variable and no function, so a name already stored in it must not count as a need for
// a temporary. Otherwise number 9 would be declared and assigned although no statement reads it.
TEST(FBDStructuredTextTest, StaleTemporaryIsNeitherDeclaredNorAssigned) {
    DiagramBuilder d;
    CFBDBlock* f1 = d.Function("F1", {}, "INT", 0, 0);
    CFBDVar* q = d.Output("q");
    d.Connect(f1, 1, q, 1);
    f1->SetTempName("QV_RESERVE_TEMP_VARIABLE_9");  // left from an earlier generation
    EXPECT_EQ(Text(d), "VAR\r\nEND_VAR\r\nq := F1();\r\n");
}

// A function block takes one assignment per connected input, then the call, and the output is read
// after that. Reading T1.Q before T1() would give the value of the previous call. The open PT
// yields no line.
TEST(FBDStructuredTextTest, BlockLinesComeBeforeTheOutputItDrives) {
    DiagramBuilder d;
    CFBDVar* in = d.Input("start", 0, 100);
    CFBDBlock* ton = d.FunctionBlock("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}, {"ET", "TIME"}},
                                     100, 100);
    CFBDVar* q = d.Output("lamp", 300, 100);
    d.Connect(in, 1, ton, 1);
    d.Connect(ton, 1, q, 1);
    EXPECT_EQ(Text(d), "VAR\r\nEND_VAR\r\nT1.IN := start;\r\nT1();\r\nlamp := T1.Q;\r\n");
    // Three different ids appear: the input pin's for its assignment, the block's for the call and
    // the variable's for the output.
    EXPECT_EQ(Text(d, &kKeys), "VAR\r\nEND_VAR\r\n" + Marker(ton->GetInputPin(1)->debugId) + "T1.IN := start;\r\n" +
                                   Marker(ton->GetDebugId()) + "T1();\r\n" + Marker(q->GetDebugId()) +
                                   "lamp := T1.Q;\r\n");
}

// The call does not depend on connections: C1 runs although nothing feeds it and nothing reads Q.
TEST(FBDStructuredTextTest, FunctionBlockWithoutConnectedInputsIsOnlyCalled) {
    DiagramBuilder d;
    d.FunctionBlock("CTU", "C1", {{"CU", "BOOL"}, {"R", "BOOL"}}, {{"Q", "BOOL"}}, 0, 0);
    EXPECT_EQ(Text(d), "VAR\r\nEND_VAR\r\nC1();\r\n");
}

TEST(FBDStructuredTextTest, UnconnectedVariablesLinesAndInputsYieldNothing) {
    DiagramBuilder d;
    d.Var("idle", kFBDVarUnconnected, 0, 0);
    d.Input("a");
    d.elements.push_back(std::make_unique<CFBDLine>(FBDPoint{0, 0}, FBDPoint{10, 0}));
    CFBDVar* q = d.Output("q");
    // Index 2 is the line, since idle and a take 0 and 1. The pointer is not null, so a test for
    // null alone would not be enough to skip q.
    q->GetPin().pFar = d.elements[2].get();  // a source of another kind: no line
    EXPECT_EQ(Text(d), "VAR\r\nEND_VAR\r\n");
}

// A source is used when it is a variable or a block output that exists; a set pointer does not
// suffice. As an argument a bad source leaves its place empty, so F keeps its comma, while r loses
// its whole statement.
TEST(FBDStructuredTextTest, SourcesThatCannotBeNamedAreNoSources) {
    DiagramBuilder d;
    CFBDBlock* fb = d.FunctionBlock("FB", "I1", {{"X", "INT"}}, {{"Q", "INT"}}, 0, 0);
    CFBDBlock* f = d.Function("F", {{"A", "INT"}, {"B", "INT"}}, "INT", 100, 0);
    CFBDVar* q = d.Output("q");
    CFBDVar* r = d.Output("r", 0, 50);
    d.Connect(fb, 1, f, 1);
    d.Connect(f, 1, q, 1);
    d.Connect(fb, 1, r, 1);
    // Both changes come after Connect and touch the pin number alone; the far object is still FB.
    // Pins count from 1, so 0 is outside the range as well.
    f->GetInputPin(1)->farNumber = 2;   // beyond FB's one output
    r->GetPin().farNumber = 0;
    EXPECT_EQ(Text(d), "VAR\r\nEND_VAR\r\nI1();\r\nq := F(,);\r\n");
}

// The y values 30, 10, 20 and 5 were given to q1 to q4, so neither creation order nor its reverse
// gives the expected q4, q2, q3, q1.
TEST(FBDStructuredTextTest, TrailingOutputsAreSortedByY) {
    DiagramBuilder d;
    CFBDVar* a = d.Input("a");
    CFBDVar* q1 = d.Output("q1", 0, 30);
    CFBDVar* q2 = d.Output("q2", 0, 10);
    CFBDVar* q3 = d.Output("q3", 0, 20);
    CFBDVar* q4 = d.Output("q4", 0, 5);
    // The link is set on the output variable's side alone, which is where generation looks for the
    // source of an assignment.
    for (CFBDVar* q : {q1, q2, q3, q4}) q->GetPin().pFar = a;
    EXPECT_EQ(Text(d), "VAR\r\nEND_VAR\r\nq4 := a;\r\nq2 := a;\r\nq3 := a;\r\nq1 := a;\r\n");
}

// Before any sorting by position, input variables stand first in element order, then the blocks
// and then the output variables, these two groups with the newest first. The elements are created
// interleaved, so the grouping has to come from their kinds.
TEST(FBDStructuredTextTest, OrderElementsPlacesInputsBlocksOutputs) {
    DiagramBuilder d;
    CFBDVar* q1 = d.Output("q1");
    CFBDBlock* b1 = d.FunctionBlock("FB", "I1", {}, {}, 0, 0);
    CFBDVar* a1 = d.Input("a1");
    CFBDVar* q2 = d.Output("q2");
    CFBDBlock* b2 = d.FunctionBlock("FB", "I2", {}, {}, 0, 0);
    CFBDVar* a2 = d.Input("a2");
    const FBDOrderedList list = OrderElements(CollectElements(d.elements));
    EXPECT_EQ(list, (FBDOrderedList{a1, a2, b2, b1, q2, q1}));
}

TEST(FBDStructuredTextTest, ConsumerFedByTwoProducersFollowsBoth) {
    // By x + y, C would come first; its first producer is moved before it and
    // C examined again at its new place, so it also ends after B.
    DiagramBuilder d;
    // The x + y sums are 0 for C, 200 for A and 300 for B. Stopping after the first move would
    // give A, C, B, and C1.Y would read B1.Q before B1 is called.
    CFBDBlock* c = d.FunctionBlock("FC", "C1", {{"X", "INT"}, {"Y", "INT"}}, {}, 0, 0);
    CFBDBlock* a = d.FunctionBlock("FA", "A1", {}, {{"Q", "INT"}}, 200, 0);
    CFBDBlock* b = d.FunctionBlock("FB", "B1", {}, {{"Q", "INT"}}, 300, 0);
    d.Connect(a, 1, c, 1);
    d.Connect(b, 1, c, 2);
    EXPECT_EQ(Text(d), "VAR\r\nEND_VAR\r\nA1();\r\nB1();\r\nC1.X := A1.Q;\r\nC1.Y := B1.Q;\r\nC1();\r\n");
}

// No order can put both blocks of a loop after their producers, so moving them would go on without
// end. The position order stays, and the block in front reads the other's output from before that
// block's call.
TEST(FBDStructuredTextTest, CycleKeepsTheXPlusYOrder) {
    DiagramBuilder d;
    CFBDBlock* p = d.FunctionBlock("FP", "P1", {{"IN", "INT"}}, {{"Q", "INT"}}, 0, 0);
    CFBDBlock* q = d.FunctionBlock("FQ", "Q1", {{"IN", "INT"}}, {{"Q", "INT"}}, 100, 0);
    d.Connect(q, 1, p, 1);
    d.Connect(p, 1, q, 1);
    EXPECT_TRUE(FindCycle(*p));
    EXPECT_EQ(Text(d), "VAR\r\nEND_VAR\r\nP1.IN := Q1.Q;\r\nP1();\r\nQ1.IN := P1.Q;\r\nQ1();\r\n");
    // Moved the other way round, the sort puts Q1 first and the cycle keeps it there.
    p->SetPosition(200, 0);
    // P now has the sum 200 against Q's 100. The same loop comes out reversed, so position decides
    // the order and not creation order.
    EXPECT_EQ(Text(d), "VAR\r\nEND_VAR\r\nQ1.IN := P1.Q;\r\nQ1();\r\nP1.IN := Q1.Q;\r\nP1();\r\n");
}

TEST(FBDStructuredTextTest, CycleUpstreamKeepsTheConsumerInPlace) {
    // R is fed by S, and S sits in a cycle with T: R keeps its x + y place.
    DiagramBuilder d;
    CFBDBlock* r = d.FunctionBlock("FR", "R1", {{"IN", "INT"}}, {}, 0, 0);
    CFBDBlock* s = d.FunctionBlock("FS", "S1", {{"IN", "INT"}}, {{"Q", "INT"}}, 100, 0);
    CFBDBlock* t = d.FunctionBlock("FT", "T1", {{"IN", "INT"}}, {{"Q", "INT"}}, 200, 0);
    d.Connect(s, 1, r, 1);
    d.Connect(t, 1, s, 1);
    d.Connect(s, 1, t, 1);
    // R is on no loop itself, since nothing reads it. The search goes upstream from R and reports
    // the loop between S and T.
    EXPECT_TRUE(FindCycle(*r));
    // A block with no connections, in a diagram of its own, gives the opposite answer.
    DiagramBuilder other;
    EXPECT_FALSE(FindCycle(*other.FunctionBlock("FU", "U1", {}, {}, 0, 0)));
    FBDOrderedList list = OrderElements(CollectElements(d.elements));
    SortTrailingOutputs(list);
    SortBlocksByDataFlow(list);
    // The diagram has no variables, so the blocks start at index 0. R's sum of 0 puts it first,
    // and it stays there although its producer S comes later.
    EXPECT_EQ(list[0], r);
}

TEST(FBDStructuredTextTest, ChainOfThirtyDoublyFedBlocksFinishes) {
    // Each block has both inputs from the one before: a path-only walk would
    // take 2^31 steps. Placed so that x + y reverses the chain.
    DiagramBuilder d;
    std::vector<CFBDBlock*> chain;
    for (int k = 0; k < 30; ++k) {
        // x runs from 1000 for the first block down to 420 for the last, so sorting by position
        // alone would put the final consumer in front.
        chain.push_back(d.Function("ADD", {{"IN1", "INT"}, {"IN2", "INT"}}, "INT", 1000 - 20 * k, 0));
        if (k > 0) {
            d.Connect(chain[k - 1], 1, chain[k], 1);
            d.Connect(chain[k - 1], 1, chain[k], 2);
        }
    }
    CFBDVar* q = d.Output("q");
    d.Connect(chain.back(), 1, q, 1);
    // Starting at the last block makes the search cover the whole chain upstream. It has to
    // recognise blocks it has already been through to finish in reasonable time.
    EXPECT_FALSE(FindCycle(*chain.back()));
    FBDOrderedList list = OrderElements(CollectElements(d.elements));
    SortBlocksByDataFlow(list);
    // Without input variables the chain occupies the indexes 0 to 29, and q follows it.
    for (int k = 0; k < 30; ++k) EXPECT_EQ(list[static_cast<size_t>(k)], chain[static_cast<size_t>(k)]) << k;
    // Thirty blocks need 29 temporaries: the last one drives q and is written into its assignment.
    // Numbers start at 1, so chain[28] holds number 29 and reads number 28 on both inputs.
    const std::string text = Text(d);
    EXPECT_NE(text.find("QV_RESERVE_TEMP_VARIABLE_29 := ADD(QV_RESERVE_TEMP_VARIABLE_28,"
                        "QV_RESERVE_TEMP_VARIABLE_28);\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("q := ADD(QV_RESERVE_TEMP_VARIABLE_29,QV_RESERVE_TEMP_VARIABLE_29);\r\n"),
              std::string::npos);
}

TEST(FBDStructuredTextTest, RandomAcyclicDiagramsPutProducersFirstAndRepeat) {
    // A fixed seed makes a failure repeatable, and the round number printed with it identifies the
    // diagram.
    std::mt19937 random(20261219);
    int wrongCount = 0;
    for (int round = 0; round < 2000; ++round) {
        DiagramBuilder d;
        const int blocks = 2 + static_cast<int>(random() % 12);
        std::vector<CFBDBlock*> created;
        std::vector<CFBDVar*> inputs{d.Input("a", 0, 0), d.Input("b", 0, 40)};
        for (int i = 0; i < blocks; ++i) {
            const int x = static_cast<int>(random() % 600);
            const int y = static_cast<int>(random() % 600);
            const std::string n = std::to_string(i);
            CFBDBlock* block = random() % 2 ? d.FunctionBlock("FB", "I" + n, {{"X", "INT"}, {"Y", "INT"}, {"Z", "INT"}},
                                                              {{"Q", "INT"}, {"R", "INT"}}, x, y)
                                            : d.Function("F", {{"X", "INT"}, {"Y", "INT"}}, "INT", x, y);
            // Each input from an earlier block, a variable or nothing: acyclic.
            for (int pin = 1; pin <= block->GetInputCount(); ++pin) {
                // On 0 a pin stays open. The first block has no earlier one to read, so 1 gives it
                // a variable and 2 or 3 nothing; for later blocks 1, 2 and 3 pick an earlier
                // block.
                const unsigned choice = random() % 4;
                if (choice == 0 || created.empty()) {
                    if (choice == 1) d.Connect(inputs[random() % 2], 1, block, pin);
                    continue;
                }
                CFBDBlock* source = created[random() % created.size()];
                // Pins count from 1. A function has one output, so the remainder is 0 and the pin
                // is 1; a function block gets 1 or 2.
                d.Connect(source, 1 + static_cast<int>(random() % static_cast<unsigned>(source->GetOutputCount())),
                          block, pin);
            }
            // Added after its own inputs are wired, so a block can't become its own source and the
            // diagram stays free of loops.
            created.push_back(block);
        }
        // The element order is shuffled so the creation order tells nothing.
        std::shuffle(d.elements.begin(), d.elements.end(), random);
        FBDOrderedList list = OrderElements(CollectElements(d.elements));
        SortTrailingOutputs(list);
        SortBlocksByDataFlow(list);
        // Positions in the sorted list, so that every block-to-block connection can be checked for
        // a producer that stands after its consumer.
        std::unordered_map<const CFBDObject*, size_t> at;
        for (size_t i = 0; i < list.size(); ++i) at[list[i]] = i;
        bool wrong = false;
        for (const CFBDObject* object : list)
            if (const CFBDBlock* block = AsBlock(object))
                for (int pin = 1; pin <= block->GetInputCount(); ++pin)
                    if (const CFBDBlock* source = AsBlock(block->GetInputPin(pin)->pFar))
                        wrong = wrong || at[source] > at[block];
        // Counts rounds with at least one misplaced producer, not the misplaced pairs.
        wrongCount += wrong ? 1 : 0;
        // Whichever call runs second starts with the temporary names the other left in the blocks,
        // and must still give the same text.
        EXPECT_EQ(Text(d, &kKeys), Text(d, &kKeys)) << round;
    }
    EXPECT_EQ(wrongCount, 0);
}

TEST(FBDStructuredTextTest, FormatCallAndMarker) {
    DiagramBuilder d;
    CFBDBlock* fb = d.FunctionBlock("FB", "I1", {{"X", "INT"}}, {{"Q", "INT"}}, 0, 0);
    CFBDBlock* f = d.Function("SEL", {{"G", "BOOL"}, {"IN0", "INT"}, {"IN1", "INT"}}, "INT", 0, 0);
    d.Connect(fb, 1, f, 3);
    // The two open inputs keep their commas, and the third names its source as instance and output
    // pin.
    EXPECT_EQ(FormatCall(*f), "SEL(,,I1.Q);");
    // FormatCall writes function calls; for a function block it returns an empty string.
    EXPECT_EQ(FormatCall(*fb), "");
    EXPECT_EQ(FormatDebugMarker({6, 12}, 70000), "@EBP,6,1,12,70000\t");
    std::string varText;
    AddVarDeclaration(varText, "T", "REAL");
    // The declaration is added to the caller's string and ends with CRLF, ready for the next one.
    EXPECT_EQ(varText, "T : REAL;\r\n");
}

}  // namespace
