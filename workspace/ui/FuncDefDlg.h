#pragma once
// The definition dialog "功能/功能块定义" of a new function or function
// block on Qt: the port fields, the port list and the drawing of the block,
// over CFuncDefModel. The project document runs it through the workspace
// dialogs' definition entry and starts the new source file with
// BuildDeclaration's text.

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "workspace/FuncDefModel.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace plc {

class IMessageBoxService;

// The drawing area: the block with its ports; a click selects a port.
class CFuncDefDrawing : public QWidget {
public:
    CFuncDefDrawing(CFuncDefModel& model, QWidget* parent);
    std::function<void()> m_fnSelected;  // after a click changed the selection

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void UpdateLayout();
    CFuncDefModel& m_model;
};

class CFuncDefDlg : public QDialog {
    Q_OBJECT
public:
    // boxes: where refusals go (none: a box owned by the dialog).
    explicit CFuncDefDlg(QWidget* parent = nullptr, IMessageBoxService* boxes = nullptr);
    ~CFuncDefDlg() override;

    // Before the dialog is shown: 1 function block (the default), 0 function.
    void SetFunctionBlock(bool functionBlock) { m_model.SetFunctionBlock(functionBlock); }
    void SetPouName(const std::string& name) { m_model.SetPouName(name); }
    bool BuildDeclaration(std::string& text) const { return m_model.BuildDeclaration(text); }
    void ClearPorts() { m_model.ClearPorts(); }
    const CFuncDefModel& Model() const { return m_model; }

    QLineEdit* m_pPouName;
    QLineEdit* m_pPortName;
    QLineEdit* m_pInitValue;
    QComboBox* m_pPortKind;
    QComboBox* m_pType;
    QTreeWidget* m_pPortList;
    CFuncDefDrawing* m_pDrawing;
    QPushButton* m_pInsert;
    QPushButton* m_pDelete;
    QPushButton* m_pUp;
    QPushButton* m_pDown;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitDialog();
    // The fields, the list, the enabling and the drawing from the model.
    void Refresh();
    void Ask(const MessageBoxRequest& request);

    CFuncDefModel m_model;
    std::unique_ptr<IMessageBoxService> m_pOwnBoxes;
    IMessageBoxService* m_pBoxes;
    bool m_bInitialised = false;
    bool m_bUpdating = false;
};

}  // namespace plc
