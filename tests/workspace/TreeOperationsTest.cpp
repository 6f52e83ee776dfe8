// The project tree's operations on a real temporary project with scripted
// dialogs: the tree, the files on disk, the saved project file and the task
// file after each of them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProjectFixture.h"
#include "support/ProjectNodes.h"
#include "compiler/IdCounters.h"
#include "link/TaskConfigFile.h"
#include "platform/FileSystem.h"

namespace plc::test {
namespace {

// Drives the tree operations the way a user would. The helpers select an item, queue the dialog
// answers, call the document and then drop any answers left over, so that one refused operation
// cannot feed the next. ExpectSaved and ExpectTaskFile compare the two files on disk with the
// tree, and a test calls them after an operation that should have written those files.
class TreeOperationsTest : public ProjectFixture {
protected:
    void SetUp() override {
        NewProject("demo");
        pdir = doc.m_strProjectDir;
        // Boxes shown while the project was created are dropped, so a test can compare the whole
        // list with its own.
        boxes.asked.clear();
    }

    // The type is given along with the label, since another node may bear a folder's label.
    HTREEITEM Folder(const char* label, int32_t type) const { return doc.FindNodeByName(kNoItem, label, type); }
    HTREEITEM Functions() const { return Folder(kLabelFunctions, NODE_FUNCTION_FOLDER); }
    HTREEITEM Programs() const { return Folder(kLabelPrograms, NODE_PROGRAM_FOLDER); }
    HTREEITEM Tasks() const { return Folder(kLabelTasks, NODE_TASK_FOLDER); }
    HTREEITEM Child(HTREEITEM parent, const std::string& name) const {
        // Compares the node's stored name, with case, and not the label shown in the tree. No
        // match gives kNoItem, which tests also use to prove that a node is gone.
        for (HTREEITEM c : doc.m_pTree->GetChildren(parent))
            if (doc.GetNode(c) && doc.GetNode(c)->m_strName == name) return c;
        return kNoItem;
    }
    std::vector<std::string> ChildNames(HTREEITEM parent) const {
        std::vector<std::string> out;
        for (HTREEITEM c : doc.m_pTree->GetChildren(parent)) out.push_back(doc.GetNode(c)->m_strName);
        return out;
    }

    void AddPou(HTREEITEM folder, int kind, const std::string& name, int32_t language = 1, bool isArray = false) {
        doc.m_pTree->SelectItem(folder);
        dialogs.insertPouAnswers.push_back(InsertPouChoice{name, isArray, language});
        // Kind 0 is a data type, 1 a program, 2 a function block and 3 a function. Blocks and
        // functions ask for a definition text, and an array type asks for its array text; the
        // other cases need the first answer alone.
        if (kind == 2 || kind == 3) dialogs.definitionAnswers.push_back("FUNCTION " + name + "\nEND_FUNCTION\n");
        if (kind == 0 && isArray) dialogs.arrayAnswers.push_back("ARRAY[0..9] OF INT");
        doc.AddPouNode(kind);
        ClearScripts();
    }
    // What a refused operation did not ask stays unasked.
    void ClearScripts() {
        // Message box answers are included, because an unused Yes would confirm a later delete.
        dialogs.insertPouAnswers.clear();
        dialogs.renameAnswers.clear();
        dialogs.taskAnswers.clear();
        dialogs.selectProgramAnswers.clear();
        dialogs.arrayAnswers.clear();
        dialogs.definitionAnswers.clear();
        boxes.answers.clear();
    }
    void AddFunction(const std::string& name) { AddPou(Functions(), 3, name); }
    void AddProgram(const std::string& name, int32_t language = 1) { AddPou(Programs(), 1, name, language); }
    void InsertTask(const std::string& name, const std::string& program, int32_t interval = 10, int32_t priority = 1) {
        doc.m_pTree->SelectItem(Tasks());
        // The last value, 2, is the stack, which is the same for each task made here. A new task
        // also asks for its first program, so both answers are needed.
        dialogs.taskAnswers.push_back(TaskChoice{name, interval, priority, 2});
        dialogs.selectProgramAnswers.push_back(program);
        doc.InsertTask();
        ClearScripts();
    }
    void AddToTask(const std::string& task, const std::string& program) {
        // The task has to exist: for an unknown name Child returns kNoItem and that would be
        // selected.
        doc.m_pTree->SelectItem(Child(Tasks(), task));
        dialogs.selectProgramAnswers.push_back(program);
        doc.AddProgramToTask();
        ClearScripts();
    }
    void Delete(HTREEITEM item) {
        doc.m_pTree->SelectItem(item);
        // Confirms the question that is asked before a delete; the test for No queues its answer
        // itself.
        boxes.answers.push_back(MessageBoxAnswer::Yes);
        doc.DeleteNode();
        ClearScripts();
    }
    void Rename(HTREEITEM item, const std::string& name) {
        doc.m_pTree->SelectItem(item);
        dialogs.renameAnswers.push_back(name);
        doc.RenameNode();
        ClearScripts();
    }
    bool Exists(const std::string& file) const { return FileExists(pdir + file); }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const MessageBoxRequest& r : boxes.asked) out.push_back(r.text);
        return out;
    }

