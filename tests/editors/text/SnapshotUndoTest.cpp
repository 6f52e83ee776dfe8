/*
 * Checks the snapshot history twice: on a tiny target whose store and load can be made to fail,
 * and on the real text document. TakeSnapshot serializes the target and puts the bytes on the undo
 * list, whose newest entry is the current state; Undo and Redo move entries between two lists and
 * load the target from them. An undo therefore needs two snapshots, and a test takes one after
 * each change of the text. The document tests also fix the byte layout, which is the saved caret
 * followed by the lines.
 */
#include "editors/text/SnapshotUndo.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "TextDocFixture.h"
#include "platform/Archive.h"
#include "support/FakeEditorServices.h"

namespace plc::test {
namespace {

// A document of one text that stores it whole; a text starting with '!'
// fails to load, one starting with '#' fails to store.
struct TinyTarget : ISnapshotTarget {
    // Loads into a local string and assigns text last, so a refused load leaves the member as it
    // was when loading began. The '!' check comes after the read because the first byte has to be
    // known.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            if (!text.empty() && text[0] == '#') throw std::runtime_error("cannot store");
            ar.Write(text.data(), text.size());
            return;
        }
        std::string loaded(ar.GetRemaining(), '\0');
        if (!loaded.empty()) ar.Read(loaded.data(), loaded.size());
        if (!loaded.empty() && loaded[0] == '!') throw std::runtime_error("refused");
        text = loaded;
    }
    // Counts its calls, which lets a test tell a restore that clears the target first from one
    // that merely overwrites it.
    void DeleteContents() override {
        text.clear();
        ++deletes;
    }
    std::string text;
    int deletes = 0;
};

TEST(SnapshotUndoTest, DrivesATinyTarget) {
    TinyTarget target;
    CSnapshotUndo undo(target);
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_FALSE(undo.Undo());
    EXPECT_FALSE(undo.Redo());
    target.text = "one";
    undo.TakeSnapshot();
    EXPECT_FALSE(undo.CanUndo());  // the current state only
    target.text = "two";
    undo.TakeSnapshot();
    ASSERT_TRUE(undo.CanUndo());
    EXPECT_TRUE(undo.Undo());
    EXPECT_EQ(target.text, "one");
    // With the text already "one", a count of 1 means the contents were cleared a single time and
    // not after the load.
    EXPECT_EQ(target.deletes, 1);
    EXPECT_TRUE(undo.CanRedo());
    EXPECT_TRUE(undo.Redo());
    EXPECT_EQ(target.text, "two");
    EXPECT_FALSE(undo.CanRedo());
}

TEST(SnapshotUndoTest, TheFourCasesOfTheHistory) {
    TinyTarget target;
    CSnapshotUndo undo(target);
    auto edit = [&](const std::string& text) {
        target.text = text;
        undo.TakeSnapshot();
    };
    // A fresh document: one snapshot, no undo.
    edit("0");
    EXPECT_EQ(undo.GetUndoCount(), 1u);
    EXPECT_FALSE(undo.CanUndo());
    // Edit, undo, edit: the redo list is empty after the second edit.
    edit("1");
    undo.Undo();
    edit("1b");
    // The undo moved "1" to the redo list; taking "1b" starts a new branch, so "1" can no longer
    // be redone.
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_EQ(undo.GetRedoCount(), 0u);
    // Undo twice then redo twice: the latest state and an empty redo list.
    edit("2");
    undo.Undo();
    undo.Undo();
    EXPECT_EQ(target.text, "0");
    undo.Redo();
    undo.Redo();
    EXPECT_EQ(target.text, "2");
    EXPECT_FALSE(undo.CanRedo());
    // Limit n keeps n + 1 snapshots and n undo steps.
    CSnapshotUndo limited(target);
    limited.SetLevelLimit(3);
    for (int i = 0; i < 10; ++i) {
        target.text = std::to_string(i);
        limited.TakeSnapshot();
    }
    // Ten snapshots "0" to "9" were taken and limit 3 keeps four of them, "6" to "9". Three undos
    // walk 9, 8, 7, 6 and stop, because the last entry is the current state.
    EXPECT_EQ(limited.GetUndoCount(), 4u);
    int steps = 0;
    while (limited.Undo()) ++steps;
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(target.text, "6");
    // Redo trims to the limit as well.
    while (limited.Redo()) {
    }
    EXPECT_EQ(target.text, "9");
    EXPECT_EQ(limited.GetUndoCount(), 4u);
}

