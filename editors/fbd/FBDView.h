// The editing side of the FBD view, free of any toolkit: the gestures come in
// as logical points with their modifiers, the view changes the document and
// asks its host for what a window does (repaint, capture, cursor, scroll,
// timer, the label editor). Commands, their enabling, the connect state,
// breakpoints, the debug mark, renames and properties live here; the Qt
// widget maps events onto it and paints what OnDraw draws.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editors/fbd/FBDDoc.h"
#include "editors/fbd/FBDNet.h"
#include "platform/Painter.h"
#include "workspace/PouInterface.h"

namespace plc {

class CFBDBlock;
class CFBDVar;
struct DeclaredVariable;

// The view's command ids.
namespace fbdcmd {
inline constexpr int kInsertNote = 32781;
inline constexpr int kInsertBlock = 32780;
inline constexpr int kInsertVariable = 32720;
inline constexpr int kConnectMode = 32721;
inline constexpr int kSelectAll = 57642;
inline constexpr int kDelete = 57632;
inline constexpr int kUndo = 57643;
inline constexpr int kRedo = 57644;
inline constexpr int kToggleBreakpoint = 32704;
inline constexpr int kProperties = 50050;
inline constexpr int kPrint = 32759;
inline constexpr int kPrintPreview = 32758;
}  // namespace fbdcmd

// Cursors and icons of the view's resources (0: the system arrow).
inline constexpr int kFBDCursorArrow = 0;
inline constexpr int kFBDCursorPan = 120;
inline constexpr int kFBDCursorConnect = 121;
inline constexpr int kFBDCursorBand = 124;
inline constexpr int kFBDIconBreakpoint = 151;
inline constexpr int kFBDIconInsertion = 152;
inline constexpr int kFBDIconDebug = 153;
inline constexpr int kFBDSystemIconSize = 32;

inline constexpr int kFBDCanvasWidth = 1500;
inline constexpr int kFBDCanvasHeight = 3000;
inline constexpr int kFBDMaxBreakpoints = 1000;
inline constexpr int kFBDMaxDebugId = 65535;

// The service context's flags as the view reads them.
struct FBDContextFlags {
    bool exists = false;
    bool online = false;
    int runState = 0;    // 0 stopped, 1 running, 2 paused
    int debugState = 0;  // 0 not debugging
    bool monitoring = true;  // values are painted only while monitoring
};

// What the enabling of the commands depends on.
struct FBDCommandState {
    FBDContextFlags context;
    bool insertionPointShown = false;
    bool hasSelection = false;
    bool connectMode = false;
    size_t undoCount = 0;
    size_t redoCount = 0;
    bool breakpointTarget = false;  // one output variable or function block without a selected output
    bool propertiesTarget = false;  // one variable, or a block with a selected pin
};
// The run state and the debug state are 0 and a context exists.
bool IsFBDEditingAllowed(const FBDContextFlags& context);
bool IsFBDCommandEnabled(int id, const FBDCommandState& state);

// The print mapping: window 640 x 480 onto the viewport, so the diagram's
// width fills 6 2/3 inches of paper at the same scale both ways.
struct FBDPrintScale {
    int windowWidth = 640;
    int windowHeight = 480;
    int viewportWidth = 0;
    int viewportHeight = 0;
    friend bool operator==(const FBDPrintScale&, const FBDPrintScale&) = default;
};
// extent: the largest right and bottom of all objects' bounds.
FBDPrintScale ComputeFBDPrintScale(FBDSize extent, int horzRes, int vertRes, int logPixelsX, int logPixelsY);

// What the view asks of its window. Rectangles and points are logical unless
// named device.
class IFBDViewHost {
public:
    virtual ~IFBDViewHost() = default;
    virtual void RequestRedraw() = 0;
    virtual void RequestRedrawRect(const FBDRect& logical) = 0;
    virtual void SetCapture(bool on) = 0;
    virtual void SetCursorId(int cursorId) = 0;
    // The scroll position (logical point at the client's top left), the
    // client size, and scrolling (the host keeps it inside the canvas).
    virtual FBDPoint GetScrollPosition() const = 0;
    virtual FBDSize GetClientSize() const = 0;
    virtual void ScrollTo(FBDPoint logicalTopLeft) = 0;
    // The mouse position in device units of the client area.
    virtual FBDPoint GetCursorDevicePoint() const = 0;
    // Timer 1 of the auto-scroll, 20 ms.
    virtual void StartAutoScrollTimer() = 0;
    virtual void StopAutoScrollTimer() = 0;
    // The in-place label editor, placed in device units.
    virtual void ShowLabelEditor(const FBDRect& device, const std::string& gbk) = 0;
    virtual void HideLabelEditor() = 0;
    virtual bool IsLabelEditorVisible() const = 0;
    // Its text as GBK; none when it holds a character GBK lacks.
    virtual std::optional<std::string> GetLabelEditorText() const = 0;
    virtual void Beep() = 0;
    virtual void ActivateFrame() = 0;
};

// The variable properties as the dialog edits them.
struct FBDVarProperties {
    std::string name;
    std::string type;
    std::string initialValue;
    bool local = true;
    const std::vector<DeclaredVariable>* localList = nullptr;
    const std::vector<DeclaredVariable>* globalList = nullptr;
};

// The dialogs the view opens; the application plugs its add-block dialog in.
class IFbdDialogs {
public:
    virtual ~IFbdDialogs() = default;
    // The interface of the function or function block the user chose.
    virtual bool AddBlock(CPouInterface& chosen) = 0;
    // The variable properties dialog; true on OK with the edited values.
    virtual bool EditVariableProperties(FBDVarProperties& properties) = 0;
    // The read-only pin dialog.
    virtual void ShowPinProperties(const std::string& name, const std::string& type) = 0;
};

// The declaration services of the POU's declaration parts.
class IFBDDeclarations {
public:
    virtual ~IFBDDeclarations() = default;
    virtual void Insert(int nodeType, int pouId, const std::string& name, const std::string& type,
                        const std::string& initialValue, int varClass) = 0;
    virtual void Modify(int nodeType, int pouId, const std::string& oldName, const std::string& name,
                        const std::string& type, const std::string& initialValue, int varClass) = 0;
    virtual void Remove(int nodeType, int pouId, const std::string& name, int varClass) = 0;
};
// The project's own, through the declaration host.
IFBDDeclarations& ProjectDeclarations();

// The connection being drawn.
struct FBDConnectionState {
    bool inProgress = false;
    std::vector<FBDPoint> points;
    bool nextHorizontal = true;
    int startRole = 0;  // 1 started at a sink, 2 at a source
    FBDEndpoint sink;
    FBDEndpoint source;
    bool previewShown = false;
    FBDPoint previewPoint;
    CFBDObject* pStartObject = nullptr;
};

class CFBDView : public IFBDDocView {
public:
    CFBDView(CFBDDoc& doc, IFBDViewHost& host);
    ~CFBDView() override;
    CFBDView(const CFBDView&) = delete;
    CFBDView& operator=(const CFBDView&) = delete;

