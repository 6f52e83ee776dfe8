#pragma once
// The project tree as a Qt item model: a read-only mirror of CProjectTree
// that follows its change notices. Structural changes reset the mirror once
// the change is complete (Flush, or the next turn of the event loop), so
// that the views never see a half-removed subtree.

#include <QAbstractItemModel>
#include <QIcon>

#include <unordered_map>
#include <vector>

#include "workspace/ProjectTree.h"

namespace plc {

class CProjectTreeModel : public QAbstractItemModel, public ITreeObserver {
    Q_OBJECT
public:
    explicit CProjectTreeModel(CProjectTree* tree, QObject* parent = nullptr);
    ~CProjectTreeModel() override;

    // The node images by index (the image strip cut up).
    void SetImages(std::vector<QIcon> images) { m_images = std::move(images); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    HTREEITEM ItemOf(const QModelIndex& index) const;
    QModelIndex IndexOf(HTREEITEM item) const;
    // Ends a pending structural change now.
    void Flush();
    // The drop target shown highlighted while dragging; kNoItem: none.
    void SetDropHighlight(HTREEITEM item);

    void OnTreeChange(const TreeChange& change) override;

signals:
    void ExpandedChanged(HTREEITEM item, bool expanded);
    void CaretChanged(HTREEITEM item);
    // After a structural change has been applied.
    void Rebuilt();

private:
    void Rebuild();
    struct Entry {
        HTREEITEM parent = kNoItem;
        int row = 0;
        std::vector<HTREEITEM> children;
    };
    CProjectTree* m_tree;
    std::unordered_map<HTREEITEM, Entry> m_entries;
    std::vector<HTREEITEM> m_top;
    std::vector<QIcon> m_images;
    HTREEITEM m_dropHighlight = kNoItem;
    bool m_pending = false;
};

}  // namespace plc
