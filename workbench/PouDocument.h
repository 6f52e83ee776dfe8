#pragma once
// What the application's document services need of an editor document: the
// eight operations of a POU document and the document's own basics. The
// editor documents implement it.

#include <string>

namespace plc {

class IPouDocument {
public:
    virtual ~IPouDocument() = default;

    virtual void SetText(const std::string& text) = 0;
    virtual void SetNodeInfo(int nodeType, int pouId) = 0;
    virtual void SetPartKind(int partKind) = 0;
    virtual void SetOwnerName(const std::string& ownerName) = 0;
    virtual std::string GetSourceText() = 0;
    virtual std::string GetDebugSourceText() = 0;
    virtual void RefreshOnlineValues() = 0;
    virtual void SetOnlineDisplay(bool online) = 0;

    virtual const std::string& GetPathName() const = 0;
    virtual void SetPathName(const std::string& path) = 0;
    virtual bool IsModified() const = 0;
    // Writes the document to its path; false when that fails.
    virtual bool Save() = 0;
    // Reads the document from path; false when that fails.
    virtual bool Load(const std::string& path) = 0;
    // True while an editor window shows the document.
    virtual bool HasWindow() const = 0;
};

}  // namespace plc
