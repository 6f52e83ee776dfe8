/*
 * Nearly every override notes its call first and then answers from a public field, so a call
 * scripted to fail still leaves its record. The workspace-wide calls and those that create, close
 * or read a POU add their name to one shared list, which shows their order across methods. The
 * calls on single open documents fill only their own lists, so their order against the shared list
 * cannot be read back. Answers are set before the code under test runs, and the records are read
 * afterwards.
 */
#pragma once
// A document-services fake for the project model's tests: it records every
// call, creates POU files as plain files with their initial text, and
// answers the save-all question as the test scripts it.

#include <fstream>
#include <map>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "platform/Gbk.h"
#include "workspace/DocumentServices.h"

namespace plc::test {

class FakeDocumentServices : public IDocumentServices {
public:
    // Filled by position in CreatePouDocument, so the order of these members must match the braces
    // there; swapping two of the ints would still compile and mix up the records.
    struct Created {
        std::string path, ownerName, text;
        int nodeType, pouId, partKind;
        bool visible;
    };

    // Scripted answers.
    bool saveAllResult = true;
    // When false, CreatePouDocument still records the request but writes no file.
    bool createResult = true;

    // What was asked.
    std::vector<Created> created;
    std::vector<std::string> calls;
    std::vector<std::string> closedPaths;
    std::vector<std::string> recent;
    // Empty until ShowDocumentMenu is first called, which tells "never asked" from "asked with no
    // project"; later calls overwrite it.
    std::optional<bool> menu;

    bool CreatePouDocument(const std::string& path, const std::string& ownerName, const std::string& initialText,
                           int nodeType, int pouId, int partKind, bool visible) override {
        calls.push_back("CreatePouDocument");
        created.push_back({path, ownerName, initialText, nodeType, pouId, partKind, visible});
        if (!createResult) return false;
        // The path comes in as GBK and is converted for opening the file, while the record above
        // keeps the GBK bytes. A path that does not convert fails the call with no file made.
        std::optional<std::string> native = GbkToUtf8(path);
        if (!native) return false;
        // Binary mode keeps the line ends of the text as given; an existing file at the path is
        // replaced.
        std::ofstream out(*native, std::ios::binary | std::ios::trunc);
        out << initialText;
        return static_cast<bool>(out);
    }
    void SaveModifiedDocuments() override { calls.push_back("SaveModifiedDocuments"); }
    bool SaveAllModified() override {
        calls.push_back("SaveAllModified");
        return saveAllResult;
    }
    void CloseAllDocuments() override { calls.push_back("CloseAllDocuments"); }
    int CloseDocumentByPath(const std::string& path) override {
        calls.push_back("CloseDocumentByPath");
        closedPaths.push_back(path);
        return 0;
    }
    // Source texts by path; a path not listed has no document.
    std::map<std::string, std::string> sourceTexts;
    std::optional<std::string> GetPouSourceText(const std::string& path, int, int, bool) override {
        calls.push_back("GetPouSourceText");
        auto it = sourceTexts.find(path);
        // A path listed with an empty text returns that empty text, which differs from having no
        // document.
        if (it == sourceTexts.end()) return std::nullopt;
        return it->second;
    }
    void BroadcastOnlineState(bool online, bool) override {
        calls.push_back("BroadcastOnlineState");
        broadcasts.push_back(online);
    }
    void ShowDocumentMenu(bool projectOpen) override {
        // The argument is part of the entry, so a test comparing the list checks order and state
        // together.
        calls.push_back(projectOpen ? "ShowDocumentMenu(project)" : "ShowDocumentMenu(none)");
        menu = projectOpen;
    }
    void RefreshVariableWorksheet() override { calls.push_back("RefreshVariableWorksheet"); }
    void AddToRecentFiles(const std::string& path) override {
        calls.push_back("AddToRecentFiles");
        recent.push_back(path);
    }

    // The tree operations' part: documents open by path, with their identity.
    struct Identity {
        int nodeType = -1, pouId = -1, partKind = -1;
        std::string ownerName;
        // Compares all four members, so a test can check a whole identity at once.
        bool operator==(const Identity&) const = default;
    };
    // Shared by OpenDocumentFile and FindOrOpenDocument; the separate lists tell which of them was
    // used.
    bool openResult = true;
    bool saveDocumentResult = true;
    std::vector<std::string> opened;         // OpenDocumentFile
    std::vector<std::string> foundOrOpened;  // FindOrOpenDocument
    std::vector<std::string> saved;          // SaveDocument
    std::vector<std::pair<std::string, int>> shownPositions;
    std::map<std::string, Identity> identities;
    std::vector<bool> broadcasts;

    bool OpenDocumentFile(const std::string& path) override {
        opened.push_back(path);
        return openResult;
    }
    bool FindOrOpenDocument(const std::string& path) override {
        foundOrOpened.push_back(path);
        return openResult;
    }
    bool SetDocumentIdentity(const std::string& path, int nodeType, int pouId, int partKind,
                             const std::string& ownerName) override {
        // Keeps just the latest identity for a path; setting it again replaces the earlier one.
        identities[path] = {nodeType, pouId, partKind, ownerName};
        return true;
    }
    bool SaveDocument(const std::string& path) override {
        saved.push_back(path);
        return saveDocumentResult;
    }
    bool ShowDebugPosition(const std::string& path, int position) override {
        shownPositions.emplace_back(path, position);
        return true;
    }
};

}  // namespace plc::test
