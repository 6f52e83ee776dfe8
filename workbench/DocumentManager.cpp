#include "workbench/DocumentManager.h"

#include <algorithm>

namespace plc {

CDocumentManager::CDocumentManager() : m_factories(StudioTemplates().size()) {}

void CDocumentManager::SetFactory(int templateIndex, Factory factory) {
    if (templateIndex >= 0 && static_cast<size_t>(templateIndex) < m_factories.size())
        m_factories[static_cast<size_t>(templateIndex)] = std::move(factory);
}

IPouDocument* CDocumentManager::Find(const std::string& path) const {
    for (const auto& d : m_documents)
        if (d->GetPathName() == path) return d.get();
    return nullptr;
}

IPouDocument* CDocumentManager::Adopt(std::unique_ptr<IPouDocument> document) {
    if (!document) return nullptr;
    m_documents.push_back(std::move(document));
    return m_documents.back().get();
}

void CDocumentManager::CloseDocument(IPouDocument* document) {
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [document](const auto& d) { return d.get() == document; });
    if (it == m_documents.end()) return;
    std::unique_ptr<IPouDocument> closing = std::move(*it);
    m_documents.erase(it);
    if (m_closeHook) m_closeHook(*closing);
}

void CDocumentManager::CloseAllDocuments() {
    while (!m_documents.empty()) CloseDocument(m_documents.back().get());
}

IPouDocument* CDocumentManager::FindOrOpenDocument(const std::string& path) {
    if (path.empty()) return nullptr;
    if (IPouDocument* open = Find(path)) return open;
    int t = MatchTemplate(path);
    if (t < 0 || !m_factories[static_cast<size_t>(t)]) return nullptr;
    std::unique_ptr<IPouDocument> doc = m_factories[static_cast<size_t>(t)](false);
    if (!doc || !doc->Load(path)) return nullptr;
    doc->SetPathName(path);
    return Adopt(std::move(doc));
}

bool CDocumentManager::CreatePouDocument(const std::string& path, const std::string& ownerName,
                                         const std::string& initialText, int nodeType, int pouId, int partKind,
                                         bool visible) {
    if (path.empty() || PathExtension(path).empty()) return false;
    // No template for the extension creates nothing, and says so.
    int t = MatchTemplate(path);
    if (t < 0 || !m_factories[static_cast<size_t>(t)]) return false;
    IPouDocument* doc = Adopt(m_factories[static_cast<size_t>(t)](visible));
    if (!doc) return false;
    doc->SetText(initialText);
    doc->SetNodeInfo(nodeType, pouId);
    doc->SetPartKind(partKind);
    doc->SetOwnerName(ownerName);
    doc->SetPathName(path);
    bool saved = doc->Save();
    if (!doc->HasWindow()) CloseDocument(doc);
    return saved;
}

bool CDocumentManager::SaveAllModified(IMessageBoxService& boxes) {
    for (const auto& doc : m_documents) {
        if (!doc->IsModified()) continue;
        const std::string& path = doc->GetPathName();
        size_t slash = path.find_last_of("/\\");
        std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
        MessageBoxAnswer answer = boxes.Ask(
            {"是否保存对 " + title + " 的更改?", "PELAGO", MessageBoxIcon::Question, MessageBoxButtons::YesNoCancel});
        if (answer == MessageBoxAnswer::Cancel) return false;
        if (answer == MessageBoxAnswer::Yes && !doc->Save()) return false;
    }
    return true;
}

void CDocumentManager::SaveModifiedDocuments() {
    for (const auto& d : m_documents)
        if (d->IsModified()) d->Save();
}

int CDocumentManager::CloseDocumentByPath(const std::string& path) {
    IPouDocument* doc = Find(path);
    if (!doc) return 0;
    CloseDocument(doc);
    return 1;
}

std::optional<std::string> CDocumentManager::GetPouSourceText(const std::string& path, int nodeType, int pouId,
                                                              bool debug) {
    IPouDocument* doc = FindOrOpenDocument(path);
    if (!doc) return std::nullopt;
    doc->SetNodeInfo(nodeType, pouId);
    std::string text = debug ? doc->GetDebugSourceText() : doc->GetSourceText();
    if (!doc->HasWindow()) CloseDocument(doc);
    return text;
}

void CDocumentManager::BroadcastOnlineState(bool online, bool refresh) {
    for (const auto& d : m_documents) {
        if (online && refresh)
            d->RefreshOnlineValues();
        else
            d->SetOnlineDisplay(online);
    }
}

}  // namespace plc
