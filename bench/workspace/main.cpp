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

#include "bench/support/BigProject.h"
#include "workspace/DocumentServices.h"
#include "workspace/WkspTreeDoc.h"
#include "workspace/WorkspaceDialogs.h"

namespace fs = std::filesystem;
using namespace plc;

namespace {

struct OneProject : IWorkspaceDialogs {
    std::string base;
    std::optional<NewProjectChoice> RunNewProjectDialog(NewProjectMode) override {
        fs::create_directories(base + "Big");
        return NewProjectChoice{base, "Big"};
    }
};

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
    bench::QuietServices services;
    OneProject dialogs;
    dialogs.base = folder + "/";
    CWkspTreeDoc doc(folder, &dialogs, &services, nullptr);
    doc.NewProject();
    if (!doc.m_bProjectOpen) return 1;

    const int kPerKind = 250;
    bench::FillBigProject(doc, kPerKind, 0);
    const std::string path = doc.GetPathName();
    double save = bench::BestMs(10, [&] {
        doc.SetModifiedFlag();
        if (!doc.SaveProject()) std::exit(1);
    });
    size_t bytes = fs::file_size(path);
    size_t items = doc.m_pTree->GetCount();
    double open = bench::BestMs(10, [&] {
        if (!doc.OpenProject(path)) std::exit(1);
    });
    std::printf("project of %d POUs: %zu tree items, %zu bytes\n", 4 * kPerKind, items, bytes);
    std::printf("save (task file and project file): %.2f ms\n", save);
    std::printf("open (close, read, check): %.2f ms\n", open);
    if (own) fs::remove_all(folder);
    return 0;
}
