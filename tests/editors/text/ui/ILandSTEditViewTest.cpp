/*
 * Drives the text editor view as a user would, with key, input method and mouse events, menu
 * actions and dialog buttons, and checks the outcome in the document, the engine's caret and
 * selection, and the painted pixels. The fixture supplies the document, the view and a context
 * whose flags open or shut the gate for editing. It also records beeps, message boxes and
 * breakpoint requests, so refusals can be checked as well as successes. Flags are set directly on
 * the context between steps, and a picture is grabbed after the state it should show has been set.
 */
#include "editors/text/ui/ILandSTEditView.h"

#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include "editors/text/ui/FindReplaceDlg.h"
#include "qtsupport/QtGbk.h"
#include "tests/editors/text/ui/TextViewFixture.h"

namespace plc {
namespace {

using test::TextViewTest;

// Delivers the whole string in one event, as an input method does when a composition ends, so the
// view sees one insertion and not one per character.
void Commit(QWidget* widget, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// The key code is 0, so the view has only the event's text to go by. This also allows text that no
// single key code stands for, such as a surrogate pair or a control character.
void TypeKey(QWidget* widget, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

// ---- Input ----

TEST_F(TextViewTest, KeysAndInputMethodCommitsReachTheDocument) {
    Open({"", "end"});
    // The history is compared with this starting count, so the test does not depend on what
    // opening the document leaves there.
    const size_t snapshots = doc->GetUndo().GetUndoCount();
    QTest::keyClicks(view.get(), "x:=1;");
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClick(view.get(), Qt::Key_Tab);  // reaches the view, not the next widget
    Commit(view.get(), FromGbk("中文"));
    EXPECT_EQ(doc->GetLineArray(), (TextLines{"x:=1;", "        中文", "end"}));
    EXPECT_TRUE(doc->IsModified());
    // One snapshot per key, one for the whole commit.
    EXPECT_EQ(doc->GetUndo().GetUndoCount(), snapshots + 5 + 1 + 1 + 1);
    // Columns count GBK bytes: 8 spaces from the TAB plus two characters of 2 bytes each give 12.
    EXPECT_EQ(view->Engine().GetCaret(), (TextPos{1, 12}));
    // Backspace, Left and Shift+Right each step over a whole double-byte character. Stopping after
    // one byte would leave half a character in the line or in the selection.
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_EQ(doc->GetLineArray()[1], "        中");
    QTest::keyClick(view.get(), Qt::Key_Left);
    QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view->Engine().GetSelectedText(), "中");
    EXPECT_EQ(beeps, 0);
}

TEST_F(TextViewTest, CharactersGbkLacksAndControlCharactersInsertNothing) {
    Open({"ab"});
    const size_t snapshots = doc->GetUndo().GetUndoCount();
    TypeKey(view.get(), QString::fromUtf8("\xF0\x9F\x98\x80"));  // an emoji
    EXPECT_EQ(beeps, 1);
    // GBK has the x but not the emoji, and the commit is refused as a whole: the text stays "ab"
    // and no snapshot is taken.
    Commit(view.get(), QString::fromUtf8("x\xF0\x9F\x98\x80"));
    EXPECT_EQ(beeps, 2);
    TypeKey(view.get(), QString(QChar(0x7F)));
    TypeKey(view.get(), QString(QChar(0x01)));
    EXPECT_EQ(doc->GetLineArray(), (TextLines{"ab"}));
    EXPECT_EQ(doc->GetUndo().GetUndoCount(), snapshots);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(TextViewTest, AClosedGateBeepsAndKeepsTheText) {
    Open({"ab"});
    // A nonzero run state shuts the gate. The x, the y, Return and Delete are refused one by one,
    // which makes the four beeps.
    context.flags.runState = 1;
    QTest::keyClicks(view.get(), "xy");
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(beeps, 4);
    EXPECT_EQ(doc->GetLineArray(), (TextLines{"ab"}));
    EXPECT_FALSE(doc->IsModified());
    QTest::keyClick(view.get(), Qt::Key_End);  // moving still works
    EXPECT_EQ(view->Engine().GetCaret(), (TextPos{0, 2}));
}

// ---- Painting ----

TEST_F(TextViewTest, PaintsColoursLineNumbersDiscsAndTheSelection) {
    Open({"IF x := 'ab'; (* note", "still *) y;", "if"});
    doc->ToggleBreakpointLine(1);
    view->Redraw();
    QImage image = Grab();
    // Colours are counted over a cell and compared with a low bound, because the exact pixels of a
    // glyph depend on the font.
    EXPECT_GT(Count(image, Cell(0, 0, 2), Blue), 5);   // IF
    EXPECT_EQ(Count(image, Cell(0, 3), Blue), 0);      // x
    EXPECT_GT(Count(image, Cell(0, 5, 2), Blue), 3);   // :=
    EXPECT_GT(Count(image, Cell(0, 9, 2), Red), 3);    // the string
    EXPECT_EQ(Count(image, Cell(0, 12), Blue), 0);     // ;
    EXPECT_GT(Count(image, Cell(0, 12), Dark), 0);
    EXPECT_GT(Count(image, Cell(0, 17, 4), Green), 5);  // the comment
    EXPECT_GT(Count(image, Cell(1, 0, 5), Green), 5);   // and on the next line
    EXPECT_EQ(Count(image, Cell(1, 9), Green), 0);      // y after its end
    EXPECT_EQ(Count(image, Cell(2, 0, 2), Blue), 0);    // if is no keyword
    EXPECT_GT(Count(image, Cell(2, 0, 2), Dark), 3);
    // The margin: grey, a number beside each line, the disc on line 1.
    const TextGeometry& g = view->Geometry();
    EXPECT_EQ(QColor(image.pixel(g.marginWidth - 1, g.YOfLine(5))), QColor(220, 220, 220));
    EXPECT_GT(Count(image, QRect(0, g.YOfLine(0), 10, g.lineHeight), Dark), 3);
    // The centre of the disc is half a line height plus 2 pixels left of the margin's right edge.
    // With a margin of 40 and a line height of 16, it would be x = 30, 9 pixels below the top of
    // the line.
    const QPoint disc(g.marginWidth - 2 - g.lineHeight / 2, g.YOfLine(1) + 1 + g.lineHeight / 2);
    EXPECT_EQ(QColor(image.pixel(disc)), QColor(128, 0, 64));
    EXPECT_NE(QColor(image.pixel(disc.x(), g.YOfLine(0) + 1 + g.lineHeight / 2)), QColor(128, 0, 64));
    // A selection is drawn white on black.
    view->Engine().Select({0, 3}, {0, 4});
    view->Redraw();
    image = Grab();
    const QRect selected = Cell(0, 3);
    // The corner of the cell shows the background, and the light pixels counted next belong to the
    // glyph. Both are needed to tell inverted text from a plain black box.
    EXPECT_EQ(QColor(image.pixel(selected.topLeft())), QColor(Qt::black));
    EXPECT_GT(Count(image, selected, [](const QColor& c) { return c.lightness() > 160; }), 2);  // the x
    EXPECT_TRUE(White(QColor(image.pixel(Cell(0, 4).topLeft() + QPoint(1, 0)))));
}

TEST_F(TextViewTest, TheCaretStandsBehindADoubleByteCharacterAtTwoCells) {
    Open({"中"});
    ASSERT_TRUE(view->hasFocus());
    // Column 2 is the byte position behind the character, and it must be drawn two cells in. The
    // two neighbouring dark pixels show that the caret is at least 2 pixels wide.
    view->SetCaret(0, 2);
    view->Redraw();
    QImage image = Grab();
    const QRect behind = Cell(0, 2);
    EXPECT_TRUE(Dark(QColor(image.pixel(behind.left(), behind.top() + 1))));
    EXPECT_TRUE(Dark(QColor(image.pixel(behind.left() + 1, behind.top() + 1))));
    // Moving the caret to column 0 must also clear its old place, so the same pixel is expected to
    // be white now.
    view->SetCaret(0, 0);
    view->Redraw();
    image = Grab();
    EXPECT_TRUE(White(QColor(image.pixel(behind.left(), behind.top() + 1))));
    EXPECT_TRUE(Dark(QColor(image.pixel(Cell(0, 0).left(), behind.top() + 1))));
}

// ---- The value column ----

TEST_F(TextViewTest, TheValueColumnOpensAt200AndDragsNoNarrowerThan34) {
    Open({"x := y;", "z := 1;"});
    // x is listed as a global and y as a local, whose value is looked up under "P.y" and not under
    // the bare name. z is in neither list.
    context.compileService.globalVariables = {{"x", "INT", ""}};
    context.compileService.localVariables = {{"y", "INT", ""}};
    context.compileService.values = {{"x", "5"}, {"P.y", "6"}};
    context.flags.online = 1;
    context.flags.monitoring = 1;
    doc->SetOnlineDisplay(true);
    const TextGeometry& g = view->Geometry();
    EXPECT_EQ(g.valueColumnWidth, 200);
    const int border = g.ValueColumnRight();
    // The zone for grabbing the border is wider than the border itself: 5 pixels to its left
    // already shows the resize cursor.
    QTest::mouseMove(view->viewport(), QPoint(border - 5, 40));
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(border - 2, 40));
    // The move is built by hand so that it reports the left button as held, which makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(g.marginWidth + 120, 40), view->viewport()->mapToGlobal(QPointF(g.marginWidth + 120, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    // The width is the pointer's distance from the margin: 120 pixels here. The next move is only
    // 3 pixels from the margin and is raised to the minimum of 34.
    EXPECT_EQ(view->Geometry().valueColumnWidth, 120);
    QMouseEvent below(QEvent::MouseMove, QPointF(g.marginWidth + 3, 40), view->viewport()->mapToGlobal(QPointF(g.marginWidth + 3, 40)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &below);
    EXPECT_EQ(view->Geometry().valueColumnWidth, 34);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(g.marginWidth + 3, 40));
    // The values are drawn green in the column, the names black.
    view->Engine().SetCaret(0, 0);
    view->Redraw();
    (void)Grab();
    ASSERT_EQ(view->GetValueLines().size(), 2u);
    // Each name carries a letter for where it was found: G for the globals, L for the locals, and
    // E with an error text for z.
    EXPECT_EQ(view->GetValueLines()[0].ComposeText(), "x(G):5;   \ty(L):6;   \t");
    EXPECT_EQ(view->GetValueLines()[1].ComposeText(), "z(E):域错误;   \t");
}

TEST_F(TextViewTest, OutsideMonitorModeTheClosedGateDrawsOnlyTheBorderAndNothingResizes) {
    Open({"x := 1;"});
    context.flags.online = 1;
    context.flags.runState = 1;
    view->Redraw();
    const TextGeometry& g = view->Geometry();
    // Being online and running does not open the column by itself. The width stays 0, yet a black
    // border is still drawn at the margin's right edge, even beside empty space below the text.
    EXPECT_EQ(g.valueColumnWidth, 0);
    const QImage image = Grab();
    EXPECT_EQ(QColor(image.pixel(g.marginWidth, g.YOfLine(3))), QColor(Qt::black));
    QTest::mouseMove(view->viewport(), QPoint(g.marginWidth + 2, 40));
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::IBeamCursor);
    // The border has no grab zone in this state, so a press and drag that starts on it must leave
    // the width at 0.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(g.marginWidth + 2, 40));
    QMouseEvent move(QEvent::MouseMove, QPointF(g.marginWidth + 100, 40), view->viewport()->mapToGlobal(QPointF(g.marginWidth + 100, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(g.marginWidth + 100, 40));
    EXPECT_EQ(view->Geometry().valueColumnWidth, 0);
}

TEST_F(TextViewTest, CursorShapesByZone) {
    Open({"x := y;"});
    context.flags.monitoring = 1;
    doc->SetOnlineDisplay(true);
    const TextGeometry& g = view->Geometry();
    struct Row {
        int x;
        Qt::CursorShape shape;
        QPoint hotSpot;
    };
    // The margin and the value column both report a bitmap cursor, so the hot spot is what tells
    // the two pictures apart. The border and the text use stock shapes and skip that check.
    for (const Row& r : {Row{2, Qt::BitmapCursor, {20, 2}}, Row{g.marginWidth + 50, Qt::BitmapCursor, {2, 2}},
                         Row{g.ValueColumnRight(), Qt::SizeHorCursor, {}},
                         Row{g.ValueColumnRight() + 30, Qt::IBeamCursor, {}}}) {
        QTest::mouseMove(view->viewport(), QPoint(r.x, 10));
        const QCursor cursor = view->viewport()->cursor();
        EXPECT_EQ(cursor.shape(), r.shape) << r.x;
        if (r.shape == Qt::BitmapCursor) {
            EXPECT_EQ(cursor.hotSpot(), r.hotSpot) << r.x;
            EXPECT_FALSE(cursor.pixmap().isNull());
        }
    }
}

TEST_F(TextViewTest, ValuesChangeAtTheNextRefreshAndASecondEnterBuildsOnce) {
    Open({"x := 1;", "IF x THEN", "END_IF;"});
    context.compileService.globalVariables = {{"x", "INT", ""}};
    context.compileService.values = {{"x", "1"}};
    context.flags.online = context.flags.monitoring = 1;
    doc->SetOnlineDisplay(true);
    // Entering the online display asks for the variable lists once. The count is kept to show
    // later that entering again asks for nothing more.
    const size_t listings = context.compileService.listings.size();
    EXPECT_EQ(listings, 2u);  // the globals and the locals
    (void)Grab();
    // Three lines of text give two value lines, as END_IF; adds none. An index into the value
    // lines is therefore not always a line number of the document.
    ASSERT_EQ(view->GetValueLines().size(), 2u);
    EXPECT_EQ(view->GetValueLines()[1].GetRecords()[0].value, "1");
    // Changing the service alone must not change what the view holds. The new value arrives with
    // RefreshOnlineValues, followed by a repaint.
    context.compileService.values["x"] = "2";
    EXPECT_EQ(view->GetValueLines()[1].GetRecords()[0].value, "1");  // not before the refresh
    doc->RefreshOnlineValues();
    (void)Grab();
    EXPECT_EQ(view->GetValueLines()[1].GetRecords()[0].value, "2");
    doc->SetOnlineDisplay(true);
    EXPECT_EQ(context.compileService.listings.size(), listings);
    // Leaving the online display closes the column again and shows no stop mark.
    doc->SetOnlineDisplay(false);
    EXPECT_EQ(view->Geometry().valueColumnWidth, 0);
    EXPECT_FALSE(view->IsStopShown());
}

TEST_F(TextViewTest, AFarStopLineIsCentredOnceAndTheIconDrawn) {
    TextLines lines(600, "x := x + 1;");
    Open(lines);
    context.flags.online = 1;
    context.flags.debugState = 2;
    doc->SetOnlineDisplay(true);
    doc->ShowDebugPosition(400);
    const TextGeometry& g = view->Geometry();
    const int expected = 400 * g.lineHeight - view->viewport()->height() / 2;
    EXPECT_NEAR(view->verticalScrollBar()->value(), expected, g.lineHeight);
    QImage image = Grab();
    const int iconY = g.YOfLine(400) + 3 + 8;
    EXPECT_EQ(QColor(image.pixel(g.marginWidth - g.lineHeight + 8, iconY)), QColor(0xFF, 0xD8, 0x00));
    // Far above too.
    doc->ShowDebugPosition(10);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);  // clamped at the top
    // This takes the view away from the top, so that setting the scroll bar to 0 is a real move
    // which a repaint that centres again would undo.
    doc->ShowDebugPosition(590);
    // The user may scroll away while halted: a repaint does not bring it back.
    view->verticalScrollBar()->setValue(0);
    (void)Grab();
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
}

// ---- Commands ----

TEST_F(TextViewTest, EnablingFollowsTheGateTheSelectionAndTheHistory) {
    Open({"abc"});
    // Paste depends on the clipboard as well as on the gate, so there must be text on it before
    // the first check.
    QApplication::clipboard()->setText("t");
    using namespace textcmd;
    // The answers come back in the order of the ids passed in, so one comparison covers a whole
    // row of commands.
    auto enabled = [&](std::initializer_list<int> ids) {
        std::vector<bool> out;
        for (int id : ids) out.push_back(view->IsCommandEnabled(id));
        return out;
    };
    // With no selection and no history, copy, cut, delete, undo and redo are off. The breakpoint
    // command is off because the context is not online.
    EXPECT_EQ(enabled({kCopy, kCut, kDelete, kPaste, kUndo, kRedo, kSelectAll, kFind, kReplace, kBreakpoint, kPrint}),
              (std::vector<bool>{false, false, false, true, false, false, true, true, true, false, true}));
    view->Engine().SelectAll();
    QTest::keyClick(view.get(), Qt::Key_X);  // replaces the selection
    // Typing over the selection ends it and makes one step to undo, so only undo is on among these
    // five.
    EXPECT_EQ(enabled({kCopy, kCut, kDelete, kUndo, kRedo}), (std::vector<bool>{false, false, false, true, false}));
    view->Engine().SelectAll();
    EXPECT_EQ(enabled({kCopy, kCut, kDelete}), (std::vector<bool>{true, true, true}));
    context.flags.monitoring = 1;  // the gate shuts
    // Commands that only read, such as copy, select all and find, stay on behind a shut gate.
    // Those that change the text go off, undo included.
    EXPECT_EQ(enabled({kCopy, kCut, kDelete, kPaste, kUndo, kSelectAll, kFind}),
              (std::vector<bool>{true, false, false, false, false, true, true}));
    context.flags.monitoring = 0;
    // The gate is open again here, so the empty clipboard alone turns paste off.
    QApplication::clipboard()->clear();
    EXPECT_FALSE(view->IsCommandEnabled(kPaste));
    const std::vector<int> ids = view->CommandIds();
    // The ids are written as plain numbers so that a changed constant shows up here; a test using
    // the constants would change along with it.
    for (int id : {57632, 57634, 57635, 57636, 57637, 57641, 57642, 57643, 57644, 32704, 57607, 57608, 57609, 32759, 32758})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

TEST_F(TextViewTest, TheContextMenuCutsCopiesPastesAndDeletes) {
    Open({"abc def"});
    // The caller owns the menu. It is built anew before each later check, so that its actions
    // reflect the selection at that moment.
    std::unique_ptr<QMenu> menu(view->CreateContextMenu());
    std::vector<std::string> texts;
    std::vector<bool> enabled;
    for (QAction* a : menu->actions()) {
        // A text that GBK cannot hold turns into "?" and fails the comparison below, where reading
        // an empty result would be an error.
        texts.push_back(a->isSeparator() ? "-" : ToGbk(a->text()).value_or("?"));
        enabled.push_back(a->isEnabled());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"剪切(&T)", "复制(&C)", "粘贴(&P)", "-", "删除(&D)"}));
    EXPECT_FALSE(enabled[0]);
    EXPECT_FALSE(enabled[1]);
    // A selection that a plain move ended leaves nothing to cut.
    view->Engine().Select({0, 0}, {0, 3});
    QTest::keyClick(view.get(), Qt::Key_Left);
    menu.reset(view->CreateContextMenu());
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    view->Engine().Select({0, 0}, {0, 3});
    menu.reset(view->CreateContextMenu());
    menu->actions()[0]->trigger();  // cut
    EXPECT_EQ(doc->GetLineArray()[0], " def");
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");
    view->Engine().SetCaret(0, 4);
    menu.reset(view->CreateContextMenu());
    menu->actions()[2]->trigger();  // paste
    EXPECT_EQ(doc->GetLineArray()[0], " defabc");
    // Copy joins lines with CR LF; a clipboard GBK cannot hold is refused.
    doc->GetLineArray() = {"ab", "cd"};
    view->ClampToDocument();
    view->Engine().SelectAll();
    view->RunCommand(textcmd::kCopy);
    EXPECT_EQ(QApplication::clipboard()->text(), "ab\r\ncd");
    QApplication::clipboard()->setText(QString::fromUtf8("\xF0\x9F\x98\x80"));
    view->RunCommand(textcmd::kPaste);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "无法从剪切板得到数据！");
    EXPECT_EQ(doc->GetLineArray(), (TextLines{"ab", "cd"}));
    // The paste is refused before anything is replaced, so both the text and the selection are
    // still there.
    EXPECT_TRUE(view->Engine().HasSelection());
}

TEST_F(TextViewTest, UndoAndRedoRestoreTextAndCaret) {
    Open({"ab"});
    view->Engine().SetCaret(0, 2);
    QTest::keyClicks(view.get(), "cd");
    // Each key has its own snapshot, so one undo takes back only the d and puts the caret at
    // column 3, where it stood before that key.
    view->RunCommand(textcmd::kUndo);
    EXPECT_EQ(doc->GetLineArray(), (TextLines{"abc"}));
    EXPECT_EQ(view->Engine().GetCaret(), (TextPos{0, 3}));
    view->RunCommand(textcmd::kRedo);
    EXPECT_EQ(doc->GetLineArray(), (TextLines{"abcd"}));
    EXPECT_EQ(view->Engine().GetCaret(), (TextPos{0, 4}));
}

// ---- Find and replace ----

TEST_F(TextViewTest, TheDialogFindsReplacesAndReportsWhatItCannotFind) {
    Open({"ab x ab", "ab"});
    view->Engine().Select({0, 0}, {0, 2});
    // The command returns while the dialog is still open, so the test can go on using the dialog
    // and the view side by side. The selected text becomes the text to search for.
    view->RunCommand(textcmd::kFind);
    CFindReplaceDlg* dlg = view->FindDialog();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(ToGbk(dlg->windowTitle()), "查找");
    // The controls are found by object names made of numbers, so renaming one in the dialog breaks
    // these lookups.
    auto* findEdit = dlg->findChild<QLineEdit*>("1008");
    auto* replaceEdit = dlg->findChild<QLineEdit*>("1009");
    ASSERT_TRUE(findEdit && replaceEdit);
    EXPECT_EQ(findEdit->text(), "ab");
    EXPECT_FALSE(replaceEdit->isEnabled());
    // In find mode the replacement field and the button that replaces one match are both disabled.
    EXPECT_FALSE(dlg->findChild<QPushButton*>("1013")->isEnabled());
    // The first find starts at the selection, the next one behind it.
    QTest::mouseClick(dlg->findChild<QPushButton*>("1007"), Qt::LeftButton);
    EXPECT_EQ(view->Engine().GetSelStart(), (TextPos{0, 0}));
    // The second match starts at column 5 of "ab x ab". A search that began at the selection again
    // would stay at column 0.
    QTest::mouseClick(dlg->findChild<QPushButton*>("1007"), Qt::LeftButton);
    EXPECT_EQ(view->Engine().GetSelStart(), (TextPos{0, 5}));
    findEdit->setText("zz");
    QTest::mouseClick(dlg->findChild<QPushButton*>("1007"), Qt::LeftButton);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "找不到“zz”");
    // Replacing.
    view->Engine().Select({0, 5}, {0, 7});
    // The search field still held "zz". Running the command again takes the new selection as the
    // search text and turns the same dialog over to replacing.
    view->RunCommand(textcmd::kReplace);
    EXPECT_EQ(ToGbk(dlg->windowTitle()), "替换");
    EXPECT_TRUE(replaceEdit->isEnabled());
    replaceEdit->setText("Q");
    QTest::mouseClick(dlg->findChild<QPushButton*>("1013"), Qt::LeftButton);
    EXPECT_EQ(doc->GetLineArray()[0], "ab x Q");
    dlg->findChild<QCheckBox*>("1005")->setChecked(true);
    // This replaces the matches in both lines, including the one at column 0, which lies before
    // the one just replaced.
    QTest::mouseClick(dlg->findChild<QPushButton*>("1014"), Qt::LeftButton);
    EXPECT_EQ(doc->GetLineArray(), (TextLines{"Q x Q", "Q"}));
    EXPECT_TRUE(doc->IsModified());
    // While the gate is shut, replacing beeps; finding still works.
    context.flags.runState = 1;
    findEdit->setText("x");
    // The search text x does occur in the document, so the beep and the unchanged line come from
    // the shut gate and not from a failed search.
    QTest::mouseClick(dlg->findChild<QPushButton*>("1014"), Qt::LeftButton);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(doc->GetLineArray()[0], "Q x Q");
    // A text GBK cannot hold is refused with the error box.
    findEdit->setText(QString::fromUtf8("\xF0\x9F\x98\x80"));
    QTest::mouseClick(dlg->findChild<QPushButton*>("1007"), Qt::LeftButton);
    // The boxes add up over the whole test: the first was the failed search for "zz", so this one
    // has index 1.
    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(boxes.asked[1].text, "文本中含有无法保存的字符！");
    EXPECT_EQ(boxes.asked[1].title, "Pelago错误!");
    QTest::mouseClick(dlg->findChild<QPushButton*>("2"), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
}

// ---- Breakpoints ----

TEST_F(TextViewTest, F9TogglesAndSendsOnlyOnlineStoppedInABody) {
    Open({"x := 1;", "y := 2;"});
    // The command needs three things together: a text body, an online context and a target that is
    // not running. The test takes them away in turn.
    doc->SetPartKind(pkTextBody);
    view->Engine().SetCaret(1, 0);
    // Offline: nothing.
    EXPECT_FALSE(view->IsCommandEnabled(textcmd::kBreakpoint));
    view->RunCommand(textcmd::kBreakpoint);
    EXPECT_TRUE(context.client.calls.empty());
    EXPECT_FALSE(doc->IsBreakpointLine(1));
    context.flags.online = 1;
    // A declaration part: nothing.
    doc->SetPartKind(pkDeclaration);
    view->RunCommand(textcmd::kBreakpoint);
    EXPECT_TRUE(context.client.calls.empty());
    doc->SetPartKind(pkTextBody);
    ASSERT_TRUE(view->IsCommandEnabled(textcmd::kBreakpoint));
    view->RunCommand(textcmd::kBreakpoint);
    ASSERT_EQ(context.client.calls.size(), 1u);
    EXPECT_TRUE(context.client.calls[0].set);
    // The first number of the position is the caret's line, counted from 0.
    EXPECT_EQ(context.client.calls[0].position[0], 1);
    EXPECT_EQ(context.client.calls[0].position[1], 7);
    EXPECT_EQ(context.client.calls[0].position[2], ntProgramPart);
    EXPECT_TRUE(doc->IsBreakpointLine(1));
    // The same command on a marked line asks the target to clear the breakpoint, so the recorded
    // call has set as false.
    view->RunCommand(textcmd::kBreakpoint);
    ASSERT_EQ(context.client.calls.size(), 2u);
    EXPECT_FALSE(context.client.calls[1].set);
    EXPECT_FALSE(doc->IsBreakpointLine(1));
    // A request the target does not take puts the mark back.
    context.client.answer = 0;
    // The request still goes out, which makes it the third call. Its answer decides whether the
    // mark stays, and a refusal also beeps.
    view->RunCommand(textcmd::kBreakpoint);
    EXPECT_EQ(context.client.calls.size(), 3u);
    EXPECT_FALSE(doc->IsBreakpointLine(1));
    EXPECT_EQ(beeps, 1);
    // Running: no breakpoint.
    context.client.answer = 1;
    context.flags.runState = 1;
    EXPECT_FALSE(view->IsCommandEnabled(textcmd::kBreakpoint));
}

// ---- Mouse ----

TEST_F(TextViewTest, ClicksPlaceTheCaretDragsSelectAndMarginClicksTakeTheLine) {
    Open({"abc def", "ghi"});
    // The point is a little inside the cell, near its left edge, so that it falls clearly to
    // column 2 and not on the boundary with the cell before it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, 2).topLeft() + QPoint(1, 2));
    EXPECT_EQ(view->Engine().GetCaret(), (TextPos{0, 2}));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, 1).topLeft() + QPoint(1, 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(Cell(1, 2).topLeft() + QPoint(1, 2)),
                     view->viewport()->mapToGlobal(QPointF(Cell(1, 2).topLeft() + QPoint(1, 2))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::keyClick(view.get(), Qt::Key_A);  // the button is held: a beep, nothing typed
    EXPECT_EQ(beeps, 1);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(1, 2).topLeft() + QPoint(1, 2));
    EXPECT_EQ(view->Engine().GetSelectedText(), "bc def\r\ngh");
    // A click in the margin selects the line together with its line end, so the CR LF is part of
    // the selected text.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, Cell(0, 0).top() + 2));
    EXPECT_EQ(view->Engine().GetSelectedText(), "abc def\r\n");
    // Column 5 is the e of "def"; the double click widens to the whole word, columns 4 to 7,
    // without the space before it.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, 5).topLeft() + QPoint(1, 2));
    EXPECT_EQ(view->Engine().GetSelectedText(), "def");
    // No click, drag or refused key may have changed the text.
    EXPECT_EQ(doc->GetLineArray(), (TextLines{"abc def", "ghi"}));
}

}  // namespace
}  // namespace plc
