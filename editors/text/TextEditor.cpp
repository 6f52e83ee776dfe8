/*
 * Carries out caret moves, selection, typing, pasting, finding and replacing directly on the
 * document's lines and reports in an EditOutcome what the view has to do next. An edit asks the
 * gate first, then removes the selection where it replaces one, changes the lines and collapses
 * the range at the new caret. Moves go through MoveTo, which keeps the far end of a shifted
 * selection. The code relies on at least one line being present and on caret and range lying
 * inside the lines, so ClampToLines or AfterRestore must follow a change made to the lines from
 * outside.
 */
#include "editors/text/TextEditor.h"

#include <algorithm>
#include <utility>

#include "editors/text/CharClass.h"
#include "platform/Gbk.h"

namespace plc {

namespace {

// Callers pass the first byte of a character; a trail byte could look like an ASCII letter.
bool IsWordByte(char c) { return HasCharClass(c, ccLetter | ccDigit); }

// Upper-cases the ASCII letters that stand as characters of their own; the
// bytes of a double-byte character stay as they are.
std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size();) {
        const auto c = static_cast<unsigned char>(out[i]);
        // Trail bytes may fall in the range of 'a' to 'z', so the pair is skipped whole. The
        // length stays the same, which lets FindInLine use offsets found in the upper-cased copy
        // on the original line.
        if (IsGbkLeadByte(c) && i + 1 < out.size()) {
            i += 2;
            continue;
        }
        if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
        ++i;
    }
    return out;
}

// The start of every character of the line, and its length at the end.
std::vector<size_t> CharStarts(std::string_view line) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < line.size();) {
        starts.push_back(i);
        i += (IsGbkLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) ? 2 : 1;
    }
    // The closing entry gives the last character an end; an empty line yields just {0}.
    starts.push_back(line.size());
    return starts;
}

// A match at [start, end) is a whole word when neither the character before
// nor the one after is a letter, '_', a digit or a double-byte character.
bool IsWholeWord(std::string_view line, size_t start, size_t end) {
    // The byte before start may be a trail byte, so the start of the previous character is looked
    // up instead.
    if (start > 0 && IsWordByte(line[GbkCharBoundaries(line, start).previous])) return false;
    if (end < line.size() && IsWordByte(line[end])) return false;
    return true;
}

// The first (or, with last, the final) occurrence of find in text[0, limit)
// at or after from that starts on a character boundary; npos when none.
size_t Occurrence(std::string_view text, std::string_view find, size_t from, size_t limit, bool last) {
    // limit bounds the end of a match, from bounds its start. In "abab" with limit 4, "ab" is
    // found first at 0 and last at 2; with limit 3 the last one is at 0, because the match at 2
    // would end at 4.
    size_t found = std::string_view::npos;
    if (find.empty() || limit > text.size()) return found;
    for (size_t start : CharStarts(text)) {
        if (start < from) continue;
        if (start + find.size() > limit) break;
        if (text.compare(start, find.size(), find) == 0) {
            found = start;
            if (!last) break;
        }
    }
    return found;
}

}  // namespace

std::string NotFoundMessage(std::string_view find) {
    return std::string("找不到“") + std::string(find) + "”";
}

CTextEditor::CTextEditor(TextLines& lines) : m_lines(lines) {
    // An empty document gets one empty line, since LastLine would otherwise be -1 and the caret
    // would have no line to stand on.
    if (m_lines.empty()) m_lines.emplace_back();
}

// ---- State ----

TextPos CTextEditor::Clamp(TextPos p) const {
    if (m_lines.empty()) return {};
    // The line is settled first because the column's range depends on it. A column inside a
    // double-byte character then moves left to its start, whereas BoundaryColumn moves it right.
    p.line = std::clamp(p.line, 0, LastLine());
    p.column = std::clamp(p.column, 0, LineLength(p.line));
    p.column = static_cast<int>(GbkCharBoundaries(m_lines[static_cast<size_t>(p.line)], static_cast<size_t>(p.column)).start);
    return p;
}

