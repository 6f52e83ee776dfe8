/*
 * Runs the ladder view in a real main frame and checks it from outside: clicks, keys and routed
 * commands go in, and the document, the recorded calls and the painted pixels are compared. Rungs
 * added before Open are part of the snapshot it takes, and Open also creates the window and
 * installs the fake dialogs. Cells are 100 by 40 drawing units and the first rung starts in row 1,
 * so expected positions can be worked out by hand and mapped with ToViewport. Tests change fields
 * of the fake services midway to close the command gate or to simulate monitoring and debugging.
 */
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>

#include <fstream>
#include <iterator>
#include <regex>

#include "LadderUiFixture.h"
#include "qtsupport/QtGbk.h"
#include "qtsupport/SharedPrinter.h"
#include "support/FakeEditorServices.h"
#include "workbench/commands/ResourceScript.h"

namespace plc::test {
namespace {

using namespace ladder_cmd;

// Cell (1, 1) spans x 100 to 199 and y 40 to 79, so the sampled line of 95 pixels lies just inside
// its lower edge. Requiring more than 20 of them accepts a mark that is not a solid line. The
// counts of zero before and after show that nothing else is drawn there.
TEST_F(LadderUiTest, AClickSelectsAndDrawsTheFocusMarkAndEmptySpaceClearsIt) {
    Add(Coil("t1", Chain({"c1", "c2"})));
    Open();
    // The mark's bottom edge runs at y 77 under the first contact.
    EXPECT_EQ(Marked(Shot(), 77, 103, 197), 0);
    Click(1, 1);
    ASSERT_NE(doc.GetSelected(), nullptr);
    EXPECT_EQ(doc.GetSelected()->GetName(), "c1");
    EXPECT_GT(Marked(Shot(), 77, 103, 197), 20);
    // The centre of cell (6, 5) is (650, 220), well to the right of and below the only rung.
    Click(6, 5);
    EXPECT_EQ(doc.GetSelected(), nullptr);
    EXPECT_EQ(Marked(Shot(), 77, 103, 197), 0);
}

TEST_F(LadderUiTest, RightClickOnEmptySpaceOffersOnlyTheRung) {
    Add(Coil("t1", Chain({"c1"})));
    Open();
    std::vector<std::pair<std::string, bool>> items;
    WhenModal([&](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        // Returning here leaves the list empty, and the size check after the click then fails.
        if (!menu) return;
        for (QAction* a : menu->actions()) items.push_back({ToGbk(a->text()).value_or("?"), a->isEnabled()});
        // The click below returns only after the menu has closed, which is why the list can be
        // checked right after it.
        menu->close();
    });
    Click(8, 6, Qt::RightButton);
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].first, "删除元件");
    EXPECT_EQ(items[6].first, "梯级");
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].second, i == 6) << items[i].first;

    // With the gate closed there is no menu at all.
    services.runState = 1;
    bool shown = false;
    WhenModal([&](QWidget* popup) {
        shown = true;
        popup->close();
    });
    Click(8, 6, Qt::RightButton);
    // No menu means no nested event loop, so the polling timer needs this wait to tick at all. 100
    // ms allow for several ticks of 10 ms. Without them shown would stay false even if a menu had
    // opened.
    QTest::qWait(100);
    EXPECT_FALSE(shown);
}

// The item is found by the command id in its data and not by its text. The new contact gets the
// name c001 and hangs behind c1 in the dump, which shows that the command worked on the contact
// under the right click.
TEST_F(LadderUiTest, AContextMenuItemRunsItsCommand) {
    Add(Coil("t1", Chain({"c1"})));
    Open();
    WhenModal([&](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        if (!menu) return;
        for (QAction* a : menu->actions())
            if (a->data().toInt() == kRightContact) {
                // A menu opened by a press takes a release only once the mouse moved.
                QTest::mouseMove(menu, menu->actionGeometry(a).center());
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            }
    });
    Click(1, 1, Qt::RightButton);
    QApplication::processEvents();
    EXPECT_EQ(Dump(doc.GetRungs()[0].get()), "coil t1/0 r1(c1/0 r1(c001/0 r1|-)|-)");
}

