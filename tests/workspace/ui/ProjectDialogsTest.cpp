// The project dialogs' real widgets driven by key and mouse events.

#include "workspace/ui/ProjectDialogs.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdlib>

#include "platform/FileSystem.h"
#include "qtsupport/QtGbk.h"
#include "support/OffscreenApp.h"
#include "support/TempFolder.h"
#include "workbench/StudioSettings.h"
#include "workspace/ui/IdentifierEdit.h"

namespace plc::test {
namespace {

// Drives the project dialogs and their identifier field with real key and mouse events on an
// offscreen application. Tests that expect refusals install the fixture's recorder after
// constructing the dialog, so a refused input leaves its text in a vector. They then check that
// the dialog stays usable, correct the input where needed, accept, and read the values the dialog
// keeps after closing.
void Shot(QWidget& w, const char* name) {
    if (const char* out = std::getenv("PLC_SCREENSHOT_DIR")) w.grab().save(QString(out) + "/" + name + ".png");
}

class ProjectDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { OffscreenApp(); }
    // The returned callback appends to the fixture's vector through this, so a dialog holding it
    // must not outlive the fixture. It ignores the parent widget and keeps only the text.
    RefusalBox Record() {
        return [this](QWidget*, const DialogRefusal& r) { refusals.push_back(r.text); };
    }
    std::vector<std::string> refusals;
};

TEST_F(ProjectDialogsTest, IdentifierEditDropsWhatIsNoIdentifier) {
    CIdentifierEdit edit;
    edit.show();
    // A digit cannot start an identifier, so the 1 is dropped and the letters after it are kept.
    QTest::keyClicks(&edit, "1abc");
    EXPECT_EQ(edit.text(), "abc");
    edit.clear();
    QTest::keyClicks(&edit, "a1");
    QTest::keyClick(&edit, Qt::Key_Home);
    // Deleting the a from "a1" would leave "1", which is no identifier, so the field ends up
    // empty. The rule therefore holds after deletions as well as after typing.
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "");
    edit.clear();
    QTest::keyClicks(&edit, "x-y z.");
    EXPECT_EQ(edit.text(), "xyz");
    edit.clear();
    // This puts the text in without key events, so filtering keystrokes alone would not catch it.
    // The Chinese characters go, and the 9 may stay because the underscore now stands before it.
    edit.insert(FromGbk("变量_9"));  // a paste
    EXPECT_EQ(edit.text(), "_9");
}

TEST_F(ProjectDialogsTest, NewProjectProposesTheFolderAboveTheLastAndRefusesAnExistingOne) {
    TempFolder dir;
    const std::string base = dir.Path().string() + "/";
    CStudioSettings settings(dir.Path() / "settings.ini");
    ASSERT_TRUE(settings.OpenKey(kSysConfigKey));
    MakeDirectory(base + "B/");
    // The stored value is the last project's own folder, B/A/. The dialog proposes the folder
    // above it, so B/ exists on disk while B/A/ is never made.
    ASSERT_TRUE(settings.Write(kSysConfigKey, "PrevProjectPath", base + "B/A/"));
    CNewProjectDlg dlg(false, &settings, base + "prog");
    dlg.m_fnRefuse = Record();
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), FromGbk("新建工程"));
    // The base comes from the stored path, not from the third constructor argument.
    EXPECT_EQ(dlg.m_strBaseDir, base + "B/");
    EXPECT_FALSE(dlg.m_pOk->isEnabled());
    QTest::keyClicks(dlg.m_pNameEdit, std::string(60, 'p').c_str());
    EXPECT_EQ(dlg.m_pNameEdit->text().size(), 49);  // the 50th cannot be typed
    dlg.m_pNameEdit->clear();
    QTest::keyClicks(dlg.m_pNameEdit, "P1");
    EXPECT_TRUE(dlg.m_pOk->isEnabled());
    // The path follows the typed name, which is used twice: once for the folder and once for the
    // file in it.
    EXPECT_EQ(dlg.m_pPathEdit->text(), FromGbk(base + "B/P1/P1.qvp"));
    Shot(dlg, "new-project");
    // Made after the name was typed, so the clash can only be found when OK is pressed.
    MakeDirectory(base + "B/P1/");
    QTest::mouseClick(dlg.m_pOk, Qt::LeftButton);
    EXPECT_EQ(refusals, std::vector<std::string>{"不能创建工程，请查看路径是否正确或者工程已存在！"});
    EXPECT_TRUE(dlg.isVisible());
    // Another folder through the chooser, then OK makes the folder.
    MakeDirectory(base + "C/");
    // The chooser answers without a trailing slash; the expected base folder below shows that the
    // dialog adds it.
    dlg.m_fnChooseFolder = [&](const QString&) { return FromGbk(base + "C"); };
    QTest::mouseClick(dlg.m_pBrowse, Qt::LeftButton);
    EXPECT_EQ(dlg.m_strBaseDir, base + "C/");
    // The name P1 is still in the field after the refusal, so this press creates C/P1/ under the
    // new base folder.
    QTest::mouseClick(dlg.m_pOk, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(IsDirectoryPath(base + "C/P1/"));
    // Accepting stores the new project's folder, so by the rule checked above the next dialog
    // would propose C/.
    EXPECT_EQ(settings.Read(kSysConfigKey, "PrevProjectPath", 255), std::optional<std::string>(base + "C/P1/"));
    EXPECT_EQ(dlg.GetProjectFolder(), base + "C/P1/");
}

