// Function and function-block libraries between two real temporary
// projects: export, import, the start folder and what the settings keep.

#include <gtest/gtest.h>

#include <memory>

#include "ProjectFixture.h"
#include "platform/FileSystem.h"
#include "support/MapWorkspaceSettings.h"

namespace plc::test {
namespace {

// Runs the library import and export commands against real files with scripted dialogs and
// in-memory settings. A test first queues the answers a command will ask for, then calls the
// command on the document, then reads back what was recorded: the dialog requests, the message
// boxes, the settings and the files on disk. Answers have to be queued before the call, because
// the command asks for them while it runs.
class LibrariesTest : public ProjectFixture {
protected:
    // The settings are attached before the project is made, and the box list is emptied last, so a
    // test that expects no boxes sees only those of its own commands.
    void SetUp() override {
        doc.SetSettings(&settings);
        MakeDirectory(dir.Path().string() + "/prog");
        NewProject("one");
        boxes.asked.clear();
    }

    // The search starts from kNoItem, so it covers the whole tree, and matches label and node type
    // together.
    HTREEITEM Folder(CWkspTreeDoc& d, bool blocks) const {
        return blocks ? d.FindNodeByName(kNoItem, kLabelFunctionBlocks, NODE_FB_FOLDER)
                      : d.FindNodeByName(kNoItem, kLabelFunctions, NODE_FUNCTION_FOLDER);
    }
    // Looks at direct children only and compares the name with its case, so "TIMER2" is not found
    // as "Timer2". Items without a node are passed over, and kNoItem means no match.
    HTREEITEM Child(CWkspTreeDoc& d, HTREEITEM parent, const std::string& name) const {
        for (HTREEITEM c : d.m_pTree->GetChildren(parent))
            if (d.GetNode(c) && d.GetNode(c)->m_strName == name) return c;
        return kNoItem;
    }
    // Names come in tree order, which lets a test check where an import was inserted as well as
    // that it exists.
    std::vector<std::string> ChildNames(CWkspTreeDoc& d, HTREEITEM parent) const {
        std::vector<std::string> out;
        for (HTREEITEM c : d.m_pTree->GetChildren(parent)) out.push_back(d.GetNode(c)->m_strName);
        return out;
    }
    // An own POU through the add command; its source file holds text.
    void AddPou(CWkspTreeDoc& d, bool block, const std::string& name, const std::string& text) {
        // The folder is selected and both answers are queued before AddPouNode, which takes them
        // during the call. The final ASSERT_NE returns from this helper only; the calling test is
        // marked failed but carries on.
        d.m_pTree->SelectItem(Folder(d, block));
        dialogs.insertPouAnswers.push_back(InsertPouChoice{name, false, 1});
        dialogs.definitionAnswers.push_back(text);
        d.AddPouNode(block ? 2 : 3);
        ASSERT_NE(Child(d, Folder(d, block), name), kNoItem);
    }
    // The library file dialog answers path (nothing: Cancel).
    void Choose(std::optional<std::string> path) { dialogs.libraryAnswers.push_back(std::move(path)); }
    // Comparing the whole list checks the number, order and wording of the boxes in one step.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const MessageBoxRequest& r : boxes.asked) out.push_back(r.text);
        return out;
    }
    // The new document shares dialogs, services, boxes and settings with doc, so its requests join
    // the same lists and it starts from the folder that doc stored. The check is an EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    std::unique_ptr<CWkspTreeDoc> SecondProject(const std::string& name) {
        auto second = std::make_unique<CWkspTreeDoc>(dir.Path().string() + "/prog", &dialogs, &services, &boxes);
        second->SetSettings(&settings);
        dialogs.newProjectAnswers.push_back(NewProjectChoice{base, name});
        second->NewProject();
        EXPECT_TRUE(second->m_bProjectOpen);
        return second;
    }
    std::string Prog() const { return dir.Path().string() + "/prog"; }

    // Shared by doc and the documents from SecondProject. The tests read values for the current
    // state and writes for the sequence of stores, each kept as "key=value".
    MapWorkspaceSettings settings;
};