// Seventeen contacts fill columns 1 to 17 and put the coil in column 18. One more contact is
// refused, and the refusal must leave no trace: the same bytes, the same undo count, and no
// selection pointing at a node from before the restore.
TEST_F(LadderUiTest, AnAdditionBeyondTheWidthThroughTheFrameLeavesBytesAndUndo) {
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i) names.push_back("k" + std::to_string(i));
    Add(Coil("t1", Chain(names)));
    Open();
    Click(18, 1);  // the coil
    ASSERT_EQ(doc.GetSelected(), doc.GetRungs()[0].get());
    const auto bytes = LadderBytes(doc);
    const size_t undo = doc.GetUndo().GetUndoCount();
    // The command is enabled and Dispatch returns true although the addition fails. The width is
    // judged when the command runs, not when its state is queried.
    ASSERT_TRUE(frame->Router().Query(kLeftContact).enabled);
    EXPECT_TRUE(frame->Router().Dispatch(kLeftContact));
    EXPECT_EQ(LadderBytes(doc), bytes);
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), undo);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "梯级中项或梯级数太多！");
    EXPECT_EQ(boxes.asked[0].title, "提示……。");
    EXPECT_EQ(doc.GetSelected(), nullptr);
    // The view still paints and selects what was restored.
    Shot();
    Click(1, 1);
    ASSERT_NE(doc.GetSelected(), nullptr);
    EXPECT_EQ(doc.GetSelected()->GetName(), "k0");
}

// Works through the cases in order: a contact deleted from the second rung, one from the first, a
// key press refused by the gate, and finally a whole rung deleted through its coil.
TEST_F(LadderUiTest, DeleteKeyTakesTheCoilsRungOrTheContactAndNothingWhileTheGateIsClosed) {
    Add(Coil("t1", Chain({"c1", "c2"})));
    Add(Coil("t2", Chain({"c3"})));
    Open();
    // The edit menu's delete has no ladder handler: its Del accelerator stays
    // off, so the key reaches the view.
    EXPECT_FALSE(frame->Router().Query(kEditClear).enabled);
    Click(1, 2);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(Dump(doc.GetRungs()[1].get()), "coil t2/0 r1");
    // The image is not used. The call handles pending events and paints the changed rung before
    // the next click.
    Shot();
    Click(2, 1);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(Dump(doc.GetRungs()[0].get()), "coil t1/0 r1(c1/0 r1|-)");
    Shot();
    // Coils stand in one column behind the widest rung. Once c2 is gone that is column 2, also for
    // t2, which has no contact left.
    Click(2, 2);
    ASSERT_EQ(doc.GetSelected(), doc.GetRungs()[1].get());
    // A debug state of 1 closes the gate. The selection survives the refused key, so after the
    // state returns to 0 the same key deletes the rung without another click.
    services.debugState = 1;
    const auto bytes = LadderBytes(doc);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(LadderBytes(doc), bytes);
    services.debugState = 0;
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(doc.GetRungs().size(), 1u);
    // The selection moves to the coil of the rung that remains.
    EXPECT_EQ(doc.GetSelected(), doc.GetRungs()[0].get());
}

TEST_F(LadderUiTest, UndoThroughTheFrameClearsTheSelection) {
    Add(Coil("t1", Chain({"c1"})));
    Open();
    Click(1, 1);
    frame->Router().Dispatch(kParallelContact);
    // Adding the contact leaves something selected, so the null selection after the undo is the
    // undo's own effect.
    ASSERT_NE(doc.GetSelected(), nullptr);
    // Command 57643 reaches the undo here: dispatching it takes the parallel contact back, as the
    // dump below shows.
    ASSERT_TRUE(frame->Router().Query(57643).enabled);
    frame->Router().Dispatch(57643);
    EXPECT_EQ(doc.GetSelected(), nullptr);
    EXPECT_EQ(Dump(doc.GetRungs()[0].get()), "coil t1/0 r1(c1/0 r1|-)");
    EXPECT_EQ(Marked(Shot(), 77, 103, 197), 0);
}