    // The tree with every node's record, in pre-order.
    static std::vector<std::string> Records(const CWkspTreeDoc& d) {
        // Label and stored name are both listed, so a rename that changed just one of them shows
        // up. The order of the lines is the order of the tree.
        std::vector<std::string> out;
        std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
            const CProjNode* n = d.GetNode(item);
            // A task program's language is not stored: the program folder has it.
            int32_t p1 = n->m_nType == NODE_TASK_PROGRAM ? 0 : n->m_nParam1;
            out.push_back(d.m_pTree->GetItemText(item) + "|" + n->m_strName + "|" + std::to_string(n->m_nType) + "|" +
                          n->m_strFile + "|" + std::to_string(p1) + "," + std::to_string(n->m_nParam2) +
                          "," + std::to_string(n->m_nParam3) + "," + std::to_string(n->m_nParam4));
            for (HTREEITEM c : d.m_pTree->GetChildren(item)) walk(c);
        };
        walk(d.m_pTree->GetRootItem());
        return out;
    }
    // The saved project file holds the tree as it stands.
    void ExpectSaved() {
        // The second document gets fakes of its own, so opening the project leaves no calls or
        // boxes in the ones the test is checking.
        FakeWorkspaceDialogs otherDialogs;
        FakeDocumentServices otherServices;
        RecordingMessageBoxService otherBoxes;
        CWkspTreeDoc other(doc.m_strProgramDir, &otherDialogs, &otherServices, &otherBoxes);
        // Opened under the fixed name "demo", which SetUp gave the project.
        ASSERT_TRUE(other.OpenProject(ProjectFile("demo")));
        EXPECT_EQ(Records(other), Records(doc));
    }
    // The task file is the tree's tasks, built here independently.
    void ExpectTaskFile() {
        std::vector<TaskBlock> blocks;
        for (HTREEITEM t : doc.m_pTree->GetChildren(Tasks())) {
            const CProjNode* task = doc.GetNode(t);
            TaskBlock b;
            // The task's parameters hold interval, priority and stack in this order, and the
            // fourth holds the number of its programs.
            b.task.SetName(task->m_strName);
            b.task.interval = static_cast<uint32_t>(task->m_nParam1);
            b.task.priority = static_cast<uint32_t>(task->m_nParam2);
            b.task.stack = static_cast<uint32_t>(task->m_nParam3);
            // The stored count is checked against the children, because it is kept separately from
            // them and can drift after an insert or a delete.
            EXPECT_EQ(static_cast<size_t>(task->m_nParam4), doc.m_pTree->GetChildren(t).size());
            for (HTREEITEM p : doc.m_pTree->GetChildren(t)) {
                TaskProgramRecord r;
                r.SetName(doc.GetNode(p)->m_strName);
                // A program's id is the second parameter; the first holds its language.
                r.id = static_cast<uint32_t>(doc.GetNode(p)->m_nParam2);
                b.programs.push_back(r);
            }
            blocks.push_back(b);
        }
        // The folder keeps the number of tasks in the same way.
        EXPECT_EQ(static_cast<size_t>(doc.GetNode(Tasks())->m_nParam1), blocks.size());
        EXPECT_EQ(ReadBytes(pdir + "demo_TCI.cif"), EncodeTaskConfig(blocks));
    }

    std::string pdir;
};

TEST_F(TreeOperationsTest, AddingSortsUpperCasedAndRefusesADuplicateInAnyCase) {
    AddFunction("abc");
    AddFunction("Abc");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"已经有同名功能存在！"});
    EXPECT_EQ(boxes.asked[0].title, "警告");
    AddFunction("Abd");
    AddFunction("_x");
    AddFunction("AAA");
    // Upper-casing decides where "_x" goes: '_' is 0x5F, behind 'Z' at 0x5A but ahead of 'a' at
    // 0x61. Compared in lower case it would come before the letters.
    EXPECT_EQ(ChildNames(Functions()), (std::vector<std::string>{"AAA", "abc", "Abd", "_x"}));
    EXPECT_TRUE(Exists("Abd_F.st"));
    // The refused name left no file behind.
    EXPECT_FALSE(Exists("Abc_F.st"));
    ASSERT_FALSE(services.created.empty());
    // AAA was added last, so it is the last document created although it comes first in the tree.
    const auto& made = services.created.back();
    EXPECT_EQ(made.path, pdir + "AAA_F.st");
    EXPECT_EQ(made.nodeType, NODE_FUNCTION);
    EXPECT_EQ(made.partKind, 2);
    EXPECT_TRUE(made.visible);
    ExpectSaved();
}

TEST_F(TreeOperationsTest, InsertPositionComparesGbkBytesAndUpperCasesAsciiOnly) {
    // A GBK name sorts behind every ASCII one; its trail bytes are not upper-cased.
    AddFunction("变量");
    AddFunction("zz");
    // The lead byte of a GBK character is above 0x7F, so "zz" comes first although it was added
    // second.
    EXPECT_EQ(ChildNames(Functions()), (std::vector<std::string>{"zz", "变量"}));
    // The result tells three cases apart: kNoItem for a name already there when case is ignored,
    // kInsertFirst for a place before the first child, and otherwise the sibling to insert after.
    EXPECT_EQ(doc.FindInsertPosition(Functions(), "ZZ"), kNoItem);
    EXPECT_EQ(doc.FindInsertPosition(Functions(), "a"), kInsertFirst);
    EXPECT_EQ(doc.FindInsertPosition(Functions(), "zzz"), Child(Functions(), "zz"));
}

