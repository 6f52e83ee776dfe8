/*
 * Gives POU documents their identity, value lookup and view access, and carries out variable
 * declaration edits and breakpoint requests for the editors. The insert, modify and delete
 * services each pass a small edit function to EditDeclarations, which opens the declaration
 * document, applies the edit, saves, and closes the document again if no editor shows it. They
 * differ in how they turn the resulting EditOutcome into a return value. Breakpoints go straight
 * to the communication client.
 */
#include "editors/text/PouDoc.h"

#include <cstring>

#include "editors/text/EditorServices.h"
#include "editors/text/ILandSTEditDoc.h"
#include "link/ICommClient.h"

namespace plc {

CPouDoc::CPouDoc() = default;
CPouDoc::~CPouDoc() = default;

int CPouDoc::SetNodeInfo(int32_t nodeType, int32_t pouId, int32_t /*unused*/) {
    m_nNodeType = nodeType;
    m_nPouId = pouId;
    return 1;
}

int CPouDoc::SetPartKind(int32_t partKind) {
    m_nPartKind = partKind;
    return 1;
}

bool CPouDoc::SetText(const std::string& /*text*/) { return true; }

// Once a service is found, value is overwritten even when the name is unknown; only the return
// value tells the two cases apart.
bool CPouDoc::GetValueText(const std::string& name, std::string& value) {
    IEditorServiceContext* context = GetEditorServiceContext();
    IEditorCompileService* service = context ? context->GetCompileService() : nullptr;
    if (!service) return false;
    char text[IEditorCompileService::kValueTextSize] = {};
    const bool known = service->FormatValue(name, text);
    text[sizeof text - 1] = '\0';
    value.assign(text, ::strnlen(text, sizeof text));
    return known;
}

// Attached views that do not implement IPouDocView are passed over, so an empty result does not
// mean that the document has no views at all.
std::vector<IPouDocView*> CPouDoc::GetPouViews() const {
    std::vector<IPouDocView*> views;
    for (IDocumentView* view : GetViews())
        if (auto* pouView = dynamic_cast<IPouDocView*>(view)) views.push_back(pouView);
    return views;
}

IPouDocView* CPouDoc::GetFirstPouView() const {
    for (IDocumentView* view : GetViews())
        if (auto* pouView = dynamic_cast<IPouDocView*>(view)) return pouView;
    return nullptr;
}

namespace {

// Replaces the placeholder by plain text search instead of printf formatting, so a '%' inside the
// path is copied literally. Only the first "%s" is replaced.
std::string WithPath(const char* format, const std::string& path) {
    std::string text(format);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

}  // namespace

void CPouDoc::ReportOpenFailure(const std::string& path) { ShowEditorError(WithPath("打开文件失败：%s", path), "错误"); }

void CPouDoc::ReportSaveFailure(const std::string& path) { ShowEditorError(WithPath("保存文件失败：%s", path), "错误"); }

// ---- Services ----

std::string LoadVarClassKeyword(int varClass) {
    // Indexed by VarClass, so the order must match that enum: vcLocal is 6 and the entry at 6 is
    // "VAR".
    static const char* const kKeywords[] = {"VAR_INPUT",       "VAR_OUTPUT", "VAR_IN_OUT", "VAR_GLOBAL",
                                            "VAR_EXTERNAL",    "VAR_EXTERNAL_PG", "VAR", "VAR_CONFIG",
                                            "VAR_ACCESS",      "VAR_TEMP"};
    if (varClass < 0 || varClass >= static_cast<int>(std::size(kKeywords))) return {};
    return kKeywords[varClass];
}

namespace {

// NotEdited means the edit function returned false. Kept means the change is on disk or at least
// still in an open editor; Lost means the save failed for a document that no editor showed.
enum class EditOutcome { NoDocument, NotEdited, Kept, Lost };

// The steps every declaration service follows: find the declaration
// document, edit its text, save it at once, close it again when no editor
// shows it, refresh the worksheet. An edit of a document that an editor
// shows becomes an undo step and its views are brought back inside the text.
template <class Edit>
EditOutcome EditDeclarations(int nodeType, int pouId, int varClass, Edit edit) {
    IDeclarationHost* host = GetDeclarationHost();
    CILandSTEditDoc* doc = host ? host->OpenDeclarationDoc(nodeType, pouId, varClass) : nullptr;
    if (!doc) return EditOutcome::NoDocument;
    // Read before the edit, because it decides later whether views and undo need attention,
    // whether a failed save loses the change, and whether the document is closed.
    const bool hidden = doc->GetPouViews().empty();
    EditOutcome outcome = EditOutcome::NotEdited;
    if (edit(*doc, LoadVarClassKeyword(varClass))) {
        doc->SetModifiedFlag(true);
        if (!hidden) {
            // Clamping comes before the snapshot and the repaint, since the edit may have removed
            // the line a caret or selection stood on.
            for (IPouDocView* view : doc->GetPouViews()) view->ClampToDocument();
            doc->TakeSnapshot();
            for (IPouDocView* view : doc->GetPouViews()) view->Redraw();
        }
        const bool saved = doc->OnSaveDocument(doc->GetPathName());
        outcome = saved || !hidden ? EditOutcome::Kept : EditOutcome::Lost;
    }
    // The last use of doc; nothing below may touch it once it has been closed.
    if (hidden) doc->OnCloseDocument();
    // Reached for every document that was opened, even when the edit changed nothing or could not
    // be saved.
    host->RefreshVariableWorksheet();
    return outcome;
}

}  // namespace

int InsertVariableDeclaration(int nodeType, int pouId, const std::string& name, const std::string& type,
                              const std::string& initialValue, int varClass) {
    EditOutcome outcome = EditDeclarations(nodeType, pouId, varClass, [&](CILandSTEditDoc& doc, const std::string& kw) {
        return doc.InsertDeclaration(name, type, initialValue, kw);
    });
    // An edit that was refused still gives 1; 0 means no document or a change lost with its failed
    // save.
    return outcome == EditOutcome::NoDocument || outcome == EditOutcome::Lost ? 0 : 1;
}

bool ModifyVariableDeclaration(int nodeType, int pouId, const std::string& oldName, const std::string& name,
                               const std::string& type, const std::string& initialValue, int varClass) {
    // Stricter than inserting: a refused edit gives false. A failed save still gives true while an
    // editor holds the changed text.
    return EditDeclarations(nodeType, pouId, varClass, [&](CILandSTEditDoc& doc, const std::string& kw) {
               return doc.ModifyDeclaration(oldName, name, type, initialValue, kw);
           }) == EditOutcome::Kept;
}

bool DeleteVariableDeclaration(int nodeType, int pouId, const std::string& name, int varClass) {
    return EditDeclarations(nodeType, pouId, varClass, [&](CILandSTEditDoc& doc, const std::string& kw) {
               return doc.DeleteDeclaration(name, kw);
           }) == EditOutcome::Kept;
}

bool SendBreakpoint(bool set, int nodeType, int pouId, int position) {
    IEditorServiceContext* context = GetEditorServiceContext();
    ICommClient* client = context ? context->GetCommClient() : nullptr;
    if (!client) return false;
    // The client takes the position first and the node type last, the reverse of this function's
    // parameter order.
    const int32_t where[3] = {position, pouId, nodeType};
    return client->SetBreakpoint(where, set) != 0;
}

}  // namespace plc
