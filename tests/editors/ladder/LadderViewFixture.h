#pragma once
// A ladder view that records what it asks of its window, dialogs answered
// by the test, and the document's bytes.

#include <functional>
#include <optional>
#include <vector>

#include "LadderFixture.h"
#include "editors/ladder/CommentPresenter.h"
#include "editors/ladder/ContactCoilPresenter.h"
#include "editors/ladder/FBCallPresenter.h"
#include "editors/ladder/LadderDialogs.h"
#include "editors/ladder/LadderEditorView.h"
#include "editors/ladder/VariablePresenter.h"
#include "platform/Archive.h"
#include "support/RecordingPainter.h"

namespace plc::test {

class RecordingLadderView : public CLadderEditorView {
public:
    using CLadderEditorView::CLadderEditorView;
    void Invalidate(bool erase) override { invalidated.push_back(erase); }
    void TrackContextMenu(PaintPoint at, const std::vector<int>& disabled) override {
        menus.push_back({at, disabled});
    }
    void MessageBeep() override { ++beeps; }
    void ActivateFrame() override { ++activated; }
    void OnFilePrint() override { ++prints; }
    void OnFilePrintPreview() override { ++previews; }
    // Lays the rungs out as a repaint would.
    void EnsureLaidOut() override {
        // Counted apart from direct calls of Paint, so a test can tell that a click itself asked
        // for the layout.
        ++layouts;
        Paint();
    }
    void Paint() {
        // Drops the previous frame, so that counts of icons or rectangles refer to the latest
        // paint alone.
        painter.calls.clear();
        OnDraw(painter);
    }
    // A click in the middle of a cell.
    void Click(int column, int row) { OnLButtonDown({column * kCellWidth + 50, row * kCellHeight + 20}); }

    struct Menu {
        PaintPoint at;
        std::vector<int> disabled;
    };
    std::vector<bool> invalidated;
    std::vector<Menu> menus;
    int beeps = 0, activated = 0, prints = 0, previews = 0, layouts = 0;
    RecordingPainter painter;
};

// Each dialog answered by a function of the test; none set: cancelled.
class FakeLadderDialogs : public ILadderDialogs {
public:
    bool RunCommentDlg(CCommentPresenter& p) override {
        ++comments;
        return comment && comment(p);
    }
    bool RunContactCoilDlg(CContactCoilPresenter& p) override {
        ++contactCoils;
        // Runs before the test's function, which therefore sees the presenter as the user would on
        // opening, with its scope and lists filled. It runs for a cancelled dialog too.
        p.OnInitDialog();
        return contactCoil && contactCoil(p);
    }
    bool RunFBCallDlg(CFBCallPresenter& p) override {
        ++calls;
        // An empty std::function tests as false, so without an answer the presenter is left alone
        // and the dialog counts as cancelled.
        return call && call(p);
    }
    bool RunVariableDlg(CVariablePresenter& p) override {
        ++variables;
        p.OnInitDialog();
        return variable && variable(p);
    }
    std::optional<CPouInterface> ChooseBlock() override {
        ++blockChoices;
        if (blocks.empty()) return std::nullopt;
        std::optional<CPouInterface> next = blocks.front();
        // Each answer is used once, so a command that asks again after a refusal gets the next
        // one, and in the end a cancel.
        blocks.erase(blocks.begin());
        return next;
    }

    std::function<bool(CCommentPresenter&)> comment;
    std::function<bool(CContactCoilPresenter&)> contactCoil;
    std::function<bool(CFBCallPresenter&)> call;
    std::function<bool(CVariablePresenter&)> variable;
    std::vector<std::optional<CPouInterface>> blocks;  // answers in turn, then cancel
    int comments = 0, contactCoils = 0, calls = 0, variables = 0, blockChoices = 0;
};

// Stores the document through its own Serialize into memory. Equal vectors mean that a command
// left the stored content as it was.
inline std::vector<uint8_t> LadderBytes(CLadderEditorDoc& doc) {
    CMemFile file;
    CArchive ar(file, CArchive::store);
    doc.Serialize(ar);
    return file.GetBytes();
}

// Each port gets the type BOOL. With functionBlock false the result describes a function, which
// the insert command refuses.
inline CPouInterface BlockInterface(const std::string& type, const std::string& instance,
                                    std::vector<std::string> inputs, std::vector<std::string> outputs,
                                    bool functionBlock = true) {
    CPouInterface pou;
    pou.m_strTypeName = type;
    pou.m_strInstanceName = instance;
    auto port = [](const std::string& name) {
        CPouPort p;
        p.m_strName = name;
        p.m_strType = "BOOL";
        return p;
    };
    for (const std::string& name : inputs) pou.m_inputs.push_back(port(name));
    for (const std::string& name : outputs) pou.m_outputs.push_back(port(name));
    pou.m_bIsFunctionBlock = functionBlock ? 1 : 0;
    return pou;
}

}  // namespace plc::test
