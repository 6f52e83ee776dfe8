// The online benchmark: compile-all of a generated project of 100 programs
// (213 lines each of structured text with position markers, handed out
// by the document service as the editors would), and one tick of the
// monitoring refresh with 1,000 values in the store, every one formatted as
// the watch list does. Each figure is the best of several runs.
//
// With --tarvo DIR (a folder holding Tarvo and libLodex20.so) it also
// starts that runtime on --port P (3217) in a program folder of its own and
// times the download of the compiled project to it (the best of three).
//
//   bench_online [--folder FOLDER] [--programs N] [--tarvo DIR] [--port P]
//   (N = 250 gives about 50,000 lines)

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/support/BigProject.h"
#include "compiler/CompilerState.h"
#include "compiler/IdCounters.h"
#include "workbench/OnlineCommands.h"
#include "workbench/ServiceContext.h"
#include "workspace/CompileService.h"
#include "workspace/DocumentServices.h"
#include "workspace/OutputPane.h"
#include "workspace/WkspTreeDoc.h"
#include "link/CommClient.h"
#include "link/TarvoRemote.h"
#include "platform/Presence.h"
#include "platform/EventLoop.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace plc;

namespace {

constexpr int kBodyLines = 200;  // a program's code must fit the compiler's 16 KB code buffer
constexpr int kValues = 1000;

struct QuietPane : IOutputSink, IOutputPane {
    size_t bytes = 0;
    std::string errors;  // the error tab of the last compile
    void Append(int tab, const std::string& text) override {
        bytes += text.size();
        if (tab == 3) errors += text;
    }
    std::string info;  // tab 2
    bool AppendText(int tab, const std::string& text) override {
        if (tab == 2 && info.size() < 4096) info += text;
        return bytes += text.size(), true;
    }
    void SelectTab(int) override {}
    void ClearAll() override { errors.clear(); }
};

// The watch list's refresh: every watched name formatted from the store.
struct FormattingWatch : IWatchList {
    CCompileService* service = nullptr;
    std::vector<std::string> names;
    size_t shown = 0;
    void Show() override {}
    void Hide() override {}
    void Empty() override {}
    void Refresh() override {
        char text[CCompileService::kValueTextSize];
        for (const std::string& name : names)
            if (service->FormatValue(name, text)) shown += std::strlen(text);
    }
};

// Starts a program with its output into log; 0 when it cannot start.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    const int failed = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? child : 0;
}

