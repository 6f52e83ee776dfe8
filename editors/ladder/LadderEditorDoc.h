#pragma once
// The document of one ladder body: the rungs, the cell grid the last drawing
// filled, the selection, the breakpoint rungs and the element-name counters;
// the structured text generated from the rungs; the tree edits the view's
// commands use.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "editors/ladder/LadderGrid.h"
#include "editors/ladder/LadderNode.h"
#include "editors/ladder/LadderServices.h"
#include "editors/text/PouDoc.h"
#include "editors/text/SnapshotUndo.h"
#include "workspace/VarDef.h"

namespace plc {

class CLadderEditorView;

class CLadderEditorDoc : public CPouDoc, public ISnapshotTarget {
public:
    CLadderEditorDoc();
    ~CLadderEditorDoc() override;
    CLadderEditorDoc(const CLadderEditorDoc&) = delete;
    CLadderEditorDoc& operator=(const CLadderEditorDoc&) = delete;

    // Undo by snapshots of the ".lad" form; the commands snapshot after each
    // edit. Breakpoints and counters are not part of it.
    CSnapshotUndo& GetUndo() { return m_undo; }
    void TakeSnapshot() { m_undo.TakeSnapshot(); }

    // The ladder views among the document's views, in attachment order.
    std::vector<CLadderEditorView*> GetLadderViews() const;

    // Deletes every rung and forgets the selection.
    void DeleteContents() override;

    // The ".lad" form: a header, the rung count, each rung as its flattened
    // element array. Loading refuses damaged input with CArchiveException
    // and leaves the rungs as they were.
    void Serialize(CArchive& ar) override;
    // New and open start the undo history with the first snapshot.
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    // Writes the structured text to the side file (skipped when it cannot
    // be written), then the ladder file; a failure keeps the old file and
    // the modified flag and says so.
    bool OnSaveDocument(const std::string& path) override;

    // The side file of a ladder file: its name up to the last dot, then ".ST".
    static std::string SideFileName(const std::string& path);
    // Whether a file name has the ladder extension, in any case.
    static bool IsLadderFileName(const std::string& path);
    static constexpr size_t kHeaderSize = 100;

    // Rungs, selection, grid.
    std::vector<std::unique_ptr<CLadderNode>>& GetRungs() { return m_rungs; }
    const std::vector<std::unique_ptr<CLadderNode>>& GetRungs() const { return m_rungs; }
    void Select(CLadderNode* node) {
        m_pSelected = node;
        m_bSelectionShown = node != nullptr;
    }
    void ClearSelection() { Select(nullptr); }
    CLadderNode* GetSelected() const { return m_pSelected; }
    bool IsSelectionShown() const { return m_bSelectionShown; }
    bool SetSelectionShown(bool shown) {
        bool old = m_bSelectionShown;
        m_bSelectionShown = shown;
        return old;
    }
    CellSize GetGridSize() const { return {m_nColumns, m_nRows}; }
    CLadderGrid& GetGrid() { return m_grid; }
    const CLadderGrid& GetGrid() const { return m_grid; }

    // Element-name counters ("t%03d", "c%03d" after an increment).
    std::string NextCoilName();
    std::string NextContactName();
    int32_t m_nCoilCounter = 0;
    int32_t m_nContactCounter = 0;

    // Breakpoints by rung: 1 when the rung was in the list and is removed,
    // 0 when it is appended.
    int ToggleBreakpoint(int rung);
    const std::list<int>& GetBreakpointList() const { return m_breakpoints; }
    bool ClearBreakpoints() override {
        m_breakpoints.clear();
        return true;
    }

    // Structured text.
    std::string GetSourceText() override { return SourceText(false); }
    std::string GetDebugSourceText() override { return SourceText(true); }
    // The text with or without position markers.
    std::string SourceText(bool markers) const;
    std::string GetTempDeclarations() const;
    void RegisterTempVars();

    // Variables the compile service lists for this POU (class 6) and the
    // globals (class 3); nothing without services.
    void GetLocalVars(std::vector<CVarDef>& list) const;
    void GetGlobalVars(std::vector<CVarDef>& list) const;
    void UpdateScopes();

    // Online operations.
    int RefreshOnlineValues() override;
    bool SetOnlineDisplay(bool on) override;
    bool ShowDebugPosition(int rung) override;

    // Tree edits on the selected element. Each takes the new element with its
    // relation set; on success it stands in the tree (the caller selects it),
    // else it is discarded, nothing is selected and false is returned.
    bool AddRight(std::unique_ptr<CLadderNode> node);
    bool AddLeft(std::unique_ptr<CLadderNode> node);
    bool AddParallel(std::unique_ptr<CLadderNode> node);
    bool InsertBeforeCoil(std::unique_ptr<CLadderNode> block);
    void DeleteSelected();

protected:
    CLadderNode* m_pSelected = nullptr;
    int32_t m_nColumns = CLadderGrid::kColumns;
    int32_t m_nRows = CLadderGrid::kRows;
    std::vector<std::unique_ptr<CLadderNode>> m_rungs;
    CLadderGrid m_grid;
    std::list<int> m_breakpoints;
    bool m_bSelectionShown = false;
    bool m_bHeaderRefused = false;  // the open's header message was shown
    CSnapshotUndo m_undo{*this};

private:
    // The code lines of every rung, with the range each rung produced.
    void Generate(LadderTextRun& run, std::vector<std::pair<size_t, size_t>>* ranges) const;
    std::unique_ptr<CLadderNode>& SlotOf(CLadderNode* node);
    // Puts repl where old stands and gives old back; a B slot gets a branch.
    std::unique_ptr<CLadderNode> Put(CLadderNode* old, std::unique_ptr<CLadderNode> repl);
    bool RefuseAdd(std::unique_ptr<CLadderNode>& node);
};

// The position marker put in front of a coil line for breakpoints by rung.
std::string LadderMarker(int32_t nodeType, int32_t pouId, int rung);
// Marks the lines of one rung: each line that starts with the name as a whole
// identifier followed, past any non-identifier characters, by ":=".
void MarkCoilLines(std::vector<std::string>& lines, size_t first, size_t last, const std::string& name,
                   const std::string& marker);

}  // namespace plc
