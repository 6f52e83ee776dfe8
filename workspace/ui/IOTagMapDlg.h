#pragma once
// The IO-tag mapping dialog "建立Zelvane映射IO标签" on Qt: the core's tags
// with check boxes beside the project's mapped tags, over CIoTagMapModel.
// It cannot be cancelled once open: the close box, Esc and "保存退出(&S)"
// all write the mapping file.

#include <QDialog>

#include <memory>
#include <string>

#include "workspace/IoTagMapModel.h"

class QPushButton;
class QTreeWidget;

namespace plc {

class CIOTagMapDlg : public QDialog {
    Q_OBJECT
public:
    // path: the IO-tag mapping file. seams.boxes none: boxes owned by the dialog.
    CIOTagMapDlg(const std::string& path, IoTagMapSeams seams, QWidget* parent = nullptr);
    ~CIOTagMapDlg() override;

    // The opening checks and lists; false when the dialog is not to be shown
    // (its message shown already).
    bool Open();
    // Open, then the modal dialog; QDialog::Rejected when it did not open.
    int Run();

    const CIoTagMapModel& Model() const { return *m_pModel; }

    QTreeWidget* m_pLocalList;
    QTreeWidget* m_pCoreList;
    QPushButton* m_pAdd;
    QPushButton* m_pDelete;
    QPushButton* m_pSave;

    // Esc, the close box and "保存退出(&S)": the file is written, then the
    // dialog closes.
    void reject() override;

private:
    void FillLists();

    std::unique_ptr<IMessageBoxService> m_pOwnBoxes;
    std::unique_ptr<CIoTagMapModel> m_pModel;
};

}  // namespace plc
