// The FBD view widget on the offscreen platform: mouse and key events on the
// real widget, the label editor, the context menu, the dialogs, printing and
// what a paint puts on the screen.
#include "editors/fbd/ui/FBDViewWidget.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDVar.h"
#include "editors/fbd/ui/FBDVarPropDlg.h"
#include "editors/fbd/ui/InPlaceEdit.h"
#include "editors/text/EditorServices.h"
#include "qtsupport/QtGbk.h"
#include "support/FakeEditorServices.h"
#include "support/OffscreenApp.h"
#include "support/TempFolder.h"
#include "../DiagramBuilder.h"

using namespace plc;
using namespace plc::fbdtest;

namespace {

// Sends Qt events to a live widget, then checks the document, the scroll bars and the painted
// pixels. The fixture gives the document a TON block T1 and the unconnected variables X and Y, and
// keeps raw pointers to them. The mouse helpers take viewport coordinates, which equal logical
// ones only while both scroll bars are at zero. Tests that need nets call WireTheDiagram, and
// GoOnlineHaltedAtLamp has to follow it because it halts at the Lamp added there. The tests
// outside the fixture cover the property dialogs and a widget that outlives its document.
class FBDViewWidgetTest : public ::testing::Test {
protected:
    FBDViewWidgetTest() {
        // Qt needs the application object before the first widget is made.
        test::OffscreenApp();
        doc.SetNodeInfo(ntProgramPart, 7);
        doc.SetOwnerName("Main");
        fb = built.FunctionBlock("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}}, 200, 100);
        x = built.Var("X", kFBDVarUnconnected, 50, 300);
        y = built.Var("Y", kFBDVarUnconnected, 50, 400);
        for (auto& e : built.elements) doc.GetElements().push_back(std::move(e));
        // This is snapshot number one, which is why tests expect an undo count of 2 after a single
        // edit.
        doc.GetUndo().TakeSnapshot();
        widget = std::make_unique<CFBDViewWidget>(doc);
        widget->View().SetContextFlags([this] { return flags; });
        widget->View().SetDeclarations(&declarations);
        flags.exists = true;
        widget->resize(640, 560);
        widget->show();
        QApplication::processEvents();
        // Painting lays the elements out, so one paint has to come before a test clicks on them or
        // reads their bounds.
        widget->viewport()->repaint();
    }
    QWidget* Port() { return widget->viewport(); }
    // sendEvent delivers at once and does not ask whether the point lies inside the viewport. The
    // auto-scroll tests rely on this to hold the mouse outside it.
    void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, QPointF(p), Port()->mapToGlobal(QPointF(p)), button, buttons, mods);
        QApplication::sendEvent(Port(), &e);
    }
    void Press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
    }
    // A move has no button of its own, but the left button is reported as held, as Qt does in the
    // middle of a drag.
    void Move(QPoint p) { Send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void Release(QPoint p) { Send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(Port(), Qt::LeftButton, mods, p);
        // The repaint brings layout and scroll range up to date before the next step uses them.
        widget->viewport()->repaint();
    }
    // Unlike Click, this does not repaint, so a test that needs fresh bounds after a drag has to
    // paint first.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Press(from, mods);
        Move((from + to) / 2);
        Move(to);
        Release(to);
    }
    // Returns the first match, or null when no variable has the name. It is needed after an undo,
    // when the kept pointers may no longer belong to elements of the document.
    CFBDVar* FindVar(const std::string& name) {
        for (const auto& e : doc.GetElements())
            if (CFBDVar* var = AsVar(e.get()); var && var->GetName() == name) return var;
        return nullptr;
    }
    QPoint Scroll() const { return {widget->horizontalScrollBar()->value(), widget->verticalScrollBar()->value()}; }
    // Turns a viewport point into a logical one when given the scroll position: (60, 100) with the
    // vertical bar at 200 becomes (60, 300).
    static FBDPoint Shifted(FBDPoint p, QPoint by) { return {p.x + by.x(), p.y + by.y()}; }
    // Y feeds T1.IN through a net with one corner, drawn in connect mode;
    // T1.Q drives Lamp, an output variable with a breakpoint (debug id 20).
    CFBDVar* WireTheDiagram() {
        widget->RunCommand(fbdcmd::kConnectMode);
        // Three clicks draw the net: Y's right end, an empty point for the corner, then T1's IN
        // pin.
        Click({75, 400});
        Click({120, 250});
        Click({185, 118});
        auto lamp = std::make_unique<CFBDVar>(350, 160);
        lamp->SetText("Lamp", 0, 0);
        lamp->SetDebugId(20);
        lamp->Layout();
        // The raw pointer is taken before the move, which empties lamp. The document owns the
        // variable from then on.
        CFBDVar* out = lamp.get();
        doc.GetElements().push_back(std::move(lamp));
        // Lamp joined the document after the last paint, so another one is due before its pin is
        // clicked.
        widget->viewport()->repaint();
        Click({255, 118});
        Click({300, 200});
        Click({355, 160});
        // The command is a toggle. Left on, later clicks would draw connections and not select.
        widget->RunCommand(fbdcmd::kConnectMode);
        // The key matches the debug id given to Lamp above, and the record points at Lamp itself,
        // so it is good only while that object lives.
        doc.GetBreakpoints()[20] = {20, out, 0, 1, 0};
        doc.PrepareStore();
        return out;
    }
    // Online and halted at Lamp's assignment, monitoring Lamp and T1.IN.
    void GoOnlineHaltedAtLamp() {
        flags.online = true;
        flags.debugState = 1;
        context.compileService.localVariables = {{"Lamp", "BOOL", ""}, {"T1", "TON", ""}};
        // The values are keyed by the owner name set in the constructor, followed by the
        // variable's path: "Main" and "T1.IN" make "Main.T1.IN".
        context.compileService.values = {{"Main.Lamp", "TRUE"}, {"Main.T1.IN", "FALSE"}};
        doc.SetOnlineDisplay(true);
        doc.RefreshOnlineValues();
        // A failed ASSERT leaves only this helper and the calling test runs on, so callers check
        // the debug mark themselves where they depend on it.
        ASSERT_TRUE(widget->View().ShowDebugPosition(20));
    }

    // Declared ahead of the document and the widget, so the fake services exist before both and
    // are destroyed after them.
    test::FakeServiceContext context;
    test::RecordingMessageBox boxes;
    CFBDDoc doc;
    DiagramBuilder built;
    CFBDBlock* fb;
    CFBDVar* x;
    CFBDVar* y;
    FBDContextFlags flags;
    // Keeps only the kind of call and the names, and drops types, initial values and node keys.
    struct Declarations : IFBDDeclarations {
        void Insert(int, int, const std::string& n, const std::string&, const std::string&, int) override {
            calls.push_back("Insert " + n);
        }
        void Modify(int, int, const std::string& o, const std::string& n, const std::string&, const std::string&,
                    int) override {
            calls.push_back("Modify " + o + "->" + n);
        }
        void Remove(int, int, const std::string& n, int) override { calls.push_back("Delete " + n); }
        std::vector<std::string> calls;
    } declarations;
    // Declared last so that it is destroyed first: it refers to doc, flags and declarations, which
    // must still exist at that point.
    std::unique_ptr<CFBDViewWidget> widget;
};