int CTextEditor::BoundaryColumn(int line, int column) const {
    const std::string& text = m_lines[static_cast<size_t>(line)];
    column = std::clamp(column, 0, static_cast<int>(text.size()));
    const GbkBoundaries b = GbkCharBoundaries(text, static_cast<size_t>(column));
    // With a double-byte character at bytes 0 and 1, column 1 becomes 2, while columns 0 and 2
    // stay.
    return b.start == static_cast<size_t>(column) ? column : static_cast<int>(b.next);
}

// Leaves m_caret alone; a caller that moves the caret sets it as well.
void CTextEditor::CollapseAt(TextPos p) {
    m_bSelection = false;
    m_selStart = m_selEnd = p;
}

void CTextEditor::SetCaret(int line, int column) {
    if (m_lines.empty()) m_lines.emplace_back();
    m_caret = Clamp({line, column});
    CollapseAt(m_caret);
}

// Takes the ends in either order and stores them sorted, by line and then by column. Equal ends
// leave the flag off. The caret is not touched, so callers place it at the end that should move.
void CTextEditor::Select(TextPos from, TextPos to) {
    from = Clamp(from);
    to = Clamp(to);
    if (to < from) std::swap(from, to);
    m_selStart = from;
    m_selEnd = to;
    m_bSelection = from != to;
}

void CTextEditor::ClampToLines() {
    if (m_lines.empty()) m_lines.emplace_back();
    m_caret = Clamp(m_caret);
    m_savedCaret = Clamp(m_savedCaret);
    m_anchor = Clamp(m_anchor);
    m_selStart = Clamp(m_selStart);
    m_selEnd = Clamp(m_selEnd);
    if (m_selEnd < m_selStart) std::swap(m_selStart, m_selEnd);
    if (m_selStart == m_selEnd) m_bSelection = false;
    // Measured on the caret's line, so the caret has to be clamped before this.
    m_nSearchColumn = std::clamp(m_nSearchColumn, 0, LineLength(m_caret.line));
}

void CTextEditor::AfterRestore() {
    ClampToLines();
    CollapseAt(m_caret);
}

EditOutcome CTextEditor::Refused() const {
    EditOutcome o;
    o.beep = true;
    return o;
}

// Sets changed, snapshot and moved together, so a successful edit leads to one snapshot however
// many characters or lines it touched.
EditOutcome CTextEditor::Edited(EditOutcome::Scroll scroll) const {
    EditOutcome o;
    o.changed = o.snapshot = o.moved = true;
    o.scroll = scroll;
    return o;
}

bool CTextEditor::DeleteSelection() {
    // The flag decides, not the range; callers use the result to tell whether this alone already
    // changed the text.
    if (!m_bSelection) return false;
    const TextPos s = m_selStart, e = m_selEnd;
    std::string& first = m_lines[static_cast<size_t>(s.line)];
    if (s.line == e.line) {
        first.erase(static_cast<size_t>(s.column), static_cast<size_t>(e.column - s.column));
    } else {
        const std::string rest = m_lines[static_cast<size_t>(e.line)].substr(static_cast<size_t>(e.column));
        first.resize(static_cast<size_t>(s.column));
        first += rest;
        m_lines.erase(m_lines.begin() + s.line + 1, m_lines.begin() + e.line + 1);
    }
    m_caret = s;
    CollapseAt(s);
    return true;
}

// Applies no column limit and splits no lines: Tab and TypeText check the limit beforehand and
// pass no control bytes.
void CTextEditor::InsertAtCaret(std::string_view bytes) {
    m_lines[static_cast<size_t>(m_caret.line)].insert(static_cast<size_t>(m_caret.column), bytes);
    m_caret.column += static_cast<int>(bytes.size());
    CollapseAt(m_caret);
}

// ---- Typing ----

EditOutcome CTextEditor::Enter() {
    if (!IsEditingAllowed()) return Refused();
    DeleteSelection();
    std::string& line = m_lines[static_cast<size_t>(m_caret.line)];
    // The tail is taken out before the insert, which may move the strings in memory and leave the
    // reference line dangling.
    std::string tail = line.substr(static_cast<size_t>(m_caret.column));
    line.resize(static_cast<size_t>(m_caret.column));
    m_lines.insert(m_lines.begin() + m_caret.line + 1, std::move(tail));
    m_caret = {m_caret.line + 1, 0};
    CollapseAt(m_caret);
    // A following Up or Down then aims for column 0.
    m_nRememberedColumn = 0;
    return Edited(EditOutcome::scrollToCaretLeftEdge);
}

