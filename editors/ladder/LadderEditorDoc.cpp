/*
 * Derives structured text, temporary declarations and variable scopes from the rungs, and passes
 * online and debug changes on to the attached views. Text and declarations come from the same walk
 * over the rungs, run afresh on each call, so neither is cached. Position markers are added
 * afterwards, to finished lines, using the line range noted for each rung. Scopes come from the
 * compile service's variable lists and decide under which name an online value is looked up.
 */
#include "editors/ladder/LadderEditorDoc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "editors/ladder/Block.h"
#include "editors/ladder/LadderEditorView.h"
#include "editors/text/EditorServices.h"
#include "platform/Gbk.h"

namespace plc {

namespace {

bool IsIdentChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

}  // namespace

CLadderEditorDoc::CLadderEditorDoc() = default;

// GetLadderViews returns its own vector, so the RemoveView that a view calls from
// OnDocumentClosing cannot disturb this loop.
CLadderEditorDoc::~CLadderEditorDoc() {
    // Views that outlive the document forget it now.
    for (CLadderEditorView* view : GetLadderViews()) view->OnDocumentClosing();
}

std::vector<CLadderEditorView*> CLadderEditorDoc::GetLadderViews() const {
    std::vector<CLadderEditorView*> views;
    for (IDocumentView* view : GetViews())
        if (auto* ladder = dynamic_cast<CLadderEditorView*>(view)) views.push_back(ladder);
    return views;
}

void CLadderEditorDoc::DeleteContents() {
    // The selection and the grid hold plain pointers into the rungs, so both are emptied before
    // the rungs are freed.
    m_pSelected = nullptr;
    m_bSelectionShown = false;
    m_grid.Clear();
    m_rungs.clear();
    CDocument::DeleteContents();
}

// The counter rises before use, so a new document starts at "t001". Three digits are a minimum
// width: after "t999" comes "t1000".
std::string CLadderEditorDoc::NextCoilName() {
    char name[32];
    std::snprintf(name, sizeof name, "t%03d", ++m_nCoilCounter);
    return name;
}

std::string CLadderEditorDoc::NextContactName() {
    char name[32];
    std::snprintf(name, sizeof name, "c%03d", ++m_nContactCounter);
    return name;
}

int CLadderEditorDoc::ToggleBreakpoint(int rung) {
    auto it = std::find(m_breakpoints.begin(), m_breakpoints.end(), rung);
    if (it != m_breakpoints.end()) {
        m_breakpoints.erase(it);
        return 1;
    }
    m_breakpoints.push_back(rung);
    return 0;
}

// ---- Structured text ----

void CLadderEditorDoc::Generate(LadderTextRun& run, std::vector<std::pair<size_t, size_t>>* ranges) const {
    // Ranges are half-open and one is stored for each rung, even one that adds no lines, so a
    // range's index is its rung's index. Rungs adding 3 and 2 lines give {0,3} and {3,5}.
    for (const auto& rung : m_rungs) {
        size_t first = run.code.size();
        rung->GenerateST(run, 1);
        if (ranges) ranges->push_back({first, run.code.size()});
    }
}


// Node type 2, POU 7 and rung 3 give "@EBP,2,1,7,3" and a tab.
std::string LadderMarker(int32_t nodeType, int32_t pouId, int rung) {
    char marker[64];
    std::snprintf(marker, sizeof marker, "@EBP,%d,1,%d,%d\t", nodeType, pouId, rung);
    return marker;
}

void MarkCoilLines(std::vector<std::string>& lines, size_t first, size_t last, const std::string& name,
                   const std::string& marker) {
    // An empty name would match the start of any line.
    if (name.empty()) return;
    for (size_t k = first; k < last && k < lines.size(); ++k) {
        std::string& line = lines[k];
        if (line.compare(0, name.size(), name) != 0) continue;
        if (line.find("@EBP") != std::string::npos) continue;
        size_t at = name.size();
        // The name must end here: "t1" may not claim a line that starts with "t10".
        if (at < line.size() && IsIdentChar(line[at])) continue;
        // Past the characters that cannot continue a name, a double-byte
        // character taken whole, to the assignment.
        while (at < line.size() && !IsIdentChar(line[at]) && line.compare(at, 2, ":=") != 0)
            at += IsGbkLeadByte(static_cast<unsigned char>(line[at])) && at + 1 < line.size() ? 2 : 1;
        // For the name "t001", the line "t001 := x" stops at the assignment and is marked, while
        // "t001 x := y" stops at x and is not. The scan steps two bytes only when both are
        // present, so the position never passes the line's end, where compare would throw.
        if (line.compare(at, 2, ":=") == 0) line.insert(0, marker);
    }
}

std::string CLadderEditorDoc::SourceText(bool markers) const {
    LadderTextRun run;
    std::vector<std::pair<size_t, size_t>> ranges;
    Generate(run, &ranges);
    // Marking changes lines in place and adds none, so the ranges of later rungs stay valid.
    for (size_t i = 0; markers && i < m_rungs.size(); ++i)
        MarkCoilLines(run.code, ranges[i].first, ranges[i].second, m_rungs[i]->GetName(),
                      LadderMarker(m_nNodeType, m_nPouId, static_cast<int>(i)));
    std::string text;
    for (const std::string& line : run.code) text += line;
    return text;
}

std::string CLadderEditorDoc::GetTempDeclarations() const {
    LadderTextRun run;
    Generate(run, nullptr);
    std::string text;
    for (const std::string& t : run.temporaries) text += "\t" + t;
    return text;
}

// Picks the names out of the generated declarations: "TEMP" and the letters and digits after it,
// so "TEMP12 : BOOL" registers TEMP12 in class 6, the one GetLocalVars reads. The match itself is
// alphanumeric, so the search always moves forward.
void CLadderEditorDoc::RegisterTempVars() {
    std::string text = GetTempDeclarations();
    for (size_t at = text.find("TEMP"); at != std::string::npos; at = text.find("TEMP", at)) {
        size_t end = at;
        while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
        InsertVariableDeclaration(m_nNodeType, m_nPouId, text.substr(at, end - at), "BOOL", "", 6);
        at = end;
    }
}

// ---- Variables and scopes ----

namespace {

void ListVariables(int32_t nodeType, int32_t pouId, int32_t declClass, std::vector<CVarDef>& list) {
    IEditorServiceContext* context = GetEditorServiceContext();
    IEditorCompileService* service = context ? context->GetCompileService() : nullptr;
    // Without a service the list stays as the caller passed it; results are appended, never
    // replaced.
    if (!service) return;
    for (const DeclaredVariable& v :
         service->ListVariables(service->GetDeclarationText(nodeType, pouId, declClass), declClass == 3)) {
        CVarDef port = MakePort(v.name, v.type);
        port.m_strInitValue = v.initialValue;
        list.push_back(std::move(port));
    }
}

}  // namespace

void CLadderEditorDoc::GetLocalVars(std::vector<CVarDef>& list) const { ListVariables(m_nNodeType, m_nPouId, 6, list); }

void CLadderEditorDoc::GetGlobalVars(std::vector<CVarDef>& list) const { ListVariables(m_nNodeType, m_nPouId, 3, list); }

// Scope 2 marks a local and 1 a global, as ValueName reads them. Locals are tried first, so a
// local hides a global of the same name. A name in neither list keeps the scope it had.
void CLadderEditorDoc::UpdateScopes() {
    std::vector<CVarDef> locals;
    std::vector<CVarDef> globals;
    GetLocalVars(locals);
    GetGlobalVars(globals);
    auto has = [](const std::vector<CVarDef>& list, const std::string& name) {
        return std::any_of(list.begin(), list.end(), [&](const CVarDef& p) { return p.m_strName == name; });
    };
    // Every element of every rung, without recursion.
    for (const auto& rung : m_rungs) {
        if (rung->GetType() == CLadderNode::TypeComment) continue;
        std::vector<CLadderNode*> pending{rung.get()};
        while (!pending.empty()) {
            CLadderNode* n = pending.back();
            pending.pop_back();
            // Groups count as nameless and get no scope, but their children are still visited.
            std::string name = n->GetType() == CLadderNode::TypeGroup ? std::string() : n->GetName();
            if (!name.empty()) {
                if (has(locals, name))
                    n->SetScope(2);
                else if (has(globals, name))
                    n->SetScope(1);
            }
            if (n->GetType() == CLadderNode::TypeBlock) static_cast<CBlock*>(n)->UpdatePortScopes(locals, globals);
            if (n->m_pB) pending.push_back(n->m_pB.get());
            if (n->m_pA) pending.push_back(n->m_pA.get());
        }
    }
}

// ---- Online operations ----

int CLadderEditorDoc::RefreshOnlineValues() {
    // No values are fetched here; the views are only asked to repaint.
    for (IPouDocView* view : GetPouViews()) view->Redraw();
    return 0;
}

bool CLadderEditorDoc::SetOnlineDisplay(bool on) {
    // Scopes are settled before monitoring starts, because they decide whether a value is looked
    // up by its bare name or with the owner's name in front.
    UpdateScopes();
    for (IPouDocView* view : GetPouViews()) {
        if (on)
            view->EnterMonitorMode();
        else
            view->LeaveMonitorMode();
    }
    return true;
}

bool CLadderEditorDoc::ShowDebugPosition(int rung) {
    for (IPouDocView* view : GetPouViews()) {
        // The stop line moves before the redraw, so the repaint already shows the marker at its
        // new rung.
        view->SetStopLine(rung);
        if (auto* ladder = dynamic_cast<CLadderEditorView*>(view)) ladder->ActivateFrame();
        view->Redraw();
    }
    return true;
}

}  // namespace plc