TEST_F(FBDViewWidgetTest, ClickCtrlClickDragAndBand) {
    Click({60, 300});
    EXPECT_TRUE(x->IsSelected());
    Click({60, 400}, Qt::ControlModifier);
    EXPECT_TRUE(x->IsSelected());
    EXPECT_TRUE(y->IsSelected());
    // Pressing on a selected variable drags the whole selection. The mouse goes (40, 30), so X
    // moves from (50, 300) to (90, 330) and Y from (50, 400) to (90, 430).
    Drag({60, 300}, {100, 330});
    EXPECT_EQ(x->GetPosition(), (FBDPoint{90, 330}));
    EXPECT_EQ(y->GetPosition(), (FBDPoint{90, 430}));
    // Two variables moved but the drag is one undo step: the fixture's snapshot and one more.
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 2u);
    Click({500, 350});
    EXPECT_EQ(widget->View().CountSelected(), 0);
    // The press falls on empty canvas, so this draws a band. It encloses T1 at (200, 100) but not
    // X, which now stands at (90, 330).
    Drag({150, 80}, {300, 200});
    EXPECT_TRUE(fb->IsSelected());
    EXPECT_FALSE(x->IsSelected());
}

TEST_F(FBDViewWidgetTest, ScrolledClicksHitTheLogicalPoint) {
    // No element lies at logical (60, 100), so a view that left out the scroll position would
    // select nothing here.
    widget->verticalScrollBar()->setValue(200);
    widget->viewport()->repaint();
    Click({60, 100});  // logical (60, 300)
    EXPECT_TRUE(x->IsSelected());
}

TEST_F(FBDViewWidgetTest, SpacePansAndIgnoresAutoRepeat) {
    widget->setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(widget.get(), &down);
    ASSERT_TRUE(widget->View().IsPanning());
    // A held key makes Qt send repeated presses and releases marked as auto-repeat. Taking such a
    // release for a real one would end the pan while the key is still down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(widget.get(), &repeat);
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(widget.get(), &repeatUp);
    EXPECT_TRUE(widget->View().IsPanning());
    // Starting at 300 leaves room to scroll both ways, so the result cannot come from the bar
    // hitting its end.
    widget->verticalScrollBar()->setValue(300);
    Press({300, 300});
    Move({300, 250});
    Move({280, 200});
    Release({280, 200});
    // The canvas follows the hand: the mouse goes 20 left and 100 up, so the bars grow from 0 to
    // 20 and from 300 to 400.
    EXPECT_EQ(widget->verticalScrollBar()->value(), 400);
    EXPECT_EQ(widget->horizontalScrollBar()->value(), 20);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(widget.get(), &up);
    EXPECT_FALSE(widget->View().IsPanning());
    // The drag moved the view only, and X keeps its logical position.
    EXPECT_EQ(x->GetPosition(), (FBDPoint{50, 300}));
}

TEST_F(FBDViewWidgetTest, AutoScrollPastTheEdgeAndItsStop) {
    const int width = Port()->width();
    // Empty canvas lies here, so the press starts a rubber band and the scroll extends it.
    Press({500, 200});
    Move({width + 30, 200});
    EXPECT_TRUE(widget->IsAutoScrollTimerActive());
    const int first = widget->horizontalScrollBar()->value();
    // The step is the distance from the last inside pixel: (width + 30) - (width - 1) = 31. It is
    // taken within the move itself, before a timer tick.
    EXPECT_EQ(first, 31);
    QTest::qWait(70);
    EXPECT_GT(widget->horizontalScrollBar()->value(), first);
    // Coming back inside does not stop the timer at once. The next tick finds the mouse inside and
    // stops it, hence the wait.
    Move({width - 50, 200});
    QTest::qWait(50);
    EXPECT_FALSE(widget->IsAutoScrollTimerActive());
    const int stopped = widget->horizontalScrollBar()->value();
    QTest::qWait(50);
    EXPECT_EQ(widget->horizontalScrollBar()->value(), stopped);
    Release({width - 50, 200});
    EXPECT_FALSE(widget->View().IsRubberBandActive());
}

