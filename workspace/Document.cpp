#include "workspace/Document.h"

#include <algorithm>

namespace plc {

void CDocument::SetPathName(const std::string& path, bool addToRecent) {
    m_strPathName = path;
    size_t slash = path.find_last_of("\\/");
    m_strTitle = slash == std::string::npos ? path : path.substr(slash + 1);
    if (addToRecent && m_onPath) m_onPath(path);
}

void CDocument::ClearPathName() {
    m_strPathName.clear();
    m_strTitle.clear();
}

void CDocument::AddView(IDocumentView* view) {
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
}

void CDocument::RemoveView(IDocumentView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CDocument::UpdateAllViews() {
    // A view may detach itself while it is told; walk a copy.
    std::vector<IDocumentView*> views = m_views;
    for (IDocumentView* view : views) view->OnDocumentUpdate();
}

void CDocument::Serialize(CArchive&) {}

bool CDocument::OnNewDocument() {
    DeleteContents();
    ClearPathName();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const std::string&) {
    DeleteContents();
    SetModifiedFlag(false);
    return false;
}

bool CDocument::OnSaveDocument(const std::string&) { return false; }

void CDocument::OnCloseDocument() {
    std::vector<IDocumentView*> views = m_views;
    for (IDocumentView* view : views) view->OnDocumentClosing();
    m_views.clear();
    DeleteContents();
    SetModifiedFlag(false);
    if (m_onClose) m_onClose(this);
}

bool CDocument::DoFileSave() { return !m_strPathName.empty() && OnSaveDocument(m_strPathName); }

}  // namespace plc
