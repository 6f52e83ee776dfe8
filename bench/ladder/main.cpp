// The ladder benchmark: generates a body of many rungs (by default 1,000:
// each a coil fed by a series group of two branches, one of them a parallel
// group of two contacts, then a fourth contact; a block in every tenth) and
// reports the best of several runs of each operation: storing the body (as
// a save and an undo snapshot do), loading it, the text with position
// markers, and a full drawing.
//
//   bench_ladder [--rungs N] [--runs N]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "editors/ladder/Block.h"
#include "editors/ladder/Coil.h"
#include "editors/ladder/Contact.h"
#include "editors/ladder/LadderEditorDoc.h"
#include "editors/ladder/LadderEditorView.h"
#include "editors/ladder/LogicNode.h"
#include "platform/Archive.h"

namespace {

using namespace plc;
using NodePtr = std::unique_ptr<CLadderNode>;

// Counts the drawing calls and measures text at 6 pixels a byte.
class CountingPainter : public IPainter {
public:
    void SetPen(const PaintPen&) override {}
    void SetBrush(const PaintBrush&) override {}
    void SetFont(const PaintFont&) override {}
    void SetTextColour(PaintColour) override {}
    void SetBackgroundColour(PaintColour) override {}
    void SetBackgroundMode(BackgroundMode) override {}
    void DrawLine(PaintPoint, PaintPoint) override { ++calls; }
    void DrawPolyline(const std::vector<PaintPoint>&) override { ++calls; }
    void DrawRectangle(const PaintRect&) override { ++calls; }
    void DrawEllipse(const PaintRect&) override { ++calls; }
    void DrawArc(PaintPoint, int, double, double) override { ++calls; }
    void FillRect(const PaintRect&, PaintColour) override { ++calls; }
    void SetPixel(PaintPoint, PaintColour) override { ++calls; }
    void DrawText(PaintPoint, std::string_view) override { ++calls; }
    void DrawTextInRect(const PaintRect&, std::string_view, unsigned, bool) override { ++calls; }
    PaintSize TextExtent(std::string_view text) override { return {static_cast<int>(text.size()) * 6, 12}; }
    void DrawIcon(int, PaintPoint) override { ++calls; }
    void DrawFocusRect(const PaintRect&) override { ++calls; }
    size_t calls = 0;
};

NodePtr MakeContact(const std::string& name, int relation, NodePtr a = nullptr, NodePtr b = nullptr) {
    auto c = std::make_unique<CContact>();
    c->SetName(name);
    c->SetRelation(relation);
    c->SetA(std::move(a));
    c->SetB(std::move(b));
    return c;
}

NodePtr MakeRung(int i) {
    std::string n = std::to_string(i);
    auto parallel = std::make_unique<CLogicNode>(CLadderNode::Parallel);
    parallel->SetA(MakeContact("b" + n, 1, MakeContact("c" + n, 1)));
    auto series = std::make_unique<CLogicNode>(CLadderNode::Series);
    series->SetB(MakeContact("a" + n, 2, nullptr, std::move(parallel)));
    series->SetA(MakeContact("d" + n, 1));
    NodePtr logic = std::move(series);
    if (i % 10 == 0) {
        auto block = std::make_unique<CBlock>();
        block->SetRelation(1);
        block->m_define.m_strInstanceName = "fb" + n;
        block->m_define.m_strTypeName = "TON";
        block->m_define.m_inputs = {MakePort("EN", "BOOL"), MakePort("IN", "BOOL", "x"), MakePort("PT", "TIME", "t")};
        block->m_define.m_outputs = {MakePort("ENO", "BOOL"), MakePort("Q", "BOOL", "q" + n)};
        block->SetA(std::move(logic));
        logic = std::move(block);
    }
    auto coil = std::make_unique<CCoil>();
    coil->SetName("t" + n);
    coil->SetRelation(1);
    coil->SetA(std::move(logic));
    return coil;
}

double BestMs(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int rungs = 1000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rungs")) rungs = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    }
    CLadderEditorDoc doc;
    doc.SetNodeInfo(6, 1);
    for (int i = 0; i < rungs; ++i) doc.GetRungs().push_back(MakeRung(i));
    CLadderEditorView view(doc);

    size_t fileBytes = 0;
    std::vector<uint8_t> stored;
    double store = BestMs(runs, [&] {
        CMemFile file;
        CArchive ar(file, CArchive::store);
        doc.Serialize(ar);
        stored = file.GetBytes();
        fileBytes = stored.size();
    });
    double load = BestMs(runs, [&] {
        CLadderEditorDoc loaded;
        CMemFile file(stored);
        CArchive ar(file, CArchive::load);
        loaded.Serialize(ar);
    });
    // The file forms: the side file and the ladder file, and an open.
    char folder[] = "/tmp/bench-ladder-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    std::string path = std::string(folder) + "/prog_PD.lad";
    bool ok = true;
    double save = BestMs(runs, [&] { ok = doc.OnSaveDocument(path) && ok; });
    double open = BestMs(runs, [&] {
        CLadderEditorDoc opened;
        ok = opened.OnOpenDocument(path) && ok;
    });
    std::remove(path.c_str());
    std::remove((std::string(folder) + "/prog_PD.ST").c_str());
    ::rmdir(folder);
    if (!ok) std::printf("a file save or open failed\n");
    size_t textBytes = 0;
    double text = BestMs(runs, [&] { textBytes = doc.GetDebugSourceText().size(); });
    CountingPainter painter;
    double draw = BestMs(runs, [&] {
        painter.calls = 0;
        view.OnDraw(painter, {0, 0, 1 << 30, 1 << 30});
    });
    double exposed = BestMs(runs, [&] { view.OnDraw(painter, {0, 0, 2000, 800}); });
    std::printf("rungs %d, best of %d runs\n", rungs, runs);
    std::printf("store (save, snapshot) %6.2f ms  (%zu bytes)\n", store, fileBytes);
    std::printf("load                 %8.2f ms\n", load);
    std::printf("OnSaveDocument (.ST and .lad) %6.2f ms\n", save);
    std::printf("OnOpenDocument (with snapshot) %5.2f ms\n", open);
    std::printf("GetDebugSourceText   %8.2f ms  (%zu bytes)\n", text, textBytes);
    std::printf("OnDraw, all exposed  %8.2f ms  (%zu drawing calls)\n", draw, painter.calls);
    std::printf("OnDraw, one screen   %8.2f ms\n", exposed);
    return 0;
}
