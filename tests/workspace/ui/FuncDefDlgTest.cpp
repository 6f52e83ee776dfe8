// The definition dialog's real widgets driven by key and mouse events.

#include "workspace/ui/FuncDefDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>

#include "qtsupport/QtGbk.h"
#include "support/OffscreenApp.h"
#include "support/RecordingMessageBoxService.h"

namespace plc::test {
namespace {

// Saves a picture only when PLC_SCREENSHOT_DIR is set, so ordinary runs write no files.
void Shot(QWidget& w, const char* name) {
    if (const char* out = std::getenv("PLC_SCREENSHOT_DIR")) w.grab().save(QString(out) + "/" + name + ".png");
}

class FuncDefDlgTest : public ::testing::Test {
protected:
    void SetUp() override { OffscreenApp(); }
    // Picks an entry of a combo box by keys, as a user does.
    static void Pick(QComboBox* combo, int index) {
        // Goes to the first entry and then steps down, so Pick(combo, 2) ends at index 2 after
        // passing 0 and 1. The dialog sees those entries chosen on the way.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        // A combo box with nothing chosen may still be at -1 after Home, and one Down then brings
        // it to 0. Without this step the loop would stop one entry short.
        if (combo->currentIndex() == -1) QTest::keyClick(combo, Qt::Key_Down);
        for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
    }
    // Clears the field by key before typing, so the dialog gets the same edits as from a user and
    // nothing of the old text, such as the initial "port", remains.
    static void Type(QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    RecordingMessageBoxService boxes;
};

TEST_F(FuncDefDlgTest, InsertingPortsByTheButtonsBuildsTheDeclaration) {
    CFuncDefDlg dlg(nullptr, &boxes);
    dlg.SetFunctionBlock(false);
    dlg.SetPouName("Add2");
    dlg.resize(760, 420);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), FromGbk("功能/功能块定义"));
    EXPECT_EQ(dlg.m_pPouName->text(), "Add2");
    EXPECT_EQ(dlg.m_pPortName->text(), "port");
    // Nothing is preselected, which is what makes the first insert below fail.
    EXPECT_EQ(dlg.m_pType->currentIndex(), -1);
    EXPECT_EQ(dlg.m_pType->count(), 11);
    EXPECT_EQ(dlg.m_pPortList->columnWidth(0), 64);
    EXPECT_EQ(dlg.m_pPortList->columnWidth(3), 96);
    // An assertion, because the next line reads the first row and would get a null item from an
    // empty list.
    ASSERT_EQ(dlg.m_pPortList->topLevelItemCount(), 1);  // the function's output
    EXPECT_EQ(dlg.m_pPortList->topLevelItem(0)->text(3), "VAR_OUTPUT");

    // No type chosen yet: refused.
    QTest::mouseClick(dlg.m_pInsert, Qt::LeftButton);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "请选择数据类型！");

    Type(dlg.m_pPortName, "B");
    Pick(dlg.m_pType, 2);  // INT
    EXPECT_EQ(dlg.m_pType->currentText(), "INT");
    QTest::mouseClick(dlg.m_pInsert, Qt::LeftButton);
    // The type isn't picked again: INT stays chosen after the first insert and applies to A too.
    Type(dlg.m_pPortName, "A");
    QTest::mouseClick(dlg.m_pInsert, Qt::LeftButton);
    // Still the one box from the refusal, so both inserts went through silently.
    EXPECT_EQ(boxes.asked.size(), 1u);
    ASSERT_EQ(dlg.m_pPortList->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.m_pPortList->topLevelItem(0)->text(0), "A");  // in at the top
    EXPECT_EQ(dlg.m_pPortList->topLevelItem(1)->text(0), "B");

    // The function's output: chosen by the kind list, fixed, its type changed.
    Pick(dlg.m_pPortKind, 1);
    EXPECT_EQ(dlg.m_pPortName->text(), "Add2");
    EXPECT_FALSE(dlg.m_pPortName->isEnabled());
    EXPECT_FALSE(dlg.m_pInsert->isEnabled());
    EXPECT_FALSE(dlg.m_pDelete->isEnabled());
    // Changing the type acts on the selected output at once, with no insert. Its row is index 2
    // because A and B stand before it.
    Pick(dlg.m_pType, 2);
    EXPECT_EQ(dlg.m_pPortList->topLevelItem(2)->text(1), "INT");
    Shot(dlg, "func-def");

