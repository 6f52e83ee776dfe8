// The project-tree benchmark: a project of 1,000 POUs (250 each of programs
// with their two parts, function blocks, functions and data types); the time
// to fill the project pane with it, and an add, a rename and a delete of a
// function through the project document (each ending with the save of the
// project and the task file). Each figure is the best of several runs.
//
//   QT_QPA_PLATFORM=offscreen bench_projecttree

#include <stdlib.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "workspace/DocumentServices.h"
#include "workspace/MessageBoxService.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/WorkspaceDialogs.h"
#include "workspace/ui/ProjectTreeModel.h"
#include "workspace/ui/WkspTreeView.h"

namespace fs = std::filesystem;
using namespace plc;

namespace {

struct FileServices : IDocumentServices {
    bool CreatePouDocument(const std::string& path, const std::string&, const std::string& text, int, int, int,
                           bool) override {
        std::ofstream(path) << text;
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

struct Scripted : IWorkspaceDialogs {
    std::string base, name;
    std::optional<NewProjectChoice> RunNewProjectDialog(NewProjectMode) override {
        fs::create_directories(base + "Big");
        return NewProjectChoice{base, "Big"};
    }
    std::optional<InsertPouChoice> RunInsertPouDialog(int) override { return InsertPouChoice{name, false, 1}; }
    std::optional<std::string> RunRenameDialog(const std::string&, int) override { return name; }
    std::optional<std::string> RunDefinitionDialog(bool, const std::string& n) override {
        return "FUNCTION " + n + " : INT\nEND_FUNCTION\n";
    }
};

struct Yes : IMessageBoxService {
    MessageBoxAnswer Ask(const MessageBoxRequest&) override { return MessageBoxAnswer::Yes; }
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
    QApplication app(argc, argv);
    std::string pattern = (fs::temp_directory_path() / "bench-projecttree-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const std::string folder = pattern;
    FileServices services;
    Scripted dialogs;
    Yes boxes;
    dialogs.base = folder + "/";
    CWkspTreeDoc doc(folder, &dialogs, &services, &boxes);
    doc.NewProject();
    if (!doc.m_bProjectOpen) return 1;
    const int kPerKind = 250;
    HTREEITEM types = doc.FindNodeByName(kNoItem, kLabelDataTypes, NODE_DATATYPE_FOLDER);
    HTREEITEM programs = doc.FindNodeByName(kNoItem, kLabelPrograms, NODE_PROGRAM_FOLDER);
    HTREEITEM fbs = doc.FindNodeByName(kNoItem, kLabelFunctionBlocks, NODE_FB_FOLDER);
    HTREEITEM functions = doc.FindNodeByName(kNoItem, kLabelFunctions, NODE_FUNCTION_FOLDER);
    for (int i = 0; i < kPerKind; ++i) {
        std::string n = std::to_string(1000 + i);
        Add(doc, types, "Type" + n, NODE_STRUCT_TYPE, "Type" + n + "_D.st", 1, i);
        HTREEITEM program = Add(doc, programs, "Prog" + n, NODE_PROGRAM, "", 1, i);
        Add(doc, program, "Prog" + n, NODE_PROGRAM_PART, "Prog" + n + "_PV.st", 'V', 0);
        Add(doc, program, "Prog" + n, NODE_PROGRAM_PART, "Prog" + n + "_PD.st", 'S', 0);
        Add(doc, fbs, "Block" + n, NODE_FB, "Block" + n + "_B.st", 1, i + 1);
        Add(doc, functions, "Func" + n, NODE_FUNCTION, "Func" + n + "_F.st", 1, i);
        std::ofstream(folder + "/Big/Func" + n + "_F.st") << "FUNCTION Func" << n << " : INT\nEND_FUNCTION\n";
    }
    doc.GetNode(functions)->m_nParam1 = kPerKind - 1;
    doc.SaveProject();

    double fill = BestMs(5, [&] {
        CWkspTreeView view(&doc);
        view.resize(300, 800);
        view.expandAll();
        view.show();
        app.processEvents();
    });
    CWkspTreeView view(&doc);
    view.resize(300, 800);
    view.show();
    int round = 0;
    double add = 1e300, rename = 1e300, remove = 1e300;
    for (int i = 0; i < 5; ++i, ++round) {
        std::string name = "Func0500x" + std::to_string(round);
        dialogs.name = name;
        doc.m_pTree->SelectItem(functions);
        add = std::min(add, BestMs(1, [&] {
            doc.AddPouNode(3);
            view.TreeModel()->Flush();
        }));
        HTREEITEM item = doc.FindNodeByName(functions, name, NODE_FUNCTION);
        dialogs.name = name + "r";
        doc.m_pTree->SelectItem(item);
        rename = std::min(rename, BestMs(1, [&] {
            doc.RenameNode();
            view.TreeModel()->Flush();
        }));
        doc.m_pTree->SelectItem(doc.FindNodeByName(functions, name + "r", NODE_FUNCTION));
        remove = std::min(remove, BestMs(1, [&] {
            doc.DeleteNode();
            view.TreeModel()->Flush();
        }));
    }
    std::printf("project of %d POUs: %zu tree items\n", 4 * kPerKind, doc.m_pTree->GetCount());
    std::printf("fill the pane (view, mirror, expand all, first paint): %.2f ms\n", fill);
    std::printf("add a function (file, save, pane): %.2f ms\n", add);
    std::printf("rename a function (move, save, pane): %.2f ms\n", rename);
    std::printf("delete a function (remove, save, pane): %.2f ms\n", remove);
    fs::remove_all(folder);
    return 0;
}