TEST_F(TreeOperationsTest, IdsFillTheFirstGapAndTheFolderFollowsTheLargest) {
    AddFunction("a");
    AddFunction("b");
    AddFunction("c");
    // Ids start at 0, so three functions have 0, 1 and 2, and the folder stores the largest id and
    // not the count.
    EXPECT_EQ(doc.GetNode(Functions())->m_nParam1, 2);
    Delete(Child(Functions(), "b"));
    EXPECT_FALSE(Exists("b_F.st"));
    EXPECT_EQ(doc.GetNode(Functions())->m_nParam1, 2);  // {0, 2}
    AddFunction("d");
    // The id 1 that b gave up is the first gap and is used before a new largest one.
    EXPECT_EQ(doc.GetNode(Child(Functions(), "d"))->m_nParam2, 1);
    AddFunction("e");  // {0, 1, 2}
    // With no gap left the next id is the largest plus one, 2 + 1 = 3.
    EXPECT_EQ(doc.GetNode(Child(Functions(), "e"))->m_nParam2, 3);
    EXPECT_EQ(doc.GetNode(Functions())->m_nParam1, 3);
    ExpectSaved();

    Delete(Child(Functions(), "e"));
    EXPECT_EQ(doc.GetNode(Functions())->m_nParam1, 2);
    for (const char* name : {"a", "c", "d"}) Delete(Child(Functions(), name));
    // An empty folder stores -1, so that largest plus one gives 0 for the next node.
    EXPECT_EQ(doc.GetNode(Functions())->m_nParam1, -1);
    EXPECT_EQ(doc.GetMaxChildId(Functions()), -1);
    // An invalid folder gives -2, which keeps it apart from an empty one with -1.
    EXPECT_EQ(doc.GetMaxChildId(kNoItem), -2);
    EXPECT_EQ(doc.NextFreeId(kNoItem, 3), 0);
    EXPECT_EQ(doc.NextFreeId(Functions(), -1), 0);
    ExpectSaved();
}

TEST_F(TreeOperationsTest, DeleteAsksFirstAndNoKeepsEverything) {
    AddFunction("f");
    doc.m_pTree->SelectItem(Child(Functions(), "f"));
    // Delete always answers Yes, so this test selects the item and queues No itself.
    boxes.answers.push_back(MessageBoxAnswer::No);
    doc.DeleteNode();
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "删除该节点数据将是不可恢复的，你真的要删除吗？");
    EXPECT_EQ(boxes.asked[0].buttons, MessageBoxButtons::YesNo);
    EXPECT_NE(Child(Functions(), "f"), kNoItem);
    EXPECT_TRUE(Exists("f_F.st"));
}

TEST_F(TreeOperationsTest, ADeleteWhoseFileCannotBeRemovedKeepsTheNode) {
    AddFunction("f");
    // Only the removal of this one file fails; the project file can still be written.
    SetFileFaultHook([](const char* op, const std::string& path) {
        return std::string(op) == kFileOpRemove && path.find("f_F.st") != std::string::npos;
    });
    Delete(Child(Functions(), "f"));
    SetFileFaultHook({});
    // Node and file stay together. Dropping the node first would have left a file that the project
    // no longer knows.
    EXPECT_NE(Child(Functions(), "f"), kNoItem);
    EXPECT_TRUE(Exists("f_F.st"));
    ExpectSaved();
}

TEST_F(TreeOperationsTest, DataTypesGetTheirTextsAndTypes) {
    HTREEITEM types = Folder(kLabelDataTypes, NODE_DATATYPE_FOLDER);
    // The flag for an array decides both the node type and the file's first text: the array text
    // is put behind the name, while a structure gets a body to be filled in.
    AddPou(types, 0, "arr", 1, true);
    AddPou(types, 0, "rec", 1, false);
    EXPECT_EQ(doc.GetNode(Child(types, "arr"))->m_nType, NODE_ARRAY_TYPE);
    EXPECT_EQ(doc.GetNode(Child(types, "rec"))->m_nType, NODE_STRUCT_TYPE);
    std::string arr = "TYPE\n\tarr:ARRAY[0..9] OF INT\nEND_TYPE\n";
    EXPECT_EQ(ReadBytes(pdir + "arr_D.st"), Bytes(arr.begin(), arr.end()));
    std::string rec = "TYPE\nrec:STRUCT\n\n\t(*请修改结构*)\n\nEND_STRUCT\nEND_TYPE\n";
    EXPECT_EQ(ReadBytes(pdir + "rec_D.st"), Bytes(rec.begin(), rec.end()));
    // A cancelled wizard adds nothing.
    doc.m_pTree->SelectItem(types);
    // The name is accepted but no array text is queued, so the cancel comes in the second dialog.
    // AddPou would have queued that text.
    dialogs.insertPouAnswers.push_back(InsertPouChoice{"arr2", true, 1});
    doc.AddPouNode(0);
    EXPECT_EQ(Child(types, "arr2"), kNoItem);
    ExpectSaved();
}

