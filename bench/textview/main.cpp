// The text view benchmark, on Qt's offscreen platform unless another is
// asked for: a body of many lines opened to its first paint, a Page Down
// repaint near its end, a typed key at its middle line to the repaint with
// the key's undo snapshot, and entering monitor mode (the identifier scan,
// the two variable lists and the resolving). Each step is repeated and its
// median reported. With --screenshot FILE it instead paints a small sample
// in monitor mode and saves the view's picture.
//
//   bench_textview [--lines N] [--rounds R] [--screenshot FILE]

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editors/text/EditorServices.h"
#include "editors/text/ui/ILandSTEditView.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs prepare outside the time and step inside it, then sorts the times and takes the one at
// index size / 2: the fifth of 9, or the upper middle one, the third, of 4. rounds must be at
// least 1, or there is no element to return.
double MedianMs(int rounds, const std::function<void()>& prepare, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        if (prepare) prepare();
        const auto start = Clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A service context with a value store and the variables of the sample.
class BenchServices : public plc::IEditorServiceContext, public plc::IEditorCompileService {
public:
    // Registers this object as the one global context, and the destructor clears it again. Two
    // instances must therefore not overlap, and an instance should outlive the documents and views
    // that use it.
    BenchServices() { plc::SetEditorServiceContext(this); }
    ~BenchServices() override { plc::SetEditorServiceContext(nullptr); }
    bool IsCompiling() const override { return false; }
    plc::ICommClient* GetCommClient() override { return nullptr; }
    plc::IEditorCompileService* GetCompileService() override { return this; }
    int GetOnline() const override { return online; }
    int GetMonitoring() const override { return monitoring; }
    int GetDebugState() const override { return debugState; }
    std::string GetDeclarationText(int, int, int) override { return {}; }
    // The name is ignored: the flag alone picks one of the two lists, which the caller fills
    // beforehand.
    std::vector<plc::DeclaredVariable> ListVariables(const std::string&, bool globals) override {
        return globals ? globalVars : localVars;
    }
    // text must have room for kValueTextSize bytes; a longer value is cut to fit with its
    // terminator. An unknown name gives an empty text and false, so the buffer is always written.
    bool FormatValue(const std::string& name, char* text) override {
        auto it = values.find(name);
        const std::string v = it == values.end() ? std::string() : it->second;
        std::snprintf(text, kValueTextSize, "%s", v.c_str());
        return it != values.end();
    }
    // The getters return these as they stand, so a caller switches the mode by assigning them,
    // before it tells the document to change its display.
    int online = 0, monitoring = 0, debugState = 0;
    std::vector<plc::DeclaredVariable> globalVars, localVars;
    // Globals are keyed by their bare name and locals by owner and name, as in "Heater.Count".
    std::map<std::string, std::string> values;
};

// Repeats a five-line pattern, so 20,000 lines give 4,000 IF blocks. The step comments carry the
// line's index and so differ from each other: "(* step 0 *)", then "(* step 5 *)".
plc::TextLines Body(int lines) {
    plc::TextLines text;
    for (int i = 0; i < lines; ++i) {
        switch (i % 5) {
            case 0: text.push_back("(* step " + std::to_string(i) + " *)"); break;
            case 1: text.push_back("IF Temperature < Setpoint THEN"); break;
            case 2: text.push_back("    Heater := TRUE; Count := Count + 1;"); break;
            case 3: text.push_back("ELSE Heater := FALSE; Msg := 'warm';"); break;
            default: text.push_back("END_IF;"); break;
        }
    }
    return text;
}

// Builds its own services, document and view, and returns the process exit code: 0 when the
// picture was saved, 1 when not.
int Screenshot(const char* file) {
    BenchServices services;
    services.globalVars = {{"Temperature", "REAL", ""}, {"Setpoint", "REAL", ""}};
    services.localVars = {{"Heater", "BOOL", ""}, {"Count", "INT", ""}};
    services.values = {{"Temperature", "41.5"}, {"Setpoint", "60.0"}, {"Heater.Heater", "TRUE"},
                       {"Heater.Count", "17"}};
    plc::CILandSTEditDoc doc;
    doc.OnNewDocument();
    doc.SetNodeInfo(plc::ntProgramPart, 1);
    doc.SetPartKind(plc::pkTextBody);
    // The owner name has to match the prefix of the local value keys above, here "Heater.".
    doc.SetOwnerName("Heater");
    // The first comment spans two lines and holds wide characters, so the picture shows both
    // cases. Msg is in neither variable list and has no value.
    doc.GetLineArray() = {"(* 加热器：温度低于设定值时加热",
                          "   每个周期计数 *)",
                          "IF Temperature < Setpoint THEN",
                          "    Heater := TRUE;",
                          "    Count := Count + 1;",
                          "ELSE",
                          "    Heater := FALSE; (* 关闭 *)",
                          "END_IF;",
                          "Msg := 'ready';"};
    doc.ToggleBreakpointLine(3);
    plc::CILandSTEditView view(doc);
    view.resize(760, 260);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    view.setFocus();
    // The flags are set before SetOnlineDisplay, so that whatever the document asks of the
    // services on the switch already gets the online answers.
    services.online = 1;
    services.monitoring = 1;
    services.debugState = 2;
    doc.SetOnlineDisplay(true);
    doc.ShowDebugPosition(4);
    view.Engine().Select({2, 3}, {2, 14});
    // Lets pending updates from the calls above run before the picture is taken.
    QApplication::processEvents();
    const bool saved = view.grab().save(QString::fromLocal8Bit(file));
    std::printf("%s %s\n", saved ? "saved" : "could not save", file);
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int lines = 20000;
    int rounds = 9;
    const char* screenshot = nullptr;
    // The bound i + 1 < argc guarantees a value after each option, so an option given last without
    // one is ignored, as are unknown words.
    for (int i = 1; i + 1 < argc; ++i) {
        // atoi gives 0 for text that is not a number, which the lower limit turns into 10 lines;
        // rounds likewise become 1, which MedianMs needs.
        if (std::strcmp(argv[i], "--lines") == 0) lines = std::max(10, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[++i];
    }
    // Must come before QApplication is constructed, since Qt chooses its platform there. A
    // platform already set in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Leaves before the services below exist, so only the ones inside Screenshot are registered.
    if (screenshot) return Screenshot(screenshot);

    // Declared before the document and the view, so it is destroyed after them. values stays empty
    // here, so FormatValue finds no name and the monitor rounds run with empty value texts.
    BenchServices services;
    services.globalVars = {{"Temperature", "REAL", ""}, {"Setpoint", "REAL", ""}};
    services.localVars = {{"Heater", "BOOL", ""}, {"Count", "INT", ""}};
    const plc::TextLines body = Body(lines);

    std::unique_ptr<plc::CILandSTEditDoc> doc;
    std::unique_ptr<plc::CILandSTEditView> view;
    auto open = [&] {
        // The view refers to the document, so it has to go before the old document is replaced.
        view.reset();
        doc = std::make_unique<plc::CILandSTEditDoc>();
        doc->OnNewDocument();
        doc->SetOwnerName("Heater");
        doc->GetLineArray() = body;
        // Reset once the lines are in place, so each round starts from the filled body with no
        // earlier history.
        doc->GetUndo().ResetHistory();
    };
    // Building the document is untimed; the step times creating, showing and painting the view.
    // grab() paints the viewport at once, without waiting for the event loop. The last round's
    // document and view stay alive for the measurements below.
    const double firstPaint = MedianMs(rounds, open, [&] {
        view = std::make_unique<plc::CILandSTEditView>(*doc);
        view->resize(1000, 800);
        view->show();
        (void)view->viewport()->grab();
    });
    // Fetched only now, because each earlier round destroyed its view together with its scroll
    // bar.
    QScrollBar* bar = view->verticalScrollBar();
    // Each round goes back to three pages above the end, so Page Down always has a full page to
    // move and never stops at the bottom.
    const double pageDown = MedianMs(
        rounds, [&] { bar->setValue(bar->maximum() - 3 * bar->pageStep()); },
        [&] {
            QTest::keyClick(view.get(), Qt::Key_PageDown);
            (void)view->viewport()->grab();
        });
    const double key = MedianMs(
        rounds, [&] { view->Engine().SetCaret(lines / 2, 4); },
        [&] {
            QTest::keyClick(view.get(), Qt::Key_X);
            (void)view->viewport()->grab();
        });
    // Raised only here, so the paint, scroll and key rounds above ran with monitoring off.
    services.monitoring = 1;
    // Leaving monitor mode is untimed and makes every round enter it afresh.
    const double monitor = MedianMs(rounds, [&] { doc->SetOnlineDisplay(false); },
                                    [&] {
                                        doc->SetOnlineDisplay(true);
                                        (void)view->viewport()->grab();
                                    });
    std::printf("text view, %d lines, median of %d rounds (scroll position at the end %d of %d)\n", lines, rounds,
                bar->value(), bar->maximum());
    std::printf("  open to first paint        %8.2f ms\n", firstPaint);
    std::printf("  Page Down near the end     %8.2f ms\n", pageDown);
    std::printf("  key at line %d, snapshot %8.2f ms\n", lines / 2, key);
    std::printf("  entering monitor mode      %8.2f ms\n", monitor);
    // Destroys the view while its document, the services and the application still exist; the
    // scroll bar pointer is not used after this.
    view.reset();
    return 0;
}
