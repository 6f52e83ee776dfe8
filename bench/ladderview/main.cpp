// The ladder view's benchmark on Qt's offscreen platform: a body of many
// rungs (by default 1,000, see bench/support/LadderBody.h) saved to a file,
// then the best of several runs of: opening the file into a view window up
// to its first paint, repainting the viewport into an image, one scroll step
// at the bottom with its repaint, and one refresh of the online values.
//
//   bench_ladderview [--rungs N] [--runs N]

#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/support/BestOf.h"
#include "bench/support/LadderBody.h"
#include "editors/ladder/LadderEditorDoc.h"
#include "editors/ladder/ui/LadderEditorViewWidget.h"
#include "editors/text/EditorServices.h"

namespace {

using namespace plc;
using bench::BestMs;

// Every element's name a global that is on, monitoring: the gate is closed
// and values are drawn.
class OnlineContext : public IEditorServiceContext, public IEditorCompileService {
public:
    explicit OnlineContext(int rungs) {
        for (int i = 0; i < rungs; ++i)
            for (const char* prefix : {"a", "b", "c", "d", "t", "q"})
                m_globals.push_back({prefix + std::to_string(i), "BOOL", ""});
    }
    bool IsCompiling() const override { return false; }
    int GetOnline() const override { return 1; }
    int GetMonitoring() const override { return 1; }
    ICommClient* GetCommClient() override { return nullptr; }
    IEditorCompileService* GetCompileService() override { return this; }
    std::string GetDeclarationText(int, int, int) override { return {}; }
    std::vector<DeclaredVariable> ListVariables(const std::string&, bool globals) override {
        return globals ? m_globals : std::vector<DeclaredVariable>{};
    }
    bool FormatValue(const std::string&, char* text) override {
        std::strcpy(text, "1");
        return true;
    }

private:
    std::vector<DeclaredVariable> m_globals;
};

// Paints the widget's viewport as a repaint would, into an image.
void Repaint(CLadderEditorViewWidget& view, QImage& image) {
    view.viewport()->render(&image);
}

}  // namespace

int main(int argc, char** argv) {
    int rungs = 1000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rungs")) rungs = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    char name[] = "bench_ladderview";
    char* qargv[] = {name, nullptr};
    QApplication app(qargc, qargv);

    char folder[] = "/tmp/bench-ladderview-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    const std::string path = std::string(folder) + "/prog_PD.lad";
    {
        CLadderEditorDoc doc;
        for (int i = 0; i < rungs; ++i) doc.GetRungs().push_back(bench::MakeRung(i));
        if (!doc.OnSaveDocument(path)) return 1;
    }

    QImage image(1000, 700, QImage::Format_RGB32);
    double open = BestMs(runs, [&] {
        CLadderEditorDoc doc;
        if (!doc.OnOpenDocument(path)) std::exit(1);
        CLadderEditorViewWidget view(doc);
        view.resize(1000, 700);
        Repaint(view, image);
    });

    CLadderEditorDoc doc;
    if (!doc.OnOpenDocument(path)) return 1;
    CLadderEditorViewWidget view(doc);
    view.resize(1000, 700);
    Repaint(view, image);
    double repaint = BestMs(runs, [&] { Repaint(view, image); });
    QScrollBar* bar = view.verticalScrollBar();
    double scroll = BestMs(runs, [&] {
        bar->setValue(bar->maximum());
        bar->setValue(bar->maximum() - bar->singleStep());
        Repaint(view, image);
    });
    OnlineContext online(rungs);
    SetEditorServiceContext(&online);
    doc.SetOnlineDisplay(true);
    double refresh = BestMs(runs, [&] {
        doc.RefreshOnlineValues();
        Repaint(view, image);
    });
    SetEditorServiceContext(nullptr);

    std::remove(path.c_str());
    std::remove((std::string(folder) + "/prog_PD.ST").c_str());
    ::rmdir(folder);
    std::printf("rungs %d, viewport 1000 x 700, best of %d runs\n", rungs, runs);
    std::printf("open to first paint     %8.2f ms\n", open);
    std::printf("viewport repaint        %8.2f ms\n", repaint);
    std::printf("scroll step at bottom   %8.2f ms\n", scroll);
    std::printf("value refresh           %8.2f ms\n", refresh);
    return 0;
}