TEST_F(FBDViewWidgetTest, DraggedObjectsFollowTheAutoScrollAndStop) {
    WireTheDiagram();
    // Wiring turned Y from an unconnected variable into an input, so its net must follow the drag.
    ASSERT_EQ(y->GetKind(), kFBDVarInput);
    const int width = Port()->width();
    const int height = Port()->height();
    struct Case {
        const char* name;
        QPoint outside;  // where the mouse is held, device
        QPoint step;     // one auto-scroll step
    };
    // The step counts from the last inside pixel, so 30 past the right edge gives 31 and 20 past
    // the bottom gives 21.
    const std::vector<Case> cases{
        {"past the right edge", {width + 30, 200}, {31, 0}},
        {"past the bottom edge", {200, height + 20}, {0, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Y in view, then pressed on and dragged out of the viewport.
        widget->horizontalScrollBar()->setValue(std::max(0, y->GetPosition().x - 100));
        // Y at (50, 400) sets the bars to 0 and 300, so the press lands at viewport (60, 100),
        // which is logical (60, 400).
        widget->verticalScrollBar()->setValue(std::max(0, y->GetPosition().y - 100));
        const QPoint press(y->GetPosition().x + 10 - Scroll().x(), y->GetPosition().y - Scroll().y());
        const FBDPoint start = y->GetPosition();
        const FBDPoint pressed = Shifted({press.x(), press.y()}, Scroll());
        const size_t snapshots = doc.GetUndo().GetUndoCount();
        Press(press);
        Move(c.outside);
        ASSERT_TRUE(widget->View().IsDragMoveActive());
        EXPECT_TRUE(widget->IsAutoScrollTimerActive());
        // Read after the move has already taken its first step, so the wait below asks for three
        // further ones from the timer.
        const QPoint first = Scroll();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QPoint scrolled = Scroll() - first;
                return scrolled.x() >= 3 * c.step.x() && scrolled.y() >= 3 * c.step.y() && scrolled != QPoint();
            },
            2000));
        // Whole steps of the distance the mouse lies outside.
        const QPoint scrolled = Scroll() - first;
        // The axis without a step must not have scrolled at all.
        EXPECT_EQ(c.step.x() ? scrolled.x() % c.step.x() : scrolled.x(), 0);
        EXPECT_EQ(c.step.y() ? scrolled.y() % c.step.y() : scrolled.y(), 0);
        // Y stays under the mouse: moved by the logical distance the mouse
        // went, the scrolled part included; its net stays attached.
        const FBDPoint mouse = Shifted({c.outside.x(), c.outside.y()}, Scroll());
        // In the first case, four steps of 31 put the bar at 124 and the mouse at logical x =
        // width + 154. The press was at 60, so Y moves from 50 to width + 144.
        EXPECT_EQ(y->GetPosition(), (FBDPoint{start.x + mouse.x - pressed.x, start.y + mouse.y - pressed.y}));
        EXPECT_TRUE(IsNetConsistent(doc.GetElements()));
        // While the button is down the drag has no undo step yet. The release below adds exactly
        // one, however many ticks moved Y.
        EXPECT_EQ(doc.GetUndo().GetUndoCount(), snapshots);
        // Back inside: Y follows the mouse, the next tick stops the scroll.
        const QPoint inside(300, 300);
        Move(inside);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !widget->IsAutoScrollTimerActive(); }, 2000));
        const QPoint stopped = Scroll();
        const FBDPoint held = y->GetPosition();
        const FBDPoint back = Shifted({inside.x(), inside.y()}, stopped);
        EXPECT_EQ(held, (FBDPoint{start.x + back.x - pressed.x, start.y + back.y - pressed.y}));
        // Pictures are saved only when the variable is set. The file number is the case's index,
        // which the pointer difference gives because c refers to the element inside the vector.
        if (const char* dir = getenv("PLC_SCREENSHOT_DIR"))
            widget->viewport()->grab().save(QString(dir) + "/fbddrag-" + QString::number(&c - cases.data()) + ".png");
        // Long enough for further ticks to show themselves if the timer were still running.
        QTest::qWait(60);
        EXPECT_EQ(Scroll(), stopped);
        EXPECT_EQ(y->GetPosition(), held);
        Release(inside);
        EXPECT_FALSE(widget->View().IsDragMoveActive());
        EXPECT_EQ(doc.GetUndo().GetUndoCount(), snapshots + 1);
        EXPECT_TRUE(IsNetConsistent(doc.GetElements()));
        // The next case starts from the diagram as it was.
        widget->RunCommand(fbdcmd::kUndo);
        widget->viewport()->repaint();
        // Undo can replace the elements, so the old pointer must not be used for the next case.
        y = FindVar("Y");
        ASSERT_NE(y, nullptr);
        ASSERT_EQ(y->GetPosition(), start);
    }
}

TEST_F(FBDViewWidgetTest, ReleaseDuringTheAutoScrollStopsIt) {
    const int width = Port()->width();
    Press({60, 300});
    Move({width + 30, 300});
    ASSERT_TRUE(widget->IsAutoScrollTimerActive());
    QTest::qWait(50);
    // The mouse is still outside when the button goes up, so it is the release that stops the
    // timer and not a return to the viewport.
    Release({width + 30, 300});
    EXPECT_FALSE(widget->IsAutoScrollTimerActive());
    const QPoint stopped = Scroll();
    const FBDPoint held = x->GetPosition();
    QTest::qWait(60);
    EXPECT_EQ(Scroll(), stopped);
    EXPECT_EQ(x->GetPosition(), held);
    // X moves as far as the mouse does in logical terms. With 62 pixels scrolled, the mouse goes
    // from 60 to width + 92, and X moves by width + 32.
    EXPECT_EQ(held.x - 50, width + 30 + stopped.x() - 60);
}

