#include "workbench/ui/ChildFrame.h"

#include <QEvent>
#include <QTimer>

#include "workbench/commands/CommandIds.h"
#include "workbench/ui/MainFrame.h"

namespace plc {

CChildFrame::CChildFrame(CMainFrame& frame, EditorViewKind kind, QWidget* view) : m_frame(frame), m_kind(kind) {
    setWidget(view);
    setAttribute(Qt::WA_DeleteOnClose);
}

CChildFrame::~CChildFrame() { m_frame.ChildGone(this); }

void CChildFrame::OnActivate(bool active) {
    if (m_kind == EditorViewKind::kFbd) m_frame.ShowEditorToolbar(cmd::kFbdToolbar, active);
    if (m_kind == EditorViewKind::kLadder) m_frame.ShowEditorToolbar(cmd::kLadderToolbar, active);
}

void CChildFrame::showEvent(QShowEvent* event) {
    QMdiSubWindow::showEvent(event);
    if (!isMaximized()) showMaximized();
}

void CChildFrame::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    // Whatever show state is asked for, the window stays maximised.
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMaximized() && !isMinimized())
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !isMaximized()) showMaximized();
        });
}

}  // namespace plc