TEST_F(TreeOperationsTest, AProgramHasItsTwoPartsByLanguage) {
    struct Row {
        int32_t language;
        const char* body;
        char letter;
    };
    // The language picks the file ending and the letter of the body: 1 gives .st and S, 3 gives
    // .fbd and F, 4 gives .lad and L.
    for (const Row& row : {Row{1, "P1_PD.st", 'S'}, Row{3, "P3_PD.fbd", 'F'}, Row{4, "P4_PD.lad", 'L'}}) {
        std::string name = "P" + std::to_string(row.language);
        AddProgram(name, row.language);
        HTREEITEM program = Child(Programs(), name);
        ASSERT_NE(program, kNoItem);
        EXPECT_EQ(doc.GetNode(program)->m_nParam1, row.language);
        auto parts = doc.m_pTree->GetChildren(program);
        // Stops here if a part is missing, because both are read by index below.
        ASSERT_EQ(parts.size(), 2u);
        // The variable part comes first and is a .st file whatever the language of the body.
        EXPECT_EQ(doc.GetNode(parts[0])->m_strFile, name + "_PV.st");
        EXPECT_EQ(doc.GetNode(parts[0])->m_nParam1, 'V');
        EXPECT_EQ(doc.GetNode(parts[1])->m_strFile, row.body);
        EXPECT_EQ(doc.GetNode(parts[1])->m_nParam1, row.letter);
        EXPECT_TRUE(Exists(name + "_PV.st"));
        EXPECT_TRUE(Exists(row.body));
    }
    ExpectSaved();
}

TEST_F(TreeOperationsTest, TaskLimitsAndDuplicates) {
    AddProgram("P");
    // The same program may run in several tasks, so P serves all five.
    for (int i = 0; i < 5; ++i) InsertTask("T" + std::to_string(i), "P");
    EXPECT_TRUE(boxes.asked.empty());
    ExpectTaskFile();
    InsertTask("T9", "P");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"最多只能插入5个任务！"});
    EXPECT_EQ(doc.m_pTree->GetChildren(Tasks()).size(), 5u);

    boxes.asked.clear();
    // T0 already runs P, so these four bring it to the limit of five programs.
    for (int i = 0; i < 4; ++i) {
        AddProgram("Q" + std::to_string(i));
        AddToTask("T0", "Q" + std::to_string(i));
    }
    EXPECT_TRUE(boxes.asked.empty());
    AddProgram("Q9");
    AddToTask("T0", "Q9");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"每个任务最多只能插入5个程序！"});
    boxes.asked.clear();
    // P is refused because T1 itself already has it; that other tasks run it does not matter.
    AddToTask("T1", "P");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"该程序在该任务中的配置已经存在！"});
    // None of the refused inserts changed the counts or the task file.
    ExpectTaskFile();
    ExpectSaved();
}

TEST_F(TreeOperationsTest, ATaskOfTheSameNameInAnyCaseIsRefused) {
    AddProgram("P");
    InsertTask("Fast", "P");
    InsertTask("FAST", "P");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"已经存在一个同名的任务！"});
    // The count stays at one, as the refused task must not have raised it.
    EXPECT_EQ(doc.GetNode(Tasks())->m_nParam1, 1);
}

TEST_F(TreeOperationsTest, RemovingTaskProgramsAndPrograms) {
    AddProgram("A");
    AddProgram("B");
    InsertTask("T1", "A");
    InsertTask("T2", "A");
    InsertTask("T3", "A");
    // T1 and T2 get a second program so that they still have one once A is gone; T3 has A alone.
    AddToTask("T1", "B");
    AddToTask("T2", "B");
    ExpectTaskFile();
    // The last program of a task takes the task with it.
    Delete(Child(Child(Tasks(), "T3"), "A"));
    EXPECT_EQ(ChildNames(Tasks()), (std::vector<std::string>{"T1", "T2"}));
    ExpectTaskFile();
    // A program run by several tasks leaves them all, its files go.
    Delete(Child(Programs(), "A"));
    EXPECT_EQ(ChildNames(Tasks()), (std::vector<std::string>{"T1", "T2"}));
    EXPECT_EQ(ChildNames(Child(Tasks(), "T1")), std::vector<std::string>{"B"});
    EXPECT_FALSE(Exists("A_PV.st"));
    EXPECT_FALSE(Exists("A_PD.st"));
    ExpectTaskFile();
    // Deleting a task with its programs leaves the programs themselves in their folder.
    Delete(Child(Tasks(), "T2"));
    EXPECT_EQ(ChildNames(Tasks()), std::vector<std::string>{"T1"});
    ExpectTaskFile();
    ExpectSaved();
}

