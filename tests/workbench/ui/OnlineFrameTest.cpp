// The main frame hands its compile, download and online commands to the
// online control, which writes into the frame's own message window.
#include <gtest/gtest.h>

#include <QTest>
#include <QDockWidget>
#include <QTabBar>

#include <cstdlib>
#include <deque>

#include "support/RecordingMessageBoxService.h"
#include "link/ICommClient.h"
#include "platform/EventLoop.h"
#include "support/OffscreenApp.h"
#include "support/TempFolder.h"
#include "workbench/OnlineCommands.h"
#include "workbench/ProjectDocument.h"
#include "workbench/ServiceContext.h"
#include "workbench/StudioSettings.h"
#include "workbench/commands/CommandIds.h"
#include "workbench/ui/MainFrame.h"
#include "workbench/ui/OutputBar.h"
#include "workbench/ui/EditListCtrl.h"
#include "workbench/ui/ValueBar.h"
#include "workspace/CompileService.h"
#include "link/MonitoredValueRecord.h"
#include "workspace/MessageBoxService.h"

namespace plc {
namespace {

// Document double with a project that is open at all times and fixed answers for the rest. New and
// Open share the one flag `made`, so a test sets it once to steer both routes. It starts false, so
// a test that needs either to succeed must set it first.
class OpenProjectDoc : public IProjectDocument {
public:
    bool CheckSystemLibrary() override { return true; }
    bool IsProjectOpen() const override { return true; }
    bool NewProject() override { return made; }
    bool OpenProject(const std::string&) override { return made; }
    bool made = false;  // what New and Open answer
    bool SaveProject() override { return true; }
    void CloseProject() override {}
    std::string GetProjectName() const override { return "Demo"; }
    bool OnProjectCommand(int) override { return false; }
};

// A runtime that answers every letter with the state it moves to.
class AnsweringClient : public ICommClient {
public:
    char state = 'C';
    // Only Connect and SendCommand append here, in call order. The other calls, QueryProject among
    // them, leave no trace, so a comparison with this list says nothing about them.
    std::vector<std::string> calls;
    bool Connect(const std::string& address) override {
        calls.push_back("Connect " + address);
        return true;
    }
    bool Disconnect() override { return true; }
    int SendCommand(char letter) override {
        calls.push_back(std::string(1, letter));
        // 'O' leaves the state as it is, 'T' and 'S' both lead to 'O', and any other letter
        // becomes the state itself. From the initial 'C', sending 'O' then 'R' gives 'C' and then
        // 'R', which GetTargetState reports at once.
        state = letter == 'O' ? state : letter == 'T' || letter == 'S' ? 'O' : letter;
        return 1;
    }
    int SingleStep(const std::string&) override { return 1; }
    int SetBreakpoint(const int32_t*, bool) override { return 1; }
    int ClearAllBreakpoints() override { return 1; }
    int SendFile(const std::string&, const std::string&) override { return 1; }
    int project = 1;  // the answer to the project question
    int QueryProject(const std::string&) override { return project; }
    int GetTargetState() override { return state; }
};

// Fixture joining a real main frame to doubles for the document, message boxes and runtime. The
// online control is not built by SetUp: until a test calls MakeOnline, `online` is null and the
// seams below do without it.
class OnlineFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::OffscreenApp();
        MainFrameSeams seams;
        seams.projectDocument = &project;
        seams.boxes = &boxes;
        seams.settings = &settings;
        seams.programDir = folder.Path();
        seams.projectOpened = [this] {
            if (online) online->OnProjectOpened();
        };
        seams.onlineCommand = [this](int id) {
            // The id is recorded before `online` is consulted, so a test can see what left the
            // router even when no control exists and the seam answers false.
            dispatched.push_back(id);
            return online && online->Dispatch(id);
        };
        frame = std::make_unique<CMainFrame>(std::move(seams));
        // A failure here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(frame->Create());
        frame->resize(1000, 700);
        frame->show();
        g_pServiceContext = new CServiceContext(loop);
    }
    // The control goes first because it holds pointers into the frame and to the context; the
    // context goes last. The timer tick set in MakeOnline uses `online` unchecked, so no events
    // may be processed between the first two resets.
    void TearDown() override {
        online.reset();
        frame.reset();
        delete g_pServiceContext;
        g_pServiceContext = nullptr;
    }
    // Call only after SetUp, since it takes the global context and addresses inside the frame. The
    // control works directly on the frame's guard, busy and downloaded fields, which is why tests
    // can set or read them through the frame.
    void MakeOnline() {
        OnlineSeams s;
        s.context = g_pServiceContext;
        s.client = &client;
        s.output = &frame->OutputBar()->Pane();
        s.boxes = &boxes;
        s.readTargetName = [] { return std::optional<std::string>("plc1"); };
        s.guard = &frame->m_bCommandGuard;
        s.busy = &frame->m_nBusy;
        s.downloaded = &frame->m_nDownloaded;
        s.watch = &frame->WatchList();
        online = std::make_unique<COnlineCommands>(std::move(s));
        frame->SetTimerTick([this] { online->OnTimer(); });
    }

