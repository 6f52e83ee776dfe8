/*
 * Drives the functions that insert, modify and delete a variable declaration by node type, POU id
 * and variable class. They get the document from the declaration host, edit it and save it. A
 * hidden document is loaded from its file and closed after the call, while one already open stays
 * open, gains an undo step and has its views updated. The fake host's paths and openLocals decide
 * which case a test runs, and its counters show what was asked of it. The last test covers
 * breakpoints, which go to the service client instead.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TextDocFixture.h"
#include "support/FailingWrites.h"
#include "support/FakeEditorServices.h"
#include "support/TempFolder.h"

namespace plc::test {
namespace {

const std::string kVarHeader = std::string("VAR") + CILandSTEditDoc::kInsertMarker;
const std::string kGlobalHeader = std::string("VAR_GLOBAL") + CILandSTEditDoc::kInsertMarker;

class DeclarationServicesTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder.Path() / name).string();
        // Binary mode keeps \r\n as written, so files can be compared byte for byte. The temporary
        // stream closes at the end of the statement, which puts the bytes on disk before the path
        // is used.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempFolder folder{"decl-services"};
    FakeDeclarationHost host;
    RecordingMessageBox boxes;
};

TEST_F(DeclarationServicesTest, ClassKeywordsAreStrings50100On) {
    const char* expected[] = {"VAR_INPUT",       "VAR_OUTPUT", "VAR_IN_OUT", "VAR_GLOBAL", "VAR_EXTERNAL",
                              "VAR_EXTERNAL_PG", "VAR",        "VAR_CONFIG", "VAR_ACCESS", "VAR_TEMP"};
    // The class number is an offset from kIdsVarClassKeyword: 0 gives VAR_INPUT, 6 gives VAR.
    for (int c = 0; c < 10; ++c) EXPECT_EQ(LoadVarClassKeyword(c), expected[c]) << kIdsVarClassKeyword + c;
    // Outside 0 to 9 the keyword is empty, and InsertDeclaration refuses an empty keyword.
    EXPECT_EQ(LoadVarClassKeyword(10), "");
    EXPECT_EQ(LoadVarClassKeyword(-1), "");
}

TEST_F(DeclarationServicesTest, NoDocumentGivesZeroAndNoRefresh) {
    // No path and no open document is set on the host, so it has nothing to hand out, though each
    // of the three calls still asks it.
    EXPECT_EQ(InsertVariableDeclaration(6, 1, "a", "INT", "", vcLocal), 0);
    EXPECT_FALSE(ModifyVariableDeclaration(6, 1, "a", "b", "INT", "", vcLocal));
    EXPECT_FALSE(DeleteVariableDeclaration(6, 1, "a", vcLocal));
    EXPECT_EQ(host.refreshes, 0);
    EXPECT_EQ(host.opened.size(), 3u);
}

TEST_F(DeclarationServicesTest, NoHostGivesZero) {
    SetDeclarationHost(nullptr);
    EXPECT_EQ(InsertVariableDeclaration(6, 1, "a", "INT", "", vcLocal), 0);
    // Puts the fixture's host back, so the null pointer doesn't outlast the check.
    SetDeclarationHost(&host);
}

TEST_F(DeclarationServicesTest, HiddenDocumentIsSavedToItsFileAndClosed) {
    host.localPath = Write("P1V.st", "x := 1;\r\n");
    EXPECT_EQ(InsertVariableDeclaration(6, 1, "a", "INT", "5", vcLocal), 1);
    EXPECT_EQ(Read(host.localPath), kVarHeader + "\r\n        a : INT := 5 ; \r\nEND_VAR\r\nx := 1;\r\n");
    EXPECT_TRUE(host.hidden.empty());
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(host.refreshes, 1);

    // The document was closed after the insert, so this call works on what the insert saved to the
    // file.
    EXPECT_TRUE(ModifyVariableDeclaration(6, 1, "a", "a", "DINT", "", vcLocal));
    EXPECT_EQ(Read(host.localPath), kVarHeader + "\r\n        a : DINT ; \r\nEND_VAR\r\nx := 1;\r\n");
    EXPECT_TRUE(DeleteVariableDeclaration(6, 1, "a", vcLocal));
    EXPECT_EQ(Read(host.localPath), kVarHeader + "\r\nEND_VAR\r\nx := 1;\r\n");
    EXPECT_EQ(host.closed, 3);
    EXPECT_EQ(host.refreshes, 3);
    EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(DeclarationServicesTest, FailedEditSavesNothingButClosesAndRefreshes) {
    host.localPath = Write("P1V.st", "a := 1;\r\n");
    // The name a already stands in code, so the insert is refused. Its result doesn't tell whether
    // the text changed: 0 stands for no host, no document or a hidden document that couldn't be
    // saved. Modify and delete do report a failed edit, here because the file has no managed
    // section.
    EXPECT_EQ(InsertVariableDeclaration(6, 1, "a", "INT", "", vcLocal), 1);  // refused, still 1
    EXPECT_FALSE(DeleteVariableDeclaration(6, 1, "a", vcLocal));
    EXPECT_FALSE(ModifyVariableDeclaration(6, 1, "a", "b", "INT", "", vcLocal));
    EXPECT_EQ(Read(host.localPath), "a := 1;\r\n");
    EXPECT_EQ(host.closed, 3);
    EXPECT_EQ(host.refreshes, 3);
}

TEST_F(DeclarationServicesTest, GlobalClassesReachTheGlobalsFile) {
    host.globalsPath = Write("globals.st", "");
    host.localPath = Write("P1V.st", "");
    EXPECT_EQ(InsertVariableDeclaration(6, 1, "g", "BOOL", "", vcGlobal), 1);
    EXPECT_EQ(InsertVariableDeclaration(6, 1, "e", "BOOL", "", vcExternal), 1);
    // External variables go to the globals file too, but under their own keyword, and the later
    // section lands above the earlier one. The empty file loads as one empty line and every line
    // is saved with \r\n behind it, hence the bare \r\n at the end.
    EXPECT_EQ(Read(host.globalsPath), "VAR_EXTERNAL" + std::string(CILandSTEditDoc::kInsertMarker) +
                                          "\r\n        e : BOOL ; \r\nEND_VAR\r\n" + kGlobalHeader +
                                          "\r\n        g : BOOL ; \r\nEND_VAR\r\n\r\n");
    EXPECT_EQ(Read(host.localPath), "");
    ASSERT_EQ(host.opened.size(), 2u);
    EXPECT_EQ(host.opened[0], (std::array<int, 3>{6, 1, vcGlobal}));
    EXPECT_EQ(host.opened[1], (std::array<int, 3>{6, 1, vcExternal}));
}

TEST_F(DeclarationServicesTest, OpenDocumentStaysSavedSnapshottedAndRedrawn) {
    const std::string path = Write("P1V.st", "");
    CILandSTEditDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.SetPathName(path, false);
    doc.SetNodeInfo(6, 1);
    // Starts the history at the loaded text, so the step found after the insert is the insert's
    // own.
    doc.GetUndo().ResetHistory();
    RecordingPouView view(&doc);
    doc.AddView(&view);
    host.openLocals = &doc;

    EXPECT_EQ(InsertVariableDeclaration(6, 1, "a", "INT", "", vcLocal), 1);
    const TextLines withA = {kVarHeader, "        a : INT ; ", "END_VAR", ""};
    EXPECT_EQ(doc.GetLineArray(), withA);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(Read(path), kVarHeader + "\r\n        a : INT ; \r\nEND_VAR\r\n\r\n");
    EXPECT_EQ(host.closed, 0);
    // The caret is clamped before the redraw, so the view isn't drawn with a caret outside the
    // text.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"Clamp", "Redraw"}));
    // The declaration is an undo step of its own.
    ASSERT_TRUE(doc.GetUndo().CanUndo());
    doc.GetUndo().Undo();
    EXPECT_EQ(doc.GetLineArray(), TextLines{""});
    doc.GetUndo().Redo();
    EXPECT_EQ(doc.GetLineArray(), withA);

    // A removed line brings the caret back inside the text.
    view.caretLine = 3;
    view.caretColumn = 0;
    doc.GetLineArray().pop_back();  // the view left the last line empty behind END_VAR...
    // The line was removed directly in the array, so a snapshot brings the history up to date
    // before the next edit.
    doc.TakeSnapshot();
    view.caretLine = 2;
    view.caretColumn = 7;
    EXPECT_TRUE(DeleteVariableDeclaration(6, 1, "a", vcLocal));
    EXPECT_EQ(doc.GetLineArray(), (TextLines{kVarHeader, "END_VAR"}));
    EXPECT_EQ(view.caretLine, 1);
    EXPECT_EQ(view.caretColumn, 7);
    // The document holds a pointer to the view, which is destroyed first as the later local, so it
    // has to be taken out before the scope ends.
    doc.RemoveView(&view);
}

TEST_F(DeclarationServicesTest, FailedSaveOfAHiddenDocumentGivesZeroAndLosesTheEdit) {
    host.localPath = Write("P1V.st", "x := 1;\r\n");
    {
        // Writes fail as long as this object lives; the block ends that before the file is read
        // back.
        FailingWrites failing;
        EXPECT_EQ(InsertVariableDeclaration(6, 1, "a", "INT", "", vcLocal), 0);
    }
    EXPECT_EQ(Read(host.localPath), "x := 1;\r\n");
    EXPECT_EQ(host.closed, 1);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "保存文件失败：" + host.localPath);
}

TEST_F(DeclarationServicesTest, FailedSaveOfAnOpenDocumentKeepsTheEditMarkedModified) {
    const std::string path = Write("P1V.st", "");
    CILandSTEditDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.SetPathName(path, false);
    RecordingPouView view(&doc);
    doc.AddView(&view);
    host.openLocals = &doc;
    {
        FailingWrites failing;
        // Unlike with a hidden document the result is 1, because the edit lives on in the open
        // one: three new lines above the empty one make 4. The modified flag stays set, as the
        // file doesn't hold them yet.
        EXPECT_EQ(InsertVariableDeclaration(6, 1, "a", "INT", "", vcLocal), 1);
    }
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetLineCount(), 4);
    EXPECT_EQ(Read(path), "");
    EXPECT_EQ(host.closed, 0);
    doc.RemoveView(&view);
}

TEST(SendBreakpointTest, SetAndClearCarryLinePouIdAndNodeType) {
    EXPECT_FALSE(SendBreakpoint(true, 6, 2, 9));  // no context
    FakeServiceContext context;
    EXPECT_TRUE(SendBreakpoint(true, 6, 2, 9));
    EXPECT_TRUE(SendBreakpoint(false, 8, 3, 0));
    ASSERT_EQ(context.client.calls.size(), 2u);
    EXPECT_EQ(context.client.calls[0].position[0], 9);
    EXPECT_EQ(context.client.calls[0].position[1], 2);
    EXPECT_EQ(context.client.calls[0].position[2], 6);
    EXPECT_TRUE(context.client.calls[0].set);
    EXPECT_EQ(context.client.calls[1].position[0], 0);
    EXPECT_EQ(context.client.calls[1].position[1], 3);
    EXPECT_EQ(context.client.calls[1].position[2], 8);
    EXPECT_FALSE(context.client.calls[1].set);
    context.client.answer = 0;  // offline: no reply
    EXPECT_FALSE(SendBreakpoint(false, 6, 2, 9));
}

}  // namespace
}  // namespace plc::test
