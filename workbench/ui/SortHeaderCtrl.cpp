/*
 * Paints a list header section by section, with a sort mark on one column. SetSort() only records
 * the column and direction and asks for a repaint; the sorting itself is done elsewhere.
 * paintSection() reads that state for each section it draws, along with heading and alignment from
 * the model.
 */
#include "workbench/ui/SortHeaderCtrl.h"

#include <QPainter>
#include <QPolygon>

namespace plc {

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
}

void CSortHeaderCtrl::SetSort(int column, bool ascending) {
    m_nSortColumn = column;
    m_bAscending = ascending;
    // The whole viewport is repainted because the mark may leave one section and appear in
    // another.
    viewport()->update();
}

void CSortHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    const QPalette& pal = palette();
    painter->save();
    painter->fillRect(rect, pal.button());
    painter->setPen(pal.light().color());
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(pal.dark().color());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());

    QRect text = rect.adjusted(4, 0, -4, 0);
    // A header 24 pixels high gives size 6, and the text gives up 2 * 6 + 4 = 16 pixels on the
    // right. Below 4 pixels the size is 0 and the mark is left out.
    const int size = rect.height() / 4;
    const bool sorted = logicalIndex == m_nSortColumn && size > 0;
    if (sorted) text.setRight(text.right() - 2 * size - 4);
    if (model()) {
        const QString heading = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        // Only the horizontal part of the model's alignment is kept, so it cannot clash with
        // AlignVCenter below. A model that gives none yields 0, which becomes AlignLeft.
        const Qt::Alignment align =
            Qt::Alignment(model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt()) &
            Qt::AlignHorizontal_Mask;
        painter->setPen(pal.buttonText().color());
        painter->drawText(text, int(align ? align : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                          fontMetrics().elidedText(heading, Qt::ElideRight, text.width()));
    }
    if (sorted) {
        // The triangle's lit and shaded sides make it look raised.
        const int right = rect.right() - size - 2, mid = rect.center().y();
        // For a section 100 wide and 24 high at the origin, right is 91 and mid 11: ascending puts
        // the tip at (85, 5) and the base at y = 17 from x = 79 to 91. Descending swaps the two
        // heights.
        const QPoint top(right - size, m_bAscending ? mid - size : mid + size);
        const QPoint left(right - 2 * size, m_bAscending ? mid + size : mid - size);
        const QPoint rightPt(right, m_bAscending ? mid + size : mid - size);
        painter->setPen(pal.light().color());
        painter->drawLine(left, top);
        painter->setPen(pal.dark().color());
        painter->drawLine(top, rightPt);
        painter->drawLine(rightPt, left);
    }
    painter->restore();
}

}  // namespace plc
