#pragma once
// The project pane's tree view: the project document's tree with the node
// images, a context menu per node, opening by double-click and reordering
// of data types, function blocks and functions by dragging among siblings.
// Every command is carried out by the project document.

#include <QPoint>
#include <QTreeView>

#include <functional>
#include <vector>

#include "workspace/ProjectTree.h"

class QMenu;

namespace plc {

class CProjectTreeModel;
class CWkspTreeDoc;

class CWkspTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit CWkspTreeView(CWkspTreeDoc* doc, QWidget* parent = nullptr);
    ~CWkspTreeView() override;

    CProjectTreeModel* TreeModel() const { return m_model; }
    // The images of strip 115, 16 pixels each, pure green transparent.
    static std::vector<QIcon> LoadImageStrip();
    QRect ItemRect(HTREEITEM item) const;

    // Called with the context menu before it is shown (tests close it there).
    std::function<void(QMenu&)> m_fnMenuShown;

    bool m_bDragging = false;
    HTREEITEM m_hDragItem = kNoItem;
    HTREEITEM m_hDropTarget = kNoItem;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    HTREEITEM ItemAt(const QPoint& pos) const;
    void ShowContextMenu(HTREEITEM item, const QPoint& globalPos);
    void ApplyTreeState();
    void EndDrag();

    CWkspTreeDoc* m_pDoc;
    CProjectTreeModel* m_model;
    QPoint m_pressPos;
    HTREEITEM m_hPressItem = kNoItem;
    bool m_bSyncing = false;
};

}  // namespace plc
