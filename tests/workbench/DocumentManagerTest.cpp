/*
 * Drives the document manager with fake documents, so that neither editors nor real files are
 * needed. The fixture gives the manager a factory for each of five template indexes; the documents
 * made by it load from and save to a map in a shared Disk and log there what they are asked to do.
 * Tests compare the map for contents and the log for the order of calls. A document with a window
 * stays in the manager's list, while a windowless one is closed once the request is done. The last
 * test adds scripted answers to the save prompts.
 */
#include "workbench/DocumentManager.h"

#include <gtest/gtest.h>

#include <map>

namespace plc {
namespace {

// Documents kept in a map of "files"; a log of what was asked of them.
struct Disk {
    std::map<std::string, std::string> files;
    std::vector<std::string> log;
    bool failSave = false;
};

// A document whose "file" is an entry of the disk; a visible one has a view.
class FakeDoc : public CPouDoc, public IDocumentView {
public:
    // The document is its own view: having a view is what makes it count as open in a window.
    FakeDoc(Disk& disk, bool window) : m_disk(disk) {
        if (window) AddView(this);
    }
    bool SetText(const std::string& t) override {
        m_text = t;
        // This flag is what the saving tests rest on; only a successful save clears it again.
        SetModifiedFlag(true);
        return true;
    }
    int RefreshOnlineValues() override {
        m_disk.log.push_back("refresh " + GetPathName());
        return 1;
    }
    bool ClearBreakpoints() override { return true; }
    bool SetOnlineDisplay(bool on) override {
        m_disk.log.push_back(std::string(on ? "show " : "hide ") + GetPathName());
        return true;
    }
    bool ShowDebugPosition(int) override { return true; }
    std::string GetSourceText() override { return m_text; }
    // The "@" tells the debug text from the plain source, so a test can see which of the two
    // getters was called.
    std::string GetDebugSourceText() override { return "@" + m_text; }
    bool OnSaveDocument(const std::string& path) override {
        // Fails before the map, the log or the modified flag is touched, so a failed save leaves
        // no trace.
        if (m_disk.failSave) return false;
        m_disk.files[path] = m_text;
        // Type, id, part and owner are logged at the moment of saving, which shows that the
        // manager had set them on the document by then.
        m_disk.log.push_back("save " + path + " " + std::to_string(GetNodeType()) + "," + std::to_string(GetPouId()) +
                             " part " + std::to_string(GetPartKind()) + " owner " + GetOwnerName());
        SetModifiedFlag(false);
        return true;
    }
    bool OnOpenDocument(const std::string& path) override {
        auto it = m_disk.files.find(path);
        if (it == m_disk.files.end()) return false;
        m_text = it->second;
        return true;
    }
    void OnDocumentClosing() override { m_disk.log.push_back("close " + GetPathName()); }
    ~FakeDoc() override {
        // The view is this very object, so it has to leave the view list while the object is still
        // whole. A windowless document has nothing to remove.
        if (!HasViews()) return;
        RemoveView(this);
    }

private:
    Disk& m_disk;
    std::string m_text;
};

class DocumentManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int t = 0; t < 5; ++t)
            manager.SetFactory(t, [this](bool visible) { return std::make_unique<FakeDoc>(disk, visible); });
    }
    // Must stand before the manager: documents still open hold a reference to the disk and log to
    // it, and the manager, destroyed first, takes them along.
    Disk disk;
    CDocumentManager manager;
};

TEST_F(DocumentManagerTest, CreateWritesTheFileAndClosesAWindowlessDocument) {
    EXPECT_TRUE(manager.CreatePouDocument("/p/Heater.st", "Heater", "x := 1;", 3, 7, 2, false));
    EXPECT_EQ(disk.files["/p/Heater.st"], "x := 1;");
    // The save is the only entry: closing a windowless document does not call OnDocumentClosing,
    // or a "close" line would follow.
    EXPECT_EQ(disk.log, (std::vector<std::string>{"save /p/Heater.st 3,7 part 2 owner Heater"}));
    EXPECT_TRUE(manager.Documents().empty());
    EXPECT_TRUE(manager.CreatePouDocument("/p/Main.FBD", "Main", "", 1, 2, 0, true));
    EXPECT_EQ(manager.Documents().size(), 1u);  // it stays open in its window
}

TEST_F(DocumentManagerTest, CreateRefusesWhatItCannotCreate) {
    EXPECT_FALSE(manager.CreatePouDocument("", "o", "t", 0, 0, 0, false));
    EXPECT_FALSE(manager.CreatePouDocument("/p/Heater", "o", "t", 0, 0, 0, false));
    // No template for the extension: nothing created, and it says so.
    EXPECT_FALSE(manager.CreatePouDocument("/p/Sample.qvp", "o", "t", 0, 0, 0, false));
    // From here the path is good and the document gets made, but its save fails, and the creation
    // must report that.
    disk.failSave = true;
    EXPECT_FALSE(manager.CreatePouDocument("/p/Heater.st", "o", "t", 0, 0, 0, false));
    EXPECT_TRUE(disk.files.empty());
    // The extension .st is known, but this manager has no factory for it.
    CDocumentManager withoutEditors;
    EXPECT_FALSE(withoutEditors.CreatePouDocument("/p/Heater.st", "o", "t", 0, 0, 0, false));
}