// Follows a declaration from the dialog into the declaration files. The coil's variable is known
// as a global and goes to the globals file. The parallel contact added later gets a temporary
// variable in the program's own file.
TEST_F(LadderUiTest, DoubleClickingAGlobalCoilDeclaresItWithClassThreeAndAParallelContactItsTemporary) {
    FakeDeclarationHost host;
    host.localPath = (folder.Path() / "prog.st").string();
    host.globalsPath = (folder.Path() / "globals.st").string();
    // Binary mode keeps the CRLF line ends as written. The temporary stream closes at the end of
    // the statement, so the file is complete before the editor reads it.
    std::ofstream(host.localPath, std::ios::binary) << "VAR\r\nEND_VAR\r\n";
    std::ofstream(host.globalsPath, std::ios::binary) << "VAR_GLOBAL\r\nEND_VAR\r\n";
    services.globals = {MakePort("lamp", "BOOL")};
    Add(Coil("lamp", Chain({"c1"})));
    Open();
    int seenScope = -1;
    // The fake dialog answers through the presenter's own OnOK, so the normal acceptance path
    // runs. It also records the scope the dialog was opened with.
    dialogs.contactCoil = [&](CContactCoilPresenter& p) {
        seenScope = p.m_nScope;
        return p.OnOK(std::string("lamp"), 0, std::string("FALSE"));
    };
    Click(2, 1);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, CellCentre(2, 1));
    EXPECT_EQ(dialogs.contactCoils, 1);
    EXPECT_EQ(seenScope, CContactCoilPresenter::kGlobal);
    ASSERT_FALSE(host.opened.empty());
    // The 6 and 12 are the node numbers the fixture passed to SetNodeInfo. The 3 is the class of a
    // global declaration.
    EXPECT_EQ(host.opened.front(), (std::array<int, 3>{6, 12, 3}));
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    EXPECT_NE(read(host.globalsPath).find("lamp : BOOL := FALSE ;"), std::string::npos) << read(host.globalsPath);

    Shot();
    Click(1, 1);
    frame->Router().Dispatch(kParallelContact);
    EXPECT_NE(read(host.localPath).find("TEMP1 : BOOL"), std::string::npos) << read(host.localPath);
}

// Values come from the fake services by variable name. Display and monitoring are both switched on
// before the refresh, and only then is the image taken, so the pixels show the values set above.
TEST_F(LadderUiTest, OnlineValuesFillContactsAndCoilsAndDrawPortBoxes) {
    services.globals = {MakePort("a", "BOOL"), MakePort("b", "BOOL"), MakePort("q", "BOOL"), MakePort("v", "INT")};
    services.values = {{"a", "1"}, {"b", "0"}, {"q", "1"}, {"v", "42"}};
    Add(Coil("q", Chain({"a", "b"})));
    Add(Coil("q", Block("fb1", "TON", {MakePort("EN", "BOOL"), MakePort("IN", "INT", "v")},
                         {MakePort("ENO", "BOOL"), MakePort("Q", "BOOL")}, Chain({"a"}))));
    Open();
    doc.SetOnlineDisplay(true);
    services.monitoring = 1;
    doc.RefreshOnlineValues();
    const QImage image = Shot();
    // The samples lie 5 units below the row's centre line at y 60. The coil is in column 4
    // although its rung has only two contacts, because the contact and the two-column block of the
    // next rung push the common coil column out.
    const QRgb on = PixelAt(image, 150, 65);   // a: on
    const QRgb off = PixelAt(image, 250, 65);  // b: off
    const QRgb coil = PixelAt(image, 450, 65); // q: on, at column 4
    EXPECT_EQ(QColor(on), QColor(0, 0, 255));
    EXPECT_TRUE(IsWhite(off));
    EXPECT_EQ(QColor(coil), QColor(0, 0, 255));
    // The block of rung 1 stands at column 2: the value box of input 1 from
    // (173, 117), green text on white.
    int green = 0;
    // The scan starts two units inside the box corner, so its frame is not counted. Green is
    // tested by thresholds, because smoothed text has few pixels of the pure colour.
    for (int x = 175; x < 241; ++x)
        for (int y = 119; y < 131; ++y) {
            const QRgb p = PixelAt(image, x, y);
            if (qGreen(p) > 90 && qRed(p) < 90 && qBlue(p) < 90) ++green;
        }
    EXPECT_GT(green, 5);
}

