/*
 * Checks the project tree on its own, without a document: item order, handles, selection, node
 * pointers and change notices. Items are placed through insert positions and read back through the
 * navigation calls, while a recorder registered as observer collects the changes the tree reports.
 */
#include "workspace/ProjectTree.h"

#include <gtest/gtest.h>

#include <vector>

#include "workspace/ProjNode.h"

namespace plc {
namespace {

struct Recorder : ITreeObserver {
    std::vector<TreeChange> changes;
    void OnTreeChange(const TreeChange& change) override { changes.push_back(change); }
};

TEST(ProjectTreeTest, ChildrenKeepTheirOrderAndHandlesStayStable) {
    CProjectTree tree;
    HTREEITEM root = tree.InsertItem("root", 0);
    HTREEITEM b = tree.InsertItem("b", 1, root);
    HTREEITEM a = tree.InsertItem("a", 1, root, kInsertFirst);
    // The last argument is the sibling to insert after, so c lands between a and b.
    HTREEITEM c = tree.InsertItem("c", 1, root, a);
    EXPECT_EQ(tree.GetChildren(root), (std::vector<HTREEITEM>{a, c, b}));
    EXPECT_EQ(tree.GetChildItem(root), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), c);
    EXPECT_EQ(tree.GetPrevSiblingItem(b), c);
    EXPECT_EQ(tree.GetNextSiblingItem(b), kNoItem);
    EXPECT_EQ(tree.GetParentItem(c), root);
    // An unknown parent or an unknown position is refused with kNoItem and inserts nothing.
    EXPECT_EQ(tree.InsertItem("x", 0, 999), kNoItem);
    EXPECT_EQ(tree.InsertItem("x", 0, root, 999), kNoItem);
    tree.DeleteItem(c);
    EXPECT_EQ(tree.GetItemText(b), "b");
    EXPECT_FALSE(tree.IsItem(c));
    HTREEITEM d = tree.InsertItem("d", 1, root);
    // A new item does not take over the handle just freed, so an old handle cannot suddenly mean
    // another item.
    EXPECT_NE(d, c);
}

TEST(ProjectTreeTest, DeletingASubtreeTellsOnceAndDropsTheCaret) {
    CProjectTree tree;
    Recorder recorder;
    tree.AddObserver(&recorder);
    HTREEITEM root = tree.InsertItem("root", 0);
    HTREEITEM folder = tree.InsertItem("f", 1, root);
    HTREEITEM leaf = tree.InsertItem("l", 2, folder);
    // The node lives on the stack, so the tree may hold its pointer but must not delete it along
    // with the item.
    CProjNode node;
    tree.SetItemData(leaf, &node);
    EXPECT_EQ(tree.GetItemData(leaf), &node);
    tree.SelectItem(leaf);
    tree.Expand(folder);
    EXPECT_TRUE(tree.IsExpanded(folder));
    recorder.changes.clear();
    tree.DeleteItem(folder);
    // Removing a folder with a child gives one notice, for the folder; an observer has to work out
    // the items below it itself.
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].kind, TreeChange::Deleting);
    EXPECT_EQ(recorder.changes[0].item, folder);
    EXPECT_EQ(tree.GetSelectedItem(), kNoItem);
    EXPECT_EQ(tree.GetCount(), 1u);
    EXPECT_EQ(tree.GetItemData(leaf), nullptr);
    tree.SetItemText(root, "r");
    tree.SetItemImage(root, 5);
    EXPECT_EQ(recorder.changes.back().kind, TreeChange::Image);
    EXPECT_EQ(tree.GetItemImage(root), 5);
    tree.RemoveObserver(&recorder);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), kNoItem);
    // The last recorded change is still the image, because the observer was removed before the
    // tree was emptied.
    EXPECT_EQ(recorder.changes.back().kind, TreeChange::Image);
}

}  // namespace
}  // namespace plc
