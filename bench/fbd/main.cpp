// The FBD benchmark: a diagram of 500 blocks (functions and function blocks,
// every input wired by a net to an earlier block or an input variable, the
// last blocks driving output variables) is stored as an undo snapshot, loaded
// back, and turned into its debug text. Each step is repeated and its median
// reported; a snapshot is what every edit of the view costs.
//
//   bench_fbd [--blocks N] [--rounds R]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editors/fbd/FBDDoc.h"
#include "editors/fbd/FBDStructuredText.h"
#include "platform/Archive.h"
#include "DiagramBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;

double MedianMs(int rounds, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BuildDiagram(plc::fbdtest::DiagramBuilder& d, int blocks) {
    std::mt19937 random(61131);
    d.withLines = true;
    std::vector<plc::CFBDObject*> sources;
    for (int i = 0; i < 20; ++i) sources.push_back(d.Input("in" + std::to_string(i), 0, 40 * i));
    std::vector<plc::CFBDBlock*> created;
    for (int i = 0; i < blocks; ++i) {
        const int x = 200 + 160 * (i / 25);
        const int y = 20 + 100 * (i % 25);
        const std::string n = std::to_string(i);
        plc::CFBDBlock* block =
            i % 3 == 0 ? d.FunctionBlock("TON", "T" + n, {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}, {"ET", "TIME"}},
                                         x, y)
                       : d.Function("ADD", {{"IN1", "INT"}, {"IN2", "INT"}}, "INT", x, y);
        for (int pin = 1; pin <= block->GetInputCount(); ++pin) {
            if (!created.empty() && random() % 4 != 0) {
                plc::CFBDBlock* source = created[created.size() - 1 - random() % std::min<size_t>(created.size(), 40)];
                d.Connect(source, 1, block, pin);
            } else {
                d.Connect(sources[random() % sources.size()], 1, block, pin);
            }
        }
        created.push_back(block);
    }
    for (int i = 0; i < 50; ++i)
        d.Connect(created[created.size() - 1 - static_cast<size_t>(i)], 1,
                  d.Output("out" + std::to_string(i), 200 + 160 * (blocks / 25 + 1), 40 * i), 1);
}

}  // namespace

int main(int argc, char** argv) {
    int blocks = 500;
    int rounds = 21;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--blocks") == 0) blocks = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    }
    if (blocks < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_fbd [--blocks N] [--rounds R]\n");
        return 2;
    }
    plc::fbdtest::DiagramBuilder d;
    BuildDiagram(d, blocks);
    plc::CFBDDoc doc;
    doc.SetNodeInfo(6, 1);
    const size_t elements = d.elements.size();
    for (auto& element : d.elements) doc.GetElements().push_back(std::move(element));
    std::printf("diagram: %d blocks, %zu elements\n", blocks, elements);

    // A snapshot: the whole document stored into memory, as after every edit.
    std::vector<uint8_t> stream;
    const double snapshotMs = MedianMs(rounds, [&] {
        plc::CMemFile file;
        plc::CArchive ar(file, plc::CArchive::store);
        doc.Serialize(ar);
        stream = file.GetBytes();
    });
    std::printf("snapshot: %.3f ms (%zu bytes)\n", snapshotMs, stream.size());

    // A load: the document emptied and read back, as for open, undo and redo.
    const double loadMs = MedianMs(rounds, [&] {
        plc::CMemFile file(stream);
        plc::CArchive ar(file, plc::CArchive::load);
        doc.DeleteContents();
        doc.Serialize(ar);
    });
    if (doc.GetElements().size() != elements) {
        std::fprintf(stderr, "the load lost elements\n");
        return 1;
    }
    std::printf("load: %.3f ms\n", loadMs);

    std::string text;
    const double textMs = MedianMs(rounds, [&] { text = doc.GetDebugSourceText(); });
    std::printf("debug text: %.3f ms (%zu bytes)\n", textMs, text.size());
    return 0;
}
