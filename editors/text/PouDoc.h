#pragma once
// The base of every editor document of a POU part (structured text and
// instruction list, FBD, ladder): the part's identity inside the project and
// the eight operations through which the application, the main frame, the
// project tree and the compile service reach any open POU document without
// knowing its kind. Beside it, the services every editor uses: declaring,
// changing and removing a variable in a declaration part, and setting or
// clearing a breakpoint on the runtime.
//
// Everything here runs on the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

#include "workspace/Document.h"

namespace plc {

// What a POU document asks of each of its views. The views are the
// document's view peers that implement this interface, in the order they
// were attached; "the first view" is the first of them.
class IPouDocView : public IDocumentView {
public:
    // Repaints (value lines, breakpoint marks, the stop position).
    virtual void Redraw() = 0;
    virtual void EnterMonitorMode() = 0;
    virtual void LeaveMonitorMode() = 0;
    // Marks the current execution position (line, debug ID or rung index).
    virtual void SetStopLine(int position) = 0;
    // The caret, and the copy of it that the view made just before a snapshot.
    virtual void GetCaret(int& line, int& column) const = 0;
    virtual void SetCaret(int line, int column) = 0;
    virtual void GetSavedCaret(int& line, int& column) const = 0;
    // Brings caret, saved caret and selection back inside the document's
    // contents after they changed under the view.
    virtual void ClampToDocument() = 0;
};

// Project node types of the parts' files.
enum PouNodeType : int32_t {
    ntDataType = 2,
    ntDataTypeFile = 3,
    ntProgramPart = 6,
    ntFunctionBlock = 8,
    ntFunction = 10,
    ntGlobalVariables = 18,
};

// Part kinds.
enum PouPartKind : int32_t {
    pkDeclaration = 0,
    pkGlobalVariables = 1,
    pkTextBody = 2,
    pkFbdBody = 3,
    pkLadderBody = 4,
};

class CPouDoc : public CDocument {
public:
    CPouDoc();
    ~CPouDoc() override;

    int32_t GetNodeType() const { return m_nNodeType; }
    int32_t GetPouId() const { return m_nPouId; }
    // Sets both keys; the third number is not used.
    int SetNodeInfo(int32_t nodeType, int32_t pouId, int32_t unused = 0);
    int32_t GetPartKind() const { return m_nPartKind; }
    int SetPartKind(int32_t partKind);
    void SetOwnerName(const std::string& ownerName) { m_strOwnerName = ownerName; }
    std::string GetOwnerName() const { return m_strOwnerName; }

    // The eight operations, in this order.
    // 1. Every view redraws its online values.
    virtual int RefreshOnlineValues() = 0;
    // 2. Forgets every breakpoint.
    virtual bool ClearBreakpoints() = 0;
    // 3. Every view enters (true) or leaves (false) its online display.
    virtual bool SetOnlineDisplay(bool on) = 0;
    // 4. The initial text of a new POU; the base takes nothing and succeeds.
    virtual bool SetText(const std::string& text);
    // 5. The value text of a monitored name through the compile service;
    // false without a service context (value left as it was) or for a name
    // the value store does not hold.
    virtual bool GetValueText(const std::string& name, std::string& value);
    // 6. Every view marks the execution position (line, debug ID or rung index).
    virtual bool ShowDebugPosition(int position) = 0;
    // 7. The part's text for the compiler.
    virtual std::string GetSourceText() = 0;
    // 8. The part's text for the compiler with a position marker before each
    // statement line.
    virtual std::string GetDebugSourceText() = 0;

    // The views that implement IPouDocView, in attachment order.
    std::vector<IPouDocView*> GetPouViews() const;
    IPouDocView* GetFirstPouView() const;

protected:
    // The documents' own error boxes for a failed open and a failed save.
    static void ReportOpenFailure(const std::string& path);
    static void ReportSaveFailure(const std::string& path);

    int32_t m_nNodeType = -1;
    int32_t m_nPouId = -1;
    int32_t m_nPartKind = 0;
    std::string m_strOwnerName;
};

// Variable classes: the section keyword of each is string 50100 + class.
enum VarClass : int {
    vcInput = 0,
    vcOutput = 1,
    vcInOut = 2,
    vcGlobal = 3,
    vcExternal = 4,
    vcExternalPg = 5,
    vcLocal = 6,
    vcConfig = 7,
    vcAccess = 8,
    vcTemp = 9,
};
inline constexpr int kIdsVarClassKeyword = 50100;
// The section keyword of a class ("VAR_INPUT" ... "VAR_TEMP"); empty for an
// unknown class.
std::string LoadVarClassKeyword(int varClass);

// Declares a variable in the declaration document of (node type, POU ID,
// class). 1 whenever that document was found, 0 when there is none.
int InsertVariableDeclaration(int nodeType, int pouId, const std::string& name, const std::string& type,
                              const std::string& initialValue, int varClass);
// Replaces the declaration of oldName; true when a line was replaced and saved.
bool ModifyVariableDeclaration(int nodeType, int pouId, const std::string& oldName, const std::string& name,
                               const std::string& type, const std::string& initialValue, int varClass);
// Removes the declaration of name; true when a line was removed and saved.
bool DeleteVariableDeclaration(int nodeType, int pouId, const std::string& name, int varClass);
// Sets or clears a breakpoint at (position, POU ID, node type) on the runtime;
// true when the request was delivered, false without a service context.
bool SendBreakpoint(bool set, int nodeType, int pouId, int position);

}  // namespace plc
