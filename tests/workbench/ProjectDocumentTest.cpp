// The workbench's project document: the library imports of the project menu
// reach the project model and keep their folders in the settings store.

#include "workbench/ProjectDocument.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/FileSystem.h"
#include "support/FakeDocumentServices.h"
#include "support/FakeWorkspaceDialogs.h"
#include "support/RecordingMessageBoxService.h"
#include "support/TempFolder.h"
#include "workbench/StudioSettings.h"
#include "workbench/commands/CommandIds.h"

namespace plc::test {
namespace {

// Builds a real project in a temporary folder, with one function file and one function block file
// to import. Dialogs, services and message boxes are fakes, so the tests script the answers and
// read back the requests.
class ProjectDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = dir.Path().string() + "/";
        ASSERT_TRUE(MakeDirectory(base + "prog"));
        ASSERT_TRUE(MakeDirectory(base + "libs"));
        std::ofstream(base + "libs/Ext.fnl") << "FUNCTION Ext : INT\nEND_FUNCTION\n";
        std::ofstream(base + "libs/Blk.fbl") << "FUNCTION_BLOCK Blk\nEND_FUNCTION_BLOCK\n";
        // The answer has to be queued before NewProject runs, since the fake dialog has nobody to
        // ask.
        dialogs.newProjectAnswers.push_back(NewProjectChoice{base, "P"});
        ASSERT_TRUE(project.NewProject());
    }
    // Finds the folder node by label and type, then compares the names of its direct children
    // only. A match deeper in the tree does not count.
    bool HasChild(const char* folder, int32_t type, const std::string& name) {
        CWkspTreeDoc& doc = project.Document();
        for (HTREEITEM c : doc.m_pTree->GetChildren(doc.FindNodeByName(kNoItem, folder, type)))
            if (doc.GetNode(c)->m_strName == name) return true;
        return false;
    }

    // The folder comes first because the project and the settings build their paths from it while
    // they are constructed. The fakes likewise precede the project that takes their addresses.
    TempFolder dir;
    std::string base;
    FakeWorkspaceDialogs dialogs;
    FakeDocumentServices services;
    RecordingMessageBoxService boxes;
    CProjectDocument project{dir.Path() / "prog", &dialogs, &services, &boxes};
    CStudioSettings settings{dir.Path() / "settings.ini"};
};

TEST_F(ProjectDocumentTest, TheLibraryImportsKeepTheirFoldersInTheSettingsStore) {
    project.SetSettings(&settings);
    // Only the function key gets a value, so the two imports cover both cases: the first dialog
    // starts in the stored folder, the second in the default one.
    ASSERT_TRUE(settings.Write(kSysConfigKey, "PrevFnLibrary", base + "libs/"));
    dialogs.libraryAnswers = {base + "libs/Ext.fnl", base + "libs/Blk.fbl"};
    EXPECT_TRUE(project.OnProjectCommand(cmd::kImportFunction));
    EXPECT_TRUE(project.OnProjectCommand(cmd::kImportFunctionBlock));
    ASSERT_EQ(dialogs.libraryRequests.size(), 2u);
    EXPECT_EQ(dialogs.libraryRequests[0].startFolder, base + "libs/");
    EXPECT_EQ(dialogs.libraryRequests[1].startFolder, base + "prog/FBLibrary/");  // no value yet
    EXPECT_TRUE(HasChild(kLabelFunctions, NODE_FUNCTION_FOLDER, "Ext"));
    EXPECT_TRUE(HasChild(kLabelFunctionBlocks, NODE_FB_FOLDER, "Blk"));
    // The chosen file's folder is stored with its closing slash and without the file name:
    // "libs/Blk.fbl" leaves "libs/".
    EXPECT_EQ(settings.Read(kSysConfigKey, "PrevFBLibrary", 260), base + "libs/");
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_FALSE(project.OnProjectCommand(cmd::kOpenProject));  // not a project command
}

TEST_F(ProjectDocumentTest, WithoutASettingsStoreTheImportRefusesBeforeItsDialog) {
    // True means that the command belongs to the project document, not that the import succeeded.
    // Here it is refused with one message box.
    EXPECT_TRUE(project.OnProjectCommand(cmd::kImportFunction));
    EXPECT_TRUE(dialogs.libraryRequests.empty());
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "写注册表失败，请稍候重试！");
}

}  // namespace
}  // namespace plc::test
