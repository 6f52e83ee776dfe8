/*
 * Edits ladder bodies through the document's add and delete operations and compares the whole tree
 * as text. In that text a node is followed by its relation, r1 for series or r2 for parallel, and
 * then by its m_pA and m_pB children in brackets, with - for an empty one. m_pA leads on in
 * series, m_pB to parallel branches. The operations act on the selected element, so a test selects
 * first. Fixed cases come before seeded random runs, which check the same shape rules.
 */
#include <gtest/gtest.h>

#include <random>

#include "LadderFixture.h"
#include "platform/Archive.h"
#include "editors/ladder/LadderEditorView.h"
#include "support/RecordingPainter.h"

namespace plc::test {
namespace {

class LadderEditTest : public ::testing::Test {
protected:
    CLadderNode* Root(size_t i = 0) { return doc.GetRungs()[i].get(); }
    void Add(NodePtr rung) { doc.GetRungs().push_back(std::move(rung)); }
    // Drawing is what lays the body out: it sets cells, parents and the grid. The painter and its
    // calls are thrown away.
    void Layout() {
        RecordingPainter p;
        view.OnDraw(p);
    }
    // The element named so, searched through the whole body.
    CLadderNode* Find(const std::string& name) {
        std::vector<CLadderNode*> all;
        for (auto& r : doc.GetRungs()) r->Flatten(all);
        for (CLadderNode* n : all)
            if (n->GetName() == name) return n;
        return nullptr;
    }
    CLadderNode* Select(const std::string& name) {
        CLadderNode* n = Find(name);
        doc.Select(n);
        return n;
    }
    std::string Body() {
        std::string s;
        for (auto& r : doc.GetRungs()) s += Dump(r.get()) + "\n";
        return s;
    }
    void ExpectShape() {
        for (auto& r : doc.GetRungs()) EXPECT_EQ(ShapeFault(r.get()), "") << Dump(r.get());
    }
    CLadderEditorDoc doc;
    CLadderEditorView view{doc};
    RecordingMessages messages;
};

TEST_F(LadderEditTest, AddParallelMakesASeriesGroupAndDeleteUndoesIt) {
    Add(Coil("t001", Chain({"c001"})));
    Layout();
    Select("c001");
    // c001 stood in series (r1). The new group takes that place, and both contacts become its r2
    // branches.
    ASSERT_TRUE(doc.AddParallel(Contact("c002", 2)));
    EXPECT_EQ(Body(), "coil t001/0 r1(group r1(-|c001/0 r2(-|c002/0 r2))|-)\n");
    ExpectShape();
    Layout();
    Select("c002");
    doc.DeleteSelected();
    // With one branch left the group is dissolved and c001 is in series again.
    EXPECT_EQ(Body(), "coil t001/0 r1(c001/0 r1|-)\n");
    EXPECT_EQ(doc.GetSelected(), nullptr);
    ExpectShape();
}

TEST_F(LadderEditTest, AddRightOnALowerBranchMakesAParallelGroup) {
    Add(Coil("t001", SeriesGroup(Contact("c001", 2, 0, nullptr, Contact("c002", 2)))));
    std::string before = Body();
    Select("c002");
    ASSERT_TRUE(doc.AddRight(Contact("c003", 1)));
    // c002 is itself a branch (r2), so a parallel group takes over its place there and holds c002
    // and c003 in series.
    EXPECT_EQ(Body(), "coil t001/0 r1(group r1(-|c001/0 r2(-|group r2(c002/0 r1(c003/0 r1|-)|-)))|-)\n");
    ExpectShape();
    Select("c003");
    doc.DeleteSelected();
    EXPECT_EQ(Body(), before);
}

TEST_F(LadderEditTest, AddLeftWithTheCoilPutsTheContactAtTheEndOfTheLogic) {
    Add(Coil("t001", Chain({"c001", "c002"})));
    Select("t001");
    ASSERT_TRUE(doc.AddLeft(Contact("c003", 1)));
    // m_pA leads from left to right, so the contact just left of the coil is the last of the
    // chain, not the first.
    EXPECT_EQ(Body(), "coil t001/0 r1(c001/0 r1(c002/0 r1(c003/0 r1|-)|-)|-)\n");
    ExpectShape();  // parents set without a layout
    // With a block, the contact goes left of it, after the block's logic.
    Add(Coil("t002", Block("fb", "T", {MakePort("EN", "BOOL")}, {MakePort("ENO", "BOOL")}, Chain({"a"}))));
    Select("t002");
    ASSERT_TRUE(doc.AddLeft(Contact("b", 1)));
    EXPECT_EQ(Dump(Root(1)), "coil t002/0 r1(block fb r1(a/0 r1(b/0 r1|-)|-)|-)");
    ExpectShape();
}

TEST_F(LadderEditTest, AddLeftOfAContactInSeriesAndInParallel) {
    Add(Coil("t001", SeriesGroup(Contact("c001", 2, 0, nullptr, Contact("c002", 2)), Chain({"c003"}))));
    std::string before = Body();
    Select("c003");
    ASSERT_TRUE(doc.AddLeft(Contact("x", 1)));
    ExpectShape();
    Select("x");
    doc.DeleteSelected();
    EXPECT_EQ(Body(), before);
    Select("c002");
    ASSERT_TRUE(doc.AddLeft(Contact("y", 1)));
    // A group takes the r2 place of c002, with y leading on to c002 inside it. The branch c001 and
    // the series contact c003 stay as they were.
    EXPECT_EQ(Body(), "coil t001/0 r1(group r1(c003/0 r1|c001/0 r2(-|group r2(y/0 r1(c002/0 r1|-)|-)))|-)\n");
    ExpectShape();
    Select("y");
    doc.DeleteSelected();
    EXPECT_EQ(Body(), before);
}

TEST_F(LadderEditTest, DeletingTheOnlyContactLeavesTheCoilAlone) {
    Add(Coil("t001", Chain({"c001"})));
    Select("c001");
    doc.DeleteSelected();
    EXPECT_EQ(Body(), "coil t001/0 r1\n");
    EXPECT_EQ(doc.GetSelected(), nullptr);
}

TEST_F(LadderEditTest, DeletingABlockKeepsItsLogic) {
    Add(Coil("t001", Block("fb1", "T", {MakePort("EN", "BOOL")}, {MakePort("ENO", "BOOL")}, Chain({"c001", "c002"}))));
    Select("fb1");
    doc.DeleteSelected();
    // The coil takes over the logic that hung below the block.
    EXPECT_EQ(Body(), "coil t001/0 r1(c001/0 r1(c002/0 r1|-)|-)\n");
    // InsertBeforeCoil puts a block back between the coil and its logic.
    Select("t001");
    ASSERT_TRUE(doc.InsertBeforeCoil(Block("fb2", "T", {MakePort("EN", "BOOL")}, {MakePort("ENO", "BOOL")})));
    EXPECT_EQ(Body(), "coil t001/0 r1(block fb2 r1(c001/0 r1(c002/0 r1|-)|-)|-)\n");
    ExpectShape();
}

TEST_F(LadderEditTest, WhatCannotBeDeletedOrAddedSaysSo) {
    Add(Coil("t001", SeriesGroup(Contact("c001", 2, 0, nullptr, Contact("c002", 2)))));
    Add(Comment("x"));
    std::string before = Body();
    // This selects the series group itself. The group and the comment give a message each, while
    // the coil and an empty selection do nothing, hence the two messages below.
    doc.Select(Root(0)->m_pA.get());
    doc.DeleteSelected();
    doc.Select(Root(1));
    doc.DeleteSelected();
    Select("t001");
    doc.DeleteSelected();  // a coil: nothing
    doc.Select(nullptr);
    doc.DeleteSelected();
    EXPECT_EQ(Body(), before);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "所选的元件不能删除");
    // A contact with a broken relation: no add attaches, nothing stays selected.
    Find("c001")->SetRelation(5);
    for (auto op : {&CLadderEditorDoc::AddRight, &CLadderEditorDoc::AddLeft, &CLadderEditorDoc::AddParallel}) {
        // A failed add also drops the selection, so c001 is selected anew for each operation.
        Select("c001");
        EXPECT_FALSE((doc.*op)(Contact("n", 1)));
        EXPECT_EQ(doc.GetSelected(), nullptr);
        EXPECT_FALSE(doc.IsSelectionShown());
        EXPECT_EQ(messages.shown.back().text, "所选的元件类型未知");
    }
    // None of the refused contacts was left in the body.
    EXPECT_EQ(Find("n"), nullptr);
    Select("c001");
    doc.DeleteSelected();
    EXPECT_EQ(messages.shown.back().text, "此元件的类型关系出现了错误");
}

// Groups end up inside groups here. Removing c005 dissolves the innermost one, and c003 must come
// back into the branch where it leads on to c004. The drawing after each edit walks the tree again
// and refills the grid.
TEST_F(LadderEditTest, DissolvingAGroupHeldInABSlotLeavesNothingDangling) {
    // t001 with c001; c003 and c002 added in parallel; c004 right of c003;
    // c005 parallel to c003; then c002 and c005 deleted, each with a drawing
    // between.
    Add(Coil("t001", Chain({"c001"})));
    Layout();
    Select("c001");
    ASSERT_TRUE(doc.AddParallel(Contact("c002", 2)));
    Layout();
    Select("c001");
    ASSERT_TRUE(doc.AddParallel(Contact("c003", 2)));
    Layout();
    Select("c003");
    ASSERT_TRUE(doc.AddRight(Contact("c004", 1)));
    Layout();
    Select("c003");
    ASSERT_TRUE(doc.AddParallel(Contact("c005", 2)));
    Layout();
    ExpectShape();
    Select("c002");
    doc.DeleteSelected();
    Layout();
    ExpectShape();
    Select("c005");
    doc.DeleteSelected();
    Layout();
    ExpectShape();
    EXPECT_EQ(Body(), "coil t001/0 r1(group r1(-|c001/0 r2(-|group r2(c003/0 r1(c004/0 r1|-)|-)))|-)\n");
    // The outer group has the lower number but needs the inner result, so TEMP2 is written before
    // TEMP1.
    EXPECT_EQ(doc.GetSourceText(), "TEMP2 := c003 AND c004;\r\nTEMP1 := c001 OR TEMP2;\r\nt001 := TEMP1;\r\n");
}

TEST_F(LadderEditTest, BreakpointsToggleAndNamesCount) {
    // The result is 0 when the breakpoint is set and 1 when it is removed. The index is not
    // checked against the rungs: there are none here.
    EXPECT_EQ(doc.ToggleBreakpoint(3), 0);
    EXPECT_EQ(doc.ToggleBreakpoint(3), 1);
    EXPECT_TRUE(doc.GetBreakpointList().empty());
    EXPECT_EQ(doc.NextCoilName(), "t001");
    EXPECT_EQ(doc.NextCoilName(), "t002");
    // Contacts have a counter of their own, so the two coil names before do not move it.
    EXPECT_EQ(doc.NextContactName(), "c001");
    doc.ToggleBreakpoint(1);
    EXPECT_TRUE(doc.ClearBreakpoints());
    EXPECT_TRUE(doc.GetBreakpointList().empty());
}

// Random edits: each add then its inverse, and runs of adds and deletes that
// keep the shape rules.
class LadderEditPropertyTest : public LadderEditTest {
protected:
    std::vector<CLadderNode*> Elements(int32_t type) { return ElementsOf(doc, type); }
    std::string RandomAdd(std::mt19937& rng, int& counter) { return RandomLadderAdd(doc, rng, counter); }
    std::vector<uint8_t> Bytes() {
        CMemFile file;
        CArchive ar(file, CArchive::store);
        doc.Serialize(ar);
        return file.GetBytes();
    }
};

TEST_F(LadderEditPropertyTest, DeletingWhatWasAddedInReverseGivesTheStartBack) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        // The seeds share the fixture's document, so it is emptied before each run.
        doc.DeleteContents();
        Add(Coil("t001", Chain({"a", "b"})));
        Add(Coil("t002", SeriesGroup(Contact("c", 2, 0, nullptr, Contact("d", 2)), Chain({"e"}))));
        std::string start = Body();
        // The stored bytes are compared as well, since they can differ where the text form shows
        // nothing.
        std::vector<uint8_t> startBytes = Bytes();
        int counter = 0;
        std::vector<std::string> added;
        for (int step = 0; step < 12; ++step) {
            added.push_back(RandomAdd(rng, counter));
            Layout();
            for (auto& r : doc.GetRungs()) ASSERT_EQ(ShapeFault(r.get()), "") << "seed " << seed << " " << Body();
        }
        // The last one added goes first, so a deletion finds the tree as its add left it. Names
        // are kept instead of pointers and looked up again each time.
        for (auto it = added.rbegin(); it != added.rend(); ++it) {
            ASSERT_NE(Select(*it), nullptr);
            doc.DeleteSelected();
            Layout();
        }
        ASSERT_EQ(Body(), start) << "seed " << seed;
        ASSERT_EQ(Bytes(), startBytes) << "seed " << seed;
    }
}

