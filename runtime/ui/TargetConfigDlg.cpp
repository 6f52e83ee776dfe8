/*
 * Loads two integer options from an INI file into check boxes on construction and writes them back
 * in accept(). Cancelling goes to reject() instead and writes nothing.
 */
#include "runtime/ui/TargetConfigDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <system_error>

#include "platform/IniFile.h"
#include "qtsupport/QtGbk.h"

namespace plc::tarvo {

std::filesystem::path CTargetConfigDlg::SettingsFile(const std::filesystem::path& programDir) {
    return programDir / "Project" / "VMcfg.ini";
}

CTargetConfigDlg::CTargetConfigDlg(std::filesystem::path settingsFile, IMessageBoxSink& boxes, QWidget* parent)
    : QDialog(parent), m_settingsFile(std::move(settingsFile)), m_boxes(boxes) {
    setWindowTitle(FromGbk("运行目标机配置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const CIniFile ini(m_settingsFile);
    // Any value other than 0 shows as ticked, and accept() stores plain 1 or 0: a 5 in the file
    // becomes 1 after OK.
    m_autoRun = ini.GetInt(kSection, "AutoRun", 0);
    m_frameHide = ini.GetInt(kSection, "FrameHide", 0);

    m_autoRunBox = new QCheckBox(FromGbk("启动运行目标机后自动运行程序"));
    m_autoRunBox->setObjectName("1001");
    m_autoRunBox->setChecked(m_autoRun != 0);
    m_frameHideBox = new QCheckBox(FromGbk("启动运行目标机后不显示主窗口"));
    m_frameHideBox->setObjectName("1002");
    m_frameHideBox->setChecked(m_frameHide != 0);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(FromGbk("确定"), QDialogButtonBox::AcceptRole)->setObjectName("ok");
    buttons->addButton(FromGbk("取消"), QDialogButtonBox::RejectRole)->setObjectName("cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The boxes and buttons were made without a parent; adding them to the dialog's layout makes
    // the dialog their owner.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_autoRunBox);
    layout->addWidget(m_frameHideBox);
    layout->addWidget(buttons);
}

void CTargetConfigDlg::accept() {
    m_autoRun = m_autoRunBox->isChecked() ? 1 : 0;
    m_frameHide = m_frameHideBox->isChecked() ? 1 : 0;
    // With an error code the call does not throw a filesystem error. The code is not examined, as
    // the writes below decide whether saving worked.
    std::error_code ec;
    std::filesystem::create_directories(m_settingsFile.parent_path(), ec);
    CIniFile ini(m_settingsFile);
    std::string error;
    // A failed first write skips the second. Returning without QDialog::accept() keeps the dialog
    // open with the user's ticks.
    if (!ini.WriteInt(kSection, "AutoRun", m_autoRun, &error) ||
        !ini.WriteInt(kSection, "FrameHide", m_frameHide, &error)) {
        m_boxes.Post({"保存配置失败！\n" + error, "运行目标机配置", MessageBoxIcon::Error, MessageBoxButtons::Ok},
                     nullptr);
        return;
    }
    QDialog::accept();
}

}  // namespace plc::tarvo
