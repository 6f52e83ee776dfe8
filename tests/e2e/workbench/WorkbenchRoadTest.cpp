// The workbench end to end, as a user works: Pelago's real frame and widgets
// in this process, the sample project written by the sample writer, the
// simulated core and the runtime as processes of a program folder of the
// test's own (going online, Pelago starts Tarvo from it itself). The road:
// open the sample through the open command, ..., close the project. Each step
// checks what the user sees; its timestamps are printed for the benchmarks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <list>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <QComboBox>
#include <QRadioButton>

#include "editors/fbd/FBDVar.h"
#include "editors/fbd/ui/FBDViewWidget.h"
#include "editors/ladder/LadderEditorDoc.h"
#include "editors/ladder/ui/LadderEditorViewWidget.h"
#include "editors/text/ui/ILandSTEditView.h"
#include "runtime/app/TarvoFixture.h"
#include "support/RecordingPainter.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QScrollBar>
#include <QSettings>
#include "support/OffscreenApp.h"
#include "tools/samplewriter/SampleWriter.h"
#include "workbench/ProjectDocument.h"
#include "workbench/RecentFileList.h"
#include "workbench/StudioSettings.h"
#include "workbench/app/StudioApp.h"
#include "workbench/commands/CommandIds.h"
#include "workbench/OnlineCommands.h"
#include "workbench/ui/SplashWnd.h"
#include "workbench/ServiceContext.h"
#include "workspace/CompileService.h"
#include "workbench/ui/ValueBar.h"
#include "WorkbenchDriver.h"

namespace plc::test {
namespace {

constexpr uint16_t kPelagoRuntimePort = 3210;

// The programs' bodies in the project pane: a program's second part.
const std::vector<std::string> kHeaterBody = {"工程 : Sample", "程序", "Heater", "Heater"};
const std::vector<std::string> kAlarmBody = {"工程 : Sample", "程序", "Alarm", "Alarm"};
const std::vector<std::string> kPumpBody = {"工程 : Sample", "程序", "Pump", "Pump"};
constexpr int kBodyPart = 1;

// What the road's edits add to each body's text.
constexpr char kHeaterStatement[] = "Tank.alarm := Tank.alarm OR average > 95.0;";
constexpr char kAlarmAssignment[] = "VAR_6 := VAR_5;";
constexpr char kPumpRung[] = "PumpOn := StartButton AND DoorClosed AND Running;";

// The project pane of the sample: its folders, programs with their two
// parts each, and tasks with their programs.
const std::vector<std::string> kSampleTree = {
    "工程 : Sample", "  数据类型", "    History", "    TankState", "  程序", "    Alarm", "      Alarm", "      Alarm",
    "    Blink", "      Blink", "      Blink", "    Heater", "      Heater", "      Heater", "    Pump", "      Pump",
    "      Pump", "  功能块", "    Debounce", "    系统库", "  功能", "    Clamp", "  工程配置", "    IO配置",
    "      映射IO标签", "    资源", "      任务", "        Control", "          Alarm", "          Heater",
    "          Pump", "        Lamp", "          Blink", "      全局变量"};

// The temporary folders of the runs, checked once every test is done (a
// folder goes with its test's fixture, after its last check).
class LeftoverFolders : public ::testing::Environment {
public:
    static void Watch(const fs::path& folder) { Folders().push_back(folder); }
    void TearDown() override {
        for (const fs::path& folder : Folders()) EXPECT_FALSE(fs::exists(folder)) << folder << " is left";
    }

private:
    static std::vector<fs::path>& Folders() {
        static std::vector<fs::path> folders;
        return folders;
    }
};
[[maybe_unused]] const ::testing::Environment* const kLeftoverFolders =
    ::testing::AddGlobalTestEnvironment(new LeftoverFolders);

class WorkbenchRoadTest : public TarvoFixture {
protected:
    // The fixed runtime port is the machine's: held for the whole road.
    RuntimePortLock m_portLock;

    void SetUp() override {
        TarvoFixture::SetUp();
        OffscreenApp();
        // Qt keeps its own settings (the file dialog's) below the config
        // folder it saw first; this run's folder, so none is written into
        // the folder of a road that has ended.
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QString::fromStdString((scope.Root() / "config").string()));
        fs::create_directories(programDir / "library");
        fs::copy_file(fs::path(PLC_SOURCE_DIR) / "resources" / "library" / "stStdLib.lib",
                      programDir / "library" / "stStdLib.lib");
        std::string error;
        std::optional<std::string> project = sample::WriteSampleProject(
            (scope.Root() / "projects").string(), std::string(PLC_SOURCE_DIR) + "/examples", programDir.string(),
            &error);
        ASSERT_TRUE(project) << error;
        projectFile = *project;
        projectDir = fs::path(projectFile).parent_path();
        // The open command starts in the folder of the last project.
        CStudioSettings settings(settingsFile);
        ASSERT_TRUE(settings.Write(kSysConfigKey, "PrevProjectPath", projectDir.string() + "/"));
        StartCore();
    }

    void TearDown() override {
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        // Pelago's window is gone with it.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_EQ(dynamic_cast<CMainFrame*>(window), nullptr) << "Pelago's main window is left";
        // A runtime Pelago started and left serving is closed and counts as a fault.
        if (!State().empty()) {
            ADD_FAILURE() << "a runtime was left serving";
            Remote({kRemoteCloseRequest, "123456"});
            WaitUntil([this] { return State().empty(); }, 20000);
        }
        const pid_t core = this->core.Pid();
        TarvoFixture::TearDown();
        // Nothing the road started runs on: no runtime from the program
        // folder, no simulated core; the folder itself goes with the scope.
        EXPECT_EQ(ProcessesFrom(scope.Root()), std::vector<pid_t>{});
        if (m_tarvoPid > 0) {
            EXPECT_NE(::kill(m_tarvoPid, 0), 0) << "Tarvo " << m_tarvoPid << " is left";
        }
        if (core > 0) {
            EXPECT_NE(::kill(core, 0), 0) << "simcore " << core << " is left";
        }
        LeftoverFolders::Watch(scope.Root());
    }

    // The processes whose program lies below folder.
    static std::vector<pid_t> ProcessesFrom(const fs::path& folder) {
        std::vector<pid_t> found;
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
            if (!ec && exe.string().starts_with(folder.string() + "/")) found.push_back(std::stoi(name));
        }
        return found;
    }

