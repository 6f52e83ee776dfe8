// The FBD view benchmark: a diagram of 500 blocks whose inputs are wired by
// three-segment nets (made as the connect command makes them) to earlier
// blocks or input variables. Timed, each as the median of its rounds:
//   - a full repaint through the view onto a QImage (the Qt painter) and onto
//     the recording painter (the drawing code alone);
//   - one drag step of 50 selected blocks, with the nets that follow them;
//   - the undo snapshot taken when the drag ends.
//
//   bench_fbdview [--blocks N] [--rounds R]

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDNet.h"
#include "editors/fbd/FBDVar.h"
#include "editors/fbd/FBDView.h"
#include "qtsupport/QtPainter.h"
#include "support/RecordingPainter.h"

namespace {

using Clock = std::chrono::steady_clock;

// The median keeps a few slow rounds from distorting the figure. For an even number of rounds it
// is the upper of the two middle times: with 20 rounds, the 11th smallest. At least one round is
// needed, as the sorted list is indexed.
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

// Stands in for the window around the view. Requests to redraw, scroll or capture do nothing, so
// the timed drag steps contain no repaint, and the label editor is reported as hidden.
class Host : public plc::IFBDViewHost {
public:
    void RequestRedraw() override {}
    void RequestRedrawRect(const plc::FBDRect&) override {}
    void SetCapture(bool) override {}
    void SetCursorId(int) override {}
    plc::FBDPoint GetScrollPosition() const override { return {}; }
    // Fixed, so that the view sees the same window size on every machine; the height equals that
    // of the image drawn on in main.
    plc::FBDSize GetClientSize() const override { return {1500, 3000}; }
    void ScrollTo(plc::FBDPoint) override {}
    plc::FBDPoint GetCursorDevicePoint() const override { return {}; }
    void StartAutoScrollTimer() override {}
    void StopAutoScrollTimer() override {}
    void ShowLabelEditor(const plc::FBDRect&, const std::string&) override {}
    void HideLabelEditor() override {}
    bool IsLabelEditorVisible() const override { return false; }
    std::optional<std::string> GetLabelEditorText() const override { return std::string(); }
    void Beep() override {}
    void ActivateFrame() override {}
};

// The ports are all BOOL, so whichever output BuildDiagram picks has the type of the input it
// feeds. Inputs are named from IN1 up, and there is one output, Q.
plc::CPouInterface Interface(const std::string& type, const std::string& instance, int inputs, bool fb) {
    plc::CPouInterface pou;
    pou.m_strTypeName = type;
    pou.m_strInstanceName = instance;
    const auto port = [](const std::string& name) {
        plc::CPouPort p;
        p.m_strName = name;
        p.m_strType = "BOOL";
        return p;
    };
    for (int i = 0; i < inputs; ++i) pou.m_inputs.push_back(port("IN" + std::to_string(i + 1)));
    pou.m_outputs.push_back(port("Q"));
    pou.m_bIsFunctionBlock = fb ? 1 : 0;
    return pou;
}

// A three-segment net from a source pin to a sink pin with its corner
// halfway, as a connection with one corner click makes it.
void Wire(plc::FBDObjectArray& elements, plc::CFBDObject* source, int sourceKind, int sourcePin,
          plc::CFBDObject* sink, int sinkPin) {
    // Pin kind 1 stands for inputs and 2 for outputs, and pins count from 1. Both ends have had
    // Layout called before BuildDiagram wires them.
    const plc::FBDPoint a = source->GetPinPoint(sourceKind, sourcePin);
    const plc::FBDPoint b = sink->GetPinPoint(1, sinkPin);
    // For a source pin at x = 300 and a sink pin at x = 500 the corner is at 400: the net runs
    // across to 400, up or down to the sink's height, then across to 500.
    const int corner = (a.x + b.x) / 2;
    plc::BuildLineChain(elements, {a, {corner, a.y}, {corner, b.y}, b}, {source, sourceKind, sourcePin},
                        {sink, 1, sinkPin});
}

void BuildDiagram(plc::CFBDDoc& doc, int blocks) {
    // The fixed seed gives the same wiring on every run, so figures from different builds compare
    // the same diagram.
    std::mt19937 random(61131);
    auto& elements = doc.GetElements();
    // Debug ids are handed out in one sequence: each variable takes one, and after a block the
    // count goes on from one past the block's own id.
    int nextId = 1;
    std::vector<plc::CFBDVar*> inputs;
    for (int i = 0; i < 20; ++i) {
        auto var = std::make_unique<plc::CFBDVar>(10, 30 + 120 * i);
        var->SetText("in" + std::to_string(i), 0, 0);
        var->SetTypeName("BOOL");
        var->SetDebugId(nextId++);
        var->Layout();
        // The plain pointer is taken before the element list becomes the owner. It stays valid
        // while the list grows, because only the owning pointers move, not the objects.
        inputs.push_back(var.get());
        elements.push_back(std::move(var));
    }
    std::vector<plc::CFBDBlock*> made;
    for (int i = 0; i < blocks; ++i) {
        const bool fb = i % 3 == 0;
        // Columns of 25 blocks, filled from the top: block 30 is in column 1, row 5, at x = 380, y
        // = 570.
        auto block = std::make_unique<plc::CFBDBlock>(200 + 180 * (i / 25), 20 + 110 * (i % 25));
        // Every third block is a function block with an instance name of its own; the others are
        // functions, which have none.
        block->SetInterface(fb ? Interface("TON", "T" + std::to_string(i), 2, true) : Interface("AND", "", 3, false));
        block->AssignDebugIds(nextId);
        nextId = block->GetDebugId() + 1;
        block->Layout();
        plc::CFBDBlock* raw = block.get();
        elements.push_back(std::move(block));
        for (int pin = 1; pin <= raw->GetInputCount(); ++pin) {
            // An earlier column's free output, else an input variable's.
            plc::CFBDBlock* from = nullptr;
            // Leaving out the 25 newest blocks puts the source at least one column to the left.
            // Block 26 can only pick block 0; block 100 picks from 0 to 74.
            if (made.size() > 25) {
                plc::CFBDBlock* candidate = made[random() % (made.size() - 25)];
                // An output feeds one net at most. When the candidate is taken no other is tried,
                // and the pin falls back to an input variable.
                if (!plc::IsPinConnected(candidate, 2, 1)) from = candidate;
            }
            if (from) {
                Wire(elements, from, 2, 1, raw, pin);
            } else {
                // Only a variable whose kind is still unconnected is wired. Otherwise the pin
                // stays open, so a large diagram can have unwired inputs.
                plc::CFBDVar* var = inputs[random() % inputs.size()];
                if (var->GetKind() == plc::kFBDVarUnconnected)
                    Wire(elements, var, 2, 1, raw, pin);
            }
        }
        made.push_back(raw);
    }
    // Gives the undo history a current snapshot, whose size main prints before anything is edited.
    doc.GetUndo().TakeSnapshot();
}

}  // namespace

