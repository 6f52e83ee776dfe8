/*
 * Shows the project tree in a Qt tree view and turns mouse and keyboard input into calls on the
 * tree document. Selection and expansion run both ways: the view's signals update the tree, the
 * model's signals update the view, and m_bSyncing stops one from echoing the other. Dragging is
 * done by hand across the press, move and release handlers, with the document deciding what may be
 * dragged and where it may land. Handlers that may change the tree's structure flush the model, so
 * that rows and items agree again at once.
 */
#include "workspace/ui/WkspTreeView.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>

#include "qtsupport/QtGbk.h"
#include "workspace/ProjNode.h"
#include "workspace/TreeMenu.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/ui/ProjectTreeModel.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function, which would
// otherwise be looked up inside plc and fail to link.
static void InitWorkspaceImages() { Q_INIT_RESOURCE(WorkspaceImages); }

namespace plc {

namespace {
constexpr int kImageWidth = 16;
}

// Returns an empty list when the strip cannot be loaded; the model then finds each image number
// out of range and shows the nodes without icons.
std::vector<QIcon> CWkspTreeView::LoadImageStrip() {
    InitWorkspaceImages();
    std::vector<QIcon> images;
    QImage strip(QStringLiteral(":/workspace/TreeImages115.bmp"));
    if (strip.isNull()) return images;
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    // Only full-width images are cut. A strip 40 pixels wide gives two, at x 0 and 16; the 8
    // pixels left over are ignored.
    for (int x = 0; x + kImageWidth <= strip.width(); x += kImageWidth) {
        QImage one = strip.copy(x, 0, kImageWidth, strip.height());
        // Pure green is the strip's transparent colour. The mask leaves alpha out of the
        // comparison, and writing 0 makes the pixel fully transparent, which needs the ARGB format
        // chosen above.
        for (int py = 0; py < one.height(); ++py)
            for (int px = 0; px < one.width(); ++px)
                if ((one.pixel(px, py) & 0xFFFFFF) == 0x00FF00) one.setPixel(px, py, 0);
        images.emplace_back(QPixmap::fromImage(one));
    }
    return images;
}

CWkspTreeView::CWkspTreeView(CWkspTreeDoc* doc, QWidget* parent)
    : QTreeView(parent), m_pDoc(doc), m_model(new CProjectTreeModel(doc->m_pTree, this)) {
    m_model->SetImages(LoadImageStrip());
    setModel(m_model);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setIconSize(QSize(16, 16));
    // Qt's own drag and drop stays off because the mouse handlers below carry out the drag
    // themselves.
    setDragEnabled(false);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    connect(m_model, &CProjectTreeModel::Rebuilt, this, [this] { ApplyTreeState(); });
    connect(m_model, &CProjectTreeModel::ExpandedChanged, this, [this](HTREEITEM item, bool expanded) {
        // setExpanded emits expanded or collapsed, whose handlers would write the state back to
        // the tree without this flag.
        m_bSyncing = true;
        setExpanded(m_model->IndexOf(item), expanded);
        m_bSyncing = false;
    });
    connect(m_model, &CProjectTreeModel::CaretChanged, this, [this](HTREEITEM item) {
        m_bSyncing = true;
        setCurrentIndex(m_model->IndexOf(item));
        m_bSyncing = false;
    });
    // The user's expanding and selecting go back to the tree.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& at) {
        if (!m_bSyncing) m_pDoc->m_pTree->Expand(m_model->ItemOf(at), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& at) {
        if (!m_bSyncing) m_pDoc->m_pTree->Expand(m_model->ItemOf(at), false);
    });
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would stay on the old one.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& at) {
        if (!m_bSyncing && at.isValid()) m_pDoc->m_pTree->SelectItem(m_model->ItemOf(at));
    });
    ApplyTreeState();
}

CWkspTreeView::~CWkspTreeView() = default;

// A model reset leaves the view collapsed and without a current row, so both are restored from the
// tree. It is enough to expand the open items. The model must already be rebuilt, as IndexOf finds
// only items in its copy.
void CWkspTreeView::ApplyTreeState() {
    m_bSyncing = true;
    CProjectTree* tree = m_pDoc->m_pTree;
    std::vector<HTREEITEM> stack(tree->GetChildren(kNoItem).begin(), tree->GetChildren(kNoItem).end());
    while (!stack.empty()) {
        HTREEITEM item = stack.back();
        stack.pop_back();
        if (tree->IsExpanded(item)) setExpanded(m_model->IndexOf(item), true);
        for (HTREEITEM child : tree->GetChildren(item)) stack.push_back(child);
    }
    setCurrentIndex(m_model->IndexOf(tree->GetSelectedItem()));
    m_bSyncing = false;
}

HTREEITEM CWkspTreeView::ItemAt(const QPoint& pos) const { return m_model->ItemOf(indexAt(pos)); }

QRect CWkspTreeView::ItemRect(HTREEITEM item) const { return visualRect(m_model->IndexOf(item)); }

