// The text document benchmark: opens and saves generated structured-text
// files of 20,000 and 100,000 lines, and at 20,000 lines times one undo
// snapshot, the identifier scan of the value lines and the marked text for
// the compiler. Each figure is the best of several runs.
//
//   bench_textdoc [--folder FOLDER]

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/support/BestOf.h"
#include "editors/text/ILandSTEditDoc.h"

namespace fs = std::filesystem;

namespace {

// A body of IF blocks and assignments with comments, one statement a line.
std::string MakeText(size_t lines) {
    std::string text;
    for (size_t i = 0; i < lines; ++i) {
        switch (i % 5) {
            case 0: text += "IF counter_" + std::to_string(i % 97) + " > 10 THEN (* check the limit *)\r\n"; break;
            case 1: text += "    result := result + value_" + std::to_string(i % 13) + " * 2;\r\n"; break;
            case 2: text += "    timer_1(IN := start, PT := T#5s);\r\n"; break;
            case 3: text += "END_IF;\r\n"; break;
            default: text += "\r\n"; break;
        }
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path folder;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) folder = argv[++i];
    bool own = folder.empty();
    if (own) {
        std::string pattern = (fs::temp_directory_path() / "bench-textdoc-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return 1;
        folder = pattern;
    }

    for (size_t lines : {size_t{20000}, size_t{100000}}) {
        const std::string path = (folder / ("body" + std::to_string(lines) + ".st")).string();
        const std::string text = MakeText(lines);
        std::ofstream(path, std::ios::binary) << text;
        plc::CILandSTEditDoc doc;
        const double open = plc::bench::BestMs(5, [&] {
            if (!doc.OnOpenDocument(path)) std::exit(2);
        });
        const double save = plc::bench::BestMs(5, [&] {
            if (!doc.OnSaveDocument(path)) std::exit(3);
        });
        std::printf("%zu lines (%.1f MB): open %.2f ms, save %.2f ms\n", lines, text.size() / 1e6, open, save);
        if (lines != 20000) continue;
        doc.SetNodeInfo(6, 1);
        const double snapshot = plc::bench::BestMs(20, [&] { doc.TakeSnapshot(); });
        std::vector<plc::CMonitorLine> valueLines;
        const double scan = plc::bench::BestMs(10, [&] {
            valueLines.clear();
            doc.ScanCodeIdentifiers(valueLines);
        });
        size_t marked = 0;
        const double debug = plc::bench::BestMs(10, [&] { marked = doc.GetDebugSourceText().size(); });
        std::printf("20000 lines: snapshot %.2f ms (%zu kept), scan %.2f ms (%zu value lines), marked text %.2f ms (%zu bytes)\n",
                    snapshot, doc.GetUndo().GetUndoCount(), scan, valueLines.size(), debug, marked);
    }
    if (own) fs::remove_all(folder);
    return 0;
}