TEST_F(TreeOperationsTest, TwoTasksOfTwoAndOneProgramsGiveTheGoldenFile) {
    AddProgram("Main", 3);
    AddProgram("Aux");
    InsertTask("Fast", "Main", 10, 1);
    AddToTask("Fast", "Aux");
    InsertTask("Slow", "Aux", 100, 3);
    // Pads with zeros to the 32 bytes of a name field. The name must not be longer, as the
    // unsigned subtraction would wrap.
    auto name = [](Bytes& b, const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        b.insert(b.end(), 32 - s.size(), 0);
    };
    auto u32 = [](Bytes& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Written out by hand, so a wrong layout shows here; ExpectTaskFile uses the project's own
    // encoder and would not notice. The length is 4 + 2 * 48 + 3 * 36 = 208 bytes.
    Bytes golden;
    u32(golden, 2);
    name(golden, "Fast");
    // Interval 10, priority 1, stack 2, and 2 programs.
    u32(golden, 10), u32(golden, 1), u32(golden, 2), u32(golden, 2);
    // Aux comes before Main although it was added later, so a task's programs are sorted as well.
    // Its id is 1 because Main, created first, has 0.
    name(golden, "Aux"), u32(golden, 1);
    name(golden, "Main"), u32(golden, 0);
    name(golden, "Slow");
    u32(golden, 100), u32(golden, 3), u32(golden, 2), u32(golden, 1);
    name(golden, "Aux"), u32(golden, 1);
    EXPECT_EQ(ReadBytes(pdir + "demo_TCI.cif"), golden);
}

TEST_F(TreeOperationsTest, RenamingAProgramMovesItsFilesAndTheTasksFollow) {
    AddProgram("P1", 3);
    InsertTask("T", "P1");
    // Creating the program may have saved documents already, and the check below looks at the
    // first entry.
    services.saved.clear();
    // The spaces around the name are cut off before it is used.
    Rename(Child(Programs(), "P1"), "  P2 ");
    HTREEITEM program = Child(Programs(), "P2");
    ASSERT_NE(program, kNoItem);
    EXPECT_EQ(doc.m_pTree->GetItemText(program), "P2");
    // The two parts carry the program's name, so they have to change with it.
    for (HTREEITEM part : doc.m_pTree->GetChildren(program)) EXPECT_EQ(doc.GetNode(part)->m_strName, "P2");
    EXPECT_TRUE(Exists("P2_PV.st"));
    EXPECT_TRUE(Exists("P2_PD.fbd"));
    EXPECT_FALSE(Exists("P1_PV.st"));
    EXPECT_FALSE(Exists("P1_PD.fbd"));
    EXPECT_EQ(ChildNames(Child(Tasks(), "T")), std::vector<std::string>{"P2"});
    // The dialog is given a limit of 31, one less than the 32-byte name field of the task file.
    EXPECT_EQ(dialogs.renameLimits, std::vector<int>{31});
    // The unsaved edits of both parts were saved first.
    EXPECT_EQ(services.saved.front(), pdir + "P1_PV.st");
    ExpectTaskFile();
    ExpectSaved();
}

TEST_F(TreeOperationsTest, ARenameWhoseSaveFailsChangesNothing) {
    AddProgram("P1");
    // Edits are saved to the old files before these are moved. If that fails the rename has to
    // stop, so neither the node nor the files change.
    services.saveDocumentResult = false;
    Rename(Child(Programs(), "P1"), "P2");
    EXPECT_NE(Child(Programs(), "P1"), kNoItem);
    EXPECT_TRUE(Exists("P1_PV.st"));
    EXPECT_FALSE(Exists("P2_PV.st"));
}

TEST_F(TreeOperationsTest, RenameRebuildsTheFileNameFromItsPattern) {
    HTREEITEM fbs = Folder(kLabelFunctionBlocks, NODE_FB_FOLDER);
    // The name "st" also occurs in the ending. Replacing text in "st_B.st" could spoil the ending,
    // while building the name anew gives "abc_B.st".
    AddPou(fbs, 2, "st");
    EXPECT_TRUE(Exists("st_B.st"));
    Rename(Child(fbs, "st"), "abc");
    EXPECT_EQ(doc.GetNode(Child(fbs, "abc"))->m_strFile, "abc_B.st");
    EXPECT_TRUE(Exists("abc_B.st"));
    // The sibling test is case-sensitive: Abc may become abc.
    AddFunction("Abc");
    // This differs from inserting, where abc and Abc count as the same name.
    Rename(Child(Functions(), "Abc"), "abc");
    EXPECT_TRUE(boxes.asked.empty());
    ASSERT_NE(Child(Functions(), "abc"), kNoItem);
    EXPECT_TRUE(Exists("abc_F.st"));
    EXPECT_FALSE(Exists("Abc_F.st"));
    ExpectSaved();
}

TEST_F(TreeOperationsTest, RenameRefusesASiblingsNameAndAnExistingFile) {
    AddFunction("a");
    AddFunction("b");
    Rename(Child(Functions(), "a"), "b");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"已经有同名节点存在！"});
    EXPECT_NE(Child(Functions(), "a"), kNoItem);
    // A stray file of the new name is never overwritten: the node keeps its name.
    WriteBytes(pdir + "c_F.st", Bytes{'x'});
    Rename(Child(Functions(), "a"), "c");
    EXPECT_NE(Child(Functions(), "a"), kNoItem);
    EXPECT_EQ(ReadBytes(pdir + "c_F.st"), Bytes{'x'});
    // The node's own file is still at its old place, so node and file match.
    EXPECT_TRUE(Exists("a_F.st"));
}

