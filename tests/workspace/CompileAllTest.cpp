// Compile-all of a project document through the real compile service, with a
// document service that hands out each program part's text; and the
// download with a scripted client.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "compiler/IdCounters.h"
#include "compiler/SourceFile.h"
#include "link/ICommClient.h"
#include "support/RecordingOutputPane.h"
#include "workspace/CompileService.h"
#include "support/ProjectNodes.h"
#include "workspace/ProjectFixture.h"

namespace plc::test {
namespace {

namespace fs = std::filesystem;

// Program parts by path; every request recorded.
class PartTextServices : public FakeDocumentServices {
public:
    // The arguments of one GetPouSourceText call, kept so that tests can check which parts were
    // asked for, in what order and with which flags.
    struct Request {
        std::string path;
        int nodeType, pouId;
        bool debug;
    };
    // Keyed by the full path, the project folder followed by the part's file name. A path with no
    // entry plays the part of a text that cannot be found.
    std::map<std::string, std::string> texts;
    std::vector<Request> requests;
    std::optional<std::string> GetPouSourceText(const std::string& path, int nodeType, int pouId, bool debug) override {
        // Recorded before the lookup, so a request that finds no text counts as well.
        requests.push_back({path, nodeType, pouId, debug});
        auto it = texts.find(path);
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
};

// Runs a real document and a real compile service on a project in a temporary folder. Program
// texts come from the parts map, while functions and blocks are files on disk. Progress lands in
// tab 0 of the pane, errors in tab 3 and the download log in tab 2.
class CompileAllTest : public ProjectFixture {
protected:
    CompileAllTest() : service(&counters) {
        fs::create_directories(dir.Path() / "prog" / "library");
        // The document is given dir/prog as its program folder, and the system library has to lie
        // in the library folder below it before a compile starts.
        fs::copy_file(fs::path(PLC_SOURCE_DIR) / "resources" / "library" / "stStdLib.lib",
                      dir.Path() / "prog" / "library" / "stStdLib.lib");
        docWithParts.SetCompileService(&service);
        docWithParts.SetOutputPane(&pane);
    }
    void SetUp() override {
        // NewProject asks the dialog for a name and a folder, so the scripted answer must be
        // queued before the call.
        dialogs.newProjectAnswers.push_back(NewProjectChoice{base, "Demo"});
        docWithParts.NewProject();
        ASSERT_TRUE(docWithParts.m_bProjectOpen);
        // Paths are built by appending a file name straight to this string, so it has to end in a
        // separator.
        projectDir = docWithParts.m_strProjectDir;
    }
    HTREEITEM Add(HTREEITEM parent, const std::string& name, int32_t type, const std::string& file, int32_t p1 = 0,
                  int32_t p2 = 0) {
        // Only the first two of the node's four parameters vary in these tests. Their meaning
        // depends on the node type.
        return AddTreeNode(docWithParts, parent, name, type, file, {p1, p2, 0, 0});
    }
    HTREEITEM Folder(const char* label, int32_t type) { return docWithParts.FindNodeByName(kNoItem, label, type); }
    void WriteSource(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // A program with a variable part and a text body given by their texts.
    void AddProgram(const std::string& name, int pouId, const std::string& vars, const std::string& body) {
        // The program node has no file of its own. It carries the POU id and holds two children,
        // the variable part 'V' and the body 'S', whose order decides the order of the requests.
        HTREEITEM program = Add(Folder(kLabelPrograms, NODE_PROGRAM_FOLDER), name, NODE_PROGRAM, "", 1, pouId);
        Add(program, name, NODE_PROGRAM_PART, name + "_PV.st", 'V');
        Add(program, name, NODE_PROGRAM_PART, name + "_PD.st", 'S');
        // The texts exist only in the map. No file is written for a program part.
        parts.texts[projectDir + name + "_PV.st"] = vars;
        parts.texts[projectDir + name + "_PD.st"] = body;
    }
    std::vector<std::string> BinFiles() {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code overload, a Bin that cannot be opened gives an empty list and no
        // exception. Directory order is unspecified, so the names are sorted afterwards.
        for (const auto& entry : fs::directory_iterator(projectDir + "Bin", ec)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    PartTextServices parts;
    RecordingOutputPane pane;
    CIdCounters counters;
    CCompileService service;
    // Declared after the service, the pane and the parts it points to, so it is destroyed before
    // them. Keep this order when adding members.
    CWkspTreeDoc docWithParts{dir.Path().string() + "/prog", &dialogs, &parts, &boxes};
    std::string projectDir;
};

// The whole of tab 0 for a project with nothing in it: each step prints its heading, and no names
// stand between them.
constexpr char kEmptyTranscript[] =
    "\t\t工程名称：Demo\n\n正在编译数据类型...\n正在编译系统库...\n正在编译全局变量...\n正在编译功能...\n"
    "正在编译功能块...\n正在编译程序...\n正在连接...\n\n编译成功！\n";

TEST_F(CompileAllTest, EmptyProjectCompilesWithEveryProgressLine) {
    EXPECT_TRUE(docWithParts.CompileAll());
    EXPECT_EQ(pane.Tab(0), kEmptyTranscript);
    EXPECT_EQ(pane.Tab(3), "");
    EXPECT_EQ(pane.shown, 0);
    EXPECT_EQ(pane.clears, 1);
    EXPECT_FALSE(BinFiles().empty());
    // CompileAll must close the compile it opened, or the next BeginCompile would be refused.
    EXPECT_FALSE(service.IsCompileOpen());
}

TEST_F(CompileAllTest, ProgramsAreAssembledFromTheirPartsInTreeOrder) {
    AddProgram("Heater", 3, "VAR power : INT; END_VAR", "power := power + 1;");
    AddProgram("Blink", 4, "VAR lamp : BOOL; END_VAR", "lamp := NOT lamp;");
    EXPECT_TRUE(docWithParts.CompileAll()) << pane.Tab(3);
    EXPECT_NE(pane.Tab(0).find("正在编译程序...\nHeater\nBlink\n正在连接...\n\n编译成功！\n"), std::string::npos);
    // Two programs with two parts each. Requests 0 and 1 are Heater's variables and body, 2 and 3
    // are Blink's.
    ASSERT_EQ(parts.requests.size(), 4u);
    EXPECT_FALSE(parts.requests[0].debug);  // the variable part carries no markers
    EXPECT_TRUE(parts.requests[1].debug);
    EXPECT_EQ(parts.requests[1].nodeType, NODE_PROGRAM_PART);
    // The part nodes were added without an id, so the 3 can only come from the program node above
    // them.
    EXPECT_EQ(parts.requests[1].pouId, 3);
    auto files = BinFiles();
    EXPECT_NE(std::find(files.begin(), files.end(), "progNode.o"), files.end());
}

TEST_F(CompileAllTest, ErrorInFirstProgramStopsBeforeTheSecond) {
    AddProgram("Heater", 3, "VAR power : INT; END_VAR", "power := ;");
    AddProgram("Blink", 4, "VAR lamp : BOOL; END_VAR", "lamp := NOT lamp;");
    EXPECT_FALSE(docWithParts.CompileAll());
    EXPECT_TRUE(pane.Tab(0).ends_with("正在编译程序...\nHeater\n\n\n编译失败！\n")) << pane.Tab(0);
    EXPECT_EQ(pane.shown, 3);
    EXPECT_NE(pane.Tab(3), "");
    // Both of Heater's parts are fetched before its text is compiled, which makes two.
    EXPECT_EQ(parts.requests.size(), 2u);  // Blink's parts never asked for
    EXPECT_TRUE(BinFiles().empty());
}

TEST_F(CompileAllTest, MissingPartFailsWithItsPath) {
    AddProgram("Heater", 3, "VAR power : INT; END_VAR", "power := 1;");
    // The node stays in the tree and only its text goes, so the compile reaches the part and must
    // report the full path it asked for.
    parts.texts.erase(projectDir + "Heater_PD.st");
    EXPECT_FALSE(docWithParts.CompileAll());
    EXPECT_NE(pane.Tab(0).find("\n程序文件 " + projectDir + "Heater_PD.st 没有找到！\n\n编译失败！\n"), std::string::npos);
    EXPECT_EQ(pane.shown, 3);
}

TEST_F(CompileAllTest, LibrariesOwnAndImportedCompiledOnceEach) {
    TempFolder elsewhere("plc-import");
    std::string imported = elsewhere.Path().string() + "/Scale_F.st";
    WriteSource(imported, "FUNCTION Scale : INT\nVAR_INPUT v : INT; END_VAR\nScale := v * 2;\nEND_FUNCTION\n");
    // An imported file lies outside the project and is stored with its full path. An own file,
    // such as Count_B.st below, is stored by name and looked up in the project folder.
    Add(Folder(kLabelFunctions, NODE_FUNCTION_FOLDER), "Scale", NODE_FUNCTION, imported, kOriginImported, 1);
    WriteSource(projectDir + "Count_B.st",
                "FUNCTION_BLOCK Count\nVAR_OUTPUT n : INT; END_VAR\nn := Scale(n);\nEND_FUNCTION_BLOCK\n");
    Add(Folder(kLabelFunctionBlocks, NODE_FB_FOLDER), "Count", NODE_FB, "Count_B.st", kOriginOwn, 2);
    // Main uses Count and Count calls Scale, so the compile only succeeds if functions come before
    // blocks and blocks before programs.
    AddProgram("Main", 3, "VAR c : Count; END_VAR", "c();");
    EXPECT_TRUE(docWithParts.CompileAll()) << pane.Tab(3);
    // The system library is compiled in its own step only: compiling it twice
    // would declare its blocks twice.
    EXPECT_NE(pane.Tab(0).find("正在编译功能...\nScale\n正在编译功能块...\nCount\n正在编译程序...\nMain\n"),
              std::string::npos)
        << pane.Tab(0);
}

TEST_F(CompileAllTest, RefusedBinFailsAndWritesNothing) {
    // A plain file takes the name, so the Bin folder cannot be created. The compile gives up
    // before its first heading, which is why the transcript holds just the failure line.
    WriteSource(projectDir + "Bin", "not a folder");
    EXPECT_FALSE(docWithParts.CompileAll());
    EXPECT_EQ(pane.Tab(0), "\n\n编译失败！\n");
    EXPECT_EQ(pane.shown, 3);
    EXPECT_FALSE(service.IsCompileOpen());
}

TEST_F(CompileAllTest, EveryProgramTextEndsInTheEndMark) {
    AddProgram("Heater", 3, "VAR power : INT; END_VAR", "power := 1;");
    // Opens a compile behind the document's back. CompileAll then finds the service busy and
    // fails, although the program itself is valid.
    ASSERT_TRUE(service.BeginCompile(""));
    EXPECT_FALSE(docWithParts.CompileAll());  // one compile at a time
    service.EndCompile();
    EXPECT_EQ(WrapProgramText("Heater", "x").back(), kEndOfText);
}

// ---- Download ----

class ScriptedClient : public ICommClient {
public:
    std::vector<std::pair<std::string, std::string>> sent;  // local path, remote folder
    // Counted from 0 and compared after the send is recorded, so a refused send is part of sent
    // too. -1 matches no send.
    int refuseAt = -1;  // the index of the send that fails
    bool Connect(const std::string&) override { return true; }
    bool Disconnect() override { return true; }
    int SendCommand(char) override { return 1; }
    int SingleStep(const std::string&) override { return 1; }
    int SetBreakpoint(const int32_t*, bool) override { return 1; }
    int ClearAllBreakpoints() override { return 1; }
    int SendFile(const std::string& path, const std::string& folder) override {
        sent.emplace_back(path, folder);
        if (static_cast<int>(sent.size()) - 1 == refuseAt) return 0;
        // A send succeeds only if the local file exists. A path with nothing behind it therefore
        // fails just as a refusal does.
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? 1 : 0;
    }
    int QueryProject(const std::string&) override { return 1; }
    int GetTargetState() override { return 'C'; }
};

class DownloadTest : public CompileAllTest {
protected:
    void SetUp() override {
        // The base class creates the project and sets projectDir, which the lines below need.
        CompileAllTest::SetUp();
        docWithParts.SetCommClient(&client);
        HTREEITEM tasks = Folder(kLabelTasks, NODE_TASK_FOLDER);
        // A non-zero value here lets the download start. NoTaskAsksAndSendsNothing sets it back to
        // 0 to get the warning.
        docWithParts.GetNode(tasks)->m_nParam1 = 1;
        WriteSource(projectDir + docWithParts.GetNode(tasks)->m_strFile, "tasks");
        fs::create_directories(projectDir + "Bin");
        // Written out of order on purpose, so that sending a to e shows that the names are sorted.
        // The content does not matter, as the download only passes the files on.
        for (const char* name : {"e.o", "a.o", "c.o", "b.o", "d.o"}) WriteSource(projectDir + "Bin/" + name, name);
    }
    ScriptedClient client;
};

TEST_F(DownloadTest, FiveObjectFilesWithoutIoMapping) {
    EXPECT_EQ(docWithParts.Download(), 1);
    EXPECT_EQ(pane.Tab(2),
              "开始下载...\n下载配置文件 ... OK\n下载Zelvane标签文件失败！\n"
              "Bin\\a.o  ......  OK\nBin\\b.o  ......  OK\nBin\\c.o  ......  OK\nBin\\d.o  ......  OK\n"
              "Bin\\e.o  ......  OK\n下载成功！\n");
    EXPECT_EQ(pane.shown, 2);
    // The task file, the IO file and five object files. The IO file does not exist, so its send
    // fails and is logged, but the download goes on and still returns 1.
    ASSERT_EQ(client.sent.size(), 7u);
    EXPECT_EQ(client.sent[0].second, "");
    EXPECT_EQ(client.sent[2].second, "Bin");
    EXPECT_TRUE(client.sent[2].first.ends_with("/Bin/a.o"));
}

TEST_F(DownloadTest, NoTaskAsksAndSendsNothing) {
    docWithParts.GetNode(Folder(kLabelTasks, NODE_TASK_FOLDER))->m_nParam1 = 0;
    // The check comes before the first log line and the first send. The user gets one message box
    // and the return value tells this case from a failed transfer.
    EXPECT_EQ(docWithParts.Download(), -2);
    EXPECT_EQ(pane.Tab(2), "");
    EXPECT_TRUE(client.sent.empty());
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "请先配置任务，然后再下载！");
    EXPECT_EQ(boxes.asked[0].title, "警告");
}

TEST_F(DownloadTest, SubfoldersAndLinksAreSkipped) {
    // The folder and the link both have names ending in .o, so the name alone would let them
    // through. The count stays at 7 because only regular files are sent.
    fs::create_directories(projectDir + "Bin/sub.o");
    fs::create_symlink(projectDir + "Bin/a.o", projectDir + "Bin/link.o");
    EXPECT_EQ(docWithParts.Download(), 1);
    EXPECT_EQ(client.sent.size(), 7u);
    EXPECT_EQ(pane.Tab(2).find("sub.o"), std::string::npos);
    EXPECT_EQ(pane.Tab(2).find("link.o"), std::string::npos);
}

TEST_F(DownloadTest, RefusalOnTheThirdObjectFileEndsTheDownload) {
    client.refuseAt = 4;  // task file, IO file, a.o, b.o, then c.o
    EXPECT_EQ(docWithParts.Download(), 0);
    EXPECT_TRUE(pane.Tab(2).ends_with("Bin\\b.o  ......  OK\nBin\\c.o  ......  FALSE\n下载失败！\n")) << pane.Tab(2);
    // The refused c.o is the fifth and last send, and d.o and e.o are not tried. A failed object
    // file ends the download, unlike the failed IO file before it.
    EXPECT_EQ(client.sent.size(), 5u);
}

TEST_F(DownloadTest, NoObjectFileAndNoClient) {
    fs::remove_all(projectDir + "Bin");
    EXPECT_EQ(docWithParts.Download(), 0);
    EXPECT_TRUE(pane.Tab(2).ends_with("下载失败！请确认工程已编译！\n"));
    // The static form works on a snapshot and not on the live document. With no client it returns
    // -1, distinct from the 0 of a transfer that failed.
    EXPECT_EQ(CWkspTreeDoc::Download(docWithParts.TakeDownloadSnapshot(), nullptr, &pane, &boxes), -1);
    EXPECT_TRUE(pane.Tab(2).ends_with("下载失败！\n"));
}

TEST_F(DownloadTest, MissingTaskFileSendsNothingElse) {
    fs::remove(projectDir + docWithParts.GetNode(Folder(kLabelTasks, NODE_TASK_FOLDER))->m_strFile);
    EXPECT_EQ(docWithParts.Download(), 0);
    EXPECT_EQ(pane.Tab(2), "开始下载...\n下载配置文件失败！\n");
    // The one send is the task file itself, which was tried and failed. Nothing may follow without
    // it.
    EXPECT_EQ(client.sent.size(), 1u);
}

}  // namespace
}  // namespace plc::test