TEST_F(FBDViewWidgetTest, AutoScrollOfADragStopsAtTheCanvasEdge) {
    // Far outside, a step scrolls 301 pixels: the edge is a few ticks away.
    const int width = Port()->width();
    // The largest value the horizontal bar can take while the range is just the canvas.
    const int canvasEdge = kFBDCanvasWidth - width;
    Press({60, 300});
    Move({width + 300, 300});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Scroll().x() == canvasEdge; }, 2000));
    // The mouse stays outside while more ticks pass. X is past the canvas edge by now, and the
    // range must not grow after it during the drag, or the scroll would have no end.
    QTest::qWait(80);
    EXPECT_EQ(Scroll().x(), canvasEdge);
    // canvasEdge + width is the canvas width, so X ends at kFBDCanvasWidth + 290, beyond the edge.
    EXPECT_EQ(x->GetPosition().x, 50 + width + 300 + canvasEdge - 60);
    Release({width + 300, 300});
    // Once dropped, the range reaches past X again.
    widget->viewport()->repaint();
    EXPECT_GT(widget->horizontalScrollBar()->maximum() + width, x->GetBoundRect().right);
}

TEST_F(FBDViewWidgetTest, TheScrollRangeCoversTheCanvasAndEveryObject) {
    const QSize client = Port()->size();
    // A scroll bar's maximum plus the viewport size is the full extent that can be reached. The
    // range is updated by a paint, so one is forced first.
    auto reach = [&] {
        widget->viewport()->repaint();
        return QSize(widget->horizontalScrollBar()->maximum() + client.width(),
                     widget->verticalScrollBar()->maximum() + client.height());
    };
    EXPECT_EQ(reach(), QSize(kFBDCanvasWidth, kFBDCanvasHeight));
    // An object beyond the canvas: the range reaches past its bounds.
    x->MoveBy(2500, 4000);
    const QSize reached = reach();  // the paint lays the moved variable out
    const FBDRect far = x->GetBoundRect();
    EXPECT_GT(far.bottom, 4000);
    // The range ends 20 pixels beyond the bounds of the furthest object.
    EXPECT_EQ(reached, QSize(far.right + 20, far.bottom + 20));
    // Scrolled there, a click takes it.
    widget->horizontalScrollBar()->setValue(widget->horizontalScrollBar()->maximum());
    widget->verticalScrollBar()->setValue(widget->verticalScrollBar()->maximum());
    // Ten pixels in from X's left end, turned back into viewport coordinates by subtracting the
    // scroll position.
    const QPoint device(x->GetPosition().x + 10 - Scroll().x(), x->GetPosition().y - Scroll().y());
    ASSERT_TRUE(Port()->rect().contains(device));
    Click(device);
    EXPECT_TRUE(x->IsSelected());
    // Back inside the canvas, the range is the canvas again.
    x->MoveBy(-2500, -4000);
    EXPECT_EQ(reach(), QSize(kFBDCanvasWidth, kFBDCanvasHeight));
}

// The label editor keeps every key the frame's accelerators would take: the
// document is neither undone, redone, deleted from nor selected while it edits.
TEST_F(FBDViewWidgetTest, TheFramesAcceleratorsNeverFireWhileTheLabelIsEdited) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool editorStays;
        // Zero suits the keys the editor keeps for itself. Only the control case, Ctrl+B, sets it
        // to 1.
        int expectedFires = 0;
    };
    const std::vector<Case> cases{
        // A key the editor has no use for still reaches the frame: the check works.
        {"Ctrl+B", Qt::Key_B, Qt::ControlModifier, true, 1},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, true}, {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, true},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, true}, {"Delete", Qt::Key_Delete, Qt::NoModifier, true},
        {"Enter", Qt::Key_Return, Qt::NoModifier, false}, {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fired = 0;
        QAction accelerator(widget.get());
        accelerator.setShortcut(QKeySequence(c.mods | c.key));
        // A window shortcut fires wherever the focus is within the active window, so it would also
        // take keys typed into the label editor.
        accelerator.setShortcutContext(Qt::WindowShortcut);
        QObject::connect(&accelerator, &QAction::triggered, [&] { ++fired; });
        widget->addAction(&accelerator);
        // Window shortcuts work only in the active window. Without this the counts could be zero
        // for the wrong reason.
        widget->activateWindow();
        Click({60, 300});
        QTest::mouseDClick(Port(), Qt::LeftButton, Qt::NoModifier, {60, 300});
        CInPlaceEdit& edit = widget->LabelEditor();
        ASSERT_TRUE(edit.isVisible());
        // Read anew for each case because the Enter case commits its text, so the Escape case
        // after it starts with "XQ".
        const std::string name = x->GetName();
        const size_t snapshots = doc.GetUndo().GetUndoCount();
        // The editor opens with its text selected. End drops the selection, so Q is added to the
        // name and does not replace it.
        QTest::keyClick(&edit, Qt::Key_End);
        QTest::keyClicks(&edit, "Q");
        QTest::keyClick(&edit, c.key, c.mods);
        EXPECT_EQ(fired, c.expectedFires);
        EXPECT_EQ(doc.GetElements().size(), 3u);
        EXPECT_EQ(edit.isVisible(), c.editorStays);
        if (c.editorStays) {
            EXPECT_EQ(x->GetName(), name);
            EXPECT_EQ(doc.GetUndo().GetUndoCount(), snapshots);
            // Drops the typed Q, so the next case finds X under its old name.
            QTest::keyClick(&edit, Qt::Key_Escape);
        }
        EXPECT_FALSE(edit.isVisible());
        // The action lives on this pass's stack, so the widget lets go of it before the next case
        // adds its own.
        widget->removeAction(&accelerator);
    }
}

