/*
 * Keeps the project tree as items looked up by handle, each with its parent and an ordered child
 * list, while m_top holds the top level. Handles that are not in the tree are answered with a
 * neutral value or false. Changes to structure, text, image, expansion and caret go to the
 * observers through Notify: a deletion is announced before it happens, the others after the new
 * state is in place.
 */
#include "workspace/ProjectTree.h"

#include <algorithm>

namespace plc {

namespace {
// GetChildren returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<HTREEITEM> kNoChildren;
}

const CProjectTree::Item* CProjectTree::Find(HTREEITEM item) const {
    auto it = m_items.find(item);
    return it == m_items.end() ? nullptr : &it->second;
}

CProjectTree::Item* CProjectTree::Find(HTREEITEM item) {
    auto it = m_items.find(item);
    return it == m_items.end() ? nullptr : &it->second;
}

// kNoItem as parent means the top level; null means the parent does not exist.
std::vector<HTREEITEM>* CProjectTree::ChildList(HTREEITEM parent) {
    if (parent == kNoItem) return &m_top;
    Item* p = Find(parent);
    return p ? &p->children : nullptr;
}

void CProjectTree::Notify(TreeChange::Kind kind, HTREEITEM item) {
    // Works on a copy, so an observer may add or remove observers while it is called. One removed
    // during the round is still called for this change and must live until the round ends.
    std::vector<ITreeObserver*> observers = m_observers;
    for (ITreeObserver* observer : observers) observer->OnTreeChange({kind, item});
}

HTREEITEM CProjectTree::InsertItem(const std::string& label, int image, HTREEITEM parent, HTREEITEM after) {
    std::vector<HTREEITEM>* siblings = ChildList(parent);
    if (!siblings) return kNoItem;
    auto pos = siblings->end();
    if (after == kInsertFirst) {
        pos = siblings->begin();
    } else if (after != kInsertLast) {
        // after must be a child of this same parent; otherwise nothing is inserted and kNoItem
        // comes back.
        auto it = std::find(siblings->begin(), siblings->end(), after);
        if (it == siblings->end()) return kNoItem;
        pos = it + 1;
    }
    HTREEITEM handle = m_next++;
    if (m_next == kNoItem || m_next >= kInsertFirst) m_next = 1;
    while (m_items.count(handle)) handle = m_next++;
    Item item;
    item.parent = parent;
    item.label = label;
    item.image = image;
    m_items.emplace(handle, std::move(item));
    siblings->insert(pos, handle);
    // The item is stored and linked by now, so an observer can already query it.
    Notify(TreeChange::Inserted, handle);
    return handle;
}

// Removes the item and everything below it, children first, without notifying. The item's entry in
// its parent's list is left to the caller.
void CProjectTree::Erase(HTREEITEM item) {
    Item* it = Find(item);
    if (!it) return;
    // Moved out, so the loop does not depend on an item that is about to be erased.
    std::vector<HTREEITEM> children = std::move(it->children);
    for (HTREEITEM child : children) Erase(child);
    if (m_caret == item) m_caret = kNoItem;
    m_items.erase(item);
}

bool CProjectTree::DeleteItem(HTREEITEM item) {
    Item* it = Find(item);
    if (!it) return false;
    // Observers hear of the top item of the deleted subtree only, while its children can still be
    // read.
    Notify(TreeChange::Deleting, item);
    // An observer may have deleted the item itself, so the pointer is looked up again; an item
    // already gone counts as success.
    it = Find(item);
    if (!it) return true;
    std::vector<HTREEITEM>* siblings = ChildList(it->parent);
    if (siblings) siblings->erase(std::remove(siblings->begin(), siblings->end(), item), siblings->end());
    Erase(item);
    return true;
}

void CProjectTree::DeleteAllItems() {
    // DeleteItem changes m_top, so the loop runs over a copy.
    std::vector<HTREEITEM> top = m_top;
    for (HTREEITEM item : top) DeleteItem(item);
}

HTREEITEM CProjectTree::GetParentItem(HTREEITEM item) const {
    const Item* it = Find(item);
    return it ? it->parent : kNoItem;
}

// The reference is to the live list; copy it before changing the tree in a loop.
const std::vector<HTREEITEM>& CProjectTree::GetChildren(HTREEITEM item) const {
    if (item == kNoItem) return m_top;
    const Item* it = Find(item);
    return it ? it->children : kNoChildren;
}

HTREEITEM CProjectTree::GetChildItem(HTREEITEM item) const {
    const std::vector<HTREEITEM>& children = GetChildren(item);
    return children.empty() ? kNoItem : children.front();
}

HTREEITEM CProjectTree::GetNextSiblingItem(HTREEITEM item) const {
    if (!IsItem(item)) return kNoItem;
    // A top-level item has kNoItem as parent, for which GetChildren gives the top list, so no
    // special case is needed.
    const std::vector<HTREEITEM>& siblings = GetChildren(GetParentItem(item));
    auto it = std::find(siblings.begin(), siblings.end(), item);
    return it == siblings.end() || it + 1 == siblings.end() ? kNoItem : *(it + 1);
}

HTREEITEM CProjectTree::GetPrevSiblingItem(HTREEITEM item) const {
    if (!IsItem(item)) return kNoItem;
    const std::vector<HTREEITEM>& siblings = GetChildren(GetParentItem(item));
    auto it = std::find(siblings.begin(), siblings.end(), item);
    return it == siblings.end() || it == siblings.begin() ? kNoItem : *(it - 1);
}

std::string CProjectTree::GetItemText(HTREEITEM item) const {
    const Item* it = Find(item);
    return it ? it->label : std::string();
}

bool CProjectTree::SetItemText(HTREEITEM item, const std::string& text) {
    Item* it = Find(item);
    if (!it) return false;
    it->label = text;
    Notify(TreeChange::Text, item);
    return true;
}

int CProjectTree::GetItemImage(HTREEITEM item) const {
    const Item* it = Find(item);
    return it ? it->image : -1;
}

bool CProjectTree::SetItemImage(HTREEITEM item, int image) {
    Item* it = Find(item);
    if (!it) return false;
    it->image = image;
    Notify(TreeChange::Image, item);
    return true;
}

CProjNode* CProjectTree::GetItemData(HTREEITEM item) const {
    const Item* it = Find(item);
    return it ? it->node : nullptr;
}

// Keeps the bare pointer: a node replaced here is not deleted, and observers are not told.
bool CProjectTree::SetItemData(HTREEITEM item, CProjNode* node) {
    Item* it = Find(item);
    if (!it) return false;
    it->node = node;
    return true;
}

bool CProjectTree::IsExpanded(HTREEITEM item) const {
    const Item* it = Find(item);
    return it && it->expanded;
}

bool CProjectTree::Expand(HTREEITEM item, bool expand) {
    Item* it = Find(item);
    if (!it) return false;
    it->expanded = expand;
    // Sent even when the state was already the same.
    Notify(TreeChange::Expanded, item);
    return true;
}

bool CProjectTree::SelectItem(HTREEITEM item) {
    // kNoItem is accepted and clears the caret; an unknown handle leaves it unchanged.
    if (item != kNoItem && !IsItem(item)) return false;
    m_caret = item;
    Notify(TreeChange::Caret, item);
    return true;
}

void CProjectTree::AddObserver(ITreeObserver* observer) {
    // Null and repeated registrations are ignored, so an observer is called once per change.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CProjectTree::RemoveObserver(ITreeObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

}  // namespace plc
