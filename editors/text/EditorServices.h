#pragma once
// What the editor documents ask of the application around them: the service
// context (online flags, the communication client, the compile service), the
// project document's declaration documents and the variable worksheet, and
// error boxes. The application registers its implementations at start-up;
// without them the documents work alone (no context: no snapshot at open,
// no values, no breakpoints sent; no message-box service: errors are not shown).

#include <string>
#include <vector>

namespace plc {

class CILandSTEditDoc;
class ICommClient;
class IMessageBoxService;

// One variable of a declaration text as the compile service lists it.
struct DeclaredVariable {
    std::string name;
    std::string type;
    std::string initialValue;
};

// The compile service as the editors call it.
class IEditorCompileService {
public:
    virtual ~IEditorCompileService() = default;
    // The declaration text of a POU's declaration part (class 3: the global
    // variables), ending in character 127; empty when there is no document.
    virtual std::string GetDeclarationText(int nodeType, int pouId, int varClass) = 0;
    // The variables that a declaration text declares (globals: the whole
    // globals table; else the program's own).
    virtual std::vector<DeclaredVariable> ListVariables(const std::string& text, bool globals) = 0;
    // The value text of a monitored name into a buffer of kValueTextSize
    // bytes, NUL-terminated; false for a name the value store does not hold.
    virtual bool FormatValue(const std::string& name, char* text) = 0;
    static constexpr size_t kValueTextSize = 256;
};

// The service context as the editors read it.
class IEditorServiceContext {
public:
    virtual ~IEditorServiceContext() = default;
    virtual bool IsCompiling() const = 0;
    // The connection to the runtime as the editors' gates read it: online,
    // run state (0 stopped, 1 running, 2 paused), debug state (0 not
    // debugging) and monitoring; all 0 while offline.
    virtual int GetOnline() const { return 0; }
    virtual int GetRunState() const { return 0; }
    virtual int GetDebugState() const { return 0; }
    virtual int GetMonitoring() const { return 0; }
    virtual ICommClient* GetCommClient() = 0;
    virtual IEditorCompileService* GetCompileService() = 0;
};

// The project document and the main frame as the declaration services use them.
class IDeclarationHost {
public:
    virtual ~IDeclarationHost() = default;
    // The declaration document of a variable of the class: the global
    // variables for classes 3 and 4, else the program's declaration part;
    // opened hidden when no editor shows it; none when there is none.
    // A hidden document is closed again with OnCloseDocument, which hands it
    // back to its owner.
    virtual CILandSTEditDoc* OpenDeclarationDoc(int nodeType, int pouId, int varClass) = 0;
    virtual void RefreshVariableWorksheet() = 0;
};

// The registered implementations; none until the application sets them.
IEditorServiceContext* GetEditorServiceContext();
void SetEditorServiceContext(IEditorServiceContext* context);
IDeclarationHost* GetDeclarationHost();
void SetDeclarationHost(IDeclarationHost* host);
// The shell's message-box service, for the documents' error boxes.
IMessageBoxService* GetEditorMessageBox();
void SetEditorMessageBox(IMessageBoxService* box);

// Shows an error box (text and title, GBK) when a service is registered.
void ShowEditorError(const std::string& text, const std::string& title);

}  // namespace plc