    // Pelago's start-up in this process, over the test's program folder,
    // settings file and recorded boxes.
    void StartPelago() {
        StudioAppSetup setup;
        setup.programDir = programDir;
        setup.settingsFile = settingsFile;
        setup.boxes = &boxes;
        app = std::make_unique<CStudioApp>(setup);
        ASSERT_TRUE(app->InitInstance(""));
        ASSERT_NE(app->MainFrame(), nullptr);
        driver = std::make_unique<WorkbenchDriver>(*app->MainFrame());
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return app->MainFrame()->isVisible(); }));
        // The splash takes the first key or click; the user waits for it to go.
        ASSERT_TRUE(WorkbenchDriver::WaitFor([] { return CSplashWnd::Current() == nullptr; }));
        // The window has the keyboard, so its keys reach their commands.
        app->MainFrame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->MainFrame()));
    }

    // The boxes recorded since the last call, as "title|text".
    std::vector<std::string> NewBoxes() {
        std::vector<std::string> texts;
        for (size_t i = m_seenBoxes; i < boxes.asked.size(); ++i)
            texts.push_back(boxes.asked[i].title + "|" + boxes.asked[i].text);
        m_seenBoxes = boxes.asked.size();
        return texts;
    }

    static void Timestamp(const char* what, double ms) { std::printf("[timestamp] %s: %.1f ms\n", what, ms); }

    // 1. The sample through the open command: its toolbar button, the file
    // chosen in the file dialog (which starts in the sample's folder) by
    // typing its name; the project pane shows its folders, programs and tasks.
    void OpenSample() {
        SCOPED_TRACE("open");
        std::chrono::steady_clock::time_point answered{};
        driver->AnswerFileDialog(QStringLiteral("Sample.qvp"), &answered);
        ASSERT_TRUE(driver->ClickButton(cmd::kOpenProject));
        EXPECT_TRUE(WorkbenchDriver::WaitFor([&] { return driver->ProjectTree() == kSampleTree; }))
            << ::testing::PrintToString(driver->ProjectTree()) << ::testing::PrintToString(NewBoxes());
        Stopwatch open;
        open.StartAt(answered);
        Timestamp("opening the sample project up to the shown window", open.Ms());
        ASSERT_TRUE(app->MainFrame()->GetProjectDoc()->IsProjectOpen());
        EXPECT_TRUE(NewBoxes().empty());
        EXPECT_TRUE(app->MainFrame()->ProjectMenuShown());
        ASSERT_FALSE(app->RecentFiles().Entries().empty());
        EXPECT_EQ(app->RecentFiles().Entries().front(), projectFile);
    }

    // The body of a program opened from the project pane into its view.
    template <class View>
    View* OpenBody(const std::vector<std::string>& path) {
        View* view = driver->OpenFromTree<View>(path, kBodyPart);
        if (!view) ADD_FAILURE() << "no editor window for " << path.back();
        return view;
    }

    // 2. Each body edited through its own view as the user does it.
    void EditBodies() {
        SCOPED_TRACE("edit");
        ASSERT_NO_FATAL_FAILURE(EditHeater());
        ASSERT_NO_FATAL_FAILURE(EditAlarm());
        ASSERT_NO_FATAL_FAILURE(EditPump());
    }

    // Heater: a click below the text puts the caret at the end of its last
    // line, and a new line with a statement is typed there.
    void EditHeater() {
        auto* view = OpenBody<CILandSTEditView>(kHeaterBody);
        ASSERT_NE(view, nullptr);
        CILandSTEditDoc& doc = view->GetDocument();
        ASSERT_EQ(doc.GetPartKind(), pkTextBody);
        const std::string before = doc.GetSourceText();
        const QRect area = view->viewport()->rect();
        WorkbenchDriver::ClickAt(view, area.bottomRight() - QPoint(20, 20));
        WorkbenchDriver::Type(view, QChar(u'\n') + QString::fromLatin1(kHeaterStatement));
        EXPECT_EQ(doc.GetSourceText(), before + kHeaterStatement + "\n") << doc.GetSourceText();
        EXPECT_TRUE(doc.IsModified());
    }

    // Alarm: two variable boxes inserted at points clicked on empty canvas,
    // then in connect mode the first's right side, a corner and the
    // second's left side.
    void EditAlarm() {
        auto* view = OpenBody<CFBDViewWidget>(kAlarmBody);
        ASSERT_NE(view, nullptr);
        CFBDDoc& doc = view->View().GetDocument();
        ASSERT_EQ(doc.GetPartKind(), pkFbdBody);
        const size_t elements = doc.GetElements().size();
        for (const FBDPoint at : {FBDPoint{120, 260}, FBDPoint{320, 330}}) {
            ASSERT_EQ(view->View().HitTestObject(at), nullptr);
            ClickCanvas(*view, at);
            ASSERT_TRUE(view->View().IsInsertionPointShown());
            ASSERT_TRUE(driver->ClickButton(cmd::kInsertVariable));
        }
        ASSERT_EQ(doc.GetElements().size(), elements + 2);
        auto* source = dynamic_cast<CFBDVar*>(doc.GetElements()[elements].get());
        auto* sink = dynamic_cast<CFBDVar*>(doc.GetElements()[elements + 1].get());
        ASSERT_TRUE(source && sink);
        ASSERT_EQ(source->GetName(), "VAR_5");
        ASSERT_EQ(sink->GetName(), "VAR_6");

        ASSERT_TRUE(driver->ClickButton(cmd::kInsertConnection));
        ASSERT_TRUE(view->View().IsConnectMode());
        const FBDRect from = source->GetBoundRect();
        const FBDRect to = sink->GetBoundRect();
        ClickCanvas(*view, {from.right - 3, (from.top + from.bottom) / 2});
        ClickCanvas(*view, {(from.right + to.left) / 2, (from.bottom + to.top) / 2});
        ClickCanvas(*view, {to.left + 3, (to.top + to.bottom) / 2});
        EXPECT_FALSE(view->View().GetConnection().inProgress);
        ASSERT_TRUE(driver->ClickButton(cmd::kInsertConnection));  // connect mode off again
        EXPECT_FALSE(view->View().IsConnectMode());
        EXPECT_NE(doc.GetSourceText().find(kAlarmAssignment), std::string::npos) << doc.GetSourceText();
        EXPECT_TRUE(doc.IsModified());
    }

    // Pump: DoorClosed's contact clicked, a contact added to its right with
    // the toolbar command, then double-clicked and named after the global
    // Running (TRUE, so the pump still follows its button).
    void EditPump() {
        auto* view = OpenBody<CLadderEditorViewWidget>(kPumpBody);
        ASSERT_NE(view, nullptr);
        CLadderEditorDoc& doc = view->Document();
        ASSERT_EQ(doc.GetPartKind(), pkLadderBody);
        ASSERT_TRUE(ClickLadderElement(*view, "DoorClosed"));
        ASSERT_TRUE(driver->ClickButton(kLadderAddRightContact));
        CLadderNode* added = doc.GetSelected();
        ASSERT_NE(added, nullptr);
        const std::string name = added->GetName();
        driver->WhenModal([](QWidget* modal) {
            if (modal->objectName() != QStringLiteral("131")) return false;
            auto* global = modal->findChild<QRadioButton*>(QStringLiteral("1006"));
            auto* variable = modal->findChild<QComboBox*>(QStringLiteral("1005"));
            auto* ok = modal->findChild<QAbstractButton*>(QStringLiteral("1"));
            if (!global || !variable || !variable->lineEdit() || !ok) return false;
            QTest::mouseClick(global, Qt::LeftButton);
            variable->lineEdit()->selectAll();
            QTest::keyClicks(variable->lineEdit(), QStringLiteral("Running"));
            QTest::mouseClick(ok, Qt::LeftButton);
            return true;
        });
        ASSERT_TRUE(ClickLadderElement(*view, name));
        WorkbenchDriver::DoubleClickAt(view, LadderCellCentre(*view, added));
        ASSERT_TRUE(WorkbenchDriver::WaitFor([&] { return added->GetName() == "Running"; }, 10000))
            << added->GetName();
        EXPECT_NE(doc.GetSourceText().find(kPumpRung), std::string::npos) << doc.GetSourceText();
        EXPECT_TRUE(doc.IsModified());
    }

    static constexpr int kLadderAddRightContact = 32731;

    // A click at a logical point of the FBD canvas.
    static void ClickCanvas(CFBDViewWidget& view, FBDPoint at) {
        const FBDPoint scroll = view.GetScrollPosition();
        WorkbenchDriver::ClickAt(&view, {at.x - scroll.x, at.y - scroll.y});
    }

    // The centre of the first grid cell that shows node, in the view's
    // visible area; the origin when no cell does.
    static QPoint LadderCellCentre(CLadderEditorViewWidget& view, const CLadderNode* node) {
        const CLadderGrid& grid = view.Document().GetGrid();
        for (int row = 0; row < CLadderGrid::kRows; ++row)
            for (int column = 0; column < CLadderGrid::kColumns; ++column)
                if (grid.Get(column, row) == node) return view.ToViewport({column * 100 + 50, row * 40 + 20});
        return {};
    }

    // The element named name as the view shows it (once drawn); null when
    // no cell shows one.
    static CLadderNode* ShownLadderElement(CLadderEditorViewWidget& view, const std::string& name) {
        CLadderNode* found = nullptr;
        WorkbenchDriver::WaitFor([&] {
            const CLadderGrid& grid = view.Document().GetGrid();
            for (int row = 0; row < CLadderGrid::kRows && !found; ++row)
                for (int column = 0; column < CLadderGrid::kColumns && !found; ++column)
                    if (CLadderNode* node = grid.Get(column, row); node && node->GetName() == name) found = node;
            return found != nullptr;
        }, 5000);
        return found;
    }

    // Clicks the element named name; whether it is then the selection.
    static bool ClickLadderElement(CLadderEditorViewWidget& view, const std::string& name) {
        CLadderNode* node = ShownLadderElement(view, name);
        if (!node) return false;
        WorkbenchDriver::ClickAt(&view, LadderCellCentre(view, node));
        return view.Document().GetSelected() == node;
    }

    // The project folder's files that the three edited bodies are saved in,
    // the ladder body's structured-text side file among them.
    static constexpr const char* kBodyFiles[] = {"Heater_PD.st", "Alarm_PD.fbd", "Pump_PD.lad", "Pump_PD.ST"};

    std::map<std::string, std::string> SavedBodyFiles() {
        std::map<std::string, std::string> bytes;
        for (const char* file : kBodyFiles) {
            std::ifstream in(projectDir / file, std::ios::binary);
            bytes[file] = in ? std::string(std::istreambuf_iterator<char>(in), {}) : "missing";
        }
        return bytes;
    }

    // The open document of a body file; null when it is not open.
    CPouDoc* OpenDocument(const char* file) { return app->Documents().FindOpen((projectDir / file).string()); }

    // 7. Save, once offline: the documents through the file menu's save-all
    // item, the project with its key. The bodies' files then hold the edits
    // and the ladder body's side file its structured text without position
    // markers, the same text the compiler gets from the body with them.
    void SaveProject() {
        SCOPED_TRACE("save");
        ASSERT_TRUE(driver->ChooseFromMenu(cmd::kSaveAllDocuments));
        driver->Key(Qt::Key_P, Qt::ControlModifier);
        for (const auto& document : app->Documents().Documents())
            EXPECT_FALSE(document->IsModified()) << document->GetPathName();
        m_savedBodies = SavedBodyFiles();
        EXPECT_NE(m_savedBodies["Heater_PD.st"].find(kHeaterStatement), std::string::npos);
        EXPECT_NE(m_savedBodies["Pump_PD.ST"].find(kPumpRung), std::string::npos);
        for (const char* file : {"Heater_PD.st", "Alarm_PD.fbd", "Pump_PD.lad"}) {
            CPouDoc* doc = OpenDocument(file);
            ASSERT_NE(doc, nullptr) << file;
            m_savedTexts[file] = doc->GetSourceText();
        }
        CPouDoc* pump = OpenDocument("Pump_PD.lad");
        const std::string marked = pump->GetDebugSourceText();
        EXPECT_NE(marked.find("@EBP,"), std::string::npos) << marked;
        EXPECT_EQ(m_savedBodies["Pump_PD.ST"], sample::StripPositionMarkers(marked));
        EXPECT_EQ(m_savedBodies["Pump_PD.ST"], m_savedTexts["Pump_PD.lad"]);
        EXPECT_NE(m_savedTexts["Alarm_PD.fbd"].find(kAlarmAssignment), std::string::npos);
    }

    // 7. After the reopen: each body opens from the project pane with the
    // saved bytes and text and one snapshot; a new edit in its view (one
    // snapshot each: a line break typed, a variable box and its net
    // deleted, a contact deleted) changes the text, Ctrl+Z gives the saved
    // text back.
    void EditAndUndoReopenedBodies() {
        SCOPED_TRACE("reopened");
        ASSERT_EQ(SavedBodyFiles(), m_savedBodies);
        {
            auto* view = OpenBody<CILandSTEditView>(kHeaterBody);
            ASSERT_NE(view, nullptr);
            ASSERT_NO_FATAL_FAILURE(CheckReopened(view->GetDocument(), "Heater_PD.st"));
            WorkbenchDriver::ClickAt(view, view->viewport()->rect().bottomRight() - QPoint(20, 20));
            QTest::keyClick(view, Qt::Key_Return);
            ASSERT_NO_FATAL_FAILURE(UndoRestores(view->GetDocument(), "Heater_PD.st"));
        }
        {
            auto* view = OpenBody<CFBDViewWidget>(kAlarmBody);
            ASSERT_NE(view, nullptr);
            CFBDDoc& doc = view->View().GetDocument();
            ASSERT_NO_FATAL_FAILURE(CheckReopened(doc, "Alarm_PD.fbd"));
            CFBDObject* source = nullptr;
            for (const auto& element : doc.GetElements())
                if (auto* var = dynamic_cast<CFBDVar*>(element.get()); var && var->GetName() == "VAR_5") source = var;
            ASSERT_NE(source, nullptr);
            // Its place is known once the view has drawn it.
            ASSERT_TRUE(WorkbenchDriver::WaitFor([&] {
                const FBDRect b = source->GetBoundRect();
                return b.right > b.left && view->View().HitTestObject({(b.left + b.right) / 2, (b.top + b.bottom) / 2}) == source;
            }, 5000));
            const FBDRect box = source->GetBoundRect();
            ClickCanvas(*view, {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
            // Its net goes with it: the view asks first.
            boxes.answers.push_back(MessageBoxAnswer::Yes);
            QTest::keyClick(view, Qt::Key_Delete);
            EXPECT_EQ(NewBoxes().size(), 1u);
            ASSERT_NO_FATAL_FAILURE(UndoRestores(doc, "Alarm_PD.fbd"));
        }
        {
            auto* view = OpenBody<CLadderEditorViewWidget>(kPumpBody);
            ASSERT_NE(view, nullptr);
            ASSERT_NO_FATAL_FAILURE(CheckReopened(view->Document(), "Pump_PD.lad"));
            ASSERT_TRUE(ClickLadderElement(*view, "Running"));
            QTest::keyClick(view, Qt::Key_Delete);
            ASSERT_NO_FATAL_FAILURE(UndoRestores(view->Document(), "Pump_PD.lad"));
        }
        EXPECT_EQ(SavedBodyFiles(), m_savedBodies);
    }

    void CheckReopened(CPouDoc& doc, const char* file) {
        SCOPED_TRACE(file);
        EXPECT_EQ(doc.GetSourceText(), m_savedTexts[file]);
        EXPECT_FALSE(doc.IsModified());
        ASSERT_NE(UndoOf(doc), nullptr);
        EXPECT_EQ(UndoOf(doc)->GetUndoCount(), 1u);
    }

    // The edit just made is undone with Ctrl+Z in the view that has the
    // keyboard.
    void UndoRestores(CPouDoc& doc, const char* file) {
        SCOPED_TRACE(file);
        EXPECT_NE(doc.GetSourceText(), m_savedTexts[file]);
        EXPECT_EQ(UndoOf(doc)->GetUndoCount(), 2u);
        driver->Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(doc.GetSourceText(), m_savedTexts[file]);
        EXPECT_EQ(UndoOf(doc)->GetUndoCount(), 1u);
    }

    // Undo leaves each document marked as changed, so closing the project
    // asks for each of the three; No keeps the files as they were saved.
    void CloseWithoutSavingTheUndoneEdits() {
        SCOPED_TRACE("close unsaved");
        boxes.answers.insert(boxes.answers.end(), 3, MessageBoxAnswer::No);
        ASSERT_NO_FATAL_FAILURE(CloseProject());
        EXPECT_EQ(NewBoxes().size(), 3u);
        EXPECT_EQ(SavedBodyFiles(), m_savedBodies);
    }

    static CSnapshotUndo* UndoOf(CPouDoc& doc) {
        if (auto* text = dynamic_cast<CILandSTEditDoc*>(&doc)) return &text->GetUndo();
        if (auto* fbd = dynamic_cast<CFBDDoc*>(&doc)) return &fbd->GetUndo();
        if (auto* ladder = dynamic_cast<CLadderEditorDoc*>(&doc)) return &ladder->GetUndo();
        return nullptr;
    }

    std::map<std::string, std::string> m_savedBodies;
    std::map<std::string, std::string> m_savedTexts;

    // The refusal: a statement with an error typed into Heater fails the
    // compile; the message window turns to its error tab, which names the
    // program and the line as the editor counts it, and Bin stays empty.
    void CompileWithAnError() {
        SCOPED_TRACE("compile error");
        auto* view = OpenBody<CILandSTEditView>(kHeaterBody);
        ASSERT_NE(view, nullptr);
        CILandSTEditDoc& doc = view->GetDocument();
        WorkbenchDriver::ClickAt(view, view->viewport()->rect().bottomRight() - QPoint(20, 20));
        WorkbenchDriver::Type(view, QStringLiteral("\npercent := ;"));
        const int line = doc.GetLineCount();  // the typed line, counted from 1
        driver->Key(Qt::Key_F7);
        const COutputModel& output = app->MainFrame()->OutputBar()->Model();
        ASSERT_TRUE(WorkbenchDriver::WaitFor([&] { return output.Text(0).find("编译失败！") != std::string::npos; }, 60000))
            << output.Text(0);
        EXPECT_EQ(app->MainFrame()->OutputBar()->TabStrip()->currentIndex(), 3);
        const std::string errors = driver->Tab(3);
        EXPECT_NE(errors.find("程序 Heater"), std::string::npos) << errors;
        EXPECT_NE(errors.find("(第 " + std::to_string(line) + " 行)"), std::string::npos) << errors;
        EXPECT_FALSE(ObjectFileBelow(projectDir / "Bin")) << "a failed compile left object files";
    }

    // Online after the failed compile: the download finds no object file to
    // send, none reaches the runtime, and the project cannot be run.
    void DownloadFindsNothing() {
        SCOPED_TRACE("download refused");
        ASSERT_TRUE(driver->ClickButton(cmd::kDownload));
        ASSERT_TRUE(WorkbenchDriver::WaitFor(
            [this] { return driver->Tab(2).find("下载失败！请确认工程已编译！") != std::string::npos; }, 60000))
            << driver->Tab(2);
        EXPECT_EQ(driver->Tab(2).find("下载成功！"), std::string::npos) << driver->Tab(2);
        EXPECT_FALSE(ObjectFileBelow(programDir / "Project")) << "an object file reached the runtime";
        EXPECT_FALSE(driver->Enabled(cmd::kRun));
        EXPECT_TRUE(NewBoxes().empty());
    }

    static bool ObjectFileBelow(const fs::path& folder) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ".o") return true;
        return false;
    }

    // 3. Compile all with its key: the compile tab ends with the success
    // line and Bin holds an object file for every program and library POU.
    void CompileAll() {
        SCOPED_TRACE("compile");
        Stopwatch compile;
        ASSERT_TRUE(driver->Enabled(cmd::kCompile));
        driver->Key(Qt::Key_F7);
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Tab(0).ends_with("编译成功！\n") || driver->Tab(0).ends_with("编译失败！\n"); }, 60000));
        ASSERT_TRUE(driver->Tab(0).ends_with("编译成功！\n"))
            << "shown [" << driver->Tab(0) << "] errors [" << driver->Tab(3) << "] "
            << ::testing::PrintToString(NewBoxes());
        m_compileMs = compile.Ms();
        for (const char* object : {"Heater.code.o", "Blink.code.o", "Alarm.code.o", "Pump.code.o", "Clamp.code.o",
                                   "Debounce.code.o", "globalVarNode.o", "config.o"})
            EXPECT_TRUE(fs::is_regular_file(projectDir / "Bin" / object)) << object;
    }

    // 4. Online: Pelago starts Tarvo from its program folder, which has no
    // project yet (the box says so); download and run report on the
    // information tab.
    void GoOnlineDownloadRun() {
        ASSERT_NO_FATAL_FAILURE(GoOnline());
        ASSERT_NO_FATAL_FAILURE(DownloadAndRun());
    }

    void GoOnline() {
        SCOPED_TRACE("online");
        // The runtime target is this machine: its name typed into the target dialog.
        driver->WhenModal([](QWidget* modal) {
            auto* name = modal->findChild<QLineEdit*>(QStringLiteral("1015"));
            if (!name || !name->isVisible()) return false;
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("localhost"));
            QTest::keyClick(name, Qt::Key_Return);
            return true;
        });
        ASSERT_TRUE(driver->ChooseFromMenu(cmd::kSetRuntimeTarget));
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] {
            return CStudioSettings(settingsFile).Read(kSysConfigKey, "TargetNodeName", 256) == "localhost";
        }));
        // Another program folder's runtime may hold the port for a while.
        ASSERT_TRUE(WaitUntil([] { return !IsListening(kPelagoRuntimePort); }, 120000)) << "port 3210 is taken";
        ASSERT_TRUE(driver->ClickButton(cmd::kStartOnline));
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return !State().empty(); }, 30000)) << "no runtime serves: " << driver->Tab(2) << ::testing::PrintToString(NewBoxes());
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return NewBoxes() == std::vector<std::string>{
                                                                 "提示|工程没有下载，请下载工程！"} || !boxes.asked.empty(); }));
        ASSERT_FALSE(boxes.asked.empty());
        EXPECT_EQ(boxes.asked.back().text, "工程没有下载，请下载工程！");
        m_seenBoxes = boxes.asked.size();
    }

    void DownloadAndRun() {
        SCOPED_TRACE("download");
        Stopwatch download;
        ASSERT_TRUE(driver->ClickButton(cmd::kDownload));
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Tab(2).find("下载成功！") != std::string::npos; },
                                             60000))
            << driver->Tab(2) << ::testing::PrintToString(NewBoxes());
        Timestamp("compile-all plus download", m_compileMs + download.Ms());

        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Enabled(cmd::kRun); }));
        driver->Key(Qt::Key_G, Qt::ControlModifier);  // ZelvaneVM 运行
        ASSERT_TRUE(WorkbenchDriver::WaitFor(
            [this] { return driver->Tab(2).find("开始在线运行成功！") != std::string::npos; }))
            << driver->Tab(2);
        EXPECT_EQ(StateOf("running"), "1") << ::testing::PrintToString(State());
        EXPECT_TRUE(NewBoxes().empty());
    }

    // The program's answer reaches the core: the heater's power for the
    // core's temperature, the pump's motor for its button and door.
    void CoreFollowsTheProgram() {
        SCOPED_TRACE("core");
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return CoreValue("HeaterPower") == "100"; }, 10000))
            << CoreValue("HeaterPower");
        ASSERT_EQ(Ctl({"set", "Temperature", "75"}).at(0), "ok");
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return CoreValue("HeaterPower") == "0"; }, 10000))
            << CoreValue("HeaterPower");
        EXPECT_EQ(CoreValue("PumpOn"), "FALSE");
        ASSERT_EQ(Ctl({"set", "StartButton", "TRUE"}).at(0), "ok");
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return CoreValue("PumpOn") == "TRUE"; }, 10000))
            << CoreValue("PumpOn");
    }

    // The three bodies in their views, opened from the project pane.
    void OpenTheBodies() {
        SCOPED_TRACE("bodies");
        for (const char* program : {"Alarm", "Pump", "Heater"}) {
            CChildFrame* window = driver->BodyWindow(program);
            if (!window) window = driver->OpenBody(program);
            ASSERT_NE(window, nullptr) << program;
        }
        heater = dynamic_cast<CILandSTEditView*>(driver->BodyWindow("Heater")->widget());
        alarm = dynamic_cast<CFBDViewWidget*>(driver->BodyWindow("Alarm")->widget());
        pump = dynamic_cast<CLadderEditorViewWidget*>(driver->BodyWindow("Pump")->widget());
        ASSERT_TRUE(heater && alarm && pump);
        // Heater's text in front: its value column shows what it fetched.
        ASSERT_TRUE(driver->BringToFront(driver->BodyWindow("Heater")));
    }

    // What the four places show of the monitored values now.
    struct Shown {
        std::string text;   // Heater's value column: Temperature's value
        std::string fbd;    // the value on Alarm's Temperature box
        std::string watch;  // the watch pane's Temperature row
        std::string rung;   // Pump's rung: StartButton, DoorClosed, Running and PumpOn, 1 lit, 0 not, ? unknown
        bool operator==(const Shown&) const = default;
    };
    friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
        return out << "{text " << s.text << ", fbd " << s.fbd << ", watch " << s.watch << ", rung " << s.rung << "}";
    }

    // The pixels of a ladder element's placed cell.
    static PaintRect CellRect(const CLadderNode& element) {
        const int x = element.m_cell.m_nColumn * CLadderEditorView::kCellWidth;
        const int y = element.m_cell.m_nRow * CLadderEditorView::kCellHeight;
        return {x, y, x + CLadderEditorView::kCellWidth, y + CLadderEditorView::kCellHeight};
    }

    Shown ShownValues() {
        Shown shown;
        // The value column's texts as its last paint fetched them.
        for (const CMonitorLine& line : heater->GetValueLines())
            for (const CMonitorLine::Record& record : line.GetRecords())
                if (record.name == "Temperature" && shown.text.empty()) shown.text = record.value;
        // The diagram's value text at the right end of the variable's box.
        RecordingPainter fbd;
        alarm->View().OnDraw(fbd);
        for (const auto& e : alarm->View().GetDocument().GetElements()) {
            const CFBDVar* var = AsVar(e.get());
            if (!var || var->GetName() != "Temperature") continue;
            for (const RecordingPainter::Call& c : fbd.Of(RecordingPainter::Op::TextInRect))
                if (c.rect.left == var->GetRightEnd().x - 10 && c.rect.top == var->GetPosition().y + 1) shown.fbd = c.text;
        }
        CValueList& watch = app->MainFrame()->Watch()->List();
        for (int row = 0; row < watch.RowCount(); ++row)
            if (watch.CellText(row, 0) == "Temperature") shown.watch = watch.CellText(row, 1);
        // Each element of the rung fills its square blue while on, white while off.
        RecordingPainter ladder;
        pump->View().OnDraw(ladder);
        const auto& rungs = pump->View().GetDocument().GetRungs();
        std::vector<const CLadderNode*> elements;
        if (!rungs.empty())
            for (const CLadderNode* n = rungs.front()->m_pA.get(); n; n = n->m_pA.get()) elements.push_back(n);
        if (!rungs.empty()) elements.push_back(rungs.front().get());
        for (const CLadderNode* element : elements) {
            char state = '?';
            for (const RecordingPainter::Call& c : ladder.Of(RecordingPainter::Op::Fill))
                if (c.rect.right - c.rect.left == 8 && CellRect(*element).Contains({c.rect.left, c.rect.top}))
                    state = c.colour == 0xFF0000 ? '1' : c.colour == 0xFFFFFF ? '0' : '?';
            shown.rung += state;
        }
        return shown;
    }

    // 5. Monitoring. The user adds Temperature to the watch pane, then runs
    // the program again and monitors it: the core's temperature shows in
    // Heater's value column, on Alarm's Temperature box and in the watch
    // pane, and Pump's rung shows its contacts and coil on or off
    // (Temperature is not on it). A new temperature and a released start button reach all four
    // within a few of the monitor's 500 ms ticks, and the core has the
    // program's answers.
    void MonitorInEveryView() {
        SCOPED_TRACE("monitor");
        ASSERT_NO_FATAL_FAILURE(OpenTheBodies());
        // The watch pane's menu, its add command, Temperature double-clicked
        // over to the chosen list, OK.
        driver->WhenModal([](QWidget* modal) {
            auto* all = modal->findChild<QListWidget*>(QStringLiteral("1042"));
            auto* chosen = modal->findChild<QListWidget*>(QStringLiteral("1043"));
            auto* buttons = modal->findChild<QDialogButtonBox*>();
            if (!all || !chosen || !buttons || !all->isVisible()) return false;
            const auto found = all->findItems(QStringLiteral("Temperature"), Qt::MatchExactly);
            if (found.isEmpty()) return false;
            all->scrollToItem(found.front());
            QTest::mouseDClick(all->viewport(), Qt::LeftButton, {}, all->visualItemRect(found.front()).center());
            if (chosen->count() != 1) return false;
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return true;
        });
        driver->WhenPopup(kAddWatchVariable);
        auto* watchList = app->MainFrame()->Watch()->findChild<QAbstractScrollArea*>(QStringLiteral("110"));
        ASSERT_NE(watchList, nullptr);
        WorkbenchDriver::RightClick(watchList->viewport(), watchList->viewport()->rect().center());
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return app->MainFrame()->Watch()->List().RowCount() == 1; }));
        EXPECT_EQ(app->MainFrame()->Watch()->List().CellText(0, 0), "Temperature");

        // Stopped and run again, then monitored at once.
        driver->Key(Qt::Key_T, Qt::ControlModifier);  // ZelvaneVM 停止
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Enabled(cmd::kRun); })) << driver->Tab(2);
        const size_t runs = CountOf(driver->Tab(2), "开始在线运行成功！");
        Stopwatch firstValue;
        driver->Key(Qt::Key_G, Qt::ControlModifier);  // ZelvaneVM 运行
        ASSERT_EQ(CountOf(driver->Tab(2), "开始在线运行成功！"), runs + 1) << driver->Tab(2);
        ASSERT_TRUE(driver->Enabled(cmd::kOnlineMonitoring));
        driver->Key(Qt::Key_W, Qt::ControlModifier);  // 在线监视
        EXPECT_TRUE(driver->Tab(2).ends_with("发送在线监视命令成功！\n")) << driver->Tab(2);
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return !ShownValues().text.empty(); }, 5000)) << ShownValues();
        Timestamp("the run command up to the first monitored value on screen", firstValue.Ms());

        // The core's values of the last step: 75 degrees, the pump started.
        const Shown before{"75.000000", "75.000000", "75.000000", "1111"};
        EXPECT_TRUE(WorkbenchDriver::WaitFor([&] { return ShownValues() == before; }, 5000)) << ShownValues();
        ASSERT_EQ(Ctl({"set", "Temperature", "42.5"}).at(0), "ok");
        ASSERT_EQ(Ctl({"set", "StartButton", "FALSE"}).at(0), "ok");
        const Shown after{"42.500000", "42.500000", "42.500000", "0110"};
        EXPECT_TRUE(WorkbenchDriver::WaitFor([&] { return ShownValues() == after; }, 5000)) << ShownValues();
        // Far below the set point the heater is on full; the pump stops.
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return CoreValue("HeaterPower") == "100"; }, 5000))
            << CoreValue("HeaterPower");
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return CoreValue("PumpOn") == "FALSE"; }, 5000))
            << CoreValue("PumpOn");
        for (const char* program : {"Heater", "Alarm", "Pump"}) Screenshot(program, "monitoring");
    }

    // While the program runs, a key typed into Heater's view beeps and
    // changes neither its text nor its undo list.
    void TypingWhileRunningIsRefused() {
        SCOPED_TRACE("typing");
        ASSERT_TRUE(driver->BringToFront(driver->BodyWindow("Heater")));
        int beeps = 0;
        heater->SetBeeper([&beeps] { ++beeps; });
        CILandSTEditDoc& doc = heater->GetDocument();
        const std::vector<std::string> text(doc.GetLineArray().begin(), doc.GetLineArray().end());
        const size_t undo = doc.GetUndo().GetUndoCount();
        ClickLine(0);
        for (Qt::Key key : {Qt::Key_X, Qt::Key_Return, Qt::Key_Backspace}) {
            const int before = beeps;
            QTest::keyClick(heater, key);
            EXPECT_EQ(beeps, before + 1) << key;
        }
        EXPECT_EQ(std::vector<std::string>(doc.GetLineArray().begin(), doc.GetLineArray().end()), text);
        EXPECT_EQ(doc.GetUndo().GetUndoCount(), undo);
        EXPECT_FALSE(doc.IsModified());
        heater->SetBeeper({});
    }

    // A click into Heater's text near the start of a line: the caret goes
    // there. The click stays clear of the value column's border, where in
    // monitor mode a press starts resizing the column instead.
    void ClickLine(int line) {
        const TextGeometry& g = heater->Geometry();
        // A line out of sight is scrolled to first, to the top of the view.
        if (g.YOfLine(line) < 0 || g.YOfLine(line) + g.lineHeight > heater->viewport()->height()) {
            heater->verticalScrollBar()->setValue(line * g.lineHeight);
            QApplication::processEvents();
        }
        QTest::mouseClick(heater->viewport(), Qt::LeftButton, {},
                          QPoint(g.XOfColumn(1) + g.charWidth / 2 + 8, g.YOfLine(line) + g.lineHeight / 2));
        int at = -1, column = -1;
        heater->GetCaret(at, column);
        EXPECT_EQ(at, line);
    }

    // The 0-based line of Heater's body that holds text; -1 when none does.
    int HeaterLine(const std::string& text) {
        int n = 0;
        for (const std::string& line : heater->GetDocument().GetLineArray()) {
            if (line.find(text) != std::string::npos) return n;
            ++n;
        }
        return -1;
    }

    // The marks the three views draw: the stop mark ("Heater:line",
    // "Alarm:x,y" of the variable's left end, "Pump:rung") and the
    // breakpoint marks ("bp Heater:line" and so on), space-separated.
    std::string Marks() {
        std::vector<std::string> marks;
        if (heater->IsStopShown()) marks.push_back("Heater:" + std::to_string(heater->GetStopLine()));
        for (int line : heater->GetDocument().GetBreakpointLines()) marks.push_back("bp Heater:" + std::to_string(line));
        RecordingPainter fbd;
        alarm->View().OnDraw(fbd);
        for (const RecordingPainter::Call& c : fbd.Of(RecordingPainter::Op::Icon)) {
            if (c.id == kFBDIconDebug)
                marks.push_back("Alarm:" + std::to_string(c.p1.x + 16) + "," + std::to_string(c.p1.y + 6));
            if (c.id == kFBDIconBreakpoint)
                marks.push_back("bp Alarm:" + std::to_string(c.p1.x + 16) + "," + std::to_string(c.p1.y + 16));
        }
        RecordingPainter ladder;
        pump->View().OnDraw(ladder);
        for (const RecordingPainter::Call& c : ladder.Of(RecordingPainter::Op::Icon)) {
            const int rung = pump->View().GetRungIndexAt({c.p1.x, c.p1.y});
            if (c.id == CLadderEditorView::kStepIcon) marks.push_back("Pump:" + std::to_string(rung));
            if (c.id == CLadderEditorView::kBreakpointIcon) marks.push_back("bp Pump:" + std::to_string(rung));
        }
        std::string all;
        for (const std::string& mark : marks) all += (all.empty() ? "" : " ") + mark;
        return all;
    }

    // The stop marks alone.
    std::vector<std::string> StopMarks() {
        std::vector<std::string> stops;
        std::istringstream marks(Marks());
        for (std::string mark, previous; marks >> mark; previous = mark)
            if (previous != "bp" && mark != "bp") stops.push_back(mark);
        return stops;
    }

    // 6. Debugging. Monitoring and the run stop; F9 sets a breakpoint on a
    // statement line of Heater (the caret put there by a click), on Alarm's
    // output variable (selected by a click) and on Pump's rung (clicked).
    // Debugging halts at one of them: its body comes to the front with the
    // stop mark there. A step moves the mark; steps on reach Pump's rung,
    // where the ladder view shows its step arrow. Clear-all removes every
    // breakpoint mark, debugging stops, and the program runs again.
    void DebugWithBreakpoints() {
        SCOPED_TRACE("debug");
        driver->Key(Qt::Key_H, Qt::ControlModifier);  // 停止监视
        EXPECT_EQ(g_pServiceContext->m_nMonitoring, 0) << driver->Tab(2);
        driver->Key(Qt::Key_T, Qt::ControlModifier);  // ZelvaneVM 停止
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Enabled(cmd::kStartDebugging); })) << driver->Tab(2);

        const int line = HeaterLine("Tank.cycles := Tank.cycles + 1;");
        ASSERT_GE(line, 0);
        ASSERT_TRUE(driver->BringToFront(driver->BodyWindow("Heater")));
        ClickLine(line);
        driver->Key(Qt::Key_F9);

        const CFBDVar* level = nullptr;
        for (const auto& e : alarm->View().GetDocument().GetElements())
            if (const CFBDVar* var = AsVar(e.get()); var && var->GetName() == "AlarmLevel") level = var;
        ASSERT_NE(level, nullptr);
        const FBDPoint levelEnd = level->GetPosition();
        ASSERT_TRUE(driver->BringToFront(driver->BodyWindow("Alarm")));
        QTest::mouseClick(alarm->viewport(), Qt::LeftButton, {},
                          QPoint(levelEnd.x + 10, levelEnd.y) -
                              QPoint(alarm->horizontalScrollBar()->value(), alarm->verticalScrollBar()->value()));
        ASSERT_TRUE(level->IsSelected());
        driver->Key(Qt::Key_F9);

        const PaintRect coil = CellRect(*pump->View().GetDocument().GetRungs().front());
        ASSERT_TRUE(driver->BringToFront(driver->BodyWindow("Pump")));
        QTest::mouseClick(pump->viewport(), Qt::LeftButton, {},
                          pump->ToViewport({(coil.left + coil.right) / 2, (coil.top + coil.bottom) / 2}));
        driver->Key(Qt::Key_F9);
        const std::string heaterStop = "Heater:" + std::to_string(line);
        const std::string alarmStop = "Alarm:" + std::to_string(levelEnd.x) + "," + std::to_string(levelEnd.y);
        const std::string pumpStop = "Pump:0";
        ASSERT_EQ(Marks(), "bp " + heaterStop + " bp " + alarmStop + " bp " + pumpStop) << driver->Tab(2);

        Stopwatch halted;
        driver->Key(Qt::Key_F5);  // 开始调试
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return !StopMarks().empty(); }, 10000)) << driver->Tab(2);
        Timestamp("a breakpoint hit up to the stop mark drawn", halted.Ms());
        EXPECT_EQ(g_pServiceContext->m_nDebugState, 2);
        const std::vector<std::string> first = StopMarks();
        ASSERT_EQ(first.size(), 1u) << Marks();
        const std::string program = first[0].substr(0, first[0].find(':'));
        EXPECT_THAT(first[0], ::testing::AnyOf(heaterStop, alarmStop, pumpStop));
        // The halted body is the window in front.
        ASSERT_NE(app->MainFrame()->ActiveChild(), nullptr);
        EXPECT_EQ(app->MainFrame()->ActiveChild(), driver->BodyWindow(program)) << first[0];
        Screenshot(program.c_str(), "halted");

        // The step ends at the next statement of the task's programs: the
        // mark shows there, in the body that comes to the front.
        driver->Key(Qt::Key_F8);  // 单步执行
        EXPECT_TRUE(driver->Tab(2).ends_with("单步执行成功！\n")) << driver->Tab(2);
        std::vector<std::string> fresh;
        EXPECT_TRUE(WorkbenchDriver::WaitFor(
            [&] {
                fresh.clear();
                for (const std::string& mark : StopMarks())
                    if (std::find(first.begin(), first.end(), mark) == first.end()) fresh.push_back(mark);
                return !fresh.empty();
            },
            10000))
            << Marks() << driver->Tab(2);
        ASSERT_EQ(fresh.size(), 1u) << Marks();
        const std::string next = fresh[0].substr(0, fresh[0].find(':'));
        EXPECT_EQ(app->MainFrame()->ActiveChild(), driver->BodyWindow(next)) << fresh[0];
        Screenshot(next.c_str(), "stepped");
        ASSERT_NO_FATAL_FAILURE(StepOnToPumpsRung(pumpStop));

        driver->Key(Qt::Key_F9, Qt::ControlModifier);  // 取消所有断点
        EXPECT_TRUE(driver->Tab(2).ends_with("取消所有断点成功！\n")) << driver->Tab(2);
        EXPECT_EQ(Marks().find("bp"), std::string::npos) << Marks();
        EXPECT_TRUE(heater->GetDocument().GetBreakpointLines().empty());
        EXPECT_TRUE(alarm->View().GetDocument().GetBreakpoints().empty());
        EXPECT_TRUE(pump->View().GetDocument().GetBreakpointList().empty());

        driver->Key(Qt::Key_F5, Qt::ControlModifier);  // 停止调试
        EXPECT_TRUE(driver->Tab(2).ends_with("停止调试成功！\n")) << driver->Tab(2);
        EXPECT_EQ(g_pServiceContext->m_nDebugState, 0);
        EXPECT_EQ(Marks(), "");
        // Run again without breakpoints: the program answers the core.
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Enabled(cmd::kRun); })) << driver->Tab(2);
        driver->Key(Qt::Key_G, Qt::ControlModifier);  // ZelvaneVM 运行
        EXPECT_TRUE(driver->Tab(2).ends_with("开始在线运行成功！\n")) << driver->Tab(2);
        ASSERT_EQ(Ctl({"set", "Temperature", "80"}).at(0), "ok");
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return CoreValue("HeaterPower") == "0"; }, 5000))
            << CoreValue("HeaterPower");
    }

    // Steps on until the run halts on Pump's rung: Pump's window comes to
    // the front and its view draws the yellow step arrow on that rung's icon
    // place, in the window's own pixels.
    void StepOnToPumpsRung(const std::string& pumpStop) {
        // The other bodies keep the marks of their own last halts.
        const auto pumpHalted = [&] {
            const std::vector<std::string> stops = StopMarks();
            return std::count(stops.begin(), stops.end(), pumpStop) == 1 &&
                   app->MainFrame()->ActiveChild() == driver->BodyWindow("Pump");
        };
        for (int step = 0; step < 100 && !pumpHalted(); ++step) {
            const std::string was = Marks();
            driver->Key(Qt::Key_F8);  // 单步执行
            WorkbenchDriver::WaitFor([&] { return Marks() != was; }, 3000);
        }
        ASSERT_TRUE(pumpHalted()) << Marks() << driver->Tab(2);
        EXPECT_EQ(g_pServiceContext->m_nDebugState, 2);
        EXPECT_EQ(pump->View().GetStepRung(), 0);
        RecordingPainter painter;
        pump->View().OnDraw(painter);
        std::vector<PaintPoint> arrows;
        for (const RecordingPainter::Call& c : painter.Of(RecordingPainter::Op::Icon))
            if (c.id == CLadderEditorView::kStepIcon) arrows.push_back(c.p1);
        ASSERT_EQ(arrows.size(), 1u) << Marks();
        // Level with the rung's coil, on the icon column left of the rail.
        const PaintRect coil = CellRect(*pump->View().GetDocument().GetRungs().front());
        EXPECT_EQ(arrows[0], (PaintPoint{CLadderEditorView::kIconX, coil.top + CLadderEditorView::kCellHeight / 2}))
            << arrows[0].x << "," << arrows[0].y;
        QApplication::processEvents();
        const QImage shown = pump->viewport()->grab().toImage();
        const QPoint at = pump->ToViewport({arrows[0].x + 8, arrows[0].y + 6});
        ASSERT_TRUE(shown.rect().contains(at)) << at.x() << "," << at.y();
        const QColor arrow(shown.pixel(at));
        EXPECT_GT(arrow.red(), 200) << arrow.name().toStdString();
        EXPECT_GT(arrow.green(), 180) << arrow.name().toStdString();
        EXPECT_LT(arrow.blue(), 80) << arrow.name().toStdString();
        Screenshot("Pump", "stepped");
    }

    // The main window with the program's body in front, saved as a picture
    // when PLC_SCREENSHOT_DIR names a folder for it.
    void Screenshot(const char* program, const char* moment) {
        const char* dir = std::getenv("PLC_SCREENSHOT_DIR");
        if (!dir) return;
        QMdiSubWindow* active = app->MainFrame()->MdiArea()->activeSubWindow();
        app->MainFrame()->MdiArea()->setActiveSubWindow(driver->BodyWindow(program));
        QApplication::processEvents();
        app->MainFrame()->grab().save(QString::fromUtf8(dir) + "/road-" + moment + "-" + program + ".png");
        app->MainFrame()->MdiArea()->setActiveSubWindow(active);
    }

    static size_t CountOf(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
        return n;
    }

    // 7. Stop, then offline; the runtime keeps serving until it is asked to close.
    void StopAndGoOffline() {
        SCOPED_TRACE("offline");
        ASSERT_TRUE(driver->Enabled(cmd::kStop));
        driver->Key(Qt::Key_T, Qt::ControlModifier);  // ZelvaneVM 停止
        EXPECT_TRUE(WorkbenchDriver::WaitFor(
            [this] { return driver->Tab(2).find("停止在线运行成功！") != std::string::npos; }))
            << driver->Tab(2);
        ASSERT_NO_FATAL_FAILURE(GoOffline());
    }

    void GoOffline() {
        ASSERT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Enabled(cmd::kCloseOnline); }));
        ASSERT_TRUE(driver->ClickButton(cmd::kCloseOnline));
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return driver->Tab(2).ends_with("停止在线！\n"); }))
            << driver->Tab(2);
        EXPECT_TRUE(driver->Enabled(cmd::kStartOnline));
        EXPECT_TRUE(NewBoxes().empty());
    }

    // The runtime Pelago started closes on its close request and is gone.
    void CloseRuntime() {
        m_tarvoPid = app->Launcher() ? app->Launcher()->LastChild() : 0;
        EXPECT_GT(m_tarvoPid, 0) << "Pelago started no runtime";
        const Fields reply = Remote({kRemoteCloseRequest, "123456"});
        EXPECT_TRUE(WaitUntil(
            [this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return State().empty() && !IsListening(kPelagoRuntimePort);
            },
            20000))
            << "the runtime did not close: " << ::testing::PrintToString(reply) << ::testing::PrintToString(State());
        // Pelago's child, ended: Pelago's timer collects it, no defunct
        // process stays behind while Pelago runs.
        if (m_tarvoPid > 0) {
            EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return ::kill(m_tarvoPid, 0) != 0; }, 20000))
                << "Tarvo " << m_tarvoPid << " was not collected";
            EXPECT_TRUE(app->Launcher()->Running().empty());
        }
    }

    // Last: the project closes through its command and the menu without a
    // project comes back.
    void CloseProject() {
        SCOPED_TRACE("close");
        ASSERT_TRUE(driver->Enabled(cmd::kCloseProject));
        driver->Action(cmd::kCloseProject)->trigger();
        EXPECT_TRUE(WorkbenchDriver::WaitFor([this] { return !app->MainFrame()->GetProjectDoc()->IsProjectOpen(); }));
        EXPECT_FALSE(app->MainFrame()->ProjectMenuShown());
    }

    // The project again, from the first entry of the recent files in the file
    // menu: the same tree, compiled as it was left.
    void ReopenFromRecentFiles() {
        SCOPED_TRACE("reopen");
        ASSERT_TRUE(driver->ChooseFromMenu(cmd::kRecentFile1));
        EXPECT_TRUE(WorkbenchDriver::WaitFor([&] { return driver->ProjectTree() == kSampleTree; }))
            << ::testing::PrintToString(driver->ProjectTree()) << ::testing::PrintToString(NewBoxes());
        EXPECT_TRUE(app->MainFrame()->GetProjectDoc()->IsProjectOpen());
        EXPECT_TRUE(fs::is_regular_file(projectDir / "Bin" / "Pump.code.o"));
    }

    std::string projectFile;
    fs::path projectDir;
    fs::path settingsFile = scope.Root() / "config" / "Pelago" / "Pelago.ini";
    RecordingMessageBoxService boxes;
    std::unique_ptr<CStudioApp> app;
    std::unique_ptr<WorkbenchDriver> driver;

    double m_compileMs = 0;
    pid_t m_tarvoPid = 0;
    CILandSTEditView* heater = nullptr;
    CFBDViewWidget* alarm = nullptr;
    CLadderEditorViewWidget* pump = nullptr;

