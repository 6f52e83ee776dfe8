#pragma once
// The drawing side of the ladder view, free of any toolkit: the full drawing
// pass onto a painter, the online values, the size queries and limits the
// editing commands use. The Qt view paints through it.

#include <functional>
#include <string>
#include <vector>

#include "editors/ladder/LadderCommands.h"
#include "editors/ladder/LadderNode.h"
#include "editors/text/PouDoc.h"
#include "workspace/VarDef.h"
#include "platform/Painter.h"

namespace plc {

class CLadderEditorDoc;
class ILadderDialogs;

// How a printed page maps the drawing: a window of 640 x 480 units shown on
// a viewport of device pixels.
struct LadderPrintMapping {
    PaintSize window{640, 480};
    PaintSize viewport;
    bool operator==(const LadderPrintMapping&) const = default;
};
// The mapping for a drawing of total pixels on a printer of that resolution
// (pixels across and down) and those pixels per inch. The totals count at
// least 2 columns by 1 row, so an empty ladder prints its page too; the
// aspect test multiplies in 64 bits.
LadderPrintMapping LadderPrintExtents(PaintSize total, int horzRes, int vertRes, int ppiX, int ppiY);

class CLadderEditorView : public IPouDocView {
public:
    static constexpr int kCellWidth = 100;
    static constexpr int kCellHeight = 40;
    static constexpr int kWireOffset = 25;
    static constexpr int kScrollWidth = 2000;
    static constexpr int kScrollHeight = 5200;
    static constexpr int kBreakpointIcon = 150;
    static constexpr int kStepIcon = 153;
    static constexpr int kIconX = 87;
    static constexpr int kMaxRungWidth = 18;
    static constexpr int kMaxRows = 128;

    explicit CLadderEditorView(CLadderEditorDoc& doc);
    ~CLadderEditorView() override;
    CLadderEditorView(const CLadderEditorView&) = delete;
    CLadderEditorView& operator=(const CLadderEditorView&) = delete;

    CLadderEditorDoc& GetDocument() const { return m_doc; }
    // False once the document has closed under the view: the view then
    // touches it no more, and every command is disabled.
    bool HasDocument() const { return m_bAttached; }

    // Lays out and registers every rung; draws those that meet the exposed
    // rectangle, then the values (while editing is not allowed) and the
    // selection mark.
    void OnDraw(IPainter& painter, const PaintRect& exposed);
    void OnDraw(IPainter& painter) { OnDraw(painter, {0, 0, kScrollWidth, kScrollHeight}); }
    // The online values and the step icon over the last drawing, without
    // clearing; the icon square of the previous step rung is left in
    // StaleStepIcon() for the view to repaint.
    void RefreshValues(IPainter& painter);

    int GetLadderWidth() const;
    PaintSize GetTotalSize() const;
    bool CheckLimits() const;
    bool IsBreakpointRung(const CLadderNode* root, int rung) const;

    bool GetGrid() const { return m_bGrid; }
    void SetGrid(bool on) { m_bGrid = on; }
    bool GetStepMarker() const { return m_bStepMarker; }
    void SetStepMarker(bool on) { m_bStepMarker = on; }
    int GetStepRung() const { return m_nStepRung; }
    void SetStepRung(int rung);
    const PaintRect& StaleStepIcon() const { return m_rcStaleStep; }

    // The edit gate: open while a service context exists and its run state,
    // debug state, monitoring and compiling are all 0.
    static bool IsEditingAllowed();
    // The gate this view reads: IsEditingAllowed unless a test set its own.
    bool IsEditAllowed() const;
    void SetEditGate(std::function<bool()> gate) { m_gate = std::move(gate); }

    // ---- Editing ----
    // The dialogs the commands and the double-click open (not owned).
    void SetDialogs(ILadderDialogs* dialogs) { m_pDialogs = dialogs; }
    ILadderDialogs* GetDialogs() const { return m_pDialogs; }

    LadderSelection SelectionKind() const;
    LadderCommandState CommandState() const;
    bool IsCommandEnabled(int id) const { return m_bAttached && IsLadderCommandEnabled(id, CommandState()); }
    bool IsCommandChecked(int id) const { return m_bAttached && IsLadderCommandChecked(id, CommandState()); }
    // Carries out an enabled command; a disabled one does nothing.
    void RunCommand(int id);

    // The rung whose rows hold y (logical pixels), comments skipped; -1
    // between rungs' edges, past the last and with none.
    int GetRungIndexAt(PaintPoint logical) const;
    int GetClickedRung() const { return m_nClickedRung; }
    // The rung that holds an element; -1 when none does.
    int RungIndexOf(const CLadderNode* node) const;

