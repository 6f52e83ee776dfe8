// The IO-tag mapping dialog's real widgets with a scripted runtime.

#include "workspace/ui/IOTagMapDlg.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <cstring>

#include "link/ICommClient.h"
#include "platform/FileSystem.h"
#include "qtsupport/QtGbk.h"
#include "support/OffscreenApp.h"
#include "support/RecordingMessageBoxService.h"
#include "support/TagNamespaceClient.h"
#include "support/TempFolder.h"

namespace plc::test {
namespace {

// Drives the mapping dialog's widgets on an offscreen application with real mouse and key events.
// The fixture plays the runtime: its client answers with three encoded tags, while the callbacks
// it hands the dialog record declared and undeclared variables and the message boxes. A test
// builds the dialog on a path in a fresh temporary folder, opens or runs it, and then compares the
// lists, the recorded calls and the state of the file on disk.
void Shot(QWidget& w, const char* name) {
    if (const char* out = std::getenv("PLC_SCREENSHOT_DIR")) w.grab().save(QString(out) + "/" + name + ".png");
}

class IOTagMapDlgTest : public ::testing::Test {
protected:
    // The application must exist before a test constructs its first widget, so it is set up first.
    // The path is only composed here: a test starts with no saved mapping unless it writes one
    // itself.
    void SetUp() override {
        OffscreenApp();
        file = dir.Path().string() + "/P.cxt";
        // The names are deliberately out of byte order, so the core list's first row, Pump, shows
        // that the dialog sorts them. The third name holds a semicolon and cannot become a
        // variable name.
        client.reply = EncodeIoTags({IoTag("Temperature", kIoTagReal, kIoAccessRead),
                                     IoTag("Pump", kIoTagBool, kIoAccessWrite), IoTag("a;b", kIoTagReal, kIoAccessRead)});
    }
    // Returns a fresh set by value, so a test can replace one callback before building its dialog.
    // The callbacks and pointers refer to the fixture's members, so the dialog must not outlive
    // the fixture.
    IoTagMapSeams Seams() {
        IoTagMapSeams s;
        s.hasContext = true;
        s.client = &client;
        s.isOnline = [] { return true; };
        s.readTargetNode = [] { return std::optional<std::string>("PLC"); };
        // Name and type are joined into one string, for example "Pump:BOOL", so a single
        // comparison checks both and the order of the calls.
        s.declare = [this](const std::string& n, const std::string& t) { declared.push_back(n + ":" + t); };
        s.undeclare = [this](const std::string& n) { undeclared.push_back(n); };
        s.boxes = &boxes;
        return s;
    }
    // Matches the first column exactly and answers null when no row has the name.
    static QTreeWidgetItem* Find(QTreeWidget* list, const char* name) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == name) return list->topLevelItem(i);
        return nullptr;
    }
    // Clicks the check box of a row, where the style draws it.
    static void Tick(QTreeWidget* list, QTreeWidgetItem* item) {
        const QRect row = list->visualItemRect(item);
        QStyleOptionViewItem option;
        // This also sets the option's rectangle to that of the whole widget, so the row's
        // rectangle has to be assigned after it.
        option.initFrom(list);
        option.rect = row;
        // The style reserves room for a check box only when this feature is set; the rectangle
        // asked for below depends on it.
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }

    TempFolder dir;
    std::string file;
    TagNamespaceClient client;
    RecordingMessageBoxService boxes;
    std::vector<std::string> declared, undeclared;
};

