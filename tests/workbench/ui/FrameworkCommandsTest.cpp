// The framework's own commands in the main frame: the page set-up of the one
// shared printer, and the status-bar prompts of the framework's commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QTest>
#include <QApplication>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTimer>

#include <cstdlib>

#include "support/RecordingMessageBoxService.h"
#include "qtsupport/QtGbk.h"
#include "qtsupport/SharedPrinter.h"
#include "support/OffscreenApp.h"
#include "support/TempFolder.h"
#include "workbench/ProjectDocument.h"
#include "workbench/ServiceContext.h"
#include "workbench/StudioSettings.h"
#include "workbench/commands/CommandIds.h"
#include "workbench/commands/ResourceScript.h"
#include "workbench/ui/MainFrame.h"
#include "workspace/MessageBoxService.h"

namespace plc {
namespace {

class ClosedProject : public IProjectDocument {
public:
    bool CheckSystemLibrary() override { return true; }
    bool IsProjectOpen() const override { return false; }
    bool NewProject() override { return false; }
    bool OpenProject(const std::string&) override { return false; }
    bool SaveProject() override { return true; }
    void CloseProject() override {}
    std::string GetProjectName() const override { return ""; }
    bool OnProjectCommand(int) override { return false; }
};

class FrameworkCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::OffscreenApp();
        MainFrameSeams seams;
        seams.projectDocument = &project;
        seams.boxes = &boxes;
        seams.settings = &settings;
        seams.programDir = folder.Path();
        frame = std::make_unique<CMainFrame>(std::move(seams));
        ASSERT_TRUE(frame->Create());
        frame->show();
    }
    void TearDown() override {
        frame.reset();
        delete g_pServiceContext;
        g_pServiceContext = nullptr;
    }

    test::TempFolder folder{"plc-wb-framework"};
    CStudioSettings settings{folder.Path() / "Pelago.ini"};
    test::RecordingMessageBoxService boxes;
    ClosedProject project;
    std::unique_ptr<CMainFrame> frame;
};

// The page set-up works on the shared printer itself: what is accepted there
// holds for every later print and preview; what is cancelled changes nothing.
// (Without a print system the printer writes PDF files, which only our own
// page set-up takes.)
TEST_F(FrameworkCommandsTest, PageSetUpChangesTheSharedPrinterOnlyWhenAccepted) {
    QPrinter& printer = SharedPrinter();
    if (printer.outputFormat() == QPrinter::NativeFormat) GTEST_SKIP() << "a system printer is installed";
    const QPageLayout before(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter);
    printer.setPageLayout(before);
    frame->UpdateCommands();
    QAction* action = frame->findChild<QAction*>(QString::number(cmd::kPrintSetup));
    ASSERT_NE(action, nullptr) << "no page set-up in the menus";
    EXPECT_TRUE(action->isEnabled());

    for (const bool accept : {false, true}) {
        bool seen = false;
        int polls = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->findChild<QComboBox*>(QStringLiteral("paper"))) {
                // Some other box: close it after 5 s so the test ends and fails.
                if (modal && ++polls > 500) modal->close();
                return;
            }
            poll.stop();
            seen = true;
            // The user picks A3, landscape and a 25 mm left margin.
            auto* paper = modal->findChild<QComboBox*>(QStringLiteral("paper"));
            paper->setFocus();
            const int a3 = paper->findData(static_cast<int>(QPageSize::A3));
            while (paper->currentIndex() != a3 && paper->currentIndex() < paper->count() - 1)
                QTest::keyClick(paper, Qt::Key_Down);
            QTest::mouseClick(modal->findChild<QRadioButton*>(QStringLiteral("landscape")), Qt::LeftButton);
            auto* left = modal->findChild<QDoubleSpinBox*>(QStringLiteral("left"));
            left->selectAll();
            QTest::keyClicks(left, QStringLiteral("25"));
            if (const char* shots = std::getenv("PLC_SCREENSHOT_DIR"); shots && accept)
                modal->grab().save(QString::fromUtf8(shots) + QStringLiteral("/page-setup.png"));
            if (accept)
                QTest::keyClick(modal, Qt::Key_Return);
            else
                QTest::keyClick(modal, Qt::Key_Escape);
        });
        poll.start();
        action->trigger();
        ASSERT_TRUE(seen) << "no page set-up was shown";
        const QPageLayout after = printer.pageLayout();
        if (accept) {
            EXPECT_EQ(after.pageSize().id(), QPageSize::A3);
            EXPECT_EQ(after.orientation(), QPageLayout::Landscape);
            EXPECT_DOUBLE_EQ(after.margins(QPageLayout::Millimeter).left(), 25.0);
            EXPECT_DOUBLE_EQ(after.margins(QPageLayout::Millimeter).top(), 10.0);
        } else {
            EXPECT_TRUE(after.isEquivalentTo(before));
        }
    }
    printer.setPageLayout(before);
}

// Every command of the framework has a prompt of its own in the string table,
// and where the frame has an action for it, the action shows that prompt.
TEST_F(FrameworkCommandsTest, TheFrameworksCommandsHaveTheirPrompts) {
    std::vector<int> ids = {57603, 57606, 57607, 57616, 57650, 57651, 57652, 57664, 57665, 59393};
    for (int id = 57632; id <= 57644; ++id) ids.push_back(id);
    const ResourceSet& resources = WorkbenchResources();
    for (int id : ids) {
        const auto entry = resources.strings.find(id);
        ASSERT_NE(entry, resources.strings.end()) << id;
        const std::string prompt = PromptOf(entry->second);
        EXPECT_FALSE(prompt.empty()) << id;
        if (QAction* action = frame->findChild<QAction*>(QString::number(id))) {
            EXPECT_EQ(ToGbk(action->statusTip()).value_or("?"), prompt) << id;
        }
    }
}

}  // namespace
}  // namespace plc