// Follows one block from its export through two imports to a reopened project, to show that
// importing refers to the library file and makes no copy in the project.
TEST_F(LibrariesTest, ExportThenImportIntoTwoProjectsPointsBothAtTheOneFile) {
    AddPou(doc, true, "Timer2", "FUNCTION_BLOCK  Timer2\nEND_FUNCTION_BLOCK\n");
    const std::string lib = base + "libs/";
    ASSERT_TRUE(MakeDirectory(lib));
    doc.m_pTree->SelectItem(Child(doc, Folder(doc, true), "Timer2"));
    Choose(lib + "Timer2.fbl");
    doc.ExportFbLibrary();
    ASSERT_EQ(dialogs.libraryRequests.size(), 1u);
    // Read only before the next command runs, since each further dialog adds to the list this
    // refers into.
    const LibraryFileRequest& asked = dialogs.libraryRequests[0];
    EXPECT_FALSE(asked.open);
    EXPECT_EQ(asked.title, "导出功能块");
    EXPECT_EQ(asked.filter, "导出功能块文件(*.fbl)");
    EXPECT_EQ(asked.extension, "fbl");
    EXPECT_EQ(asked.proposedName, "Timer2");
    EXPECT_EQ(asked.startFolder, Prog() + "/FBLibrary/");  // no value yet: the default, created
    EXPECT_TRUE(IsDirectoryPath(Prog() + "/FBLibrary/"));
    // The export is a plain copy of the block's source file, which is named after the block with
    // "_B.st" added.
    EXPECT_EQ(ReadBytes(lib + "Timer2.fbl"), ReadBytes(doc.m_strProjectDir + "Timer2_B.st"));
    // Only the folder is stored, with its closing slash and without the file name.
    EXPECT_EQ(settings.values["PrevFBLibrary"], lib);
    EXPECT_TRUE(boxes.asked.empty());

    auto two = SecondProject("two");
    auto three = SecondProject("three");
    // Both documents must end up with the same absolute path, which is what makes a later change
    // to the library file reach both projects.
    for (CWkspTreeDoc* d : {two.get(), three.get()}) {
        Choose(lib + "Timer2.fbl");
        d->ImportFbLibrary();
        HTREEITEM item = Child(*d, Folder(*d, true), "Timer2");
        ASSERT_NE(item, kNoItem);
        const CProjNode* node = d->GetNode(item);
        EXPECT_EQ(node->m_nType, NODE_FB);
        EXPECT_EQ(node->m_strFile, lib + "Timer2.fbl");
        EXPECT_EQ(node->m_nParam1, kOriginImported);
        EXPECT_EQ(node->m_nParam2, 1);  // the system library has 0
        EXPECT_EQ(d->GetNode(Folder(*d, true))->m_nParam1, 1);
        // The compile reads it from where it is.
        std::vector<std::string> files;
        ASSERT_TRUE(d->GetPouFileList(0, files));
        // The imported file is the last entry, listed under its library path.
        EXPECT_EQ(files.back(), lib + "Timer2.fbl");
    }
    EXPECT_EQ(dialogs.libraryRequests.back().title, "导入功能块");
    EXPECT_EQ(dialogs.libraryRequests.back().filter, "导入功能块文件(*.fbl)");
    EXPECT_TRUE(dialogs.libraryRequests.back().open);
    EXPECT_EQ(dialogs.libraryRequests.back().startFolder, lib);  // the stored folder
    // The saved project keeps the imported node.
    CWkspTreeDoc reread(Prog(), &dialogs, &services, &boxes);
    // Nothing here saves project two explicitly, so finding the node in a fresh document shows
    // that the import wrote the project file itself.
    ASSERT_TRUE(reread.OpenProject(ProjectFile("two")));
    HTREEITEM item = Child(reread, Folder(reread, true), "Timer2");
    ASSERT_NE(item, kNoItem);
    EXPECT_EQ(reread.GetNode(item)->m_strFile, lib + "Timer2.fbl");
    EXPECT_EQ(reread.GetNode(item)->m_nParam1, kOriginImported);
    EXPECT_TRUE(boxes.asked.empty());
}

