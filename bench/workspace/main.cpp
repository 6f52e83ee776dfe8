// The project benchmark: a project of 1,000 POUs (250 each of programs with
// their two parts, function blocks, functions and data types) saved and
// opened again through the project document. Each figure is the best of
// several runs.
//
//   bench_workspace [--folder FOLDER]

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "workspace/DocumentServices.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/WorkspaceDialogs.h"

namespace fs = std::filesystem;
using namespace plc;

namespace {

struct NoServices : IDocumentServices {
    bool CreatePouDocument(const std::string&, const std::string&, const std::string&, int, int, int,
                           bool) override {
        return true;
    }
    void SaveModifiedDocuments() override {}
    bool SaveAllModified() override { return true; }
    void CloseAllDocuments() override {}
    int CloseDocumentByPath(const std::string&) override { return 0; }
    std::optional<std::string> GetPouSourceText(const std::string&, int, int, bool) override { return {}; }
    void BroadcastOnlineState(bool, bool) override {}
    void ShowDocumentMenu(bool) override {}
    void RefreshVariableWorksheet() override {}
    void AddToRecentFiles(const std::string&) override {}
};

struct OneProject : IWorkspaceDialogs {
    std::string base;
    std::optional<NewProjectChoice> RunNewProjectDialog(NewProjectMode) override {
        fs::create_directories(base + "Big");
        return NewProjectChoice{base, "Big"};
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

HTREEITEM Add(CWkspTreeDoc& doc, HTREEITEM parent, const std::string& name, int32_t type, const std::string& file,
              int32_t p1, int32_t p2) {
    CProjNode* node = doc.NewNode();
    node->m_strName = name;
    node->m_nType = type;
    node->m_strFile = file;
    node->m_nParam1 = p1;
    node->m_nParam2 = p2;
    HTREEITEM item = doc.m_pTree->InsertItem(name, CWkspTreeDoc::GetNodeImage(type, 'N'), parent);
    doc.m_pTree->SetItemData(item, node);
    return item;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--folder") == 0) folder = argv[i + 1];
    bool own = folder.empty();
    if (own) {
        std::string pattern = (fs::temp_directory_path() / "bench-workspace-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return 1;
        folder = pattern;
    }
    NoServices services;
    OneProject dialogs;
    dialogs.base = folder + "/";
    CWkspTreeDoc doc(folder, &dialogs, &services, nullptr);
    doc.NewProject();
    if (!doc.m_bProjectOpen) return 1;

    const int kPerKind = 250;
    HTREEITEM types = doc.FindNodeByName(kNoItem, kLabelDataTypes, NODE_DATATYPE_FOLDER);
    HTREEITEM programs = doc.FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER);
    HTREEITEM fbs = doc.FindNodeByName(kNoItem, kLabelFunctionBlocks, NODE_FB_FOLDER);
    HTREEITEM functions = doc.FindNodeByName(kNoItem, kLabelFunctions, NODE_FUNCTION_FOLDER);
    for (int i = 0; i < kPerKind; ++i) {
        std::string n = std::to_string(i);
        Add(doc, types, "Type" + n, NODE_STRUCT_TYPE, "Type" + n + "_D.st", 1, i);
        HTREEITEM program = Add(doc, programs, "Prog" + n, NODE_PROGRAM, "", 1, i);
        Add(doc, program, "Prog" + n, NODE_PROGRAM_PART, "Prog" + n + "_PV.st", 'V', 0);
        Add(doc, program, "Prog" + n, NODE_PROGRAM_PART, "Prog" + n + "_PD.st", 'S', 0);
        Add(doc, fbs, "Block" + n, NODE_FB, "Block" + n + "_B.st", 1, i + 1);
        Add(doc, functions, "Func" + n, NODE_FUNCTION, "Func" + n + "_F.st", 1, i);
    }
    const std::string path = doc.GetPathName();
    double save = BestMs(10, [&] {
        doc.SetModifiedFlag();
        if (!doc.SaveProject()) std::exit(1);
    });
    size_t bytes = fs::file_size(path);
    size_t items = doc.m_pTree->GetCount();
    double open = BestMs(10, [&] {
        if (!doc.OpenProject(path)) std::exit(1);
    });
    std::printf("project of %d POUs: %zu tree items, %zu bytes\n", 4 * kPerKind, items, bytes);
    std::printf("save (task file and project file): %.2f ms\n", save);
    std::printf("open (close, read, check): %.2f ms\n", open);
    if (own) fs::remove_all(folder);
    return 0;
}
