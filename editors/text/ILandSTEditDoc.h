#pragma once
// The document of every source part that is plain text: structured-text and
// instruction-list bodies, the declaration part of every program, the global
// variables, data types, function and function-block sources and their
// library files (".fbl", ".fnl"). It keeps the text as lines of GBK bytes
// and the lines that carry breakpoints, reads and writes the text file,
// edits declarations on behalf of the other editors, hands its text to the
// compiler with or without position markers, and finds the identifiers that
// the online value display shows.
//
// Line numbers in markers, breakpoints and stop positions are indices from 0
// into the lines. The document always holds at least one line.

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "editors/text/MonitorLine.h"
#include "editors/text/PouDoc.h"
#include "editors/text/SnapshotUndo.h"
#include "editors/text/TextLines.h"

namespace plc {

class CArchive;
class CVarDef;

class CILandSTEditDoc : public CPouDoc, public ISnapshotTarget {
public:
    // The comment that marks a declaration section this document manages.
    static const char* const kInsertMarker;
    // Declaration names longer than this are refused.
    static constexpr size_t kMaxNameBytes = 255;

    CILandSTEditDoc();
    ~CILandSTEditDoc() override;

    // The eight POU document operations.
    int RefreshOnlineValues() override;
    bool ClearBreakpoints() override;
    bool SetOnlineDisplay(bool on) override;
    bool SetText(const std::string& text) override;
    bool ShowDebugPosition(int line) override;
    std::string GetSourceText() override;
    std::string GetDebugSourceText() override;

    // While the file is opened or saved: the lines, each with CR LF.
    // Otherwise the snapshot form: the first view's saved caret, then the lines.
    void Serialize(CArchive& ar) override;
    // One empty line, no breakpoint is touched.
    void DeleteContents() override;
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;

    // The lines, which the view reads and changes in place.
    TextLines& GetLineArray() { return m_lines; }
    const TextLines& GetLineArray() const { return m_lines; }
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }

    // True when the line carried a breakpoint and no longer does; false when
    // it has been added, or when the line lies outside the text (then
    // nothing changes: see IsBreakpointLine).
    bool ToggleBreakpointLine(int line);
    bool IsBreakpointLine(int line) const;
    const std::list<int>& GetBreakpointLines() const { return m_breakpointLines; }

    // The first line from first to last (both included) where text stands as
    // a whole identifier in code (outside comments and strings); with
    // addMarker the first line that is the managed header of the section
    // keyword text. -1 when there is none; at writes (line, column).
    int FindLine(const std::string& text, int first, int last, bool addMarker = false,
                 std::pair<int, int>* at = nullptr) const;

    // Declaration edits inside the sections this document manages; true
    // when a line was inserted, replaced or removed.
    bool InsertDeclaration(const std::string& name, const std::string& type, const std::string& initialValue,
                           const std::string& keyword);
    bool ModifyDeclaration(const std::string& oldName, const std::string& name, const std::string& type,
                           const std::string& initialValue, const std::string& keyword);
    bool DeleteDeclaration(const std::string& name, const std::string& keyword);
    // The declaration line that the edits write.
    static std::string MakeDeclarationLine(const std::string& name, const std::string& type,
                                           const std::string& initialValue);

    // Appends one value line per text line that uses a variable.
    bool ScanCodeIdentifiers(std::vector<CMonitorLine>& lines) const;
    // Append the global variables, and those of the POU's own declaration
    // part, as the compile service lists them; nothing without a service
    // context.
    void ListGlobalVariables(std::vector<CVarDef>& list) const;
    void ListLocalVariables(std::vector<CVarDef>& list) const;

    CSnapshotUndo& GetUndo() { return m_undo; }
    // Stores the current state for undo (the view copies its caret first).
    void TakeSnapshot() { m_undo.TakeSnapshot(); }

private:
    // The line of the first managed declaration of name in a section of the
    // keyword; -1 when there is none.
    int FindManagedDeclaration(const std::string& name, const std::string& keyword) const;
    bool IsManagedHeader(const std::string& line, const std::string& keyword, bool& inComment) const;
    void ClampViews();
    void ListVariables(int varClass, bool globals, std::vector<CVarDef>& list) const;

    CSnapshotUndo m_undo;
    TextLines m_lines;
    std::list<int> m_breakpointLines;  // in the order set, each once
    int m_nTextFile = 0;               // 1 while opening or saving the file
};

}  // namespace plc
