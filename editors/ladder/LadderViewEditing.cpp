// The editing side of the ladder view: selection by cell, the commands, the
// double-click flows through the dialogs, breakpoints by rung and the print
// mapping.

#include <algorithm>
#include <cstdint>

#include "editors/ladder/Block.h"
#include "editors/ladder/Coil.h"
#include "editors/ladder/Comment.h"
#include "editors/ladder/CommentPresenter.h"
#include "editors/ladder/ContactCoilPresenter.h"
#include "editors/ladder/Contact.h"
#include "editors/ladder/FBCallPresenter.h"
#include "editors/ladder/LadderDialogs.h"
#include "editors/ladder/LadderEditorDoc.h"
#include "editors/ladder/LadderEditorView.h"
#include "editors/ladder/LadderServices.h"
#include "editors/text/EditorServices.h"

namespace plc {

using namespace ladder_cmd;

// Widens the drawing's width until it has at least the page's proportions, then scales the
// viewport by that width alone, so a tall drawing fits as well. With a 1000 by 800 drawing, both
// above the minimums, on a 2000 by 1000 page, 2000 * 800 exceeds 1000 * 1000, so cx becomes 1600
// and the scale 0.4; at 600 ppi the viewport is about 1600 by 1200. The minimums keep an empty
// document from dividing by zero.
LadderPrintMapping LadderPrintExtents(PaintSize total, int horzRes, int vertRes, int ppiX, int ppiY) {
    int64_t cx = std::max(total.cx, 2 * CLadderEditorView::kCellWidth);
    const int64_t cy = std::max(total.cy, CLadderEditorView::kCellHeight);
    // The products are formed in 64 bits because resolution times extent can pass the range of
    // int. A page without a positive resolution skips the widening, which also avoids dividing by
    // zero.
    if (horzRes > 0 && vertRes > 0 && int64_t{horzRes} * cy > cx * int64_t{vertRes}) cx = cy * horzRes / vertRes;
    const double scale = 640.0 / static_cast<double>(cx);
    LadderPrintMapping m;
    m.viewport = {static_cast<int>(ppiX * scale * 6.666666666666666), static_cast<int>(ppiY * scale * 5.0)};
    return m;
}

// Without a service context the answer is no, so nothing can be edited before the services are
// set.
bool CLadderEditorView::IsEditingAllowed() {
    const IEditorServiceContext* context = GetEditorServiceContext();
    return context && context->GetRunState() == 0 && context->GetDebugState() == 0 && context->GetMonitoring() == 0 &&
           !context->IsCompiling();
}

// A gate that has been set replaces the service check completely; the two are not combined.
bool CLadderEditorView::IsEditAllowed() const { return m_gate ? m_gate() : IsEditingAllowed(); }

// The grid holds node pointers for hit testing, and an update may follow the removal of nodes. It
// is emptied at once, and the stale flag makes the next click lay out again before it looks up a
// cell.
void CLadderEditorView::OnDocumentUpdate() {
    m_doc.GetGrid().Clear();
    m_bLayoutStale = true;
    Invalidate(false);
}

LadderSelection CLadderEditorView::SelectionKind() const {
    const CLadderNode* s = m_doc.GetSelected();
    if (!s) return LadderSelection::None;
    switch (s->GetType()) {
    case CLadderNode::TypeContact:
        return LadderSelection::Contact;
    case CLadderNode::TypeCoil:
        return LadderSelection::Coil;
    case CLadderNode::TypeBlock:
        return LadderSelection::Block;
    case CLadderNode::TypeComment:
        return LadderSelection::Comment;
    default:
        return LadderSelection::None;
    }
}

// Collects what the enabling of commands depends on in one value. Without a context the state
// reads as offline with run state 0, so the gate has to be looked at as well.
LadderCommandState CLadderEditorView::CommandState() const {
    const IEditorServiceContext* context = GetEditorServiceContext();
    LadderCommandState s;
    s.gate = IsEditAllowed();
    s.selection = SelectionKind();
    s.online = context && context->GetOnline() != 0;
    s.runState = context ? context->GetRunState() : 0;
    s.undoCount = m_doc.GetUndo().GetUndoCount();
    s.redoCount = m_doc.GetUndo().GetRedoCount();
    s.grid = m_bGrid;
    return s;
}

void CLadderEditorView::RunCommand(int id) {
    // The enabled check stands here because several handlers, such as the grid toggle and undo,
    // make none of their own. A direct call to a handler bypasses it.
    if (!IsCommandEnabled(id)) return;
    switch (id) {
    case kShowGrid:
        return OnToggleGrid();
    case kRightContact:
    case kLeftContact:
    case kParallelContact:
        return OnAddContact(id);
    case kInsertBlock:
        return OnInsertBlock();
    case kInsertRung:
        return OnInsertRung();
    case kInsertComment:
        return OnInsertComment();
    case kDeleteElement:
        return OnDeleteElement();
    case kDeleteRung:
        return OnDeleteRung();
    case kProperties:
        return OnProperties();
    case kUndo:
        return OnUndo();
    case kRedo:
        return OnRedo();
    case kToggleBreakpoint:
        return OnToggleBreakpoint();
    case kPrintPreview:
        return OnFilePrintPreview();
    case kPrint:
        return OnFilePrint();
    default:
        return;
    }
}

// Walks down the rungs adding up their heights in cells, starting at row 1 because row 0 belongs
// to no rung. With heights 1 and 2, rung 0 lies between 1 and 2 cell heights and rung 1 between 2
// and 4. Both comparisons are strict, so a point exactly on a border hits neither rung.
int CLadderEditorView::GetRungIndexAt(PaintPoint logical) const {
    const auto& rungs = m_doc.GetRungs();
    int64_t top = 1;
    for (size_t i = 0; i < rungs.size(); ++i) {
        const int64_t bottom = top + rungs[i]->CalcSize().cy;
        // A comment gives no index but still moves top on, since it takes up rows like a rung.
        if (rungs[i]->GetType() != CLadderNode::TypeComment && kCellHeight * top < logical.y &&
            logical.y < kCellHeight * bottom)
            return static_cast<int>(i);
        top = bottom;
    }
    return -1;
}

// Finds the list entry whose tree contains the node, by following both child links with an
// explicit stack instead of recursion. Unlike GetRungIndexAt it also finds comments, and it does
// not depend on where the user clicked. Null or a node outside the document gives -1.
int CLadderEditorView::RungIndexOf(const CLadderNode* node) const {
    if (!node) return -1;
    const auto& rungs = m_doc.GetRungs();
    for (size_t i = 0; i < rungs.size(); ++i) {
        std::vector<const CLadderNode*> pending{rungs[i].get()};
        while (!pending.empty()) {
            const CLadderNode* n = pending.back();
            pending.pop_back();
            if (n == node) return static_cast<int>(i);
            if (n->m_pA) pending.push_back(n->m_pA.get());
            if (n->m_pB) pending.push_back(n->m_pB.get());
        }
    }
    return -1;
}

void CLadderEditorView::SelectAt(PaintPoint logical) {
    if (m_doc.IsSelectionShown()) m_doc.SetSelectionShown(false);
    CLadderNode* hit = nullptr;
    // Negative coordinates are ruled out first because integer division rounds toward zero: a
    // point slightly left of the origin would otherwise count as column 0.
    if (logical.x >= 0 && logical.y >= 0) hit = m_doc.GetGrid().Get(logical.x / kCellWidth, logical.y / kCellHeight);
    if (hit)
        m_doc.Select(hit);
    else
        m_doc.ClearSelection();
    Invalidate(false);
}

void CLadderEditorView::OnLButtonDown(PaintPoint logical) {
    // The layout fills the grid that SelectAt reads, so a stale one is renewed before the hit
    // test.
    if (m_bLayoutStale) EnsureLaidOut();
    // Kept for OnInsertRung, which places a new rung after this one. It is -1 for a click on a
    // comment or outside the rungs.
    m_nClickedRung = GetRungIndexAt(logical);
    SelectAt(logical);
}

void CLadderEditorView::OnRButtonDown(PaintPoint logical) {
    // The click is handled first so that the menu's disabled entries match the element now under
    // the pointer, not the earlier selection.
    OnLButtonDown(logical);
    if (IsEditAllowed()) TrackContextMenu(logical, LadderContextMenuDisabled(SelectionKind()));
}

void CLadderEditorView::OnKeyDown(int key) {
    if (key != kDeleteKey || !m_doc.GetSelected() || !IsEditAllowed()) return;
    // A coil is removed together with its whole rung; other elements go through OnDeleteElement.
    if (m_doc.GetSelected()->GetType() == CLadderNode::TypeCoil)
        OnDeleteRung();
    else
        OnDeleteElement();
}

void CLadderEditorView::OnToggleGrid() {
    m_bGrid = !m_bGrid;
    Invalidate(false);
}

// Closes an edit, and is called after the document has changed. Temporaries are registered before
// the snapshot so that it includes them. The newest snapshot thereby matches the last committed
// state, which FinishAddition relies on to take back an addition.
void CLadderEditorView::Commit(bool registerTemps) {
    if (registerTemps) m_doc.RegisterTempVars();
    m_doc.TakeSnapshot();
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews();
}

// Expects the new element to be in the document and selected already, but not yet committed.
void CLadderEditorView::FinishAddition() {
    if (CheckLimits()) return Commit(true);
    // Back to the state before the addition, which the head snapshot holds;
    // the undo lists stay as they were.
    if (const CSnapshotUndo::Snapshot* head = m_doc.GetUndo().GetCurrent()) {
        // The restore is given a copy, so the head entry in the undo list is not the object handed
        // over.
        CSnapshotUndo::Snapshot copy = *head;
        m_doc.GetUndo().RestoreSnapshot(copy);
    } else {
        // With no snapshot to return to, the new element is removed through the selection, which
        // is why callers select it first.
        m_doc.DeleteSelected();
    }
    m_doc.ClearSelection();
    m_doc.UpdateAllViews();
    LadderMessage(kLadderLimitText, LadderIcon::None, kLadderLimitTitle);
}

void CLadderEditorView::OnAddContact(int id) {
    auto contact = std::make_unique<CContact>();
    contact->SetName(m_doc.NextContactName());
    contact->SetRelation(id == kParallelContact ? CLadderNode::Parallel : CLadderNode::Series);
    // The raw pointer is taken before ownership moves to the document, because the unique_ptr is
    // empty after the move.
    CLadderNode* added = contact.get();
    bool ok = id == kRightContact  ? m_doc.AddRight(std::move(contact))
              : id == kLeftContact ? m_doc.AddLeft(std::move(contact))
                                   : m_doc.AddParallel(std::move(contact));
    // A refused contact ends here, with no snapshot taken and the modified flag left alone.
    if (!ok) return;
    m_doc.Select(added);
    FinishAddition();
}

void CLadderEditorView::OnInsertBlock() {
    if (!m_pDialogs) return;
    std::optional<CPouInterface> chosen;
    // An unsuitable choice shows a message and opens the chooser again; only cancelling or a
    // usable function block ends the loop.
    for (;;) {
        chosen = m_pDialogs->ChooseBlock();
        if (!chosen) return;
        if (!chosen->m_bIsFunctionBlock) {
            LadderMessage("不能插入功能！", LadderIcon::None, "错误...");
            continue;
        }
        // Without an input the rung's logic has nothing to drive, without an
        // output the coil nothing to take.
        if (chosen->m_inputs.empty() || chosen->m_outputs.empty()) {
            LadderMessage("该功能块没有输入或输出端口，不能插入！", LadderIcon::None, "错误...");
            continue;
        }
        break;
    }
    auto block = std::make_unique<CBlock>();
    block->SetRelation(CLadderNode::Series);
    // Only name and type are copied from the interface, so each port of the new block starts
    // unwired.
    for (const CPouPort& p : chosen->m_inputs) block->m_define.m_inputs.push_back(MakePort(p.m_strName, p.m_strType));
    for (const CPouPort& p : chosen->m_outputs) block->m_define.m_outputs.push_back(MakePort(p.m_strName, p.m_strType));
    block->m_define.m_strInstanceName = chosen->m_strInstanceName;
    block->m_define.m_strTypeName = chosen->m_strTypeName;
    CLadderNode* added = block.get();
    if (!m_doc.InsertBeforeCoil(std::move(block))) return;
    m_doc.Select(added);
    FinishAddition();
}

void CLadderEditorView::OnInsertRung() {
    // The limits are tested before anything is added, so a refusal leaves nothing to take back, in
    // contrast to FinishAddition.
    if (!CheckLimits()) {
        LadderMessage(kLadderLimitText, LadderIcon::None, kLadderLimitTitle);
        return;
    }
    auto coil = std::make_unique<CCoil>();
    coil->SetRelation(CLadderNode::Series);
    coil->SetName(m_doc.NextCoilName());
    CLadderNode* added = coil.get();
    auto& rungs = m_doc.GetRungs();
    const CLadderNode* s = m_doc.GetSelected();
    // With four rungs and rung 1 clicked, 2 is below 4 and the new rung goes in at index 2. With
    // rung 3 clicked, 4 is not below 4 and it is appended. The size test also keeps an outdated
    // clicked index from inserting past the end.
    if (s && s->GetType() != CLadderNode::TypeComment && m_nClickedRung != -1 &&
        static_cast<size_t>(m_nClickedRung) + 1 < rungs.size())
        rungs.insert(rungs.begin() + m_nClickedRung + 1, std::move(coil));
    else
        rungs.push_back(std::move(coil));
    m_doc.Select(added);
    Commit(false);
}

void CLadderEditorView::OnInsertComment() {
    CLadderNode* s = m_doc.GetSelected();
    if (!s || !m_pDialogs) return;
    CCommentPresenter dialog;
    if (!m_pDialogs->RunCommentDlg(dialog)) return;
    auto comment = std::make_unique<CComment>();
    comment->m_strText = dialog.m_strText;
    comment->m_font = dialog.m_font;
    comment->m_crText = dialog.m_crText;
    auto& rungs = m_doc.GetRungs();
    // The comment takes the index of the selected element's rung and so appears directly above it.
    // An element that is not found counts as 0, which puts the comment at the top.
    const int rung = std::max(RungIndexOf(s), 0);
    rungs.insert(rungs.begin() + rung, std::move(comment));
    Commit(false);
}

void CLadderEditorView::OnDeleteElement() {
    CLadderNode* s = m_doc.GetSelected();
    if (!s) return;
    // A comment is an entry of the rung list by itself, so it is removed as a rung.
    if (s->GetType() == CLadderNode::TypeComment) return OnDeleteRung();
    m_doc.DeleteSelected();
    m_doc.ClearSelection();
    Commit(true);
}

void CLadderEditorView::OnDeleteRung() {
    // The index has to be found before the selection is cleared, and the selection cleared before
    // the erase, or it would point to a destroyed node.
    const int rung = RungIndexOf(m_doc.GetSelected());
    if (rung < 0) return;
    auto& rungs = m_doc.GetRungs();
    m_doc.ClearSelection();
    rungs.erase(rungs.begin() + rung);
    // The entry above becomes selected, so deleting rung 2 selects rung 1. After deleting rung 0
    // nothing is selected.
    if (rung >= 1) m_doc.Select(rungs[static_cast<size_t>(rung - 1)].get());
    Commit(true);
}

void CLadderEditorView::OnUndo() {
    m_doc.GetUndo().Undo();
    // The selection belongs to the state just left and is not carried into the restored one.
    m_doc.ClearSelection();
    m_doc.UpdateAllViews();
}

void CLadderEditorView::OnRedo() {
    m_doc.GetUndo().Redo();
    m_doc.ClearSelection();
    m_doc.UpdateAllViews();
}

void CLadderEditorView::OnLButtonDblClk() {
    if (!IsEditAllowed()) return Invalidate(true);
    CLadderNode* s = m_doc.GetSelected();
    if (!s || !m_pDialogs) return m_doc.UpdateAllViews();
    // These lists are filled anew for each double-click and serve the dialogs as working copies;
    // what is added to them below does not reach the document by itself.
    std::vector<CVarDef> locals;
    std::vector<CVarDef> globals;
    m_doc.GetLocalVars(locals);
    m_doc.GetGlobalVars(globals);
    switch (s->GetType()) {
    case CLadderNode::TypeContact:
    case CLadderNode::TypeCoil:
        EditContactOrCoil(*s, locals, globals);
        break;
    case CLadderNode::TypeBlock:
        EditBlock(*s, locals, globals);
        break;
    case CLadderNode::TypeComment:
        EditComment(*s);
        break;
    default:
        break;
    }
    m_doc.UpdateAllViews();
}

void CLadderEditorView::EditContactOrCoil(CLadderNode& node, std::vector<CVarDef>& locals,
                                          std::vector<CVarDef>& globals) {
    const bool coil = node.GetType() == CLadderNode::TypeCoil;
    const std::string name = node.GetName();
    // Offers the element's own name in the dialog's list even when it has no declaration yet.
    locals.push_back(MakePort(name, "BOOL"));
    CContactCoilPresenter dialog;
    dialog.m_pLocals = &locals;
    dialog.m_pGlobals = &globals;
    dialog.m_nMode = coil ? CContactCoilPresenter::kCoil : CContactCoilPresenter::kContact;
    dialog.m_strName = name;
    dialog.m_nKind = coil ? static_cast<CCoil&>(node).GetKind() : static_cast<CContact&>(node).GetKind();
    // A name found among the globals opens as global; any other, including an undeclared one,
    // opens as local.
    dialog.m_nScope = FindVarByName(globals, name) ? CContactCoilPresenter::kGlobal : CContactCoilPresenter::kLocal;
    // The node is changed only after the dialog is accepted, so cancelling leaves no trace in it.
    if (!m_pDialogs->RunContactCoilDlg(dialog)) return;
    if (coil) {
        static_cast<CCoil&>(node).SetKind(dialog.m_nKind);
        static_cast<CCoil&>(node).SetName(dialog.m_strName);
    } else {
        static_cast<CContact&>(node).SetKind(dialog.m_nKind);
        static_cast<CContact&>(node).SetName(dialog.m_strName);
    }
    InsertVariableDeclaration(m_doc.GetNodeType(), m_doc.GetPouId(), dialog.m_strName, "BOOL", dialog.m_strInitValue,
                              dialog.m_nScope == CContactCoilPresenter::kGlobal ? vcGlobal : vcLocal);
    Commit(true);
}

void CLadderEditorView::EditBlock(CLadderNode& node, std::vector<CVarDef>& locals, std::vector<CVarDef>& globals) {
    auto& block = static_cast<CBlock&>(node);
    CFBCallPresenter dialog;
    dialog.m_strTypeName = block.m_define.m_strTypeName;
    dialog.m_strInstanceName = block.m_define.m_strInstanceName;
    dialog.m_pLocals = &locals;
    dialog.m_pGlobals = &globals;
    // The dialog works on a copy of the definition, which replaces the block's own only on
    // acceptance.
    dialog.m_define = block.m_define;
    if (!m_pDialogs->RunFBCallDlg(dialog)) return;
    block.m_define = dialog.m_define;
    const int nodeType = m_doc.GetNodeType();
    const int pouId = m_doc.GetPouId();
    // The instance is declared as a local variable with the block's type as its data type and no
    // initial value.
    InsertVariableDeclaration(nodeType, pouId, block.m_define.m_strInstanceName, block.m_define.m_strTypeName, "",
                              vcLocal);
    // Variables created while wiring the ports are declared in the scope they were created for.
    for (const CVarDef& v : dialog.m_newLocals)
        InsertVariableDeclaration(nodeType, pouId, v.m_strName, v.m_strType, v.m_strInitValue, vcLocal);
    for (const CVarDef& v : dialog.m_newGlobals)
        InsertVariableDeclaration(nodeType, pouId, v.m_strName, v.m_strType, v.m_strInitValue, vcGlobal);
    Commit(true);
}

void CLadderEditorView::EditComment(CLadderNode& node) {
    auto& comment = static_cast<CComment&>(node);
    CCommentPresenter dialog;
    dialog.m_strText = comment.m_strText;
    dialog.m_font = comment.m_font;
    dialog.m_crText = comment.m_crText;
    if (!m_pDialogs->RunCommentDlg(dialog)) return;
    comment.m_strText = dialog.m_strText;
    comment.m_font = dialog.m_font;
    comment.m_crText = dialog.m_crText;
    // Only text and appearance have changed, so the temporaries are not registered again.
    Commit(false);
}

void CLadderEditorView::OnToggleBreakpoint() {
    const CLadderNode* s = m_doc.GetSelected();
    const IEditorServiceContext* context = GetEditorServiceContext();
    // Breakpoints can be changed only while online with run state 0, the reverse of the editing
    // commands in that they need a connection.
    if (!s || !context || !context->GetOnline() || context->GetRunState() != 0) return;
    if (s->GetType() == CLadderNode::TypeComment) return;
    // The selected element's own rung.
    const int rung = RungIndexOf(s);
    if (rung < 0) return;
    // The mark is toggled first, and a result of 0 is sent on as setting the breakpoint, any other
    // as removing it. No snapshot is taken, so this adds no undo step here.
    const bool set = m_doc.ToggleBreakpoint(rung) == 0;
    if (!SendBreakpoint(set, m_doc.GetNodeType(), m_doc.GetPouId(), rung)) {
        // Not delivered: the mark goes back to what the runtime has.
        m_doc.ToggleBreakpoint(rung);
        MessageBeep();
    }
    Invalidate(true);
}

}  // namespace plc