TEST_F(TreeOperationsTest, ImportedAndLibraryNodesAreNeitherRenamedNorTheirFilesDeleted) {
    HTREEITEM fbs = Folder(kLabelFunctionBlocks, NODE_FB_FOLDER);
    std::string lib = base + "outside.lib";
    // The file lies outside the project folder, as the original of an imported block would.
    WriteBytes(lib, Bytes{'L'});
    HTREEITEM item = AddTreeNode(doc, fbs, "Imp", NODE_FB, lib, {kOriginImported, 0, 0, 0});
    dialogs.renameAnswers.push_back("Other");
    doc.m_pTree->SelectItem(item);
    doc.RenameNode();
    // The list of names offered for renaming is empty, so the rename was refused before any dialog
    // opened.
    EXPECT_TRUE(dialogs.renameOldNames.empty());
    EXPECT_EQ(doc.GetNode(item)->m_strName, "Imp");
    Rename(Child(fbs, kLabelSystemLibrary), "x");
    EXPECT_NE(Child(fbs, kLabelSystemLibrary), kNoItem);
    Delete(item);
    EXPECT_EQ(Child(fbs, "Imp"), kNoItem);
    // Deleting an imported node removes the entry in the tree and leaves the library file alone.
    EXPECT_TRUE(FileExists(lib));
}

TEST_F(TreeOperationsTest, RenamingATaskRewritesTheTaskFile) {
    AddProgram("P");
    InsertTask("T", "P");
    Rename(Child(Tasks(), "T"), "U");
    EXPECT_EQ(ChildNames(Tasks()), std::vector<std::string>{"U"});
    // The task file stores task names, so a rename has to write it again even though no count
    // changed.
    ExpectTaskFile();
}

TEST_F(TreeOperationsTest, EveryCommandDoesNothingWhileLocked) {
    AddProgram("P");
    AddFunction("f");
    Bytes before = ReadBytes(ProjectFile("demo"));
    // Each state sets one field alone, which shows that any one of the five is enough to lock.
    for (TreeLockState state : {TreeLockState{1, false, false, 0, false}, TreeLockState{0, true, false, 0, false},
                                TreeLockState{0, false, true, 0, false}, TreeLockState{0, false, false, 1, false},
                                TreeLockState{0, false, false, 0, true}}) {
        EXPECT_TRUE(IsTreeEditLocked(state));
        doc.m_fnLockState = [state] { return state; };
        // The helpers queue complete answers, so an operation that ignored the lock would succeed
        // and change the tree or the file.
        AddFunction("g");
        Delete(Child(Functions(), "f"));
        Rename(Child(Programs(), "P"), "Q");
        InsertTask("T", "P");
        // The command is accepted as known although the lock keeps it from doing anything.
        EXPECT_TRUE(doc.OnTreeCommand(32800));
    }
    EXPECT_FALSE(IsTreeEditLocked(TreeLockState{}));
    EXPECT_EQ(ReadBytes(ProjectFile("demo")), before);
    EXPECT_EQ(ChildNames(Functions()), std::vector<std::string>{"f"});
    doc.m_fnLockState = {};
    // Assigning to the same object keeps the pointer held for the dialogs valid while emptying its
    // queues and records.
    dialogs = FakeWorkspaceDialogs{};
    dialogs.insertPouAnswers.push_back(InsertPouChoice{"h", false, 1});
    dialogs.definitionAnswers.push_back("FUNCTION h\nEND_FUNCTION\n");
    EXPECT_TRUE(doc.OnTreeCommand(32800));
    // The task folder was selected last, yet the function lands under the functions, so this
    // command does not depend on the selection.
    EXPECT_NE(Child(Functions(), "h"), kNoItem);
    // An unknown command returns false even without a lock.
    EXPECT_FALSE(doc.OnTreeCommand(32803));
}

