/*
 * Drives the Qt ladder dialogs with synthetic mouse and key events and checks what they write back
 * into their presenters. A Run call returns only once its dialog closes, so a test first queues
 * its answer with WhenModal, whose timer fires inside the dialog's own event loop, and calls Run
 * afterwards. Controls are found by object name, here numeric strings, with "1" as the button that
 * accepts. The queued lambdas store what they see in locals captured by reference, and the
 * assertions on them follow after Run has returned.
 */
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "LadderUiFixture.h"
#include "editors/ladder/ui/CommentDlg.h"
#include "editors/ladder/ui/QtLadderDialogs.h"
#include "platform/Gbk.h"
#include "qtsupport/QtGbk.h"
#include "support/FakeEditorServices.h"

namespace plc::test {
namespace {

// Matches on type as well as object name, so a control of another class under the same id counts
// as missing. A miss is recorded as a non-fatal failure that names the id, and null is returned.
template <typename T>
T* Control(QWidget* dialog, const char* id) {
    T* w = dialog->findChild<T*>(QString::fromLatin1(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Looking up QAbstractButton lets the same helper press push buttons and radio buttons.
void Press(QWidget* dialog, const char* id) {
    if (auto* b = Control<QAbstractButton>(dialog, id)) QTest::mouseClick(b, Qt::LeftButton);
}

class LadderDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        OffscreenApp();
        // Created here and not in a member initialiser, because members are built before SetUp and
        // a running QTimer needs the application. Ten seconds exceeds the roughly three (300 tries
        // of 10 ms) after which a WhenModal action gives up, so the guard does not cut off an
        // answer still waiting.
        guard = RejectModalsAfter(10000);
    }
    // A WhenModal timer that is still polling compares its captured generation with this one and
    // deletes itself. Its action must not run later, since it refers to locals of a test that has
    // ended.
    void TearDown() override { ++ModalGeneration(); }
    std::unique_ptr<QTimer> guard;
    RecordingMessages messages;
    RecordingMessageBox boxes;
    CQtLadderDialogs dialogs{nullptr};
    std::vector<CVarDef> locals{MakePort("run", "BOOL"), MakePort("count", "INT")};
    std::vector<CVarDef> globals{MakePort("lamp", "BOOL"), MakePort("level", "INT")};
};

// One accepted text leads through three dialogs: comment, font, colour, and back to the comment
// dialog. Each answer is queued before the step that opens the next dialog, because that step does
// not return until the dialog is done.
TEST_F(LadderDialogsTest, CommentDialogTakesTextWithCrLfAndFontThenColour) {
    CCommentPresenter p;
    p.m_strText = "old\r\ntext";
    bool stayedOpen = false;
    std::string title;
    QString shown;
    WhenModal([&](QWidget* dialog) {
        // The title is compared with narrow literals that hold GBK bytes, hence the conversion. A
        // title that cannot be converted becomes "?" and fails the comparison.
        title = ToGbk(dialog->windowTitle()).value_or("?");
        auto* edit = Control<QPlainTextEdit>(dialog, "1012");
        shown = edit->toPlainText();
        // A character GBK lacks is refused and the dialog stays.
        edit->setPlainText(QString::fromUtf8("\xF0\x9F\x98\x80"));
        Press(dialog, "1");
        stayedOpen = dialog->isVisible();
        edit->clear();
        QTest::keyClicks(edit, "ab");
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, "cd");
        // Queued right before the press on "3". Without a name WhenModal takes whichever modal
        // widget is on top at its first tick, so queuing it earlier could hand it the comment
        // dialog.
        WhenModal([&](QWidget* fonts) {
            auto* fontDialog = qobject_cast<QFontDialog*>(fonts);
            ASSERT_NE(fontDialog, nullptr);
            QFont f = fontDialog->currentFont();
            f.setItalic(true);
            f.setPixelSize(20);
            fontDialog->setCurrentFont(f);
            // The colour dialog follows the accepted font dialog, so its answer has to be waiting
            // before accept() is called below.
            WhenModal([&](QWidget* colours) {
                auto* colourDialog = qobject_cast<QColorDialog*>(colours);
                ASSERT_NE(colourDialog, nullptr);
                colourDialog->setCurrentColor(QColor(255, 0, 0));
                colourDialog->accept();
                // Once the colour dialog is accepted the comment dialog is the top modal again,
                // and this last action confirms it. Without it the dialog would stay open until
                // the guard rejects it and RunCommentDlg would not report success.
                WhenModal([&](QWidget* again) { Press(again, "1"); });
            });
            fontDialog->accept();
        });
        Press(dialog, "3");
    });
    ASSERT_TRUE(dialogs.RunCommentDlg(p));
    EXPECT_EQ(title, "注释");
    EXPECT_EQ(shown, QStringLiteral("old\ntext"));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "文本中含有无法保存的字符！");
    EXPECT_EQ(p.m_strText, "ab\r\ncd");
    // Red sits in the low byte: QColor(255, 0, 0) becomes 255 + 0 * 256 + 0 * 65536 = 0x0000FF.
    EXPECT_EQ(p.m_crText, 0x0000FFu);
    EXPECT_EQ(p.m_font.italic, 1);
    // A pixel size is stored as a negative height, so 20 pixels become -20.
    EXPECT_EQ(p.m_font.height, -20);
    EXPECT_EQ(p.m_font.charSet, 134);  // kept
}

TEST_F(LadderDialogsTest, FontMappingKeepsWhatQtCannotShow) {
    LadderFont font;
    font.weight = 700;
    font.underline = 1;
    font.quality = 5;
    font.pitchAndFamily = 49;
    // No height was set above, so the 16 pixels checked next come from LadderFont's default, and
    // the way back gives -16.
    QFont q = ToQFont(font);
    EXPECT_EQ(q.pixelSize(), 16);
    EXPECT_EQ(q.weight(), 700);
    EXPECT_TRUE(q.underline());
    // The second argument supplies the fields that the QFont does not carry, such as quality and
    // pitchAndFamily. Passing a default font instead would lose the 5 and the 49.
    LadderFont back = FromQFont(q, font);
    EXPECT_EQ(back.height, -16);
    EXPECT_EQ(back.weight, 700);
    EXPECT_EQ(back.underline, 1);
    EXPECT_EQ(back.quality, 5);
    EXPECT_EQ(back.pitchAndFamily, 49);
    EXPECT_FALSE(back.face.empty());
    EXPECT_LT(back.face.size(), 32u);

    // A long face is cut to 31 bytes between characters, never inside one.
    struct Case {
        std::string family;
        std::string face;
    };
    // Sixteen two-byte characters make 32 bytes. A cut at 31 would split the last one, so 30
    // remain. With "a" in front there are 33 bytes, and 1 + 30 = 31 ends exactly on a character.
    // Forty single bytes are cut to 31, and the short name passes unchanged.
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += "宋";
    const Case cases[] = {
        {sixteen, sixteen.substr(0, 30)},
        {"a" + sixteen, "a" + sixteen.substr(0, 30)},
        {std::string(40, 'x'), std::string(31, 'x')},
        {"黑体", "黑体"},
    };
    for (const Case& c : cases) {
        QFont named;
        named.setFamily(FromGbk(c.family));
        const LadderFont cut = FromQFont(named, font);
        EXPECT_EQ(cut.face, c.face) << c.family.size();
        // Half a character at the end would make the conversion fail, so this catches a bad cut
        // independently of the expected string.
        EXPECT_TRUE(GbkToUtf8(cut.face).has_value()) << c.family.size();
    }
}

TEST_F(LadderDialogsTest, ContactCoilDialogRefusesABadValueThenTakesScopeVariableAndKind) {
    CContactCoilPresenter p;
    p.m_pLocals = &locals;
    p.m_pGlobals = &globals;
    p.m_nMode = CContactCoilPresenter::kCoil;
    p.m_strName = "run";
    p.m_nKind = 0;
    p.m_nScope = CContactCoilPresenter::kLocal;
    std::string title;
    bool contactEnabled = true;
    bool readEnabled = true;
    bool stayedOpen = false;
    WhenModal([&](QWidget* dialog) {
        title = ToGbk(dialog->windowTitle()).value_or("?");
        contactEnabled = Control<QRadioButton>(dialog, "1000")->isEnabled();
        readEnabled = Control<QCheckBox>(dialog, "1021")->isEnabled();
        auto* value = Control<QComboBox>(dialog, "1016");
        value->lineEdit()->clear();
        // The variable is still the local BOOL "run", and "1" is not accepted as its initial
        // value. The refusal must leave the dialog open for the second attempt.
        QTest::keyClicks(value->lineEdit(), "1");
        Press(dialog, "1");
        stayedOpen = dialog->isVisible();
        Press(dialog, "1006");  // global
        auto* name = Control<QComboBox>(dialog, "1005");
        name->setFocus();
        // With no current entry a single Down lands on index 0, the first name of the scope chosen
        // just before. "lamp" exists only among the globals, so the scope has to be switched
        // first.
        name->setCurrentIndex(-1);
        QTest::keyClick(name, Qt::Key_Down);  // "lamp"
        auto* kind = Control<QComboBox>(dialog, "1002");
        kind->setFocus();
        // Two steps from kind 0 give the 2 expected in m_nKind.
        QTest::keyClick(kind, Qt::Key_Down);
        QTest::keyClick(kind, Qt::Key_Down);  // "-(S)-"
        value->lineEdit()->clear();
        QTest::keyClicks(value->lineEdit(), "TRUE");
        Press(dialog, "1");
    });
    ASSERT_TRUE(dialogs.RunContactCoilDlg(p));
    EXPECT_EQ(title, "触点/线圈");
    EXPECT_FALSE(contactEnabled);
    EXPECT_FALSE(readEnabled);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "变量初值错误。");
    EXPECT_EQ(messages.shown[0].title, "错误……");
    EXPECT_EQ(p.m_nScope, CContactCoilPresenter::kGlobal);
    EXPECT_EQ(p.m_strName, "lamp");
    EXPECT_EQ(p.m_nKind, 2);
    EXPECT_EQ(p.m_strInitValue, "TRUE");
}