TEST(SnapshotUndoTest, PushKeepsTheRedoListAndResetStartsOver) {
    TinyTarget target;
    CSnapshotUndo undo(target);
    target.text = "a";
    undo.TakeSnapshot();
    target.text = "b";
    undo.TakeSnapshot();
    undo.Undo();
    // PushSnapshot takes ready-made bytes, and unlike TakeSnapshot it leaves the redo list alone.
    // After the undo the lists held "a" and "b", so the undo list grows to two entries while "b"
    // stays redoable.
    undo.PushSnapshot({'c'});
    EXPECT_EQ(undo.GetUndoCount(), 2u);
    EXPECT_EQ(undo.GetRedoCount(), 1u);
    undo.ClearRedo();
    EXPECT_FALSE(undo.CanRedo());
    // A reset leaves one snapshot of the target as it stands, not an empty history, so the next
    // edit can be undone back to this state.
    undo.ResetHistory();
    EXPECT_EQ(undo.GetUndoCount(), 1u);
    EXPECT_EQ(undo.GetStoredBytes(), target.text.size());
}

TEST(SnapshotUndoTest, AFailedRestoreChangesNothing) {
    TinyTarget target;
    CSnapshotUndo undo(target);
    target.text = "!bad";
    undo.TakeSnapshot();
    target.text = "good";
    undo.TakeSnapshot();
    // The older snapshot "!bad" stores without trouble but throws while loading. Undo turns that
    // into a false result, and the target and both lists must look as if it had not been called.
    EXPECT_FALSE(undo.Undo());
    EXPECT_EQ(target.text, "good");
    EXPECT_EQ(undo.GetUndoCount(), 2u);
    EXPECT_EQ(undo.GetRedoCount(), 0u);
    EXPECT_FALSE(undo.RestoreSnapshot({'!'}));
    EXPECT_EQ(target.text, "good");
}

TEST(SnapshotUndoTest, AFailedStoreLeavesTheHistory) {
    TinyTarget target;
    CSnapshotUndo undo(target);
    target.text = "a";
    undo.TakeSnapshot();
    target.text = "b";
    undo.TakeSnapshot();
    undo.Undo();
    target.text = "#";
    // A failure while storing does reach the caller as an exception. It must come before the lists
    // are touched: "a" stays undoable state and "b" stays redoable, one byte each, which also
    // shows that the stored byte count covers both lists.
    EXPECT_THROW(undo.TakeSnapshot(), std::runtime_error);
    EXPECT_EQ(undo.GetUndoCount(), 1u);
    EXPECT_EQ(undo.GetRedoCount(), 1u);
    EXPECT_EQ(undo.GetStoredBytes(), 2u);
}

TEST(SnapshotUndoTest, SnapshotsKeepWithinTheBudgetOldestFirst) {
    TinyTarget target;
    CSnapshotUndo undo(target);
    // Each snapshot is 10 bytes, so two fit into 25 and a third would make 30; the oldest is then
    // dropped.
    undo.SetByteBudget(25);
    for (int i = 0; i < 10; ++i) {
        target.text = std::string(10, static_cast<char>('a' + i));
        undo.TakeSnapshot();
        EXPECT_LE(undo.GetStoredBytes(), 25u);
    }
    EXPECT_EQ(undo.GetUndoCount(), 2u);
    undo.Undo();
    EXPECT_EQ(target.text, std::string(10, 'i'));
    // The current state stays even when it alone is over the budget.
    target.text = std::string(40, 'z');
    // At this point "i" is current and "j" waits for redo. Forty bytes exceed the budget of 25, so
    // the older entries go, but the newest snapshot is exempt, since without it there would be no
    // current state.
    undo.TakeSnapshot();
    EXPECT_EQ(undo.GetUndoCount(), 1u);
    EXPECT_EQ(undo.GetRedoCount(), 0u);
    ASSERT_NE(undo.GetCurrent(), nullptr);
    EXPECT_EQ(undo.GetCurrent()->size(), 40u);
}

// ---- The text document's snapshots ----

