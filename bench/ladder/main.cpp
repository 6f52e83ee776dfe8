// The ladder benchmark: generates a body of many rungs (by default 1,000, see
// bench/support/LadderBody.h) and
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

#include "bench/support/BestOf.h"
#include "bench/support/LadderBody.h"
#include "editors/ladder/LadderEditorDoc.h"
#include "editors/ladder/LadderEditorView.h"
#include "platform/Archive.h"

namespace {

using namespace plc;
using bench::BestMs;

// Counts the drawing calls and measures text at 6 pixels a byte.
class CountingPainter : public IPainter {
public:
    // Setting pens, fonts and colours is not counted; the counter stands for drawing calls alone.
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
    // A fixed size needs no font system, so layout that depends on text comes out the same on
    // every machine. "AB" measures 12 by 12.
    PaintSize TextExtent(std::string_view text) override { return {static_cast<int>(text.size()) * 6, 12}; }
    void DrawIcon(int, PaintPoint) override { ++calls; }
    void DrawFocusRect(const PaintRect&) override { ++calls; }
    size_t calls = 0;
};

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
    // The rungs are built once, outside the timings, and the same document serves the store, save,
    // text and drawing steps.
    for (int i = 0; i < rungs; ++i) doc.GetRungs().push_back(bench::MakeRung(i));
    CLadderEditorView view(doc);

    size_t fileBytes = 0;
    std::vector<uint8_t> stored;
    // Each run writes to a new memory file, and taking the bytes out is part of the step. The
    // bytes of the last run are the input of the load below, so this step has to come first.
    double store = BestMs(runs, [&] {
        CMemFile file;
        CArchive ar(file, CArchive::store);
        doc.Serialize(ar);
        stored = file.GetBytes();
        fileBytes = stored.size();
    });
    double load = BestMs(runs, [&] {
        // A new document for each run, so that no run loads into rungs left by another. Creating
        // and destroying it belongs to the step.
        CLadderEditorDoc loaded;
        CMemFile file(stored);
        CArchive ar(file, CArchive::load);
        loaded.Serialize(ar);
    });
    // The file forms: the side file and the ladder file, and an open.
    char folder[] = "/tmp/bench-ladder-XXXXXX";
    // mkdtemp replaces the X characters in place, so the name must be in a writable array and can
    // be used only after the call.
    if (!::mkdtemp(folder)) return 1;
    std::string path = std::string(folder) + "/prog_PD.lad";
    bool ok = true;
    // The call stands to the left of "&& ok" so that it still runs after an earlier failure; the
    // other way round, later runs would be skipped and look very fast.
    double save = BestMs(runs, [&] { ok = doc.OnSaveDocument(path) && ok; });
    // Reads the file the save step left behind, so it has to follow that step and come before the
    // removal.
    double open = BestMs(runs, [&] {
        CLadderEditorDoc opened;
        ok = opened.OnOpenDocument(path) && ok;
    });
    // The save leaves two files, and both must go first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    std::remove((std::string(folder) + "/prog_PD.ST").c_str());
    ::rmdir(folder);
    // A failure is only reported: the other figures are still printed and the exit code stays 0.
    if (!ok) std::printf("a file save or open failed\n");
    size_t textBytes = 0;
    double text = BestMs(runs, [&] { textBytes = doc.GetDebugSourceText().size(); });
    CountingPainter painter;
    double draw = BestMs(runs, [&] {
        painter.calls = 0;
        // The huge rectangle exposes the whole body however many rungs there are. 1 << 30 is half
        // the range of a 32-bit int, which leaves room for adding offsets to it.
        view.OnDraw(painter, {0, 0, 1 << 30, 1 << 30});
    });
    // The same body with only the top 2000 by 800 exposed; set against the full drawing, it shows
    // what limiting the exposed area saves.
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
