/*
 * Checks a project's life from creation through opening, saving, saving under another name and
 * closing, with the stress on what remains when a step is cancelled or fails. Each test brings a
 * project up through the fixture, sets a cancelled save prompt or a file fault, runs one document
 * operation and compares tree, paths, boxes and file bytes with a state taken before. The last
 * tests cover the task file written from the tree, the lookup of nodes by label and type, and the
 * removal of subtrees.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProjectFixture.h"
#include "support/ProjectNodes.h"

namespace plc::test {
namespace {

class ProjectLifecycleTest : public ProjectFixture {
protected:
    bool Called(const std::string& call) const {
        return std::find(services.calls.begin(), services.calls.end(), call) != services.calls.end();
    }
    // Fails every move whose source ends in suffix.
    void FailMoveOf(const std::string& suffix) {
        // The suffix is captured by value because the hook is still called after this function has
        // returned. An empty suffix matches any path, since the comparison then covers zero
        // characters at the end; with "P1.qvp" only moves from a path ending that way fail.
        SetFileFaultHook([suffix](const char* op, const std::string& path) {
            return std::string(op) == kFileOpMove && path.size() >= suffix.size() &&
                   path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
        });
    }
    std::vector<std::string> FileNames() const {
        std::vector<std::string> out;
        std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
            // An item without a node adds no name, but its children are still visited.
            if (const CProjNode* node = doc.GetNode(item)) out.push_back(node->m_strFile);
            for (HTREEITEM child : doc.m_pTree->GetChildren(item)) walk(child);
        };
        walk(doc.m_pTree->GetRootItem());
        return out;
    }
};

TEST_F(ProjectLifecycleTest, NewCancelledChangesNothing) {
    // No answer is queued, which the dialog fake treats as a cancel. The recorded mode at the end
    // proves that the dialog was really shown.
    doc.NewProject();
    ExpectNoProject();
    EXPECT_TRUE(services.calls.empty());
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_EQ(dialogs.modes, std::vector<NewProjectMode>{NewProjectMode::New});
}

TEST_F(ProjectLifecycleTest, NewWithSaveAllCancelledKeepsTheFirstProjectAndRemovesTheNewFolder) {
    NewProject("P1");
    Bytes before = ReadBytes(ProjectFile("P1"));
    // Stands for the user cancelling the prompt to save open editors. Creating P2 has to get past
    // this prompt because P1 is still open.
    services.saveAllResult = false;
    dialogs.newProjectAnswers.push_back(NewProjectChoice{base, "P2"});
    doc.NewProject();
    EXPECT_TRUE(doc.m_bProjectOpen);
    EXPECT_EQ(doc.GetProjectName(), "P1");
    EXPECT_EQ(doc.GetPathName(), ProjectFile("P1"));
    // One top-level item means that the second project's tree was not put beside the first.
    EXPECT_EQ(doc.m_pTree->GetChildren(kNoItem).size(), 1u);
    EXPECT_EQ(doc.m_pTree->GetItemText(doc.m_pTree->GetRootItem()), "工程 : P1");
    EXPECT_FALSE(FileExists(base + "P2"));
    EXPECT_EQ(ReadBytes(ProjectFile("P1")), before);
}

TEST_F(ProjectLifecycleTest, NewRefusesAnInvalidProjectName) {
    // Fifty letters are refused as a project name, with a single error box and no project left
    // open.
    dialogs.newProjectAnswers.push_back(NewProjectChoice{base, std::string(50, 'a')});
    doc.NewProject();
    ExpectNoProject();
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].title, "错误");
}

TEST_F(ProjectLifecycleTest, NewWhoseFirstSaveFailsLeavesNoProject) {
    // Only writes to the project file fail, so creation gets as far as its first save and then has
    // to undo itself.
    SetFileFaultHook([](const char* op, const std::string& path) {
        return std::string(op) == kFileOpWrite && path.ends_with(".qvp");
    });
    dialogs.newProjectAnswers.push_back(NewProjectChoice{base, "P1"});
    doc.NewProject();
    ExpectNoProject();
    ASSERT_FALSE(boxes.asked.empty());
    // The last box is compared, because other boxes may come before it; it names the full path of
    // the file.
    EXPECT_EQ(boxes.asked.back().text, "保存文件失败：" + ProjectFile("P1"));
    EXPECT_EQ(services.menu, std::nullopt);
}

TEST_F(ProjectLifecycleTest, OpenOverAModifiedProjectWithSaveAllCancelledKeepsTheFirst) {
    NewProject("P1");
    NewProject("P2");
    // Creating P2 left P2 open, so P1 has to be opened again before it can be the project that
    // must survive.
    ASSERT_TRUE(doc.OpenProject(ProjectFile("P1")));
    doc.SetModifiedFlag();
    services.saveAllResult = false;
    EXPECT_FALSE(doc.OpenProject(ProjectFile("P2")));
    EXPECT_TRUE(doc.m_bProjectOpen);
    EXPECT_EQ(doc.GetProjectName(), "P1");
    EXPECT_EQ(doc.GetPathName(), ProjectFile("P1"));
    // Twelve is the item count of a fresh project's tree; a tree half replaced by P2 would show
    // another number.
    EXPECT_EQ(doc.m_pTree->GetCount(), 12u);
}

TEST_F(ProjectLifecycleTest, CloseSavesAModifiedProjectThenClosesEveryDocument) {
    NewProject("P1");
    HTREEITEM programs = doc.FindNodeByName(kNoItem, "程序", NODE_PROGRAM_FOLDER);
    // The value 7 is a marker: it is found again after reopening only if closing wrote the project
    // file.
    doc.GetNode(programs)->m_nParam1 = 7;
    doc.SetModifiedFlag();
    // Creating the project has already logged calls, and the exact list below should hold those of
    // the close alone.
    services.calls.clear();
    EXPECT_TRUE(doc.CloseProject());
    EXPECT_FALSE(doc.m_bProjectOpen);
    EXPECT_EQ(doc.m_pTree->GetCount(), 0u);
    // The order is part of the contract: editors are saved while their documents are still open,
    // and the menu is reset last.
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"SaveAllModified", "CloseAllDocuments", "ShowDocumentMenu(none)"}));
    // With nothing open, closing returns false.
    EXPECT_FALSE(doc.CloseProject());
    ASSERT_TRUE(doc.OpenProject(ProjectFile("P1")));
    // The node is looked up again because the earlier handle belonged to the tree that was closed.
    EXPECT_EQ(doc.GetNode(doc.FindNodeByName(kNoItem, "程序", NODE_PROGRAM_FOLDER))->m_nParam1, 7);
}

TEST_F(ProjectLifecycleTest, FailedSaveKeepsTheOldFileAndTheModifiedMark) {
    NewProject("P1");
    Bytes before = ReadBytes(ProjectFile("P1"));
    doc.GetNode(doc.FindNodeByName(kNoItem, "程序"))->m_nParam1 = 3;
    doc.SetModifiedFlag();
    SetFileFaultHook([](const char* op, const std::string& path) {
        return std::string(op) == kFileOpWrite && path.ends_with(".qvp");
    });
    boxes.asked.clear();
    EXPECT_FALSE(doc.SaveProject());
    // The mark must stay set, or a later close would take the project as saved and lose the
    // change.
    EXPECT_TRUE(doc.IsModified());
    // The failed write must not have cut short or replaced the previous file.
    EXPECT_EQ(ReadBytes(ProjectFile("P1")), before);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "保存文件失败：" + ProjectFile("P1"));
    EXPECT_EQ(boxes.asked[0].title, "错误");
}

TEST_F(ProjectLifecycleTest, SaveAsMovesTheProjectAndLeavesTheOldFileAlone) {
    NewProject("P1");
    // These files cover the copy rules: P1.cxt carries the project's name and becomes P2.cxt,
    // Main_PV.st does not and keeps its name, and the Bin subfolder is left behind.
    WriteBytes(base + "P1/P1.cxt", Bytes(34, 1));
    WriteBytes(base + "P1/Main_PV.st", Bytes{'x'});
    MakeDirectory(base + "P1/Bin/");
    WriteBytes(base + "P1/Bin/a.o", Bytes{1});
    Bytes oldFile = ReadBytes(ProjectFile("P1"));
    services.calls.clear();
    dialogs.newProjectAnswers.push_back(NewProjectChoice{base, "P2"});
    doc.OnProjectSaveAs();
    EXPECT_EQ(dialogs.modes.back(), NewProjectMode::SaveAs);
    ASSERT_FALSE(boxes.asked.empty());
    EXPECT_EQ(boxes.asked.back().text, "工程另存完成！");
    EXPECT_EQ(boxes.asked.back().title, "信息");
    EXPECT_EQ(doc.GetPathName(), ProjectFile("P2"));
    EXPECT_EQ(doc.m_strProjectDir, base + "P2/");
    EXPECT_EQ(doc.GetProjectName(), "P2");
    EXPECT_EQ(doc.m_pTree->GetItemText(doc.m_pTree->GetRootItem()), "工程 : P2");
    // The two files not written above, P2_GV.st and P2_TCI.cif, come from the new project's own
    // P1_GV.st and P1_TCI.cif.
    EXPECT_EQ(*ListPlainFiles(base + "P2/"),
              (std::vector<std::string>{"Main_PV.st", "P2.cxt", "P2.qvp", "P2_GV.st", "P2_TCI.cif"}));
    EXPECT_FALSE(FileExists(base + "P2/Bin"));
    // Editors were saved before the copy and the old project's editors closed after it.
    ASSERT_GE(services.calls.size(), 2u);
    EXPECT_EQ(services.calls.front(), "SaveAllModified");
    EXPECT_EQ(services.calls.back(), "CloseAllDocuments");

    // An edit and a save after the move show where the document now writes: the value 5 goes to
    // P2, while P1's file keeps its earlier bytes.
    doc.GetNode(doc.FindNodeByName(kNoItem, "程序"))->m_nParam1 = 5;
    ASSERT_TRUE(doc.SaveProject());
    EXPECT_EQ(ReadBytes(ProjectFile("P1")), oldFile);
    ASSERT_TRUE(doc.OpenProject(ProjectFile("P2")));
    EXPECT_EQ(doc.GetNode(doc.FindNodeByName(kNoItem, "程序"))->m_nParam1, 5);
    // The nodes store file names, so renaming on disk is not enough; the stored names must have
    // changed in the saved project too.
    EXPECT_EQ(doc.GetNode(doc.FindNodeByName(kNoItem, "全局变量"))->m_strFile, "P2_GV.st");
    EXPECT_EQ(doc.GetNode(doc.FindNodeByName(kNoItem, "任务"))->m_strFile, "P2_TCI.cif");
    EXPECT_EQ(doc.GetNode(doc.FindNodeByName(kNoItem, "映射IO标签"))->m_strFile, "P2.cxt");
}

TEST_F(ProjectLifecycleTest, SaveAsUnderTheSameNameInAnotherFolderNeedsNoRenames) {
    NewProject("P1");
    std::string other = base + "other/";
    MakeDirectory(other);
    // An empty suffix makes each move fail, so success here proves that the same project name
    // leads to no rename at all.
    FailMoveOf("");  // any rename would fail
    dialogs.newProjectAnswers.push_back(NewProjectChoice{other, "P1"});
    doc.OnProjectSaveAs();
    EXPECT_EQ(boxes.asked.back().text, "工程另存完成！");
    EXPECT_EQ(doc.GetPathName(), other + "P1/P1.qvp");
    EXPECT_EQ(*ListPlainFiles(other + "P1/"), (std::vector<std::string>{"P1.qvp", "P1_GV.st", "P1_TCI.cif"}));
}

TEST_F(ProjectLifecycleTest, SaveAsCancelledAtTheSavePromptCopiesNothing) {
    NewProject("P1");
    // The prompt is cancelled after the new name was chosen, so the target folder must not exist
    // afterwards.
    services.saveAllResult = false;
    dialogs.newProjectAnswers.push_back(NewProjectChoice{base, "P2"});
    doc.OnProjectSaveAs();
    EXPECT_FALSE(FileExists(base + "P2"));
    EXPECT_EQ(doc.GetPathName(), ProjectFile("P1"));
    EXPECT_TRUE(doc.m_bProjectOpen);
}

TEST_F(ProjectLifecycleTest, ARenameFailureRemovesTheNewFolderAndReopensTheOldProject) {
    // Six rounds: each of the three renames fails once with an unmodified project and once with a
    // modified one.
    for (bool modified : {false, true}) {
        for (const char* suffix : {"P1_TCI.cif", "P1_GV.st", "P1.qvp"}) {
            SCOPED_TRACE(std::string(suffix) + (modified ? " modified" : ""));
            // The previous round's fault must be gone before a new P1 is created.
            SetFileFaultHook({});
            NewProject("P1");
            Bytes before = ReadBytes(ProjectFile("P1"));
            // Labels and file names are kept apart, since a rename could change a node's stored
            // file name without touching its label.
            std::vector<std::string> labels = Labels();
            std::vector<std::string> files = FileNames();
            if (modified) {
                doc.GetNode(doc.FindNodeByName(kNoItem, "程序"))->m_nParam1 = 9;
                doc.SetModifiedFlag();
            }
            FailMoveOf(suffix);
            boxes.asked.clear();
            dialogs.newProjectAnswers.push_back(NewProjectChoice{base, "P2"});
            doc.OnProjectSaveAs();
            EXPECT_FALSE(FileExists(base + "P2"));
            ASSERT_FALSE(boxes.asked.empty());
            EXPECT_EQ(boxes.asked[0].text, "工程另存失败！");
            EXPECT_EQ(boxes.asked[0].title, "错误");
            EXPECT_TRUE(doc.m_bProjectOpen);
            EXPECT_EQ(doc.GetPathName(), ProjectFile("P1"));
            EXPECT_EQ(doc.GetProjectName(), "P1");
            EXPECT_EQ(Labels(), labels);
            EXPECT_EQ(FileNames(), files);
            // In the modified rounds the edit to 9 is not kept: the mark is clear and the file
            // still has its earlier bytes.
            EXPECT_FALSE(doc.IsModified());
            EXPECT_EQ(ReadBytes(ProjectFile("P1")), before);
            SetFileFaultHook({});
            ASSERT_TRUE(doc.CloseProject());
            // Closing must not write anything either, which it would if some change were still
            // pending.
            EXPECT_EQ(ReadBytes(ProjectFile("P1")), before);
            // The next round creates P1 at the same place, so the folder has to go.
            RemoveTree(base + "P1/");
        }
    }
}

TEST_F(ProjectLifecycleTest, TaskFileFromTheTree) {
    NewProject("P1");
    HTREEITEM tasks = doc.FindNodeByName(kNoItem, "任务", NODE_TASK_FOLDER);
    // The four parameters are interval 50, priority 3, stack 2 and one program, in the order in
    // which they appear in the file.
    HTREEITEM taskItem = AddTreeNode(doc, tasks, "T1", NODE_TASK, "", {50, 3, 2, 1}, 22);
    AddTreeNode(doc, taskItem, "Main", NODE_TASK_PROGRAM, "", {1, 0, 0, 0}, 16);
    // The task folder's first parameter is its task count; nodes added by hand need it set by
    // hand.
    doc.GetNode(tasks)->m_nParam1 = 1;
    EXPECT_EQ(doc.WriteTaskConfig(), 0);
    // The file starts with the task count as four bytes, low byte first, followed by the name
    // padded with zeros to 32 bytes.
    Bytes expected = {1, 0, 0, 0, 'T', '1'};
    expected.resize(4 + 32, 0);
    for (uint8_t v : {50, 3, 2, 1}) {
        expected.push_back(v);
        expected.insert(expected.end(), 3, 0);
    }
    for (char c : std::string("Main")) expected.push_back(static_cast<uint8_t>(c));
    // The count takes 4 bytes, the task 32 + 4 * 4 = 48 and the program name 32; the program's id,
    // 0 here, adds the last 4 and gives 88.
    expected.resize(4 + 48 + 32, 0);
    expected.insert(expected.end(), 4, 0);
    ASSERT_EQ(expected.size(), 88u);
    EXPECT_EQ(ReadBytes(base + "P1/P1_TCI.cif"), expected);
}

TEST_F(ProjectLifecycleTest, TaskFileThatCannotBeWrittenIsReported) {
    NewProject("P1");
    SetFileFaultHook([](const char* op, const std::string& path) {
        return std::string(op) == kFileOpWrite && path.ends_with("_TCI.cif");
    });
    boxes.asked.clear();
    // The result is 0 here as it is after a successful write, so the message box is what tells the
    // two apart.
    EXPECT_EQ(doc.WriteTaskConfig(), 0);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "无法创建任务配置文件:" + base + "P1/P1_TCI.cif。");
    EXPECT_EQ(boxes.asked[0].title, "系统错误");
}

TEST_F(ProjectLifecycleTest, FoldersAreFoundByLabelAndType) {
    NewProject("P1");
    // An imported function block named like the task folder comes first in pre-order.
    HTREEITEM fbs = doc.FindNodeByName(kNoItem, "功能块", NODE_FB_FOLDER);
    HTREEITEM fakeItem = AddTreeNode(doc, fbs, "任务", NODE_FB, "/lib/任务.fbl", {-1, 0, 0, 0}, 28);
    // Without a type the first match in pre-order wins, which is the function block.
    EXPECT_EQ(doc.FindNodeByName(kNoItem, "任务"), fakeItem);
    HTREEITEM real = doc.FindNodeByName(kNoItem, "任务", NODE_TASK_FOLDER);
    EXPECT_NE(real, fakeItem);
    EXPECT_EQ(doc.GetNode(real)->m_nType, NODE_TASK_FOLDER);
    doc.WriteTaskConfig();
    // Four zero bytes are a task count of 0: the writer took its tasks from the real folder and
    // not from the block of the same label.
    EXPECT_EQ(ReadBytes(base + "P1/P1_TCI.cif"), Bytes(4, 0));
    // An item without a node is not searched below.
    EXPECT_EQ(doc.FindNodeByName(doc.m_pTree->InsertItem("bare", 0, kNoItem), "任务"), kNoItem);
}

TEST_F(ProjectLifecycleTest, DeletingASubtreeTakesItsNodes) {
    NewProject("P1");
    HTREEITEM config = doc.FindNodeByName(kNoItem, "工程配置", NODE_CONFIG_FOLDER);
    doc.DeleteNodeObjects(config);
    // Six of the twelve items go, the configuration folder and what lies below it.
    EXPECT_EQ(doc.m_pTree->GetCount(), 6u);
    EXPECT_EQ(doc.FindNodeByName(kNoItem, "任务"), kNoItem);
    // Without an argument the whole tree is removed.
    doc.DeleteNodeObjects();
    EXPECT_EQ(doc.m_pTree->GetCount(), 0u);
}

}  // namespace
}  // namespace plc::test
