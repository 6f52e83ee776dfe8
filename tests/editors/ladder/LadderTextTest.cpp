/*
 * Checks how a ladder document becomes structured text. GetSourceText takes the rungs in order:
 * groups become assignments to TEMP variables, blocks become port assignments around a call, and
 * the coil line closes the rung. GetTempDeclarations and RegisterTempVars declare those
 * temporaries as BOOL. GetDebugSourceText gives the same lines with a marker before the coil
 * lines, placed by MarkCoilLines. Unknown relations leave the expression empty and are reported
 * through the message sink.
 */
#include <gtest/gtest.h>

#include <functional>

#include <fstream>

#include "LadderFixture.h"
#include "support/FakeEditorServices.h"
#include "support/TempFolder.h"

namespace plc::test {
namespace {

class LadderTextTest : public ::testing::Test {
protected:
    void Add(NodePtr rung) { doc.GetRungs().push_back(std::move(rung)); }
    CLadderEditorDoc doc;
    RecordingMessages messages;
};

TEST_F(LadderTextTest, RungsGiveTheirLines) {
    // Coil kinds are 0 plain, 1 negated, 2 set and 3 reset. A coil without logic counts as fed by
    // TRUE, which makes a set coil TRUE and a reset coil FALSE. A closing sign inside a comment's
    // text is split by a space, or the words after it would be read as program code.
    struct Case {
        const char* what;
        std::function<NodePtr()> rung;
        std::string text;
    } cases[] = {
        {"series with a negated contact", [] { return Coil("t001", Contact("c001", 1, 0, Contact("c002", 1, 1))); },
         "t001 := c001 AND (NOT c002);\r\n"},
        {"group then a contact",
         [] { return Coil("t001", SeriesGroup(Contact("c001", 2, 0, nullptr, Contact("c002", 2)), Chain({"c003"}))); },
         "TEMP1 := c001 OR c002;\r\nt001 := TEMP1 AND c003;\r\n"},
        {"group inside a group",
         [] {
             // The outer group takes TEMP1 and the groups inside it TEMP2 and TEMP3, but the
             // innermost line is written first, so a temporary is assigned before another line
             // reads it.
             return Coil("t001", SeriesGroup(Contact("a", 2, 0, nullptr,
                                                     ParallelGroup(Chain({"b"}, SeriesGroup(Contact("c", 2, 0, nullptr, Contact("d", 2)))))),
                                             nullptr));
         },
         "TEMP3 := c OR d;\r\nTEMP2 := b AND TEMP3;\r\nTEMP1 := a OR TEMP2;\r\nt001 := TEMP1;\r\n"},
        {"negated coil", [] { return Coil("t001", Chain({"c001"}), 1); }, "t001 := NOT (c001);\r\n"},
        {"plain coil without logic", [] { return Coil("t001", nullptr, 0); }, "t001 := TRUE;\r\n"},
        {"negated coil without logic", [] { return Coil("t001", nullptr, 1); }, "t001 := FALSE;\r\n"},
        {"set coil", [] { return Coil("t001", Chain({"c001"}), 2); }, "t001 := t001 OR (c001);\r\n"},
        {"reset coil", [] { return Coil("t001", Chain({"c001"}), 3); }, "t001 := t001 AND NOT (c001);\r\n"},
        {"set coil without logic", [] { return Coil("t001", nullptr, 2); }, "t001 := TRUE;\r\n"},
        {"reset coil without logic", [] { return Coil("t001", nullptr, 3); }, "t001 := FALSE;\r\n"},
        {"block",
         [] {
             // EN takes the logic in front of the block and ENO feeds the coil. Connected inputs
             // are set before the call and connected outputs copied after it; IN has no connection
             // and so gets no line.
             return Coil("t001", Block("fb1", "T1", {MakePort("EN", "BOOL"), MakePort("IN", "BOOL"), MakePort("PT", "TIME", "p1")},
                                       {MakePort("ENO", "BOOL"), MakePort("Q", "BOOL", "q1")}, Chain({"c001"})));
         },
         "fb1.EN := c001;\r\nfb1.PT := p1;\r\nfb1();\r\nq1 := fb1.Q;\r\nt001 := fb1.ENO;\r\n"},
        {"block without logic", [] { return Coil("t", Block("f", "T", {MakePort("EN", "BOOL")}, {MakePort("ENO", "BOOL")})); },
         "f.EN := TRUE;\r\nf();\r\nt := f.ENO;\r\n"},
        {"comment", [] { return Comment("hello"); }, "(* hello *)\r\n"},
        {"comment holding the closer", [] { return Comment("a *) t001 := TRUE; (* b*)"); },
         "(* a * ) t001 := TRUE; (* b* ) *)\r\n"},
    };
    for (const Case& c : cases) {
        // A new document for each case keeps the rungs of one case out of the text of the next.
        CLadderEditorDoc d;
        d.GetRungs().push_back(c.rung());
        EXPECT_EQ(d.GetSourceText(), c.text) << c.what;
    }
    EXPECT_TRUE(messages.shown.empty());
}

// Numbering starts again at TEMP1 in the second rung, which works because a rung assigns its
// temporaries before reading them. The declarations hold each name once: the first rung needs one
// and the second three, which makes three in all, not four.
TEST_F(LadderTextTest, TemporariesAreSharedAcrossRungsAndDeclaredOnce) {
    Add(Coil("t001", SeriesGroup(Contact("c001", 2, 0, nullptr, Contact("c002", 2)), Chain({"c003"}))));
    Add(Coil("t002", SeriesGroup(Contact("a", 2, 0, nullptr, ParallelGroup(Chain({"b"}, SeriesGroup(Contact("c", 2, 0, nullptr, Contact("d", 2)))))))));
    EXPECT_EQ(doc.GetSourceText(),
              "TEMP1 := c001 OR c002;\r\nt001 := TEMP1 AND c003;\r\n"
              "TEMP3 := c OR d;\r\nTEMP2 := b AND TEMP3;\r\nTEMP1 := a OR TEMP2;\r\nt002 := TEMP1;\r\n");
    EXPECT_EQ(doc.GetTempDeclarations(), "\tTEMP1 : BOOL;\r\n\tTEMP2 : BOOL;\r\n\tTEMP3 : BOOL;\r\n");
}

TEST_F(LadderTextTest, OneRungOneTemporary) {
    Add(Coil("t001", SeriesGroup(Contact("c001", 2, 0, nullptr, Contact("c002", 2)), Chain({"c003"}))));
    EXPECT_EQ(doc.GetTempDeclarations(), "\tTEMP1 : BOOL;\r\n");
}

TEST_F(LadderTextTest, RegisterTempVarsDeclaresEachTemporaryAsBool) {
    TempFolder folder("ladder-temps");
    FakeDeclarationHost host;
    host.localPath = (folder.Path() / "progV.st").string();
    // The stream is a temporary object that closes at the end of this statement, so the file is
    // complete before the document works on it.
    std::ofstream(host.localPath, std::ios::binary) << "x := 1;\r\n";
    doc.SetNodeInfo(6, 12);
    Add(Coil("t002", SeriesGroup(Contact("a", 2, 0, nullptr, ParallelGroup(Chain({"b"}, Contact("c", 1)), Contact("d", 2))))));
    doc.RegisterTempVars();
    // One opening for each temporary: the outer group needs TEMP1 and the one inside it TEMP2. The
    // 6 and 12 are the values given to SetNodeInfo.
    ASSERT_EQ(host.opened.size(), 2u);
    EXPECT_EQ(host.opened[0], (std::array<int, 3>{6, 12, 6}));
    EXPECT_EQ(host.opened[1], (std::array<int, 3>{6, 12, 6}));
    std::ifstream in(host.localPath, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("TEMP1 : BOOL"), std::string::npos) << text;
    EXPECT_NE(text.find("TEMP2 : BOOL"), std::string::npos) << text;
    EXPECT_EQ(text.find("TEMP3"), std::string::npos) << text;
    CLadderEditorDoc alone;
    alone.GetRungs().push_back(Coil("t", Chain({"c"})));
    // A rung without groups has no temporaries, so the host is not asked to open anything more.
    alone.RegisterTempVars();
    EXPECT_EQ(host.opened.size(), 2u);
}

// The coil line is still written, with nothing after the assignment sign. Relations 4 and 7 are
// reported, while the unknown contact kind 5 gives an empty expression without a message, hence
// two messages for three rungs.
TEST_F(LadderTextTest, BadRelationsAndKindsGiveEmptyExpressions) {
    Add(Coil("t1", Contact("c9", 4)));
    Add(Coil("t2", std::make_unique<CLogicNode>(7)));
    Add(Coil("t3", Contact("c8", 1, 5)));
    EXPECT_EQ(doc.GetSourceText(), "t1 := ;\r\nt2 := ;\r\nt3 := ;\r\n");
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "开关c9关系未知");
    EXPECT_EQ(messages.shown[1].text, "逻辑结点关系未知！");
}

TEST_F(LadderTextTest, MarkersStandBeforeEachCoilLineOfTheirOwnRung) {
    doc.SetNodeInfo(6, 12);
    Add(Coil("t001", Chain({"c001"})));
    // In the marker, 6 and 12 come from SetNodeInfo and the last number is the index of the rung.
    EXPECT_EQ(doc.GetDebugSourceText(), "@EBP,6,1,12,0\tt001 := c001;\r\n");
    EXPECT_EQ(doc.GetSourceText(), "t001 := c001;\r\n");
}

// To be marked, a line must start with the whole name and lead on to the assignment sign. That
// rules out t0012, fb1.IN, a plain call and a name on the right-hand side. A line that already has
// a marker does not get a second one.
TEST_F(LadderTextTest, MarkerTable) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string name;
        std::vector<std::string> marked;
    } cases[] = {
        {"a longer name", {"t0012 := c;\r\n"}, "t001", {"t0012 := c;\r\n"}},
        {"a port of the same name", {"fb1.IN := c;\r\n", "IN := fb1.Q;\r\n"}, "IN", {"fb1.IN := c;\r\n", "M\tIN := fb1.Q;\r\n"}},
        {"a line without assignment", {"t001();\r\n"}, "t001", {"t001();\r\n"}},
        {"already marked", {"@EBP,1,1,1,1\tt001 := c;\r\n"}, "t001", {"@EBP,1,1,1,1\tt001 := c;\r\n"}},
        {"a name further on", {"x := t001;\r\n"}, "t001", {"x := t001;\r\n"}},
        {"a double-byte character before :=", {"t001 \xB0\x41:= c;\r\n"}, "t001", {"M\tt001 \xB0\x41:= c;\r\n"}},
        {"a name followed by letters after blanks", {"t001 x := c;\r\n"}, "t001", {"t001 x := c;\r\n"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = c.lines;
        MarkCoilLines(lines, 0, lines.size(), c.name, "M\t");
        EXPECT_EQ(lines, c.marked) << c.what;
    }
}

// The port line starts with fb1, so the marker goes to the coil's own assignment to IN and not to
// the port's.
TEST_F(LadderTextTest, CoilNamedLikeAPortIsMarkedOnlyOnItsOwnLine) {
    doc.SetNodeInfo(6, 12);
    Add(Coil("IN", Block("fb1", "TON", {MakePort("EN", "BOOL"), MakePort("IN", "BOOL", "x")},
                         {MakePort("ENO", "BOOL"), MakePort("Q", "BOOL")}, Chain({"c001"}))));
    EXPECT_EQ(doc.GetDebugSourceText(), "fb1.EN := c001;\r\nfb1.IN := x;\r\nfb1();\r\n@EBP,6,1,12,0\tIN := fb1.ENO;\r\n");
}

// The comment is rung 1 and uses up an index, so the second coil carries 2. Its text looks like an
// assignment, but the line starts with the comment's opening sign and stays unmarked.
TEST_F(LadderTextTest, TwoRungsAssigningOneVariableCarryTheirOwnIndex) {
    doc.SetNodeInfo(6, 12);
    Add(Coil("t001", Chain({"c001"})));
    Add(Comment("t001 := x"));
    Add(Coil("t001", Chain({"c002"}), 3));
    EXPECT_EQ(doc.GetDebugSourceText(),
              "@EBP,6,1,12,0\tt001 := c001;\r\n(* t001 := x *)\r\n@EBP,6,1,12,2\tt001 := t001 AND NOT (c002);\r\n");
}

}  // namespace
}  // namespace plc::test