// Ends a child: SIGTERM, then SIGKILL after waitMs.
void End(pid_t child, int waitMs) {
    if (child <= 0) return;
    ::kill(child, SIGTERM);
    for (int i = 0; i < waitMs / 100; ++i) {
        if (::waitpid(child, nullptr, WNOHANG) == child) return;
        ::usleep(100000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// Starts the runtime from a program folder of its own (its own HOME and
// runtime folder), downloads the compiled project to it and ends it.
bool BenchDownload(CWkspTreeDoc& doc, const std::string& base, const std::string& tarvoDir, int port) {
    const fs::path programDir = fs::path(base) / "tarvo";
    fs::create_directories(programDir);
    fs::create_directories(fs::path(base) / "home");
    fs::create_directories(fs::path(base) / "run");
    fs::permissions(fs::path(base) / "run", fs::perms::owner_all);
    ::setenv("HOME", (fs::path(base) / "home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (fs::path(base) / "run").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* file : {"Tarvo", "libLodex20.so"}) {
        std::error_code ec;
        fs::copy_file(fs::path(tarvoDir) / file, programDir / file, ec);
        if (ec) {
            std::fprintf(stderr, "cannot copy %s: %s\n", file, ec.message().c_str());
            return false;
        }
    }
    // One task with the first program, so that the runtime loads the download.
    HTREEITEM tasks = doc.FindNodeByName(kNoItem, kLabelTasks, NODE_TASK_FOLDER);
    HTREEITEM taskItem = bench::AddNode(doc, tasks, "Main", NODE_TASK, "", 100, 3, 2, 1);
    bench::AddNode(doc, taskItem, "P0", NODE_TASK_PROGRAM, "", 1, 1);
    doc.GetNode(tasks)->m_nParam1 = 1;
    doc.WriteTaskConfig();

    // The runtime starts only beside the automation core: the simulated one.
    const pid_t core = Spawn({(fs::path(tarvoDir) / "simcore").string(), "--tags",
                              (fs::path(tarvoDir) / "sample-tags.txt").string()},
                             (fs::path(base) / "core.log").string());
    for (int i = 0; i < 100 && !FindPresence("THubletForm"); ++i) ::usleep(100000);
    const std::string log = (fs::path(base) / "tarvo.log").string();
    const std::string portText = std::to_string(port);
    const pid_t child = Spawn({(programDir / "Tarvo").string(), "--port", portText}, log);
    if (child == 0) {
        std::fprintf(stderr, "cannot start Tarvo\n");
        End(core, 5000);
        return false;
    }
    bool ok = false;
    for (int i = 0; i < 300 && !ok; ++i) {
        ok = TarvoRequest({kRemoteState}, nullptr, 1000).has_value();
        if (!ok) ::usleep(100000);
    }
    if (ok) {
        PollEventLoop loop;
        CCommClient client(loop);
        QuietPane pane;
        // As going online does: the letter, the state, and the project's name.
        ok = client.Connect("127.0.0.1:" + portText) && client.SendCommand('O') == 1 && client.GetTargetState() != 0 &&
             client.QueryProject(doc.GetProjectName()) != -2;
        int result = 0;
        const DownloadSnapshot snapshot = doc.TakeDownloadSnapshot();
        size_t files = 0, bytes = 0;
        for (const auto& entry : fs::directory_iterator(snapshot.projectDir + "Bin"))
            if (entry.is_regular_file()) ++files, bytes += entry.file_size();
        const double downloadMs =
            ok ? bench::BestMs(3, [&] { result = CWkspTreeDoc::Download(snapshot, &client, &pane, nullptr); }) : 0;
        ok = ok && result == 1;
        std::printf("download to Tarvo, %zu object files (%zu KB) and the task file: %.1f ms%s\n", files, bytes / 1024,
                    downloadMs, ok ? "" : " (FAILED)");
        if (!ok) std::fprintf(stderr, "download result %d\n%s\n", result, pane.info.c_str());
        client.Disconnect();
    } else {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "Tarvo does not answer:\n%s\n", text.c_str());
    }
    TarvoRequest({kRemoteCloseRequest, "123456"}, nullptr, 5000);  // the value that asks it to close
    End(child, 10000);
    End(core, 5000);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string base, tarvoDir;
    int programCount = 100;
    int port = 3217;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--folder") == 0) base = argv[i + 1];
        if (std::strcmp(argv[i], "--programs") == 0) programCount = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--tarvo") == 0) tarvoDir = argv[i + 1];
        if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);
    }
    if (base.empty()) {
        char pattern[] = "/tmp/bench-online-XXXXXX";
        if (!::mkdtemp(pattern)) return 1;
        base = pattern;
    }
    const std::string projectDir = base + "/Big/";
    fs::create_directories(projectDir);

    QuietPane pane;
    SetOutputSink(&pane);
    bench::QuietServices parts;
    CIdCounters counters;
    CCompileService service(&counters);
    CWkspTreeDoc doc(std::string(PLC_SOURCE_DIR) + "/resources", nullptr, &parts, nullptr);
    doc.m_strProjectDir = projectDir;
    doc.m_strProjectName = "Big";
    doc.BuildDefaultTree();
    std::FILE* globals = std::fopen((projectDir + "Big_GV.st").c_str(), "w");  // the empty globals document
    if (globals) std::fclose(globals);
    doc.SetCompileService(&service);
    doc.SetOutputPane(&pane);
    HTREEITEM programs = doc.FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER);
    size_t lines = 0;
    for (int p = 0; p < programCount; ++p) {
        const std::string name = "P" + std::to_string(p);
        HTREEITEM program = bench::AddNode(doc, programs, name, NODE_PROGRAM, "", 1, p + 1);
        bench::AddNode(doc, program, name, NODE_PROGRAM_PART, name + "_PV.st", 'V', 0);
        bench::AddNode(doc, program, name, NODE_PROGRAM_PART, name + "_PD.st", 'S', 0);
        std::string vars = "VAR\n";
        for (int v = 0; v < 8; ++v) vars += "  v" + std::to_string(v) + " : INT := " + std::to_string(v) + ";\n";
        vars += "  t : TIME := T#1s;\n  on : BOOL;\nEND_VAR";
        std::string body;
        for (int l = 0; l < kBodyLines; ++l) {
            body += "@EBP,6,1," + std::to_string(p + 1) + "," + std::to_string(l + 1) + "\t";
            switch (l % 4) {
                case 0: body += "v" + std::to_string(l % 8) + " := v" + std::to_string((l + 1) % 8) + " + 1;\n"; break;
                case 1: body += "IF v1 > 100 THEN v1 := 0; END_IF;\n"; break;
                case 2: body += "on := NOT on;\n"; break;
                default: body += "v2 := v3 * 2 - v4;\n"; break;
            }
        }
        parts.texts[projectDir + name + "_PV.st"] = vars;
        parts.texts[projectDir + name + "_PD.st"] = body;
        lines += 11 + kBodyLines + 2;
    }
    bool ok = true;
    double compileMs = bench::BestMs(3, [&] { ok = doc.CompileAll() && ok; });
    std::printf("compile-all, %d programs, %zu lines: %.1f ms%s\n", programCount, lines, compileMs,
                ok ? "" : " (FAILED)");
    if (!ok) std::fprintf(stderr, "%s\n", pane.errors.c_str());

    PollEventLoop loop;
    CServiceContext context(loop);
    FormattingWatch watch;
    watch.service = context.m_pCompileService;
    std::vector<MonitoredValueRecord> records;
    for (int i = 0; i < kValues; ++i) {
        std::string name = "P" + std::to_string(i % programCount) + ".v" + std::to_string(i);
        watch.names.push_back(name);
        records.push_back(i % 3 == 0   ? MonitoredValueRecord::Integer(name, i)
                          : i % 3 == 1 ? MonitoredValueRecord::Real(name, i * 0.5)
                                       : MonitoredValueRecord::Bool(name, i & 1));
    }
    context.m_pCompileService->UpdateValues(records.data(), kValues);
    context.m_nMonitoring = 1;
    OnlineSeams seams;
    seams.context = &context;
    seams.documents = &parts;
    seams.watch = &watch;
    COnlineCommands commands(seams);
    double tickMs = bench::BestMs(20, [&] { commands.OnTimer(); });
    std::printf("refresh tick, %d stored values formatted: %.3f ms\n", kValues, tickMs);
    if (!tarvoDir.empty() && ok) ok = BenchDownload(doc, base, tarvoDir, port);
    SetOutputSink(nullptr);
    fs::remove_all(base);
    return ok ? 0 : 1;
}
