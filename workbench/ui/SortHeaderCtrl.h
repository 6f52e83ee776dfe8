#pragma once
// The list's header: draws every heading itself on the button face, one
// line with its alignment and an ellipsis, and beside the sort column's
// heading a raised triangle a quarter of the header's height, pointing up
// when ascending.

#include <QHeaderView>

namespace plc {

class CSortHeaderCtrl : public QHeaderView {
public:
    explicit CSortHeaderCtrl(QWidget* parent = nullptr);
    void SetSort(int column, bool ascending);
    int SortColumn() const { return m_nSortColumn; }
    bool Ascending() const { return m_bAscending; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int m_nSortColumn = -1;
    bool m_bAscending = true;
};

}  // namespace plc