    CFBDDoc& GetDocument() const { return *m_pDoc; }
    // False once the document has closed under the view.
    bool HasDocument() const { return m_pDoc != nullptr; }
    void SetContextFlags(std::function<FBDContextFlags()> flags) { m_contextFlags = std::move(flags); }
    void SetDialogs(IFbdDialogs* dialogs) { m_pDialogs = dialogs; }
    void SetDeclarations(IFBDDeclarations* declarations) { m_pDeclarations = declarations; }
    FBDContextFlags GetContextFlags() const;
    bool IsEditingAllowed() const { return IsFBDEditingAllowed(GetContextFlags()); }

    // ---- Drawing ----
    // The diagram, the overlays, the marks, the online values and the
    // insertion point.
    void OnDraw(IPainter& painter);
    // Elements then notes, for printing.
    void DrawDiagram(IPainter& painter);
    FBDSize GetDiagramExtent() const;
    // Deselects everything before printing.
    void OnPreparePrinting();

    // ---- Gestures (logical points) ----
    void OnLButtonDown(FBDPoint point, bool ctrl);
    void OnMouseMove(FBDPoint point);
    void OnLButtonUp(FBDPoint point);
    void OnLButtonDblClk(FBDPoint point, bool ctrl);
    void OnRButtonDown(FBDPoint point);
    void OnTimer();
    enum class Key { Ctrl, Space, Delete };
    void OnKeyDown(Key key);
    void OnKeyUp(Key key);
    // The cursor the view shows over its client area.
    int CurrentCursor() const;
    // The context menu: shown at all, and its single item enabled.
    bool CanShowContextMenu() const { return m_bHasSelection && IsEditingAllowed(); }
    bool CanShowProperties() const;
    // The label editor's Enter (0x464) and Escape (0x465).
    void OnEditEnter();
    void OnEditEscape();

    // ---- Commands ----
    std::vector<int> CommandIds() const;
    FBDCommandState GetCommandState() const;
    bool IsCommandEnabled(int id) const { return IsFBDCommandEnabled(id, GetCommandState()); }
    bool IsCommandChecked(int id) const { return id == fbdcmd::kConnectMode && m_bConnectMode; }
    // The update pass: connect mode goes off while editing is not allowed.
    void OnUpdateCommands();
    void RunCommand(int id);
    void OnInsertNote();
    void OnInsertBlock();
    void OnInsertVariable();
    void OnConnectMode();
    void OnSelectAll();
    void OnDelete();
    void OnUndo();
    void OnRedo();
    void ToggleBreakpoint();
    void OnProperties();
    bool CanToggleBreakpoint() const;

    // ---- Online ----
    bool ShowDebugPosition(int debugId);
    CFBDObject* FindByDebugID(int debugId, int& kind, int& pin) const;
    void EndRenameForOnline() override;
    // The values of every variable and function block onto the painter.
    void DrawOnlineValues(IPainter& painter, const std::string& ownerName);