void CWkspTreeView::mousePressEvent(QMouseEvent* event) {
    // Applies a pending change first, so that the position is matched against the tree as it is
    // now.
    m_model->Flush();
    HTREEITEM item = ItemAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        // A right press selects the item and shows its menu.
        event->accept();
        if (item == kNoItem) return;
        // The menu command is later given only the document and an id, not the item, so the
        // selection is made before the menu opens.
        m_pDoc->m_pTree->SelectItem(item);
        ShowContextMenu(item, viewport()->mapToGlobal(event->position().toPoint()));
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (item != kNoItem) m_pDoc->m_pTree->SelectItem(item);
        m_pressPos = event->position().toPoint();
        // An item that may not be dragged is stored as kNoItem, which keeps mouseMoveEvent from
        // starting a drag.
        m_hPressItem = m_pDoc->CanDragItem(item) ? item : kNoItem;
    }
    QTreeView::mousePressEvent(event);
}

void CWkspTreeView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // A drag begins only after the pointer has moved far enough, so a slightly shaky click stays a
    // click. With a start distance of 10, moving 6 across and 4 down is enough.
    if (!m_bDragging && m_hPressItem != kNoItem && (event->buttons() & Qt::LeftButton) &&
        (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_bDragging = true;
        m_hDragItem = m_hPressItem;
        m_hDropTarget = kNoItem;
        setCursor(Qt::DragMoveCursor);
    }
    if (m_bDragging) {
        HTREEITEM target = ItemAt(pos);
        // Over a row that cannot take the item, the last accepted target and its highlight stay,
        // and that target is the one used on release.
        if (target != kNoItem && m_pDoc->CanDropOn(m_hDragItem, target)) {
            m_hDropTarget = target;
            m_model->SetDropHighlight(target);
        }
        event->accept();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

// Leaves m_hDragItem and m_hDropTarget alone; the next drag sets both when it starts.
void CWkspTreeView::EndDrag() {
    m_bDragging = false;
    m_hPressItem = kNoItem;
    m_model->SetDropHighlight(kNoItem);
    unsetCursor();
}

void CWkspTreeView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_bDragging && event->button() == Qt::LeftButton) {
        HTREEITEM dragged = m_hDragItem;
        HTREEITEM target = m_hDropTarget;
        // The drag is over before DropItem runs, so the cursor and highlight are already restored
        // whatever the drop does.
        EndDrag();
        if (target != kNoItem && target != dragged) {
            m_pDoc->DropItem(dragged, target);
            m_model->Flush();
        }
        event->accept();
        return;
    }
    m_hPressItem = kNoItem;
    QTreeView::mouseReleaseEvent(event);
}

void CWkspTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    m_model->Flush();
    HTREEITEM item = ItemAt(event->position().toPoint());
    if (const CProjNode* node = m_pDoc->GetNode(item)) {
        switch (node->m_nType) {
            case NODE_ARRAY_TYPE:
            case NODE_STRUCT_TYPE:
            case NODE_PROGRAM_PART:
            case NODE_FB:
            case NODE_FUNCTION:
            case NODE_GLOBALS:
                // OpenNode takes no item, so the clicked node is selected first.
                m_pDoc->m_pTree->SelectItem(item);
                m_pDoc->OpenNode();
                break;
            case NODE_IO_MAPPING:
                // While locked online, the double click ends here: nothing is selected or opened,
                // and the base class does not get to expand the row. Without a lock callback the
                // node counts as unlocked.
                if (m_pDoc->m_fnLockState && IsOnlineLocked(m_pDoc->m_fnLockState())) {
                    event->accept();
                    return;
                }
                m_pDoc->m_pTree->SelectItem(item);
                m_pDoc->EditMappedIoTags();
                break;
            default: break;
        }
    }
    // Opening a node may have changed the tree, and the base class does its own lookup of the row
    // under the pointer.
    m_model->Flush();
    QTreeView::mouseDoubleClickEvent(event);
}

void CWkspTreeView::contextMenuEvent(QContextMenuEvent* event) {
    // The mouse's menu comes with the right press; the keyboard's shows the
    // caret item's.
    event->accept();
    if (event->reason() != QContextMenuEvent::Keyboard) return;
    HTREEITEM item = m_pDoc->m_pTree->GetSelectedItem();
    if (item != kNoItem) ShowContextMenu(item, viewport()->mapToGlobal(ItemRect(item).center()));
}

void CWkspTreeView::ShowContextMenu(HTREEITEM item, const QPoint& globalPos) {
    const CProjNode* node = m_pDoc->GetNode(item);
    if (!node) return;
    std::vector<TreeMenuEntry> entries = BuildTreeMenu(*node, m_pDoc->IsTreeLocked());
    if (entries.empty()) return;
    QMenu menu(this);
    for (const TreeMenuEntry& e : entries) {
        if (e.IsSeparator()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(FromGbk(e.text));
        action->setData(e.id);
        action->setEnabled(e.enabled);
    }
    // The hook sees the finished menu before exec blocks, which is the last chance to inspect or
    // act on it.
    if (m_fnMenuShown) m_fnMenuShown(menu);
    QAction* chosen = menu.exec(globalPos);
    if (!chosen) return;
    RunTreeMenuCommand(*m_pDoc, chosen->data().toInt());
    // The command may have inserted or deleted nodes; this shows the result without waiting for
    // the timer.
    m_model->Flush();
}

}  // namespace plc
