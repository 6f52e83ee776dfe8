/*
 * Shows a CEditList as a table with custom-drawn rows. The model observes the list and passes its
 * resets and cell changes on to the view, which asks the model for texts, alignments and image
 * indices. The delegate paints each cell from these and asks the control for the picture belonging
 * to an index. A heading click goes to the list, which sorts, and the header then shows the list's
 * resulting order. The list must outlive the control, because the model's destructor still calls
 * it.
 */
#include "workbench/ui/EditListCtrl.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "qtsupport/QtGbk.h"
#include "workbench/ui/SortHeaderCtrl.h"

namespace plc {
namespace {

// Gives only the horizontal part, with left for unlisted values; the delegate adds the vertical
// centring.
Qt::Alignment ColumnAlignment(int alignment) {
    switch (alignment) {
    case kAlignRight: return Qt::AlignRight;
    case kAlignCentre: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// Draws a whole cell as the row's part: the row colour, the image in the
// first column, the text with small margins and the focus rectangle.
class CRowDelegate : public QStyledItemDelegate {
public:
    explicit CRowDelegate(CEditListCtrl& ctrl) : QStyledItemDelegate(&ctrl), m_ctrl(ctrl) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        // The row colour is filled for selected rows too; selection shows only in the text colour
        // and the tint over the image.
        painter->fillRect(option.rect, QColor(kListRowColour));
        QRect text = option.rect.adjusted(3, 0, -3, 0);
        if (index.column() == 0) {
            const QPixmap image = m_ctrl.RowImage(index.data(Qt::UserRole).toInt());
            if (!image.isNull()) {
                // In a cell at 0,0 that is 18 high, the centre is y 8, so the image covers x 2 to
                // 17 and y 1 to 16, and the text starts at x 21. Without an image the text keeps
                // the margin of 3.
                const QRect at(option.rect.left() + 2, option.rect.center().y() - 7, 16, 16);
                painter->drawPixmap(at, image);
                if (selected) painter->fillRect(at, QColor(0, 0, 128, 80));  // blended
                text.setLeft(at.right() + 4);
            }
        }
        const QPalette& pal = option.palette;
        painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        const QString s = index.data(Qt::DisplayRole).toString();
        const Qt::Alignment align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        painter->drawText(text, int(align) | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(s, Qt::ElideRight, text.width()));
        if ((option.state & QStyle::State_HasFocus) && index.column() == 0) {
            QPen pen(pal.text().color(), 1, Qt::DotLine);
            painter->setPen(pen);
            // A one-pixel pen draws the right and bottom edges just outside the given rectangle,
            // so it is shrunk by one to stay within the cell.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    CEditListCtrl& m_ctrl;
};

}  // namespace

CEditListModel::CEditListModel(CEditList& list, QObject* parent) : QAbstractTableModel(parent), m_list(list) {
    m_list.SetObserver(this);
}

CEditListModel::~CEditListModel() { m_list.SetObserver(nullptr); }

int CEditListModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent must give 0; columnCount does the same.
    return parent.isValid() ? 0 : m_list.RowCount();
}

int CEditListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_list.ColumnCount();
}

QVariant CEditListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return FromGbk(m_list.CellText(index.row(), index.column()));
    // Alignment is returned as an int because the delegate reads it back with toInt().
    case Qt::TextAlignmentRole: return int(ColumnAlignment(m_list.Column(index.column()).alignment));
    // The image index of the whole row, whichever column is asked; the delegate turns it into a
    // picture through RowImage().
    case Qt::UserRole: return m_list.RowImage(index.row());
    default: return {};
    }
}

QVariant CEditListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_list.ColumnCount()) return {};
    if (role == Qt::DisplayRole) return FromGbk(m_list.Column(section).heading);
    if (role == Qt::TextAlignmentRole) return int(ColumnAlignment(m_list.Column(section).alignment));
    return {};
}

// Repaints one cell and leaves selection and scrolling alone, unlike a reset of the rows.
void CEditListModel::CellChanged(int row, int column) {
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at);
}

CEditListCtrl::CEditListCtrl(CEditList& list, const QPixmap& images, QWidget* parent)
    : QTableView(parent), m_pModel(new CEditListModel(list, this)), m_pHeader(new CSortHeaderCtrl(this)),
      m_images(images) {
    setHorizontalHeader(m_pHeader);
    setModel(m_pModel);
    // The view does not take ownership of a delegate; this one is freed as a child of the control.
    setItemDelegate(new CRowDelegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    // Widths can be set only after setModel(), since the header has no sections before it has a
    // model.
    for (int c = 0; c < list.ColumnCount(); ++c) setColumnWidth(c, list.Column(c).width);
    connect(m_pHeader, &QHeaderView::sectionClicked, this, [this](int column) {
        m_pModel->List().OnHeadingClick(column);
        // The order is read back from the list, which decides what a click on a heading does.
        m_pHeader->SetSort(m_pModel->List().SortColumn(), m_pModel->List().Ascending());
    });
}

// Single selection means the first selected row is the only one.
int CEditListCtrl::SelectedRow() const {
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QPixmap CEditListCtrl::RowImage(int image) const {
    // Image 2 takes x 32 to 47 and so needs a strip at least 48 wide. A negative index or one past
    // the last full picture gives a null pixmap, and the delegate then draws no image.
    if (m_images.isNull() || image < 0 || (image + 1) * 16 > m_images.width()) return {};
    return m_images.copy(image * 16, 0, 16, 16);
}

}  // namespace plc
