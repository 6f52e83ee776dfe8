/*
 * Turns mouse, key and command input into edits of the document's two object lists, notes and
 * elements, and paints them. Inserting, deleting, dragging and connecting end in Snapshot, so the
 * lists must be complete before it runs. A press sets flags and points that later moves, timer
 * ticks and the release read; band, drag, pan and connect mode share them. Raw object pointers are
 * held during a rename or a connection, so they must be dropped when objects are deleted or loaded
 * anew. Variable declarations are changed beside the diagram through IFBDDeclarations.
 */
#include "editors/fbd/FBDView.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/FBDDebugId.h"
#include "editors/fbd/FBDLine.h"
#include "editors/fbd/FBDNote.h"
#include "editors/fbd/FBDVar.h"
#include "editors/text/EditorServices.h"
#include "editors/text/PouDoc.h"
#include "workspace/DialogValidators.h"
#include "workspace/MessageBoxService.h"

namespace plc {

namespace {

constexpr const char* kErrorTitle = "Pelago错误!";
constexpr const char* kWarningTitle = "Pelago警告!";
constexpr const char* kDeleteQuestion = "要删除这些物体,\n其它相关连的线都要被删除,\n是否继续?";
constexpr const char* kIdsExhausted = "调试编号已用完，不能再插入！";
constexpr const char* kUnsavableText = "文本中含有无法保存的字符！";
// Class passed for declarations of the unit itself: block instances and local variables. The
// global branch of OnVariableProperties passes kGlobalClass instead.
constexpr int kDeclarationClass = 6;
constexpr int kGlobalClass = 3;
constexpr PaintColour kBandColour = Rgb(0, 0, 255);
constexpr PaintColour kPreviewColour = Rgb(255, 0, 255);

// Without a message box service the answer is the agreeing one, so ConfirmDelete returns true and
// a deletion goes ahead unasked.
MessageBoxAnswer Ask(const std::string& text, const char* title, MessageBoxIcon icon, MessageBoxButtons buttons) {
    IMessageBoxService* box = GetEditorMessageBox();
    if (!box) return buttons == MessageBoxButtons::YesNo ? MessageBoxAnswer::Yes : MessageBoxAnswer::Ok;
    return box->Ask({text, title, icon, buttons});
}

// Puts two corners in order, so a band pulled up and left works too: (50,80) and (10,20) give left
// 10, top 20, right 50, bottom 80.
FBDRect Normalised(FBDPoint a, FBDPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool IsInside(const FBDRect& r, FBDPoint p) { return r.Contains(p.x, p.y); }

class ProjectDeclarationServices : public IFBDDeclarations {
public:
    void Insert(int nodeType, int pouId, const std::string& name, const std::string& type,
                const std::string& initialValue, int varClass) override {
        InsertVariableDeclaration(nodeType, pouId, name, type, initialValue, varClass);
    }
    void Modify(int nodeType, int pouId, const std::string& oldName, const std::string& name, const std::string& type,
                const std::string& initialValue, int varClass) override {
        ModifyVariableDeclaration(nodeType, pouId, oldName, name, type, initialValue, varClass);
    }
    void Remove(int nodeType, int pouId, const std::string& name, int varClass) override {
        DeleteVariableDeclaration(nodeType, pouId, name, varClass);
    }
};

// The result points into the given list and is valid only while that list lives unchanged; null
// means the name is not declared there.
const DeclaredVariable* FindDeclared(const std::vector<DeclaredVariable>& list, const std::string& name) {
    for (const DeclaredVariable& v : list)
        if (v.name == name) return &v;
    return nullptr;
}

}  // namespace

IFBDDeclarations& ProjectDeclarations() {
    static ProjectDeclarationServices services;
    return services;
}

// Gate for everything that alters the diagram: a context must exist, and neither a run nor a debug
// session may be going on.
bool IsFBDEditingAllowed(const FBDContextFlags& context) {
    return context.exists && context.runState == 0 && context.debugState == 0;
}

bool IsFBDCommandEnabled(int id, const FBDCommandState& s) {
    const bool editing = IsFBDEditingAllowed(s.context);
    switch (id) {
        case fbdcmd::kInsertNote:
        case fbdcmd::kInsertBlock:
        case fbdcmd::kInsertVariable: return s.insertionPointShown && editing;
        case fbdcmd::kConnectMode: return editing;
        case fbdcmd::kSelectAll: return true;
        case fbdcmd::kDelete: return s.hasSelection && editing;
        // Snapshots are taken after a change, so the newest one is the present state. Undo needs
        // an earlier one as well: a count of 1 disables it, 2 enables it.
        case fbdcmd::kUndo: return editing && s.undoCount > 1;
        case fbdcmd::kRedo: return editing && s.redoCount > 0;
        case fbdcmd::kToggleBreakpoint:
            // Unlike editing, this does not look at debugState, so breakpoints can also be toggled
            // while a debug state is set, provided the context is online and runState is 0.
            return s.context.exists && s.context.online && s.context.runState == 0 && s.breakpointTarget;
        case fbdcmd::kProperties: return s.propertiesTarget;
        case fbdcmd::kPrint:
        case fbdcmd::kPrintPreview: return true;
        default: return false;
    }
}

// Fits the diagram to the page by widening the logical width, never by shrinking it below 640 by
// 480. With an extent of 640 by 480 and a page of 2400 by 900, the page ratio 2.67 exceeds 1.33,
// so the width becomes 480 * 2400 / 900 = 1280. The factor is then 0.5, and 600 vertical pixels
// per inch give a viewport height of 1500.
FBDPrintScale ComputeFBDPrintScale(FBDSize extent, int horzRes, int vertRes, int logPixelsX, int logPixelsY) {
    FBDPrintScale scale;
    double width = std::max(640, extent.cx);
    const double height = std::max(480, extent.cy);
    // The test on vertRes keeps a device that reports zero height from causing a division by zero;
    // the diagram's own width is used then.
    if (vertRes > 0 && static_cast<double>(horzRes) / vertRes > width / height)
        width = height * horzRes / vertRes;
    const double s = 640.0 / width;
    scale.viewportWidth = static_cast<int>(logPixelsX * s * 6.666666666666666);
    scale.viewportHeight = static_cast<int>(logPixelsY * s * 5);
    return scale;
}

// ---- Construction ----

CFBDView::CFBDView(CFBDDoc& doc, IFBDViewHost& host) : m_pDoc(&doc), m_host(host) { m_pDoc->AddView(this); }

CFBDView::~CFBDView() {
    // OnDocumentClosing has already unregistered the view and set the pointer to null, so a
    // document that closed first is not touched here.
    if (m_pDoc) m_pDoc->RemoveView(this);
}

FBDContextFlags CFBDView::GetContextFlags() const {
    // An installed callback replaces the whole answer. Without one only exists is filled in, and
    // the other flags keep their defaults.
    if (m_contextFlags) return m_contextFlags();
    FBDContextFlags flags;
    flags.exists = GetEditorServiceContext() != nullptr;
    return flags;
}

void CFBDView::OnDocumentUpdate() {
    // The contents were loaded anew: nothing the view points at is left.
    ForgetObjects();
    m_host.RequestRedraw();
}

void CFBDView::OnDocumentClosing() {
    // The objects must be let go while the document is still attached. After this the null pointer
    // makes OnDraw, GetCommandState and RunCommand do nothing.
    ForgetObjects();
    m_pDoc->RemoveView(this);
    m_pDoc = nullptr;
}

void CFBDView::Redraw() { m_host.RequestRedraw(); }

void CFBDView::LeaveMonitorMode() {
    m_bValuesShown = false;
    m_host.RequestRedraw();
}

void CFBDView::RedrawOnlineValues(const std::string& ownerName) {
    m_strValueOwner = ownerName;
    m_bValuesShown = true;
    m_host.RequestRedraw();
}

// Ends the gestures that hold object pointers or depend on objects. The label editor is hidden
// without reading its text, because the object it would be written to may be gone.
void CFBDView::ForgetObjects() {
    if (m_connection.inProgress) m_host.SetCapture(false);
    m_connection = FBDConnectionState{};
    if (m_bRenameActive || m_pEdited) m_host.HideLabelEditor();
    m_bRenameActive = false;
    m_pEdited = nullptr;
    m_bDragMove = false;
    m_bRubberBand = false;
}

// ---- Helpers ----

FBDPoint CFBDView::ToDevice(FBDPoint logical) const {
    const FBDPoint scroll = m_host.GetScrollPosition();
    // The scroll position is the logical point at the window's top left: with a scroll of 300,
    // logical x 500 is device x 200.
    return {logical.x - scroll.x, logical.y - scroll.y};
}

FBDRect CFBDView::ToDevice(const FBDRect& logical) const {
    const FBDPoint scroll = m_host.GetScrollPosition();
    return {logical.left - scroll.x, logical.top - scroll.y, logical.right - scroll.x, logical.bottom - scroll.y};
}

void CFBDView::ShowError(const std::string& text) const {
    Ask(text, kErrorTitle, MessageBoxIcon::Error, MessageBoxButtons::Ok);
}

// Searches in the reverse of the drawing order. Notes are painted after elements and later objects
// over earlier ones, so the first hit from the back is the one the user sees on top.
CFBDObject* CFBDView::HitTestObject(FBDPoint point) const {
    auto& notes = m_pDoc->GetComments();
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
        if (IsInside((*it)->GetBoundRect(), point)) return it->get();
    auto& elements = m_pDoc->GetElements();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (IsInside((*it)->GetBoundRect(), point)) return it->get();
    return nullptr;
}

int CFBDView::CountSelected() const {
    int count = 0;
    for (const auto& o : m_pDoc->GetComments()) count += o->IsSelected() ? 1 : 0;
    for (const auto& o : m_pDoc->GetElements()) count += o->IsSelected() ? 1 : 0;
    return count;
}

// Tells whether something was selected, so callers repaint only when needed. It leaves
// m_bHasSelection alone; the caller has to set that flag to match.
bool CFBDView::DeselectAll() {
    bool any = false;
    for (auto* list : {&m_pDoc->GetComments(), &m_pDoc->GetElements()})
        for (const auto& o : *list)
            if (o->IsSelected()) {
                o->Select(false);
                any = true;
            }
    return any;
}

void CFBDView::SelectWithPin(CFBDObject& object, FBDPoint point) {
    object.Select(true);
    if (CFBDBlock* block = AsBlock(&object)) {
        // Kind 1 is an input pin and kind 2 an output pin, with pins counted from 1. Any other
        // kind leaves just the block selected.
        int kind = 0;
        int pin = 0;
        block->HitTest(point.x, point.y, kind, pin);
        if (kind == 1) block->SelectInputPin(pin, true);
        if (kind == 2) block->SelectOutputPin(pin, true);
    }
}

// DragStep relies on this stored result, so it has to be computed again after a change of the
// selection and before the next drag.
void CFBDView::UpdateDragPermissions() { m_permissions = ComputeDragPermissions(m_pDoc->GetElements()); }

// Call once per user action, after the change is finished: the state stored is the one the lists
// hold now.
void CFBDView::Snapshot() {
    m_pDoc->GetUndo().TakeSnapshot();
    m_pDoc->SetModifiedFlag(true);
}

void CFBDView::EndRenameWithSnapshot() {
    if (EndRename()) Snapshot();
}

void CFBDView::AbandonConnection() {
    // Capture is released only for a running connection, since panning, band and drag use the same
    // capture and must not lose it here.
    if (m_connection.inProgress) m_host.SetCapture(false);
    m_connection = FBDConnectionState{};
    m_host.RequestRedraw();
}

// ---- Insertion point ----

void CFBDView::HideInsertionPoint() {
    if (m_bInsertionShown) {
        // The mark is drawn centred on the point, so half an icon on each side covers it.
        const int half = kFBDSystemIconSize / 2;
        m_host.RequestRedrawRect({m_ptInsertion.x - half, m_ptInsertion.y - half, m_ptInsertion.x + half,
                                  m_ptInsertion.y + half});
    }
    m_bInsertionShown = false;
}

void CFBDView::ShowInsertionPoint(FBDPoint point) {
    m_ptInsertion = point;
    m_bInsertionShown = true;
    const int half = kFBDSystemIconSize / 2;
    m_host.RequestRedrawRect({point.x - half, point.y - half, point.x + half, point.y + half});
}

// Moves the insertion point on after an insert. If an object already lies there, the point is kept
// but the mark stays hidden, which also disables the insert commands until the user clicks a free
// place.
void CFBDView::AdvanceInsertionPoint(int dx, int dy) {
    const FBDPoint next{m_ptInsertion.x + dx, m_ptInsertion.y + dy};
    m_ptInsertion = next;
    if (HitTestObject(next)) {
        m_bInsertionShown = false;
        return;
    }
    ShowInsertionPoint(next);
}

// ---- Drawing ----

void CFBDView::DrawDiagram(IPainter& painter) {
    // Elements come first and notes last, so notes cover elements. HitTestObject depends on this
    // order.
    for (const auto& e : m_pDoc->GetElements()) e->Draw(painter);
    for (const auto& n : m_pDoc->GetComments()) n->Draw(painter);
}

FBDSize CFBDView::GetDiagramExtent() const {
    FBDSize extent;
    for (auto* list : {&m_pDoc->GetComments(), &m_pDoc->GetElements()})
        for (const auto& o : *list) {
            // Only right and bottom edges matter, because the canvas starts at 0,0 and DragStep
            // keeps objects from going past it. ComputeFBDPrintScale applies the minimum size to a
            // small or empty diagram.
            const FBDRect r = o->GetBoundRect();
            extent.cx = std::max(extent.cx, r.right);
            extent.cy = std::max(extent.cy, r.bottom);
        }
    return extent;
}

void CFBDView::OnPreparePrinting() {
    // The selection is dropped first so that the pages are drawn with nothing selected.
    if (DeselectAll()) m_host.RequestRedraw();
    m_bHasSelection = false;
}

void CFBDView::OnDraw(IPainter& painter) {
    if (!m_pDoc) return;
    DrawDiagram(painter);
    if (m_bRubberBand) {
        const FBDRect band = Normalised(m_ptPress, m_ptLast);
        painter.SetPen({kBandColour, 1, PenStyle::Dash});
        painter.SetBrush({0xFFFFFF, true});
        painter.DrawRectangle({band.left, band.top, band.right, band.bottom});
    }
    if (m_connection.inProgress) DrawConnection(painter);
    const FBDContextFlags flags = GetContextFlags();
    // A request to show values is not enough: monitoring must be on and the document online at the
    // moment of painting, so values vanish as soon as either ends.
    if (m_bValuesShown && flags.monitoring && m_pDoc->IsOnline()) DrawOnlineValues(painter, m_strValueOwner);
    if (flags.online && flags.runState == 0) DrawBreakpointMarks(painter);
    if (m_bDebugMarkShown && flags.debugState != 0)
        painter.DrawIcon(kFBDIconDebug, {m_ptDebug.x - 16, m_ptDebug.y - 6});
    if (m_bInsertionShown) {
        const int half = kFBDSystemIconSize / 2;
        painter.DrawIcon(kFBDIconInsertion, {m_ptInsertion.x - half, m_ptInsertion.y - half});
    }
}

void CFBDView::DrawConnection(IPainter& painter) const {
    // Draws the fixed points, then the two segments that would lead to the mouse. From (10,20)
    // with the mouse at (50,80) and a horizontal segment next, the corner is (50,20). A click on
    // empty canvas adds this same corner in ConnectClick.
    const auto& pts = m_connection.points;
    painter.SetPen({0});
    std::vector<PaintPoint> line;
    for (FBDPoint p : pts) line.push_back({p.x, p.y});
    if (line.size() > 1) painter.DrawPolyline(line);
    if (m_connection.previewShown && !pts.empty()) {
        const FBDPoint l = pts.back();
        const FBDPoint m = m_connection.previewPoint;
        const FBDPoint corner = m_connection.nextHorizontal ? FBDPoint{m.x, l.y} : FBDPoint{l.x, m.y};
        painter.SetPen({kPreviewColour});
        painter.DrawPolyline({{l.x, l.y}, {corner.x, corner.y}, {m.x, m.y}});
    }
}

void CFBDView::DrawOnlineValues(IPainter& painter, const std::string& ownerName) {
    painter.SetFont({"Courier New", -12});
    painter.SetTextColour(Rgb(255, 0, 0));
    painter.SetBackgroundColour(Rgb(255, 255, 255));
    painter.SetBackgroundMode(BackgroundMode::Transparent);
    const PaintSize a = painter.TextExtent("A");
    // Each value gets a box six characters wide and one line high. The font is fixed-pitch, so the
    // width of one letter is enough to measure it.
    const FBDValueBox box{6 * a.cx, a.cy};
    IEditorServiceContext* context = GetEditorServiceContext();
    IEditorCompileService* service = context ? context->GetCompileService() : nullptr;
    const FBDValueLookup valueOf = [service](const std::string& name) {
        // The buffer starts zeroed, so without a compile service the lookup yields an empty text.
        char text[IEditorCompileService::kValueTextSize] = {};
        if (service) service->FormatValue(name, text);
        return std::string(text);
    };
    for (const auto& e : m_pDoc->GetElements()) {
        if (const CFBDVar* var = AsVar(e.get())) var->DrawOnlineValue(painter, ownerName, box, valueOf);
        if (const CFBDBlock* block = AsBlock(e.get())) block->DrawOnlineValues(painter, ownerName, box, valueOf);
    }
}

void CFBDView::DrawBreakpointMarks(IPainter& painter) const {
    for (const auto& [id, entry] : m_pDoc->GetBreakpoints()) {
        // An entry may have no object, and then there is no pin to draw at. The offset of 16 below
        // has to agree with the area EraseMark repaints.
        if (!entry.pObject) continue;
        const FBDPoint p = entry.pObject->GetPinPoint(entry.kind, entry.pin);
        painter.DrawIcon(kFBDIconBreakpoint, {p.x - 16, p.y - 16});
    }
}

// ---- Mouse ----

void CFBDView::OnLButtonDown(FBDPoint point, bool ctrl) {
    // Begins each press with fresh gesture flags, then decides what later moves mean:
    // m_bHasSelection set here leads to a drag, cleared or with Ctrl to a band.
    m_ptLastDevice = ToDevice(point);
    m_bButtonDown = true;
    m_bMoved = false;
    m_bRubberBand = false;
    m_bAutoScroll = false;
    m_bDragMove = false;
    m_bCtrlAtPress = ctrl;
    m_bCtrlDown = ctrl;
    m_ptPress = point;
    // Must come after m_bButtonDown is set. When the typed name is refused, EndRename shows a
    // message and clears that flag, so moves after the message do not start a drag.
    EndRenameWithSnapshot();
    if (m_bConnectMode) {
        ConnectClick(point);
    } else if (ctrl) {
        if (CFBDObject* object = HitTestObject(point)) {
            if (object->IsSelected()) {
                object->Select(false);
            } else {
                SelectWithPin(*object, point);
            }
            // Ctrl may have removed the last selected object or only one of several, so the
            // remaining ones are counted.
            m_bHasSelection = object->IsSelected() || CountSelected() > 0;
            m_host.RequestRedrawRect(object->GetBoundRect());
            UpdateDragPermissions();
        }
    } else if (CFBDObject* object = HitTestObject(point)) {
        if (object->IsSelected()) {
            // A block that is already selected is selected afresh, so that the pin under this
            // press is marked. Other selected objects stay selected and can be dragged together.
            if (AsBlock(object)) {
                object->Select(false);
                SelectWithPin(*object, point);
                m_host.RequestRedrawRect(object->GetBoundRect());
            }
        } else {
            if (DeselectAll()) m_host.RequestRedraw();
            SelectWithPin(*object, point);
            m_host.RequestRedrawRect(object->GetBoundRect());
        }
        m_bHasSelection = true;
        UpdateDragPermissions();
    } else {
        if (DeselectAll()) m_host.RequestRedraw();
        m_bHasSelection = false;
    }
    m_ptLast = point;
    // The mark goes at the press and comes back at the release if the place is free. Panning
    // leaves it as it is.
    if (!m_bPanning) HideInsertionPoint();
}

void CFBDView::OnMouseMove(FBDPoint point) {
    const FBDPoint device = ToDevice(point);
    if (m_bConnectMode) {
        const FBDContextFlags flags = GetContextFlags();
        // A connection does not follow the mouse while the program runs or is debugged.
        if (flags.runState != 0 || flags.debugState != 0) return;
        m_ptLast = point;
        m_ptLastDevice = device;
        if (m_connection.inProgress) {
            m_host.SetCapture(true);
            m_connection.previewShown = true;
            m_connection.previewPoint = point;
            m_host.RequestRedraw();
            TestAutoScroll(device);
        } else {
            m_bAutoScroll = false;
        }
        return;
    }
    // A repeated report of the same logical point is ignored. Panning is exempt, since there the
    // canvas moves along with the mouse and the logical point can stay equal.
    if (point == m_ptLast && !m_bPanning) return;
    if (m_bButtonDown && m_bPanning) {
        m_bMoved = true;
        const FBDPoint scroll = m_host.GetScrollPosition();
        // Panning compares device points, because logical ones shift with the scrolling itself. A
        // move from device x 100 to 90 takes a scroll of 200 to 210, so the canvas follows the
        // hand.
        m_host.ScrollTo({scroll.x - (device.x - m_ptLastDevice.x), scroll.y - (device.y - m_ptLastDevice.y)});
    } else if (m_bButtonDown) {
        m_bMoved = true;
        // Ctrl at the press, not now, decides. Pressing or releasing the key halfway does not turn
        // a drag into a band.
        if (m_bCtrlAtPress || !m_bHasSelection) {
            if (!m_bRubberBand) {
                m_bRubberBand = true;
                m_host.SetCapture(true);
                m_host.SetCursorId(kFBDCursorBand);
            }
            m_host.RequestRedraw();
        } else {
            DragStep(point);
        }
        // The last points are this move's before an auto-scroll step moves
        // the logical point on.
        m_ptLast = point;
        m_ptLastDevice = device;
        TestAutoScroll(device);
        return;
    }
    m_ptLast = point;
    m_ptLastDevice = device;
}

// Moves the selection by the distance from m_ptLast to the given point. Callers must update
// m_ptLast only afterwards, or the distance is zero. The first allowed step also switches the
// selected objects to outline drawing and takes the capture.
void CFBDView::DragStep(FBDPoint point) {
    const bool editing = IsEditingAllowed();
    if (!m_bDragMove) {
        if (!editing) return;
        for (auto* list : {&m_pDoc->GetComments(), &m_pDoc->GetElements()})
            for (const auto& o : *list)
                if (o->IsSelected()) o->SetRubberBand(true);
        m_host.SetCapture(true);
        m_bDragMove = true;
        m_host.RequestRedraw();
    }
    // Editing can end during a drag, for instance when a run starts; later steps then move
    // nothing.
    if (!editing) return;
    // An axis that the selection may not move along gets no distance, whatever the mouse does.
    int dx = m_permissions.horizontal ? point.x - m_ptLast.x : 0;
    int dy = m_permissions.vertical ? point.y - m_ptLast.y : 0;
    // Nothing selected is dragged past the canvas's left or top edge.
    for (auto* list : {&m_pDoc->GetComments(), &m_pDoc->GetElements()})
        for (const auto& o : *list) {
            if (!o->IsSelected()) continue;
            FBDPoint lowest = o->GetPosition();
            // Either end of a line may be the one nearer the edge, so the smaller coordinate of
            // both counts.
            if (const CFBDLine* line = AsLine(o.get()))
                lowest = {std::min(lowest.x, line->GetEnd().x), std::min(lowest.y, line->GetEnd().y)};
            // The limit is shared by the whole selection, so its shape is kept. With dx -8 and
            // objects at x 5 and x 30, dx becomes -5 for both.
            dx = std::max(dx, -lowest.x);
            dy = std::max(dy, -lowest.y);
        }
    if (dx == 0 && dy == 0) return;
    // Outlines are drawn from the flags by the next paint: the stretched
    // segments are marked after the move.
    auto& elements = m_pDoc->GetElements();
    for (const auto& e : elements) e->ClearMarks();
    for (auto* list : {&m_pDoc->GetComments(), &elements})
        for (const auto& o : *list)
            if (o->IsSelected()) o->MoveBy(dx, dy);
    for (const auto& e : elements)
        if (e->IsSelected()) SetStretchedOutlines(*e, true);
    m_host.RequestRedraw();
}

void CFBDView::OnLButtonUp(FBDPoint point) {
    // In connect mode without a running connection, capture has no further use. A running one
    // keeps it, because the path is drawn by separate clicks rather than by holding the button.
    if (m_bConnectMode && !m_connection.inProgress) {
        m_host.SetCapture(false);
        m_bMoved = false;
    }
    if (m_bRubberBand) {
        m_host.SetCapture(false);
        m_host.SetCursorId(kFBDCursorArrow);
        m_host.StopAutoScrollTimer();
        m_bAutoScroll = false;
        // The band ends at the last move or auto-scroll step, which is the rectangle that was
        // painted, and not at the point of the release.
        const FBDRect band = Normalised(m_ptPress, m_ptLast);
        // The band's right and bottom edges belong to it.
        const FBDRect inside{band.left, band.top, band.right + 1, band.bottom + 1};
        bool changed = false;
        for (auto* list : {&m_pDoc->GetComments(), &m_pDoc->GetElements()})
            for (const auto& o : *list) {
                if (!o->IsInRect(inside)) continue;
                // With Ctrl the objects inside switch their state. Without it they are only added,
                // as the press on empty canvas has already cleared the selection.
                if (m_bCtrlAtPress) {
                    o->Select(!o->IsSelected());
                    changed = true;
                } else if (!o->IsSelected()) {
                    o->Select(true);
                    changed = true;
                }
            }
        if (changed) UpdateDragPermissions();
        m_bHasSelection = CountSelected() > 0;
        m_bRubberBand = false;
        m_host.RequestRedraw();
    }
    if (m_bDragMove) {
        // Outline drawing is switched off on all objects, before the snapshot records the state.
        for (auto* list : {&m_pDoc->GetComments(), &m_pDoc->GetElements()})
            for (const auto& o : *list) o->SetRubberBand(false);
        m_host.SetCapture(false);
        m_host.StopAutoScrollTimer();
        m_bAutoScroll = false;
        m_bDragMove = false;
        // One snapshot at the release covers the whole drag, so a single undo takes back all its
        // steps.
        Snapshot();
        m_host.RequestRedraw();
    }
    if (!m_bPanning && !m_bConnectMode && m_bButtonDown) {
        HideInsertionPoint();
        // The insertion point may only stand on free canvas. After a press that ended in a refused
        // rename m_bButtonDown is false, so this part is skipped.
        if (!HitTestObject(point)) ShowInsertionPoint(point);
    }
    m_ptLast = point;
    m_bButtonDown = false;
}

bool CFBDView::TestAutoScroll(FBDPoint device) {
    const FBDSize client = m_host.GetClientSize();
    // The client area runs from 0 to its size less one: in a width of 400, x 399 is inside and x
    // 400 outside.
    const bool outside = device.x < 0 || device.y < 0 || device.x >= client.cx || device.y >= client.cy;
    if (!outside) return false;
    // The timer is started once per excursion. The first scroll step is made at once instead of
    // waiting for the first tick.
    if (!m_bAutoScroll) {
        m_bAutoScroll = true;
        m_host.StartAutoScrollTimer();
    }
    AutoScrollStep();
    return true;
}

void CFBDView::OnTimer() {
    if (m_bAutoScroll) AutoScrollStep();
}

void CFBDView::AutoScrollStep() {
    const FBDPoint cursor = m_host.GetCursorDevicePoint();
    const FBDSize client = m_host.GetClientSize();
    // The step grows with the distance from the edge. In a width of 400 a cursor at 405 scrolls by
    // 6 and at 400 by 1; a cursor at -7 scrolls by -7.
    const int dx = cursor.x < 0 ? cursor.x : cursor.x >= client.cx ? cursor.x - client.cx + 1 : 0;
    const int dy = cursor.y < 0 ? cursor.y : cursor.y >= client.cy ? cursor.y - client.cy + 1 : 0;
    // The mouse is back inside, so this is where scrolling ends while the button is still held.
    if (dx == 0 && dy == 0) {
        m_host.StopAutoScrollTimer();
        m_bAutoScroll = false;
        return;
    }
    const FBDPoint before = m_host.GetScrollPosition();
    m_host.ScrollTo({before.x + dx, before.y + dy});
    // The position is read back rather than computed, because the host may stop at the end of its
    // range.
    const FBDPoint after = m_host.GetScrollPosition();
    // The mouse stands still on the screen while the canvas slides under it:
    // the band's corner, the dragged objects and the connection's preview
    // follow the mouse's new logical point.
    const FBDPoint logical{cursor.x + after.x, cursor.y + after.y};
    // Must precede the update of m_ptLast, since DragStep measures its distance from there.
    if (m_bDragMove) DragStep(logical);
    if (m_connection.inProgress && m_connection.previewShown) m_connection.previewPoint = logical;
    if (m_bRubberBand || m_bDragMove || m_connection.inProgress) m_ptLast = logical;
    m_host.RequestRedraw();
}

void CFBDView::OnRButtonDown(FBDPoint point) {
    // In connect mode the right button only leaves the mode and gives up a started path; it
    // selects nothing.
    if (m_bConnectMode) {
        m_bConnectMode = false;
        if (m_connection.inProgress) AbandonConnection();
        m_host.RequestRedraw();
        return;
    }
    EndRename();
    if (CFBDObject* object = HitTestObject(point)) {
        // The object under the mouse becomes the sole selection, so commands run afterwards apply
        // to it alone.
        if (DeselectAll()) m_host.RequestRedraw();
        SelectWithPin(*object, point);
        m_bHasSelection = true;
        UpdateDragPermissions();
        m_host.RequestRedrawRect(object->GetBoundRect());
    } else if (m_bHasSelection) {
        m_bHasSelection = false;
        DeselectAll();
        m_host.RequestRedraw();
    }
}

void CFBDView::OnKeyDown(Key key) {
    switch (key) {
        case Key::Ctrl: m_bCtrlDown = true; break;
        case Key::Space:
            // Key repeat sends Space again while it is held; the test on m_bPanning makes the
            // start happen once. Panning cannot begin in the middle of a drag or in connect mode.
            if (!m_bButtonDown && !m_bConnectMode && !m_bPanning) {
                m_bPanning = true;
                m_host.SetCapture(true);
                m_host.SetCursorId(kFBDCursorPan);
            }
            break;
        case Key::Delete: OnDelete(); break;
    }
}

void CFBDView::OnKeyUp(Key key) {
    if (key == Key::Ctrl) m_bCtrlDown = false;
    if (key == Key::Space && m_bPanning) {
        m_bPanning = false;
        m_host.SetCursorId(kFBDCursorArrow);
        m_host.SetCapture(false);
    }
}

// Panning comes before the band and the band before connect mode, so a temporary gesture shows its
// own cursor.
int CFBDView::CurrentCursor() const {
    if (m_bPanning) return kFBDCursorPan;
    if (m_bRubberBand) return kFBDCursorBand;
    return m_bConnectMode ? kFBDCursorConnect : kFBDCursorArrow;
}

void CFBDView::OnLButtonDblClk(FBDPoint point, bool ctrl) {
    if (m_bConnectMode || !IsEditingAllowed()) return;
    m_bCtrlDown = ctrl;
    if (ctrl) return;
    CFBDObject* object = HitTestObject(point);
    if (!object || GetContextFlags().runState != 0 || CountSelected() != 1) return;
    // BeginRename reads the object from m_pEdited, so it is set first and taken back when the
    // object or the place hit offers nothing to rename.
    m_pEdited = object;
    if (BeginRename(point))
        m_bRenameActive = true;
    else
        m_pEdited = nullptr;
}

// ---- Connecting ----

void CFBDView::ConnectClick(FBDPoint point) {
    // Works in three kinds of click: the first on a pin or line starts the path, one on empty
    // canvas fixes a corner, and one on an object tries to finish. A refused finish leaves the
    // path as it was, so the user can go on drawing.
    CFBDObject* object = HitTestObject(point);
    if (!m_connection.inProgress) {
        if (object && StartConnection(*object, point)) {
            m_connection.inProgress = true;
            m_host.SetCapture(true);
            m_host.RequestRedraw();
        }
        return;
    }
    if (!object) {
        const FBDPoint l = m_connection.points.back();
        if (m_connection.nextHorizontal)
            m_connection.points.push_back({point.x, l.y});
        else
            m_connection.points.push_back({l.x, point.y});
        // Segments alternate between horizontal and vertical, so the path has right angles only.
        m_connection.nextHorizontal = !m_connection.nextHorizontal;
        m_host.RequestRedraw();
        return;
    }
    if (!FinishConnection(*object, point)) return;
    std::vector<FBDPoint> points = m_connection.points;
    // Needs source and sink from m_connection, so the state is reset only afterwards. The snapshot
    // then includes the new lines.
    BuildLineChain(m_pDoc->GetElements(), points, m_connection.source, m_connection.sink);
    m_host.SetCapture(false);
    m_connection = FBDConnectionState{};
    Snapshot();
    m_host.RequestRedraw();
}

bool CFBDView::StartConnection(CFBDObject& object, FBDPoint point) {
    // The new state is collected in a local value and stored only on success, so a refused start
    // leaves m_connection untouched. A startRole of 1 means the path began at its sink, 2 at its
    // source.
    FBDConnectionState c;
    c.pStartObject = &object;
    int kind = 0;
    int pin = 0;
    if (CFBDVar* var = AsVar(&object)) {
        // A variable takes part in one connection only: as soon as its kind is no longer
        // unconnected it cannot start another.
        if (var->GetKind() != kFBDVarUnconnected || !var->HitTest(point.x, point.y, kind, pin)) return false;
        if (kind == 1) {
            c.startRole = 1;
            c.sink = {var, 1, 1};
            c.points = {var->GetPosition()};
        } else {
            c.startRole = 2;
            c.source = {var, 2, 1};
            c.points = {var->GetRightEnd()};
        }
    } else if (CFBDBlock* block = AsBlock(&object)) {
        if (!block->HitTest(point.x, point.y, kind, pin) || (kind != 1 && kind != 2)) return false;
        // The same pin cannot begin a second path. To branch off, the user starts on an existing
        // line.
        if (IsPinConnected(block, kind, pin)) return false;
        if (kind == 1) {
            c.startRole = 1;
            c.sink = {block, 1, pin};
        } else {
            c.startRole = 2;
            c.source = {block, 2, pin};
        }
        c.points = {block->GetPinPoint(kind, pin)};
    } else if (CFBDLine* line = AsLine(&object)) {
        c.startRole = 2;
        // A branch has the same source as the line it leaves, so the line's far pin data is taken
        // over along with the line itself.
        c.source = {line, line->GetStartPin().farKind, line->GetStartPin().farNumber};
        const FBDPoint s = line->GetPosition();
        // The click is moved onto the line exactly: on a horizontal line at y 100, a click at
        // (40,103) starts at (40,100). The branch then leaves at a right angle.
        if (line->IsHorizontal()) {
            c.points = {{point.x, s.y}};
            c.nextHorizontal = false;
        } else {
            c.points = {{s.x, point.y}};
        }
        // Returns here because the common ending sets nextHorizontal to true, which would
        // overwrite the direction chosen for a horizontal line.
        m_connection = c;
        return true;
    } else {
        return false;
    }
    c.nextHorizontal = true;
    m_connection = c;
    return true;
}

// Adds the last points and the missing end. Each refusal comes before the points are touched, so
// the path can be continued. On success the points run from source to sink, which is why a path
// begun at the sink is reversed.
bool CFBDView::FinishConnection(CFBDObject& object, FBDPoint point) {
    FBDConnectionState& c = m_connection;
    const FBDPoint l = c.points.back();
    int kind = 0;
    int pin = 0;
    if (CFBDVar* var = AsVar(&object)) {
        // The open segment must be vertical, so that the final one enters the pin horizontally.
        // From (50,20) to a pin at (90,60) the points (50,60) and (90,60) are added. A variable
        // cannot be joined to itself.
        if (var == c.pStartObject || var->GetKind() != kFBDVarUnconnected || c.nextHorizontal ||
            !var->HitTest(point.x, point.y, kind, pin))
            return false;
        if (kind == 1) {
            if (c.startRole != 2) return false;
            c.points.push_back({l.x, var->GetPosition().y});
            c.points.push_back(var->GetPosition());
            c.sink = {var, 1, 1};
        } else {
            if (c.startRole != 1) return false;
            c.points.push_back({l.x, var->GetRightEnd().y});
            c.points.push_back(var->GetRightEnd());
            std::reverse(c.points.begin(), c.points.end());
            c.source = {var, 2, 1};
        }
        return true;
    }
    if (CFBDBlock* block = AsBlock(&object)) {
        if (c.nextHorizontal || !block->HitTest(point.x, point.y, kind, pin) || (kind != 1 && kind != 2) ||
            IsPinConnected(block, kind, pin))
            return false;
        // An input can only complete a path begun at a source, and an output only one begun at a
        // sink.
        if ((kind == 1 && c.startRole != 2) || (kind == 2 && c.startRole != 1)) return false;
        const FBDPoint p = block->GetPinPoint(kind, pin);
        c.points.push_back({l.x, p.y});
        c.points.push_back(p);
        if (kind == 1) {
            c.sink = {block, 1, pin};
        } else {
            std::reverse(c.points.begin(), c.points.end());
            c.source = {block, 2, pin};
        }
        return true;
    }
    if (CFBDLine* line = AsLine(&object)) {
        // A line can only serve as the source, so the path must have begun at a sink. The open
        // segment must run parallel to the line, so that the last one meets it at a right angle.
        if (c.startRole != 1 || c.nextHorizontal != line->IsHorizontal()) return false;
        const FBDPoint s = line->GetPosition();
        if (line->IsHorizontal()) {
            // From (80,40), a click at x 30 on a horizontal line at y 100 adds (30,40) and
            // (30,100). The line's own y is used, so the joint lies on it even if the click was
            // slightly off.
            c.points.push_back({point.x, l.y});
            c.points.push_back({point.x, s.y});
        } else {
            c.points.push_back({l.x, point.y});
            c.points.push_back({s.x, point.y});
        }
        std::reverse(c.points.begin(), c.points.end());
        c.source = {line, line->GetStartPin().farKind, line->GetStartPin().farNumber};
        return true;
    }
    return false;
}

// ---- Commands ----

std::vector<int> CFBDView::CommandIds() const {
    return {fbdcmd::kInsertNote, fbdcmd::kInsertBlock, fbdcmd::kInsertVariable, fbdcmd::kConnectMode,
            fbdcmd::kSelectAll,  fbdcmd::kDelete,      fbdcmd::kUndo,           fbdcmd::kRedo,
            fbdcmd::kToggleBreakpoint, fbdcmd::kProperties};
}

FBDCommandState CFBDView::GetCommandState() const {
    FBDCommandState s;
    // A view without a document reports the default state.
    if (!m_pDoc) return s;
    s.context = GetContextFlags();
    s.insertionPointShown = m_bInsertionShown;
    s.hasSelection = m_bHasSelection;
    s.connectMode = m_bConnectMode;
    s.undoCount = m_pDoc->GetUndo().GetUndoCount();
    s.redoCount = m_pDoc->GetUndo().GetRedoCount();
    s.breakpointTarget = CanToggleBreakpoint();
    s.propertiesTarget = CanShowProperties();
    return s;
}

void CFBDView::OnUpdateCommands() {
    // Connect mode cannot outlast the permission to edit; it is dropped when the commands are next
    // updated.
    if (!IsEditingAllowed()) m_bConnectMode = false;
}

void CFBDView::RunCommand(int id) {
    if (!m_pDoc) return;
    switch (id) {
        case fbdcmd::kInsertNote: OnInsertNote(); break;
        case fbdcmd::kInsertBlock: OnInsertBlock(); break;
        case fbdcmd::kInsertVariable: OnInsertVariable(); break;
        case fbdcmd::kConnectMode: OnConnectMode(); break;
        case fbdcmd::kSelectAll: OnSelectAll(); break;
        case fbdcmd::kDelete: OnDelete(); break;
        case fbdcmd::kUndo: OnUndo(); break;
        case fbdcmd::kRedo: OnRedo(); break;
        case fbdcmd::kToggleBreakpoint: ToggleBreakpoint(); break;
        case fbdcmd::kProperties: OnProperties(); break;
        default: break;
    }
}

void CFBDView::AfterInsert(int dx, int dy) {
    // The hiding must come before the advance, because it repaints the old place and finds it
    // through m_ptInsertion.
    Snapshot();
    HideInsertionPoint();
    m_host.RequestRedraw();
    AdvanceInsertionPoint(dx, dy);
}

bool CFBDView::RefuseIdsBeyondLimit(int lastId) {
    // Checked before anything is created or declared, so a refusal leaves diagram and declarations
    // as they were. The limit itself is still allowed.
    if (lastId <= kFBDMaxDebugId) return false;
    ShowError(kIdsExhausted);
    return true;
}

void CFBDView::OnInsertNote() {
    if (!IsCommandEnabled(fbdcmd::kInsertNote)) return;
    m_pDoc->GetComments().push_back(std::make_unique<CFBDNote>(m_ptInsertion.x, m_ptInsertion.y));
    AfterInsert(0, 40);
}

void CFBDView::OnInsertBlock() {
    if (!IsCommandEnabled(fbdcmd::kInsertBlock) || !m_pDialogs) return;
    CPouInterface chosen;
    if (!m_pDialogs->AddBlock(chosen)) return;
    // A dialog that was confirmed without a type name or a pin gives nothing to insert.
    if (chosen.m_strTypeName.empty() && chosen.m_inputs.empty() && chosen.m_outputs.empty()) return;
    const int n = static_cast<int>(chosen.m_inputs.size());
    const int m = static_cast<int>(chosen.m_outputs.size());
    const int first = NextFreeDebugId(m_pDoc->GetElements());
    // Room is needed for the pins as well: with 10 as the first free id, two inputs and one
    // output, 13 is tested against the limit.
    if (RefuseIdsBeyondLimit(first + n + m)) return;
    auto block = std::make_unique<CFBDBlock>(m_ptInsertion.x, m_ptInsertion.y);
    block->SetInterface(chosen);
    block->AssignDebugIds(first);
    block->Layout();
    // Asked before the move below, after which block is null. Only function blocks have an
    // instance that needs a declaration.
    const bool functionBlock = block->IsFunctionBlock();
    m_pDoc->GetElements().push_back(std::move(block));
    if (functionBlock)
        Declarations().Insert(m_pDoc->GetNodeType(), m_pDoc->GetPouId(), chosen.m_strInstanceName,
                              chosen.m_strTypeName, "", kDeclarationClass);
    // The next place lies below the taller side of the block: three inputs and one output move it
    // down by 3 * 24 + 30 = 102.
    AfterInsert(0, std::max(n, m) * 24 + 30);
}

// Counts up from the number of variables plus one until a name is used neither in the diagram nor
// in the local list. With two variables and VAR_3 already taken the result is VAR_4. The set is
// finite, so the loop ends.
std::string CFBDView::DefaultVariableName() {
    std::set<std::string> used;
    for (const auto& e : m_pDoc->GetElements())
        if (const CFBDVar* var = AsVar(e.get())) used.insert(var->GetName());
    std::vector<DeclaredVariable> locals;
    m_pDoc->ListLocalVariables(locals);
    for (const DeclaredVariable& v : locals) used.insert(v.name);
    for (int number = m_pDoc->CountVariables() + 1;; ++number) {
        const std::string name = "VAR_" + std::to_string(number);
        if (!used.contains(name)) return name;
    }
}

void CFBDView::OnInsertVariable() {
    if (!IsCommandEnabled(fbdcmd::kInsertVariable)) return;
    const int id = NextFreeDebugId(m_pDoc->GetElements());
    if (RefuseIdsBeyondLimit(id)) return;
    const std::string name = DefaultVariableName();
    auto var = std::make_unique<CFBDVar>(m_ptInsertion.x, m_ptInsertion.y);
    var->SetText(name, 0, 0);
    var->SetTypeName("BOOL");
    var->SetKind(kFBDVarUnconnected);
    var->SetDebugId(id);
    var->Layout();
    m_pDoc->GetElements().push_back(std::move(var));
    // The text in the diagram and the declaration must agree in name and type, since properties
    // and renaming find the declaration by that name.
    Declarations().Insert(m_pDoc->GetNodeType(), m_pDoc->GetPouId(), name, "BOOL", "", kDeclarationClass);
    AfterInsert(0, 24);
}

void CFBDView::OnConnectMode() {
    // Leaving the mode is possible even when editing is not allowed; entering it is not.
    if (m_bConnectMode) {
        m_bConnectMode = false;
        m_host.RequestRedraw();
        return;
    }
    if (!IsEditingAllowed()) return;
    // An open rename is completed and the selection cleared, because clicks in connect mode draw
    // paths and no longer select.
    EndRenameWithSnapshot();
    DeselectAll();
    m_bHasSelection = false;
    HideInsertionPoint();
    m_bConnectMode = true;
    m_host.RequestRedraw();
}

void CFBDView::OnSelectAll() {
    EndRename();
    bool any = false;
    for (auto* list : {&m_pDoc->GetComments(), &m_pDoc->GetElements()})
        for (const auto& o : *list) {
            o->Select(true);
            any = true;
        }
    m_bHasSelection = any;
    UpdateDragPermissions();
    m_host.RequestRedraw();
}

// Asks only if the deletion would take connections along: a selected line, or an element with a
// connected pin. Notes and unconnected elements go without a question.
bool CFBDView::ConfirmDelete() const {
    bool ask = false;
    for (const auto& e : m_pDoc->GetElements()) {
        if (!e->IsSelected()) continue;
        if (AsLine(e.get()) || HasConnectedPin(e.get())) ask = true;
    }
    if (!ask) return true;
    return Ask(kDeleteQuestion, kWarningTitle, MessageBoxIcon::Warning, MessageBoxButtons::YesNo) ==
           MessageBoxAnswer::Yes;
}

void CFBDView::OnDelete() {
    if (!m_bHasSelection || !IsEditingAllowed()) return;
    if (!ConfirmDelete()) return;
    // Must precede the removal, since m_pEdited may point at one of the objects about to be
    // destroyed.
    EndRename();
    bool removed = false;
    auto& notes = m_pDoc->GetComments();
    const size_t before = notes.size();
    std::erase_if(notes, [](const std::unique_ptr<CFBDObject>& n) { return n->IsSelected(); });
    removed = notes.size() != before;
    auto& elements = m_pDoc->GetElements();
    // The search starts anew after each removal, because RemoveFromDiagram may take several
    // objects out and make iterators stale. A result of zero or less means that the object is
    // still in the list, so it is erased here and the iterator is still good.
    for (;;) {
        auto it = std::find_if(elements.begin(), elements.end(), [](const auto& e) { return e->IsSelected(); });
        if (it == elements.end()) break;
        CFBDObject* object = it->get();
        if (object->RemoveFromDiagram(elements) <= 0) elements.erase(it);
        removed = true;
    }
    if (removed) {
        // Objects went: a connection drawn from one of them cannot go on.
        AbandonConnection();
        Snapshot();
        m_host.RequestRedraw();
    }
    m_bHasSelection = false;
}

void CFBDView::StepHistory(bool redo) {
    // A rename in progress is closed first, because the edited object is replaced when a snapshot
    // is loaded.
    EndRename();
    CSnapshotUndo& undo = m_pDoc->GetUndo();
    if (!IsEditingAllowed() || !(redo ? undo.CanRedo() : undo.CanUndo())) return;
    // The objects are loaded anew: a connection drawn from one cannot go on.
    AbandonConnection();
    if (redo)
        undo.Redo();
    else
        undo.Undo();
    // The flag describes objects that no longer exist, so it is worked out again from the loaded
    // ones.
    m_bHasSelection = CountSelected() > 0;
    m_host.RequestRedraw();
}

void CFBDView::OnUndo() { StepHistory(false); }

void CFBDView::OnRedo() { StepHistory(true); }

// ---- Breakpoints and the debug position ----

bool CFBDView::CanToggleBreakpoint() const {
    // With exactly one object selected, the first selected element found settles the answer. If it
    // is a note, the loop finds nothing and the answer is no.
    if (CountSelected() != 1) return false;
    auto& elements = m_pDoc->GetElements();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (!(*it)->IsSelected()) continue;
        if (const CFBDVar* var = AsVar(it->get())) return var->GetKind() == kFBDVarOutput;
        if (const CFBDBlock* block = AsBlock(it->get())) {
            if (!block->IsFunctionBlock()) return false;
            // A selected output pin rules a function block out, since breakpoints are set at input
            // pins.
            for (int j = 1; j <= block->GetOutputCount(); ++j)
                if (block->IsOutputPinSelected(j)) return false;
            return true;
        }
        return false;
    }
    return false;
}

// Repaints the square around the pin of this id. It serves both for showing and for removing a
// mark, as the next paint draws from the map.
void CFBDView::EraseMark(int debugId) {
    int kind = 0;
    int pin = 0;
    if (CFBDObject* object = FindByDebugID(debugId, kind, pin)) {
        const FBDPoint p = object->GetPinPoint(kind, pin);
        m_host.RequestRedrawRect({p.x - 16, p.y - 16, p.x + 16, p.y + 16});
    }
}

void CFBDView::ToggleBreakpoint() {
    if (!CanToggleBreakpoint()) return;
    CFBDObject* selected = nullptr;
    for (const auto& e : m_pDoc->GetElements())
        if (e->IsSelected()) selected = e.get();
    if (!selected) return;
    int debugId = -1;
    int pin = 0;
    if (CFBDVar* var = AsVar(selected)) {
        debugId = var->GetDebugId();
    } else if (CFBDBlock* block = AsBlock(selected)) {
        // Takes the first selected input pin. If only the block body is selected, debugId stays -1
        // and nothing happens.
        for (int j = 1; j <= block->GetInputCount() && debugId < 0; ++j)
            if (block->IsInputPinSelected(j)) {
                debugId = block->GetInputPin(j)->debugId;
                pin = j;
            }
    }
    if (debugId < 0) return;
    FBDBreakpointMap& map = m_pDoc->GetBreakpoints();
    const auto key = static_cast<uint32_t>(debugId);
    const int nodeType = m_pDoc->GetNodeType();
    const int pouId = m_pDoc->GetPouId();
    if (map.contains(key)) {
        // The map is changed only after the message was sent successfully, so the marks agree with
        // what was sent. A failure gives a beep and changes nothing.
        if (!SendBreakpoint(false, nodeType, pouId, debugId)) {
            m_host.Beep();
            return;
        }
        // Comes before the entry is erased, because the lookup takes object and pin from the map
        // first.
        EraseMark(debugId);
        map.erase(key);
        return;
    }
    // The limit applies to new entries only; an existing breakpoint can still be removed when the
    // map is full.
    if (static_cast<int>(map.size()) >= kFBDMaxBreakpoints) return;
    if (!SendBreakpoint(true, nodeType, pouId, debugId)) {
        m_host.Beep();
        return;
    }
    map[key] = FBDBreakpoint{debugId, selected, 0, 1, pin};
    m_pDoc->PrepareStore();
    EraseMark(debugId);
}

CFBDObject* CFBDView::FindByDebugID(int debugId, int& kind, int& pin) const {
    const FBDBreakpointMap& map = m_pDoc->GetBreakpoints();
    // The map is asked first, as it already holds object, kind and pin. An id without a
    // breakpoint, or an entry without an object, is searched for in the elements.
    if (auto it = map.find(static_cast<uint32_t>(debugId)); it != map.end() && it->second.pObject) {
        kind = it->second.kind;
        pin = it->second.pin;
        return it->second.pObject;
    }
    return plc::FindDebugID(m_pDoc->GetElements(), debugId, kind, pin);
}

bool CFBDView::ShowDebugPosition(int debugId) {
    int kind = 0;
    int pin = 0;
    CFBDObject* object = FindByDebugID(debugId, kind, pin);
    if (!object) return false;
    const FBDPoint p = object->GetPinPoint(kind, pin);
    const FBDPoint pos = object->GetPosition();
    const FBDPoint scroll = m_host.GetScrollPosition();
    const FBDSize client = m_host.GetClientSize();
    const FBDRect visible{scroll.x, scroll.y, scroll.x + client.cx, scroll.y + client.cy};
    // Scrolls only if the object's position is out of sight, and then puts it in the middle: with
    // a client area of 800 by 600, a position of (1000,900) scrolls to (600,600).
    if (!IsInside(visible, pos)) m_host.ScrollTo({pos.x - client.cx / 2, pos.y - client.cy / 2});
    // The old mark's area is repainted before m_ptDebug changes, or the old place would no longer
    // be known.
    if (m_bDebugMarkShown)
        m_host.RequestRedrawRect({m_ptDebug.x - 16, m_ptDebug.y - 6, m_ptDebug.x, m_ptDebug.y + 8});
    // A pin point of (0,0) is treated as no point, and the mark keeps its former place.
    if (!(p == FBDPoint{0, 0})) m_ptDebug = p;
    m_bDebugMarkShown = true;
    m_host.RequestRedrawRect({m_ptDebug.x - 16, m_ptDebug.y - 6, m_ptDebug.x + 16, m_ptDebug.y + 26});
    return true;
}

// ---- Renaming ----

bool CFBDView::IsVariableNameUsed(const std::string& name, const CFBDObject* edited) const {
    for (const auto& e : m_pDoc->GetElements())
        if (const CFBDVar* var = AsVar(e.get()); var && var != edited && var->GetName() == name) return true;
    return false;
}

bool CFBDView::BeginRename(FBDPoint point) {
    // Picks the text and the place of the label editor by type: over the middle of a note,
    // directly above a block or variable. False means that nothing was opened.
    CFBDObject* object = m_pEdited;
    if (!object) return false;
    const FBDRect b = object->GetBoundRect();
    const int centre = (b.left + b.right) / 2;
    constexpr int kEditorHeight = 20;
    std::string text;
    FBDRect editor;
    if (object->GetType() == kFBDTypeNote) {
        object->GetText(text, 0, 0);
        const int middle = (b.top + b.bottom) / 2;
        editor = {centre - 100, middle - kEditorHeight / 2, centre + 100, middle + kEditorHeight / 2};
    } else if (CFBDBlock* block = AsBlock(object)) {
        int kind = -1;
        int pin = 0;
        // Only the body of a function block, kind 0, can be renamed; a double click on one of its
        // pins is refused.
        if (!block->IsFunctionBlock() || !block->HitTest(point.x, point.y, kind, pin) || kind != 0) return false;
        text = block->GetInstanceName();
        editor = {centre - 75, b.top - kEditorHeight, centre + 75, b.top};
    } else if (CFBDVar* var = AsVar(object)) {
        text = var->GetName();
        editor = {centre - 50, b.top - kEditorHeight, centre + 50, b.top};
    } else {
        return false;
    }
    // The rectangle was worked out in logical points, but the editor is placed in the window, so
    // the scroll position is taken off.
    m_host.ShowLabelEditor(ToDevice(editor), text);
    return true;
}

bool CFBDView::EndRenameBlock(CFBDBlock& block, const std::string& text, bool& errorShown) {
    const std::string old = block.GetInstanceName();
    // Unchanged text returns before the check, so an existing name that would not pass it causes
    // no message when the editor is merely closed.
    if (text == old) return false;
    const std::string name = TrimSpaces(text);
    if (!IsValidIdentifier(name)) {
        ShowError("变量名: \"" + name + "\" 不是合法的实例名称!");
        errorShown = true;
        return false;
    }
    if (name == old) return false;
    block.SetText(name, 0, 0);
    Declarations().Modify(m_pDoc->GetNodeType(), m_pDoc->GetPouId(), old, name, block.GetTypeName(), "",
                          kDeclarationClass);
    return true;
}

bool CFBDView::EndRenameVariable(CFBDVar& var, const std::string& text, bool& errorShown) {
    const std::string old = var.GetName();
    if (text == old) return false;
    const std::string name = TrimSpaces(text);
    if (!IsValidIdentifier(name)) {
        ShowError("变量名: \"" + name + "\" 不是合法的变量名!");
        errorShown = true;
        return false;
    }
    if (name == old) return false;
    var.SetText(name, 0, 0);
    var.FitToName();
    std::vector<DeclaredVariable> locals;
    m_pDoc->ListLocalVariables(locals);
    const DeclaredVariable* declared = FindDeclared(locals, old);
    // A name without a local declaration, such as a global one, is changed in the diagram only.
    if (!declared) return true;
    const DeclaredVariable entry = *declared;
    const int nodeType = m_pDoc->GetNodeType();
    const int pouId = m_pDoc->GetPouId();
    // If A is renamed to B while another element still shows A, A stays declared and B is added
    // with A's type and initial value. If nothing else shows A, its declaration is removed when B
    // exists already, or else renamed.
    if (IsVariableNameUsed(old, &var)) {
        Declarations().Insert(nodeType, pouId, name, entry.type, entry.initialValue, kDeclarationClass);
    } else if (FindDeclared(locals, name)) {
        // The new name is declared already: one declaration per name.
        Declarations().Remove(nodeType, pouId, old, kDeclarationClass);
    } else {
        Declarations().Modify(nodeType, pouId, old, name, entry.type, entry.initialValue, kDeclarationClass);
    }
    return true;
}

// Takes the text over and closes the editor in each case, also after a refused name. It returns
// whether something changed and leaves the snapshot to the caller.
bool CFBDView::EndRename() {
    if (!m_bRenameActive || !m_pEdited) return false;
    bool changed = false;
    bool errorShown = false;
    if (m_host.IsLabelEditorVisible()) {
        const std::optional<std::string> text = m_host.GetLabelEditorText();
        // No value means that the text cannot be stored, which is different from an empty text.
        if (!text) {
            ShowError(kUnsavableText);
            errorShown = true;
        } else if (m_pEdited->GetType() == kFBDTypeNote) {
            std::string old;
            m_pEdited->GetText(old, 0, 0);
            if (*text != old) {
                m_pEdited->SetText(*text, 0, 0);
                changed = true;
            }
        } else if (CFBDBlock* block = AsBlock(m_pEdited)) {
            changed = EndRenameBlock(*block, *text, errorShown);
        } else if (CFBDVar* var = AsVar(m_pEdited)) {
            changed = EndRenameVariable(*var, *text, errorShown);
        }
    }
    m_host.HideLabelEditor();
    m_pEdited = nullptr;
    m_bRenameActive = false;
    // The message box interrupted the press that closed the editor, so that press must not go on
    // as a drag or band.
    if (errorShown) m_bButtonDown = false;
    if (changed) m_host.RequestRedraw();
    return changed;
}

void CFBDView::EndRenameForOnline() { EndRename(); }

void CFBDView::OnEditEnter() {
    if (EndRename()) {
        Snapshot();
        m_host.RequestRedraw();
    }
}

void CFBDView::OnEditEscape() {
    // Drops the typed text without reading it, so neither a check nor a snapshot follows.
    m_host.HideLabelEditor();
    m_pEdited = nullptr;
    m_bRenameActive = false;
}

// ---- Properties ----

bool CFBDView::CanShowProperties() const {
    // Properties exist for a variable, or for a block with a selected pin. A block selected by its
    // body has none.
    if (CountSelected() != 1) return false;
    for (const auto& e : m_pDoc->GetElements()) {
        if (!e->IsSelected()) continue;
        if (AsVar(e.get())) return true;
        if (const CFBDBlock* block = AsBlock(e.get())) {
            for (int i = 1; i <= block->GetInputCount(); ++i)
                if (block->IsInputPinSelected(i)) return true;
            for (int i = 1; i <= block->GetOutputCount(); ++i)
                if (block->IsOutputPinSelected(i)) return true;
        }
        return false;
    }
    return false;
}

void CFBDView::OnProperties() {
    if (CountSelected() != 1 || !m_pDialogs) return;
    CFBDObject* selected = nullptr;
    for (const auto& e : m_pDoc->GetElements())
        if (e->IsSelected()) {
            selected = e.get();
            break;
        }
    if (CFBDVar* var = AsVar(selected)) {
        OnVariableProperties(*var);
    } else if (CFBDBlock* block = AsBlock(selected)) {
        int kind = 0;
        int pin = 0;
        // The test on kind stops both loops at the first selected pin, with inputs before outputs.
        for (int i = 1; i <= block->GetInputCount() && !kind; ++i)
            if (block->IsInputPinSelected(i)) kind = 1, pin = i;
        for (int i = 1; i <= block->GetOutputCount() && !kind; ++i)
            if (block->IsOutputPinSelected(i)) kind = 2, pin = i;
        if (!kind) return;
        std::string name;
        block->GetText(name, kind, pin);
        m_pDialogs->ShowPinProperties(name, block->GetDataType(kind, pin));
    }
}

void CFBDView::OnVariableProperties(CFBDVar& var) {
    std::vector<DeclaredVariable> locals;
    std::vector<DeclaredVariable> globals;
    m_pDoc->ListLocalVariables(locals);
    m_pDoc->ListGlobalVariables(globals);
    const std::string old = var.GetName();
    FBDVarProperties props;
    props.name = old;
    props.local = false;
    // A local declaration hides a global one of the same name. If neither exists, the dialog opens
    // on the global scope with an empty type.
    if (const DeclaredVariable* v = FindDeclared(locals, old)) {
        props.local = true;
        props.type = v->type;
        props.initialValue = v->initialValue;
    } else if (const DeclaredVariable* g = FindDeclared(globals, old)) {
        props.type = g->type;
        props.initialValue = g->initialValue;
    }
    if (props.type == "BOOL") {
        const std::string& init = props.initialValue;
        // The dialog offers only TRUE and FALSE, so the stored text is brought to one of them:
        // empty, 0 and false become FALSE, and 1 becomes TRUE.
        const bool off = init.empty() || init == "0" || init == "FALSE" || init == "false";
        props.initialValue = off ? "FALSE" : "TRUE";
    }
    // Copied after that adjustment, so the new spelling alone does not count as a change.
    const FBDVarProperties before = props;
    // The dialog borrows these lists; they live until this method returns, which covers the call.
    props.localList = &locals;
    props.globalList = &globals;
    if (!m_pDialogs->EditVariableProperties(props)) return;
    const std::string name = TrimSpaces(props.name);
    const std::string type = TrimSpaces(props.type);
    const bool changed = name != before.name || type != before.type || props.initialValue != before.initialValue ||
                         props.local != before.local;
    var.SetText(name, 0, 0);
    var.FitToName();
    var.SetTypeName(type);
    const int nodeType = m_pDoc->GetNodeType();
    const int pouId = m_pDoc->GetPouId();
    // The old declaration goes unless another element shares it, even if the name stayed the same;
    // the branches below then declare the variable with its new values.
    if (!IsVariableNameUsed(old, &var)) Declarations().Remove(nodeType, pouId, old, kDeclarationClass);
    if (props.local) {
        Declarations().Insert(nodeType, pouId, name, type, props.initialValue, kDeclarationClass);
    } else {
        // A variable that becomes global must not keep a local declaration, which would be found
        // first the next time.
        Declarations().Remove(nodeType, pouId, name, kDeclarationClass);
        // A global may already exist under this name; it is then updated in place rather than
        // declared twice.
        if (FindDeclared(globals, name))
            Declarations().Modify(nodeType, pouId, name, name, type, props.initialValue, kGlobalClass);
        else
            Declarations().Insert(nodeType, pouId, name, type, props.initialValue, kGlobalClass);
    }
    m_host.RequestRedrawRect(var.GetBoundRect());
    // Confirming the dialog without a difference adds no undo step.
    if (changed) Snapshot();
}

}  // namespace plc