    // Mouse and keys, in logical pixels.
    void OnLButtonDown(PaintPoint logical);
    void OnRButtonDown(PaintPoint logical);
    void OnLButtonDblClk();
    void OnKeyDown(int key);

    void OnToggleGrid();
    void OnAddContact(int id);
    void OnInsertBlock();
    void OnInsertRung();
    void OnInsertComment();
    void OnDeleteElement();
    void OnDeleteRung();
    void OnProperties() { OnLButtonDblClk(); }
    void OnUndo();
    void OnRedo();
    void OnToggleBreakpoint();

    // The step marker, as the document drives it.
    void SetDebugRung(int rung) { SetStopLine(rung); }
    void ClearDebugRung() { m_bStepMarker = false; }

    // The print mapping of this drawing for a printer. The rungs stand one
    // cell right of and one row below the origin, with the right rail at the
    // end of that last cell, so the page takes that margin with the total
    // size; without it a narrow ladder's coils fall off the page's right edge.
    LadderPrintMapping PrintMapping(int horzRes, int vertRes, int ppiX, int ppiY) const {
        const PaintSize total = GetTotalSize();
        return LadderPrintExtents({total.cx + kCellWidth, total.cy + kCellHeight}, horzRes, vertRes, ppiX, ppiY);
    }

    // ---- Requests to the window around the view ----
    // Repaint the whole view, erasing first or not.
    virtual void Invalidate(bool /*erase*/) {}
    // The context menu at the point with those items disabled.
    virtual void TrackContextMenu(PaintPoint /*logical*/, const std::vector<int>& /*disabled*/) {}
    virtual void MessageBeep() {}
    virtual void OnFilePrintPreview() {}
    virtual void OnFilePrint() {}
    // The cell grid must hold the current rungs before a click reads it;
    // the window lays them out again here when it is stale.
    virtual void EnsureLaidOut() {}
    bool IsLayoutStale() const { return m_bLayoutStale; }

    // For the elements: their cells, the value texts of the online display.
    void RegisterCells(int32_t column, int32_t row, int32_t width, int32_t height, CLadderNode* node);
    // name, owner + "." + name or "" by scope 1, 2 or other.
    std::string ValueName(int32_t scope, const std::string& name) const;
    // A port connection by its scope text: "GLOBAL", "LOCAL" or other.
    std::string PortValueName(const std::string& scopeText, const std::string& connection) const;
    std::string ValueText(const std::string& valueName) const;

    // Peer notices from the document. A change empties the cell grid, whose
    // entries may point at elements that are gone, until the next drawing.
    void OnDocumentUpdate() override;
    void OnDocumentClosing() override;
    void Redraw() override { Invalidate(false); }
    void EnterMonitorMode() override {}
    void LeaveMonitorMode() override { m_bStepMarker = false; }
    // The step marker moves to the rung.
    void SetStopLine(int rung) override {
        m_bStepMarker = true;
        SetStepRung(rung);
    }
    void GetCaret(int& line, int& column) const override { line = column = 0; }
    void SetCaret(int, int) override {}
    void GetSavedCaret(int& line, int& column) const override { line = column = 0; }
    void ClampToDocument() override {}
    // Brings the view's frame to the front.
    virtual void ActivateFrame() {}

private:
    void DrawBackground(IPainter& painter, const PaintRect& exposed);
    void DrawRungIcons(IPainter& painter, const CLadderNode& root, int rung, int row);
    void SelectAt(PaintPoint logical);
    // After an addition: within the limits the edit is kept (temporaries
    // registered, snapshot, modified flag); beyond them the document goes
    // back to its last snapshot and the limit box is shown.
    void FinishAddition();
    // An edit is kept: temporaries registered, snapshot, modified flag.
    void Commit(bool registerTemps);
    void EditContactOrCoil(CLadderNode& node, std::vector<CVarDef>& locals, std::vector<CVarDef>& globals);
    void EditBlock(CLadderNode& node, std::vector<CVarDef>& locals, std::vector<CVarDef>& globals);
    void EditComment(CLadderNode& node);

    CLadderEditorDoc& m_doc;
    bool m_bAttached = true;
    std::function<bool()> m_gate;
    bool m_bGrid = false;
    bool m_bStepMarker = false;
    int m_nStepRung = -1;
    int m_nPrevStepRung = -1;
    PaintRect m_rcStaleStep;
    int m_nClickedRung = -1;
    bool m_bLayoutStale = true;
    ILadderDialogs* m_pDialogs = nullptr;
};

}  // namespace plc
