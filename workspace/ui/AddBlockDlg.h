#pragma once
// The add-block dialog "添加功能块/功能" on Qt: the category and type combo
// boxes, the instance name and the preview of the chosen block, over
// CAddBlockModel. The FBD and ladder editors reach it through their own
// dialog seams, which the application answers with RunAddBlockDialog.

#include <QDialog>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "workspace/AddBlockModel.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace plc {

class CCompileService;
class IMessageBoxService;

// The preview area: the chosen block drawn through the toolkit-free painter.
class CBlockPreviewArea : public QWidget {
public:
    CBlockPreviewArea(const CAddBlockModel& model, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CAddBlockModel& m_model;
};

class CAddBlockDlg : public QDialog {
    Q_OBJECT
public:
    // The offered interfaces: functions, then function blocks. boxes: where
    // the refusal goes (none: a box owned by the dialog).
    CAddBlockDlg(const std::vector<CPouInterface>& functions, const std::vector<CPouInterface>& functionBlocks,
                 QWidget* parent = nullptr, IMessageBoxService* boxes = nullptr);
    // Over a model opened already (on the compile service's lists).
    explicit CAddBlockDlg(const CAddBlockModel& opened, QWidget* parent = nullptr,
                          IMessageBoxService* boxes = nullptr);
    ~CAddBlockDlg() override;

    // After OK: the chosen interface with its instance name; nothing when no
    // block was chosen.
    std::optional<CPouInterface> Result() const { return m_model.Result(); }
    const CAddBlockModel& Model() const { return m_model; }

    QComboBox* m_pCategory;
    QComboBox* m_pType;
    QLineEdit* m_pInstance;
    CBlockPreviewArea* m_pPreview;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;

    void accept() override;

private:
    static CAddBlockModel OpenedOn(const std::vector<CPouInterface>& functions,
                                   const std::vector<CPouInterface>& functionBlocks);
    void FillTypeCombo();
    void Refresh();

    CAddBlockModel m_model;
    std::unique_ptr<IMessageBoxService> m_pOwnBoxes;
    IMessageBoxService* m_pBoxes;
    bool m_bFilling = false;
};

// Shows the dialog over the compile service's libraries (CAddBlockModel::Open):
// the chosen interface after OK, nothing after Cancel or when no block was
// chosen.
std::optional<CPouInterface> RunAddBlockDialog(QWidget* owner, CCompileService& service);
std::optional<CPouInterface> RunAddBlockDialog(QWidget* owner, const std::vector<CPouInterface>& functions,
                                               const std::vector<CPouInterface>& functionBlocks);

}  // namespace plc
