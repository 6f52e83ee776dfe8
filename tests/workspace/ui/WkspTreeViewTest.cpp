// The project pane's real tree view with real mouse events: its menus, the
// right press on the root, double-clicks and dragging among siblings.

#include "workspace/ui/WkspTreeView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "support/OffscreenApp.h"
#include "qtsupport/QtGbk.h"
#include "workspace/ProjectFixture.h"
#include "workspace/TreeMenu.h"
#include "workspace/ui/ProjectTreeModel.h"

namespace plc::test {
namespace {

// Runs the project tree view against a real document and sends it mouse events on an offscreen
// application. The document's dialogs, boxes and services are scripted by the base fixture, so a
// test queues the answers first, then clicks, and finally checks the document's tree, the model or
// the opened paths. Item handles belong to the document's tree, and the view's model translates
// them to and from indexes. Menus are observed through a hook on the view, which also has to close
// them.
class WkspTreeViewTest : public ProjectFixture {
protected:
    // The nodes are added before the view is built. Expanding comes last, because a click position
    // can be taken only for a row that is visible.
    void SetUp() override {
        OffscreenApp();
        NewProject("demo");
        for (const char* name : {"f1", "f2", "f3", "f4", "f5"}) Add(Functions(), 3, name);
        Add(Programs(), 1, "P");
        view = std::make_unique<CWkspTreeView>(&doc);
        view->resize(300, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->expandAll();
    }
    // The view holds a pointer to the document, so it is destroyed first.
    void TearDown() override { view.reset(); }

    HTREEITEM Functions() const { return doc.FindNodeByName(kNoItem, kLabelFunctions, NODE_FUNCTION_FOLDER); }
    HTREEITEM Programs() const { return doc.FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER); }
    // Adds a node the way a user would. The folder must be selected first, and the answers must be
    // queued before AddPouNode asks for them. Kind 3, a function, also asks for a definition, so
    // it needs a second answer.
    void Add(HTREEITEM folder, int kind, const char* name) {
        doc.m_pTree->SelectItem(folder);
        dialogs.insertPouAnswers.push_back(InsertPouChoice{name, false, 1});
        if (kind == 3) dialogs.definitionAnswers.push_back(std::string("FUNCTION ") + name + "\nEND_FUNCTION\n");
        doc.AddPouNode(kind);
    }
    // Looks only at direct children. kNoItem means there is no such child, which a test can use to
    // check that a node was deleted.
    HTREEITEM Named(HTREEITEM parent, const std::string& name) const {
        for (HTREEITEM c : doc.m_pTree->GetChildren(parent))
            if (doc.GetNode(c)->m_strName == name) return c;
        return kNoItem;
    }
    std::vector<std::string> Names(HTREEITEM parent) const {
        std::vector<std::string> out;
        for (HTREEITEM c : doc.m_pTree->GetChildren(parent)) out.push_back(doc.GetNode(c)->m_strName);
        return out;
    }
    // Scrolls first, since the row's rectangle depends on the scroll position. The point is valid
    // until the view scrolls again.
    QPoint At(HTREEITEM item) const {
        view->scrollTo(view->TreeModel()->IndexOf(item));
        return view->ItemRect(item).center();
    }
    // Right-presses the item; answers the menu's entries ("text" or
    // "text-" greyed, "|" separators) and closes it without a choice.
    std::vector<std::string> MenuOf(HTREEITEM item, bool* shown = nullptr) {
        std::vector<std::string> out;
        bool any = false;
        view->m_fnMenuShown = [&](QMenu& menu) {
            any = true;
            // A greyed entry gets a trailing minus: a disabled Open is listed as "打开(&O)-".
            for (QAction* a : menu.actions())
                out.push_back(a->isSeparator() ? std::string("|")
                                               : *ToGbk(a->text()) + (a->isEnabled() ? "" : "-"));
            // The hook runs before the menu starts waiting for input, so Escape is posted through
            // a zero timer and arrives once the menu's own loop is running. Without it the right
            // click would never return.
            QTimer::singleShot(0, &menu, [&menu] { QTest::keyClick(&menu, Qt::Key_Escape); });
        };
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, At(item));
        // The hook refers to this function's local variables, so it must not stay installed after
        // the return.
        view->m_fnMenuShown = {};
        if (shown) *shown = any;
        return out;
    }