EditOutcome CTextEditor::Tab() {
    if (!IsEditingAllowed()) return Refused();
    const bool deleted = DeleteSelection();
    // Tests for a full eight columns even when fewer spaces would be inserted: at column 247 the
    // one space up to 248 goes in, at 248 the key is refused.
    if (m_caret.column + 8 > kMaxTypedColumns) {
        // A selection already deleted still has to be reported as an edit, or it would get no
        // snapshot; the beep is added to it.
        EditOutcome o = deleted ? Edited() : Refused();
        o.beep = true;
        return o;
    }
    // Fills up to the next multiple of eight: 6 spaces at column 10, 8 at column 16.
    InsertAtCaret(std::string(static_cast<size_t>(8 - m_caret.column % 8), ' '));
    m_nRememberedColumn = m_caret.column;
    return Edited();
}

EditOutcome CTextEditor::TypeText(std::string_view gbk) {
    if (!IsEditingAllowed()) return Refused();
    // Deleting the selection counts as a change even if none of the typed characters goes in.
    bool changed = DeleteSelection();
    bool beep = false;
    for (size_t i = 0; i < gbk.size();) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        size_t width = 1;
        // Lead bytes are tested first, so the c >= 0x80 test below meets just the high bytes that
        // start no character.
        if (IsGbkLeadByte(c)) {
            if (i + 1 >= gbk.size()) break;  // half a character: nothing to insert
            width = 2;
        } else if (c < 32 || c == 127 || c >= 0x80) {
            ++i;  // control bytes, 127 and bytes that start no character
            continue;
        }
        // The loop goes on after a beep, since a narrower character may still fit: at column 254 a
        // double-byte character is dropped, but a letter after it goes in.
        if (m_caret.column + static_cast<int>(width) > kMaxTypedColumns) {
            beep = true;
        } else {
            InsertAtCaret(gbk.substr(i, width));
            changed = true;
        }
        i += width;
    }
    // When nothing was deleted or inserted, the outcome asks for no snapshot, though it may still
    // beep.
    EditOutcome o = changed ? Edited() : EditOutcome{};
    o.beep = beep;
    if (changed) m_nRememberedColumn = m_caret.column;
    return o;
}

EditOutcome CTextEditor::Backspace() {
    if (!IsEditingAllowed()) return Refused();
    // With a selection, the key removes that and no further character; Delete does the same.
    if (DeleteSelection()) return Edited();
    std::string& line = m_lines[static_cast<size_t>(m_caret.line)];
    if (m_caret.column > 0) {
        const GbkBoundaries b = GbkCharBoundaries(line, static_cast<size_t>(m_caret.column));
        // On a boundary b.start is the caret itself, so the character to remove begins at
        // b.previous.
        const size_t from = b.start == static_cast<size_t>(m_caret.column) ? b.previous : b.start;
        line.erase(from, static_cast<size_t>(m_caret.column) - from);
        m_caret.column = static_cast<int>(from);
    } else if (m_caret.line > 0) {
        std::string& previous = m_lines[static_cast<size_t>(m_caret.line - 1)];
        // The old length is read before the append, because it becomes the caret column: joining
        // "AB" and "CD" leaves the caret at 2, between them.
        const int joint = static_cast<int>(previous.size());
        previous += line;
        m_lines.erase(m_lines.begin() + m_caret.line);
        m_caret = {m_caret.line - 1, joint};
    } else {
        return Refused();
    }
    CollapseAt(m_caret);
    m_nRememberedColumn = m_caret.column;
    return Edited();
}