    QTest::mouseClick(dlg.m_pOk, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    std::string text;
    ASSERT_TRUE(dlg.BuildDeclaration(text));
    // Compares only the text ahead of the first "(*". The output has no line of its own there: its
    // type follows the function's name, and the inputs appear in list order.
    EXPECT_EQ(text.substr(0, text.find("(*")),
              "FUNCTION  Add2: INT\nVAR_INPUT\n\tA : INT;\n\tB : INT;\nEND_VAR\n\n");
}

TEST_F(FuncDefDlgTest, ClickingARowOrThePortSelectsItForMovingAndDeleting) {
    CFuncDefDlg dlg(nullptr, &boxes);
    dlg.SetPouName("Fb1");
    dlg.resize(760, 420);
    dlg.show();
    Pick(dlg.m_pType, 0);  // BOOL
    // Each insert goes in at the top, so adding c, b, a leaves the rows as a, b, c.
    for (const char* name : {"c", "b", "a"}) {
        Type(dlg.m_pPortName, name);
        QTest::mouseClick(dlg.m_pInsert, Qt::LeftButton);
    }
    ASSERT_EQ(dlg.m_pPortList->topLevelItemCount(), 3);
    // A click on the third row, then "up".
    QTreeWidgetItem* third = dlg.m_pPortList->topLevelItem(2);
    // The click goes to the viewport, which receives an item view's mouse events and in whose
    // coordinates visualItemRect answers.
    QTest::mouseClick(dlg.m_pPortList->viewport(), Qt::LeftButton, {},
                      dlg.m_pPortList->visualItemRect(third).center());
    EXPECT_EQ(dlg.m_pPortName->text(), "c");
    EXPECT_TRUE(dlg.m_pDelete->isEnabled());
    QTest::mouseClick(dlg.m_pUp, Qt::LeftButton);
    // One step up took c from index 2 to 1, giving a, c, b.
    EXPECT_EQ(dlg.m_pPortList->topLevelItem(1)->text(0), "c");
    // A click left of the body on the first row selects the first input.
    const PaintRect& body = dlg.Model().m_rcBlock;
    // Halfway between the drawing's left edge and the body, at the middle of the first port row,
    // which starts 5 below the body's top.
    QTest::mouseClick(dlg.m_pDrawing, Qt::LeftButton, {},
                      QPoint(body.left / 2, body.top + 5 + dlg.Model().m_nRowHeight / 2));
    ASSERT_NE(dlg.Model().SelectedPort(), nullptr);
    EXPECT_EQ(dlg.Model().SelectedPort()->name, "a");
    EXPECT_EQ(dlg.m_pPortName->text(), "a");
    QTest::mouseClick(dlg.m_pDelete, Qt::LeftButton);
    ASSERT_EQ(dlg.m_pPortList->topLevelItemCount(), 2);
    // Deleting a from a, c, b puts c first.
    EXPECT_EQ(dlg.m_pPortList->topLevelItem(0)->text(0), "c");
    // Typing another name drops the selection.
    QTest::mouseClick(dlg.m_pPortList->viewport(), Qt::LeftButton, {},
                      dlg.m_pPortList->visualItemRect(dlg.m_pPortList->topLevelItem(0)).center());
    ASSERT_NE(dlg.Model().SelectedPort(), nullptr);
    dlg.m_pPortName->setFocus();
    // Moves the cursor to the end, so the digit is appended to "c" and doesn't land elsewhere in
    // the name.
    QTest::keyClick(dlg.m_pPortName, Qt::Key_End);
    QTest::keyClicks(dlg.m_pPortName, "2");
    // The edited text stays in the field while the model lets go of the port, so the new name
    // isn't tied to the old row.
    EXPECT_EQ(dlg.Model().SelectedPort(), nullptr);
    EXPECT_EQ(dlg.m_pPortName->text(), "c2");
    // A bad initial value is refused with its box.
    Type(dlg.m_pInitValue, "1");
    QTest::mouseClick(dlg.m_pInsert, Qt::LeftButton);
    ASSERT_FALSE(boxes.asked.empty());
    // The type is still BOOL here, and for it "1" isn't accepted as an initial value; the row
    // count below shows that nothing was inserted.
    EXPECT_EQ(boxes.asked.back().text, "请输入TRUE或FALSE。");
    EXPECT_EQ(dlg.m_pPortList->topLevelItemCount(), 2);
}

}  // namespace
}  // namespace plc::test
