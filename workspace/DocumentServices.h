#pragma once
// What the project model asks of the open editor documents, without knowing
// the application that keeps them: create a POU's source file, save what is
// modified, close documents, get a POU's source text, pass the online state
// to every document, and switch the frame's menu. Paths and texts are GBK.

#include <optional>
#include <string>

namespace plc {

class IDocumentServices {
public:
    virtual ~IDocumentServices() = default;

    // Creates the POU source file at path through the template of its
    // extension (in an editor window when visible is set), with the given
    // text and node information, and saves it. False when the path is empty
    // or has no extension, no template takes it, or the document cannot be
    // created or saved.
    virtual bool CreatePouDocument(const std::string& path, const std::string& ownerName,
                                   const std::string& initialText, int nodeType, int pouId, int partKind,
                                   bool visible) = 0;
    // Saves every modified document.
    virtual void SaveModifiedDocuments() = 0;
    // Asks the user about each modified document (save, discard, cancel) and
    // saves those chosen; false when the user cancelled or a save failed, and
    // then nothing further is closed or saved.
    virtual bool SaveAllModified() = 0;
    // Closes every open document, without asking.
    virtual void CloseAllDocuments() = 0;
    // Closes the open document with that path: 1 when one was closed, else 0.
    virtual int CloseDocumentByPath(const std::string& path) = 0;
    // The source text of the document at path (with position markers when
    // debug is set), opened without a window for the call when it is not
    // open; nothing when there is no such document (an empty text is a text).
    virtual std::optional<std::string> GetPouSourceText(const std::string& path, int nodeType, int pouId,
                                                        bool debug) = 0;
    // Both flags: every document refreshes its online values; otherwise
    // every document shows (or stops showing) online values as the first says.
    virtual void BroadcastOnlineState(bool online, bool refresh) = 0;
    // The frame's menu: the project menu while a project is open, else the
    // no-project menu.
    virtual void ShowDocumentMenu(bool projectOpen) = 0;
    // The variable worksheet lists the project's variables anew.
    virtual void RefreshVariableWorksheet() = 0;
    // Puts a project file at the top of the recent-file list.
    virtual void AddToRecentFiles(const std::string& path) = 0;

    // The tree operations' part. An application that does not offer one yet
    // answers as if nothing was found.
    // Opens the file in the editor of its extension (or brings its window
    // forward); false when nothing opened.
    virtual bool OpenDocumentFile(const std::string& path) {
        (void)path;
        return false;
    }
    // The open document of the file, or one opened without a window; false
    // when there is none.
    virtual bool FindOrOpenDocument(const std::string& path) {
        (void)path;
        return false;
    }
    // Sets the identity of the open POU document of the file.
    virtual bool SetDocumentIdentity(const std::string& path, int nodeType, int pouId, int partKind,
                                     const std::string& ownerName) {
        (void)path, (void)nodeType, (void)pouId, (void)partKind, (void)ownerName;
        return false;
    }
    // Saves the open document of the file when it is modified; true when it
    // is not open, not modified or saved.
    virtual bool SaveDocument(const std::string& path) {
        (void)path;
        return true;
    }
    // The open document of the file shows the stop position, online.
    virtual bool ShowDebugPosition(const std::string& path, int position) {
        (void)path, (void)position;
        return false;
    }
};

}  // namespace plc