TEST(TextDocUndoTest, ViewlessSnapshotStoresCaretZeroAndTheLines) {
    auto doc = MakeTextDoc({"ab", "cde"});
    doc->TakeSnapshot();
    const CSnapshotUndo::Snapshot* current = doc->GetUndo().GetCurrent();
    ASSERT_NE(current, nullptr);
    // The length is passed because the text holds zero bytes. It is 8 bytes of caret, 4 for "ab"
    // with its line end and 5 for "cde" with its own, 17 in all.
    const std::string golden("\0\0\0\0\0\0\0\0" "ab\r\ncde\r\n", 17);
    EXPECT_EQ(std::string(current->begin(), current->end()), golden);
}

TEST(TextDocUndoTest, SnapshotHoldsTheFirstViewsSavedCaret) {
    auto doc = MakeTextDoc({"ab", "cde"});
    RecordingPouView first(doc.get()), second(doc.get());
    first.savedLine = 1;
    first.savedColumn = 3;
    second.savedLine = 0;
    second.savedColumn = 1;
    doc->AddView(&first);
    doc->AddView(&second);
    doc->TakeSnapshot();
    const CSnapshotUndo::Snapshot* current = doc->GetUndo().GetCurrent();
    ASSERT_NE(current, nullptr);
    const std::string golden("\x01\0\0\0\x03\0\0\0" "ab\r\ncde\r\n", 17);
    EXPECT_EQ(std::string(current->begin(), current->end()), golden);
    // The document keeps plain pointers and the views are destroyed before it, so they are taken
    // out first.
    doc->RemoveView(&first);
    doc->RemoveView(&second);
}

TEST(TextDocUndoTest, UndoRestoresLinesAndCaretKeepsBreakpointsAndTheModifiedFlag) {
    auto doc = MakeTextDoc({"a"});
    RecordingPouView view(doc.get());
    doc->AddView(&view);
    // Makes the single line "a" the base state, so that the undo below has something to return to.
    doc->GetUndo().ResetHistory();
    doc->GetLineArray() = {"a", "bcd"};
    view.savedLine = 1;
    view.savedColumn = 3;
    doc->TakeSnapshot();
    doc->ToggleBreakpointLine(1);
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(doc->GetUndo().Undo());
    EXPECT_EQ(doc->GetLineArray(), TextLines{"a"});
    EXPECT_EQ(doc->GetBreakpointLines(), std::list<int>{1});
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(view.caretLine, 0);
    EXPECT_EQ(view.caretColumn, 0);
    ASSERT_TRUE(doc->GetUndo().Redo());
    EXPECT_EQ(doc->GetLineArray(), (TextLines{"a", "bcd"}));
    EXPECT_EQ(view.caretLine, 1);
    EXPECT_EQ(view.caretColumn, 3);
    // The first half shows that a set flag survives undo and redo; this half shows that an undo
    // does not set a cleared one.
    doc->SetModifiedFlag(false);
    doc->GetUndo().Undo();
    EXPECT_FALSE(doc->IsModified());
    doc->RemoveView(&view);
}

TEST(TextDocUndoTest, RestoredCaretIsClampedOntoACharacter) {
    auto doc = MakeTextDoc({"x"});
    RecordingPouView view(doc.get());
    doc->AddView(&view);
    struct Case {
        // The literals in the rows are split before the text because a hex escape swallows the hex
        // digits after it: \xFF followed directly by "ab" would be read as one escape.
        std::string snapshot;
        int line;
        int column;
    } cases[] = {
        {std::string("\x09\0\0\0\x09\0\0\0" "ab\r\n", 12), 0, 2},                  // past the end
        {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF" "ab\r\n", 12), 0, 0},      // negative
        {std::string("\0\0\0\0\x02\0\0\0" "a\xB1\xE0\r\n", 13), 0, 1},             // inside a GBK character
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(doc->GetUndo().RestoreSnapshot(CSnapshotUndo::Snapshot(c.snapshot.begin(), c.snapshot.end())));
        EXPECT_EQ(view.caretLine, c.line);
        EXPECT_EQ(view.caretColumn, c.column);
    }
    doc->RemoveView(&view);
}

TEST(TextDocUndoTest, ADamagedSnapshotLeavesTheLines) {
    auto doc = MakeTextDoc({"keep"});
    doc->GetUndo().ResetHistory();
    // Three bytes are fewer than the eight the caret takes, so the load fails before there are any
    // lines to put in place.
    EXPECT_FALSE(doc->GetUndo().RestoreSnapshot({1, 2, 3}));
    EXPECT_EQ(doc->GetLineArray(), TextLines{"keep"});
}

}  // namespace
}  // namespace plc::test
