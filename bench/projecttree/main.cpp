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

#include "bench/support/BigProject.h"
#include "workspace/DocumentServices.h"
#include "workspace/MessageBoxService.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/WorkspaceDialogs.h"
#include "workspace/ui/ProjectTreeModel.h"
#include "workspace/ui/WkspTreeView.h"

namespace fs = std::filesystem;
using namespace plc;

namespace {

// Answers the document's dialogs from two fields, so no run waits for a user. Each method reads
// base or name when it is called, so main must set them before the operation that asks. base has
// to end in a slash, because the project folder is plain concatenation: base + "Big".
struct Scripted : IWorkspaceDialogs {
    std::string base, name;
    std::optional<NewProjectChoice> RunNewProjectDialog(NewProjectMode) override {
        // The folder must exist before the project is filled, since the function files are later
        // written straight into Big.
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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string pattern = (fs::temp_directory_path() / "bench-projecttree-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer; the
    // folder name is copied only afterwards.
    if (!::mkdtemp(pattern.data())) return 1;
    const std::string folder = pattern;
    bench::QuietServices services(true);
    Scripted dialogs;
    Yes boxes;
    dialogs.base = folder + "/";
    CWkspTreeDoc doc(folder, &dialogs, &services, &boxes);
    doc.NewProject();
    if (!doc.m_bProjectOpen) return 1;
    const int kPerKind = 250;
    // The functions get numbers 1000 to 1249, and each file name here must match the one
    // FillBigProject stores in the node, such as Func1000_F.st.
    bench::FillBigProject(doc, kPerKind, 1000, [&](const std::string& n) {
        std::ofstream(folder + "/Big/Func" + n + "_F.st") << "FUNCTION Func" << n << " : INT\nEND_FUNCTION\n";
    });
    HTREEITEM functions = doc.FindNodeByName(kNoItem, kLabelFunctions, NODE_FUNCTION_FOLDER);
    // The fill numbers the functions 0 to 249 in m_nParam2 but touches only the new nodes, so the
    // folder's own number is set here to the last one, 249.
    doc.GetNode(functions)->m_nParam1 = kPerKind - 1;
    doc.SaveProject();

    // The view is local to the timed work, so its destruction counts in each of the five runs too.
    double fill = bench::BestMs(5, [&] {
        CWkspTreeView view(&doc);
        view.resize(300, 800);
        view.expandAll();
        view.show();
        // show() only queues the painting; without this the time would end before the first paint.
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
        // One run per round, because an edit changes the tree and cannot be repeated under the
        // same name; std::min across the rounds picks the best.
        add = std::min(add, bench::BestMs(1, [&] {
            doc.AddPouNode(3);
            // The flush stays inside the timed work so that the pane's update is counted with the
            // edit.
            view.TreeModel()->Flush();
        }));
        HTREEITEM item = doc.FindNodeByName(functions, name, NODE_FUNCTION);
        dialogs.name = name + "r";
        doc.m_pTree->SelectItem(item);
        rename = std::min(rename, bench::BestMs(1, [&] {
            doc.RenameNode();
            view.TreeModel()->Flush();
        }));
        // The function is now found only under its new name, such as Func0500x0r. Deleting it
        // brings the project back to its size before the round, so the rounds compare like with
        // like.
        doc.m_pTree->SelectItem(doc.FindNodeByName(functions, name + "r", NODE_FUNCTION));
        remove = std::min(remove, bench::BestMs(1, [&] {
            doc.DeleteNode();
            view.TreeModel()->Flush();
        }));
    }
    // The item count exceeds the 1,000 POUs: the two parts of each of the 250 programs add 500,
    // and the folders come on top.
    std::printf("project of %d POUs: %zu tree items\n", 4 * kPerKind, doc.m_pTree->GetCount());
    std::printf("fill the pane (view, mirror, expand all, first paint): %.2f ms\n", fill);
    std::printf("add a function (file, save, pane): %.2f ms\n", add);
    std::printf("rename a function (move, save, pane): %.2f ms\n", rename);
    std::printf("delete a function (remove, save, pane): %.2f ms\n", remove);
    fs::remove_all(folder);
    return 0;
}