TEST_F(LadderUiTest, TheStepIconStandsOnTheHaltedRungAndItsWindowComesForward) {
    for (const char* name : {"t1", "t2", "t3"}) Add(Coil(name));
    Open();
    // Another editor window in front.
    CLadderEditorDoc other;
    other.SetTitle("other.lad");
    CChildFrame* second = frame->OpenEditorWindow(other, static_cast<int>(EditorViewKind::kLadder));
    ASSERT_NE(second, nullptr);
    frame->MdiArea()->setActiveSubWindow(second);
    // Without this check the test could pass with the ladder window in front from the start.
    ASSERT_NE(frame->MdiArea()->activeSubWindow(), child.data());
    services.debugState = 2;
    EXPECT_TRUE(doc.ShowDebugPosition(2));
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), child.data());
    const QImage image = Shot();
    // Rung 2 is the third one, and each of these rungs is one row high, so its centre is at 60 + 2
    // * 40 = 140. The sample lies inside the icon, which starts at x 87.
    const QRgb arrow = PixelAt(image, 87 + 8, 140 + 6);
    EXPECT_GT(qRed(arrow), 200);
    EXPECT_GT(qGreen(arrow), 180);
    EXPECT_LT(qBlue(arrow), 80);
    // Not on the other rungs.
    EXPECT_TRUE(IsWhite(PixelAt(image, 87 + 8, 60 + 6)));
    // The window has to go before the local document it shows, which is destroyed when the test
    // returns.
    delete second;
}

// The mark follows the selected rung. The click in row 2 picks the second rung, so the client is
// told position 1, counted from zero.
TEST_F(LadderUiTest, BreakpointMarkOnTheSelectedRung) {
    FakeCommClient client;
    services.client = &client;
    services.online = 1;
    Add(Coil("t1", Chain({"c1"})));
    Add(Coil("t2", Chain({"c2"})));
    Open();
    Click(1, 2);
    ASSERT_TRUE(frame->Router().Query(kToggleBreakpoint).enabled);
    frame->Router().Dispatch(kToggleBreakpoint);
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(client.calls[0].position[0], 1);
    // The second rung's centre is at y 100, and the sample is 14 units right of and 6 below the
    // mark's corner.
    const QRgb disc = PixelAt(Shot(), 87 + 14, 100 + 6);
    EXPECT_GT(qRed(disc), 180);
    EXPECT_LT(qGreen(disc), 60);
}

TEST_F(LadderUiTest, ScrollRangeIsTheFixedAreaOrTheDrawingWhenLarger) {
    Open();
    EXPECT_EQ(view->ScrollSize(), QSize(2000, 5200));
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 5200 - view->viewport()->height());
    // At 40 units each, 140 rungs need 5600, more than the fixed 5200, so the height grows while
    // the width stays at 2000.
    for (int i = 0; i < 140; ++i) Add(Coil("t" + std::to_string(i)));
    doc.UpdateAllViews();
    EXPECT_EQ(view->ScrollSize(), QSize(2000, 5600));
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 5600 - view->viewport()->height());
    // Scrolled down, a click finds the rung under it.
    view->verticalScrollBar()->setValue(4000);
    Shot();
    // 5420 is the centre of row 135 (135 * 40 + 20). Rungs start in row 1, so this is the rung
    // with index 134.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ToViewport({250, 5420}));
    ASSERT_NE(doc.GetSelected(), nullptr);
    EXPECT_EQ(doc.GetSelected()->GetName(), "t134");
}

TEST_F(LadderUiTest, PrintingToPdfGivesOnePageAlsoForAnEmptyLadder) {
    // The empty pass has to come first, because the rung added in the second pass stays in the
    // document.
    for (bool empty : {true, false}) {
        if (!empty) Add(Coil("t1", SeriesGroup(Contact("a", 2, 0, nullptr, Contact("b", 2)))));
        // The window is opened once and reused. In the second pass the new rung reaches it through
        // UpdateAllViews.
        if (!view) Open();
        doc.UpdateAllViews();
        const QString path = QString::fromStdString((folder.Path() / (empty ? "empty.pdf" : "one.pdf")).string());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        ASSERT_TRUE(view->PrintPage(printer));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string pdf = file.readAll().toStdString();
        // Counts page objects in the PDF. The [^s] keeps the "/Pages" tree node from being counted
        // as a page.
        const std::regex page("/Type\\s*/Page[^s]");
        const auto count = std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator());
        EXPECT_EQ(count, 1) << (empty ? "empty" : "one rung");
    }
}

