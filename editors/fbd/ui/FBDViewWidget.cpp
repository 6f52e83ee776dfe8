/*
 * Connects a scrollable Qt widget to CFBDView, which holds the editing behaviour. Qt events are
 * turned into view calls, with mouse positions shifted from viewport to diagram coordinates by the
 * scroll position. The view calls back through the host methods for redraws, mouse capture,
 * cursor, scrolling and the label editor. The input handlers do nothing once the view has no
 * document. Commands go to the view except print and print preview, which run here and draw the
 * diagram through the same painter adapter as the screen.
 */
#include "editors/fbd/ui/FBDViewWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>

#include "editors/fbd/FBDBlock.h"
#include "editors/fbd/ui/FBDVarPropDlg.h"
#include "editors/fbd/ui/InPlaceEdit.h"
#include "editors/text/EditorServices.h"
#include "qtsupport/QtGbk.h"
#include "qtsupport/QtPainter.h"
#include "qtsupport/SharedPrinter.h"

// The pictures are compiled into this library; a static library keeps them
// only when something names them.
static void InitFBDPictures() { Q_INIT_RESOURCE(FBDPictures); }

namespace plc {

namespace {

// A static inside the function is built on first use, so the dialog can be plugged in from any
// start-up code. It is looked up again at each insert, so a later replacement takes effect at
// once.
FBDAddBlockDialog& AddBlockDialog() {
    static FBDAddBlockDialog dialog;
    return dialog;
}

std::function<FBDContextFlags()>& ContextFlags() {
    static std::function<FBDContextFlags()> flags;
    return flags;
}

QPixmap Picture(int id) {
    // The static initialiser registers the pictures once, before the first pixmap is loaded.
    // InitFBDPictures() sits outside the namespace because Q_INIT_RESOURCE cannot be used inside
    // one.
    static const bool loaded = (InitFBDPictures(), true);
    (void)loaded;
    return QPixmap(QStringLiteral(":/fbd/%1.xpm").arg(id));
}

// The widget's own dialogs, with the application's add-block dialog.
class QtFbdDialogs : public IFbdDialogs {
public:
    explicit QtFbdDialogs(QWidget& owner) : m_owner(owner) {}
    bool AddBlock(CPouInterface& chosen) override {
        const FBDAddBlockDialog& dialog = AddBlockDialog();
        // An empty function counts as a cancelled dialog.
        return dialog && dialog(&m_owner, chosen);
    }
    bool EditVariableProperties(FBDVarProperties& properties) override {
        CFBDVarPropDlg dialog(properties, &m_owner);
        // On Cancel the caller's properties stay untouched.
        if (dialog.exec() != QDialog::Accepted) return false;
        properties = dialog.Result();
        return true;
    }
    void ShowPinProperties(const std::string& name, const std::string& type) override {
        CFBDPinVarDlg dialog(name, type, &m_owner);
        dialog.exec();
    }

private:
    QWidget& m_owner;
};

}  // namespace

void SetFBDAddBlockDialog(FBDAddBlockDialog dialog) { AddBlockDialog() = std::move(dialog); }

// A widget passes these flags to its view in its constructor, so they must be set before the first
// widget is built.
void SetFBDContextFlags(std::function<FBDContextFlags()> flags) { ContextFlags() = std::move(flags); }

CFBDViewWidget::CFBDViewWidget(CFBDDoc& doc, QWidget* parent) : QAbstractScrollArea(parent) {
    // The view gets this widget as its host while the widget is still being built: m_pEdit and
    // m_pOwnDialogs are null until the lines below have run.
    m_pView = std::make_unique<CFBDView>(doc, *this);
    m_pOwnDialogs = std::make_unique<QtFbdDialogs>(*this);
    m_pView->SetDialogs(m_pOwnDialogs.get());
    if (ContextFlags()) m_pView->SetContextFlags(ContextFlags());
    m_pEdit = new CInPlaceEdit(viewport());
    connect(m_pEdit, &CInPlaceEdit::enterPressed, this, [this] { m_pView->OnEditEnter(); });
    connect(m_pEdit, &CInPlaceEdit::escapePressed, this, [this] { m_pView->OnEditEscape(); });
    // One tick every 20 ms, about 50 a second. The timer runs only between the view's start and
    // stop calls.
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_pView->OnTimer(); });
    // Without tracking, Qt reports moves only while a button is held, and the view would not see
    // the pointer hover.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(15);
    verticalScrollBar()->setSingleStep(15);
    UpdateScrollRange();
}

