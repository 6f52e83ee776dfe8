#include "workbench/ui/ChildFrame.h"

#include <QCloseEvent>
#include <QEvent>
#include <QTimer>

#include "editors/text/PouDoc.h"
#include "workbench/commands/CommandIds.h"
#include "workbench/ui/MainFrame.h"

namespace plc {

CChildFrame::CChildFrame(CMainFrame& frame, EditorViewKind kind, QWidget* view) : m_frame(frame), m_kind(kind) {
    setWidget(view);
    setAttribute(Qt::WA_DeleteOnClose);
    CommandHandler save;
    save.enabled = [this] { return m_pDocument != nullptr; };
    save.run = [this] {
        if (m_pDocument) m_pDocument->DoFileSave();
    };
    m_documentCommands.SetHandler(cmd::kSaveDocument, std::move(save));
}

CChildFrame::~CChildFrame() {
    CPouDoc* document = m_pDocument;
    if (document) document->RemoveView(&m_watch);
    // The view goes first, so that the frame sees what views the document keeps.
    if (QWidget* view = widget()) {
        setWidget(nullptr);
        delete view;
    }
    m_frame.ChildGone(this, document);
}

void CChildFrame::SetDocument(CPouDoc* document) {
    if (m_pDocument) m_pDocument->RemoveView(&m_watch);
    m_pDocument = document;
    if (m_pDocument) m_pDocument->AddView(&m_watch);
}

void CChildFrame::DocumentWatch::OnDocumentClosing() {
    // The document goes: the window follows it, without asking. Until the
    // close comes round its view must not be asked about, shown, laid out or
    // painted over a document that is gone: it is hidden and leaves the
    // command routing at once.
    m_child.m_pDocument = nullptr;
    m_child.hide();
    m_child.m_frame.ChildGone(&m_child, nullptr);
    QMetaObject::invokeMethod(&m_child, &QWidget::close, Qt::QueuedConnection);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    if (!m_frame.CanCloseEditorWindow(*this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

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
