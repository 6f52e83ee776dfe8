/*
 * Holds one diagram and moves it between memory, the file, the compiler and the online views. Open
 * and save both run through Serialize: header, notes, then elements. Object links and breakpoints
 * become element indices before a store and pointers again after a load, so PrepareStore and
 * ResolveLinks must bracket the stream. Going online first marks every variable and function block
 * instance as local or global, because the monitored names drawn by the views depend on those
 * marks.
 */
#include "editors/fbd/FBDDoc.h"

#include <array>

#include "platform/Archive.h"

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDDebugId.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDNote.h"
#include "editors/fbd/FBDStructuredText.h"
#include "editors/fbd/FBDVar.h"
#include "editors/text/EditorServices.h"

namespace plc {

namespace {
constexpr size_t kBreakpointBuckets = 1000;
// CFBDVar::ValueName compares the mark with a literal 3, so the global value has to change in both
// places.
constexpr int kScopeLocal = 6;
constexpr int kScopeGlobal = 3;
}  // namespace

// Reserving up front avoids rehashing until more than this many breakpoints are set.
CFBDDoc::CFBDDoc() { m_breakpoints.reserve(kBreakpointBuckets); }

// Inside a destructor the virtual call resolves to this class's own DeleteContents.
CFBDDoc::~CFBDDoc() { DeleteContents(); }

void CFBDDoc::DeleteContents() {
    m_comments.clear();
    m_elements.clear();
    CPouDoc::DeleteContents();
}

namespace {

// The classes a load accepts in each array; a new kind of diagram element has to be added here
// before it can be read back.
const CRuntimeClass* const kNoteClasses[] = {&CFBDNote::classCFBDNote};
const CRuntimeClass* const kElementClasses[] = {&CFBDBlock::classCFBDBlock, &CFBDVar::classCFBDVar,
                                                &CFBDLine::classCFBDLine};

void StoreArray(CArchive& ar, const FBDObjectArray& objects) {
    ar.WriteCount(static_cast<uint32_t>(objects.size()));
    for (const auto& object : objects) ar.WriteObject(*object);
}

// Appends to the array, so the caller passes an empty one. The downcast holds because the accepted
// lists name only classes derived from CFBDObject.
void LoadArray(CArchive& ar, FBDObjectArray& objects, std::span<const CRuntimeClass* const> accepted) {
    const uint32_t count = ar.ReadCount();
    objects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CObject> object = ar.ReadObject(accepted);
        objects.emplace_back(static_cast<CFBDObject*>(object.release()));
    }
}

}  // namespace

void CFBDDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        const FBDHeader header = MakeFBDHeader();
        ar.Write(header.data(), header.size());
        // Must come before the arrays are written, since it turns pin links into the indices that
        // go into the stream.
        PrepareStore();
        StoreArray(ar, m_comments);
        StoreArray(ar, m_elements);
        return;
    }
    try {
        FBDHeader header;
        ar.Read(header.data(), header.size());
        // The version is looked at only once the header is known to be of this format.
        if (!IsFBDHeader(header)) ThrowInvalidFBDFile();
        if (!IsFBDVersionSupported(header)) {
            m_bVersionRefused = true;
            ShowEditorError(FormatFBDVersionMessage(header), kFBDVersionTitle);
            ThrowInvalidFBDFile();
        }
        LoadArray(ar, m_comments, kNoteClasses);
        LoadArray(ar, m_elements, kElementClasses);
        // Waits until every element exists, because a link may point forward in the array.
        ResolveLinks();
    } catch (...) {
        // Nothing half-loaded stays, and no breakpoint points into it.
        m_comments.clear();
        m_elements.clear();
        m_breakpoints.clear();
        throw;
    }
}

// The old contents go first, so a failed open leaves an empty document rather than the previous
// diagram.
bool CFBDDoc::OnOpenDocument(const std::string& path) {
    DeleteContents();
    std::unique_ptr<CArchive> ar;
    try {
        ar = std::make_unique<CArchive>(path, CArchive::load);
    } catch (const CFileException&) {
        ReportOpenFailure(path);
        return false;
    }
    // A file too short to hold a header is reported here and never reaches Serialize.
    if (ar->GetRemaining() < kFBDHeaderSize) {
        ShowEditorError("不能打开文档:\n" + path, "Pelago错误");
        return false;
    }
    // Cleared for each attempt; otherwise an earlier version refusal would silence the message for
    // a later, different failure.
    m_bVersionRefused = false;
    try {
        Serialize(*ar);
    } catch (const CArchiveException&) {
        DeleteContents();
        ReportOpenFailure(path);
        return false;
    } catch (const CFileException&) {
        DeleteContents();
        if (!m_bVersionRefused) ReportOpenFailure(path);
        return false;
    }
    SetModifiedFlag(false);
    // Taken after the load has succeeded, so undo starts from the opened diagram.
    m_undo.TakeSnapshot();
    return true;
}

