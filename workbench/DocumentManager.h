#pragma once
// The application's open documents and the document services over them
// (the application adds the frame's part of IDocumentServices): each of the
// five templates creates its documents through a factory (the editors
// install theirs; a template without one creates nothing).

#include <functional>
#include <memory>
#include <vector>

#include "workbench/DocumentTemplates.h"
#include "workbench/PouDocument.h"
#include <optional>
#include <string>

#include "workbench/MessageBoxService.h"

namespace plc {

class CDocumentManager {
public:
    // A new document of the template, in an editor window when visible is
    // set; null when it cannot be created.
    using Factory = std::function<std::unique_ptr<IPouDocument>(bool visible)>;
    // Called before a document is destroyed, so its windows can go first.
    using CloseHook = std::function<void(IPouDocument&)>;

    CDocumentManager();

    void SetFactory(int templateIndex, Factory factory);
    void SetCloseHook(CloseHook hook) { m_closeHook = std::move(hook); }

    // The open document with that path; else a new windowless document of
    // the matching template, loaded from the file; null when the path is
    // empty, nothing matches or loading fails.
    IPouDocument* FindOrOpenDocument(const std::string& path);
    // Adopts a document opened elsewhere (an editor window of the user's).
    IPouDocument* Adopt(std::unique_ptr<IPouDocument> document);
    void CloseDocument(IPouDocument* document);
    void CloseAllDocuments();
    // The save prompt for each modified document (Yes saves, No skips,
    // Cancel stops); false when cancelled or a save failed.
    bool SaveAllModified(IMessageBoxService& boxes);
    const std::vector<std::unique_ptr<IPouDocument>>& Documents() const { return m_documents; }

    bool CreatePouDocument(const std::string& path, const std::string& ownerName, const std::string& initialText,
                           int nodeType, int pouId, int partKind, bool visible);
    void SaveModifiedDocuments();
    int CloseDocumentByPath(const std::string& path);
    std::optional<std::string> GetPouSourceText(const std::string& path, int nodeType, int pouId,
                                                bool debug);
    void BroadcastOnlineState(bool online, bool refresh);

private:
    IPouDocument* Find(const std::string& path) const;

    std::vector<Factory> m_factories;
    std::vector<std::unique_ptr<IPouDocument>> m_documents;
    CloseHook m_closeHook;
};

}  // namespace plc