TEST_F(IOTagMapDlgTest, TickAndAddThenEscSaves) {
    CIOTagMapDlg dlg(file, Seams());
    ASSERT_TRUE(dlg.Open());
    dlg.resize(980, 420);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), FromGbk("建立Zelvane映射IO标签"));
    ASSERT_EQ(dlg.m_pCoreList->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.m_pCoreList->topLevelItem(0)->text(0), "Pump");  // byte order
    EXPECT_EQ(dlg.m_pCoreList->topLevelItem(0)->text(1), FromGbk("可写"));
    EXPECT_EQ(dlg.m_pCoreList->headerItem()->text(0), FromGbk("Zelvane标签名"));
    EXPECT_EQ(dlg.m_pLocalList->headerItem()->text(0), FromGbk("本地标签名"));
    EXPECT_EQ(dlg.m_pLocalList->topLevelItemCount(), 0);

    // Temperature is ticked before Pump, yet the declarations are expected in list order, Pump
    // first: adding walks the list and does not follow the order of the clicks.
    Tick(dlg.m_pCoreList, Find(dlg.m_pCoreList, "Temperature"));
    Tick(dlg.m_pCoreList, Find(dlg.m_pCoreList, "Pump"));
    EXPECT_EQ(Find(dlg.m_pCoreList, "Pump")->checkState(0), Qt::Checked);
    QTest::mouseClick(dlg.m_pAdd, Qt::LeftButton);
    EXPECT_EQ(declared, (std::vector<std::string>{"Pump:BOOL", "Temperature:REAL"}));
    ASSERT_EQ(dlg.m_pLocalList->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.m_pLocalList->topLevelItem(1)->text(0), "Temperature");
    // Adding clears the ticks, so the next press on Add handles only the row ticked after it.
    EXPECT_EQ(Find(dlg.m_pCoreList, "Pump")->checkState(0), Qt::Unchecked);
    // The hostile name is refused with its warning.
    Tick(dlg.m_pCoreList, Find(dlg.m_pCoreList, "a;b"));
    QTest::mouseClick(dlg.m_pAdd, Qt::LeftButton);
    // One box in total also proves that adding the two good tags raised none.
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "标签名 a;b 不能作为变量名，未映射！");
    EXPECT_EQ(dlg.m_pLocalList->topLevelItemCount(), 2);
    Shot(dlg, "io-tag-map");

    // Delete without a selection warns; with one it asks.
    QTest::mouseClick(dlg.m_pDelete, Qt::LeftButton);
    EXPECT_EQ(boxes.asked.back().text, "请选择要删除的标签！");
    // Row 0 is Pump, since the local list shows Temperature at row 1.
    QTest::mouseClick(dlg.m_pLocalList->viewport(), Qt::LeftButton, {},
                      dlg.m_pLocalList->visualItemRect(dlg.m_pLocalList->topLevelItem(0)).center());
    // The answer has to be in place before the click, because the click runs the whole delete
    // handler, question included.
    boxes.answers = {MessageBoxAnswer::Yes};
    QTest::mouseClick(dlg.m_pDelete, Qt::LeftButton);
    EXPECT_EQ(undeclared, std::vector<std::string>{"Pump"});
    ASSERT_EQ(dlg.m_pLocalList->topLevelItemCount(), 1);

    // Adding and deleting have changed only the lists and the declarations so far; the file first
    // appears when the dialog closes.
    EXPECT_FALSE(FileExists(file));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(ReadWholeFile(file, 1024), EncodeIoTags({IoTag("Temperature", kIoTagReal, kIoAccessRead)}));
}

TEST_F(IOTagMapDlgTest, TheCloseBoxAndTheSaveButtonSaveAlike) {
    ASSERT_TRUE(WriteFileAtomic(file, EncodeIoTags({IoTag("Pump", kIoTagReal, kIoAccessRead)})));
    std::vector<std::vector<uint8_t>> written;
    for (int way = 0; way < 2; ++way) {
        // Puts the stale record back for each pass. The first pass overwrites the file, so without
        // this the second would start from a record that is already up to date.
        ASSERT_TRUE(WriteFileAtomic(file, EncodeIoTags({IoTag("Pump", kIoTagReal, kIoAccessRead)})));
        CIOTagMapDlg dlg(file, Seams());
        ASSERT_TRUE(dlg.Open());
        dlg.show();
        if (way == 0)
            dlg.close();
        else
            QTest::mouseClick(dlg.m_pSave, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        // A failed read becomes an empty vector, which then shows up in the comparisons after the
        // loop.
        written.push_back(ReadWholeFile(file, 1024).value_or(std::vector<uint8_t>{}));
    }
    // The core's own record is written back, not the stale one of the file.
    EXPECT_EQ(written[0], EncodeIoTags({IoTag("Pump", kIoTagBool, kIoAccessWrite)}));
    EXPECT_EQ(written[1], written[0]);
}

TEST_F(IOTagMapDlgTest, ADialogThatCannotOpenIsNotShown) {
    // Only the online check differs from the normal set, so the refusal can be put down to it.
    IoTagMapSeams seams = Seams();
    seams.isOnline = [] { return false; };
    CIOTagMapDlg dlg(file, seams);
    // Nothing feeds the dialog any events here, so Run has to return by itself.
    EXPECT_EQ(dlg.Run(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "请开始在线后，再进行“映射IO标签”操作！");
    EXPECT_FALSE(FileExists(file));
}

}  // namespace
}  // namespace plc::test
