/*
 * Starts the whole application on a temporary folder, opens a saved ladder file and follows the
 * insert-block command from the frame's router to its modal dialog.
 */
#include <QDialog>

#include <filesystem>
#include <fstream>

#include "LadderUiFixture.h"
#include "qtsupport/QtGbk.h"
#include "workbench/ServiceContext.h"
#include "workbench/app/StudioApp.h"

namespace plc::test {
namespace {

// Pelago itself over a program folder of the test's own: a ladder file opens
// in the ladder view, whose block command reaches the add-block dialog.
TEST(LadderAppTest, ALadderFileOpensInItsViewAndTheBlockCommandShowsTheAddBlockDialog) {
    OffscreenApp();
    TempFolder folder("plc-ladder-app");
    std::filesystem::create_directories(folder.Path() / "library");
    std::ofstream(folder.Path() / "library" / "stStdLib.lib") << "FUNCTION";
    const std::string path = (folder.Path() / "Main.lad").string();
    {
        // The document lives only in this block: it writes the file that the application then
        // loads into a document of its own.
        CLadderEditorDoc doc;
        doc.GetRungs().push_back(Coil("t001", Chain({"c001"})));
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    RecordingMessageBoxService boxes;
    StudioAppSetup setup;
    setup.programDir = folder.Path();
    // Keeps the settings inside the temporary folder, so the test does not touch those of the
    // user.
    setup.settingsFile = folder.Path() / "Pelago.ini";
    setup.boxes = &boxes;
    setup.splash = false;  // its filter would take the first click
    CStudioApp app(setup);
    ASSERT_TRUE(app.InitInstance(""));
    ASSERT_TRUE(app.OpenDocumentFile(path));
    QApplication::processEvents();
    QMdiSubWindow* window = app.MainFrame()->MdiArea()->activeSubWindow();
    ASSERT_NE(window, nullptr);
    auto* view = dynamic_cast<CLadderEditorViewWidget*>(window->widget());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Document().GetRungs().size(), 1u);
    // The ladder model's boxes are the frame's.
    LadderMessage("probe", LadderIcon::None, "title");
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "probe");

    QApplication::processEvents();
    // Grabbing forces a paint, which lays the rung out before the click needs its cells.
    view->viewport()->grab();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ToViewport({250, 60}));
    ASSERT_EQ(view->Document().GetSelected(), view->Document().GetRungs()[0].get());
    std::string title;
    // Must be set up before Dispatch, which does not return until the modal dialog is closed.
    WhenModal([&](QWidget* dialog) {
        title = ToGbk(dialog->windowTitle()).value_or("?");
        if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
    });
    ASSERT_TRUE(app.MainFrame()->Router().Query(32780).enabled);
    app.MainFrame()->Router().Dispatch(32780);
    EXPECT_EQ(title, "添加功能块/功能");
    EXPECT_EQ(view->Document().GetRungs()[0]->m_pA->GetName(), "c001");  // cancelled: no block
    app.ExitInstance();
    ++ModalGeneration();
    // On exit the application must take its message service out of the ladder model again.
    EXPECT_EQ(GetLadderMessages(), nullptr);
}

}  // namespace
}  // namespace plc::test