// The debug position brings the FBD window to the front of the workspace.
TEST_F(FBDViewWidgetTest, TheDebugPositionActivatesTheViewsSubWindow) {
    auto area = std::make_unique<QMdiArea>();
    area->resize(900, 700);
    QMdiSubWindow* own = area->addSubWindow(widget.get());
    // The second window has to be the active one beforehand, or finding the view's window in front
    // would prove nothing.
    QMdiSubWindow* other = area->addSubWindow(new QWidget);
    area->show();
    own->show();
    other->show();
    area->setActiveSubWindow(other);
    QApplication::processEvents();
    ASSERT_EQ(area->activeSubWindow(), other);
    flags.online = true;
    flags.debugState = 1;
    // The call goes to the document, which has to pass it on to its view for the window to come
    // forward.
    EXPECT_TRUE(doc.ShowDebugPosition(x->GetDebugId()));
    QApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), own);
    EXPECT_TRUE(widget->View().IsDebugMarkShown());
    // The fixture owns the widget: out of the area before the area goes.
    own->setWidget(nullptr);
    widget->setParent(nullptr);
}

// The layout gives a name 6 pixels a character; the font the widget draws
// labels in fills that width and never runs past it into the stubs.
TEST_F(FBDViewWidgetTest, NamesFillTheWidthTheLayoutGivesThem) {
    // The widest letters test for overrun, the narrowest for a font that leaves gaps, and the
    // short name adds an underscore and a digit.
    for (const std::string name : {"MMMMMMMMMMMMMMMM", "iiiiiiiiiiiiiiii", "W_1"}) {
        SCOPED_TRACE(name);
        x->SetText(name, 0, 0);
        x->Layout();
        // Takes the selection and the insertion point away from X and repaints, so the dark pixels
        // counted below come from the variable itself.
        Click({500, 500});
        const QImage image = widget->viewport()->grab().toImage();
        const FBDPoint at = x->GetPosition();
        const int textLeft = at.x + 10;
        const int textRight = x->GetRightEnd().x - 10;  // exclusive
        // For 16 characters X's text runs from 60 to 156, which is 96 pixels, and its right end
        // lies at 166.
        ASSERT_EQ(textRight - textLeft, 6 * static_cast<int>(name.size()));
        int first = -1;
        int last = -1;
        // Between the pin dots: the stubs run along the middle row only.
        for (int px = at.x + 6; px <= x->GetRightEnd().x - 6; ++px)
            for (int py = at.y - 6; py < at.y + 6; ++py) {
                // On the middle row only the columns strictly inside the text count, because the
                // stubs reach up to its first and last column and are as dark as letters.
                if (py == at.y && (px <= textLeft || px >= textRight - 1)) continue;
                if (image.pixelColor(px, py).lightness() < 128) {
                    if (first < 0) first = px;
                    last = px;
                }
            }
        ASSERT_GE(first, 0);
        EXPECT_GE(first, textLeft);
        // Lets the ink touch the column at textRight, one past the text's width, but go no
        // further.
        EXPECT_LT(last, textRight + 1);
        // Each character's cell holds ink: the font is not narrower either.
        for (size_t i = 0; i < name.size(); ++i) {
            bool ink = false;
            const int left = textLeft + 6 * static_cast<int>(i);
            for (int px = left; px < left + 6 && !ink; ++px)
                for (int py = at.y - 6; py < at.y + 6 && !ink; ++py)
                    ink = py != at.y && image.pixelColor(px, py).lightness() < 128;
            EXPECT_TRUE(ink) << "character " << i;
        }
    }
}

TEST_F(FBDViewWidgetTest, RightClickAbandonsAConnection) {
    widget->RunCommand(fbdcmd::kConnectMode);
    EXPECT_TRUE(widget->IsCommandChecked(fbdcmd::kConnectMode));
    Click({75, 400});
    ASSERT_TRUE(widget->View().GetConnection().inProgress);
    // The preview line is drawn only once the mouse moves after the first click.
    Move({150, 350});
    EXPECT_TRUE(widget->View().GetConnection().previewShown);
    QTest::mouseClick(Port(), Qt::RightButton, Qt::NoModifier, {300, 300});
    EXPECT_FALSE(widget->View().GetConnection().inProgress);
    // The right click ends connect mode as well as the connection begun in it.
    EXPECT_FALSE(widget->IsCommandChecked(fbdcmd::kConnectMode));
    // A connection given up halfway leaves no line behind: T1, X and Y are still the only
    // elements.
    EXPECT_EQ(doc.GetElements().size(), 3u);
}