// Left to themselves, members are destroyed in reverse order of declaration, so the dialogs would
// go before the view that was given a raw pointer to them. The explicit reset turns that round.
CFBDViewWidget::~CFBDViewWidget() {
    // The view leaves the document before the editor it uses goes.
    m_pView.reset();
}

// Null brings back the widget's own dialogs. Ownership is not taken, so the caller must keep the
// object alive while it is set.
void CFBDViewWidget::SetDialogs(IFbdDialogs* dialogs) {
    m_pView->SetDialogs(dialogs ? dialogs : m_pOwnDialogs.get());
}

// ---- Coordinates and scrolling ----

FBDPoint CFBDViewWidget::Logical(const QPointF& device) const {
    const FBDPoint scroll = GetScrollPosition();
    // The fraction is cut off before the scroll position is added: device (10.7, 20.2) with scroll
    // (300, 200) gives (310, 220).
    return {static_cast<int>(device.x()) + scroll.x, static_cast<int>(device.y()) + scroll.y};
}

FBDPoint CFBDViewWidget::GetScrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

FBDSize CFBDViewWidget::GetClientSize() const { return {viewport()->width(), viewport()->height()}; }

void CFBDViewWidget::ScrollTo(FBDPoint p) {
    // A scroll bar clamps its value to its range, so the range has to be current before the new
    // position is set.
    UpdateScrollRange();
    horizontalScrollBar()->setValue(p.x);
    verticalScrollBar()->setValue(p.y);
}

void CFBDViewWidget::UpdateScrollRange() {
    // The canvas, or more when objects lie beyond it. A drag keeps the range
    // it started with: the auto-scroll stops at its edge instead of chasing
    // the objects it carries.
    if (m_pView && m_pView->HasDocument() && m_pView->IsDragMoveActive()) return;
    // m_pView is null while the view is being constructed or destroyed, and a host call made then
    // must not reach through it.
    FBDSize extent = m_pView && m_pView->HasDocument() ? m_pView->GetDiagramExtent() : FBDSize{};
    const int width = std::max(kFBDCanvasWidth, extent.cx + 20);
    const int height = std::max(kFBDCanvasHeight, extent.cy + 20);
    const QSize client = viewport()->size();
    // The bar covers what does not fit. With a canvas 1500 wide and objects reaching to 1490,
    // width is 1510; a viewport of 800 then gives the range 0 to 710, and one wider than 1510
    // gives 0.
    horizontalScrollBar()->setRange(0, std::max(0, width - client.width()));
    verticalScrollBar()->setRange(0, std::max(0, height - client.height()));
    horizontalScrollBar()->setPageStep(client.width());
    verticalScrollBar()->setPageStep(client.height());
}

void CFBDViewWidget::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollRange();
}

void CFBDViewWidget::scrollContentsBy(int, int) {
    // The label editor sits over its object.
    viewport()->update();
}

// ---- Painting ----

void CFBDViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    const FBDPoint scroll = GetScrollPosition();
    // The view draws in diagram coordinates, and this shift brings the scrolled part into the
    // viewport.
    painter.translate(-scroll.x, -scroll.y);
    CQtPainter adapter(painter);
    adapter.SetIconResolver(Picture);
    m_pView->OnDraw(adapter);
    // Edits made with the mouse do not pass through RunCommand(), so the scroll bars catch up with
    // them at the next paint.
    UpdateScrollRange();
}

void CFBDViewWidget::RequestRedraw() { viewport()->update(); }

void CFBDViewWidget::RequestRedrawRect(const FBDRect& r) {
    const FBDPoint scroll = GetScrollPosition();
    // The right and bottom edges belong to the rectangle, hence the + 1: from 10 to 20 is 11
    // pixels.
    viewport()->update(QRect(r.left - scroll.x, r.top - scroll.y, r.right - r.left + 1, r.bottom - r.top + 1));
}

// ---- Mouse and keys ----

