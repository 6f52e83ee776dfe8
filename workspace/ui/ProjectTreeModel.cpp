/*
 * Mirrors the project tree for Qt views in a map from tree item to parent, row and children.
 * index, parent and rowCount answer from this copy, while data reads text and image live from the
 * tree. The model observes the tree from construction to destruction. An insert or delete opens a
 * model reset, which Flush closes after rebuilding the copy; other changes are passed on singly,
 * but are dropped while a reset is open.
 */
#include "workspace/ui/ProjectTreeModel.h"

#include <QBrush>
#include <QPalette>
#include <QTimer>

#include "qtsupport/QtGbk.h"

namespace plc {

CProjectTreeModel::CProjectTreeModel(CProjectTree* tree, QObject* parent) : QAbstractItemModel(parent), m_tree(tree) {
    Rebuild();
    m_tree->AddObserver(this);
}

CProjectTreeModel::~CProjectTreeModel() { m_tree->RemoveObserver(this); }

// An item gets its entry, with parent and row, when its parent is popped from the stack, and its
// children list when it is popped itself, so the entry exists before the list is stored.
void CProjectTreeModel::Rebuild() {
    m_entries.clear();
    m_top = m_tree->GetChildren(kNoItem);
    std::vector<HTREEITEM> stack;
    for (size_t i = 0; i < m_top.size(); ++i) {
        m_entries[m_top[i]] = Entry{kNoItem, static_cast<int>(i), {}};
        stack.push_back(m_top[i]);
    }
    while (!stack.empty()) {
        HTREEITEM item = stack.back();
        stack.pop_back();
        const std::vector<HTREEITEM>& children = m_tree->GetChildren(item);
        m_entries[item].children = children;
        for (size_t i = 0; i < children.size(); ++i) {
            m_entries[children[i]] = Entry{item, static_cast<int>(i), {}};
            stack.push_back(children[i]);
        }
    }
}

// The timer and a direct call may both come here; the second finds m_pending false and returns.
// The flag is cleared before endResetModel so that changes raised by views during the reset count
// as new ones. Rebuilt comes last, when views can use the new indexes.
void CProjectTreeModel::Flush() {
    if (!m_pending) return;
    Rebuild();
    m_pending = false;
    endResetModel();
    emit Rebuilt();
}

void CProjectTreeModel::OnTreeChange(const TreeChange& change) {
    switch (change.kind) {
        case TreeChange::Inserted:
        case TreeChange::Deleting:
            // Several changes in a row share one reset, since each beginResetModel needs its own
            // endResetModel. The zero timer lets the tree finish the change before Rebuild reads
            // it.
            if (!m_pending) {
                beginResetModel();
                m_pending = true;
                QTimer::singleShot(0, this, [this] { Flush(); });
            }
            break;
        case TreeChange::Text:
        case TreeChange::Image:
            if (!m_pending) {
                QModelIndex at = IndexOf(change.item);
                if (at.isValid()) emit dataChanged(at, at);
            }
            break;
        case TreeChange::Expanded:
            if (!m_pending) emit ExpandedChanged(change.item, m_tree->IsExpanded(change.item));
            break;
        case TreeChange::Caret:
            if (!m_pending) emit CaretChanged(change.item);
            break;
    }
}

HTREEITEM CProjectTreeModel::ItemOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<HTREEITEM>(index.internalId()) : kNoItem;
}

QModelIndex CProjectTreeModel::IndexOf(HTREEITEM item) const {
    auto it = m_entries.find(item);
    if (it == m_entries.end()) return QModelIndex();
    // The item handle serves as the internal id, so ItemOf needs no lookup and an index holds no
    // pointer into m_entries, which Rebuild clears.
    return createIndex(it->second.row, 0, static_cast<quintptr>(item));
}

QModelIndex CProjectTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return QModelIndex();
    const std::vector<HTREEITEM>* list = &m_top;
    if (parent.isValid()) {
        auto it = m_entries.find(ItemOf(parent));
        if (it == m_entries.end()) return QModelIndex();
        list = &it->second.children;
    }
    if (static_cast<size_t>(row) >= list->size()) return QModelIndex();
    return createIndex(row, 0, static_cast<quintptr>((*list)[static_cast<size_t>(row)]));
}

QModelIndex CProjectTreeModel::parent(const QModelIndex& child) const {
    auto it = m_entries.find(ItemOf(child));
    if (it == m_entries.end() || it->second.parent == kNoItem) return QModelIndex();
    return IndexOf(it->second.parent);
}

int CProjectTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(m_top.size());
    auto it = m_entries.find(ItemOf(parent));
    return it == m_entries.end() ? 0 : static_cast<int>(it->second.children.size());
}

int CProjectTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant CProjectTreeModel::data(const QModelIndex& index, int role) const {
    HTREEITEM item = ItemOf(index);
    // While a reset is pending, a view may still ask for an item that the tree has already
    // dropped.
    if (!m_tree->IsItem(item)) return QVariant();
    switch (role) {
        case Qt::DisplayRole: return FromGbk(m_tree->GetItemText(item));
        case Qt::DecorationRole: {
            int image = m_tree->GetItemImage(item);
            if (image >= 0 && static_cast<size_t>(image) < m_images.size()) return m_images[static_cast<size_t>(image)];
            return QVariant();
        }
        case Qt::BackgroundRole:
            if (item == m_dropHighlight) return QBrush(QPalette().color(QPalette::Highlight));
            return QVariant();
        case Qt::ForegroundRole:
            if (item == m_dropHighlight) return QBrush(QPalette().color(QPalette::HighlightedText));
            return QVariant();
        default: return QVariant();
    }
}

void CProjectTreeModel::SetDropHighlight(HTREEITEM item) {
    if (item == m_dropHighlight) return;
    HTREEITEM old = m_dropHighlight;
    m_dropHighlight = item;
    // m_dropHighlight already holds the new item, so repainting the old one removes its colours.
    // kNoItem has no entry and is skipped.
    for (HTREEITEM changed : {old, item}) {
        QModelIndex at = IndexOf(changed);
        if (at.isValid()) emit dataChanged(at, at);
    }
}

}  // namespace plc
