// The main frame hands its compile, download and online commands to the
// online control, which writes into the frame's own message window.
#include <gtest/gtest.h>

#include <QTest>
#include <QTabBar>

#include <cstdlib>
#include <deque>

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
#include "workspace/MessageBoxService.h"

namespace plc {
namespace {

class Boxes : public IMessageBoxService {
public:
    std::vector<MessageBoxRequest> asked;
    MessageBoxAnswer Ask(const MessageBoxRequest& request) override {
        asked.push_back(request);
        return MessageBoxAnswer::Ok;
    }
};

class OpenProjectDoc : public IProjectDocument {
public:
    bool CheckSystemLibrary() override { return true; }
    bool IsProjectOpen() const override { return true; }
    bool NewProject() override { return false; }
    bool OpenProject(const std::string&) override { return false; }
    bool SaveProject() override { return true; }
    void CloseProject() override {}
    std::string GetProjectName() const override { return "Demo"; }
    bool OnProjectCommand(int) override { return false; }
};

// A runtime that answers every letter with the state it moves to.
class AnsweringClient : public ICommClient {
public:
    char state = 'C';
    std::vector<std::string> calls;
    bool Connect(const std::string& address) override {
        calls.push_back("Connect " + address);
        return true;
    }
    bool Disconnect() override { return true; }
    int SendCommand(char letter) override {
        calls.push_back(std::string(1, letter));
        state = letter == 'O' ? state : letter == 'T' ? 'O' : letter;
        return 1;
    }
    int SingleStep(const std::string&) override { return 1; }
    int SetBreakpoint(const int32_t*, bool) override { return 1; }
    int ClearAllBreakpoints() override { return 1; }
    int SendFile(const std::string&, const std::string&) override { return 1; }
    int QueryProject(const std::string&) override { return 1; }
    int GetTargetState() override { return state; }
};

class OnlineFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::OffscreenApp();
        MainFrameSeams seams;
        seams.projectDocument = &project;
        seams.boxes = &boxes;
        seams.settings = &settings;
        seams.programDir = folder.Path();
        seams.onlineCommand = [this](int id) {
            dispatched.push_back(id);
            return online && online->Dispatch(id);
        };
        frame = std::make_unique<CMainFrame>(std::move(seams));
        ASSERT_TRUE(frame->Create());
        frame->resize(1000, 700);
        frame->show();
        g_pServiceContext = new CServiceContext(loop);
    }
    void TearDown() override {
        online.reset();
        frame.reset();
        delete g_pServiceContext;
        g_pServiceContext = nullptr;
    }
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
        online = std::make_unique<COnlineCommands>(std::move(s));
        frame->SetTimerTick([this] { online->OnTimer(); });
    }

    test::TempFolder folder{"plc-wb-online"};
    CStudioSettings settings{folder.Path() / "Pelago.ini"};
    Boxes boxes;
    OpenProjectDoc project;
    PollEventLoop loop;
    AnsweringClient client;
    std::vector<int> dispatched;
    std::unique_ptr<COnlineCommands> online;
    std::unique_ptr<CMainFrame> frame;
};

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
    frame->m_nDownloaded = 1;
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Router().Dispatch(cmd::kRun));
    const COutputModel& model = frame->OutputBar()->Model();
    EXPECT_EQ(model.ShownTab(), 2);
    EXPECT_EQ(model.Text(2), "开始在线中...\r\n开始在线运行成功！\r\n");
    EXPECT_EQ(client.calls, (std::vector<std::string>{"Connect PLC1:3210", "O", "R"}));
    EXPECT_EQ(g_pServiceContext->m_nRunState, 1);
    EXPECT_EQ(frame->m_bCommandGuard, 0);
    EXPECT_EQ(frame->OutputBar()->TabStrip()->currentIndex(), 2);
    if (const char* shots = std::getenv("PLC_SCREENSHOT_DIR")) {
        QTest::qWait(50);
        frame->grab().save(QString::fromUtf8(shots) + QStringLiteral("/online-tab2.png"));
    }
}

}  // namespace
}  // namespace plc