TEST_F(ProjectDialogsTest, InsertPouByMode) {
    // The constructor argument selects the mode: 1 inserts a program and has the IL and array
    // choices disabled, 0 inserts a type and offers the struct choice.
    CInsertPouDlg program(1);
    program.m_fnRefuse = Record();
    program.show();
    EXPECT_EQ(program.windowTitle(), FromGbk("插入程序"));
    EXPECT_FALSE(program.m_pIl->isEnabled());
    EXPECT_FALSE(program.m_pArray->isEnabled());
    QTest::mouseClick(program.m_pLd, Qt::LeftButton);
    // Calling accept directly reaches the empty-name check whatever the state of the OK button.
    program.accept();
    EXPECT_EQ(refusals, std::vector<std::string>{"名称不能为空，重新输入！"});
    QTest::keyClicks(program.m_pNameEdit, "Main");
    Shot(program, "insert-pou");
    program.accept();
    EXPECT_EQ(program.result(), QDialog::Accepted);
    EXPECT_EQ(program.GetName(), "Main");
    EXPECT_EQ(program.GetResult(), 4);

    // No recorder is installed here, because this input is valid and nothing is refused.
    CInsertPouDlg type(0);
    type.show();
    QTest::keyClicks(type.m_pNameEdit, "rec");
    QTest::mouseClick(type.m_pStruct, Qt::LeftButton);
    type.accept();
    EXPECT_EQ(type.GetResult(), 6);
}

TEST_F(ProjectDialogsTest, RenameEnablesOkWithAName) {
    CRenameDlg dlg("old", 31);
    dlg.show();
    EXPECT_FALSE(dlg.m_pOk->isEnabled());
    QTest::keyClicks(dlg.m_pNewEdit, "neu");
    EXPECT_TRUE(dlg.m_pOk->isEnabled());
    Shot(dlg, "rename");
    QTest::mouseClick(dlg.m_pOk, Qt::LeftButton);
    // The name is kept in a member, so it can still be read after the dialog has closed.
    EXPECT_EQ(dlg.m_strNewName, "neu");
}

TEST_F(ProjectDialogsTest, InsertTaskResetsRefusedFields) {
    CInsertTaskDlg dlg;
    dlg.m_fnRefuse = Record();
    dlg.show();
    EXPECT_EQ(dlg.m_pInterval->text(), "50");
    EXPECT_EQ(dlg.m_pPriority->text(), "3");
    EXPECT_EQ(dlg.m_pStack->checkedId(), 2);
    QTest::keyClicks(dlg.m_pNameEdit, "Fast");
    dlg.m_pInterval->clear();
    // The field takes digits only, so the x is dropped and 19 remains, a value that accept
    // refuses.
    QTest::keyClicks(dlg.m_pInterval, "19x");
    EXPECT_EQ(dlg.m_pInterval->text(), "19");
    dlg.accept();
    // The refusal puts the default back into the refused field. The interval is valid again, so
    // the next accept can fail only on the priority.
    EXPECT_EQ(dlg.m_pInterval->text(), "50");
    dlg.m_pPriority->clear();
    QTest::keyClicks(dlg.m_pPriority, "6");
    dlg.accept();
    EXPECT_EQ(dlg.m_pPriority->text(), "3");
    // One refusal for the interval 19 and one for the priority 6, each from its own accept.
    EXPECT_EQ(refusals.size(), 2u);
    QTest::mouseClick(dlg.m_pStack->button(4), Qt::LeftButton);
    Shot(dlg, "insert-task");
    // Passes without retyping, because both refused fields already hold their defaults again; the
    // name typed at the start has survived both refusals.
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_values.name, "Fast");
    EXPECT_EQ(dlg.m_values.interval, 50u);
    EXPECT_EQ(dlg.m_values.stack, 4u);
}

TEST_F(ProjectDialogsTest, SelectProgramOffersTheProgramsInOrder) {
    // With no program to choose from, OK stays disabled, so the dialog cannot be accepted through
    // it without a selection.
    CSelectProgramDlg none({});
    none.show();
    EXPECT_FALSE(none.m_pOk->isEnabled());
    CSelectProgramDlg dlg({{"P", 1, 0}, {"Q", 3, 1}});
    dlg.show();
    ASSERT_TRUE(dlg.m_pOk->isEnabled());
    dlg.m_pList->setCurrentIndex(1);
    Shot(dlg, "select-program");
    QTest::mouseClick(dlg.m_pOk, Qt::LeftButton);
    // Asserted first, because the lines below read through it.
    ASSERT_TRUE(dlg.m_pSelected);
    EXPECT_EQ(dlg.m_pSelected->name, "Q");
    EXPECT_EQ(dlg.m_pSelected->language, 3);
}

TEST_F(ProjectDialogsTest, ArrayWizardBounds) {
    CArrayWizardDlg dlg;
    dlg.m_fnRefuse = Record();
    dlg.show();
    // Selecting the text first makes the typed digits replace the preset bound instead of being
    // added to it.
    dlg.m_pLower->selectAll();
    QTest::keyClicks(dlg.m_pLower, "7");
    dlg.m_pUpper->selectAll();
    QTest::keyClicks(dlg.m_pUpper, "3");
    dlg.accept();
    EXPECT_EQ(refusals, std::vector<std::string>{"数组上标必须大于数组下标！"});
    // After refusing 7 to 3 the dialog raises the upper bound to the lower one, so the field shows
    // 7.
    EXPECT_EQ(dlg.m_pUpper->text(), "7");
    dlg.m_pUpper->selectAll();
    QTest::keyClicks(dlg.m_pUpper, "10");
    dlg.m_pType->setCurrentIndex(1);
    Shot(dlg, "array-wizard");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetTypeText(), "ARRAY[7..10] OF INT");
}

}  // namespace
}  // namespace plc::test
