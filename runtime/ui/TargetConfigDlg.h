#pragma once
// Dialog 135, "运行目标机配置": the two start-up options of "VMcfg.ini",
// read when the dialog opens and written back on OK. They take effect at the
// next start.

#include <QDialog>

#include <filesystem>

#include "platform/MessageBoxRequest.h"

class QCheckBox;

namespace plc::tarvo {

class CTargetConfigDlg : public QDialog {
public:
    static constexpr const char* kSection = "VM_PRO_CFG";

    // "Project/VMcfg.ini" below the program folder.
    static std::filesystem::path SettingsFile(const std::filesystem::path& programDir);

    CTargetConfigDlg(std::filesystem::path settingsFile, IMessageBoxSink& boxes, QWidget* parent = nullptr);

    // Check boxes 1001 "启动运行目标机后自动运行程序" and 1002
    // "启动运行目标机后不显示主窗口".
    QCheckBox* AutoRunBox() const { return m_autoRunBox; }
    QCheckBox* FrameHideBox() const { return m_frameHideBox; }

    // Writes both options as "%d"; a write that fails is reported and the
    // dialog stays open.
    void accept() override;

private:
    std::filesystem::path m_settingsFile;
    IMessageBoxSink& m_boxes;
    int m_autoRun = 0;
    int m_frameHide = 0;
    QCheckBox* m_autoRunBox;
    QCheckBox* m_frameHideBox;
};

}  // namespace plc::tarvo