void CFBDViewWidget::SetCapture(bool on) {
    // Repeated calls with the same state are ignored, so grab and release stay paired. The flag is
    // updated even when the viewport is not visible, where Qt does not allow a grab.
    if (on == m_bCaptured) return;
    m_bCaptured = on;
    if (!viewport()->isVisible()) return;
    if (on)
        viewport()->grabMouse();
    else
        viewport()->releaseMouse();
}

void CFBDViewWidget::SetCursorId(int id) {
    if (id == kFBDCursorArrow) {
        viewport()->setCursor(Qt::ArrowCursor);
        return;
    }
    // The hot spot is pixel (16, 16) of the picture, not its top left corner.
    viewport()->setCursor(QCursor(Picture(id), 16, 16));
}

void CFBDViewWidget::mousePressEvent(QMouseEvent* e) {
    if (!m_pView->HasDocument()) return;
    setFocus();
    // Stored before the view is called, because the view may ask for it through
    // GetCursorDevicePoint() while handling the event. It is in viewport pixels, without the
    // scroll position.
    m_lastMouse = {static_cast<int>(e->position().x()), static_cast<int>(e->position().y())};
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e->button() == Qt::LeftButton) m_pView->OnLButtonDown(Logical(e->position()), ctrl);
    if (e->button() == Qt::RightButton) m_pView->OnRButtonDown(Logical(e->position()));
    // The click may have changed the view's mode, so the cursor is fetched again afterwards.
    SetCursorId(m_pView->CurrentCursor());
}

void CFBDViewWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!m_pView->HasDocument()) return;
    m_lastMouse = {static_cast<int>(e->position().x()), static_cast<int>(e->position().y())};
    m_pView->OnMouseMove(Logical(e->position()));
}

void CFBDViewWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_pView->HasDocument()) return;
    m_lastMouse = {static_cast<int>(e->position().x()), static_cast<int>(e->position().y())};
    if (e->button() == Qt::LeftButton) m_pView->OnLButtonUp(Logical(e->position()));
    SetCursorId(m_pView->CurrentCursor());
}

// Qt sends this in place of the second press, so the view sees press, release, double click,
// release.
void CFBDViewWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!m_pView->HasDocument()) return;
    if (e->button() != Qt::LeftButton) return;
    m_pView->OnLButtonDblClk(Logical(e->position()), e->modifiers() & Qt::ControlModifier);
}

void CFBDViewWidget::keyPressEvent(QKeyEvent* e) {
    if (!m_pView->HasDocument()) return;
    switch (e->key()) {
        case Qt::Key_Control: m_pView->OnKeyDown(CFBDView::Key::Ctrl); break;
        case Qt::Key_Space:
            // Held down, the key repeats: panning starts once.
            if (!e->isAutoRepeat()) m_pView->OnKeyDown(CFBDView::Key::Space);
            break;
        case Qt::Key_Delete: m_pView->OnKeyDown(CFBDView::Key::Delete); break;
        // Other keys go to the base class and skip the cursor update, since the view has not seen
        // them.
        default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    SetCursorId(m_pView->CurrentCursor());
}

void CFBDViewWidget::keyReleaseEvent(QKeyEvent* e) {
    if (!m_pView->HasDocument()) return;
    // A held key also produces repeated release events. Passing them on would end panning while
    // Space is still down.
    if (e->isAutoRepeat()) return;
    if (e->key() == Qt::Key_Control) m_pView->OnKeyUp(CFBDView::Key::Ctrl);
    if (e->key() == Qt::Key_Space) m_pView->OnKeyUp(CFBDView::Key::Space);
    SetCursorId(m_pView->CurrentCursor());
}

// The action carries its command id as data and runs through RunCommand(), as a frame command
// does. The caller owns the menu. Deleting it before this widget also removes it from its Qt
// parent, so it is not deleted twice.
std::unique_ptr<QMenu> CFBDViewWidget::MakeContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    QAction* properties = menu->addAction(FromGbk("查看属性(&R)"));
    properties->setData(fbdcmd::kProperties);
    properties->setEnabled(m_pView->CanShowProperties());
    connect(properties, &QAction::triggered, this, [this] { RunCommand(fbdcmd::kProperties); });
    return menu;
}

void CFBDViewWidget::contextMenuEvent(QContextMenuEvent* e) {
    if (!m_pView->HasDocument()) return;
    if (!m_pView->CanShowContextMenu()) return;
    std::unique_ptr<QMenu> menu = MakeContextMenu();
    menu->exec(e->globalPos());
}