TEST_F(TreeOperationsTest, OpenNodeSetsTheIdentityByNodeType) {
    AddProgram("P", 3);
    AddProgram("Q", 4);
    AddProgram("R", 1);
    AddFunction("f");
    HTREEITEM fbs = Folder(kLabelFunctionBlocks, NODE_FB_FOLDER);
    AddPou(fbs, 2, "fb");
    using Id = FakeDocumentServices::Identity;
    struct Row {
        HTREEITEM item;
        std::string path;
        Id identity;
    };
    // The expected ids are read from the tree, so the table does not depend on the order in which
    // the programs were added.
    const int32_t p = doc.GetNode(Child(Programs(), "P"))->m_nParam2;
    const int32_t q = doc.GetNode(Child(Programs(), "Q"))->m_nParam2;
    const int32_t r = doc.GetNode(Child(Programs(), "R"))->m_nParam2;
    // Index 0 is the variable part and 1 the body. Both carry the id and name of their program in
    // the identity.
    auto part = [&](const char* program, size_t n) { return doc.m_pTree->GetChildren(Child(Programs(), program))[n]; };
    // The third value of an identity is the kind of text: 0 for a program's variables, 1 for the
    // globals, 2 for an ST body, 3 for .fbd and 4 for .lad. It is not the stored language, which
    // is 1 for ST.
    const Row rows[] = {
        {part("P", 1), pdir + "P_PD.fbd", Id{6, p, 3, "P"}},
        {part("Q", 1), pdir + "Q_PD.lad", Id{6, q, 4, "Q"}},
        {part("R", 1), pdir + "R_PD.st", Id{6, r, 2, "R"}},
        {part("R", 0), pdir + "R_PV.st", Id{6, r, 0, "R"}},
        {Folder(kLabelGlobals, NODE_GLOBALS), pdir + "demo_GV.st", Id{18, 0, 1, ""}},
        {Child(Functions(), "f"), pdir + "f_F.st", Id{10, 0, 2, "f"}},
        {Child(fbs, "fb"), pdir + "fb_B.st", Id{8, 1, 2, "fb"}},  // the system library holds 0
    };
    for (const Row& row : rows) {
        doc.m_pTree->SelectItem(row.item);
        // Opening works on the selection, so each row is selected first.
        doc.OpenNode();
        ASSERT_FALSE(services.opened.empty());
        EXPECT_EQ(services.opened.back(), row.path);
        EXPECT_EQ(services.identities[row.path], row.identity) << row.path;
    }
    // The system library is not opened; an imported node by its own path.
    size_t opened = services.opened.size();
    // A count from before is compared, because earlier rows have already filled the list.
    doc.m_pTree->SelectItem(Child(fbs, kLabelSystemLibrary));
    doc.OpenNode();
    EXPECT_EQ(services.opened.size(), opened);
    HTREEITEM item =
        AddTreeNode(doc, Functions(), "Imp", NODE_FUNCTION, "/abs/lib/imp.lib", {kOriginImported, 7, 0, 0});
    doc.m_pTree->SelectItem(item);
    doc.OpenNode();
    // The absolute path is used as it stands, without the project folder in front.
    EXPECT_EQ(services.opened.back(), "/abs/lib/imp.lib");
    EXPECT_EQ(services.identities["/abs/lib/imp.lib"], (Id{10, 7, 2, "Imp"}));
    // Under monitoring the documents go online.
    EXPECT_TRUE(services.broadcasts.empty());
    // The imported node is still selected, so opening it again is what sends the broadcast.
    doc.m_fnLockState = [] { return TreeLockState{0, true, false, 0, false}; };
    doc.OpenNode();
    EXPECT_EQ(services.broadcasts, std::vector<bool>{true});
}

TEST_F(TreeOperationsTest, DeclarationDocumentsAndStopPositions) {
    AddProgram("A");
    AddProgram("B", 3);
    const int32_t b = doc.GetNode(Child(Programs(), "B"))->m_nParam2;
    // The arguments are the node type, the program's id and the kind of variable. Kind 0 leads to
    // the program's own variable file, and 3 and 4 lead to the globals.
    EXPECT_EQ(doc.OpenDeclarationDoc(6, b, 0), pdir + "B_PV.st");
    EXPECT_EQ(services.identities[pdir + "B_PV.st"], (FakeDocumentServices::Identity{6, b, 0, "B"}));
    EXPECT_EQ(doc.OpenDeclarationDoc(6, b, 3), pdir + "demo_GV.st");
    EXPECT_EQ(doc.OpenDeclarationDoc(6, b, 4), pdir + "demo_GV.st");
    // A type that is not a program, an unknown id and a document that fails to open all give an
    // empty path.
    EXPECT_EQ(doc.OpenDeclarationDoc(10, b, 0), "");
    EXPECT_EQ(doc.OpenDeclarationDoc(6, 99, 0), "");
    services.openResult = false;
    EXPECT_EQ(doc.OpenDeclarationDoc(6, b, 0), "");
    services.openResult = true;

    std::vector<int32_t> states;
    doc.m_fnSetDebugState = [&](int32_t s) { states.push_back(s); };
    // The position comes first, then the program's id and type. The body is shown, not the
    // variables, and the debug state is set to 2.
    EXPECT_TRUE(doc.ShowProgramPosition(42, b, 6));
    ASSERT_EQ(services.shownPositions.size(), 1u);
    EXPECT_EQ(services.shownPositions[0], std::make_pair(pdir + "B_PD.fbd", 42));
    EXPECT_EQ(states, std::vector<int32_t>{2});
    // The same three values in the same order, packed into an array as a stop message delivers
    // them.
    const int32_t stop[3] = {7, b, 6};
    doc.OnStopPosition(stop);
    EXPECT_EQ(services.shownPositions.back(), std::make_pair(pdir + "B_PD.fbd", 7));
    // Both lists go back to one entry, so the count at the end shows whether a failed call has set
    // the state.
    services.shownPositions.pop_back();
    states.pop_back();
    EXPECT_FALSE(doc.ShowProgramPosition(42, b, 10));
    EXPECT_FALSE(doc.ShowProgramPosition(42, 99, 6));
    // With a valid program but a document that does not open, the debug state must not change
    // either.
    services.openResult = false;
    EXPECT_FALSE(doc.ShowProgramPosition(42, b, 6));
    EXPECT_EQ(states.size(), 1u);
}