TEST_F(DocumentManagerTest, ADocumentClosedByItsOwnCloseLeavesTheList) {
    manager.CreatePouDocument("/p/A.st", "A", "a", 0, 0, 0, true);
    manager.CreatePouDocument("/p/B.st", "B", "b", 0, 0, 0, true);
    // The close comes from the document and not through the manager, which must drop it from its
    // list all the same. The pointer is not used afterwards.
    manager.FindOrOpenDocument("/p/A.st")->OnCloseDocument();  // its last window closed it
    ASSERT_EQ(manager.Documents().size(), 1u);
    EXPECT_EQ(manager.Documents()[0]->GetPathName(), "/p/B.st");
    manager.CloseAllDocuments();
    EXPECT_TRUE(manager.Documents().empty());
}

TEST_F(DocumentManagerTest, SourceTextTellsNoDocumentFromAnEmptyText) {
    disk.files["/p/Empty.st"] = "";
    disk.files["/p/Heater.st"] = "x := 1;";
    EXPECT_EQ(manager.GetPouSourceText("/p/Empty.st", 1, 2, false), std::optional<std::string>(""));
    EXPECT_EQ(manager.GetPouSourceText("/p/Heater.st", 1, 2, true), std::optional<std::string>("@x := 1;"));
    // The extension matches and a document is made, but opening it fails as the disk has no such
    // entry.
    EXPECT_EQ(manager.GetPouSourceText("/p/Gone.st", 1, 2, false), std::nullopt);
    EXPECT_EQ(manager.GetPouSourceText("", 1, 2, false), std::nullopt);
    EXPECT_EQ(manager.GetPouSourceText("/p/Heater.txt", 1, 2, false), std::nullopt);
    EXPECT_TRUE(manager.Documents().empty());  // windowless documents closed again
}

TEST_F(DocumentManagerTest, OpenDocumentsAreFoundSavedClosedAndToldTheOnlineState) {
    // On the disk but not opened; closing it by path further down must therefore count 0.
    disk.files["/p/A.st"] = "a";
    manager.CreatePouDocument("/p/B.st", "B", "b", 0, 0, 0, true);
    CPouDoc* b = manager.FindOrOpenDocument("/p/B.st");
    ASSERT_NE(b, nullptr);
    // Still one: the open document was found, and no second one was made for the same path.
    EXPECT_EQ(manager.Documents().size(), 1u);
    b->SetText("changed");
    manager.SaveModifiedDocuments();
    EXPECT_EQ(disk.files["/p/B.st"], "changed");

    disk.log.clear();
    // The two flags together choose the call: true with false shows the online display, true with
    // true only refreshes the values, false with true hides the display.
    manager.BroadcastOnlineState(true, false);
    manager.BroadcastOnlineState(true, true);
    manager.BroadcastOnlineState(false, true);
    EXPECT_EQ(disk.log, (std::vector<std::string>{"show /p/B.st", "refresh /p/B.st", "hide /p/B.st"}));

    EXPECT_EQ(manager.CloseDocumentByPath("/p/A.st"), 0);
    disk.log.clear();
    // The result is the number of documents closed. After this, b points to a document that is
    // gone.
    EXPECT_EQ(manager.CloseDocumentByPath("/p/B.st"), 1);
    EXPECT_EQ(disk.log, std::vector<std::string>{"close /p/B.st"});  // its window was told
    EXPECT_TRUE(manager.Documents().empty());
}

}  // namespace
}  // namespace plc

namespace plc {
namespace {

// Answers the boxes from a script and records them.
class ScriptedBoxes : public IMessageBoxService {
public:
    MessageBoxAnswer Ask(const MessageBoxRequest& r) override {
        asked.push_back(r.text);
        // Once the script runs out the answer is Cancel, so one question too many stops the saving
        // and shows up as a false result.
        MessageBoxAnswer a = answers.empty() ? MessageBoxAnswer::Cancel : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return a;
    }
    std::vector<MessageBoxAnswer> answers;
    std::vector<std::string> asked;
};

TEST_F(DocumentManagerTest, TheSavePromptSavesSkipsOrStops) {
    for (const char* p : {"/p/A.st", "/p/B.st", "/p/C.st"}) {
        manager.CreatePouDocument(p, "x", "t", 0, 0, 0, true);
        // Changed in memory only: the disk still holds the "t" written at creation.
        manager.FindOrOpenDocument(p)->SetText("changed");
    }
    ScriptedBoxes boxes;
    // No skips A and goes on, Yes saves B, Cancel at C stops, so the result is false and only B is
    // changed on the disk.
    boxes.answers = {MessageBoxAnswer::No, MessageBoxAnswer::Yes, MessageBoxAnswer::Cancel};
    EXPECT_FALSE(manager.SaveAllModified(boxes));
    EXPECT_EQ(boxes.asked, (std::vector<std::string>{"是否保存对 A.st 的更改?", "是否保存对 B.st 的更改?",
                                                     "是否保存对 C.st 的更改?"}));
    EXPECT_EQ(disk.files["/p/A.st"], "t");
    EXPECT_EQ(disk.files["/p/B.st"], "changed");
    EXPECT_EQ(disk.files["/p/C.st"], "t");
    // Two answers are enough, as B was saved and is no longer modified. A is asked about again
    // because No leaves its flag set; a question about B would use up an answer and end in Cancel.
    boxes.answers = {MessageBoxAnswer::No, MessageBoxAnswer::No};
    EXPECT_TRUE(manager.SaveAllModified(boxes));
}

}  // namespace
}  // namespace plc