bool CFBDDoc::OnSaveDocument(const std::string& path) {
    try {
        CArchive ar(path, CArchive::store);
        Serialize(ar);
        // Reached only when Serialize has not thrown. On a failure the modified flag also stays as
        // it was, so the document still counts as unsaved.
        ar.Commit();
    } catch (const CArchiveException&) {
        ReportSaveFailure(path);
        return false;
    } catch (const CFileException&) {
        ReportSaveFailure(path);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CFBDDoc::OnNewDocument() {
    if (!CPouDoc::OnNewDocument()) return false;
    m_undo.TakeSnapshot();
    return true;
}

// Views that do not implement IFBDDocView are skipped.
std::vector<IFBDDocView*> CFBDDoc::GetFBDViews() const {
    std::vector<IFBDDocView*> views;
    for (IPouDocView* view : GetPouViews())
        if (auto* fbd = dynamic_cast<IFBDDocView*>(view)) views.push_back(fbd);
    return views;
}

int CFBDDoc::RefreshOnlineValues() {
    for (IFBDDocView* view : GetFBDViews()) view->RedrawOnlineValues(m_strOwnerName);
    return 0;
}

bool CFBDDoc::ClearBreakpoints() {
    m_breakpoints.clear();
    for (IFBDDocView* view : GetFBDViews()) view->Redraw();
    return true;
}

bool CFBDDoc::SetOnlineDisplay(bool on) {
    m_bOnline = on ? 1 : 0;
    // Has to precede the view calls, which may draw values under names built from the scope marks.
    if (on) MarkScopes();
    for (IFBDDocView* view : GetFBDViews()) {
        if (on)
            view->EndRenameForOnline();
        else
            view->Redraw();
    }
    UpdateAllViews();
    return true;
}

bool CFBDDoc::ShowDebugPosition(int debugId) {
    for (IFBDDocView* view : GetFBDViews()) {
        view->SetStopLine(debugId);
        view->ActivateFrame();
    }
    return true;
}

// Plain and debug text come from the same generator; a null key pointer is the only difference
// between the two requests.
std::string CFBDDoc::GenerateText(bool markers) {
    const FBDMarkerKeys keys{m_nNodeType, m_nPouId};
    return GenerateStructuredText(m_elements, markers ? &keys : nullptr, m_strVarText);
}

std::string CFBDDoc::GetSourceText() { return GenerateText(false); }

std::string CFBDDoc::GetDebugSourceText() { return GenerateText(true); }

int CFBDDoc::CountVariables() const {
    int count = 0;
    for (const auto& element : m_elements)
        if (AsVar(element.get())) ++count;
    return count;
}

bool CFBDDoc::FindDebugID(int debugId, int& kind, int& pin) const {
    // The qualifier is needed because the member of the same name hides the free function.
    return plc::FindDebugID(m_elements, debugId, kind, pin) != nullptr;
}

// Adds to the list without clearing it, and returns false with the list untouched when no compile
// service is available.
bool CFBDDoc::ListVariables(int varClass, std::vector<DeclaredVariable>& list) {
    IEditorServiceContext* context = GetEditorServiceContext();
    IEditorCompileService* service = context ? context->GetCompileService() : nullptr;
    if (!service) return false;
    const std::string text = service->GetDeclarationText(m_nNodeType, m_nPouId, varClass);
    for (DeclaredVariable& record : service->ListVariables(text, varClass == vcGlobal)) list.push_back(record);
    return true;
}

bool CFBDDoc::ListLocalVariables(std::vector<DeclaredVariable>& list) { return ListVariables(vcLocal, list); }

bool CFBDDoc::ListGlobalVariables(std::vector<DeclaredVariable>& list) { return ListVariables(vcGlobal, list); }

// Takes the first exact, case-sensitive match; entry is left unchanged when nothing matches.
bool CFBDDoc::LookUpLocalVariable(const std::string& name, DeclaredVariable& entry) {
    std::vector<DeclaredVariable> locals;
    if (!ListLocalVariables(locals)) return false;
    for (const DeclaredVariable& local : locals)
        if (local.name == name) {
            entry = local;
            return true;
        }
    return false;
}

// A name found among the local declarations is local and any other counts as global. If the locals
// cannot be listed, the list is empty and everything is marked global. Plain functions are passed
// over, as they have no instance to monitor.
void CFBDDoc::MarkScopes() {
    std::vector<DeclaredVariable> locals;
    ListLocalVariables(locals);
    const auto isLocal = [&](const std::string& name) {
        for (const DeclaredVariable& local : locals)
            if (local.name == name) return true;
        return false;
    };
    for (const auto& element : m_elements) {
        if (CFBDVar* var = AsVar(element.get()))
            var->SetScopeMark(isLocal(var->GetName()) ? kScopeLocal : kScopeGlobal);
        else if (CFBDBlock* block = AsBlock(element.get()); block && block->IsFunctionBlock())
            block->SetGlobalInstance(!isLocal(block->GetInstanceName()));
    }
}

void CFBDDoc::PrepareStore() {
    // Numbering is a separate pass: an element may link to one further on, whose index must
    // already be set when the next loop runs.
    for (size_t i = 0; i < m_elements.size(); ++i) m_elements[i]->SetElementIndex(static_cast<int>(i));
    for (const auto& element : m_elements) element->PrepareStore();
    PrepareBreakpointsForStore(m_breakpoints, m_elements);
}

void CFBDDoc::ResolveLinks() {
    for (const auto& element : m_elements) element->ResolveLinks(m_elements);
    RelinkBreakpoints(m_breakpoints, m_elements);
}

}  // namespace plc