TEST_F(TreeOperationsTest, PouFileListsByOrigin) {
    HTREEITEM fbs = Folder(kLabelFunctionBlocks, NODE_FB_FOLDER);
    AddPou(fbs, 2, "own");
    AddTreeNode(doc, fbs, "Imp", NODE_FB, "/abs/imp.lib", {kOriginImported, 0, 0, 0});
    std::vector<std::string> list;
    EXPECT_TRUE(doc.GetPouFileList(0, list));
    // The order is that of the tree, and the folder depends on the origin: an own block lies in
    // the project folder, the system library in the program folder, and an imported one keeps its
    // absolute path.
    EXPECT_EQ(list, (std::vector<std::string>{pdir + "own_B.st", doc.m_strProgramDir + kSystemLibraryFile,
                                              "/abs/imp.lib"}));
    list.clear();
    // Kind 1 is valid but has no nodes here, so the call succeeds with an empty list; kind 3 is
    // refused.
    EXPECT_TRUE(doc.GetPouFileList(1, list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(doc.GetPouFileList(3, list));
}

TEST_F(TreeOperationsTest, CheckSystemLibrary) {
    // The fixture names a program folder without creating it, so the library cannot be found at
    // first.
    EXPECT_FALSE(doc.CheckSystemLibrary());
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "装载系统库失败！");
    EXPECT_EQ(boxes.asked[0].title, "系统错误");
    // The outer folder is made before the one inside it.
    MakeDirectory(doc.m_strProgramDir);
    MakeDirectory(doc.m_strProgramDir + "/library");
    WriteBytes(doc.m_strProgramDir + "/library/stStdLib.lib", Bytes{1});
    EXPECT_TRUE(doc.CheckSystemLibrary());
}

}  // namespace
}  // namespace plc::test

namespace plc::test {
namespace {

TEST_F(TreeOperationsTest, NextFreeIdLooksOnlyUpToTheLargest) {
    auto setIds = [&](std::vector<int32_t> ids) {
        HTREEITEM folder = Functions();
        // Loops over a copy, because deleting a child changes the list being read.
        for (HTREEITEM c : std::vector<HTREEITEM>(doc.m_pTree->GetChildren(folder))) doc.DeleteNodeObjects(c);
        for (int32_t id : ids) {
            CProjNode* node = doc.NewNode();
            node->m_nType = NODE_FUNCTION;
            node->m_nParam2 = id;
            // The node is filled in before it is attached, and its id goes straight into the
            // second parameter, so a row can hold duplicates and negative ids.
            doc.m_pTree->SetItemData(doc.m_pTree->InsertItem("x", 0, folder), node);
        }
        return folder;
    };
    struct Row {
        std::vector<int32_t> ids;
        int32_t largest;
        int32_t expected;
    };
    // A gap up to the given largest id wins: {0, 2} with 2 gives 1, and {0, 5} with 3 also gives
    // 1. Without a gap the result is the largest plus one. It trusts that number: {0, 1, 2} with 1
    // gives 2, an id in use, so callers must pass the real largest. Duplicates and negative ids do
    // not count as filled places, and the last row finds 1 at once although the largest is the
    // highest 32-bit value.
    const Row rows[] = {
        {{0, 2}, 2, 1},          {{0, 1, 2}, 2, 3}, {{2, 0, 1}, 2, 3}, {{}, 5, 0},
        {{1, 1, 0}, 1, 2},       {{0, 5}, 3, 1},    {{0, 1, 2}, 1, 2}, {{-4, 0}, 0, 1},
        {{0}, 0x7FFFFFFF, 1},
    };
    for (const Row& row : rows) EXPECT_EQ(doc.NextFreeId(setIds(row.ids), row.largest), row.expected);
}

}  // namespace
}  // namespace plc::test

namespace plc::test {
namespace {

TEST_F(TreeOperationsTest, CollectVariablesOfTheProgramsAndTheGlobals) {
    CIdCounters counters;
    // Uses the counters through a pointer, so they are declared first and destroyed last.
    CCompileService compile(&counters);
    doc.SetCompileService(&compile);
    AddProgram("P");
    // A missing variable document gives an empty list.
    EXPECT_TRUE(doc.CollectVariables().empty());
    services.sourceTexts[pdir + "P_PV.st"] = "VAR a : INT := 5; b : BOOL; END_VAR";
    // One missing text empties the whole result, even though the variables of P could be read.
    EXPECT_TRUE(doc.CollectVariables().empty());  // the globals are missing too
    services.sourceTexts[pdir + "demo_GV.st"] = "VAR_GLOBAL g : INT; END_VAR";
    const std::vector<VarRecord>& rows = doc.CollectVariables();
    std::vector<std::string> got;
    // Each record keeps its initial value; the owner is a field of its own.
    for (const VarRecord& r : rows) got.push_back(r.name + ":" + r.type + ":" + r.initialValue + ":" + r.owner);
    // Programs come before the globals. A variable without an initial value gets 0, for BOOL too,
    // and the owner of a global is the label of the globals node.
    EXPECT_EQ(got, (std::vector<std::string>{"a:INT:5:P", "b:BOOL:0:P", "g:INT:0:全局变量"}));
    // The service is local to this test while the document lives on in the fixture, so the pointer
    // is taken back before it dangles.
    doc.SetCompileService(nullptr);
}

}  // namespace
}  // namespace plc::test
