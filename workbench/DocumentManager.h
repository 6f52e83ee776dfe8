#pragma once
// The application's open documents and the document services over them
// (the application adds the frame's part of IDocumentServices): each of the
// five templates creates its documents through a factory (the editors
// install theirs; a template without one creates nothing).

#include <functional>
#include <memory>
#include <vector>

#include "workbench/DocumentTemplates.h"
#include "editors/text/PouDoc.h"
#include <optional>
#include <string>

#include "workspace/MessageBoxService.h"

namespace plc {

class CDocumentManager {
public:
    // A new document of the template, in an editor window when visible is
    // set; null when it cannot be created.
    using Factory = std::function<std::unique_ptr<CPouDoc>(bool visible)>;

    CDocumentManager();

    void SetFactory(int templateIndex, Factory factory);

    // The open document with that path; else a new windowless document of
    // the matching template, loaded from the file; null when the path is
    // empty, nothing matches or loading fails.
    CPouDoc* FindOrOpenDocument(const std::string& path);
    // Adopts a document opened elsewhere (an editor window of the user's);
    // it stays until it closes (OnCloseDocument, also when its last window
    // closes it).
    CPouDoc* Adopt(std::unique_ptr<CPouDoc> document);
    // Closes the document: its views are told, then it goes.
    void CloseDocument(CPouDoc* document);
    void CloseAllDocuments();
    // The save prompt for each modified document (Yes saves, No skips,
    // Cancel stops); false when cancelled or a save failed.
    bool SaveAllModified(IMessageBoxService& boxes);
    // The same prompt for one document; true when it is not modified.
    static bool SaveModified(CPouDoc& document, IMessageBoxService& boxes);
    // The open document with that path; null when none.
    CPouDoc* FindOpen(const std::string& path) const { return Find(path); }
    // True while the document is one of these and not closing already.
    bool IsOpen(const CPouDoc* document) const;
    const std::vector<std::unique_ptr<CPouDoc>>& Documents() const { return m_documents; }

    bool CreatePouDocument(const std::string& path, const std::string& ownerName, const std::string& initialText,
                           int nodeType, int pouId, int partKind, bool visible);
    void SaveModifiedDocuments();
    int CloseDocumentByPath(const std::string& path);
    std::optional<std::string> GetPouSourceText(const std::string& path, int nodeType, int pouId,
                                                bool debug);
    void BroadcastOnlineState(bool online, bool refresh);

private:
    CPouDoc* Find(const std::string& path) const;
    void Forget(CDocument* document);

    std::vector<Factory> m_factories;
    std::vector<std::unique_ptr<CPouDoc>> m_documents;
    // Documents inside their close: a view that goes while its document
    // closes does not close it a second time.
    std::vector<const CPouDoc*> m_closing;
};

}  // namespace plc
