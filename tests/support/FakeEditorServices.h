#pragma once
// Fakes of what the editor documents ask of the application: the service
// context with a recording communication client and a scripted compile
// service, the declaration host, error boxes, and a recording view. Each
// registers itself while it lives.

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editors/text/EditorServices.h"
#include "editors/text/ILandSTEditDoc.h"
#include "editors/text/PouDoc.h"
#include "link/ICommClient.h"
#include "support/RecordingMessageBoxService.h"

namespace plc::test {

class FakeCommClient : public ICommClient {
public:
    struct Call {
        int32_t position[3];
        bool set;
    };
    int SetBreakpoint(const int32_t position[3], bool set) override {
        calls.push_back({{position[0], position[1], position[2]}, set});
        return answer;
    }
    // The editors ask for breakpoints only.
    bool Connect(const std::string&) override { return false; }
    bool Disconnect() override { return true; }
    int SendCommand(char) override { return 0; }
    int SingleStep(const std::string&) override { return 0; }
    int ClearAllBreakpoints() override { return 0; }
    int SendFile(const std::string&, const std::string&) override { return 0; }
    int QueryProject(const std::string&) override { return -2; }
    int GetTargetState() override { return -2; }
    std::vector<Call> calls;
    int answer = 1;
};

class FakeCompileService : public IEditorCompileService {
public:
    struct Listing {
        std::string text;
        bool globals;
    };
    std::string GetDeclarationText(int nodeType, int pouId, int varClass) override {
        textRequests.push_back({nodeType, pouId, varClass});
        auto it = declarationTexts.find(varClass);
        return it == declarationTexts.end() ? std::string() : it->second;
    }
    std::vector<DeclaredVariable> ListVariables(const std::string& text, bool globals) override {
        listings.push_back({text, globals});
        return globals ? globalVariables : localVariables;
    }
    bool FormatValue(const std::string& name, char* text) override {
        auto it = values.find(name);
        const std::string value = it == values.end() ? std::string() : it->second;
        value.copy(text, kValueTextSize - 1);
        text[std::min(value.size(), kValueTextSize - 1)] = '\0';
        return it != values.end();
    }

    std::map<int, std::string> declarationTexts;  // by variable class
    std::vector<DeclaredVariable> globalVariables;
    std::vector<DeclaredVariable> localVariables;
    std::map<std::string, std::string> values;
    std::vector<std::array<int, 3>> textRequests;
    std::vector<Listing> listings;
};

class FakeServiceContext : public IEditorServiceContext {
public:
    FakeServiceContext() { SetEditorServiceContext(this); }
    ~FakeServiceContext() override { SetEditorServiceContext(nullptr); }
    bool IsCompiling() const override { return compiling; }
    ICommClient* GetCommClient() override { return &client; }
    IEditorCompileService* GetCompileService() override { return &compileService; }
    int GetOnline() const override { return flags.online; }
    int GetRunState() const override { return flags.runState; }
    int GetDebugState() const override { return flags.debugState; }
    int GetMonitoring() const override { return flags.monitoring; }

    // The connection's state as the online commands keep it.
    struct Flags {
        int online = 0;
        int runState = 0;    // 0 stopped, 1 running, 2 paused
        int debugState = 0;  // 0 not debugging, 1 debugging, 2 halted
        int monitoring = 0;
    };
    bool compiling = false;
    Flags flags;
    FakeCommClient client;
    FakeCompileService compileService;
};

// Hands out the documents it was given, by variable class, or opens them
// hidden from their files, and counts the worksheet refreshes.
class FakeDeclarationHost : public IDeclarationHost {
public:
    FakeDeclarationHost() { SetDeclarationHost(this); }
    ~FakeDeclarationHost() override { SetDeclarationHost(nullptr); }

    CILandSTEditDoc* OpenDeclarationDoc(int nodeType, int pouId, int varClass) override {
        opened.push_back({nodeType, pouId, varClass});
        const bool globals = varClass == vcGlobal || varClass == vcExternal;
        if (CILandSTEditDoc* open = globals ? openGlobals : openLocals) return open;
        // Not open in an editor: opened hidden from its file.
        const std::string& path = globals ? globalsPath : localPath;
        if (path.empty()) return nullptr;
        auto doc = std::make_unique<CILandSTEditDoc>();
        if (!doc->OnOpenDocument(path)) return nullptr;
        doc->SetPathName(path, false);
        doc->SetNodeInfo(globals ? ntGlobalVariables : nodeType, pouId);
        doc->SetPartKind(pkDeclaration);
        CILandSTEditDoc* raw = doc.get();
        // Closed documents are kept aside, not freed inside their own close.
        doc->SetCloseHandler([this](CDocument* closing) {
            ++closed;
            for (auto it = hidden.begin(); it != hidden.end(); ++it)
                if (it->get() == closing) {
                    closedDocs.push_back(std::move(*it));
                    hidden.erase(it);
                    break;
                }
        });
        hidden.push_back(std::move(doc));
        return raw;
    }
    void RefreshVariableWorksheet() override { ++refreshes; }

    // A document an editor shows, or the files of hidden ones.
    CILandSTEditDoc* openGlobals = nullptr;
    CILandSTEditDoc* openLocals = nullptr;
    std::string globalsPath;
    std::string localPath;

    std::vector<std::array<int, 3>> opened;
    std::vector<std::unique_ptr<CILandSTEditDoc>> hidden;      // open without a view
    std::vector<std::unique_ptr<CILandSTEditDoc>> closedDocs;  // closed again
    int closed = 0;
    int refreshes = 0;
};

// The recording message-box service, registered for the documents.
class RecordingMessageBox : public RecordingMessageBoxService {
public:
    RecordingMessageBox() { SetEditorMessageBox(this); }
    ~RecordingMessageBox() override { SetEditorMessageBox(nullptr); }
};

// A view that records what its document asks of it and keeps a caret that
// the document may clamp.
class RecordingPouView : public IPouDocView {
public:
    explicit RecordingPouView(CILandSTEditDoc* doc = nullptr) : m_doc(doc) {}
    void Redraw() override { calls.push_back("Redraw"); }
    void EnterMonitorMode() override { calls.push_back("Enter"); }
    void LeaveMonitorMode() override { calls.push_back("Leave"); }
    void SetStopLine(int position) override { calls.push_back("Stop " + std::to_string(position)); }
    void GetCaret(int& line, int& column) const override {
        line = caretLine;
        column = caretColumn;
    }
    void SetCaret(int line, int column) override {
        caretLine = line;
        caretColumn = column;
    }
    void GetSavedCaret(int& line, int& column) const override {
        line = savedLine;
        column = savedColumn;
    }
    void ClampToDocument() override {
        calls.push_back("Clamp");
        if (!m_doc) return;
        const int last = m_doc->GetLineCount() - 1;
        auto clamp = [&](int& line, int& column) {
            if (line > last) line = last;
            if (line < 0) line = 0;
            const int length = static_cast<int>(m_doc->GetLineArray()[static_cast<size_t>(line)].size());
            if (column > length) column = length;
            if (column < 0) column = 0;
        };
        clamp(caretLine, caretColumn);
        clamp(savedLine, savedColumn);
    }

    std::vector<std::string> calls;
    int caretLine = 0;
    int caretColumn = 0;
    int savedLine = 0;
    int savedColumn = 0;

private:
    CILandSTEditDoc* m_doc;
};

}  // namespace plc::test