// The frame's preview and print commands reach the view's own dialogs on
// the workbench's printer: the preview lays out one page that shows the
// rungs, and an accepted print dialog prints that page.
TEST_F(LadderUiTest, PreviewAndPrintThroughTheFrameUseTheSharedPrinter) {
    Add(Coil("t1", Chain({"c1", "c2"})));
    Add(Coil("t2", Chain({"c3"})));
    Open();
    int pages = -1;
    int inked = 0;
    bool inkInside = false;
    // WhenModal would act as soon as the dialog shows. This timer keeps polling until the preview
    // has laid out at least one page.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QStringLiteral("LadderPrintPreview")) return;
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        if (!preview || preview->pageCount() == 0) return;
        // Stopped before processEvents below, which could otherwise deliver another tick and enter
        // this lambda again.
        poll.stop();
        pages = preview->pageCount();
        dialog->resize(700, 800);
        preview->fitInView();
        QApplication::processEvents();
        const QImage shot = preview->grab().toImage();
        if (const char* dir = std::getenv("PLC_SCREENSHOT_DIR"))
            shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/ladder-preview.png"));
        // The page is the white area; the rails, wires and names on it stay
        // clear of its edges.
        QRect page;
        // The page is the bounding box of all pure white pixels. This test is stricter than
        // IsWhite, so light greys around the page do not widen it.
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (shot.pixel(x, y) == qRgb(255, 255, 255)) page |= QRect(x, y, 1, 1);
        QRect ink;
        // Three pixels are cut off on each side so that the page's border does not count as ink.
        const QRect inside = page.adjusted(3, 3, -3, -3);
        for (int x = inside.left(); x <= inside.right(); ++x)
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                if (!IsWhite(shot.pixel(x, y))) {
                    ++inked;
                    ink |= QRect(x, y, 1, 1);
                }
        // Checks the right and bottom edges, where a drawing scaled too large would run over. The
        // ink has to end more than 4 pixels before them.
        inkInside = !ink.isEmpty() && ink.right() < inside.right() - 4 && ink.bottom() < inside.bottom() - 4;
        // The preview dispatch below returns only after the dialog closes.
        dialog->reject();
    });
    poll.start(20);
    ASSERT_TRUE(frame->Router().Query(kPrintPreview).enabled);
    EXPECT_TRUE(frame->Router().Dispatch(kPrintPreview));
    // Does nothing if the dialog was found. Otherwise it ends the polling before the locals go out
    // of use.
    poll.stop();
    EXPECT_EQ(pages, 1);
    EXPECT_GT(inked, 20);
    EXPECT_TRUE(inkInside);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The printer is a shared object, so a format and file name set here apply to the print
    // command that follows. Both are put back after each use, or later users would print into this
    // test's folder.
    QPrinter& printer = SharedPrinter();
    const QString path = QString::fromStdString((folder.Path() / "printed.pdf").string());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    bool asked = false;
    WhenModal(
        [&](QWidget* dialog) {
            asked = true;
            qobject_cast<QDialog*>(dialog)->accept();
        },
        QStringLiteral("LadderPrintDialog"));
    ASSERT_TRUE(frame->Router().Query(kPrint).enabled);
    EXPECT_TRUE(frame->Router().Dispatch(kPrint));
    printer.setOutputFileName({});
    printer.setOutputFormat(QPrinter::NativeFormat);
    EXPECT_TRUE(asked);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string pdf = file.readAll().toStdString();
    const std::regex page("/Type\\s*/Page[^s]");
    EXPECT_EQ(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()), 1);

    // Cancelled, nothing is printed.
    const QString again = QString::fromStdString((folder.Path() / "cancelled.pdf").string());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(again);
    WhenModal([&](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); },
              QStringLiteral("LadderPrintDialog"));
    // Only the missing file is checked, not the result of Dispatch.
    frame->Router().Dispatch(kPrint);
    printer.setOutputFileName({});
    printer.setOutputFormat(QPrinter::NativeFormat);
    EXPECT_FALSE(QFile::exists(again));
}

