/*
 * Checks undo and redo of a ladder document. A snapshot holds the bytes that Serialize writes, and
 * TakeSnapshot has to be called after an edit to make it a step. Undo and redo bring back the
 * rungs but leave the breakpoints alone.
 */
#include <gtest/gtest.h>

#include "LadderFixture.h"
#include "platform/Archive.h"

namespace plc::test {
namespace {

std::vector<uint8_t> Store(CLadderEditorDoc& doc) {
    CMemFile file;
    CArchive ar(file, CArchive::store);
    doc.Serialize(ar);
    return file.GetBytes();
}

TEST(LadderUndoTest, SnapshotsHoldTheFileStream) {
    CLadderEditorDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // OnNewDocument has taken the first snapshot already, which is what the first edit can be
    // undone to.
    ASSERT_NE(doc.GetUndo().GetCurrent(), nullptr);
    EXPECT_EQ(doc.GetUndo().GetCurrent()->size(), 104u);
    doc.GetRungs().push_back(Coil("t001", Chain({"c001"})));
    doc.TakeSnapshot();
    EXPECT_EQ(*doc.GetUndo().GetCurrent(), Store(doc));
    EXPECT_EQ(doc.GetUndo().GetLevelLimit(), 0);
}

TEST(LadderUndoTest, UndoRestoresRungsAndKeepsBreakpoints) {
    RecordingMessages messages;
    CLadderEditorDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.GetRungs().push_back(Coil("t001", Chain({"c001"})));
    doc.TakeSnapshot();
    // Set after the snapshot, so a restore that also covered breakpoints would lose it.
    doc.ToggleBreakpoint(0);
    doc.Select(doc.GetRungs()[0]->m_pA.get());
    ASSERT_TRUE(doc.AddParallel(Contact("c002", 2)));
    doc.TakeSnapshot();
    std::string after = Dump(doc.GetRungs()[0].get());

    ASSERT_TRUE(doc.GetUndo().Undo());
    ASSERT_EQ(doc.GetRungs().size(), 1u);
    EXPECT_EQ(Dump(doc.GetRungs()[0].get()), "coil t001/0 r1(c001/0 r1|-)");
    // The rungs are rebuilt from bytes, so a kept selection would point to a node that is gone.
    EXPECT_EQ(doc.GetSelected(), nullptr);
    EXPECT_EQ(doc.GetBreakpointList(), (std::list<int>{0}));
    ASSERT_TRUE(doc.GetUndo().Redo());
    EXPECT_EQ(Dump(doc.GetRungs()[0].get()), after);
    // Two steps lead back through the one-contact rung to the empty document. That is the first
    // snapshot, so a third call returns false.
    ASSERT_TRUE(doc.GetUndo().Undo());
    ASSERT_TRUE(doc.GetUndo().Undo());
    EXPECT_TRUE(doc.GetRungs().empty());
    EXPECT_FALSE(doc.GetUndo().Undo());
    EXPECT_EQ(doc.GetBreakpointList(), (std::list<int>{0}));
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace plc::test
