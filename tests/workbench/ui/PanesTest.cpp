/*
 * Drives the workbench's smaller panes and dialogs through real widgets and synthetic mouse and
 * key events. State sits outside the widgets where it can: callbacks over local variables feed the
 * value bar and the toolbar dialog, a settings file in a temporary folder backs the target-node
 * dialog, and a recording box service collects its warnings. Tests act on a widget, then check
 * both what it shows and what reached that outside state. The splash is the exception, being
 * reached through static functions, so its state carries over from one test to the next.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <map>

#include "qtsupport/QtGbk.h"
#include "support/FailingWrites.h"
#include "support/OffscreenApp.h"
#include "support/RecordingMessageBoxService.h"
#include "support/TempFolder.h"
#include "workbench/StudioSettings.h"
#include "workbench/ui/AddWatchDlg.h"
#include "workbench/ui/EditListCtrl.h"
#include "workbench/ui/SortHeaderCtrl.h"
#include "workbench/ui/SplashWnd.h"
#include "workbench/ui/TargetNodeDlg.h"
#include "workbench/ui/ToolbarDlg.h"
#include "workbench/ui/ValueBar.h"

namespace plc {
namespace {

// Widgets need the application that SetUp provides. Members of a derived fixture are constructed
// before SetUp runs, so widgets belong in the test bodies.
class PanesTest : public ::testing::Test {
protected:
    void SetUp() override { test::OffscreenApp(); }
};

TEST_F(PanesTest, AddWatchDialogMovesWithEachButtonAndDoubleClick) {
    CAddWatchDlg dlg({{"a", "INT", "Main"}, {"b", "BOOL", kGlobalOwner}, {"c", "REAL", "P"}});
    dlg.show();
    QListWidget& all = dlg.AllList();
    QListWidget& chosen = dlg.ChosenList();
    ASSERT_EQ(all.count(), 3);
    EXPECT_EQ(all.item(0)->text(), "Main.a");
    EXPECT_EQ(all.item(1)->text(), "b");
    auto press = [&](const char* id) { QTest::mouseClick(dlg.findChild<QPushButton*>(id), Qt::LeftButton); };
    // Row 2 is P.c. Moving it first puts it ahead of the others in the chosen list, which fixes
    // the order for the steps below.
    all.setCurrentRow(2);
    press("1055");  // ->
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.item(0)->text(), "P.c");
    press("1057");  // >>
    EXPECT_EQ(all.count(), 0);
    ASSERT_EQ(chosen.count(), 3);
    // After >> the chosen list reads P.c, Main.a, b, so row 0 sends P.c back first and << appends
    // the other two behind it.
    chosen.setCurrentRow(0);
    press("1056");  // <-
    EXPECT_EQ(all.count(), 1);
    press("1058");  // <<
    EXPECT_EQ(chosen.count(), 0);
    ASSERT_EQ(all.count(), 3);  // P.c, Main.a, b
    // visualItemRect gives viewport coordinates, so the clicks go to the viewport and not to the
    // list itself.
    const QRect second = all.visualItemRect(all.item(1));
    QTest::mouseClick(all.viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(all.viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.item(0)->text(), "Main.a");
    // With Main.a gone, row 0 is still P.c. It is chosen second, so the result reads a, c: the
    // order of choosing, not that of the constructor's records.
    const QRect first = all.visualItemRect(all.item(0));
    QTest::mouseClick(all.viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(all.viewport(), Qt::LeftButton, {}, first.center());
    dlg.accept();
    ASSERT_EQ(dlg.Chosen().size(), 2u);
    EXPECT_EQ(dlg.Chosen()[0].name, "a");
    EXPECT_EQ(dlg.Chosen()[1].name, "c");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(PanesTest, WorksheetShowsTheRecordsAndRowsHaveTheirColour) {
    CValueBar bar(kWorksheetListMode, {});
    bar.resize(520, 200);
    bar.List().RebuildWorksheet({{"Count", "INT", "Main"}, {"Speed", "REAL", kGlobalOwner}});
    bar.show();
    QApplication::processEvents();
    CEditListModel& model = bar.ListCtrl().Model();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 1).data().toString(), "Main");
    EXPECT_EQ(model.index(1, 1).data().toString(), FromGbk("全局变量"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), FromGbk("工作表"));
    // The centre of an empty cell has no text over it, so the pixel there is pure row background.
    // The mask drops the alpha byte, leaving only red, green and blue to compare.
    const QImage shot = bar.ListCtrl().viewport()->grab().toImage();
    const QRect cell = bar.ListCtrl().visualRect(model.index(1, 4));  // the empty comment cell
    EXPECT_EQ(shot.pixelColor(cell.center()).rgb() & 0xFFFFFF, kListRowColour & 0xFFFFFF);
    // A click on a heading sorts and the header shows it.
    CSortHeaderCtrl& header = bar.ListCtrl().Header();
    // Two clicks on the same heading leave the order descending, which puts Speed above Count. The
    // 20 pixels keep the click off the section's edge, where a header takes a press as the start
    // of a resize.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(header.sectionViewportPosition(0) + 20, 5));
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(header.sectionViewportPosition(0) + 20, 5));
    EXPECT_EQ(header.SortColumn(), 0);
    EXPECT_FALSE(header.Ascending());
    EXPECT_EQ(model.index(0, 0).data().toString(), "Speed");
}

TEST_F(PanesTest, WatchCommandsFollowTheRules) {
    bool online = false;
    // The first callback captures online by reference, so flipping the variable later changes what
    // the bar sees. The second plays the picking dialog and returns the same record at each call.
    CValueBar bar(kWatchListMode, {[&] { return online; },
                                   [](QWidget*) { return std::vector<ProjectVarRecord>{{"x", "INT", "Main"}}; }, {}});
    EXPECT_FALSE(bar.OnCommand(kAddWatchVariable));
    online = true;
    EXPECT_TRUE(bar.OnCommand(kAddWatchVariable));
    EXPECT_TRUE(bar.OnCommand(kAddWatchVariable));  // already listed: nothing more
    EXPECT_EQ(bar.List().RowCount(), 1);
    // Deleting needs a selected row, not just a filled list: the command is still disabled here
    // with one row present.
    EXPECT_FALSE(bar.IsCommandEnabled(kDeleteWatchVariable));
    bar.ListCtrl().selectRow(0);
    EXPECT_TRUE(bar.OnCommand(kDeleteWatchVariable));
    EXPECT_EQ(bar.List().RowCount(), 0);
    // The delete above emptied the list, and clearing an empty list is refused.
    EXPECT_FALSE(bar.OnCommand(kClearWatchList));
}

TEST_F(PanesTest, SplashClosesOnAKeyWhichNoWidgetGets) {
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QPixmap picture(60, 40);
    picture.fill(Qt::blue);
    // The enabling flag is static and outlives a test, so it is set here and not assumed.
    CSplashWnd::EnableSplashScreen(true);
    CSplashWnd::ShowSplashScreen(&edit, picture);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    CSplashWnd* first = CSplashWnd::Current();
    CSplashWnd::ShowSplashScreen(&edit, picture);  // never twice
    EXPECT_EQ(CSplashWnd::Current(), first);
    // The key is aimed at the edit, yet it only closes the splash. The next key, with no splash
    // left, arrives as usual.
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(edit.text(), "");
    QTest::keyClick(&edit, Qt::Key_B);
    EXPECT_EQ(edit.text(), "b");
}

TEST_F(PanesTest, SplashTimerClosesItAndEmbeddingNeverShowsIt) {
    QPixmap picture(60, 40);
    picture.fill(Qt::blue);
    CSplashWnd::EnableSplashScreen(true);
    CSplashWnd::ShowSplashScreen(nullptr, picture);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(CSplashWnd::Current()->size(), QSize(60, 40));
    // The splash closes by a timer, which needs a running event loop. The macro processes events
    // while it waits, for at most 3000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(CSplashWnd::Current(), nullptr, 3000);
    CSplashWnd::EnableSplashScreen(false);
    CSplashWnd::ShowSplashScreen(nullptr, picture);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    CSplashWnd::EnableSplashScreen(true);
    CSplashWnd::ShowSplashScreen(nullptr, QPixmap(QStringLiteral(":/no/such.png")));
    EXPECT_NE(CSplashWnd::Current(), nullptr);  // falls back to picture 152
    // Takes the splash down so that Current() is null again for whatever test runs next.
    CSplashWnd::HideSplashScreen();
}

// The settings are built from the folder's path, so folder must stay declared before them.
// Stored() reads the store directly, past the dialog, and is empty when no name has been written.
class TargetNodeDlgTest : public PanesTest {
protected:
    test::TempFolder folder;
    CStudioSettings settings{folder.Path() / "Pelago.ini"};
    test::RecordingMessageBoxService boxes;
    std::optional<std::string> Stored() const { return settings.Read(kSysConfigKey, "TargetNodeName", 255); }
};

TEST_F(TargetNodeDlgTest, RoundTripThroughTheStore) {
    // The dialog loads the name in its constructor, so the store has to be filled before it is
    // made.
    ASSERT_TRUE(settings.Write(kSysConfigKey, "TargetNodeName", "PLC-7"));
    CTargetNodeDlg dlg(settings, boxes);
    EXPECT_EQ(dlg.NameEdit().text(), "PLC-7");
    dlg.NameEdit().setText(FromGbk("目标一"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Stored(), std::optional<std::string>("目标一"));
    EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(TargetNodeDlgTest, EmptyWarnsAndBlanksAreStored) {
    CTargetNodeDlg dlg(settings, boxes);
    dlg.show();
    dlg.accept();
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].title, "警告");
    EXPECT_EQ(boxes.asked[0].text, "运行目标机节点名称不能为空，请输入正确节点名称！");
    EXPECT_TRUE(dlg.isVisible());
    // A refused accept() leaves the dialog open and the key unwritten, not written as an empty
    // string.
    EXPECT_FALSE(Stored());
    dlg.NameEdit().setText("   ");
    dlg.accept();  // blanks are a name: no second warning, the dialog closes
    EXPECT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The store keeps the blanks: the dialog shows them again, and going
    // online reads them (and fails to connect).
    EXPECT_EQ(Stored(), std::optional<std::string>("   "));
    CTargetNodeDlg again(settings, boxes);
    EXPECT_EQ(again.NameEdit().text(), QStringLiteral("   "));
}

TEST_F(TargetNodeDlgTest, TypingKeepsTo254BytesAndRefusesWhatGbkLacks) {
    CTargetNodeDlg dlg(settings, boxes);
    dlg.show();
    QLineEdit& edit = dlg.NameEdit();
    edit.setFocus();
    QTest::keyClicks(&edit, QString(253, 'a'));
    // The b brings the text to 254 bytes and is kept; the c would be byte 255 and is dropped.
    QTest::keyClicks(&edit, "bc");  // the second key would make 255 bytes
    EXPECT_EQ(edit.text().size(), 254);
    int pos = 0;
    // The limit counts GBK bytes, not characters: 253 + 2 = 255 is refused, while 252 + 2 = 254
    // below just fits.
    QString wide = QString(253, 'a') + FromGbk("中");  // a double-byte character is never split
    EXPECT_EQ(edit.validator()->validate(wide, pos), QValidator::Invalid);
    QString fits = QString(252, 'a') + FromGbk("中");
    EXPECT_EQ(edit.validator()->validate(fits, pos), QValidator::Acceptable);
    // The literal is split before the b because a hex escape takes in every hex digit that
    // follows, and b is one.
    QString emoji = QString::fromUtf8("a\xf0\x9f\x98\x80" "b");  // no GBK for it
    EXPECT_EQ(edit.validator()->validate(emoji, pos), QValidator::Invalid);
}

TEST_F(TargetNodeDlgTest, FailuresWriteNothing) {
    // A settings path under a file: the key cannot be opened.
    std::ofstream(folder.Path() / "file") << "x";
    CStudioSettings blocked(folder.Path() / "file" / "Pelago.ini");
    CTargetNodeDlg dlg(blocked, boxes);
    dlg.show();
    dlg.NameEdit().setText("PLC");
    dlg.accept();
    // A key that cannot be opened fails silently: no box, and the dialog stays open. Only a failed
    // write, tested next, brings the error box.
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(blocked.Read(kSysConfigKey, "TargetNodeName", 255));

    // A store that opens but cannot be written: the error box, still open.
    CTargetNodeDlg second(settings, boxes);
    second.show();
    second.NameEdit().setText("PLC-LONG-NAME");
    {
        // Writes fail only while this object lives, so the scope holds just the accept().
        test::FailingWrites full;
        second.accept();
    }
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].title, "错误");
    EXPECT_EQ(boxes.asked[0].text, "系统错误，请重试");
    EXPECT_TRUE(second.isVisible());
    EXPECT_FALSE(Stored());
}

TEST_F(PanesTest, ToolbarDialogMirrorsAndApplies) {
    std::map<int, bool> visible = {{kStandardBarId, true}, {kDebugBarId, false}, {kFbdBarId, true}, {kLadderBarId, false}};
    // The callbacks answer in turn whether a bar exists, whether it shows, and how to show or hide
    // it. The first uses count() because visible[id] would insert a missing id.
    CToolbarDlg dlg({[&](int id) { return visible.count(id) > 0; }, [&](int id) { return visible[id]; },
                     [&](int id, bool show) { visible[id] = show; }});
    QListWidget& list = dlg.List();
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.item(0)->text(), FromGbk("标准"));
    EXPECT_EQ(list.item(2)->checkState(), Qt::Checked);  // the FBD bar, its editor active
    EXPECT_EQ(list.item(1)->checkState(), Qt::Unchecked);
    // Ticking a row applies at once through the third callback; no accept() is needed.
    list.item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(visible[kDebugBarId]);
    list.item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(visible[kStandardBarId]);
    // This button restores the default set, standard and debug shown, both editor bars hidden.
    // Standard is off and FBD on at this point, so it has to change bars both ways, and the list's
    // ticks follow.
    QTest::mouseClick(dlg.findChild<QPushButton*>("1031"), Qt::LeftButton);
    EXPECT_TRUE(visible[kStandardBarId]);
    EXPECT_TRUE(visible[kDebugBarId]);
    EXPECT_FALSE(visible[kFbdBarId]);
    EXPECT_FALSE(visible[kLadderBarId]);
    EXPECT_EQ(list.item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list.item(0)->checkState(), Qt::Checked);
}

}  // namespace
}  // namespace plc