EditOutcome CTextEditor::Delete() {
    if (!IsEditingAllowed()) return Refused();
    if (DeleteSelection()) return Edited();
    std::string& line = m_lines[static_cast<size_t>(m_caret.line)];
    if (m_caret.column < static_cast<int>(line.size())) {
        const GbkBoundaries b = GbkCharBoundaries(line, static_cast<size_t>(m_caret.column));
        line.erase(static_cast<size_t>(m_caret.column), b.next - static_cast<size_t>(m_caret.column));
    } else if (m_caret.line < LastLine()) {
        // At the line's end the next line is pulled up. The caret stays where it is, so the
        // remembered column needs no update.
        line += m_lines[static_cast<size_t>(m_caret.line + 1)];
        m_lines.erase(m_lines.begin() + m_caret.line + 1);
    } else {
        return Refused();
    }
    CollapseAt(m_caret);
    return Edited();
}

// ---- Moving ----

TextPos CTextEditor::OtherEnd() const {
    // This is the end that a shifted move keeps fixed. A caret at neither end, possible after a
    // call to Select from outside, starts a new range from the caret.
    if (!m_bSelection) return m_caret;
    if (m_caret == m_selEnd) return m_selStart;
    if (m_caret == m_selStart) return m_selEnd;
    return m_caret;
}

EditOutcome CTextEditor::MoveTo(TextPos target, bool shift, bool remember) {
    // Must be read before m_caret changes, as OtherEnd finds the fixed end by comparing the caret
    // with the range. With 3 to 7 selected and the caret at 7, shift and Left keep 3 and give 3 to
    // 6; reaching 3 clears the selection.
    const TextPos other = OtherEnd();
    m_caret = target;
    if (shift)
        Select(other, m_caret);
    else
        CollapseAt(m_caret);
    // Left and Right store the column as the new aim for vertical moves. Up, Down, Home and End
    // pass false and leave the old aim in place.
    if (remember) m_nRememberedColumn = m_caret.column;
    EditOutcome o;
    o.moved = true;
    o.scroll = EditOutcome::scrollToCaret;
    return o;
}

EditOutcome CTextEditor::Left(bool shift) {
    // Without shift, the caret goes to the range's start and no character further; Right goes to
    // its end in the same way.
    if (!shift && m_bSelection) {
        const TextPos start = m_selStart;
        return MoveTo(start, false, true);
    }
    if (m_caret.column > 0) {
        const GbkBoundaries b = GbkCharBoundaries(m_lines[static_cast<size_t>(m_caret.line)], static_cast<size_t>(m_caret.column));
        const size_t to = b.start == static_cast<size_t>(m_caret.column) ? b.previous : b.start;
        return MoveTo({m_caret.line, static_cast<int>(to)}, shift, true);
    }
    if (m_caret.line > 0) return MoveTo({m_caret.line - 1, LineLength(m_caret.line - 1)}, shift, true);
    return Refused();
}

EditOutcome CTextEditor::Right(bool shift) {
    if (!shift && m_bSelection) {
        const TextPos end = m_selEnd;
        return MoveTo(end, false, true);
    }
    if (m_caret.column < LineLength(m_caret.line)) {
        const GbkBoundaries b = GbkCharBoundaries(m_lines[static_cast<size_t>(m_caret.line)], static_cast<size_t>(m_caret.column));
        return MoveTo({m_caret.line, static_cast<int>(b.next)}, shift, true);
    }
    if (m_caret.line < LastLine()) return MoveTo({m_caret.line + 1, 0}, shift, true);
    return Refused();
}

EditOutcome CTextEditor::VerticalMove(int delta, bool shift) {
    const int line = m_caret.line + delta;
    if (line < 0 || line > LastLine()) return Refused();
    const int length = LineLength(line);
    // The remembered column is used just when the target line is longer than both it and the
    // current column; otherwise the caret goes to the line's end. With 4 remembered and the caret
    // at 12, a line of 8 bytes gives 8 and one of 20 gives 4.
    const int column = (length > m_nRememberedColumn && length > m_caret.column) ? m_nRememberedColumn : length;
    // The column may fall inside a double-byte character of the new line, hence BoundaryColumn.
    // Passing false keeps the aim, so that crossing a short line does not lose it.
    return MoveTo({line, BoundaryColumn(line, column)}, shift, false);
}

EditOutcome CTextEditor::Up(bool shift) { return VerticalMove(-1, shift); }

EditOutcome CTextEditor::Down(bool shift) { return VerticalMove(1, shift); }