    // Must stay declared before `settings`, whose initializer builds its path from this folder.
    test::TempFolder folder{"plc-wb-online"};
    CStudioSettings settings{folder.Path() / "Pelago.ini"};
    test::RecordingMessageBoxService boxes;
    OpenProjectDoc project;
    PollEventLoop loop;
    AnsweringClient client;
    std::vector<int> dispatched;
    std::unique_ptr<COnlineCommands> online;
    std::unique_ptr<CMainFrame> frame;
};

// MakeOnline is deliberately not called: the recorded ids alone show that Run stopped at the
// router while going online reached the seam.
TEST_F(OnlineFrameTest, EnabledCommandsReachTheOnlineControlAndDisabledOnesDoNot) {
    frame->UpdateCommands();
    EXPECT_FALSE(frame->Router().Dispatch(cmd::kRun));  // offline: run is disabled
    EXPECT_TRUE(frame->Router().Dispatch(cmd::kStartOnline));
    EXPECT_EQ(dispatched, (std::vector<int>{cmd::kStartOnline}));
}

TEST_F(OnlineFrameTest, OnlineAndRunWriteTheInformationTab) {
    MakeOnline();
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Router().Dispatch(cmd::kStartOnline));
    frame->UpdateCommands();
    // Nothing is downloaded in this test, so the flag is set by hand, and UpdateCommands runs
    // again so that the commands reflect it before Run is dispatched.
    frame->m_nDownloaded = 1;
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Router().Dispatch(cmd::kRun));
    const COutputModel& model = frame->OutputBar()->Model();
    EXPECT_EQ(model.ShownTab(), 2);
    // The whole text is compared, so an extra line or a changed order fails too.
    EXPECT_EQ(model.Text(2), "开始在线中...\r\n开始在线运行成功！\r\n");
    // The target name was given as "plc1"; the control is expected to connect with it in upper
    // case and with the port appended.
    EXPECT_EQ(client.calls, (std::vector<std::string>{"Connect PLC1:3210", "O", "R"}));
    EXPECT_EQ(g_pServiceContext->m_nRunState, 1);
    EXPECT_EQ(frame->m_bCommandGuard, 0);
    EXPECT_EQ(frame->OutputBar()->TabStrip()->currentIndex(), 2);
    // Optional picture, taken only when the environment variable is set. The short wait lets
    // pending paint events run before the grab.
    if (const char* shots = std::getenv("PLC_SCREENSHOT_DIR")) {
        QTest::qWait(50);
        frame->grab().save(QString::fromUtf8(shots) + QStringLiteral("/online-tab2.png"));
    }
}

// A stored value of the name, as the runtime's notification gives it.
void StoreValue(const std::string& name, double value) {
    const MonitoredValueRecord record = MonitoredValueRecord::Real(name, value);
    g_pServiceContext->m_pCompileService->AddValues(&record, 1);
}

TEST_F(OnlineFrameTest, TheWatchShowsOnlineRefreshesFromTheStoreAndEmptiesWhenMonitoringOrDebuggingStops) {
    MakeOnline();
    CValueList& watch = frame->Watch()->List();
    EXPECT_FALSE(frame->Pane(cmd::kWatchPane)->isVisible());
    ASSERT_TRUE(frame->Router().Dispatch(cmd::kStartOnline));
    EXPECT_TRUE(frame->Pane(cmd::kWatchPane)->isVisible());
    frame->m_nDownloaded = 1;
    // Each command changes which others are allowed, so the command states are refreshed before
    // every dispatch.
    auto dispatch = [&](int id) {
        frame->UpdateCommands();
        return frame->Router().Dispatch(id);
    };
    // Monitoring: the timer's ticks fill the values the store knows.
    watch.AddWatchVariables({{"power", "REAL", "Heater"}, {"Temperature", "REAL", "全局变量"}});
    ASSERT_EQ(watch.RowCount(), 2);
    ASSERT_TRUE(dispatch(cmd::kRun));
    ASSERT_TRUE(dispatch(cmd::kOnlineMonitoring));
    ASSERT_EQ(g_pServiceContext->m_nMonitoring, 1);
    // The stored name is the row's third field, a dot and its first field: "Heater" and "power"
    // give "Heater.power". Only row 0 matches, and 1.5 is shown with six decimals.
    StoreValue("Heater.power", 1.5);
    // qWait keeps the event loop running; a plain sleep would hold back the timer.
    QTest::qWait(1100);  // two ticks of the frame's timer
    EXPECT_EQ(watch.CellText(0, 1), "1.500000");
    EXPECT_EQ(watch.CellText(1, 1), "");  // the store does not know it
    ASSERT_TRUE(dispatch(cmd::kStopMonitoring));
    EXPECT_EQ(watch.RowCount(), 0);
    EXPECT_TRUE(frame->Pane(cmd::kWatchPane)->isVisible());
    // Debugging: stopping it empties the watch as well.
    ASSERT_TRUE(dispatch(cmd::kStop));
    // Stopping monitoring emptied the list, so a row is needed again for the later zero count to
    // prove anything.
    watch.AddWatchVariables({{"power", "REAL", "Heater"}});
    ASSERT_TRUE(dispatch(cmd::kStartDebugging));
    ASSERT_EQ(g_pServiceContext->m_nDebugState, 1);
    ASSERT_TRUE(dispatch(cmd::kStopDebugging));
    EXPECT_EQ(watch.RowCount(), 0);
    EXPECT_EQ(g_pServiceContext->m_nDebugState, 0);
    // Going offline hides the pane.
    ASSERT_TRUE(dispatch(cmd::kCloseOnline));
    EXPECT_FALSE(frame->Pane(cmd::kWatchPane)->isVisible());
}

