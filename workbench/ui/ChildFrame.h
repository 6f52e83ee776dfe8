#pragma once
// An editor window inside the main frame: always maximised, and while it is
// active the FBD or ladder toolbar shows when its view is an FBD or ladder
// view.

#include <QMdiSubWindow>

#include "workbench/commands/CommandRouter.h"
#include "workspace/Document.h"

namespace plc {

enum class EditorViewKind { kText, kFbd, kLadder };

class CMainFrame;
class CPouDoc;

class CChildFrame : public QMdiSubWindow {
public:
    CChildFrame(CMainFrame& frame, EditorViewKind kind, QWidget* view);
    ~CChildFrame() override;

    EditorViewKind ViewKind() const { return m_kind; }

    // The routing targets of this editor: its view's and its document's
    // (set by the editor, not owned) and the child frame's own. While the
    // child is active, commands go to them before the main frame. Until an
    // editor sets its own, the document's target saves the document shown.
    void SetViewTarget(CCommandTarget* target) { m_pViewTarget = target; }
    void SetDocumentTarget(CCommandTarget* target) { m_pDocumentTarget = target; }
    CCommandTarget* ViewTarget() const { return m_pViewTarget; }
    CCommandTarget* DocumentTarget() const { return m_pDocumentTarget; }
    CCommandTarget& FrameTarget() { return m_frameTarget; }
    // The routing target built from the view's own commands (IEditorCommands);
    // owned here so it lives as long as the view.
    CCommandTarget& ViewCommands() { return m_viewCommands; }
    // The document shown (not owned); null for a window made by AddChild
    // alone, or once the document has closed (the window then closes too).
    CPouDoc* Document() const { return m_pDocument; }
    void SetDocument(CPouDoc* document);

    // The frame calls these when the child becomes or stops being active.
    void OnActivate(bool active);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Hears of the document's close for the window.
    class DocumentWatch : public IDocumentView {
    public:
        explicit DocumentWatch(CChildFrame& child) : m_child(child) {}
        void OnDocumentClosing() override;

    private:
        CChildFrame& m_child;
    };

    CMainFrame& m_frame;
    EditorViewKind m_kind;
    CCommandTarget* m_pViewTarget = nullptr;
    CCommandTarget m_documentCommands;
    CCommandTarget* m_pDocumentTarget = &m_documentCommands;
    CCommandTarget m_frameTarget;
    CCommandTarget m_viewCommands;
    CPouDoc* m_pDocument = nullptr;
    DocumentWatch m_watch{*this};
};

}  // namespace plc