TEST_F(LadderDialogsTest, CallDialogWiresAPortThroughTheVariableDialogAndRefusesTheEnableRow) {
    CFBCallPresenter p;
    p.m_strTypeName = "TON";
    p.m_strInstanceName = "fb1";
    p.m_pLocals = &locals;
    p.m_pGlobals = &globals;
    p.m_define.m_inputs = {MakePort("EN", "BOOL"), MakePort("IN", "BOOL"), MakePort("PT", "TIME")};
    p.m_define.m_outputs = {MakePort("ENO", "BOOL"), MakePort("Q", "BOOL")};
    std::string title, variableTitle;
    QStringList headers;
    QString wired;
    bool stayedOpen = false;
    WhenModal([&](QWidget* dialog) {
        title = ToGbk(dialog->windowTitle()).value_or("?");
        auto* list = Control<QTreeWidget>(dialog, "1009");
        for (int c = 0; c < list->columnCount(); ++c) headers << list->headerItem()->text(c);
        // visualItemRect is in viewport coordinates, so the events go to the viewport and not to
        // the tree widget itself.
        auto dblclick = [list](int row) {
            QTreeWidgetItem* item = list->topLevelItem(row);
            list->setCurrentItem(item);
            const QPoint at = list->visualItemRect(item).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        };
        dblclick(0);  // EN: the warning, no variable dialog
        // The call dialog is modal as well, so the object name makes the action wait for the
        // variable dialog opened by the double click.
        WhenModal([&](QWidget* variable) {
            variableTitle = ToGbk(variable->windowTitle()).value_or("?");
            auto* name = Control<QComboBox>(variable, "1005");
            name->lineEdit()->clear();
            // "delay" is in neither variable list, so accepting it has to yield a new declaration,
            // which is checked in m_newGlobals below.
            QTest::keyClicks(name->lineEdit(), "delay");
            auto* value = Control<QLineEdit>(variable, "1020");
            QTest::keyClicks(value, "abc");
            Press(variable, "1");  // not a time: refused
            stayedOpen = variable->isVisible();
            value->clear();
            QTest::keyClicks(value, "T#2s");
            Press(variable, "1");
        }, QStringLiteral("133"));
        dblclick(2);  // PT
        // Column 3 is the connection column, the last of the four headers. It is read while the
        // dialog is still open, before "1" accepts it.
        wired = list->topLevelItem(2)->text(3);
        Press(dialog, "1");
    });
    ASSERT_TRUE(dialogs.RunFBCallDlg(p));
    EXPECT_EQ(title, "功能/功能块");
    EXPECT_EQ(variableTitle, "变量");
    EXPECT_EQ(headers, (QStringList{FromGbk("变量名"), FromGbk("I/O类型"), FromGbk("数据类型"), FromGbk("变量连接")}));
    EXPECT_TRUE(stayedOpen);
    // Joined only to show every recorded message when the count is wrong.
    std::string texts;
    for (const auto& m : messages.shown) texts += m.text + ";";
    ASSERT_EQ(messages.shown.size(), 2u) << texts;
    EXPECT_EQ(messages.shown[0].text, "不能改变该变量的连接！");
    EXPECT_EQ(messages.shown[1].text, "不是有效的数字和错误的初值格式。");
    EXPECT_EQ(wired, QStringLiteral("delay"));
    EXPECT_EQ(p.m_define.m_inputs[2].m_strConnection, "delay");
    ASSERT_EQ(p.m_newGlobals.size(), 1u);  // an unwired port opens in the global scope
    EXPECT_EQ(p.m_newGlobals[0].m_strType, "TIME");
    EXPECT_EQ(p.m_newGlobals[0].m_strInitValue, "T#2s");
}

// The chooser is static and so shared by all instances. The test clears it first and again at the
// end, so that neither an earlier nor a later test sees a foreign chooser.
TEST_F(LadderDialogsTest, WithoutAChooserTheBlockCommandIsACancel) {
    CQtLadderDialogs::SetBlockChooser({});
    EXPECT_FALSE(dialogs.ChooseBlock().has_value());
    // An empty interface still counts as a choice. Only a missing optional means cancel.
    CQtLadderDialogs::SetBlockChooser([](QWidget*) { return std::optional<CPouInterface>(CPouInterface{}); });
    EXPECT_TRUE(dialogs.ChooseBlock().has_value());
    CQtLadderDialogs::SetBlockChooser({});
}

}  // namespace
}  // namespace plc::test