// The duplicate check has to come before every side effect: after a refusal the tree, the project
// file and the settings must all be as they were.
TEST_F(LibrariesTest, ImportsAreAppendedAndADuplicateInAnyCaseChangesNothing) {
    AddPou(doc, true, "TIMER2", "FUNCTION_BLOCK  TIMER2\nEND_FUNCTION_BLOCK\n");
    AddPou(doc, true, "B", "FUNCTION_BLOCK  B\nEND_FUNCTION_BLOCK\n");
    const std::string lib = base + "libs/";
    ASSERT_TRUE(MakeDirectory(lib));
    // One byte is enough content: A.fbl imports below with just 'y', and the name under test comes
    // from the file name.
    WriteBytes(lib + "Timer2.fbl", {'x'});
    WriteBytes(lib + "A.fbl", {'y'});
    // Both snapshots are taken after the own blocks are added and before the import, so any
    // difference later comes from the import.
    const Bytes saved = ReadBytes(ProjectFile("one"));
    const std::vector<std::string> labels = Labels();
    Choose(lib + "Timer2.fbl");
    doc.ImportFbLibrary();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"该功能块名称已经存在,请查看后再导入！"});
    EXPECT_EQ(boxes.asked[0].title, "错误");
    EXPECT_EQ(Labels(), labels);
    EXPECT_EQ(ReadBytes(ProjectFile("one")), saved);
    EXPECT_EQ(settings.values.count("PrevFBLibrary"), 0u);  // nothing stored

    boxes.asked.clear();
    Choose(lib + "A.fbl");
    doc.ImportFbLibrary();
    EXPECT_TRUE(boxes.asked.empty());
    // Not sorted in as the own ones are: A goes last.
    EXPECT_EQ(ChildNames(doc, Folder(doc, true)), (std::vector<std::string>{"B", "TIMER2", "系统库", "A"}));
    // A successful import saves at once, so the bytes on disk no longer match the snapshot.
    EXPECT_NE(ReadBytes(ProjectFile("one")), saved);

    // Functions the same way, with their own texts.
    AddPou(doc, false, "Add2", "FUNCTION  Add2: INT\nEND_FUNCTION\n");
    // The case differs the other way round here: the project has "Add2" and the file offers
    // "ADD2", which still counts as the same name.
    WriteBytes(lib + "ADD2.fnl", {'z'});
    Choose(lib + "ADD2.fnl");
    doc.ImportFnLibrary();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"该功能名称已经存在,请查看后再导入！"});
    EXPECT_EQ(dialogs.libraryRequests.back().title, "导入功能");
    EXPECT_EQ(dialogs.libraryRequests.back().filter, "导入功能文件(*.fnl)");
    EXPECT_EQ(dialogs.libraryRequests.back().extension, "fnl");
}

TEST_F(LibrariesTest, ASecondExportKeepsTheFirstCopyAndSaysSo) {
    AddPou(doc, false, "Add2", "FUNCTION  Add2: INT\nEND_FUNCTION\n");
    const std::string target = base + "Add2.fnl";
    doc.m_pTree->SelectItem(Child(doc, Folder(doc, false), "Add2"));
    Choose(target);
    doc.ExportFnLibrary();
    const Bytes first = ReadBytes(target);
    ASSERT_FALSE(first.empty());
    // The source is changed between the exports. Without this a second copy would have identical
    // bytes, and the comparison with first could not tell keeping from overwriting.
    WriteBytes(doc.m_strProjectDir + "Add2_F.st", {'n', 'e', 'w'});
    Choose(target);
    doc.ExportFnLibrary();
    EXPECT_EQ(ReadBytes(target), first);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "文件已存在，未导出：" + target);
    EXPECT_EQ(boxes.asked[0].title, "警告");
    EXPECT_EQ(dialogs.libraryRequests[0].title, "导出功能");

    // A copy that fails says so and leaves nothing.
    boxes.asked.clear();
    // Returning true makes the operation fail, here only the copy. Wrapping the constant in
    // std::string compares the text and not the pointers.
    SetFileFaultHook([](const char* op, const std::string&) { return op == std::string(kFileOpCopy); });
    Choose(base + "Other.fnl");
    doc.ExportFnLibrary();
    // Cleared before the checks so that later file operations work normally again.
    SetFileFaultHook({});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"导出失败：" + base + "Other.fnl"});
    EXPECT_EQ(boxes.asked[0].title, "错误");
    EXPECT_FALSE(FileExists(base + "Other.fnl"));
}

TEST_F(LibrariesTest, OnlyOwnPousAreExported) {
    const std::string lib = base + "libs/";
    ASSERT_TRUE(MakeDirectory(lib));
    WriteBytes(lib + "Ext.fbl", {'e'});
    Choose(lib + "Ext.fbl");
    doc.ImportFbLibrary();
    // Counted after the import, which opened a dialog of its own. An unchanged count at the end
    // means no export got as far as asking for a file.
    const size_t asked = dialogs.libraryRequests.size();
    for (const char* name : {"Ext", "系统库"}) {
        doc.m_pTree->SelectItem(Child(doc, Folder(doc, true), name));
        doc.ExportFbLibrary();
    }
    // A selected folder is no POU, so the command ends just as quietly as for the imported block
    // and the system library.
    doc.m_pTree->SelectItem(Folder(doc, true));
    doc.ExportFbLibrary();
    EXPECT_EQ(dialogs.libraryRequests.size(), asked);
}