TEST_F(OnlineFrameTest, ANewOrOpenedProjectAsksTheRuntimeWhileOnline) {
    MakeOnline();
    ASSERT_TRUE(frame->Router().Dispatch(cmd::kStartOnline));
    const COutputModel& model = frame->OutputBar()->Model();
    // A project that was not made asks nothing (New still clears downloaded).
    project.made = false;
    // This answer would produce a message if the runtime were asked, so the empty text below shows
    // that it was not.
    client.project = -3;
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Router().Dispatch(cmd::kNewProject));
    EXPECT_EQ(model.Text(2), "");  // the message window is emptied, and nothing asked
    EXPECT_EQ(g_pServiceContext->m_nOnline, 1);
    project.made = true;
    const struct {
        int answer;
        int downloaded;
        int online;
        const char* line;
    } rows[] = {
        {1, 1, 1, nullptr},
        {-3, 0, 1, "该工程没有下载，请先下载工程!\r\n"},
        {-2, 0, 0, "获得目标工程是否存在失败!\r\n"},
    };
    // Every answer is tried through both New and Open, six passes in all on the same frame and
    // control.
    for (const auto& r : rows) {
        for (bool viaNew : {true, false}) {
            client.project = 1;
            frame->UpdateCommands();
            // The -2 answer takes the control offline, so the pass after it has to connect again.
            // The row's own answer is set only after that.
            if (!g_pServiceContext->m_nOnline) {
                ASSERT_TRUE(frame->Router().Dispatch(cmd::kStartOnline));
            }
            // Starts from the opposite of the expected value, so a flag that was never written
            // cannot pass: for answer 1 it starts at 0 and must become 1.
            frame->m_nDownloaded = r.downloaded ? 0 : 1;
            client.project = r.answer;
            if (viaNew) {
                frame->UpdateCommands();
                ASSERT_TRUE(frame->Router().Dispatch(cmd::kNewProject));
            } else {
                // Open is called on the frame directly, without the router. The document double
                // ignores the path and answers with `made`.
                ASSERT_TRUE(frame->OpenProjectFile("/p/Other.qvp"));
            }
            EXPECT_EQ(frame->m_nDownloaded, r.downloaded) << r.answer << viaNew;
            EXPECT_EQ(g_pServiceContext->m_nOnline, r.online) << r.answer << viaNew;
            // A null line means the tab must be empty, and it is tested first because find cannot
            // take a null pointer. Otherwise the message may stand among other text.
            if (r.line) EXPECT_NE(model.Text(2).find(r.line), std::string::npos) << r.answer << viaNew;
            else EXPECT_EQ(model.Text(2), "") << viaNew;
        }
    }
}

TEST_F(OnlineFrameTest, TheWatchMenuGoesThroughTheRouterByItsRules) {
    MakeOnline();
    CValueList& watch = frame->Watch()->List();
    // No UpdateCommands call comes between the changes and these queries, so the answers have to
    // follow the current connection, selection and row count.
    auto enabled = [&](int id) { return frame->Router().Query(id).enabled; };
    // Offline: all three greyed, whatever the list holds.
    watch.AddWatchVariables({{"a", "INT", "P"}});
    EXPECT_FALSE(enabled(kAddWatchVariable));
    EXPECT_FALSE(enabled(kClearWatchList));
    EXPECT_FALSE(frame->Router().Dispatch(kClearWatchList));
    // The refused clear must also have left the row in place.
    EXPECT_EQ(watch.RowCount(), 1);
    ASSERT_TRUE(frame->Router().Dispatch(cmd::kStartOnline));
    EXPECT_TRUE(enabled(kAddWatchVariable));
    EXPECT_FALSE(enabled(kDeleteWatchVariable));  // no row selected
    EXPECT_TRUE(enabled(kClearWatchList));
    // Selecting the row is the only change between the two queries for delete, so it alone
    // accounts for the different answer.
    frame->Watch()->ListCtrl().selectRow(0);
    EXPECT_TRUE(enabled(kDeleteWatchVariable));
    EXPECT_TRUE(frame->Router().Dispatch(kDeleteWatchVariable));
    EXPECT_EQ(watch.RowCount(), 0);
    EXPECT_FALSE(enabled(kClearWatchList));  // empty
}

}  // namespace
}  // namespace plc