EditOutcome CTextEditor::Home(bool shift) {
    EditOutcome o = MoveTo({m_caret.line, 0}, shift, false);
    o.scroll = EditOutcome::scrollToCaretLeftEdge;
    return o;
}

EditOutcome CTextEditor::End(bool shift) { return MoveTo({m_caret.line, LineLength(m_caret.line)}, shift, false); }

EditOutcome CTextEditor::PageMove(bool shift) {
    if (!shift) CollapseAt(m_caret);
    EditOutcome o;
    o.moved = true;
    return o;
}

// ---- Mouse ----

EditOutcome CTextEditor::Click(int line, int column) {
    line = std::clamp(line, 0, LastLine());
    m_caret = {line, BoundaryColumn(line, column)};
    CollapseAt(m_caret);
    // DragTo measures from this anchor, so a click has to come before a drag.
    m_anchor = m_caret;
    m_nSearchColumn = m_caret.column;
    EditOutcome o;
    o.moved = true;
    return o;
}

EditOutcome CTextEditor::DragTo(int line, int column) {
    line = std::clamp(line, 0, LastLine());
    m_caret = {line, BoundaryColumn(line, column)};
    // Select sorts the ends, so dragging to the left of the anchor works too, with the caret at
    // the range's start. Dragging back onto the anchor clears the selection.
    Select(m_anchor, m_caret);
    EditOutcome o;
    o.moved = true;
    return o;
}

EditOutcome CTextEditor::SelectLine(int line) {
    line = std::max(line, 0);
    if (line >= LastLine()) {
        m_selStart = {LastLine(), 0};
        m_selEnd = {LastLine(), LineLength(LastLine())};
    } else {
        // Ending at the start of the next line takes in the line break, so deleting the range
        // removes the line itself. The last line has no break behind it and ends at its length.
        m_selStart = {line, 0};
        m_selEnd = {line + 1, 0};
    }
    m_bSelection = m_selStart != m_selEnd;
    // Column 0 is the range's end for a line with a successor, but its start for the last line;
    // OtherEnd copes with both.
    m_caret = {m_selEnd.line, 0};
    EditOutcome o;
    o.moved = true;
    o.scroll = EditOutcome::scrollToCaretLeftEdge;
    return o;
}

EditOutcome CTextEditor::SelectWord(int line, int column) {
    EditOutcome o;
    if (line < 0 || line > LastLine()) return o;
    const std::string& text = m_lines[static_cast<size_t>(line)];
    // Columns 0 and the line's length select nothing, nor does a line shorter than two bytes.
    if (column < 1 || column > static_cast<int>(text.size()) - 1) return o;
    const std::vector<size_t> starts = CharStarts(text);
    // The character that holds the column, then the word run around it.
    auto at = std::upper_bound(starts.begin(), starts.end(), static_cast<size_t>(column)) - 1;
    size_t begin = static_cast<size_t>(at - starts.begin());
    // The character at the column is tested by the forward loop alone, so a column just behind a
    // word still selects it: in "AB+C", column 2 holds '+', end stays at 2 and begin goes back to
    // 0, giving "AB".
    size_t end = begin;
    while (end + 1 < starts.size() && IsWordByte(text[starts[end]])) ++end;
    while (begin > 0 && IsWordByte(text[starts[begin - 1]])) --begin;
    if (begin == end) return o;
    Select({line, static_cast<int>(starts[begin])}, {line, static_cast<int>(starts[end])});
    m_caret = m_selEnd;
    o.moved = true;
    return o;
}

EditOutcome CTextEditor::SelectAll() {
    m_selStart = {0, 0};
    m_selEnd = {LastLine(), LineLength(LastLine())};
    // Set even for an empty text, where the range is empty; HasNonEmptySelection tells the two
    // apart.
    m_bSelection = true;
    m_caret = m_selEnd;
    EditOutcome o;
    o.moved = true;
    return o;
}

// ---- Clipboard texts ----