TEST_F(FBDViewWidgetTest, DoubleClickRenamesWithEnterAndDropsWithEscape) {
    Click({60, 300});
    QTest::mouseDClick(Port(), Qt::LeftButton, Qt::NoModifier, {60, 300});
    CInPlaceEdit& edit = widget->LabelEditor();
    ASSERT_TRUE(edit.isVisible());
    EXPECT_EQ(edit.text(), "X");
    // The old name is selected on opening, so typing "Motor" replaces X and is not added to it.
    EXPECT_TRUE(edit.hasSelectedText());
    QTest::keyClicks(&edit, "Motor");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(x->GetName(), "Motor");
    // The rename is a single undo step on top of the fixture's snapshot, however many keys were
    // typed.
    EXPECT_EQ(doc.GetUndo().GetUndoCount(), 2u);

    // The renamed variable still begins at x = 50, so the same point hits it.
    Click({60, 300});
    QTest::mouseDClick(Port(), Qt::LeftButton, Qt::NoModifier, {60, 300});
    ASSERT_TRUE(edit.isVisible());
    QTest::keyClicks(&edit, "Pump");
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(x->GetName(), "Motor");
}

TEST_F(FBDViewWidgetTest, DeleteAndCtrlAInsideTheEditorStayThere) {
    // The window's shortcuts as the frame installs them.
    int deletes = 0;
    int selectAlls = 0;
    QAction del(widget.get());
    del.setShortcut(Qt::Key_Delete);
    del.setShortcutContext(Qt::WindowShortcut);
    QObject::connect(&del, &QAction::triggered, [&] { ++deletes; });
    widget->addAction(&del);
    QAction all(widget.get());
    all.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    QObject::connect(&all, &QAction::triggered, [&] { ++selectAlls; });
    widget->addAction(&all);
    widget->activateWindow();

    Click({60, 300});
    QTest::mouseDClick(Port(), Qt::LeftButton, Qt::NoModifier, {60, 300});
    CInPlaceEdit& edit = widget->LabelEditor();
    ASSERT_TRUE(edit.isVisible());
    // End first removes the selection, so the typing gives "XYZ". Home and Delete then take off
    // the X and leave "YZ".
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClicks(&edit, "YZ");
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "YZ");
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    // The key selects the editor's text, which shows that it was used there and not merely
    // swallowed.
    EXPECT_EQ(edit.selectedText(), "YZ");
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(selectAlls, 0);
    // Delete took a character and not the selected variable X.
    EXPECT_EQ(doc.GetElements().size(), 3u);
    // Enter still commits after the editing keys, so X takes the text as it stood after them.
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(x->GetName(), "YZ");
}

TEST_F(FBDViewWidgetTest, ContextMenuItemGreying) {
    struct Case {
        const char* name;
        QPoint click;
        bool enabled;
    };
    // The properties are those of a variable or a pin. A block picked by its box has neither, so
    // the menu still opens but its item is grey.
    const std::vector<Case> cases{
        {"variable", {60, 300}, true},
        {"block by an input pin", {185, 118}, true},
        {"block by its box", {220, 150}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(c.click);
        ASSERT_TRUE(widget->View().CanShowContextMenu());
        std::unique_ptr<QMenu> menu = widget->MakeContextMenu();
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), FromGbk("查看属性(&R)"));
        EXPECT_EQ(menu->actions()[0]->isEnabled(), c.enabled);
    }
    // No menu without a selection or while the runtime runs.
    Click({500, 350});
    EXPECT_FALSE(widget->View().CanShowContextMenu());
    Click({60, 300});
    // X is selected at this point, so the run state alone keeps the menu away.
    flags.runState = 1;
    EXPECT_FALSE(widget->View().CanShowContextMenu());
}

TEST_F(FBDViewWidgetTest, PrintsOnePageToPdf) {
    test::TempFolder folder;
    const QString path = QString::fromStdString((folder.Path() / "fbd.pdf").string());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // A selection has to exist before printing for the check below to show that it was cleared.
    Click({60, 300});
    widget->PrintTo(printer);
    EXPECT_FALSE(x->IsSelected());  // printing deselects
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The character after "Page" matters: the page tree is marked "/Type /Pages" and must not be
    // counted as a page.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
}

// A page of 8.5 x 11 inches at 100 dots per inch.
QImage PrintedPage(CFBDViewWidget& widget) {
    QImage page(850, 1100, QImage::Format_RGB32);
    // 100 dots per inch divided by 0.0254 metres gives 3937 dots per metre, so 850 x 1100 pixels
    // make the 8.5 x 11 inch page.
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    page.fill(Qt::white);
    widget.PrintOnto(page, page.rect());
    return page;
}

TEST_F(FBDViewWidgetTest, PrintingDrawsTheDiagramWithoutMarksOrValues) {
    WireTheDiagram();
    Click({500, 500});  // the insertion point shown on empty canvas
    // The reference page is printed before anything goes online. The nets and the breakpoint are
    // already there, so only marks, values and selection can differ later.
    const QImage offline = PrintedPage(*widget);
    const QImage offlineScreen = widget->viewport()->grab().toImage();
    GoOnlineHaltedAtLamp();
    Click({60, 300});  // X selected
    ASSERT_TRUE(widget->View().IsDebugMarkShown());
    ASSERT_TRUE(widget->View().AreValuesShown());
    // The screen shows the marks and values the page must not.
    const QImage onlineScreen = widget->viewport()->grab().toImage();
    if (const char* dir = getenv("PLC_SCREENSHOT_DIR")) onlineScreen.save(QString(dir) + "/fbdonline.png");
    // Proves that the screen did change. Without this, equal pages could simply mean that there
    // was nothing to leave out.
    EXPECT_NE(onlineScreen, offlineScreen);
    const QImage online = PrintedPage(*widget);
    if (const char* dir = getenv("PLC_SCREENSHOT_DIR")) online.save(QString(dir) + "/fbdprint.png");
    EXPECT_FALSE(x->IsSelected());
    // Breakpoint mark, debug mark, value boxes, selection and insertion
    // point: none on paper; the diagram alone, scaled (T1's fill at its
    // box's middle, (219, 130) on the screen, 100/96 x 640/640 on paper).
    EXPECT_EQ(online, offline);
    const FBDPrintScale scale = ComputeFBDPrintScale({640, 480}, 850, 1100, 100, 100);
    // The multiplication has to come first, because 219 / 640 in whole numbers is 0.
    EXPECT_EQ(online.pixelColor(219 * scale.viewportWidth / 640, 130 * scale.viewportHeight / 480),
              QColor(255, 128, 128));
}

