// The document of one FBD program body: the notes and the diagram elements,
// the breakpoints set on them, the ".fbd" stream, the structured text for the
// compiler, and the eight operations every POU document answers.
#pragma once

#include <string>
#include <vector>

#include "editors/fbd/FBDBreakpoint.h"
#include "editors/fbd/FBDFormat.h"
#include "editors/fbd/FBDObject.h"
#include "editors/text/PouDoc.h"
#include "editors/text/SnapshotUndo.h"

namespace plc {

struct DeclaredVariable;

// What the FBD document asks of its views beyond every POU view (whose
// SetStopLine takes the debug ID of the object to mark).
class IFBDDocView : public IPouDocView {
public:
    // Redraws the online values of the diagram under the owner's name.
    virtual void RedrawOnlineValues(const std::string& ownerName) = 0;
    // Ends an in-place rename in progress without an undo snapshot (the
    // online display is being switched on).
    virtual void EndRenameForOnline() = 0;
    // Activates the view's frame window.
    virtual void ActivateFrame() = 0;
};

inline constexpr const char* kFBDDocTemplate =
    "\nFBD\nFBD\n功能块 文件 (*.fbd)\n.fbd\nFBD.Document\nFBD Document";

class CFBDDoc : public CPouDoc, public ISnapshotTarget {
public:
    CFBDDoc();
    ~CFBDDoc() override;

    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;

    int RefreshOnlineValues() override;
    bool ClearBreakpoints() override;
    bool SetOnlineDisplay(bool on) override;
    bool ShowDebugPosition(int debugId) override;
    std::string GetSourceText() override;
    std::string GetDebugSourceText() override;

    FBDObjectArray& GetComments() { return m_comments; }
    FBDObjectArray& GetElements() { return m_elements; }
    FBDBreakpointMap& GetBreakpoints() { return m_breakpoints; }
    CSnapshotUndo& GetUndo() { return m_undo; }
    bool IsOnline() const { return m_bOnline != 0; }
    const std::string& GetVarText() const { return m_strVarText; }

    int CountVariables() const;
    bool FindDebugID(int debugId, int& kind, int& pin) const;
    bool ListLocalVariables(std::vector<DeclaredVariable>& list);
    bool ListGlobalVariables(std::vector<DeclaredVariable>& list);
    bool LookUpLocalVariable(const std::string& name, DeclaredVariable& entry);

    // Elements numbered, pins as indices, breakpoints decoded again.
    void PrepareStore();
    // Pins as pointers, breakpoints re-linked.
    void ResolveLinks();

private:
    std::vector<IFBDDocView*> GetFBDViews() const;
    bool ListVariables(int varClass, std::vector<DeclaredVariable>& list);
    void MarkScopes();
    std::string GenerateText(bool markers);

    CSnapshotUndo m_undo{*this};
    FBDBreakpointMap m_breakpoints;
    FBDObjectArray m_comments;
    FBDObjectArray m_elements;
    int m_bOnline = 0;
    std::string m_strVarText;
    // Set while a load has shown the version box, so its failure shows no other.
    bool m_bVersionRefused = false;
};

}  // namespace plc
