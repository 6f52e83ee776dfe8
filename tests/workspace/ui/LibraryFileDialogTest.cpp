// The library commands' file dialog as the workspace dialogs set it up.

#include <gtest/gtest.h>

#include <QFileDialog>

#include "qtsupport/QtGbk.h"
#include "support/OffscreenApp.h"
#include "support/TempFolder.h"
#include "workspace/ui/QtWorkspaceDialogs.h"

namespace plc::test {
namespace {

// Applies one import and one export request to a plain QFileDialog and reads the dialog's
// properties back. The dialog is never shown, so the test covers the setup alone.
TEST(LibraryFileDialogTest, ImportAndExportDialogsTakeTheRequest) {
    OffscreenApp();
    TempFolder dir;
    const std::string start = dir.Path().string() + "/";
    // Pairs a request with the two modes it must lead to: true as the first field gives open with
    // an existing file, false gives save with any file name.
    struct Case {
        LibraryFileRequest request;
        QFileDialog::AcceptMode mode;
        QFileDialog::FileMode files;
    };
    const Case cases[] = {
        {{true, "导入功能块", "导入功能块文件(*.fbl)", "fbl", start, ""}, QFileDialog::AcceptOpen,
         QFileDialog::ExistingFile},
        {{false, "导出功能", "导出功能文件(*.fnl)", "fnl", start, "Add2"}, QFileDialog::AcceptSave,
         QFileDialog::AnyFile},
    };
    for (const Case& c : cases) {
        QFileDialog dialog;
        // Set before the setup runs, so that Qt's own dialog is used and the results do not depend
        // on the desktop's native one.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        SetUpLibraryFileDialog(dialog, c.request);
        EXPECT_EQ(dialog.windowTitle(), FromGbk(c.request.title));
        EXPECT_EQ(dialog.nameFilters(), QStringList{FromGbk(c.request.filter)});
        EXPECT_EQ(dialog.defaultSuffix(), FromGbk(c.request.extension));
        EXPECT_EQ(dialog.acceptMode(), c.mode);
        EXPECT_EQ(dialog.fileMode(), c.files);
        // An export onto an existing file is not questioned: the command refuses it itself.
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        // absolutePath has no trailing slash but the request's folder does, so one is added before
        // comparing.
        EXPECT_EQ(dialog.directory().absolutePath() + "/", FromGbk(start));
    }
}

}  // namespace
}  // namespace plc::test
