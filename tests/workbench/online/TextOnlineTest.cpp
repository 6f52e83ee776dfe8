// The structured-text view against the real runtime as a process of its
// own (port 3210, so this runs alone): the sample's Heater body opens from
// the project pane in the real text view; monitoring puts Temperature's
// value in the view's value column and follows the core's changes; stopped,
// F9 on a statement line sets the breakpoint there, and the debug run halts
// the target on it with the stop icon on that line.
#include <QApplication>
#include <QImage>
#include <QTest>

#include "editors/text/ui/ILandSTEditView.h"
#include "tools/samplewriter/SampleWriter.h"
#include "workbench/ProjectDocument.h"
#include "workbench/online/OnlineFixture.h"
#include "workbench/ui/ChildFrame.h"
#include "workspace/CompileService.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/ui/ProjectTreeModel.h"
#include "workspace/ui/WkspTreeView.h"

namespace plc::test {
namespace {

// The first line of the view's text holding text; -1 when none does.
int LineOf(CILandSTEditView& view, const std::string& text) {
    const TextLines& lines = view.GetDocument().GetLineArray();
    for (size_t n = 0; n < lines.size(); ++n)
        if (lines[n].find(text) != std::string::npos) return static_cast<int>(n);
    return -1;
}

// The value of the variable as the view last drew it on the line; empty
// when the line shows no such variable.
std::string ShownValue(const CILandSTEditView& view, int line, const std::string& name) {
    for (const CMonitorLine& values : view.GetValueLines()) {
        if (values.GetLineIndex() != line) continue;
        for (const CMonitorLine::Record& r : values.GetRecords())
            if (r.name == name) return r.value;
    }
    return "";
}

QImage Grab(CILandSTEditView& view) {
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of the value column's green in the line's row.
int GreenInValueRow(CILandSTEditView& view, int line) {
    const TextGeometry& g = view.Geometry();
    const QImage image = Grab(view);
    int count = 0;
    for (int x = g.marginWidth; x < g.ValueColumnRight(); ++x)
        for (int y = g.YOfLine(line); y < g.YOfLine(line) + g.lineHeight; ++y)
            if (y >= 0 && y < image.height() && QColor(image.pixel(x, y)) == QColor(0, 128, 0)) ++count;
    return count;
}

class TextOnlineTest : public OnlineFixture {
protected:
    // Opens the program's body by a double-click on its item in the
    // project pane; the text view of its editor window, or null.
    CILandSTEditView* OpenBodyFromThePane(const std::string& program) {
        CWkspTreeDoc& tree = *Frame().GetProjectDoc()->TreeDocument();
        const HTREEITEM item = tree.FindNodeByName(kNoItem, program, NODE_PROGRAM);
        HTREEITEM body = kNoItem;
        for (HTREEITEM part : tree.m_pTree->GetChildren(item))
            if ((tree.GetNode(part)->m_nParam1 & 0xFF) != 'V') body = part;
        if (body == kNoItem) return nullptr;
        for (HTREEITEM up = item; up != kNoItem; up = tree.m_pTree->GetParentItem(up)) tree.m_pTree->Expand(up);
        CWkspTreeView& pane = *Frame().TreeView();
        pane.TreeModel()->Flush();
        pane.scrollTo(pane.TreeModel()->IndexOf(body));
        QApplication::processEvents();
        const QRect rect = pane.ItemRect(body);
        if (rect.isEmpty() || !pane.isVisible()) {
            ADD_FAILURE() << "the body's item is not in sight: " << pane.isVisible() << " " << rect.width();
            return nullptr;
        }
        QTest::mouseDClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        CILandSTEditView* view = nullptr;
        Serve([&] {
            view = Frame().ActiveChild() ? dynamic_cast<CILandSTEditView*>(Frame().ActiveChild()->widget()) : nullptr;
            return view != nullptr;
        });
        return view;
    }
};

TEST_F(TextOnlineTest, ValuesBreakpointAndStopIconInTheHeaterView) {
    std::string error;
    const auto sample = sample::WriteSampleProject(ProjectsDir().string(), std::string(PLC_SOURCE_DIR) + "/examples",
                                                   programDir.string(), &error);
    ASSERT_TRUE(sample) << error;
    StartCore();
    ASSERT_NE(StartStudio(), nullptr);
    CMainFrame& frame = Frame();
    ASSERT_TRUE(App().OpenDocumentFile(*sample));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    CServiceContext& context = Context();

    CILandSTEditView* view = OpenBodyFromThePane("Heater");
    ASSERT_NE(view, nullptr);
    CILandSTEditDoc& doc = view->GetDocument();
    EXPECT_EQ(doc.GetOwnerName(), "Heater");
    EXPECT_EQ(doc.GetPartKind(), 2);
    frame.ActiveChild()->showMaximized();
    const int valueLine = LineOf(*view, "Tank.temperature := Temperature;");
    const int line = LineOf(*view, "Tank.cycles := Tank.cycles + 1;");
    ASSERT_GE(valueLine, 0);
    ASSERT_GE(line, 0);

    ASSERT_TRUE(Compile());
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(Download());
    ASSERT_TRUE(Dispatch(cmd::kRun));

    // Monitoring: the value column opens and the line shows Temperature's value.
    ASSERT_TRUE(Dispatch(cmd::kOnlineMonitoring));
    ASSERT_TRUE(Serve([&] { return view->IsMonitorMode(); }));
    EXPECT_EQ(view->Geometry().valueColumnWidth, TextGeometry::kValueColumnWidth);
    ASSERT_TRUE(Serve([&] { return !ShownValue(*view, valueLine, "Temperature").empty(); }))
        << GbkToUtf8Lossy(Tab(2)) << " values " << context.m_pCompileService->ValueCount();
    const std::string before = ShownValue(*view, valueLine, "Temperature");
    ASSERT_NE(before, "75.000000");
    EXPECT_GT(GreenInValueRow(*view, valueLine), 0);
    // The core's new temperature reaches the view within a few refreshes.
    ASSERT_EQ(Ctl({"set", "Temperature", "75"}), (Fields{"ok"}));
    EXPECT_TRUE(Serve([&] { return ShownValue(*view, valueLine, "Temperature") == "75.000000"; }, 5000))
        << before << " -> " << ShownValue(*view, valueLine, "Temperature");
    Shot(frame, "text-online-values.png");
    ASSERT_TRUE(Dispatch(cmd::kStopMonitoring));
    EXPECT_TRUE(Serve([&] { return !view->IsMonitorMode(); }));
    ASSERT_TRUE(Dispatch(cmd::kStop));
    ASSERT_EQ(context.m_nRunState, 0) << GbkToUtf8Lossy(Tab(2));

    // Stopped: F9 on the statement line sets the breakpoint and draws its disc.
    view->setFocus();
    view->Engine().SetCaret(line, 4);
    frame.UpdateCommands();
    QTest::keyClick(view, Qt::Key_F9);
    ASSERT_TRUE(doc.IsBreakpointLine(line)) << GbkToUtf8Lossy(Tab(2));
    const TextGeometry& g = view->Geometry();
    const QPoint disc(g.marginWidth - 2 - g.lineHeight / 2, g.YOfLine(line) + 1 + g.lineHeight / 2);
    EXPECT_EQ(QColor(Grab(*view).pixel(disc)), QColor(128, 0, 64));

    // The debug run halts the target there: the stop icon on that line.
    ASSERT_TRUE(Dispatch(cmd::kStartDebugging));
    EXPECT_TRUE(Serve([&] { return context.m_nDebugState == 2 && view->IsStopShown(); })) << GbkToUtf8Lossy(Tab(2));
    EXPECT_EQ(view->GetStopLine(), line);
    const QPoint icon(g.marginWidth - g.lineHeight + 8, g.YOfLine(line) + 3 + 8);
    EXPECT_EQ(QColor(Grab(*view).pixel(icon)), QColor(0xFF, 0xD8, 0x00));
    Shot(frame, "text-online-halted.png");

    // F9 again clears it on the target too; the debug run ends, then online.
    QTest::keyClick(view, Qt::Key_F9);
    EXPECT_FALSE(doc.IsBreakpointLine(line));
    EXPECT_TRUE(Dispatch(cmd::kStopDebugging));
    EXPECT_EQ(context.m_nDebugState, 0) << GbkToUtf8Lossy(Tab(2));
    EXPECT_FALSE(view->IsStopShown());
    EXPECT_TRUE(Dispatch(cmd::kCloseOnline));
    EXPECT_EQ(context.m_nOnline, 0);
    EndTarvo();
}

}  // namespace
}  // namespace plc::test