TEST_F(LadderEditPropertyTest, RandomRunsKeepTheShape) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        // Gives seeds from 7919 to 475140, none of which the test above uses.
        std::mt19937 rng(seed * 7919);
        doc.DeleteContents();
        Add(Coil("t001", Chain({"a"})));
        Add(Coil("t002"));
        int counter = 0;
        for (int step = 0; step < 40; ++step) {
            // About one step in three deletes. Remainders of rng() repeat for a seed with every
            // standard library, while the results of the library's distributions may differ.
            if (rng() % 3 == 0) {
                auto contacts = Elements(CLadderNode::TypeContact);
                auto blocks = Elements(CLadderNode::TypeBlock);
                // Coils are left out, as deleting one does nothing. The lists are collected anew
                // in each deleting step because a deletion destroys nodes; when both are empty the
                // step does nothing.
                contacts.insert(contacts.end(), blocks.begin(), blocks.end());
                if (!contacts.empty()) {
                    doc.Select(contacts[rng() % contacts.size()]);
                    doc.DeleteSelected();
                }
            } else {
                RandomAdd(rng, counter);
            }
            // The layout is skipped about half the time, so the edits themselves must keep the
            // parents right.
            if (rng() % 2) Layout();
            for (auto& r : doc.GetRungs()) ASSERT_EQ(ShapeFault(r.get()), "") << "seed " << seed << " step " << step;
        }
        // The text is read just on failure, when the list has at least one entry.
        EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    }
}

}  // namespace
}  // namespace plc::test
