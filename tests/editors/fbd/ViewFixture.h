// The FBD view without a window: a host that records what the view asks of
// its window, recording declaration services and scripted dialogs, and a
// fixture holding a document with its view.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDNote.h"
#include "editors/fbd/FBDVar.h"
#include "editors/fbd/FBDView.h"
#include "support/FakeEditorServices.h"
#include "DiagramBuilder.h"

namespace plc::fbdtest {

// Stands in for the window, the declaration services and the dialogs, so that tests can drive the
// FBD view by plain calls. The host turns what the view asks for into fields, which a test reads
// back after a click or a drag. Dialog answers must be set before the action that opens the
// dialog. Elements are made in the builder and reach the document through Fill, whose snapshot is
// the state that later edits are measured against.
class FakeViewHost : public IFBDViewHost {
public:
    void RequestRedraw() override { ++redraws; }
    void RequestRedrawRect(const FBDRect& r) override { rects.push_back(r); }
    void SetCapture(bool on) override { captured = on; }
    void SetCursorId(int id) override { cursor = id; }
    FBDPoint GetScrollPosition() const override { return scroll; }
    FBDSize GetClientSize() const override { return client; }
    void ScrollTo(FBDPoint p) override {
        // With the default client of 600 x 400, x ends at kFBDCanvasWidth - 600. std::clamp needs
        // its lower bound not above the upper one, so a test must keep client no larger than the
        // canvas.
        scroll = {std::clamp(p.x, 0, kFBDCanvasWidth - client.cx), std::clamp(p.y, 0, kFBDCanvasHeight - client.cy)};
    }
    FBDPoint GetCursorDevicePoint() const override { return cursorDevice; }
    void StartAutoScrollTimer() override { timer = true; }
    void StopAutoScrollTimer() override { timer = false; }
    void ShowLabelEditor(const FBDRect& device, const std::string& text) override {
        editorVisible = true;
        editorRect = device;
        editorText = text;
    }
    // Only the visible flag changes, so a test can still read the last rectangle and text after
    // the editor closes.
    void HideLabelEditor() override { editorVisible = false; }
    bool IsLabelEditorVisible() const override { return editorVisible; }
    std::optional<std::string> GetLabelEditorText() const override {
        // Setting unsavable plays an editor whose text cannot be handed over. Otherwise the text
        // comes back whether or not the editor is visible.
        if (unsavable) return std::nullopt;
        return editorText;
    }
    void Beep() override { ++beeps; }
    void ActivateFrame() override { ++activations; }

    int redraws = 0;
    std::vector<FBDRect> rects;
    bool captured = false;
    int cursor = 0;
    FBDPoint scroll;
    FBDSize client{600, 400};
    FBDPoint cursorDevice;
    bool timer = false;
    bool editorVisible = false;
    FBDRect editorRect;
    std::string editorText;
    bool unsavable = false;
    int beeps = 0;
    int activations = 0;
};

// Turns each call into one line of text, so one comparison checks order and arguments together.
// Insert(3, 7, "A", "INT", "5", 1) is kept as "Insert (3,7) A INT '5' 1", and Remove is filed
// under the word Delete.
class RecordingDeclarations : public IFBDDeclarations {
public:
    void Insert(int nodeType, int pouId, const std::string& name, const std::string& type,
                const std::string& init, int varClass) override {
        calls.push_back("Insert " + Keys(nodeType, pouId) + name + " " + type + " '" + init + "' " +
                        std::to_string(varClass));
    }
    void Modify(int nodeType, int pouId, const std::string& oldName, const std::string& name,
                const std::string& type, const std::string& init, int varClass) override {
        calls.push_back("Modify " + Keys(nodeType, pouId) + oldName + "->" + name + " " + type + " '" + init + "' " +
                        std::to_string(varClass));
    }
    void Remove(int nodeType, int pouId, const std::string& name, int varClass) override {
        calls.push_back("Delete " + Keys(nodeType, pouId) + name + " " + std::to_string(varClass));
    }
    std::vector<std::string> calls;

private:
    static std::string Keys(int nodeType, int pouId) {
        return "(" + std::to_string(nodeType) + "," + std::to_string(pouId) + ") ";
    }
};

// An empty optional plays a cancelled dialog: the method returns false and leaves the caller's
// value as it was.
class ScriptedDialogs : public IFbdDialogs {
public:
    bool AddBlock(CPouInterface& chosen) override {
        ++addBlockRuns;
        if (!block) return false;
        chosen = *block;
        return true;
    }
    bool EditVariableProperties(FBDVarProperties& p) override {
        shown = p;
        // The kept copy can outlive the caller's lists, so it drops its pointers to them.
        shown.localList = nullptr;
        shown.globalList = nullptr;
        if (!answer) return false;
        // Only these four fields are taken from the answer, so the caller's list pointers survive
        // the call.
        p.name = answer->name;
        p.type = answer->type;
        p.initialValue = answer->initialValue;
        p.local = answer->local;
        return true;
    }
    void ShowPinProperties(const std::string& name, const std::string& type) override {
        pinShown.push_back(name + ":" + type);
    }
    std::optional<CPouInterface> block;
    int addBlockRuns = 0;
    std::optional<FBDVarProperties> answer;
    FBDVarProperties shown;
    std::vector<std::string> pinShown;
};

class FBDViewFixture : public ::testing::Test {
protected:
    FBDViewFixture() {
        doc.SetNodeInfo(ntProgramPart, 7);
        doc.SetOwnerName("Main");
        // The lambda reads flags at the moment of the call, so a test can change them after
        // construction.
        view.SetContextFlags([this] { return flags; });
        view.SetDialogs(&dialogs);
        view.SetDeclarations(&declarations);
        flags.exists = true;
    }

    // Moves the builder's elements into the document and takes the first snapshot.
    void Fill() {
        for (auto& e : built.elements) doc.GetElements().push_back(std::move(e));
        // Moving leaves null pointers behind in the builder, and these must not be moved in by a
        // second Fill.
        built.elements.clear();
        doc.GetUndo().TakeSnapshot();
    }
    // A click: press and release at the same point.
    void Click(FBDPoint p, bool ctrl = false) {
        view.OnLButtonDown(p, ctrl);
        view.OnLButtonUp(p);
    }
    void Drag(FBDPoint from, FBDPoint to, bool ctrl = false) {
        view.OnLButtonDown(from, ctrl);
        // The halfway point gives the view two moves in one drag: (60, 300) to (100, 330) passes
        // through (80, 315).
        view.OnMouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
        view.OnMouseMove(to);
        view.OnLButtonUp(to);
    }
    size_t Count(int type) {
        size_t n = 0;
        for (const auto& e : doc.GetElements()) n += e->GetType() == type ? 1 : 0;
        return n;
    }
    CFBDObject* At(size_t i) { return doc.GetElements()[i].get(); }
    std::vector<uint8_t> Stored() {
        // The bytes show the elements as they are now, at the price of taking a snapshot that a
        // later undo count may include.
        doc.GetUndo().TakeSnapshot();
        return *doc.GetUndo().GetCurrent();
    }

    test::FakeServiceContext context;
    test::RecordingMessageBox boxes;
    CFBDDoc doc;
    FakeViewHost host;
    // Declared after doc and host because it is built from references to both, and so it is also
    // destroyed before them.
    CFBDView view{doc, host};
    FBDContextFlags flags;
    RecordingDeclarations declarations;
    ScriptedDialogs dialogs;
    DiagramBuilder built;
};

}  // namespace plc::fbdtest