// Only a value that was never stored creates the default folder. A stored value that is empty or
// names a missing folder leads to the same default path but leaves it uncreated, and a usable
// folder gets its closing slash added: "good" becomes "good/".
TEST_F(LibrariesTest, StartFolderCases) {
    const std::string fallback = Prog() + "/FnLibrary/";
    const std::string good = base + "good/";
    ASSERT_TRUE(MakeDirectory(good));
    struct Case {
        const char* what;
        std::optional<std::string> stored;
        std::string start;
        bool fallbackMade;
    };
    const Case cases[] = {
        {"missing", std::nullopt, fallback, true},
        {"deleted folder", base + "gone/", fallback, false},
        {"empty", std::string(), fallback, false},
        {"good", good, good, false},
        {"good without its slash", base + "good", good, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed on each turn, otherwise the folder made by the "missing" case would still exist
        // in the "deleted folder" case and break its fallbackMade check.
        RemoveTree(fallback);
        settings.values.clear();
        if (c.stored) settings.values["PrevFnLibrary"] = *c.stored;
        // Cancel still lets the dialog open, so its start folder is recorded while nothing is
        // imported.
        Choose(std::nullopt);
        doc.ImportFnLibrary();
        ASSERT_FALSE(dialogs.libraryRequests.empty());
        EXPECT_EQ(dialogs.libraryRequests.back().startFolder, c.start);
        EXPECT_EQ(IsDirectoryPath(fallback), c.fallbackMade);
        // A cancelled dialog stores nothing.
        EXPECT_EQ(settings.values.count("PrevFnLibrary"), c.stored ? 1u : 0u);
    }
}

// Each kind of library has its own key, and import and export of one kind share it. Switching
// between a and b makes every command store a value different from the one before under its key.
TEST_F(LibrariesTest, EachCommandStoresTheChosenFolder) {
    AddPou(doc, true, "Fb", "FUNCTION_BLOCK  Fb\nEND_FUNCTION_BLOCK\n");
    AddPou(doc, false, "Fn", "FUNCTION  Fn: INT\nEND_FUNCTION\n");
    const std::string a = base + "a/", b = base + "b/";
    ASSERT_TRUE(MakeDirectory(a));
    ASSERT_TRUE(MakeDirectory(b));
    doc.m_pTree->SelectItem(Child(doc, Folder(doc, true), "Fb"));
    Choose(a + "Fb.fbl");
    doc.ExportFbLibrary();
    EXPECT_EQ(settings.writes.back(), "PrevFBLibrary=" + a);
    doc.m_pTree->SelectItem(Child(doc, Folder(doc, false), "Fn"));
    Choose(b + "Fn.fnl");
    doc.ExportFnLibrary();
    EXPECT_EQ(settings.writes.back(), "PrevFnLibrary=" + b);
    // The file needs a new name as well as a new folder: the project already has its own block
    // "Fb", so importing "Fb.fbl" would be refused as a duplicate.
    ASSERT_TRUE(MoveFileNoReplace(a + "Fb.fbl", b + "Other.fbl"));
    Choose(b + "Other.fbl");
    doc.ImportFbLibrary();
    EXPECT_EQ(settings.writes.back(), "PrevFBLibrary=" + b);
    WriteBytes(a + "G.fnl", {'g'});
    Choose(a + "G.fnl");
    doc.ImportFnLibrary();
    EXPECT_EQ(settings.writes.back(), "PrevFnLibrary=" + a);
    // Four commands give exactly four writes, so adding the two POUs stored nothing.
    EXPECT_EQ(settings.writes.size(), 4u);
    EXPECT_TRUE(boxes.asked.empty());
}

// No file answer is queued, because each command must stop with its box before it asks for one.
TEST_F(LibrariesTest, SettingsThatCannotBeOpenedEndTheCommandBeforeItsDialog) {
    settings.keyOpens = false;
    doc.ImportFbLibrary();
    doc.ImportFnLibrary();
    EXPECT_TRUE(dialogs.libraryRequests.empty());
    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(boxes.asked[0].text, "写注册表失败，请稍候重试！");
    EXPECT_EQ(boxes.asked[0].title, "错误");
    EXPECT_EQ(boxes.asked[0].icon, MessageBoxIcon::Error);
}

TEST_F(LibrariesTest, DeletingAnImportedPouLeavesItsLibraryFile) {
    const std::string lib = base + "libs/";
    ASSERT_TRUE(MakeDirectory(lib));
    WriteBytes(lib + "Ext.fnl", {'e'});
    Choose(lib + "Ext.fnl");
    doc.ImportFnLibrary();
    HTREEITEM item = Child(doc, Folder(doc, false), "Ext");
    ASSERT_NE(item, kNoItem);
    doc.m_pTree->SelectItem(item);
    // Answers the confirmation that DeleteNode asks for.
    boxes.answers = {MessageBoxAnswer::Yes};
    doc.DeleteNode();
    EXPECT_EQ(Child(doc, Folder(doc, false), "Ext"), kNoItem);
    // The library file may serve other projects, so only the node goes and the bytes stay.
    EXPECT_EQ(ReadBytes(lib + "Ext.fnl"), Bytes{'e'});
}

}  // namespace
}  // namespace plc::test
