#pragma once
// The document base of the workbench: a path, a modified flag, its views in
// the order they were attached, and the life of a document (new, open, save,
// close) as overridable hooks around DeleteContents and Serialize. The
// project document and every editor document derive from it. Paths and texts
// are GBK.

#include <functional>
#include <string>
#include <vector>

namespace plc {

class CArchive;
class CDocument;

// A view peer of a document. Views attach themselves to their document and
// detach when they go; the document never owns them.
class IDocumentView {
public:
    virtual ~IDocumentView() = default;
    // The document's contents changed as a whole (opened, reverted, a
    // snapshot restored).
    virtual void OnDocumentUpdate() {}
    // The document is closing; the view must forget it.
    virtual void OnDocumentClosing() {}
};

class CDocument {
public:
    CDocument() = default;
    virtual ~CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // The file the document belongs to; empty for a new, unsaved document.
    const std::string& GetPathName() const { return m_strPathName; }
    // Sets the path and the title (the path's last component, '\' or '/'
    // separated) and tells the path handler, which keeps the recent-file
    // list, when addToRecent is set.
    virtual void SetPathName(const std::string& path, bool addToRecent = true);
    void ClearPathName();
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title) { m_strTitle = title; }

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    // Views, in attachment order. Attaching one twice keeps the first place.
    void AddView(IDocumentView* view);
    void RemoveView(IDocumentView* view);
    const std::vector<IDocumentView*>& GetViews() const { return m_views; }
    bool HasViews() const { return !m_views.empty(); }
    // Tells every view that the contents changed as a whole.
    void UpdateAllViews();

    // Empties the document's contents; called before new, open and close.
    virtual void DeleteContents() {}
    // Writes or reads the contents through an archive; the base stores
    // nothing.
    virtual void Serialize(CArchive& ar);

    // A fresh, empty, unmodified document without a path.
    virtual bool OnNewDocument();
    // Replaces the contents with those of the file, read whole through
    // Serialize; false when it cannot be read or Serialize refuses it (an
    // archive or file exception), and the contents are then empty again. The
    // path is the caller's to set on success.
    virtual bool OnOpenDocument(const std::string& path);
    // Writes the contents through Serialize and replaces the file only when
    // everything was written, then clears the modified flag; a failure keeps
    // the old file and the flag.
    virtual bool OnSaveDocument(const std::string& path);
    // Closes the document: every view is told and detached, the contents
    // are emptied, and the close handler (the document's owner) is called
    // last; the owner may delete the document there.
    virtual void OnCloseDocument();

    // Saves to the document's own path; false without one.
    bool DoFileSave();

    using PathHandler = std::function<void(const std::string& path)>;
    using CloseHandler = std::function<void(CDocument* document)>;
    // Called by SetPathName with addToRecent set (the recent-file list).
    void SetPathHandler(PathHandler handler) { m_onPath = std::move(handler); }
    void SetCloseHandler(CloseHandler handler) { m_onClose = std::move(handler); }

private:
    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bModified = false;
    std::vector<IDocumentView*> m_views;
    PathHandler m_onPath;
    CloseHandler m_onClose;
};

}  // namespace plc
