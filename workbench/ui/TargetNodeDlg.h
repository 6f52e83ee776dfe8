#pragma once
// "设置运行目标机": the runtime target's node name, kept as TargetNodeName
// under SysConfig in the settings store.

#include <QDialog>

class QLineEdit;

namespace plc {

class CStudioSettings;
class IMessageBoxService;

inline constexpr size_t kTargetNodeNameBytes = 254;  // with its NUL, 255

class CTargetNodeDlg : public QDialog {
public:
    CTargetNodeDlg(CStudioSettings& settings, IMessageBoxService& boxes, QWidget* parent = nullptr);
    QLineEdit& NameEdit() { return *m_pEdit; }

public:
    void accept() override;

protected:

private:
    CStudioSettings& m_settings;
    IMessageBoxService& m_boxes;
    QLineEdit* m_pEdit;
};

}  // namespace plc