// The document is empty and nothing is selected, which is why inserting a rung is enabled and
// deleting one is not.
TEST_F(LadderUiTest, TheFrameReachesEveryLadderCommandAndTheGridCheck) {
    Open();
    EXPECT_TRUE(frame->Router().Query(kShowGrid).enabled);
    EXPECT_FALSE(frame->Router().Query(kShowGrid).checked);
    frame->Router().Dispatch(kShowGrid);
    EXPECT_TRUE(frame->Router().Query(kShowGrid).checked);
    EXPECT_TRUE(view->View().GetGrid());
    // A grid dot at (100, 40).
    EXPECT_FALSE(IsWhite(PixelAt(Shot(), 100, 40)));
    EXPECT_TRUE(frame->Router().Query(kInsertRung).enabled);
    EXPECT_FALSE(frame->Router().Query(kDeleteRung).enabled);
    frame->Router().Dispatch(kInsertRung);
    EXPECT_EQ(doc.GetRungs().size(), 1u);
}

// Closing a project closes its documents before their windows go: until
// then the frame's update pass still asks the view for its commands, and the
// window may still paint or take a click. None of it reaches the document.
TEST_F(LadderUiTest, AViewWhoseDocumentClosedDisablesEverythingAndTouchesNothing) {
    // Uses its own document and a bare widget, since this document must die before its view, while
    // the fixture's document outlives the window.
    auto closing = std::make_unique<CLadderEditorDoc>();
    ASSERT_TRUE(closing->OnNewDocument());
    closing->GetRungs().push_back(Coil("t1", Chain({"c1"})));
    CLadderEditorViewWidget widget(*closing);
    widget.resize(600, 400);
    widget.show();
    QApplication::processEvents();
    (void)widget.viewport()->grab();
    // With a rung selected the delete command is enabled. Only then does its disabled state after
    // closing prove anything.
    closing->Select(closing->GetRungs().front().get());
    ASSERT_TRUE(widget.IsCommandEnabled(kDeleteRung));
    // Closing detaches the view while the document still exists, and the object is destroyed
    // afterwards. From here on the widget may hold no pointer it would follow.
    closing->OnCloseDocument();
    closing.reset();
    EXPECT_FALSE(widget.View().HasDocument());
    // Each command is also run although it is disabled, because RunCommand must not depend on the
    // caller having asked first.
    for (int id : widget.CommandIds()) {
        EXPECT_FALSE(widget.IsCommandEnabled(id)) << id;
        EXPECT_FALSE(widget.IsCommandChecked(id)) << id;
        widget.RunCommand(id);
    }
    const QImage shot = widget.viewport()->grab().toImage();
    EXPECT_TRUE(IsWhite(shot.pixel(150, 60)));
    // These events have no result to compare. The test passes if they are handled without reaching
    // the destroyed document.
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, QPoint(150, 60));
    QTest::mouseDClick(widget.viewport(), Qt::LeftButton, {}, QPoint(150, 60));
    QTest::keyClick(&widget, Qt::Key_Delete);
}

TEST(LadderCommandTextsTest, PromptsAreTheWorkbenchStringTables) {
    const ResourceSet& resources = WorkbenchResources();
    for (int id : {kShowGrid, kRightContact, kLeftContact, kParallelContact, kInsertBlock, kInsertRung, kInsertComment,
                   kDeleteElement, kDeleteRung, kProperties, kToggleBreakpoint}) {
        // Looked up with find because the tables are const, and so a missing id is reported by
        // number before its text is compared.
        auto it = resources.strings.find(id);
        ASSERT_NE(it, resources.strings.end()) << id;
        EXPECT_EQ(LadderCommandString(id), it->second) << id;
        EXPECT_EQ(LadderCommandTooltip(id), TooltipOf(it->second)) << id;
    }
    // The toolbar's buttons are the view's commands, in order.
    EXPECT_EQ(resources.toolbars.at(163), (std::vector<int>{kShowGrid, kRightContact, kLeftContact, kParallelContact,
                                                           kInsertRung, kInsertBlock, kInsertComment, kDeleteElement,
                                                           kDeleteRung, kProperties}));
}

}  // namespace
}  // namespace plc::test

