/*
 * Holds the variables of one text line and turns them into the coloured pieces drawn beside it.
 * Names come in through AddVariable, ResolveScopes then settles their scope and the key their
 * value is fetched under, and each Layout fetches the values, composes the text and splits it.
 * HitTest answers from the edge and scroll position that the last Layout stored.
 */
#include "editors/text/MonitorLine.h"

#include "editors/text/EditorServices.h"
#include "platform/Gbk.h"
#include "workspace/VarDef.h"

namespace plc {

bool CMonitorLine::HasVariable(const std::string& name) const {
    for (const Record& r : m_records)
        if (r.name == name) return true;
    return false;
}

bool CMonitorLine::AddVariable(const std::string& name) {
    if (HasVariable(name)) return false;
    m_records.push_back({name, {}, scopeUnresolved});
    return true;
}

// Expects bare names and so runs once per set of records: a local x becomes Main.x, and a second
// pass would search the locals for Main.x. A global hides a local of the same name.
void CMonitorLine::ResolveScopes(const std::vector<CVarDef>& globals, const std::vector<CVarDef>& locals,
                                 const std::string& ownerName) {
    for (Record& r : m_records) {
        if (FindVarByName(globals, r.name)) {
            r.scope = scopeGlobal;
        } else if (FindVarByName(locals, r.name)) {
            r.scope = scopeLocal;
            r.name = ownerName + "." + r.name;
        } else {
            r.scope = scopeUndeclared;
        }
    }
}

void CMonitorLine::FetchValues(IEditorCompileService* service) {
    if (!service) return;
    for (Record& r : m_records) {
        char text[IEditorCompileService::kValueTextSize] = {};
        // A failed request shows an empty value, not whatever the service may have left in the
        // buffer.
        if (!service->FormatValue(r.name, text)) text[0] = '\0';
        text[sizeof text - 1] = '\0';
        r.value = GbkTruncate(text, kMaxTextBytes);
    }
}

// A local Main.x with value 5 becomes "x(L):5;   \t"; cutting at the last dot removes the owner
// that ResolveScopes put in front.
std::string CMonitorLine::ComposeText() const {
    std::string text;
    for (const Record& r : m_records) {
        const size_t dot = r.name.rfind('.');
        text += GbkTruncate(dot == std::string::npos ? r.name : r.name.substr(dot + 1), kMaxTextBytes);
        switch (r.scope) {
            case scopeGlobal: text += "(G)"; break;
            case scopeLocal: text += "(L)"; break;
            default: text += "(E)"; break;
        }
        text += ':';
        text += r.scope == scopeGlobal || r.scope == scopeLocal ? GbkTruncate(r.value, kMaxTextBytes) : "域错误";
        text += ";   \t";
    }
    return text;
}

// "x(G):5;   \t" has 11 bytes: "x(G):" starts at cell -11 and "5;   " at 5 + 1 - 11 = -5, ending
// at the right edge. The TAB is not drawn; its cell becomes the gap before the value.
std::vector<CMonitorLine::Piece> CMonitorLine::SplitPieces(const std::string& text) {
    // ':' and TAB are never the second byte of a double-byte character.
    std::vector<Piece> pieces;
    const int length = static_cast<int>(text.size());
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ':') {
            pieces.push_back({text.substr(start, i + 1 - start), false, static_cast<int>(start) - length});
            start = i + 1;
        } else if (text[i] == '\t') {
            pieces.push_back({text.substr(start, i - start), true, static_cast<int>(start) + 1 - length});
            start = i + 1;
        }
    }
    if (start < text.size()) pieces.push_back({text.substr(start), true, static_cast<int>(start) - length});
    return pieces;
}

std::vector<CMonitorLine::Piece> CMonitorLine::Layout(IEditorCompileService* service, int right, int scrollY) {
    FetchValues(service);
    const std::string text = ComposeText();
    m_nRight = right;
    m_nScrollY = scrollY;
    m_nTextLength = static_cast<int>(text.size());
    return SplitPieces(text);
}

bool CMonitorLine::HitTest(int x, int y) const {
    const int top = m_nLineIndex * m_nRowHeight;
    return top < y + m_nScrollY && y + m_nScrollY < top + m_nRowHeight && kMinValueColumnWidth < x && x < m_nRight;
}

}  // namespace plc
