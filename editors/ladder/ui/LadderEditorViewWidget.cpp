/*
 * Hosts the toolkit-free ladder view inside a Qt scroll area. Events go inward: mouse positions
 * are shifted by the scroll offset and passed to the view, and painting and printing both run its
 * OnDraw through a painter adapter. Requests come back outward through Core, which overrides the
 * view's virtual methods and forwards them to the widget for repainting, menus, printing and
 * window activation. The window can outlive its document, so painting, layout and input handlers
 * check HasDocument first.
 */
#include "editors/ladder/ui/LadderEditorViewWidget.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>

#include "editors/ladder/LadderEditorDoc.h"
#include "editors/ladder/ui/QtLadderDialogs.h"
#include "qtsupport/QtGbk.h"
#include "qtsupport/QtPainter.h"
#include "qtsupport/SharedPrinter.h"

// The macro declares a function that lives at global scope, so it must be expanded outside
// namespace plc.
static void InitLadderIcons() { Q_INIT_RESOURCE(LadderIcons); }

namespace plc {

// The toolkit-free view, its requests carried out by the widget.
class CLadderEditorViewWidget::Core : public CLadderEditorView {
public:
    Core(CLadderEditorDoc& doc, CLadderEditorViewWidget& widget) : CLadderEditorView(doc), m_widget(widget) {}
    // The drawing may have changed size, so the scroll range is renewed before the repaint is
    // queued. The whole viewport is repainted whatever the argument says.
    void Invalidate(bool) override {
        m_widget.UpdateScrollRange();
        m_widget.viewport()->update();
    }
    void TrackContextMenu(PaintPoint at, const std::vector<int>& disabled) override {
        m_widget.ShowContextMenu(at, disabled);
    }
    void MessageBeep() override { QApplication::beep(); }
    void ActivateFrame() override { m_widget.ActivateFrame(); }
    void OnFilePrintPreview() override { m_widget.PrintPreview(); }
    void OnFilePrint() override { m_widget.Print(); }
    void EnsureLaidOut() override { m_widget.LayOut(); }

private:
    CLadderEditorViewWidget& m_widget;
};

// The dialogs are declared before the view in the class, so they are built first and destroyed
// last; the view's pointer to them stays valid for as long as the view exists.
CLadderEditorViewWidget::CLadderEditorViewWidget(CLadderEditorDoc& doc, QWidget* parent)
    : QAbstractScrollArea(parent),
      m_pQtDialogs(std::make_unique<CQtLadderDialogs>(this)),
      m_pView(std::make_unique<Core>(doc, *this)) {
    InitLadderIcons();
    setObjectName(QStringLiteral("LadderView"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // Qt no longer clears the viewport before painting, so paintEvent has to cover every pixel it
    // is asked for.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_pView->SetDialogs(m_pQtDialogs.get());
    UpdateScrollRange();
}

// Defined here because the unique_ptr members need the complete Core and CQtLadderDialogs types,
// which the header only declares.
CLadderEditorViewWidget::~CLadderEditorViewWidget() = default;

QWidget* CLadderEditorViewWidget::Make(CPouDoc& document) {
    auto* ladder = dynamic_cast<CLadderEditorDoc*>(&document);
    // The new widget has no parent, so the caller must take ownership of it.
    return ladder ? new CLadderEditorViewWidget(*ladder) : nullptr;
}

CLadderEditorView& CLadderEditorViewWidget::View() { return *m_pView; }

CLadderEditorDoc& CLadderEditorViewWidget::Document() { return m_pView->GetDocument(); }

void CLadderEditorViewWidget::SetDialogs(ILadderDialogs* dialogs) {
    // Null restores the widget's own Qt dialogs. Dialogs passed in are not owned here and must
    // outlive their use by the view.
    m_pView->SetDialogs(dialogs ? dialogs : m_pQtDialogs.get());
}

// The command list and whether a command is checkable are the same for every ladder view; enabled
// and checked depend on this view's state.
std::vector<int> CLadderEditorViewWidget::CommandIds() const { return LadderCommandIds(); }
bool CLadderEditorViewWidget::IsCommandEnabled(int id) const { return m_pView->IsCommandEnabled(id); }
bool CLadderEditorViewWidget::IsCommandCheckable(int id) const { return IsLadderCommandCheckable(id); }
bool CLadderEditorViewWidget::IsCommandChecked(int id) const { return m_pView->IsCommandChecked(id); }
void CLadderEditorViewWidget::RunCommand(int id) { m_pView->RunCommand(id); }

// Adds the scroll offset that ToViewport takes away: scrolled to (100, 600), the viewport point
// (200, 100) is (300, 700) in the drawing.
PaintPoint CLadderEditorViewWidget::ToLogical(const QPoint& p) const {
    return {p.x() + horizontalScrollBar()->value(), p.y() + verticalScrollBar()->value()};
}

QPoint CLadderEditorViewWidget::ToViewport(PaintPoint p) const {
    return {p.x - horizontalScrollBar()->value(), p.y - verticalScrollBar()->value()};
}

QSize CLadderEditorViewWidget::ScrollSize() const {
    if (!m_pView->HasDocument()) return {CLadderEditorView::kScrollWidth, CLadderEditorView::kScrollHeight};
    const PaintSize total = m_pView->GetTotalSize();
    return {std::max(CLadderEditorView::kScrollWidth, total.cx), std::max(CLadderEditorView::kScrollHeight, total.cy)};
}

void CLadderEditorViewWidget::UpdateScrollRange() {
    // For a drawing 2000 wide in a viewport of 800, the bar runs from 0 to 1200, a page is
    // max(800, 200) = 800 and a line is 20. A viewport larger than the drawing gives the range 0
    // to 0, so nothing scrolls.
    const QSize size = ScrollSize();
    const QSize shown = viewport()->size();
    // As a scroll view's default: a page a tenth of the whole, a line a tenth of a page.
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - shown.width()));
    horizontalScrollBar()->setPageStep(std::max(shown.width(), size.width() / 10));
    horizontalScrollBar()->setSingleStep(size.width() / 100);
    verticalScrollBar()->setRange(0, std::max(0, size.height() - shown.height()));
    verticalScrollBar()->setPageStep(std::max(shown.height(), size.height() / 10));
    verticalScrollBar()->setSingleStep(size.height() / 100);
}

void CLadderEditorViewWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void CLadderEditorViewWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    // Beyond the drawing's background the window stays white.
    painter.fillRect(event->rect(), Qt::white);
    // A window whose document has closed shows nothing until it goes.
    if (!m_pView->HasDocument()) return;
    painter.translate(-dx, -dy);
    const QRect r = event->rect().translated(dx, dy);
    CQtPainter adapter(painter);
    // QRect's right() and bottom() name the last pixel inside, so 1 is added to get exclusive
    // edges: 100 pixels starting at 50 end at right() 149 and are passed as 50 to 150.
    m_pView->OnDraw(adapter, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
}

// Carries out EnsureLaidOut by running OnDraw against a one-pixel image with an empty clip
// rectangle. The view gets a working painter for its measurements before the window has ever been
// painted, and nothing reaches the screen. An image can be painted on at any time, whereas a
// widget can be painted on only during its paint event.
void CLadderEditorViewWidget::LayOut() {
    if (!m_pView->HasDocument()) return;
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    CQtPainter adapter(painter);
    m_pView->OnDraw(adapter, {0, 0, 0, 0});
}

void CLadderEditorViewWidget::mousePressEvent(QMouseEvent* event) {
    if (!m_pView->HasDocument()) return;
    const PaintPoint at = ToLogical(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        m_pView->OnLButtonDown(at);
    } else if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        m_pView->OnRButtonDown(at);
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void CLadderEditorViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_pView->HasDocument()) return;
    // No position is passed: Qt delivers the first click as an ordinary press, which has already
    // given the view its point, and sends this event in place of the second press.
    if (event->button() == Qt::LeftButton) m_pView->OnLButtonDblClk();
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void CLadderEditorViewWidget::keyPressEvent(QKeyEvent* event) {
    if (!m_pView->HasDocument()) return;
    // Delete is consumed here; other keys go on to the scroll area.
    if (event->key() == Qt::Key_Delete) {
        m_pView->OnKeyDown(ladder_cmd::kDeleteKey);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CLadderEditorViewWidget::ShowContextMenu(PaintPoint logical, const std::vector<int>& disabled) {
    QMenu menu(this);
    menu.setObjectName(QString::number(ladder_cmd::kContextMenu));
    for (int id : LadderContextMenuItems()) {
        QAction* action = menu.addAction(FromGbk(LadderCommandTooltip(id)));
        // The action carries its command id, so the chosen entry can be run without looking up its
        // text. Ids in the disabled list stay visible but greyed.
        action->setData(id);
        action->setEnabled(std::find(disabled.begin(), disabled.end(), id) == disabled.end());
    }
    QAction* chosen = menu.exec(viewport()->mapToGlobal(ToViewport(logical)));
    // exec waits for the user and returns null when the menu is dismissed.
    if (chosen) m_pView->RunCommand(chosen->data().toInt());
}

// Climbs to the nearest enclosing MDI window and makes it the active one. Outside an MDI area the
// top-level window is raised instead.
void CLadderEditorViewWidget::ActivateFrame() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
            sub->raise();
            return;
        }
    if (window()) window()->raise();
}

bool CLadderEditorViewWidget::PrintPage(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const LadderPrintMapping m =
        m_pView->PrintMapping(page.width(), page.height(), printer.logicalDpiX(), printer.logicalDpiY());
    // The window is the extent in drawing units and the viewport the extent in printer pixels; the
    // painter scales one onto the other, so OnDraw works in its usual coordinates. It is called
    // without a clip rectangle here, unlike in paintEvent.
    painter.setWindow(0, 0, m.window.cx, m.window.cy);
    painter.setViewport(0, 0, m.viewport.cx, m.viewport.cy);
    CQtPainter adapter(painter);
    m_pView->OnDraw(adapter);
    painter.end();
    return true;
}

void CLadderEditorViewWidget::PrintPreview() {
    QPrintPreviewDialog preview(&SharedPrinter(), this);
    preview.setObjectName(QStringLiteral("LadderPrintPreview"));
    // The preview asks for a fresh page whenever its settings change, so PrintPage can run several
    // times while the dialog is open. It must paint on the printer handed to it.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintPage(*printer); });
    preview.exec();
}

void CLadderEditorViewWidget::Print() {
    // Preview and printing use the same shared printer, so settings made in one are there in the
    // other.
    QPrintDialog dialog(&SharedPrinter(), this);
    dialog.setObjectName(QStringLiteral("LadderPrintDialog"));
    if (dialog.exec() == QDialog::Accepted) PrintPage(SharedPrinter());
}

}  // namespace plc
