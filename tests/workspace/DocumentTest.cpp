/*
 * Exercises a document from the outside: its path and title, attached views, the modified flag,
 * closing, and opening and saving through Serialize. Small subclasses supply the contents by
 * overriding DeleteContents and Serialize, and recording views append to a shared log, so the
 * order of notifications is compared as one list. The open and save cases work on real files in a
 * temporary folder, with a fault hook forcing the failed write.
 */
#include "workspace/Document.h"

#include "platform/Archive.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

namespace plc {
namespace {

// Counts the calls instead of emptying anything, which tells one clearing from two.
struct CountingDoc : CDocument {
    int deleted = 0;
    void DeleteContents() override { ++deleted; }
};

struct RecordingView : IDocumentView {
    // Not owned: several views write to the same vector, which has to outlive them.
    std::vector<std::string>* log;
    std::string name;
    CDocument* doc = nullptr;
    bool detachOnClose = false;
    RecordingView(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void OnDocumentUpdate() override { log->push_back(name + " update"); }
    void OnDocumentClosing() override {
        log->push_back(name + " closing");
        // Changes the document's view list in the middle of the closing round, so the document
        // must not lose its place in that list.
        if (detachOnClose && doc) doc->RemoveView(this);
    }
};

TEST(DocumentTest, PathSetsTitleAndTellsRecentListOnlyWhenAsked) {
    CDocument doc;
    std::vector<std::string> recent;
    doc.SetPathHandler([&](const std::string& p) { recent.push_back(p); });
    doc.SetPathName("/home/u/Project/P1/P1.qvp");
    EXPECT_EQ(doc.GetPathName(), "/home/u/Project/P1/P1.qvp");
    EXPECT_EQ(doc.GetTitle(), "P1.qvp");
    // False keeps the path from the handler. The backslashes show that the title is cut at either
    // kind of separator.
    doc.SetPathName("C:\\Project\\P2\\P2.qvp", false);
    EXPECT_EQ(doc.GetTitle(), "P2.qvp");
    EXPECT_EQ(recent, std::vector<std::string>{"/home/u/Project/P1/P1.qvp"});
    doc.ClearPathName();
    EXPECT_EQ(doc.GetPathName(), "");
    EXPECT_EQ(doc.GetTitle(), "");
}

TEST(DocumentTest, ViewsKeepAttachmentOrderAndAttachOnce) {
    std::vector<std::string> log;
    RecordingView a(&log, "a"), b(&log, "b"), c(&log, "c");
    CDocument doc;
    EXPECT_FALSE(doc.HasViews());
    doc.AddView(&b);
    doc.AddView(&a);
    // b is attached already, so it is neither doubled nor moved to the end; the null below adds
    // nothing either.
    doc.AddView(&b);
    doc.AddView(nullptr);
    doc.AddView(&c);
    EXPECT_EQ(doc.GetViews(), (std::vector<IDocumentView*>{&b, &a, &c}));
    doc.RemoveView(&a);
    doc.UpdateAllViews();
    EXPECT_EQ(log, (std::vector<std::string>{"b update", "c update"}));
}

TEST(DocumentTest, NewEmptiesContentsAndClearsPathAndFlag) {
    CountingDoc doc;
    doc.SetPathName("/x/a.st", false);
    doc.SetModifiedFlag();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.deleted, 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), "");
}

TEST(DocumentTest, CloseTellsAndDetachesEveryViewThenCallsOwnerLast) {
    std::vector<std::string> log;
    RecordingView a(&log, "a"), b(&log, "b");
    CountingDoc doc;
    a.doc = &doc;
    a.detachOnClose = true;
    // a goes first, so it detaches itself while b still has to be told.
    doc.AddView(&a);
    doc.AddView(&b);
    doc.SetModifiedFlag();
    doc.SetCloseHandler([&](CDocument* d) {
        EXPECT_EQ(d, &doc);
        EXPECT_FALSE(d->HasViews());
        EXPECT_EQ(static_cast<CountingDoc*>(d)->deleted, 1);
        log.push_back("owner");
    });
    doc.OnCloseDocument();
    EXPECT_EQ(log, (std::vector<std::string>{"a closing", "b closing", "owner"}));
    EXPECT_FALSE(doc.IsModified());
}

TEST(DocumentTest, SaveNeedsAPath) {
    CountingDoc doc;
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_TRUE(doc.IsModified());
}

// A document whose contents are one string.
struct TextDoc : CDocument {
    std::string text;
    void DeleteContents() override { text.clear(); }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar.WriteString(text);
        else
            text = ar.ReadString();
    }
};

TEST(DocumentTest, OpenReadsThroughSerializeAndARefusedFileLeavesNothing) {
    test::TempFolder dir;
    std::string good = (dir.Path() / "good.bin").string();
    std::string cut = (dir.Path() / "cut.bin").string();
    // The literal is split because the hex escape would otherwise swallow "ab" as more digits. The
    // first byte is the string's length: 2 fits the two bytes behind it, while 5 in the next file
    // promises more than there are.
    std::ofstream(good, std::ios::binary) << std::string("\x02" "ab", 3);
    std::ofstream(cut, std::ios::binary) << std::string("\x05" "ab", 3);
    TextDoc doc;
    doc.SetModifiedFlag();
    EXPECT_TRUE(doc.OnOpenDocument(good));
    EXPECT_EQ(doc.text, "ab");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.OnOpenDocument(cut));
    EXPECT_EQ(doc.text, "");
    // The failed open above emptied the text, so it is filled again to show that a missing file
    // clears it too.
    doc.text = "x";
    EXPECT_FALSE(doc.OnOpenDocument((dir.Path() / "missing.bin").string()));
    EXPECT_EQ(doc.text, "");
}

}  // namespace
}  // namespace plc

namespace plc {
namespace {

TEST(DocumentTest, SaveWritesThroughSerializeAndAFailureKeepsTheOldFileAndTheFlag) {
    test::TempFolder dir;
    std::string path = (dir.Path() / "doc.bin").string();
    TextDoc doc;
    doc.text = "one";
    doc.SetModifiedFlag();
    doc.SetPathName(path, false);
    EXPECT_TRUE(doc.DoFileSave());
    EXPECT_FALSE(doc.IsModified());
    doc.text = "two";
    doc.SetModifiedFlag();
    SetFileFaultHook([](const char* op, const std::string&) { return std::string(op) == kFileOpWrite; });
    EXPECT_FALSE(doc.DoFileSave());
    // Cleared at once, or later writes in this process would fail as well.
    SetFileFaultHook({});
    EXPECT_TRUE(doc.IsModified());
    // A second document reads the file back, since doc itself holds "two" in memory.
    TextDoc read;
    ASSERT_TRUE(read.OnOpenDocument(path));
    EXPECT_EQ(read.text, "one");
}

}  // namespace
}  // namespace plc
