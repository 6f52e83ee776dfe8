#pragma once
// The workbench's frame on the offscreen platform with a ladder document in
// an editor window, its boxes recorded, and helpers for modal dialogs and
// pixels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "editors/ladder/LadderFixture.h"
#include "editors/ladder/LadderViewFixture.h"
#include "editors/ladder/ui/LadderEditorViewWidget.h"
#include "support/OffscreenApp.h"
#include "support/RecordingMessageBoxService.h"
#include "support/TempFolder.h"
#include "workbench/ProjectDocument.h"
#include "workbench/StudioSettings.h"
#include "workbench/ui/ChildFrame.h"
#include "workbench/ui/MainFrame.h"

namespace plc::test {

class LadderFakeProject : public IProjectDocument {
public:
    bool CheckSystemLibrary() override { return true; }
    bool IsProjectOpen() const override { return true; }
    bool NewProject() override { return true; }
    bool OpenProject(const std::string&) override { return true; }
    bool SaveProject() override { return true; }
    void CloseProject() override {}
    std::string GetProjectName() const override { return "Sample"; }
    bool OnProjectCommand(int) override { return true; }
};

// Runs action on the next modal dialog (or popup menu) that shows, from the
// event loop; gives up after a few seconds.
// The tests' generation: a waiting action of an earlier test never runs.
inline int& ModalGeneration() {
    static int generation = 0;
    return generation;
}

// With a name, only a dialog of that object name counts.
inline void WhenModal(std::function<void(QWidget*)> action, const QString& name = {}) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    const int generation = ModalGeneration();
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action, name, generation] {
        if (generation != ModalGeneration()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        QWidget* w = QApplication::activePopupWidget();
        if (!w) w = QApplication::activeModalWidget();
        if (w && !name.isEmpty() && w->objectName() != name) w = nullptr;
        if (w || ++*tries > 300) {
            timer->stop();
            timer->deleteLater();
            if (w) action(w);
        }
    });
    timer->start(10);
}

// A test that fails to answer a dialog must not hang: every modal dialog
// still open after ms is rejected.
inline std::unique_ptr<QTimer> RejectModalsAfter(int ms) {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [] {
        while (QWidget* w = QApplication::activeModalWidget()) {
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            else w->close();
            QApplication::processEvents();
            if (QApplication::activeModalWidget() == w) break;
        }
    });
    timer->start(ms);
    return timer;
}

inline bool IsWhite(QRgb p) { return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240; }

class LadderUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        OffscreenApp();
        MainFrameSeams seams;
        seams.projectDocument = &project;
        seams.boxes = &boxes;
        seams.settings = &settings;
        seams.programDir = folder.Path();
        frame = std::make_unique<CMainFrame>(std::move(seams));
        ASSERT_TRUE(frame->Create());
        frame->SetEditorViewMaker(static_cast<int>(EditorViewKind::kLadder), &CLadderEditorViewWidget::Make);
        frame->resize(1200, 900);
        frame->show();
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetNodeInfo(6, 12);
        doc.SetTitle("main.lad");
        SetLadderMessages(&ladderBoxes);
    }
    void TearDown() override {
        ++ModalGeneration();
        SetLadderMessages(nullptr);
        if (child) delete child.data();
        frame.reset();
    }
    // Opens the document's window once its rungs are in place.
    void Open() {
        doc.TakeSnapshot();
        child = frame->OpenEditorWindow(doc, static_cast<int>(EditorViewKind::kLadder));
        ASSERT_NE(child, nullptr);
        view = dynamic_cast<CLadderEditorViewWidget*>(child->widget());
        ASSERT_NE(view, nullptr);
        child->showMaximized();
        frame->MdiArea()->setActiveSubWindow(child);
        QApplication::processEvents();
        view->View().SetDialogs(&dialogs);
    }
    void Add(NodePtr rung) { doc.GetRungs().push_back(std::move(rung)); }
    QPoint CellCentre(int column, int row) const {
        return view->ToViewport({column * 100 + 50, row * 40 + 20});
    }
    void Click(int column, int row, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(view->viewport(), button, {}, CellCentre(column, row));
    }
    QImage Shot() {
        QApplication::processEvents();
        return view->viewport()->grab().toImage();
    }
    // The pixels of the drawing's row y, x from..to, that are not white.
    int Marked(const QImage& image, int y, int from, int to) {
        int n = 0;
        for (int x = from; x <= to; ++x) {
            QPoint p = view->ToViewport({x, y});
            if (!IsWhite(image.pixel(p))) ++n;
        }
        return n;
    }
    QRgb PixelAt(const QImage& image, int x, int y) { return image.pixel(view->ToViewport({x, y})); }

    TempFolder folder{"plc-ladder-ui"};
    CStudioSettings settings{folder.Path() / "Pelago.ini"};
    RecordingMessageBoxService boxes;
    CLadderMessageBoxes ladderBoxes{boxes};
    LadderFakeProject project;
    FakeLadderServices services;
    std::unique_ptr<CMainFrame> frame;
    CLadderEditorDoc doc;
    QPointer<CChildFrame> child;
    CLadderEditorViewWidget* view = nullptr;
    FakeLadderDialogs dialogs;
};

}  // namespace plc::test