std::string CTextEditor::GetSelectedText() const {
    const TextPos s = m_selStart, e = m_selEnd;
    // Goes by the range rather than the flag; a collapsed range gives an empty text.
    if (s == e) return {};
    const std::string& first = m_lines[static_cast<size_t>(s.line)];
    if (s.line == e.line) return first.substr(static_cast<size_t>(s.column), static_cast<size_t>(e.column - s.column));
    std::string text = first.substr(static_cast<size_t>(s.column));
    for (int i = s.line + 1; i < e.line; ++i) text += "\r\n" + m_lines[static_cast<size_t>(i)];
    // Also runs for an end at column 0, so a line chosen by SelectLine, unless it is the last,
    // yields its text followed by CR LF.
    text += "\r\n" + m_lines[static_cast<size_t>(e.line)].substr(0, static_cast<size_t>(e.column));
    return text;
}

EditOutcome CTextEditor::Paste(std::string_view gbk) {
    if (!IsEditingAllowed()) return Refused();
    bool changed = DeleteSelection();
    // Starts with one piece and gains one per line break, so two breaks make three pieces. An
    // empty piece stands for an empty line or for a break at either end.
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < gbk.size(); ++i) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        if (c == '\r' || c == '\n') {
            // Skips the LF of a CR LF pair, which would otherwise count as a second break.
            if (c == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n') ++i;
            pieces.emplace_back();
        } else if (c == '\t') {
            // A fixed number of spaces, unlike the Tab key, which fills up to a column.
            pieces.back().append(kTabWidth, ' ');
        } else if (c >= 32 && c != 127) {
            // Double-byte characters pass byte by byte: GBK trail bytes start at 0x40 and leave
            // out 127, so the filter does not split a pair.
            pieces.back() += static_cast<char>(c);
        }
    }
    // Text that held nothing but dropped bytes leaves the line alone.
    if (pieces.size() > 1 || !pieces.front().empty()) {
        std::string& line = m_lines[static_cast<size_t>(m_caret.line)];
        const std::string tail = line.substr(static_cast<size_t>(m_caret.column));
        line.resize(static_cast<size_t>(m_caret.column));
        line += pieces.front();
        const size_t at = static_cast<size_t>(m_caret.line) + 1;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), pieces.begin() + 1, pieces.end());
        m_caret.line += static_cast<int>(pieces.size()) - 1;
        // Fetched anew because the insert may have moved the strings; with a single piece it is
        // the same line as before.
        std::string& last = m_lines[static_cast<size_t>(m_caret.line)];
        // Read before the tail goes back on, so the caret ends behind the pasted text: "X", a
        // break and "Y" pasted into the middle of "abcd" give "abX" and "Ycd" with the caret at
        // column 1.
        m_caret.column = static_cast<int>(last.size());
        last += tail;
        CollapseAt(m_caret);
        changed = true;
    }
    return changed ? Edited() : EditOutcome{};
}

// ---- Find and replace ----

std::string CTextEditor::PrepareFind() {
    std::string text;
    if (m_selStart != m_selEnd) {
        const std::string& line = m_lines[static_cast<size_t>(m_selStart.line)];
        // A range over several lines contributes its first line's part, since a match lies within
        // one line.
        const size_t end = m_selStart.line == m_selEnd.line ? static_cast<size_t>(m_selEnd.column) : line.size();
        text = line.substr(static_cast<size_t>(m_selStart.column), end - static_cast<size_t>(m_selStart.column));
    }
    // A downward search from here meets the selected text itself first; an upward one ends before
    // it.
    m_nSearchColumn = m_selStart.column;
    return text;
}