TEST_F(FBDViewWidgetTest, PrintPreviewShowsOnePage) {
    WireTheDiagram();
    int pages = -1;
    bool seen = false;
    QImage shot;
    // The preview is modal: a timer looks for it, reads it and closes it.
    QTimer poll;
    // At 20 ms a tick, 200 tries give up after about four seconds. Closing whatever is modal then
    // lets the test fail and not hang.
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (++tries > 200) {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            poll.stop();
            return;
        }
        if (!dialog) return;
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        // The preview fills its pages some time after the dialog appears, so a count of 0 means
        // try again on the next tick.
        if (!preview || preview->pageCount() == 0) return;
        seen = true;
        pages = preview->pageCount();
        dialog->resize(800, 700);
        // Enlarges the page so that the block's fill covers enough pixels to be found in the
        // picture.
        preview->fitToWidth();
        QApplication::processEvents();
        shot = dialog->grab().toImage();
        // Stopped before the dialog closes, so no further tick looks for it.
        poll.stop();
        dialog->reject();
    });
    poll.start(20);
    // Does not return until the preview is closed, so the timer must be running before this call.
    widget->RunCommand(fbdcmd::kPrintPreview);
    ASSERT_TRUE(seen);
    EXPECT_EQ(pages, 1);
    if (const char* dir = getenv("PLC_SCREENSHOT_DIR")) shot.save(QString(dir) + "/fbdpreview.png");
    // The page shows the function block's fill somewhere.
    bool fill = false;
    // Every second pixel is enough for a filled area, and both loops end at the first match.
    for (int px = 0; px < shot.width() && !fill; px += 2)
        for (int py = 0; py < shot.height() && !fill; py += 2) fill = shot.pixelColor(px, py) == QColor(255, 128, 128);
    EXPECT_TRUE(fill);
}

TEST_F(FBDViewWidgetTest, PaintShowsBlocksNetsValuesAndMarks) {
    CFBDVar* out = WireTheDiagram();
    ASSERT_EQ(out->GetKind(), kFBDVarOutput);
    // debugState keeps its default here: the values are shown online but the program is not halted
    // at Lamp.
    flags.online = true;
    context.compileService.localVariables = {{"Lamp", "BOOL", ""}, {"T1", "TON", ""}};
    context.compileService.values = {{"Main.Lamp", "TRUE"}, {"Main.T1.IN", "FALSE"}};
    doc.SetOnlineDisplay(true);
    doc.RefreshOnlineValues();
    Click({500, 500});  // the insertion point moves off the diagram
    const QImage image = widget->viewport()->grab().toImage();
    if (const char* dir = getenv("PLC_SCREENSHOT_DIR")) image.save(QString(dir) + "/fbdview.png");
    // The function block's fill, the net's black line, the red mark centred
    // on Lamp's pin, the value box's red text on white.
    EXPECT_EQ(image.pixelColor(220, 140), QColor(255, 128, 128));
    EXPECT_EQ(image.pixelColor(100, 400), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(350, 160).red() > 200 && image.pixelColor(350, 160).green() < 50, true);
    // The value box lies just below Lamp's pin at (350, 160). Letter edges are blended with the
    // white ground, so near reds count too.
    bool redText = false;
    for (int px = 320; px < 360 && !redText; ++px)
        for (int py = 161; py < 175 && !redText; ++py) {
            const QColor c = image.pixelColor(px, py);
            redText = c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_TRUE(redText);
}

TEST(FBDVarPropDlgTest, BoolSwitchNullListSpacesAndEnterInTheValue) {
    test::OffscreenApp();
    test::RecordingMessageBox boxes;
    // Given in reverse order on purpose: the name box has to list G1 first.
    const std::vector<DeclaredVariable> globals{{"G2", "INT", ""}, {"G1", "INT", ""}};
    FBDVarProperties props{"Speed", "INT", "3", false, nullptr, &globals};
    CFBDVarPropDlg dialog(props);
    dialog.show();
    // The controls carry their numeric ids as object names, and findChild returns null if the name
    // or the type does not match.
    auto* type = dialog.findChild<QComboBox*>("1012");
    auto* name = dialog.findChild<QComboBox*>("1011");
    auto* value = dialog.findChild<QLineEdit*>("1033");
    auto* boolValue = dialog.findChild<QComboBox*>("1013");
    auto* local = dialog.findChild<QRadioButton*>("1008");
    ASSERT_TRUE(type && name && value && boolValue && local);
    EXPECT_EQ(name->count(), 2);
    EXPECT_EQ(name->itemText(0), "G1");
    EXPECT_EQ(value->text(), "3");
    EXPECT_FALSE(dialog.IsBoolValueShown());
    // Typing BOOL shows the TRUE/FALSE box at once, and back.
    type->lineEdit()->selectAll();
    QTest::keyClicks(type->lineEdit(), "BOOL");
    EXPECT_TRUE(dialog.IsBoolValueShown());
    EXPECT_TRUE(value->isHidden());
    // "BOOL" becomes "BOO", which is no longer the type BOOL, so the plain value field returns.
    QTest::keyClick(type->lineEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(dialog.IsBoolValueShown());
    type->lineEdit()->selectAll();
    QTest::keyClicks(type->lineEdit(), "INT");
    // The local list is null: the name box empties.
    QTest::mouseClick(local, Qt::LeftButton);
    EXPECT_EQ(name->count(), 0);
    // Emptying the list must not take the typed name with it.
    EXPECT_EQ(name->currentText(), "Speed");
    // A name of spaces is refused and the dialog stays.
    name->lineEdit()->selectAll();
    QTest::keyClicks(name->lineEdit(), "   ");
    QTest::keyClick(name->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "不合法的实例名称!");
    EXPECT_TRUE(dialog.isVisible());
    // The refused text is selected, so the next key replaces it.
    EXPECT_EQ(name->lineEdit()->selectedText(), "   ");
    // Enter in the initial value keeps what was typed.
    name->lineEdit()->selectAll();
    QTest::keyClicks(name->lineEdit(), "Speed");
    value->setFocus();
    value->selectAll();
    QTest::keyClicks(value, "42");
    QTest::keyClick(value, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result().initialValue, "42");
    EXPECT_EQ(dialog.Result().name, "Speed");
    EXPECT_EQ(dialog.Result().type, "INT");
    // The properties came in as global. The click on the local button above is what changed them.
    EXPECT_TRUE(dialog.Result().local);
}

TEST(FBDVarPropDlgTest, TextGbkLacksIsRefusedAndTheDialogStays) {
    test::OffscreenApp();
    // U+1F600, a character that GBK has no code for.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* name;
        const char* field;  // the control the character goes into
    };
    for (const Case& c : {Case{"name", "1011"}, Case{"type", "1012"}, Case{"value", "1033"}}) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case, so one message is expected each time.
        test::RecordingMessageBox boxes;
        FBDVarProperties props{"Speed", "INT", "3", true, nullptr, nullptr};
        CFBDVarPropDlg dialog(props);
        dialog.show();
        QLineEdit* edit = dialog.findChild<QLineEdit*>(c.field);
        // For name and type the object name belongs to a combo box, so the first search finds
        // nothing and the box's own line edit is used.
        if (!edit) {
            auto* combo = dialog.findChild<QComboBox*>(c.field);
            ASSERT_NE(combo, nullptr);
            edit = combo->lineEdit();
        }
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->end(false);
        // The character takes two UTF-16 units, and a single insert keeps them together behind the
        // existing text.
        edit->insert(emoji);
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_EQ(boxes.asked[0].text, "文本中含有无法保存的字符！");
        EXPECT_EQ(boxes.asked[0].title, "Pelago错误!");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        dialog.reject();
    }
}

