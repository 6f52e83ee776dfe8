#pragma once
// The report list of the watch and worksheet panes: a table view over a
// CEditList, each row drawn on red 181, green 178, blue 170 with its 16x16
// image and the focus rectangle, the header sorting by a click.

#include <QAbstractTableModel>
#include <QPixmap>
#include <QTableView>

#include "workbench/EditList.h"

namespace plc {

class CSortHeaderCtrl;

// Shows a CEditList to Qt and follows its changes.
class CEditListModel : public QAbstractTableModel, public IEditListObserver {
public:
    explicit CEditListModel(CEditList& list, QObject* parent = nullptr);
    ~CEditListModel() override;
    CEditList& List() { return m_list; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void BeginRowsReset() override { beginResetModel(); }
    void EndRowsReset() override { endResetModel(); }
    void CellChanged(int row, int column) override;

private:
    CEditList& m_list;
};

inline constexpr QRgb kListRowColour = qRgb(181, 178, 170);

class CEditListCtrl : public QTableView {
public:
    // images: a strip of 16x16 pictures, one per image index.
    CEditListCtrl(CEditList& list, const QPixmap& images, QWidget* parent = nullptr);
    CEditListModel& Model() { return *m_pModel; }
    CSortHeaderCtrl& Header() { return *m_pHeader; }
    // The selected row, or -1.
    int SelectedRow() const;
    QPixmap RowImage(int image) const;

private:
    CEditListModel* m_pModel;
    CSortHeaderCtrl* m_pHeader;
    QPixmap m_images;
};

}  // namespace plc