// ---- Label editor ----

void CFBDViewWidget::ShowLabelEditor(const FBDRect& device, const std::string& gbk) {
    // The editor is a child of the viewport, so the rectangle is in viewport pixels and not in
    // diagram coordinates.
    m_pEdit->setGeometry(device.left, device.top, device.right - device.left, device.bottom - device.top);
    m_pEdit->setText(FromGbk(gbk));
    m_pEdit->show();
    m_pEdit->setFocus();
    m_pEdit->selectAll();
}

void CFBDViewWidget::HideLabelEditor() {
    // Read before hide(), because hiding takes the focus away. Handing it to this widget keeps the
    // keys going to the view, but only if the editor had it.
    const bool hadFocus = m_pEdit->hasFocus();
    m_pEdit->hide();
    if (hadFocus) setFocus();
}

bool CFBDViewWidget::IsLabelEditorVisible() const { return !m_pEdit->isHidden(); }

std::optional<std::string> CFBDViewWidget::GetLabelEditorText() const { return ToGbk(m_pEdit->text()); }

void CFBDViewWidget::Beep() { QApplication::beep(); }

// Looks for the nearest MDI window among the parents and activates that. A widget placed outside
// an MDI area activates its top-level window instead.
void CFBDViewWidget::ActivateFrame() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
            sub->show();
            sub->setFocus();
            return;
        }
    window()->activateWindow();
}

// ---- Commands ----

std::vector<int> CFBDViewWidget::CommandIds() const {
    std::vector<int> ids = m_pView->CommandIds();
    ids.push_back(fbdcmd::kPrint);
    ids.push_back(fbdcmd::kPrintPreview);
    return ids;
}

bool CFBDViewWidget::IsCommandEnabled(int id) const {
    // The frame's update pass: connect mode goes off while editing is blocked.
    if (id == fbdcmd::kConnectMode) m_pView->OnUpdateCommands();
    return m_pView->IsCommandEnabled(id);
}

void CFBDViewWidget::RunCommand(int id) {
    if (id == fbdcmd::kPrint) {
        PrintWithDialog();
        return;
    }
    if (id == fbdcmd::kPrintPreview) {
        PrintPreview();
        return;
    }
    m_pView->RunCommand(id);
    SetCursorId(m_pView->CurrentCursor());
    // A command can add, move or remove objects, which changes the extent the scroll bars cover.
    UpdateScrollRange();
}

// ---- Printing ----

void CFBDViewWidget::PrintTo(QPrinter& printer) {
    PrintOnto(printer, printer.pageLayout().paintRectPixels(printer.resolution()));
}

// Only the size of page is used; the drawing starts at the painter's own origin. A missing
// document, or a device that refuses a painter, ends the call with nothing drawn.
void CFBDViewWidget::PrintOnto(QPaintDevice& device, const QRect& page) {
    if (!m_pView->HasDocument()) return;
    m_pView->OnPreparePrinting();
    QPainter painter;
    if (!painter.begin(&device)) return;
    const FBDPrintScale scale = ComputeFBDPrintScale(m_pView->GetDiagramExtent(), page.width(), page.height(),
                                                     device.logicalDpiX(), device.logicalDpiY());
    // Window and viewport together set the scale. With a window 1000 wide and a viewport 2000
    // wide, diagram x = 100 lands on device x = 200.
    painter.setWindow(0, 0, scale.windowWidth, scale.windowHeight);
    painter.setViewport(0, 0, scale.viewportWidth, scale.viewportHeight);
    CQtPainter adapter(painter);
    adapter.SetIconResolver(Picture);
    m_pView->DrawDiagram(adapter);
    painter.end();
}

void CFBDViewWidget::PrintWithDialog() {
    QPrintDialog dialog(&SharedPrinter(), this);
    dialog.setMinMax(1, 1);
    if (dialog.exec() == QDialog::Accepted) PrintTo(SharedPrinter());
}

void CFBDViewWidget::PrintPreview() {
    QPrintPreviewDialog preview(&SharedPrinter(), this);
    // Qt emits this when the preview opens and again after a change of page settings, so PrintTo()
    // must be able to run several times on one printer.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintTo(*printer); });
    preview.exec();
}

}  // namespace plc