int CTextEditor::FindInLine(std::string_view line, std::string_view find, int from, int before,
                            const FindOptions& options) {
    if (find.empty()) return -1;
    const size_t start = static_cast<size_t>(std::clamp(from, 0, static_cast<int>(line.size())));
    const size_t limit = static_cast<size_t>(std::clamp(before, 0, static_cast<int>(line.size())));
    size_t at;
    // Whole-word search compares bytes exactly, whatever matchCase says. Looking for "AB" in "AB1
    // AB" gives -1, as the match at 0 is followed by a digit.
    if (options.wholeWord) {
        // The first occurrence examined decides for the whole line.
        at = Occurrence(line, find, start, limit, options.up);
        if (at != std::string_view::npos && !IsWholeWord(line, at, at + find.size())) return -1;
    } else if (options.matchCase) {
        at = Occurrence(line, find, start, limit, options.up);
    } else {
        at = Occurrence(UpperAscii(line), UpperAscii(find), start, limit, options.up);
    }
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

EditOutcome CTextEditor::FindNext(std::string_view find, const FindOptions& options) {
    EditOutcome o;
    const int caretLine = m_caret.line;
    // SetSearchColumn stores its value unchecked, and the caret may have moved to a shorter line
    // since.
    const int search = std::clamp(m_nSearchColumn, 0, LineLength(caretLine));
    const int step = options.up ? -1 : 1;
    for (int line = caretLine; !find.empty() && line >= 0 && line <= LastLine(); line += step) {
        const std::string& text = m_lines[static_cast<size_t>(line)];
        const int length = static_cast<int>(text.size());
        // The search column counts on the caret's line alone: downward it is the earliest start,
        // upward the latest end. Other lines are searched whole, and the search stops at the
        // text's first or last line without wrapping.
        const int from = options.up ? 0 : (line == caretLine ? search : 0);
        const int before = options.up ? (line == caretLine ? search : length) : length;
        const int at = FindInLine(text, find, from, before, options);
        if (at < 0) continue;
        const int end = at + static_cast<int>(find.size());
        Select({line, at}, {line, end});
        // The caret goes behind the match in both directions; the search column, set next, is what
        // keeps a repeated search from finding the same match. In "ABAB", "AB" is found at 0, then
        // from 2.
        m_caret = {line, end};
        m_nSearchColumn = options.up ? at : end;
        o.moved = true;
        o.scroll = EditOutcome::scrollToCaret;
        return o;
    }
    // An empty find text also ends up here; caret, selection and search column stay as they were.
    o.message = NotFoundMessage(find);
    return o;
}

EditOutcome CTextEditor::ReplaceSelection(std::string_view find, std::string_view replace,
                                          const FindOptions& options) {
    if (!IsEditingAllowed()) return Refused();
    const bool oneLine = HasNonEmptySelection() && m_selStart.line == m_selEnd.line;
    bool equal = false;
    if (oneLine && !find.empty()) {
        const std::string selected = GetSelectedText();
        // Compares as FindInLine does, but does not look at the neighbours of the selection for
        // wholeWord.
        equal = (options.wholeWord || options.matchCase) ? selected == find : UpperAscii(selected) == UpperAscii(find);
    }
    // The first call thus usually selects an occurrence and the next one replaces it. After a
    // replacement, no further search is made here.
    if (!equal) return FindNext(find, options);
    const TextPos s = m_selStart;
    std::string& line = m_lines[static_cast<size_t>(s.line)];
    // find.size() is also the selection's length, because UpperAscii keeps lengths and the texts
    // compared equal.
    line.replace(static_cast<size_t>(s.column), find.size(), replace);
    // Going down, the search resumes behind the inserted text, so a find text contained in the
    // replacement is not matched again.
    m_nSearchColumn = options.up ? s.column : s.column + static_cast<int>(replace.size());
    m_caret = {s.line, m_nSearchColumn};
    CollapseAt(m_caret);
    return Edited(EditOutcome::scrollNone);
}

EditOutcome CTextEditor::ReplaceAll(std::string_view find, std::string_view replace, const FindOptions& options) {
    if (!IsEditingAllowed()) return Refused();
    if (find.empty()) return {};
    FindOptions down = options;
    // An upward search would pick the last match in the line, while the loop below moves its start
    // column forward.
    down.up = false;
    bool changed = false;
    for (std::string& line : m_lines) {
        int from = 0;
        for (;;) {
            const int at = FindInLine(line, find, from, static_cast<int>(line.size()), down);
            if (at < 0) break;
            line.replace(static_cast<size_t>(at), find.size(), replace);
            changed = true;
            // Only a case-sensitive search goes on through the line, behind
            // the text it inserted.
            if (options.wholeWord || !options.matchCase) break;
            // Resuming behind the insertion makes the loop end: with "A" replaced by "AA",
            // starting again at the same column would match forever.
            from = at + static_cast<int>(replace.size());
        }
    }
    if (!changed) return {};
    // Lines may have become shorter than the columns held in caret, anchor and range.
    ClampToLines();
    return Edited(EditOutcome::scrollNone);
}

}  // namespace plc
