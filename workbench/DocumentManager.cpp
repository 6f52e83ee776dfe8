/*
 * Owns the open documents from adoption to destruction. The template matching a path picks the
 * factory; Adopt then stores the new document and installs the close handler, which calls Forget
 * to destroy it. Operations that need a document only for its text or a save close it again when
 * it has no views. Pointers handed out are borrowed and end with the document's close.
 */
#include "workbench/DocumentManager.h"

#include <algorithm>

namespace plc {

// One empty slot per template, indexed by what MatchTemplate returns; a slot without a factory
// makes opening and creating fail.
CDocumentManager::CDocumentManager() : m_factories(StudioTemplates().size()) {}

void CDocumentManager::SetFactory(int templateIndex, Factory factory) {
    if (templateIndex >= 0 && static_cast<size_t>(templateIndex) < m_factories.size())
        m_factories[static_cast<size_t>(templateIndex)] = std::move(factory);
}

CPouDoc* CDocumentManager::Find(const std::string& path) const {
    for (const auto& d : m_documents)
        if (d->GetPathName() == path) return d.get();
    return nullptr;
}

CPouDoc* CDocumentManager::Adopt(std::unique_ptr<CPouDoc> document) {
    if (!document) return nullptr;
    // The handler holds this, so the manager must stay at its address while its documents can
    // close.
    document->SetCloseHandler([this](CDocument* closed) { Forget(closed); });
    m_documents.push_back(std::move(document));
    return m_documents.back().get();
}

void CDocumentManager::Forget(CDocument* document) {
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [document](const auto& d) { return d.get() == document; });
    // An unknown pointer changes nothing, so a second call for the same document does no harm.
    if (it == m_documents.end()) return;
    // The document is destroyed here, as the last step of its own close.
    std::unique_ptr<CPouDoc> closing = std::move(*it);
    // The entry leaves the list before closing goes out of scope, so the document's destructor
    // runs with m_documents already without it.
    m_documents.erase(it);
}

bool CDocumentManager::IsOpen(const CPouDoc* document) const {
    // A document in the middle of its close counts as not open; a nested CloseDocument for it then
    // returns instead of starting the close again.
    if (std::find(m_closing.begin(), m_closing.end(), document) != m_closing.end()) return false;
    return std::any_of(m_documents.begin(), m_documents.end(), [document](const auto& d) { return d.get() == document; });
}

void CDocumentManager::CloseDocument(CPouDoc* document) {
    if (!IsOpen(document)) return;
    m_closing.push_back(document);
    document->OnCloseDocument();
    // The document may be destroyed by now; its pointer is only compared here, not followed.
    m_closing.erase(std::remove(m_closing.begin(), m_closing.end(), document), m_closing.end());
}

void CDocumentManager::CloseAllDocuments() {
    // Closing erases from m_documents, which would break an iterator, so each pass looks at the
    // back afresh.
    while (!m_documents.empty()) {
        CPouDoc* last = m_documents.back().get();
        CloseDocument(last);
        // A document whose close handler was replaced is dropped all the same.
        if (!m_documents.empty() && m_documents.back().get() == last) Forget(last);
    }
}

CPouDoc* CDocumentManager::FindOrOpenDocument(const std::string& path) {
    if (path.empty()) return nullptr;
    if (CPouDoc* open = Find(path)) return open;
    int t = MatchTemplate(path);
    if (t < 0 || !m_factories[static_cast<size_t>(t)]) return nullptr;
    std::unique_ptr<CPouDoc> doc = m_factories[static_cast<size_t>(t)](false);
    // A document that fails to open is freed here, before Adopt, and never enters the list.
    if (!doc || !doc->OnOpenDocument(path)) return nullptr;
    doc->SetPathName(path, false);
    return Adopt(std::move(doc));
}

bool CDocumentManager::CreatePouDocument(const std::string& path, const std::string& ownerName,
                                         const std::string& initialText, int nodeType, int pouId, int partKind,
                                         bool visible) {
    if (path.empty() || PathExtension(path).empty()) return false;
    // No template for the extension creates nothing, and says so.
    int t = MatchTemplate(path);
    if (t < 0 || !m_factories[static_cast<size_t>(t)]) return false;
    CPouDoc* doc = Adopt(m_factories[static_cast<size_t>(t)](visible));
    if (!doc) return false;
    if (!doc->SetText(initialText)) {
        // The document is already adopted, so it has to leave through its close and not just be
        // dropped.
        CloseDocument(doc);
        return false;
    }
    doc->SetNodeInfo(nodeType, pouId);
    doc->SetPartKind(partKind);
    doc->SetOwnerName(ownerName);
    doc->SetPathName(path, false);
    // The result is kept because the close below may destroy the document. With views, the
    // document stays open even when the save failed.
    bool saved = doc->OnSaveDocument(path);
    if (!doc->HasViews()) CloseDocument(doc);
    return saved;
}

bool CDocumentManager::SaveModified(CPouDoc& doc, IMessageBoxService& boxes) {
    if (!doc.IsModified()) return true;
    MessageBoxAnswer answer = boxes.Ask(
        {"是否保存对 " + doc.GetTitle() + " 的更改?", "PELAGO", MessageBoxIcon::Question, MessageBoxButtons::YesNoCancel});
    if (answer == MessageBoxAnswer::Cancel) return false;
    // No goes on with the changes unsaved and still answers true; Yes answers whether the save
    // succeeded.
    return answer != MessageBoxAnswer::Yes || doc.DoFileSave();
}

bool CDocumentManager::SaveAllModified(IMessageBoxService& boxes) {
    // Stops at the first Cancel or failed save; documents saved before it stay saved.
    for (const auto& doc : m_documents)
        if (!SaveModified(*doc, boxes)) return false;
    return true;
}

void CDocumentManager::SaveModifiedDocuments() {
    for (const auto& d : m_documents)
        if (d->IsModified()) d->DoFileSave();
}

int CDocumentManager::CloseDocumentByPath(const std::string& path) {
    CPouDoc* doc = Find(path);
    if (!doc) return 0;
    CloseDocument(doc);
    return 1;
}

std::optional<std::string> CDocumentManager::GetPouSourceText(const std::string& path, int nodeType, int pouId,
                                                              bool debug) {
    CPouDoc* doc = FindOrOpenDocument(path);
    if (!doc) return std::nullopt;
    doc->SetNodeInfo(nodeType, pouId);
    // Copied out before the close below, which may destroy the document.
    std::string text = debug ? doc->GetDebugSourceText() : doc->GetSourceText();
    if (!doc->HasViews()) CloseDocument(doc);
    return text;
}

void CDocumentManager::BroadcastOnlineState(bool online, bool refresh) {
    for (const auto& d : m_documents) {
        // Refreshing applies only while online: (true, true) renews the values, while (false,
        // true) still turns the online display off.
        if (online && refresh)
            d->RefreshOnlineValues();
        else
            d->SetOnlineDisplay(online);
    }
}

}  // namespace plc