    // ---- Renaming ----
    bool BeginRename(FBDPoint point);
    bool EndRename();
    bool IsVariableNameUsed(const std::string& name, const CFBDObject* edited) const;

    // ---- State for tests and the widget ----
    bool IsConnectMode() const { return m_bConnectMode; }
    const FBDConnectionState& GetConnection() const { return m_connection; }
    bool HasSelection() const { return m_bHasSelection; }
    bool IsInsertionPointShown() const { return m_bInsertionShown; }
    FBDPoint GetInsertionPoint() const { return m_ptInsertion; }
    bool IsRubberBandActive() const { return m_bRubberBand; }
    bool IsDragMoveActive() const { return m_bDragMove; }
    bool IsPanning() const { return m_bPanning; }
    bool IsAutoScrolling() const { return m_bAutoScroll; }
    bool IsRenameActive() const { return m_bRenameActive; }
    bool IsDebugMarkShown() const { return m_bDebugMarkShown; }
    FBDPoint GetDebugPoint() const { return m_ptDebug; }
    FBDDragPermissions GetDragPermissions() const { return m_permissions; }
    bool AreValuesShown() const { return m_bValuesShown; }
    CFBDObject* HitTestObject(FBDPoint point) const;
    int CountSelected() const;

    // ---- IFBDDocView ----
    void OnDocumentUpdate() override;
    void OnDocumentClosing() override;
    void Redraw() override;
    void EnterMonitorMode() override {}
    void LeaveMonitorMode() override;
    void SetStopLine(int debugId) override { ShowDebugPosition(debugId); }
    void GetCaret(int& line, int& column) const override { line = column = 0; }
    void SetCaret(int, int) override {}
    void GetSavedCaret(int& line, int& column) const override { line = column = 0; }
    void ClampToDocument() override {}
    void RedrawOnlineValues(const std::string& ownerName) override;
    void ActivateFrame() override { m_host.ActivateFrame(); }

private:
    bool DeselectAll();
    void SelectWithPin(CFBDObject& object, FBDPoint point);
    void UpdateDragPermissions();
    void HideInsertionPoint();
    void ShowInsertionPoint(FBDPoint point);
    void AdvanceInsertionPoint(int dx, int dy);
    void AfterInsert(int dx, int dy);
    bool ConfirmDelete() const;
    void Snapshot();
    void EndRenameWithSnapshot();
    void AbandonConnection();
    void StepHistory(bool redo);
    void ForgetObjects();
    FBDPoint ToDevice(FBDPoint logical) const;
    FBDRect ToDevice(const FBDRect& logical) const;
    bool TestAutoScroll(FBDPoint device);
    void AutoScrollStep();
    void DragStep(FBDPoint point);
    bool RefuseIdsBeyondLimit(int lastId);
    std::string DefaultVariableName();
    void ShowError(const std::string& text) const;

    // Connecting.
    void ConnectClick(FBDPoint point);
    bool StartConnection(CFBDObject& object, FBDPoint point);
    bool FinishConnection(CFBDObject& object, FBDPoint point);
    void DrawConnection(IPainter& painter) const;

    // Renaming.
    bool EndRenameVariable(CFBDVar& var, const std::string& text, bool& errorShown);
    bool EndRenameBlock(CFBDBlock& block, const std::string& text, bool& errorShown);
    void OnVariableProperties(CFBDVar& var);

    // Breakpoints.
    void DrawBreakpointMarks(IPainter& painter) const;
    void EraseMark(int debugId);

    IFBDDeclarations& Declarations() { return m_pDeclarations ? *m_pDeclarations : ProjectDeclarations(); }

    CFBDDoc* m_pDoc;
    IFBDViewHost& m_host;
    std::function<FBDContextFlags()> m_contextFlags;
    IFbdDialogs* m_pDialogs = nullptr;
    IFBDDeclarations* m_pDeclarations = nullptr;

    bool m_bButtonDown = false;
    bool m_bRenameActive = false;
    bool m_bMoved = false;
    bool m_bPanning = false;
    bool m_bAutoScroll = false;
    bool m_bHasSelection = false;
    bool m_bRubberBand = false;
    bool m_bDragMove = false;
    bool m_bInsertionShown = true;
    FBDPoint m_ptInsertion{100, 50};
    bool m_bDebugMarkShown = false;
    FBDPoint m_ptDebug;
    bool m_bCtrlDown = false;
    bool m_bCtrlAtPress = false;
    FBDPoint m_ptLastDevice;
    FBDPoint m_ptLast;
    FBDPoint m_ptPress;
    FBDDragPermissions m_permissions;
    bool m_bConnectMode = false;
    FBDConnectionState m_connection;
    CFBDObject* m_pEdited = nullptr;
    bool m_bValuesShown = false;
    std::string m_strValueOwner;
};

}  // namespace plc
