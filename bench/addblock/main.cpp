// The add-block benchmark: what opening the add-block dialog costs when the
// project has the system library and 100 function blocks of its own (each
// with three inputs and two outputs) and 20 functions. The compile service
// builds both interface lists from the source files, then the dialog's model
// fills and sorts its type list. Each figure is the best of several runs.
//
//   bench_addblock [--library PATH] [--blocks N]

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/IdCounters.h"
#include "workspace/AddBlockModel.h"
#include "workspace/CompileService.h"

namespace fs = std::filesystem;
using namespace plc;

namespace {

struct Host : ICompileServiceHost {
    std::vector<std::string> blocks, functions;
    std::vector<std::string> GetPouFileList(int kind) override {
        return kind == 0 ? blocks : kind == 1 ? functions : std::vector<std::string>{};
    }
    std::optional<std::string> GetDeclarationSource(int, int, int) override { return std::nullopt; }
};

}  // namespace

int main(int argc, char** argv) {
    std::string library = (fs::path(argv[0]).parent_path() / "library" / "stStdLib.lib").string();
    int count = 100;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--library") == 0) library = argv[i + 1];
        if (std::strcmp(argv[i], "--blocks") == 0) count = std::atoi(argv[i + 1]);
    }
    if (!fs::is_regular_file(library)) {
        std::fprintf(stderr, "bench_addblock: no system library at %s (give --library)\n", library.c_str());
        return 1;
    }
    std::string pattern = (fs::temp_directory_path() / "bench-addblock-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path folder = pattern;

    Host host;
    host.blocks.push_back(library);
    for (int i = 0; i < count; ++i) {
        const std::string name = "Block" + std::to_string(i);
        const fs::path file = folder / (name + "_B.st");
        std::ofstream(file) << "FUNCTION_BLOCK " << name
                            << "\nVAR_INPUT\n\tIN1 : INT;\n\tIN2 : REAL;\n\tEN : BOOL;\nEND_VAR\n"
                               "VAR_OUTPUT\n\tQ : BOOL;\n\tOUT : INT;\nEND_VAR\n"
                               "VAR\n\tn : INT;\nEND_VAR\n\tn := n + IN1;\n\tOUT := n;\n\tQ := EN;\nEND_FUNCTION_BLOCK\n";
        host.blocks.push_back(file.string());
    }
    for (int i = 0; i < 20; ++i) {
        const std::string name = "Fn" + std::to_string(i);
        const fs::path file = folder / (name + "_F.st");
        std::ofstream(file) << "FUNCTION " << name << " : INT\nVAR_INPUT\n\tA : INT;\n\tB : INT;\nEND_VAR\n\t" << name
                            << " := A + B;\nEND_FUNCTION\n";
        host.functions.push_back(file.string());
    }

    CIdCounters counters;
    CCompileService service(&counters);
    service.SetHost(&host);
    double best = 1e9;
    size_t offered = 0;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        CAddBlockModel model;
        model.Open(service);
        model.SetCategory(kCategoryFunctionBlocks);
        model.SetCategory(kCategoryAll);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ms);
        offered = model.Offered().size();
    }
    std::printf("add-block open: %zu interfaces offered (system library, %d blocks, 20 functions): %.1f ms\n",
                offered, count, best);
    fs::remove_all(folder);
    return offered > static_cast<size_t>(count) ? 0 : 1;
}
