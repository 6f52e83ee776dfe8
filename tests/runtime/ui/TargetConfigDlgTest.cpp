/*
 * Checks the target configuration dialog against a real settings file in a temporary runtime
 * directory. A test seeds the file or leaves it out, builds the dialog on it, works the two check
 * boxes, and closes through OK, Cancel or a direct accept(). The outcome is then read back from
 * disk, either parsed through CIniFile or as raw bytes, and message boxes land in a recording sink
 * that the tests can count.
 */
#include "runtime/ui/TargetConfigDlg.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/IniFile.h"
#include "runtime/RecordingBoxSink.h"
#include "support/TestScope.h"
#include "support/OffscreenApp.h"
#include "qtsupport/QtGbk.h"

namespace plc::tarvo {
namespace {

namespace fs = std::filesystem;

class TargetConfigDlgTest : public ::testing::Test {
protected:
    // The body runs after the members are built but before any test body, so the application is
    // requested before the first dialog is constructed.
    TargetConfigDlgTest() { test::OffscreenApp(); }

    void WriteFile(const std::string& text) {
        // The settings file sits in a subfolder, and an ofstream does not create missing folders.
        // The temporary stream closes at the end of its statement, so the text is on disk before a
        // dialog reads it.
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string ReadFile() const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Declaration order matters: dir is taken from scope, and file is derived from dir.
    test::TempRuntimeScope scope;
    const fs::path dir = scope.Root();
    const fs::path file = CTargetConfigDlg::SettingsFile(dir);
    test::RecordingBoxSink boxes;
};

TEST_F(TargetConfigDlgTest, TheDialogCarriesItsTitleAndTexts) {
    CTargetConfigDlg dialog(file, boxes);
    EXPECT_EQ(dialog.windowTitle(), FromGbk("运行目标机配置"));
    EXPECT_EQ(dialog.AutoRunBox()->text(), FromGbk("启动运行目标机后自动运行程序"));
    EXPECT_EQ(dialog.FrameHideBox()->text(), FromGbk("启动运行目标机后不显示主窗口"));
    EXPECT_EQ(dialog.findChild<QPushButton*>("ok")->text(), FromGbk("确定"));
    EXPECT_EQ(dialog.findChild<QPushButton*>("cancel")->text(), FromGbk("取消"));
    EXPECT_EQ(file, dir / "Project" / "VMcfg.ini");
}

TEST_F(TargetConfigDlgTest, OptionsMakeTheRoundTripThroughTheSettingsFile) {
    // The lower-case key with spaces around its equals sign must still be found as AutoRun, and
    // the same key under [Other] must be left alone.
    WriteFile("; runtime settings\n[VM_PRO_CFG]\nPROGRAM=演示\nautorun = 7\nFrameHide=0\n[Other]\nAutoRun=9\n");
    {
        CTargetConfigDlg dialog(file, boxes);
        EXPECT_TRUE(dialog.AutoRunBox()->isChecked());  // any non-zero value is on
        EXPECT_FALSE(dialog.FrameHideBox()->isChecked());
        dialog.AutoRunBox()->setChecked(false);
        dialog.FrameHideBox()->setChecked(true);
        dialog.findChild<QPushButton*>("ok")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const CIniFile ini(file);
    EXPECT_EQ(ini.GetString("VM_PRO_CFG", "AutoRun"), "0");
    EXPECT_EQ(ini.GetString("VM_PRO_CFG", "FrameHide"), "1");
    // Nothing else changed.
    EXPECT_EQ(ini.GetString("VM_PRO_CFG", "PROGRAM"), "演示");
    EXPECT_EQ(ini.GetString("Other", "AutoRun"), "9");
    // The leading comment line is 19 bytes including its newline, so this shows that saving keeps
    // comments.
    EXPECT_EQ(ReadFile().substr(0, 19), "; runtime settings\n");

    CTargetConfigDlg again(file, boxes);
    EXPECT_FALSE(again.AutoRunBox()->isChecked());
    EXPECT_TRUE(again.FrameHideBox()->isChecked());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(TargetConfigDlgTest, AMissingFileReadsAsOffAndOkCreatesIt) {
    CTargetConfigDlg dialog(file, boxes);
    EXPECT_FALSE(dialog.AutoRunBox()->isChecked());
    EXPECT_FALSE(dialog.FrameHideBox()->isChecked());
    dialog.AutoRunBox()->setChecked(true);
    dialog.accept();
    const CIniFile ini(file);
    EXPECT_EQ(ini.GetString("VM_PRO_CFG", "AutoRun"), "1");
    EXPECT_EQ(ini.GetString("VM_PRO_CFG", "FrameHide"), "0");
}

TEST_F(TargetConfigDlgTest, CancelWritesNothing) {
    WriteFile("[VM_PRO_CFG]\nAutoRun=1\n");
    CTargetConfigDlg dialog(file, boxes);
    dialog.AutoRunBox()->setChecked(false);
    dialog.FrameHideBox()->setChecked(true);
    dialog.findChild<QPushButton*>("cancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Comparing the whole text also catches a rewrite that keeps the values but changes the
    // layout.
    EXPECT_EQ(ReadFile(), "[VM_PRO_CFG]\nAutoRun=1\n");
}

TEST_F(TargetConfigDlgTest, AFailedWriteIsReportedAndTheDialogStaysOpen) {
    // "Project" is a file, so the settings file cannot be written.
    std::ofstream(dir / "Project") << "not a folder";
    CTargetConfigDlg dialog(file, boxes);
    // A dialog that was never shown is not visible, so without this the isVisible() check below
    // would fail whatever accept() did.
    dialog.show();
    dialog.AutoRunBox()->setChecked(true);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    // Asserted rather than expected, because the next lines index the first box.
    ASSERT_EQ(boxes.Count(), 1u);
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("保存配置失败！", 0), 0u) << boxes.Boxes()[0].text;
    EXPECT_EQ(boxes.Boxes()[0].icon, MessageBoxIcon::Error);
}

}  // namespace
}  // namespace plc::tarvo