    std::unique_ptr<CWkspTreeView> view;
};

TEST_F(WkspTreeViewTest, ShowsTheTreeWithImagesAndFollowsTheCaret) {
    QModelIndex root = view->TreeModel()->IndexOf(doc.m_pTree->GetRootItem());
    EXPECT_EQ(root.data().toString(), FromGbk("工程 : demo"));
    EXPECT_FALSE(root.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(CWkspTreeView::LoadImageStrip().size(), 34u);
    // Pure green is transparent.
    QImage folder = view->TreeModel()->IndexOf(Functions()).data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    // The corner pixel lies outside the folder's shape and must be fully transparent, while one
    // near the middle must stay opaque.
    EXPECT_EQ(qAlpha(folder.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(folder.pixel(8, 8)), 255);
    if (const char* out = std::getenv("PLC_SCREENSHOT_DIR")) view->grab().save(QString(out) + "/project-pane.png");
    // First from view to document: a click moves the document's selection. The step after it goes
    // the other way, where selecting in the document moves the view's current row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, At(Named(Functions(), "f2")));
    EXPECT_EQ(doc.m_pTree->GetSelectedItem(), Named(Functions(), "f2"));
    doc.m_pTree->SelectItem(Named(Functions(), "f4"));
    EXPECT_EQ(view->TreeModel()->ItemOf(view->currentIndex()), Named(Functions(), "f4"));
}

TEST_F(WkspTreeViewTest, MenusByNodeTypeAndLock) {
    using V = std::vector<std::string>;
    EXPECT_EQ(MenuOf(Functions()), (V{"新建功能(&N)...", "|", "导入功能(&I)..."}));
    EXPECT_EQ(MenuOf(Named(Functions(), "f1")),
              (V{"打开(&O)", "删除(&D)...", "|", "导出功能(&E)...", "|", "重命名(&R)..."}));
    // A program offers neither Open nor Export, unlike a function.
    EXPECT_EQ(MenuOf(Named(Programs(), "P")), (V{"删除(&D)...", "|", "重命名(&R)..."}));
    // The first child of the function block folder is the system library's node: its menu has the
    // same layout as a function's, with every entry greyed.
    HTREEITEM fbs = doc.FindNodeByName(kNoItem, kLabelFunctionBlocks, NODE_FB_FOLDER);
    EXPECT_EQ(MenuOf(doc.m_pTree->GetChildItem(fbs)),
              (V{"打开(&O)-", "删除(&D)...-", "|", "导出功能块(&E)...-", "|", "重命名(&R)...-"}));
    // Under this lock state a function can still be opened but not deleted, exported or renamed.
    // The globals node loses even Open.
    doc.m_fnLockState = [] { return TreeLockState{0, false, false, 1, false}; };
    EXPECT_EQ(MenuOf(Named(Functions(), "f1")),
              (V{"打开(&O)", "删除(&D)...-", "|", "导出功能(&E)...-", "|", "重命名(&R)...-"}));
    EXPECT_EQ(MenuOf(doc.FindNodeByName(kNoItem, kLabelGlobals, NODE_GLOBALS)), (V{"打开(&O)-"}));
    EXPECT_EQ(MenuOf(Programs()), (V{"插入(&I)...-"}));
}

TEST_F(WkspTreeViewTest, ARightPressOnTheRootSelectsItAndShowsNoMenu) {
    // Starts as true, so the first check fails if MenuOf does not write its result.
    bool shown = true;
    for (const char* label : {"工程", "工程配置", "IO配置", "资源"}) {
        HTREEITEM item = doc.FindNodeByName(kNoItem, label);
        ASSERT_NE(item, kNoItem);
        MenuOf(item, &shown);
        EXPECT_FALSE(shown) << label;
        // The press still moves the selection even though no menu follows.
        EXPECT_EQ(doc.m_pTree->GetSelectedItem(), item);
    }
}

TEST_F(WkspTreeViewTest, AMenuChoiceRunsOnTheDocument) {
    HTREEITEM f1 = Named(Functions(), "f1");
    view->m_fnMenuShown = [](QMenu& menu) {
        QTimer::singleShot(0, &menu, [&menu] {
            for (QAction* a : menu.actions())
                if (a->data().toInt() == 50019) menu.setActiveAction(a);
            QTest::keyClick(&menu, Qt::Key_Return);
        });
    };
    // The command asks for confirmation, so the answer is queued before the press that starts
    // everything.
    boxes.answers.push_back(MessageBoxAnswer::Yes);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, At(f1));
    EXPECT_EQ(Named(Functions(), "f1"), kNoItem);
    // Five functions less the deleted one; the model must agree with the document.
    EXPECT_EQ(view->TreeModel()->rowCount(view->TreeModel()->IndexOf(Functions())), 4);
}

TEST_F(WkspTreeViewTest, DoubleClicksOpenThroughTheServices) {
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, At(Named(Functions(), "f3")));
    ASSERT_EQ(services.opened.size(), 1u);
    EXPECT_EQ(services.opened[0], doc.m_strProjectDir + "f3_F.st");
    // Index 1 is the second part below the program, the one whose file name ends in _PD.st.
    HTREEITEM part = doc.m_pTree->GetChildren(Named(Programs(), "P"))[1];
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, At(part));
    EXPECT_EQ(services.opened.back(), doc.m_strProjectDir + "P_PD.st");
    // The system library does not open; the IO mapping under monitoring does nothing.
    HTREEITEM fbs = doc.FindNodeByName(kNoItem, kLabelFunctionBlocks, NODE_FB_FOLDER);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, At(doc.m_pTree->GetChildItem(fbs)));
    EXPECT_EQ(services.opened.size(), 2u);
    HTREEITEM io = doc.FindNodeByName(kNoItem, kLabelIoMapping, NODE_IO_MAPPING);
    // The lock state is replaced only now, so the double-clicks above ran without it.
    doc.m_fnLockState = [] { return TreeLockState{0, true, false, 0, false}; };
    HTREEITEM caret = doc.m_pTree->GetSelectedItem();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, At(io));
    EXPECT_EQ(services.opened.size(), 2u);
    EXPECT_NE(caret, kNoItem);
}

