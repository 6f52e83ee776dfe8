#pragma once
// The project tree as the project document sees it, without a toolkit:
// items with stable handles, ordered children, a label, an image index, an
// expanded flag, the node they carry and one caret (selected) item. The
// project pane mirrors it through the change notices. The items never own
// their nodes: the project document does.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace plc {

class CProjNode;

using HTREEITEM = uint32_t;
inline constexpr HTREEITEM kNoItem = 0;
// Insert positions besides a sibling's handle.
inline constexpr HTREEITEM kInsertFirst = 0xFFFF0001u;
inline constexpr HTREEITEM kInsertLast = 0xFFFF0002u;

struct TreeChange {
    enum Kind { Inserted, Deleting, Text, Image, Expanded, Caret };
    Kind kind;
    HTREEITEM item;
};

class ITreeObserver {
public:
    virtual ~ITreeObserver() = default;
    // Deleting comes before the item and its subtree go, once for the top
    // item of a removal.
    virtual void OnTreeChange(const TreeChange& change) = 0;
};

class CProjectTree {
public:
    CProjectTree() = default;
    CProjectTree(const CProjectTree&) = delete;
    CProjectTree& operator=(const CProjectTree&) = delete;

    // A new item under parent (kNoItem: at the top level), after the sibling
    // after, or first or last. kNoItem when parent or after is not an item.
    HTREEITEM InsertItem(const std::string& label, int image, HTREEITEM parent = kNoItem,
                         HTREEITEM after = kInsertLast);
    // Removes the item and its subtree (never their nodes).
    bool DeleteItem(HTREEITEM item);
    void DeleteAllItems();

    bool IsItem(HTREEITEM item) const { return item != kNoItem && m_items.count(item) != 0; }
    size_t GetCount() const { return m_items.size(); }
    HTREEITEM GetRootItem() const { return m_top.empty() ? kNoItem : m_top.front(); }
    HTREEITEM GetParentItem(HTREEITEM item) const;
    // The children of item, in order (kNoItem: the top-level items).
    const std::vector<HTREEITEM>& GetChildren(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    bool ItemHasChildren(HTREEITEM item) const { return !GetChildren(item).empty(); }

    std::string GetItemText(HTREEITEM item) const;
    bool SetItemText(HTREEITEM item, const std::string& text);
    int GetItemImage(HTREEITEM item) const;
    bool SetItemImage(HTREEITEM item, int image);
    CProjNode* GetItemData(HTREEITEM item) const;
    bool SetItemData(HTREEITEM item, CProjNode* node);
    bool IsExpanded(HTREEITEM item) const;
    bool Expand(HTREEITEM item, bool expand = true);
    HTREEITEM GetSelectedItem() const { return m_caret; }
    bool SelectItem(HTREEITEM item);

    void AddObserver(ITreeObserver* observer);
    void RemoveObserver(ITreeObserver* observer);

private:
    struct Item {
        HTREEITEM parent = kNoItem;
        std::vector<HTREEITEM> children;
        std::string label;
        int image = 0;
        bool expanded = false;
        CProjNode* node = nullptr;
    };
    const Item* Find(HTREEITEM item) const;
    Item* Find(HTREEITEM item);
    std::vector<HTREEITEM>* ChildList(HTREEITEM parent);
    void Erase(HTREEITEM item);
    void Notify(TreeChange::Kind kind, HTREEITEM item);

    std::unordered_map<HTREEITEM, Item> m_items;
    std::vector<HTREEITEM> m_top;
    HTREEITEM m_next = 1;
    HTREEITEM m_caret = kNoItem;
    std::vector<ITreeObserver*> m_observers;
};

}  // namespace plc