private:
    size_t m_seenBoxes = 0;
};

TEST_F(WorkbenchRoadTest, TheSampleFromOpeningToClosing) {
    ASSERT_NO_FATAL_FAILURE(StartPelago());
    ASSERT_NO_FATAL_FAILURE(OpenSample());
    ASSERT_NO_FATAL_FAILURE(EditBodies());
    ASSERT_NO_FATAL_FAILURE(CompileAll());
    ASSERT_NO_FATAL_FAILURE(GoOnlineDownloadRun());
    ASSERT_NO_FATAL_FAILURE(CoreFollowsTheProgram());
    ASSERT_NO_FATAL_FAILURE(MonitorInEveryView());
    ASSERT_NO_FATAL_FAILURE(TypingWhileRunningIsRefused());
    ASSERT_NO_FATAL_FAILURE(DebugWithBreakpoints());
    ASSERT_NO_FATAL_FAILURE(StopAndGoOffline());
    CloseRuntime();
    ASSERT_NO_FATAL_FAILURE(SaveProject());
    ASSERT_NO_FATAL_FAILURE(CloseProject());
    ASSERT_NO_FATAL_FAILURE(ReopenFromRecentFiles());
    ASSERT_NO_FATAL_FAILURE(EditAndUndoReopenedBodies());
    ASSERT_NO_FATAL_FAILURE(CloseWithoutSavingTheUndoneEdits());
    EXPECT_TRUE(NewBoxes().empty());
}

// A program that does not compile is neither built nor sent.
TEST_F(WorkbenchRoadTest, ACompileErrorShowsItsLineAndNothingIsDownloaded) {
    ASSERT_NO_FATAL_FAILURE(StartPelago());
    ASSERT_NO_FATAL_FAILURE(OpenSample());
    ASSERT_NO_FATAL_FAILURE(CompileWithAnError());
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    ASSERT_NO_FATAL_FAILURE(DownloadFindsNothing());
    ASSERT_NO_FATAL_FAILURE(GoOffline());
    CloseRuntime();
    ASSERT_NO_FATAL_FAILURE(CloseProject());
    EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
}  // namespace plc::test
