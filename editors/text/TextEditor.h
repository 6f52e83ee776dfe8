#pragma once
// The editing engine of one text view: caret, selection, anchor, the
// remembered and search columns, and every rule by which keys, mouse
// clicks, the clipboard texts and find and replace change the lines of a
// text document. It knows no toolkit: the view turns events into calls and
// carries out what each call's outcome asks for (beep, snapshot, scroll,
// message box, redraw).
//
// Columns count bytes of GBK text; a double-byte character is always kept
// whole (the boundaries come from the line's start, so a trail byte in
// 0x40-0x7E is never taken for a character of its own). Typing never makes
// a line longer than kMaxTypedColumns; paste and replace do not apply that
// limit.

#include <functional>
#include <string>
#include <string_view>

#include "editors/text/TextLines.h"

namespace plc {

// What a call asks the view to do afterwards.
struct EditOutcome {
    bool changed = false;   // the lines changed
    bool beep = false;      // the call was refused, or part of it
    bool snapshot = false;  // copy the caret, take a snapshot, set the modified flag
    bool moved = false;     // caret or selection moved: place the caret, redraw
    // How the view brings the caret into sight.
    enum Scroll { scrollNone, scrollToCaret, scrollToCaretLeftEdge } scroll = scrollNone;
    // A message box to show (GBK); empty for none.
    std::string message;
};

// Where a position lies in the text.
struct TextPos {
    int line = 0;
    int column = 0;
    bool operator==(const TextPos&) const = default;
    auto operator<=>(const TextPos&) const = default;
};

// The options of a find or replace.
struct FindOptions {
    bool wholeWord = false;
    bool matchCase = false;
    bool up = false;  // direction: false down, true up
};

class CTextEditor {
public:
    static constexpr int kMaxTypedColumns = 255;

    // The lines belong to the document; the engine changes them in place.
    explicit CTextEditor(TextLines& lines);

    // The edit gate, asked before every edit; open when none is set.
    void SetEditGate(std::function<bool()> gate) { m_gate = std::move(gate); }
    bool IsEditingAllowed() const { return !m_gate || m_gate(); }

    // ---- State ----
    TextPos GetCaret() const { return m_caret; }
    // Sets the caret, clamped into the text and onto a character boundary;
    // the selection collapses there.
    void SetCaret(int line, int column);
    bool HasSelection() const { return m_bSelection; }
    // The range, start before end; collapsed at the caret without a selection.
    TextPos GetSelStart() const { return m_selStart; }
    TextPos GetSelEnd() const { return m_selEnd; }
    // The selection flag and a non-empty range.
    bool HasNonEmptySelection() const { return m_bSelection && m_selStart != m_selEnd; }
    void Select(TextPos from, TextPos to);
    int GetRememberedColumn() const { return m_nRememberedColumn; }
    int GetSearchColumn() const { return m_nSearchColumn; }
    void SetSearchColumn(int column) { m_nSearchColumn = column; }
    TextPos GetSavedCaret() const { return m_savedCaret; }
    // Copies the caret into the saved caret (just before each snapshot).
    void SaveCaret() { m_savedCaret = m_caret; }
    void SetSavedCaret(int line, int column) { m_savedCaret = {line, column}; }
    // Brings caret, saved caret, anchor, range and search column back inside
    // the lines after they changed under the engine.
    void ClampToLines();
    // After an undo or redo: selection cleared, caret clamped.
    void AfterRestore();

    // ---- Typing (each refused with a beep while the gate is closed) ----
    EditOutcome Enter();
    EditOutcome Tab();
    EditOutcome Backspace();
    EditOutcome Delete();
    // Typed text or an input method's commit, one snapshot for all of it:
    // each character goes in whole when it fits before the column limit
    // (else a beep); control bytes and 127 are dropped.
    EditOutcome TypeText(std::string_view gbk);

    // ---- Moving (shift extends or shrinks the selection) ----
    EditOutcome Left(bool shift);
    EditOutcome Right(bool shift);
    EditOutcome Up(bool shift);
    EditOutcome Down(bool shift);
    EditOutcome Home(bool shift);
    EditOutcome End(bool shift);
    // Page Up and Page Down scroll only: the selection flag is cleared
    // without shift, the caret stays.
    EditOutcome PageMove(bool shift);

    // ---- Mouse ----
    // A click in the text: caret there, selection cleared, anchor and search
    // column set.
    EditOutcome Click(int line, int column);
    // The pointer moved with the button down: the range between the anchor
    // and the caret.
    EditOutcome DragTo(int line, int column);
    // A click in the margin: the whole line.
    EditOutcome SelectLine(int line);
    // A double click: the word around the column.
    EditOutcome SelectWord(int line, int column);
    EditOutcome SelectAll();

    // ---- Clipboard texts ----
    // The selected range's text, lines joined with CR LF.
    std::string GetSelectedText() const;
    // Inserts clipboard text at the caret (the selection is deleted first):
    // CR LF, LF and a lone CR each break the line, a TAB becomes eight
    // spaces, other control bytes and 127 are dropped.
    EditOutcome Paste(std::string_view gbk);

    // ---- Find and replace ----
    // The text a find or replace command starts with: the range's text on
    // its start line; the search column goes to the range's start.
    std::string PrepareFind();
    // Finds the next occurrence from the search column; the message names
    // the find text when there is none.
    EditOutcome FindNext(std::string_view find, const FindOptions& options);
    // Replaces the selection when it lies on one line and equals the find
    // text under the options, else finds the next occurrence.
    EditOutcome ReplaceSelection(std::string_view find, std::string_view replace, const FindOptions& options);
    EditOutcome ReplaceAll(std::string_view find, std::string_view replace, const FindOptions& options);

    // Where an occurrence of find stands in line from column from (down) or
    // ends before column before (up); -1 when there is none. Matches start
    // on character boundaries only.
    static int FindInLine(std::string_view line, std::string_view find, int from, int before, const FindOptions& options);

private:
    int LineLength(int line) const { return static_cast<int>(m_lines[static_cast<size_t>(line)].size()); }
    int LastLine() const { return static_cast<int>(m_lines.size()) - 1; }
    TextPos Clamp(TextPos p) const;
    // The column, moved right onto a character boundary when it falls inside one.
    int BoundaryColumn(int line, int column) const;
    // Removes the selected range; true when there was a selection.
    bool DeleteSelection();
    void CollapseAt(TextPos p);
    // A movement's end: plain moves clear the selection, shifted ones make
    // the range between the caret and the selection's other end.
    EditOutcome MoveTo(TextPos target, bool shift, bool remember);
    // One line up (-1) or down (1), at the remembered column where it fits.
    EditOutcome VerticalMove(int delta, bool shift);
    TextPos OtherEnd() const;
    EditOutcome Refused() const;
    EditOutcome Edited(EditOutcome::Scroll scroll = EditOutcome::scrollToCaret) const;
    void InsertAtCaret(std::string_view bytes);

    TextLines& m_lines;
    std::function<bool()> m_gate;
    TextPos m_caret;
    bool m_bSelection = false;
    TextPos m_selStart, m_selEnd;
    TextPos m_anchor;
    TextPos m_savedCaret;
    int m_nRememberedColumn = 0;
    int m_nSearchColumn = 0;
};

// The message that reports a find text that was not found: 找不到“text”.
std::string NotFoundMessage(std::string_view find);

}  // namespace plc
