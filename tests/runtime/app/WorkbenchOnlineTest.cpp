// The workbench's compile and online control against the real runtime as a
// process of its own: the project document compiles a sample project, going
// online starts Tarvo from the program folder itself (port 3210, so this
// runs alone), the project is downloaded, run and monitored until its values
// are in the compile service's store, then stopped; going offline, and the
// runtime is ended by its close request.
#include <sys/wait.h>

#include "link/CommClient.h"
#include "link/IoTagFile.h"
#include "platform/EventLoop.h"
#include "support/FakeDocumentServices.h"
#include "support/ProjectNodes.h"
#include "support/RecordingMessageBoxService.h"
#include "support/RecordingOutputPane.h"
#include "workbench/OnlineCommands.h"
#include "workbench/ServiceContext.h"
#include "workspace/CompileService.h"
#include "workspace/WkspTreeDoc.h"
#include "TarvoFixture.h"

namespace plc::test {
namespace {

using WorkbenchOnlineTest = TarvoFixture;

TEST_F(WorkbenchOnlineTest, CompileGoOnlineStartingTarvoDownloadRunMonitorAndGoOffline) {
    RuntimePortLock portLock;
    // A run of this port from a build without the lock may still be ending.
    ASSERT_TRUE(WaitUntil([] { return !IsListening(kRuntimePort); }, 60000)) << "port 3210 is taken";
    fs::create_directories(programDir / "library");
    fs::copy_file(fs::path(PLC_SOURCE_DIR) / "resources" / "library" / "stStdLib.lib",
                  programDir / "library" / "stStdLib.lib");
    StartCore();

    FakeDocumentServices parts;
    RecordingOutputPane pane;
    RecordingMessageBoxService boxes;
    PollEventLoop loop;
    CServiceContext context(loop);
    CWkspTreeDoc doc(programDir.string(), nullptr, &parts, &boxes);
    const std::string projectDir = (scope.Root() / "Sample").string() + "/";
    fs::create_directories(projectDir);
    doc.m_strProjectDir = projectDir;
    doc.m_strProjectName = "Sample";
    ASSERT_TRUE(doc.BuildDefaultTree());
    doc.SetCompileService(context.m_pCompileService);
    doc.SetOutputPane(&pane);
    HTREEITEM programs = doc.FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER);
    HTREEITEM heater = AddTreeNode(doc, programs, "Heater", NODE_PROGRAM, "", {1, 1, 0, 0});
    AddTreeNode(doc, heater, "Heater", NODE_PROGRAM_PART, "Heater_PV.st", {'V', 0, 0, 0});
    AddTreeNode(doc, heater, "Heater", NODE_PROGRAM_PART, "Heater_PD.st", {'S', 0, 0, 0});
    parts.sourceTexts[projectDir + "Heater_PV.st"] = "VAR\n    cycles : INT;\nEND_VAR";
    parts.sourceTexts[projectDir + "Heater_PD.st"] =
        "@EBP,6,1,1,0\tcycles := cycles + 1;\n@EBP,6,1,1,1\tHeaterPower := Temperature * 2.0;\n";
    // The globals and the IO-tag file that maps the core's tags onto them: a
    // project without that file loads with the runtime's "Error!" box.
    std::ofstream(projectDir + "Sample_GV.st", std::ios::binary)
        << "VAR_GLOBAL\n    Temperature : REAL;\n    HeaterPower : REAL;\nEND_VAR\n";
    {
        IoTagRecord temperature, power;
        temperature.SetName("Temperature");
        temperature.access = kIoAccessRead;
        power.SetName("HeaterPower");
        power.access = kIoAccessWrite;
        const std::vector<uint8_t> tags = EncodeIoTags({temperature, power});
        std::ofstream(projectDir + "Sample.cxt", std::ios::binary)
            .write(reinterpret_cast<const char*>(tags.data()), static_cast<std::streamsize>(tags.size()));
    }
    HTREEITEM tasks = doc.FindNodeByName(kNoItem, kLabelTasks, NODE_TASK_FOLDER);
    doc.GetNode(tasks)->m_nParam1 = 1;
    HTREEITEM control = AddTreeNode(doc, tasks, "Control", NODE_TASK, "", {100, 1, 1, 1});
    AddTreeNode(doc, control, "Heater", NODE_TASK_PROGRAM, "", {1, 1, 0, 0});
    doc.WriteTaskConfig();

    // The frame's guard, busy and downloaded live in the commands here.
    OnlineSeams seams;
    seams.context = &context;
    seams.client = context.m_pClient;
    seams.output = &pane;
    seams.boxes = &boxes;
    seams.documents = &parts;
    CLocalTargetLauncher launcher;
    seams.launcher = &launcher;
    seams.project = &doc;
    seams.programDir = programDir.string();
    seams.readTargetName = [] { return std::optional<std::string>("localhost"); };
    COnlineCommands commands(seams);

    commands.OnCompile();
    ASSERT_TRUE(pane.Tab(0).ends_with("编译成功！\n")) << GbkToUtf8Lossy(pane.Tab(0) + pane.Tab(3));

    commands.OnStartOnline();
    const int tarvoPid = launcher.LastChild();
    ASSERT_GT(tarvoPid, 0) << "Tarvo was not started by going online";
    auto endTarvo = [&] {
        Remote({kRemoteCloseRequest, "123456"});  // the value that asks it to close
        WaitUntil([&] { return ::waitpid(tarvoPid, nullptr, WNOHANG) == tarvoPid; }, 20000) ||
            (::kill(tarvoPid, SIGKILL), ::waitpid(tarvoPid, nullptr, 0), false);
    };
    EXPECT_EQ(context.m_nOnline, 1) << GbkToUtf8Lossy(pane.Tab(2));
    ASSERT_FALSE(boxes.asked.empty());
    EXPECT_EQ(boxes.asked[0].text, "工程没有下载，请下载工程！");

    commands.OnDownload();
    commands.WaitForDownload();
    EXPECT_NE(pane.Tab(2).find("下载成功！"), std::string::npos) << GbkToUtf8Lossy(pane.Tab(2));
    EXPECT_EQ(commands.Downloaded(), 1);

    commands.OnRun();
    EXPECT_NE(pane.Tab(2).find("开始在线运行成功！"), std::string::npos) << GbkToUtf8Lossy(pane.Tab(2));
    commands.OnOnlineMonitoring();
    char value[CCompileService::kValueTextSize];
    EXPECT_TRUE(WaitUntil(
        [&] {
            loop.ServeOnce(50);
            // The global variable list comes only when the IO-tag file loaded.
            return context.m_pCompileService->FormatValue("Temperature", value) &&
                   context.m_pCompileService->FormatValue("HeaterPower", value);
        },
        15000))
        << GbkToUtf8Lossy(pane.Tab(2)) << " values " << context.m_pCompileService->ValueCount();
    commands.OnTimer();
    commands.OnStopMonitoring();
    EXPECT_EQ(context.m_nMonitoring, 0);
    commands.OnStop();
    EXPECT_NE(pane.Tab(2).find("停止在线运行成功！"), std::string::npos) << GbkToUtf8Lossy(pane.Tab(2));
    commands.OnCloseOnline();
    EXPECT_TRUE(pane.Tab(2).ends_with("停止在线！\n")) << GbkToUtf8Lossy(pane.Tab(2));
    EXPECT_EQ(context.m_nOnline, 0);
    endTarvo();
}

}  // namespace
}  // namespace plc::test
