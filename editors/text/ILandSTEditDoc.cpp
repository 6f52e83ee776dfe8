/*
 * Keeps a source text as lines of GBK bytes and converts them to the forms that files, undo and
 * the compiler need. Serialize writes plain text while m_nTextFile is set, which open and save do
 * around the base class call, and a snapshot with the caret otherwise. Declaration edits work on
 * sections whose header carries kInsertMarker: FindLine locates header and END_VAR, and the edit
 * changes m_lines directly. These edits neither redraw views nor take a snapshot.
 */
#include "editors/text/ILandSTEditDoc.h"

#include <algorithm>
#include <cstdio>

#include "editors/text/CodeText.h"
#include "editors/text/EditorServices.h"
#include "platform/Archive.h"
#include "platform/Gbk.h"

namespace plc {

// IsManagedHeader compares this byte for byte, leading space included, so a changed text would no
// longer match the sections in existing documents.
const char* const CILandSTEditDoc::kInsertMarker = " (*自动插入位置*)";

namespace {

// NUL and 127 end a text for the compiler; a stray one would cut it.
std::string CompilerSafe(std::string_view line) {
    // Replacing instead of removing keeps the length, so columns stay those of the document line.
    std::string out(line);
    for (char& c : out)
        if (c == '\0' || c == '\x7f') c = ' ';
    return out;
}

bool HoldsControlByte(const std::string& text) {
    for (char c : text) {
        // Without the cast, GBK bytes from 128 up would be negative where char is signed, and
        // would count as control bytes.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) return true;
    }
    return false;
}

// Refusing control bytes keeps a declaration on one line, since a line feed in any part would
// split it. Type and initial value may be empty here.
bool IsAcceptedDeclaration(const std::string& name, const std::string& type, const std::string& initialValue) {
    return !name.empty() && name.size() <= CILandSTEditDoc::kMaxNameBytes && !HoldsControlByte(name) &&
           !HoldsControlByte(type) && !HoldsControlByte(initialValue);
}

// Loading: every byte the archive still holds.
std::string ReadRest(CArchive& ar) {
    std::string bytes(ar.GetRemaining(), '\0');
    if (!bytes.empty()) ar.Read(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

CILandSTEditDoc::CILandSTEditDoc() : m_undo(*this), m_lines(1) { m_nPartKind = pkTextBody; }

CILandSTEditDoc::~CILandSTEditDoc() = default;

// ---- The eight operations ----

int CILandSTEditDoc::RefreshOnlineValues() {
    for (IPouDocView* view : GetPouViews()) view->Redraw();
    return 0;
}

bool CILandSTEditDoc::ClearBreakpoints() {
    m_breakpointLines.clear();
    return true;
}

bool CILandSTEditDoc::SetOnlineDisplay(bool on) {
    for (IPouDocView* view : GetPouViews()) {
        if (on)
            view->EnterMonitorMode();
        else
            view->LeaveMonitorMode();
    }
    return true;
}

// Appends to the lines already held and does not replace them; an empty text adds nothing but
// still resets the history.
bool CILandSTEditDoc::SetText(const std::string& text) {
    if (!text.empty()) {
        TextLines added = DecodeTextLines(text);
        m_lines.insert(m_lines.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    }
    // The generated text is where undo starts.
    m_undo.ResetHistory();
    ClampViews();
    return true;
}

bool CILandSTEditDoc::ShowDebugPosition(int line) {
    for (IPouDocView* view : GetPouViews()) {
        view->SetStopLine(line);
        view->Redraw();
    }
    return true;
}

std::string CILandSTEditDoc::GetSourceText() {
    std::string text;
    for (const std::string& line : m_lines) {
        text += CompilerSafe(line);
        text += '\n';
    }
    return text;
}

std::string CILandSTEditDoc::GetDebugSourceText() {
    std::string text;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const std::string line = CompilerSafe(m_lines[i]);
        const size_t begin = line.find_first_not_of(' ');
        if (begin == std::string::npos) continue;
        const size_t end = line.find_last_not_of(' ');
        // Three 32-bit numbers of at most 11 characters bring the marker to 43 characters and a
        // NUL, so it is not cut.
        char marker[64];
        std::snprintf(marker, sizeof marker, "@EBP,%d,1,%d,%d\t", m_nNodeType, m_nPouId, static_cast<int>(i));
        text += marker;
        text.append(line, begin, end - begin + 1);
        text += "\r\n";
    }
    return text;
}

// ---- Framework operations ----

void CILandSTEditDoc::Serialize(CArchive& ar) {
    if (m_nTextFile) {
        if (ar.IsStoring()) {
            const std::string bytes = EncodeTextLines(m_lines);
            ar.Write(bytes.data(), bytes.size());
        } else {
            m_lines = DecodeTextLines(ReadRest(ar));
        }
        return;
    }
    if (ar.IsStoring()) {
        TextSnapshot snapshot;
        if (IPouDocView* view = GetFirstPouView()) view->GetSavedCaret(snapshot.caretLine, snapshot.caretColumn);
        snapshot.lines = m_lines;
        const std::string bytes = EncodeTextSnapshot(snapshot);
        ar.Write(bytes.data(), bytes.size());
        return;
    }
    // Decoded whole before anything changes.
    std::optional<TextSnapshot> snapshot = DecodeTextSnapshot(ReadRest(ar));
    // Thrown while m_lines is still untouched, so a snapshot that cannot be decoded leaves the
    // text as it was.
    if (!snapshot) throw CArchiveException(CArchiveException::endOfFile);
    m_lines = std::move(snapshot->lines);
    // Keeps the rule of at least one line, which the clamp below relies on: with no lines its
    // upper bound would be -1.
    if (m_lines.empty()) m_lines.emplace_back();
    if (IPouDocView* view = GetFirstPouView()) {
        const int line = std::clamp(snapshot->caretLine, 0, GetLineCount() - 1);
        const std::string& text = m_lines[static_cast<size_t>(line)];
        const size_t column = static_cast<size_t>(std::clamp(snapshot->caretColumn, 0, static_cast<int>(text.size())));
        // A stored column can fall between the two bytes of a character; the caret goes to a
        // character boundary instead.
        view->SetCaret(line, static_cast<int>(GbkCharBoundaries(text, column).start));
    }
    ClampViews();
}

void CILandSTEditDoc::DeleteContents() {
    m_lines.assign(1, std::string());
    CPouDoc::DeleteContents();
}

bool CILandSTEditDoc::OnNewDocument() {
    if (!CPouDoc::OnNewDocument()) return false;
    m_undo.ResetHistory();
    return true;
}

bool CILandSTEditDoc::OnOpenDocument(const std::string& path) {
    // Makes Serialize use the plain text form during the base class call; cleared straight after,
    // so later calls use the snapshot form again.
    m_nTextFile = 1;
    const bool opened = CPouDoc::OnOpenDocument(path);
    m_nTextFile = 0;
    ClampViews();
    if (!opened) {
        ReportOpenFailure(path);
        return false;
    }
    // Documents that a compile opens hidden get no history.
    IEditorServiceContext* context = GetEditorServiceContext();
    if (context && !context->IsCompiling()) m_undo.ResetHistory();
    return true;
}

bool CILandSTEditDoc::OnSaveDocument(const std::string& path) {
    m_nTextFile = 1;
    const bool saved = CPouDoc::OnSaveDocument(path);
    m_nTextFile = 0;
    if (!saved) ReportSaveFailure(path);
    return saved;
}

void CILandSTEditDoc::ClampViews() {
    for (IPouDocView* view : GetPouViews()) view->ClampToDocument();
}

// ---- Breakpoints ----

bool CILandSTEditDoc::ToggleBreakpointLine(int line) {
    if (line < 0 || line >= GetLineCount()) return false;
    auto it = std::find(m_breakpointLines.begin(), m_breakpointLines.end(), line);
    if (it != m_breakpointLines.end()) {
        m_breakpointLines.erase(it);
        return true;
    }
    m_breakpointLines.push_back(line);
    return false;
}

bool CILandSTEditDoc::IsBreakpointLine(int line) const {
    return std::find(m_breakpointLines.begin(), m_breakpointLines.end(), line) != m_breakpointLines.end();
}

// ---- Declarations ----

bool CILandSTEditDoc::IsManagedHeader(const std::string& line, const std::string& keyword, bool& inComment) const {
    const bool startedInComment = inComment;
    // Called only to carry inComment past this line, so it must run before the early returns. The
    // comparisons below use the raw line because the marker is itself a comment and would be
    // blanked.
    MaskCodeLine(line, inComment);
    if (startedInComment || keyword.empty()) return false;
    const size_t at = FirstNonSpace(line);
    if (at == std::string::npos || line.compare(at, keyword.size(), keyword) != 0) return false;
    const std::string_view marker(kInsertMarker);
    const size_t markerAt = at + keyword.size();
    if (line.compare(markerAt, marker.size(), marker) != 0) return false;
    return FirstNonSpace(line, markerAt + marker.size()) == std::string::npos;
}

int CILandSTEditDoc::FindLine(const std::string& text, int first, int last, bool addMarker,
                              std::pair<int, int>* at) const {
    first = std::max(first, 0);
    last = std::min(last, GetLineCount() - 1);
    // The scan assumes that first does not lie inside a comment opened on an earlier line.
    bool inComment = false;
    for (int i = first; i <= last; ++i) {
        const std::string& line = m_lines[static_cast<size_t>(i)];
        size_t column = std::string::npos;
        if (addMarker) {
            if (IsManagedHeader(line, text, inComment)) column = FirstNonSpace(line);
        } else {
            column = FindWholeWord(MaskCodeLine(line, inComment), text);
        }
        if (column != std::string::npos) {
            if (at) *at = {i, static_cast<int>(column)};
            return i;
        }
    }
    return -1;
}

std::string CILandSTEditDoc::MakeDeclarationLine(const std::string& name, const std::string& type,
                                                 const std::string& initialValue) {
    // Name "x", type "INT" and value "5" give "x : INT := 5 ; " after eight spaces; without a
    // value the " := 5" part is dropped.
    std::string line = "        " + name + " : " + type;
    if (!initialValue.empty()) line += " := " + initialValue;
    return line + " ; ";
}

// Goes from one managed section of the keyword to the next and checks the lines strictly between
// header and END_VAR. A section without END_VAR ends the search with -1.
int CILandSTEditDoc::FindManagedDeclaration(const std::string& name, const std::string& keyword) const {
    if (name.empty()) return -1;
    const int last = GetLineCount() - 1;
    int start = 0;
    while (start <= last) {
        const int header = FindLine(keyword, start, last, true);
        if (header < 0) return -1;
        const int end = FindLine("END_VAR", header, last);
        if (end < 0) return -1;
        bool inComment = false;
        MaskCodeLine(m_lines[static_cast<size_t>(header)], inComment);
        for (int i = header + 1; i < end; ++i) {
            const std::string code = MaskCodeLine(m_lines[static_cast<size_t>(i)], inComment);
            const size_t at = FirstNonSpace(code);
            // The name must be the first word of the line: for "x", the line "x : INT ;"
            // qualifies, while "y : x ;" has its match further right and is skipped.
            if (at == std::string::npos || FindWholeWord(code, name, at) != at) continue;
            const size_t next = FirstNonSpace(code, at + name.size());
            // Requiring the colon means that in "a, b : INT ;" neither name is found: "a" is
            // followed by a comma and "b" is not first.
            if (next != std::string::npos && code[next] == ':') return i;
        }
        if (end >= last) return -1;
        start = end;
    }
    return -1;
}

bool CILandSTEditDoc::InsertDeclaration(const std::string& name, const std::string& type,
                                        const std::string& initialValue, const std::string& keyword) {
    if (keyword.empty() || !IsAcceptedDeclaration(name, type, initialValue)) return false;
    const int last = GetLineCount() - 1;
    // Searches the code of the whole document, not just the managed sections, so a name used
    // anywhere outside comments and strings is refused.
    if (FindLine(name, 0, last) >= 0) return false;
    const std::string line = MakeDeclarationLine(name, type, initialValue);
    if (GetLineCount() >= 2) {
        const int header = FindLine(keyword, 0, last, true);
        const int end = header >= 0 ? FindLine("END_VAR", header, last) : -1;
        if (end >= 0) {
            // Inserting at the index of END_VAR puts the declaration last in its section: with
            // END_VAR at 3, the new line becomes 3 and END_VAR moves to 4.
            m_lines.insert(m_lines.begin() + end, line);
            return true;
        }
    }
    // With no complete managed section for the keyword, a new one of three lines goes to the top
    // of the text.
    m_lines.insert(m_lines.begin(), {keyword + kInsertMarker, line, "END_VAR"});
    return true;
}

bool CILandSTEditDoc::ModifyDeclaration(const std::string& oldName, const std::string& name, const std::string& type,
                                        const std::string& initialValue, const std::string& keyword) {
    if (!IsAcceptedDeclaration(name, type, initialValue)) return false;
    const int i = FindManagedDeclaration(oldName, keyword);
    if (i < 0) return false;
    // The whole line is rewritten, so its former indentation and any comment on it are replaced
    // too.
    m_lines[static_cast<size_t>(i)] = MakeDeclarationLine(name, type, initialValue);
    return true;
}

bool CILandSTEditDoc::DeleteDeclaration(const std::string& name, const std::string& keyword) {
    const int i = FindManagedDeclaration(name, keyword);
    if (i < 0) return false;
    // Header and END_VAR stay even when the section is now empty, so a later insert with the same
    // keyword finds it again.
    m_lines.erase(m_lines.begin() + i);
    return true;
}

}  // namespace plc