int main(int argc, char** argv) {
    int blocks = 500;
    int rounds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--blocks") == 0) blocks = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    }
    // Must come before the application object, which picks its platform plugin when constructed.
    // With the offscreen plugin no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    plc::CFBDDoc doc;
    BuildDiagram(doc, blocks);
    Host host;
    plc::CFBDView view(doc, host);
    view.SetContextFlags([] {
        plc::FBDContextFlags flags;
        flags.exists = true;
        return flags;
    });
    size_t lines = 0;
    for (const auto& e : doc.GetElements()) lines += plc::AsLine(e.get()) ? 1 : 0;
    std::printf("diagram: %d blocks, %zu elements (%zu segments), snapshot %zu bytes\n", blocks,
                doc.GetElements().size(), lines, doc.GetUndo().GetCurrent()->size());

    QImage image(1500 + 200, 3000, QImage::Format_RGB32);
    const double qt = MedianMs(rounds, [&] {
        // Clearing the image and setting up the painter are part of the timed repaint.
        image.fill(Qt::white);
        QPainter painter(&image);
        plc::CQtPainter adapter(painter);
        view.OnDraw(adapter);
    });
    const double recorded = MedianMs(rounds, [&] {
        // A new painter for each round, so that recordings do not pile up from one round to the
        // next.
        plc::test::RecordingPainter painter;
        view.OnDraw(painter);
    });
    std::printf("full repaint, QImage 1700x3000:   %8.2f ms\n", qt);
    std::printf("full repaint, recording painter:  %8.2f ms\n", recorded);

    // 50 blocks selected, as a band selects them; one drag step moves them.
    int selected = 0;
    // Blocks are taken in creation order, so by default these are the first two columns. The nets
    // and variables stay unselected.
    for (const auto& e : doc.GetElements())
        if (plc::AsBlock(e.get()) && selected < 50) {
            e->Select(true);
            ++selected;
        }
    auto& elements = doc.GetElements();
    // Three passes over the elements: clear the marks of all, move what is selected, then stretch
    // the outlines attached to it. The moves add up, so 200 default rounds shift the blocks by 200
    // in each direction. Ten times the rounds, as one step is short.
    const double drag = MedianMs(rounds * 10, [&] {
        for (const auto& e : elements) e->ClearMarks();
        for (const auto& e : elements)
            if (e->IsSelected()) e->MoveBy(1, 1);
        for (const auto& e : elements)
            if (e->IsSelected()) plc::SetStretchedOutlines(*e, true);
    });
    std::printf("drag step, 50 selected blocks:    %8.3f ms  (the moves alone)\n", drag);
    std::printf("nets still in shape: %s\n", plc::IsNetConsistent(elements) ? "yes" : "NO");

    // The same drag as the mouse makes it: pressed on one of the selected
    // blocks, one mouse move a step, the snapshot when the button goes up.
    {
        // The steps above moved the blocks without drawing them, so one drawing is needed before
        // the search for a grip.
        plc::test::RecordingPainter painter;
        view.OnDraw(painter);  // the bounds the hit test reads
    }
    plc::FBDPoint grip{-1, -1};
    for (const auto& e : elements) {
        if (!e->IsSelected()) continue;
        const plc::FBDRect r = e->GetBoundRect();
        const plc::FBDPoint centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // A net crossing the block's centre may be hit in its place, so the first selected element
        // that is hit at its own centre is used.
        if (view.HitTestObject(centre) == e.get()) {
            grip = centre;
            break;
        }
    }
    if (grip.x < 0) {
        std::printf("no selected block lies clear of the nets\n");
        return 1;
    }
    // The press has to come before the moves and the release after them. The step counter lives
    // outside the timed code, so each move goes one unit further than the last, and the release is
    // at the point of the final move.
    view.OnLButtonDown(grip, false);
    int step = 0;
    const double viewDrag = MedianMs(rounds * 10, [&] {
        ++step;
        view.OnMouseMove({grip.x + step, grip.y + step});
    });
    // Counted after the drag, so the printed number shows whether the press kept the whole
    // selection.
    int moved = 0;
    for (const auto& e : elements) moved += e->IsSelected() ? 1 : 0;
    std::printf("drag step through the view (%d):  %8.3f ms\n", moved, viewDrag);
    // Timed once, because a drag ends only once. The snapshot is repeated by itself below to give
    // a steadier figure.
    const auto upStart = Clock::now();
    view.OnLButtonUp({grip.x + step, grip.y + step});
    const double up = std::chrono::duration<double, std::milli>(Clock::now() - upStart).count();
    std::printf("button up (the drag's snapshot):  %8.2f ms\n", up);
    std::printf("nets still in shape: %s\n", plc::IsNetConsistent(elements) ? "yes" : "NO");
    const double snapshot = MedianMs(rounds, [&] { doc.GetUndo().TakeSnapshot(); });
    std::printf("snapshot at drag end:             %8.2f ms\n", snapshot);
    return 0;
}
