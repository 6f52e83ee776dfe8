// The add-block dialog's real widgets driven by key and mouse events.

#include "workspace/ui/AddBlockDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

#include "qtsupport/QtGbk.h"
#include "support/MakePou.h"
#include "support/OffscreenApp.h"
#include "support/RecordingMessageBoxService.h"

namespace plc::test {
namespace {

// Does nothing unless PLC_SCREENSHOT_DIR is set; then "add-block" ends up as add-block.png in that
// directory.
void Shot(QWidget& w, const char* name) {
    if (const char* out = std::getenv("PLC_SCREENSHOT_DIR")) w.grab().save(QString(out) + "/" + name + ".png");
}

class AddBlockDlgTest : public ::testing::Test {
protected:
    // Widgets can't be built before an application object exists, so this has to come ahead of any
    // dialog.
    void SetUp() override { OffscreenApp(); }
    RecordingMessageBoxService boxes;
};

TEST_F(AddBlockDlgTest, WithoutLibrariesOkClosesWithoutAChoice) {
    // The first list takes the functions and the second the blocks; both are empty here.
    CAddBlockDlg dlg({}, {}, nullptr, &boxes);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), FromGbk("添加功能块/功能"));
    EXPECT_EQ(dlg.m_pCategory->currentText(), FromGbk("全部"));
    EXPECT_EQ(dlg.m_pType->count(), 0);
    EXPECT_FALSE(dlg.m_pInstance->isEnabled());
    QTest::mouseClick(dlg.m_pOk, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.asked.empty());
    // The dialog is accepted and still has no result, so a caller must test Result() for a value
    // and not rely on the accepted state.
    EXPECT_FALSE(dlg.Result().has_value());
}

TEST_F(AddBlockDlgTest, ChoosingTheBlockCategoryWithOnlyFunctionsEmptiesTheTypes) {
    CAddBlockDlg dlg({MakePou("ADD2", false, {"A", "B"}, {"OUT"}), MakePou("MAX2", false, {"A", "B"}, {"OUT"})}, {},
                     nullptr, &boxes);
    dlg.show();
    ASSERT_EQ(dlg.m_pType->count(), 2);
    EXPECT_EQ(dlg.m_pType->currentText(), "ADD2");
    // The instance field depends on there being a type to choose, not on that type being a block:
    // it is enabled for the function ADD2.
    EXPECT_TRUE(dlg.m_pInstance->isEnabled());
    dlg.m_pCategory->setFocus();
    QTest::keyClick(dlg.m_pCategory, Qt::Key_Down);  // "功能块"
    EXPECT_EQ(dlg.m_pCategory->currentText(), FromGbk("功能块"));
    EXPECT_EQ(dlg.m_pType->count(), 0);
    EXPECT_FALSE(dlg.m_pInstance->isEnabled());
    EXPECT_FALSE(dlg.Model().IsBlockChosen());
    QTest::keyClick(dlg.m_pCategory, Qt::Key_Down);  // "功能"
    // Both functions return, so emptying the type list under one category loses nothing from the
    // library.
    EXPECT_EQ(dlg.m_pType->count(), 2);
    EXPECT_TRUE(dlg.m_pInstance->isEnabled());
}

TEST_F(AddBlockDlgTest, AnInvalidInstanceNameKeepsTheDialogOpen) {
    CAddBlockDlg dlg({}, {MakePou("CTU", true, {"CU", "R", "PV"}, {"Q", "CV"}), MakePou("TON", true, {"IN", "PT"}, {"Q", "ET"})},
                     nullptr, &boxes);
    dlg.show();
    dlg.m_pType->setFocus();
    // CTU is at index 0, so one step down reaches TON.
    QTest::keyClick(dlg.m_pType, Qt::Key_Down);
    EXPECT_EQ(dlg.Model().Chosen().m_strTypeName, "TON");
    // The field takes the leading digit; the name is judged only when OK is pressed.
    QTest::keyClicks(dlg.m_pInstance, "1abc");
    QTest::mouseClick(dlg.m_pOk, Qt::LeftButton);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "不合法的实例名称!");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    // Selecting the old text lets the typing replace it; otherwise the field would hold
    // "1abcTimer1".
    dlg.m_pInstance->selectAll();
    QTest::keyClicks(dlg.m_pInstance, "Timer1");
    // Taken before OK, since accepting hides the dialog.
    Shot(dlg, "add-block");
    QTest::mouseClick(dlg.m_pOk, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_TRUE(dlg.Result().has_value());
    EXPECT_EQ(dlg.Result()->m_strTypeName, "TON");
    EXPECT_EQ(dlg.Result()->m_strInstanceName, "Timer1");
    // Two inputs are those of TON; CTU would give three.
    EXPECT_EQ(dlg.Result()->m_inputs.size(), 2u);
}

TEST_F(AddBlockDlgTest, ThePreviewShowsTheChosenBlockInItsColour) {
    CAddBlockDlg dlg({MakePou("ADD2", false, {"A", "B"}, {"OUT"})}, {MakePou("TON", true, {"IN", "PT"}, {"Q", "ET"})},
                     nullptr, &boxes);
    // The sampled pixel has a fixed height of 23, so the dialog gets a fixed size as well.
    dlg.resize(420, 320);
    dlg.show();
    // Grabs the preview anew on each call, so the colour belongs to the choice current at that
    // moment.
    auto colourInBox = [&] {
        QImage image = dlg.m_pPreview->grab().toImage();
        // Between the type name and the first port's name, at the middle.
        return image.pixelColor(image.width() / 2, 23);
    };
    EXPECT_EQ(dlg.Model().Chosen().m_strTypeName, "ADD2");
    QColor function = colourInBox();
    EXPECT_EQ(function, QColor(128, 128, 255));
    dlg.m_pType->setFocus();
    // With every category shown, functions come ahead of blocks: ADD2 is at index 0 and TON at 1.
    QTest::keyClick(dlg.m_pType, Qt::Key_Down);
    EXPECT_EQ(colourInBox(), QColor(255, 128, 128));
    dlg.m_pCategory->setFocus();
    QTest::keyClick(dlg.m_pCategory, Qt::Key_End);  // "功能"
    QTest::keyClick(dlg.m_pCategory, Qt::Key_Up);   // "功能块"
    EXPECT_EQ(dlg.m_pType->count(), 1);
    QImage none = dlg.m_pPreview->grab().toImage();
    // TON is painted though no key was pressed in the type list after the category changed.
    EXPECT_EQ(none.pixelColor(none.width() / 2, 23), QColor(255, 128, 128));
}

}  // namespace
}  // namespace plc::test
