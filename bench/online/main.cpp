// The online benchmark: compile-all of a generated project of 100 programs
// (213 lines each of structured text with position markers, handed out
// by the document service as the editors would), and one tick of the
// monitoring refresh with 1,000 values in the store, every one formatted as
// the watch list does. Each figure is the best of several runs.
//
//   bench_online [--folder FOLDER] [--programs N]   (N = 250 gives about 50,000 lines)

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "compiler/CompilerState.h"
#include "compiler/IdCounters.h"
#include "workbench/OnlineCommands.h"
#include "workbench/ServiceContext.h"
#include "workspace/CompileService.h"
#include "workspace/DocumentServices.h"
#include "workspace/OutputPane.h"
#include "workspace/WkspTreeDoc.h"
#include "platform/EventLoop.h"

namespace fs = std::filesystem;
using namespace plc;

namespace {

constexpr int kBodyLines = 200;  // a program's code must fit the compiler's 16 KB code buffer
constexpr int kValues = 1000;

struct PartTexts : IDocumentServices {
    std::map<std::string, std::string> texts;
    bool CreatePouDocument(const std::string&, const std::string&, const std::string&, int, int, int, bool) override {
        return true;
    }
    void SaveModifiedDocuments() override {}
    bool SaveAllModified() override { return true; }
    void CloseAllDocuments() override {}
    int CloseDocumentByPath(const std::string&) override { return 0; }
    std::optional<std::string> GetPouSourceText(const std::string& path, int, int, bool) override {
        auto it = texts.find(path);
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
    void BroadcastOnlineState(bool, bool) override {}
    void ShowDocumentMenu(bool) override {}
    void RefreshVariableWorksheet() override {}
    void AddToRecentFiles(const std::string&) override {}
};

struct QuietPane : IOutputSink, IOutputPane {
    size_t bytes = 0;
    std::string errors;  // the error tab of the last compile
    void Append(int tab, const std::string& text) override {
        bytes += text.size();
        if (tab == 3) errors += text;
    }
    bool AppendText(int, const std::string& text) override { return bytes += text.size(), true; }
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

double BestMs(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::string base;
    int programCount = 100;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--folder") == 0) base = argv[i + 1];
        if (std::strcmp(argv[i], "--programs") == 0) programCount = std::max(1, std::atoi(argv[i + 1]));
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
    PartTexts parts;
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
        auto add = [&](HTREEITEM parent, int32_t type, const std::string& file, int32_t p1, int32_t p2) {
            CProjNode* node = doc.NewNode();
            node->m_strName = name;
            node->m_nType = type;
            node->m_strFile = file;
            node->m_nParam1 = p1;
            node->m_nParam2 = p2;
            HTREEITEM item = doc.m_pTree->InsertItem(name, 0, parent);
            doc.m_pTree->SetItemData(item, node);
            return item;
        };
        HTREEITEM program = add(programs, NODE_PROGRAM, "", 1, p + 1);
        add(program, NODE_PROGRAM_PART, name + "_PV.st", 'V', 0);
        add(program, NODE_PROGRAM_PART, name + "_PD.st", 'S', 0);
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
    double compileMs = BestMs(3, [&] { ok = doc.CompileAll() && ok; });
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
    double tickMs = BestMs(20, [&] { commands.OnTimer(); });
    std::printf("refresh tick, %d stored values formatted: %.3f ms\n", kValues, tickMs);
    SetOutputSink(nullptr);
    fs::remove_all(base);
    return ok ? 0 : 1;
}