TEST_F(WkspTreeViewTest, DraggingReordersAmongSiblingsOnly) {
    // Plays a whole drag by hand: press on one row, two moves with the button held, release on the
    // other. The events are handled synchronously, so the result can be checked right after the
    // call.
    auto drag = [&](HTREEITEM from, HTREEITEM to) {
        QPoint a = At(from), b = At(to);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, a);
        // The first move goes 12 pixels sideways, past Qt's default start-drag distance of 10,
        // without leaving the row vertically.
        QMouseEvent move1(QEvent::MouseMove, QPointF(a + QPoint(12, 0)), view->viewport()->mapToGlobal(QPointF(a)),
                          Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &move1);
        QMouseEvent move2(QEvent::MouseMove, QPointF(b), view->viewport()->mapToGlobal(QPointF(b)), Qt::NoButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &move2);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, b);
    };
    using V = std::vector<std::string>;
    // Dragged upwards, the item lands before its target, so f3 takes the place of f1.
    drag(Named(Functions(), "f3"), Named(Functions(), "f1"));
    EXPECT_EQ(Names(Functions()), (V{"f3", "f1", "f2", "f4", "f5"}));
    EXPECT_TRUE(doc.IsModified());
    // Dragged downwards, it lands after its target, so f3 ends up behind f5.
    drag(Named(Functions(), "f3"), Named(Functions(), "f5"));
    EXPECT_EQ(Names(Functions()), (V{"f1", "f2", "f4", "f5", "f3"}));
    // Across parents, or a program: nothing.
    HTREEITEM fbs = doc.FindNodeByName(kNoItem, kLabelFunctionBlocks, NODE_FB_FOLDER);
    drag(Named(Functions(), "f1"), doc.m_pTree->GetChildItem(fbs));
    EXPECT_EQ(Names(Functions()), (V{"f1", "f2", "f4", "f5", "f3"}));
    Add(Programs(), 1, "Q");
    // The new node has to reach the model and be expanded before its row has a position to press
    // on.
    view->TreeModel()->Flush();
    view->expandAll();
    drag(Named(Programs(), "Q"), Named(Programs(), "P"));
    EXPECT_EQ(Names(Programs()), (V{"P", "Q"}));
    // The drag state has to be cleared even when the drop changed nothing.
    EXPECT_FALSE(view->m_bDragging);
}

}  // namespace
}  // namespace plc::test
