/*
 * Keeps a document's path, title, modified flag and attached views, and carries it through new,
 * open, save and close. Loading and storing both run through the virtual Serialize on a CArchive,
 * so a derived class supplies the contents there and empties them in DeleteContents. Archive and
 * file exceptions end here as a false result.
 */
#include "workspace/Document.h"

#include <algorithm>

#include "platform/Archive.h"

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

bool CDocument::OnOpenDocument(const std::string& path) {
    DeleteContents();
    SetModifiedFlag(false);
    try {
        CArchive ar(path, CArchive::load);
        Serialize(ar);
    } catch (const CArchiveException&) {
        // Serialize may have filled part of the contents before it threw.
        DeleteContents();
        return false;
    } catch (const CFileException&) {
        DeleteContents();
        return false;
    }
    return true;
}

bool CDocument::OnSaveDocument(const std::string& path) {
    try {
        CArchive ar(path, CArchive::store);
        Serialize(ar);
        // Reached only once Serialize has returned; an exception skips both this and the clearing
        // of the flag.
        ar.Commit();
    } catch (const CArchiveException&) {
        return false;
    } catch (const CFileException&) {
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument() {
    std::vector<IDocumentView*> views = m_views;
    for (IDocumentView* view : views) view->OnDocumentClosing();
    m_views.clear();
    DeleteContents();
    SetModifiedFlag(false);
    // No member may be touched after this call, since the handler may have deleted the object.
    if (m_onClose) m_onClose(this);
}

bool CDocument::DoFileSave() { return !m_strPathName.empty() && OnSaveDocument(m_strPathName); }

}  // namespace plc
