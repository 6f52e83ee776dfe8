// The project pane's menus by node type and lock, the commands sent by id,
// and reordering among siblings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectFixture.h"
#include "workspace/TreeMenu.h"

namespace plc::test {
namespace {

// "id" or "id-" (greyed) per entry, "|" a separator.
std::string Describe(const std::vector<TreeMenuEntry>& menu) {
    // Turns a menu into one comparable line. With 50001 enabled, 50002 greyed, a separator and
    // 50021 enabled it gives "50001 50002- | 50021".
    std::string out;
    for (const TreeMenuEntry& e : menu) {
        if (!out.empty()) out += ' ';
        out += e.IsSeparator() ? std::string("|") : std::to_string(e.id) + (e.enabled ? "" : "-");
    }
    return out;
}

CProjNode Node(int32_t type, int32_t param1 = 1) {
    // The first parameter defaults to 1, which is the unrestricted case for blocks and functions;
    // the rows pass another value where it changes the menu.
    CProjNode n;
    n.m_nType = type;
    n.m_nParam1 = param1;
    return n;
}

TEST(TreeMenuTest, EntriesByNodeTypeAndLock) {
    struct Row {
        CProjNode node;
        const char* unlocked;
        const char* locked;
    };
    // For blocks and functions the first parameter decides what is greyed even without a lock: 1
    // enables everything, -1 keeps the first two entries and greys the others. A block with 0 has
    // everything greyed. Under a lock the first entry stays enabled for values 1 and -1, as it
    // does for data types and program parts.
    const Row rows[] = {
        {Node(NODE_PROJECT), "", ""},
        {Node(NODE_DATATYPE_FOLDER, -1), "50000", "50000-"},
        {Node(NODE_ARRAY_TYPE), "50001 50002 | 50021", "50001 50002- | 50021-"},
        {Node(NODE_STRUCT_TYPE), "50001 50002 | 50021", "50001 50002- | 50021-"},
        {Node(NODE_PROGRAM_FOLDER, -1), "50004", "50004-"},
        {Node(NODE_PROGRAM), "50005 | 50021", "50005- | 50021-"},
        {Node(NODE_PROGRAM_PART, 'V'), "50007", "50007"},
        {Node(NODE_FB_FOLDER, 0), "50009 | 50010", "50009- | 50010-"},
        {Node(NODE_FB, 1), "50012 50013 | 50011 | 50021", "50012 50013- | 50011- | 50021-"},
        {Node(NODE_FB, -1), "50012 50013 | 50011- | 50021-", "50012 50013- | 50011- | 50021-"},
        {Node(NODE_FB, 0), "50012- 50013- | 50011- | 50021-", "50012- 50013- | 50011- | 50021-"},
        {Node(NODE_FUNCTION_FOLDER, -1), "50015 | 50016", "50015- | 50016-"},
        {Node(NODE_FUNCTION, 1), "50018 50019 | 50017 | 50021", "50018 50019- | 50017- | 50021-"},
        {Node(NODE_FUNCTION, -1), "50018 50019 | 50017- | 50021-", "50018 50019- | 50017- | 50021-"},
        {Node(NODE_CONFIG_FOLDER), "", ""},
        {Node(NODE_IO_FOLDER), "", ""},
        {Node(NODE_IO_MAPPING), "50025", "50025-"},
        {Node(NODE_RESOURCE_FOLDER), "", ""},
        {Node(NODE_TASK_FOLDER, 0), "50028", "50028-"},
        {Node(NODE_TASK), "50029 | 50030 50021", "50029- | 50030- 50021-"},
        {Node(NODE_TASK_PROGRAM), "50032", "50032-"},
        {Node(NODE_GLOBALS), "50034", "50034-"},
    };
    for (const Row& row : rows) {
        // The node type is printed on failure, as a bare row comparison would not tell which node
        // was meant.
        EXPECT_EQ(Describe(BuildTreeMenu(row.node, false)), row.unlocked) << row.node.m_nType;
        EXPECT_EQ(Describe(BuildTreeMenu(row.node, true)), row.locked) << row.node.m_nType;
    }
}

TEST(TreeMenuTest, TextsOfTheTable) {
    EXPECT_EQ(TreeMenuText(50000), "插入(&I)...");
    EXPECT_EQ(TreeMenuText(50009), "新建功能块(&N)...");
    EXPECT_EQ(TreeMenuText(50021), "重命名(&R)...");
    EXPECT_EQ(TreeMenuText(50028), "插入任务(&I)...");
    EXPECT_EQ(TreeMenuText(50029), "插入程序(&I)...");
    EXPECT_EQ(TreeMenuText(50034), "打开(&O)");
    // An id outside the table gives an empty text and no error.
    EXPECT_EQ(TreeMenuText(49999), "");
    // Runs through the node types 0 to 18, so an entry added to a menu without a text in the table
    // fails here with its id.
    for (int type = 0; type <= 18; ++type)
        for (const TreeMenuEntry& e : BuildTreeMenu(Node(type), false))
            if (!e.IsSeparator()) {
                EXPECT_FALSE(e.text.empty()) << e.id;
            }
}

class TreeMenuCommandTest : public ProjectFixture {
protected:
    void SetUp() override { NewProject("demo"); }
    HTREEITEM Functions() const { return doc.FindNodeByName(kNoItem, kLabelFunctions, NODE_FUNCTION_FOLDER); }
    void AddFunction(const std::string& name) {
        // Commands act on the selected item, so the folder is selected before the command runs.
        // Both answers are queued first, because the name dialog and the definition dialog open
        // within the call.
        doc.m_pTree->SelectItem(Functions());
        dialogs.insertPouAnswers.push_back(InsertPouChoice{name, false, 1});
        dialogs.definitionAnswers.push_back("FUNCTION " + name + "\nEND_FUNCTION\n");
        EXPECT_TRUE(RunTreeMenuCommand(doc, 50015));
    }
    std::vector<std::string> Names(HTREEITEM parent) const {
        std::vector<std::string> out;
        // Reads the node of each child without a check, so it suits folders whose items all carry
        // a node.
        for (HTREEITEM c : doc.m_pTree->GetChildren(parent)) out.push_back(doc.GetNode(c)->m_strName);
        return out;
    }
};

TEST_F(TreeMenuCommandTest, CommandsRunOnlyWhereTheirEntryIsEnabled) {
    AddFunction("f");
    ASSERT_EQ(Names(Functions()), std::vector<std::string>{"f"});
    // A command of another node's menu does nothing here.
    doc.m_pTree->SelectItem(Functions());
    // This answer is waiting in case the dialog does open; the count of one below shows that only
    // AddFunction asked.
    dialogs.insertPouAnswers.push_back(InsertPouChoice{"g", false, 1});
    // A true result means that the id belongs to the menus, not that anything was done.
    EXPECT_TRUE(RunTreeMenuCommand(doc, 50000));
    EXPECT_EQ(dialogs.insertPouKinds.size(), 1u);
    // The system library: opening and deleting by id do nothing.
    HTREEITEM fbs = doc.FindNodeByName(kNoItem, kLabelFunctionBlocks, NODE_FB_FOLDER);
    doc.m_pTree->SelectItem(doc.m_pTree->GetChildItem(fbs));
    // Yes is queued so that a delete which got as far as its question would go through and be
    // noticed.
    boxes.answers.push_back(MessageBoxAnswer::Yes);
    EXPECT_TRUE(RunTreeMenuCommand(doc, 50013));
    EXPECT_TRUE(RunTreeMenuCommand(doc, 50012));
    // The system library is still the one child of its folder.
    EXPECT_EQ(doc.m_pTree->GetChildren(fbs).size(), 1u);
    EXPECT_TRUE(services.opened.empty());
    // Locked: the globals do not open, a function still does.
    doc.m_fnLockState = [] { return TreeLockState{0, true, false, 0, false}; };
    // The lock is asked for when a command runs, so setting the callback is enough and no menu has
    // to be rebuilt.
    doc.m_pTree->SelectItem(doc.FindNodeByName(kNoItem, kLabelGlobals, NODE_GLOBALS));
    RunTreeMenuCommand(doc, 50034);
    EXPECT_TRUE(services.opened.empty());
    doc.m_pTree->SelectItem(doc.m_pTree->GetChildItem(Functions()));
    // Entry 50018 stays enabled under a lock, hence one opened document where the globals gave
    // none.
    RunTreeMenuCommand(doc, 50018);
    EXPECT_EQ(services.opened.size(), 1u);
    // An id from outside the menus returns false, which leaves it to the caller.
    EXPECT_FALSE(RunTreeMenuCommand(doc, 32800));
}

TEST_F(TreeMenuCommandTest, DroppingAmongSiblings) {
    for (const char* name : {"a", "b", "c", "d", "e"}) AddFunction(name);
    // Items are looked up by name for each drop, because a drop returns a handle of its own and an
    // earlier one may no longer be valid.
    auto item = [&](const char* name) {
        for (HTREEITEM c : doc.m_pTree->GetChildren(Functions()))
            if (doc.GetNode(c)->m_strName == name) return c;
        return kNoItem;
    };
    // Adding the functions may have left the mark set, so it is cleared to show that the drop sets
    // it.
    doc.SetModifiedFlag(false);
    Bytes saved = ReadBytes(ProjectFile("demo"));
    // An item moved up takes the place before its target: c dropped on a gives c, a, b, d, e.
    EXPECT_NE(doc.DropItem(item("c"), item("a")), kNoItem);
    EXPECT_EQ(Names(Functions()), (std::vector<std::string>{"c", "a", "b", "d", "e"}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ReadBytes(ProjectFile("demo")), saved);  // only marked modified
    // An item moved down goes behind its target: c dropped on e ends up last. The next drop
    // repeats this in the middle, where a dropped on d lands between d and e.
    EXPECT_NE(doc.DropItem(item("c"), item("e")), kNoItem);
    EXPECT_EQ(Names(Functions()), (std::vector<std::string>{"a", "b", "d", "e", "c"}));
    EXPECT_NE(doc.DropItem(item("a"), item("d")), kNoItem);
    EXPECT_EQ(Names(Functions()), (std::vector<std::string>{"b", "d", "a", "e", "c"}));
    // Onto itself, across parents, a program, or locked: nothing.
    EXPECT_EQ(doc.DropItem(item("a"), item("a")), kNoItem);
    HTREEITEM fbs = doc.FindNodeByName(kNoItem, kLabelFunctionBlocks, NODE_FB_FOLDER);
    EXPECT_EQ(doc.DropItem(item("a"), doc.m_pTree->GetChildItem(fbs)), kNoItem);
    EXPECT_FALSE(doc.CanDragItem(doc.FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER)));
    doc.m_fnLockState = [] { return TreeLockState{0, false, false, 0, true}; };
    EXPECT_EQ(doc.DropItem(item("a"), item("b")), kNoItem);
    // The order is the one from before the refused drops, so none of them moved anything halfway.
    EXPECT_EQ(Names(Functions()), (std::vector<std::string>{"b", "d", "a", "e", "c"}));
    // The next save stores the order.
    doc.m_fnLockState = {};
    ASSERT_TRUE(doc.SaveProject());
    // A second document reads the project file, so the order compared below comes from disk and
    // not from the tree in memory. It gets no dialogs, services or boxes, as opening this project
    // does not need them.
    CWkspTreeDoc other(doc.m_strProgramDir, nullptr, nullptr, nullptr);
    ASSERT_TRUE(other.OpenProject(ProjectFile("demo")));
    HTREEITEM folder = other.FindNodeByName(kNoItem, kLabelFunctions, NODE_FUNCTION_FOLDER);
    std::vector<std::string> names;
    for (HTREEITEM c : other.m_pTree->GetChildren(folder)) names.push_back(other.GetNode(c)->m_strName);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "a", "e", "c"}));
}

}  // namespace
}  // namespace plc::test