namespace plc::test {
namespace {

// The whole window online: grid, a parallel branch, a block with its port
// values, contacts filled by their values, a breakpoint and the step icon.
// With PLC_SCREENSHOT_DIR set, the frame and the context menu are saved there.
TEST_F(LadderUiTest, TheOnlineWindowShowsEverythingAtOnce) {
    FakeCommClient client;
    services.client = &client;
    services.online = 1;
    services.globals = {MakePort("start", "BOOL"), MakePort("stop", "BOOL"), MakePort("motor", "BOOL"),
                        MakePort("lamp", "BOOL"), MakePort("preset", "TIME"), MakePort("done", "BOOL")};
    services.values = {{"start", "1"}, {"stop", "0"}, {"motor", "1"}, {"lamp", "0"},
                       {"preset", "T#5s"}, {"done", "1"}};
    // The comment rung takes row 1. The motor rung needs rows 2 and 3 for its parallel branch, so
    // the block rung starts in row 4. The positions below rely on this.
    Add(Comment("Motor with self-holding"));
    Add(Coil("motor", SeriesGroup(Contact("start", 2, 0, nullptr, Contact("motor", 2)), Chain({"stop"}, nullptr)), 0));
    // From the coil through the group to the contact "stop". Negated, it conducts while its value
    // is 0.
    static_cast<CContact*>(doc.GetRungs()[1]->m_pA->m_pA.get())->SetKind(CContact::Negated);
    Add(Coil("lamp", Block("timer1", "TON", {MakePort("EN", "BOOL"), MakePort("IN", "BOOL", "motor"),
                                                MakePort("PT", "TIME", "preset")},
                           {MakePort("ENO", "BOOL"), MakePort("Q", "BOOL", "done"), MakePort("ET", "TIME")},
                           Chain({"motor"}))));
    for (auto& port : static_cast<CBlock*>(doc.GetRungs()[2]->m_pA.get())->m_define.m_inputs) port.m_strScope = "GLOBAL";
    for (auto& port : static_cast<CBlock*>(doc.GetRungs()[2]->m_pA.get())->m_define.m_outputs) port.m_strScope = "GLOBAL";
    Open();
    frame->Router().Dispatch(kShowGrid);
    // The breakpoint goes to the selected rung, so the click on "start" in row 2 has to come
    // first.
    Click(1, 2);
    frame->Router().Dispatch(kToggleBreakpoint);
    ASSERT_EQ(client.calls.size(), 1u);
    doc.SetOnlineDisplay(true);
    services.debugState = 2;
    doc.ShowDebugPosition(2);
    doc.RefreshOnlineValues();
    const QImage image = Shot();
    // start conducts (blue), the negated stop with value 0 conducts too.
    EXPECT_EQ(QColor(PixelAt(image, 150, 105)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(PixelAt(image, 247, 97)), QColor(0, 0, 255));  // beside its "/"
    // The halted rung has index 2 but stands in row 4, so its centre is 4 * 40 + 20 = 180.
    const QRgb step = PixelAt(image, 87 + 8, 4 * 40 + 20 + 6);
    EXPECT_GT(qRed(step), 200);
    EXPECT_LT(qBlue(step), 80);
    // The checks are done by now. What follows only writes pictures and is skipped when the
    // variable is not set.
    if (const char* dir = std::getenv("PLC_SCREENSHOT_DIR")) {
        frame->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/ladder-online.png"));
        // With the debug state still at 2 the gate could keep the context menu from opening.
        services.debugState = 0;
        WhenModal([&](QWidget* popup) {
            popup->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/ladder-menu.png"));
            popup->close();
        });
        Click(1, 2, Qt::RightButton);
    }
}

}  // namespace
}  // namespace plc::test