TEST(FBDVarPropDlgTest, TypeOfSpacesIsRefused) {
    test::OffscreenApp();
    test::RecordingMessageBox boxes;
    FBDVarProperties props{"Speed", "INT", "", true, nullptr, nullptr};
    CFBDVarPropDlg dialog(props);
    dialog.show();
    auto* type = dialog.findChild<QComboBox*>("1012");
    type->lineEdit()->selectAll();
    // The name "Speed" is valid, so the message can only be about the type.
    QTest::keyClicks(type->lineEdit(), "  ");
    QTest::keyClick(type->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "不合法的实例对象类型!");
    EXPECT_TRUE(dialog.isVisible());
}

TEST(FBDPinVarDlgTest, ShowsNameAndTypeReadOnly) {
    test::OffscreenApp();
    // A pin belongs to its block's interface, so the dialog shows both fields but leaves them
    // disabled.
    CFBDPinVarDlg dialog("IN", "BOOL");
    auto* name = dialog.findChild<QLineEdit*>("1014");
    auto* type = dialog.findChild<QLineEdit*>("1015");
    ASSERT_TRUE(name && type);
    EXPECT_EQ(name->text(), "IN");
    EXPECT_EQ(type->text(), "BOOL");
    EXPECT_FALSE(name->isEnabled());
    EXPECT_FALSE(type->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), FromGbk("函数/功能块变量"));
}

TEST(FBDViewWidgetClosingTest, ADocumentClosedUnderTheWidgetLeavesItInert) {
    test::OffscreenApp();
    // Held by pointer so that it can be destroyed while the widget lives on. The fixture cannot do
    // this, as its document outlives its widget.
    auto doc = std::make_unique<CFBDDoc>();
    doc->GetElements().push_back(std::make_unique<CFBDVar>(50, 50));
    doc->GetUndo().TakeSnapshot();
    CFBDViewWidget widget(*doc);
    widget.resize(300, 200);
    widget.show();
    // Closing comes before the destruction, so the view can let go of the document while it still
    // exists.
    doc->OnCloseDocument();
    doc.reset();
    EXPECT_FALSE(widget.View().HasDocument());
    // The variable stood at (50, 50), so this click would have hit it.
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, {55, 50});
    widget.viewport()->repaint();
    for (int id : widget.CommandIds()) {
        // The preview is modal and would hold up the loop until someone closed it, so the print
        // commands are left out.
        if (id == fbdcmd::kPrint || id == fbdcmd::kPrintPreview) continue;
        EXPECT_FALSE(widget.IsCommandEnabled(id) && id != fbdcmd::kSelectAll) << id;
        // Run even when disabled, since a command can be called without asking first. Without a
        // document it has to return without touching one.
        widget.RunCommand(id);
    }
}

}  // namespace
