/*
 * Displays a text document and turns keys, input methods, mouse and commands into calls on the
 * editing engine, which is built on the document's line array. Most of these calls return an
 * outcome that Apply carries out: margin and scroll ranges, undo snapshot, beep, scrolling,
 * message and repaint. Undo, redo and document updates bypass Apply and refresh the view
 * themselves. The scroll bars own the scroll position; SyncScroll copies it into the geometry that
 * hit tests and painting use. Monitor mode adds a column of values between the margin and the
 * text.
 */
#include "editors/text/ui/ILandSTEditView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "editors/text/EditGate.h"
#include "editors/text/EditorServices.h"
#include "editors/text/ui/FindReplaceDlg.h"
#include "editors/text/ui/TextCells.h"
#include "platform/Gbk.h"
#include "qtsupport/QtGbk.h"
#include "workspace/MessageBoxService.h"
#include "workspace/VarDef.h"

// Q_INIT_RESOURCE declares a function by its global name, so this wrapper must stay outside the
// namespace.
static void InitTextViewImages() { Q_INIT_RESOURCE(TextViewImages); }

namespace plc {

namespace {

// Takes 0xRRGGBB: 0x800040 becomes red 128, green 0, blue 64.
QColor ToQColor(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

const QColor kMarginGrey(220, 220, 220);
const QColor kBreakpointFill(128, 0, 64);
const QColor kValueGreen(0, 128, 0);

// Draws a character in its cells, a narrower glyph in their middle.
void DrawCell(QPainter& painter, const QFontMetrics& fm, int x, int baseline, int cells, int cellWidth,
              const QString& ch) {
    // A 12 pixel glyph in two cells of 8 pixels has 4 to spare and moves right by 2. A glyph in a
    // single cell, or one wider than its cells, starts at the left edge.
    const int room = cells * cellWidth - fm.horizontalAdvance(ch);
    painter.drawText(x + (cells > 1 && room > 0 ? room / 2 : 0), baseline, ch);
}

}  // namespace

// The document is held by reference. It must outlive the view or call OnDocumentClosing before it
// goes, after which painting and the destructor leave it alone.
CILandSTEditView::CILandSTEditView(CILandSTEditDoc& document, QWidget* parent)
    : QAbstractScrollArea(parent), m_doc(document), m_engine(document.GetLineArray()) {
    InitTextViewImages();
    // Passed as a function and not as a value, because the gate can open and close during the
    // view's life.
    m_engine.SetEditGate([this] { return GateOpen(); });
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and the cursor shape would
    // not follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);

    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontMetrics fm(m_font);
    // Widths and heights are at least 1 because the geometry divides by them.
    m_geo.charWidth = std::max(1, fm.averageCharWidth());
    m_geo.lineHeight = std::max(1, fm.height() + fm.leading());
    m_nDigitWidth = std::max(1, fm.horizontalAdvance(QStringLiteral("8888")) / 4);
    m_geo.marginWidth = TextGeometry::MarginWidthFor(m_doc.GetLineCount(), m_nDigitWidth);
    m_nCaretWidth = 2;
    m_nCaretHeight = fm.height();
    m_numberFont = QFont(QStringLiteral("Arial"));
    m_numberFont.setStyleHint(QFont::SansSerif);
    m_numberFont.setPixelSize(16);

    m_marginCursor = QCursor(QPixmap(QStringLiteral(":/editors/text/122.png")), 20, 2);
    m_valueCursor = QCursor(QPixmap(QStringLiteral(":/editors/text/123.png")), 2, 2);
    m_stopIcon = QPixmap(QStringLiteral(":/editors/text/153.png"));
    m_beep = [] { QApplication::beep(); };

    // The dialog makes this view its parent, so Qt deletes it and the destructor need not.
    m_pFindDlg = new CFindReplaceDlg(*this);
    m_pFindDlg->hide();
    m_engine.SetCaret(0, 0);
    m_doc.AddView(this);
    UpdateScrollRanges();
}

CILandSTEditView::~CILandSTEditView() {
    if (!m_bDocClosing) m_doc.RemoveView(this);
}

// ---- The document's peer ----

void CILandSTEditView::Redraw() { viewport()->update(); }

// The setup runs on the first call only. A repeated call just repaints and keeps a column width
// that the user has dragged. The identifiers are scanned here once, so the value lines stay as
// they are until the mode is left and entered again.
void CILandSTEditView::EnterMonitorMode() {
    if (!m_bMonitorMode) {
        m_bMonitorMode = true;
        m_geo.valueColumnWidth = TextGeometry::kValueColumnWidth;
        m_valueLines.clear();
        m_doc.ScanCodeIdentifiers(m_valueLines);
        std::vector<CVarDef> globals, locals;
        m_doc.ListGlobalVariables(globals);
        m_doc.ListLocalVariables(locals);
        for (CMonitorLine& line : m_valueLines) {
            line.SetCharWidth(m_geo.charWidth);
            line.SetRowHeight(m_geo.lineHeight);
            line.ResolveScopes(globals, locals, m_doc.GetOwnerName());
        }
        UpdateScrollRanges();
    }
    Redraw();
}

void CILandSTEditView::LeaveMonitorMode() {
    m_bMonitorMode = false;
    // Ends a drag of the border that is still going on; otherwise the next mouse move would give
    // the column a width again outside monitor mode.
    m_bResizing = false;
    m_geo.valueColumnWidth = 0;
    m_bStopShown = false;
    UpdateScrollRanges();
    Redraw();
}

void CILandSTEditView::SetStopLine(int line) {
    m_bStopShown = true;
    m_nStopLine = line;
    // Brought to the middle once, when it is set: the user may scroll away.
    const int top = m_geo.YOfLine(line);
    // A line that is only partly visible counts as out of sight: in a viewport 400 pixels high, a
    // 16 pixel line at 390 ends at 406 and is centred.
    if (top < 0 || top + m_geo.lineHeight > viewport()->height()) CenterLine(line);
}

void CILandSTEditView::GetCaret(int& line, int& column) const {
    line = m_engine.GetCaret().line;
    column = m_engine.GetCaret().column;
}

void CILandSTEditView::SetCaret(int line, int column) { m_engine.SetCaret(line, column); }

void CILandSTEditView::GetSavedCaret(int& line, int& column) const {
    line = m_engine.GetSavedCaret().line;
    column = m_engine.GetSavedCaret().column;
}

void CILandSTEditView::ClampToDocument() {
    m_engine.ClampToLines();
    m_comments.Invalidate(0);
    UpdateScrollRanges();
    Redraw();
}

void CILandSTEditView::OnDocumentUpdate() { ClampToDocument(); }

void CILandSTEditView::OnDocumentClosing() { m_bDocClosing = true; }

// ---- Commands ----

bool CILandSTEditView::GateOpen() const { return IsEditingAllowed(GetEditorServiceContext()); }

// A new command needs an entry here, in IsCommandEnabled and in RunCommand. Those two treat an id
// they do not list as disabled and as nothing to do.
std::vector<int> CILandSTEditView::CommandIds() const {
    using namespace textcmd;
    return {kDelete, kCopy,      kCut,       kFind,      kPaste,        kReplace,         kSelectAll, kUndo,
            kRedo,   kBreakpoint, kFilePrint, kFilePrintDirect, kFilePrintPreview, kPrint, kPrintPreview};
}

// Commands that change the text also need the open edit gate. Copy does not, so it works while the
// text is locked.
bool CILandSTEditView::IsCommandEnabled(int id) const {
    using namespace textcmd;
    switch (id) {
        case kCopy: return m_engine.HasNonEmptySelection();
        case kCut: return GateOpen() && m_engine.HasNonEmptySelection();
        case kPaste: {
            const QMimeData* data = QApplication::clipboard()->mimeData();
            return GateOpen() && data && data->hasText();
        }
        case kDelete: return GateOpen() && m_engine.HasSelection();
        case kUndo: return GateOpen() && m_doc.GetUndo().CanUndo();
        case kRedo: return GateOpen() && m_doc.GetUndo().CanRedo();
        case kBreakpoint: return CanToggleBreakpoint(GetEditorServiceContext(), m_doc.GetPartKind());
        case kSelectAll:
        case kFind:
        case kReplace:
        case kFilePrint:
        case kFilePrintDirect:
        case kFilePrintPreview:
        case kPrint:
        case kPrintPreview: return true;
        default: return false;
    }
}

void CILandSTEditView::RunCommand(int id) {
    using namespace textcmd;
    switch (id) {
        case kCopy: Copy(); break;
        case kCut:
            Copy();
            Apply(m_engine.Delete(), FirstEditLine());
            break;
        case kPaste: Paste(); break;
        case kDelete: Apply(m_engine.Delete(), FirstEditLine()); break;
        case kSelectAll: Apply(m_engine.SelectAll(), -1); break;
        case kUndo: UndoRedo(true); break;
        case kRedo: UndoRedo(false); break;
        case kFind: OpenFindDialog(CFindReplaceDlg::modeFind); break;
        case kReplace: OpenFindDialog(CFindReplaceDlg::modeReplace); break;
        case kBreakpoint: ToggleBreakpoint(); break;
        case kFilePrint:
        case kPrint: Print(true); break;
        case kFilePrintDirect: Print(false); break;
        case kFilePrintPreview:
        case kPrintPreview: Preview(); break;
        default: break;
    }
}

QMenu* CILandSTEditView::CreateContextMenu() {
    using namespace textcmd;
    auto* menu = new QMenu(this);
    auto add = [&](const char* text, int id) {
        QAction* action = menu->addAction(FromGbk(text));
        action->setData(id);
        action->setEnabled(IsCommandEnabled(id));
        // The id is captured by value, because the action fires after this function and its helper
        // have returned.
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    };
    add("剪切(&T)", kCut);
    add("复制(&C)", kCopy);
    add("粘贴(&P)", kPaste);
    menu->addSeparator();
    add("删除(&D)", kDelete);
    return menu;
}

void CILandSTEditView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

int CILandSTEditView::FirstEditLine() const {
    return std::max(0, std::min(m_engine.GetCaret().line, m_engine.GetSelStart().line) - 1);
}

void CILandSTEditView::Beep() {
    if (m_beep) m_beep();
}

// Without a message box service the message is dropped.
void CILandSTEditView::ShowMessage(const std::string& text, const std::string& title) {
    if (IMessageBoxService* box = GetEditorMessageBox())
        box->Ask({text, title, MessageBoxIcon::Information, MessageBoxButtons::Ok});
}

// Carries out what an engine call reports. firstLine is the first line whose comment state may
// differ after the edit; it is read only when the text changed, so caret moves and selections pass
// -1.
void CILandSTEditView::Apply(const EditOutcome& o, int firstLine) {
    if (o.changed) {
        m_comments.Invalidate(std::max(firstLine, 0));
        const int margin = TextGeometry::MarginWidthFor(m_doc.GetLineCount(), m_nDigitWidth);
        if (margin != m_geo.marginWidth) m_geo.marginWidth = margin;
        // Has to come before the scrolling below: a scroll bar clamps to its range, so a caret on
        // a newly added line could not be reached with the old one.
        UpdateScrollRanges();
    }
    if (o.snapshot) {
        // GetSavedCaret returns this position, so it is stored before the document takes its
        // snapshot.
        m_engine.SaveCaret();
        m_doc.TakeSnapshot();
        m_doc.SetModifiedFlag(true);
    }
    if (o.beep) Beep();
    if (o.scroll != EditOutcome::scrollNone) EnsureCaretVisible(o.scroll == EditOutcome::scrollToCaretLeftEdge);
    if (!o.message.empty()) ShowMessage(o.message, "Pelago");
    Redraw();
}

void CILandSTEditView::Copy() {
    // The engine's text is GBK and the clipboard takes Unicode, hence the conversion here and the
    // reverse one in Paste.
    const std::string text = m_engine.GetSelectedText();
    QApplication::clipboard()->setText(FromGbk(text));
}

void CILandSTEditView::Paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const QString text = data && data->hasText() ? data->text() : QString();
    const std::optional<std::string> gbk = ToGbk(text);
    if (text.isEmpty() || !gbk) {
        // Nothing that could be stored: the selection stays as it is.
        ShowMessage("无法从剪切板得到数据！", "Pelago");
        return;
    }
    // Computed before the engine runs, because the paste can move the caret and change the
    // selection it is derived from.
    const int first = FirstEditLine();
    Apply(m_engine.Paste(*gbk), first);
}

void CILandSTEditView::UndoRedo(bool undo) {
    CSnapshotUndo& history = m_doc.GetUndo();
    // Only the chosen step runs. False means that there was nothing to restore, and the view stays
    // as it is.
    if (undo ? !history.Undo() : !history.Redo()) {
        Beep();
        return;
    }
    m_engine.AfterRestore();
    m_comments.Invalidate(0);
    m_geo.marginWidth = TextGeometry::MarginWidthFor(m_doc.GetLineCount(), m_nDigitWidth);
    UpdateScrollRanges();
    EnsureCaretVisible(false);
    Redraw();
}

void CILandSTEditView::OpenFindDialog(int mode) {
    m_pFindDlg->SetFindText(m_engine.PrepareFind());
    // Must precede show, since the dialog reads the mode in its show event.
    m_pFindDlg->SetMode(mode);
    // Shown again so that the caption and the controls follow the mode.
    m_pFindDlg->hide();
    m_pFindDlg->show();
    m_pFindDlg->raise();
    m_pFindDlg->activateWindow();
}

void CILandSTEditView::FindNext(const std::string& find, const FindOptions& options) {
    Apply(m_engine.FindNext(find, options), -1);
}

void CILandSTEditView::ReplaceSelection(const std::string& find, const std::string& replace,
                                        const FindOptions& options) {
    const int first = FirstEditLine();
    Apply(m_engine.ReplaceSelection(find, replace, options), first);
}

void CILandSTEditView::ReplaceAll(const std::string& find, const std::string& replace, const FindOptions& options) {
    Apply(m_engine.ReplaceAll(find, replace, options), 0);
}

void CILandSTEditView::ToggleBreakpoint() {
    if (!CanToggleBreakpoint(GetEditorServiceContext(), m_doc.GetPartKind())) return;
    const int line = m_engine.GetCaret().line;
    // True means that the line had a mark and lost it, so the target is sent the opposite: true to
    // set, false to clear.
    const bool removed = m_doc.ToggleBreakpointLine(line);
    if (!SendBreakpoint(!removed, m_doc.GetNodeType(), m_doc.GetPouId(), line)) {
        // The target did not take it: the mark shows what the target has.
        m_doc.ToggleBreakpointLine(line);
        Beep();
    }
    Redraw();
}

// ---- Scrolling ----

int CILandSTEditView::VisibleLines() const { return std::max(1, viewport()->height() / m_geo.lineHeight); }

// Has to run after a change to the text, the value column's width or the viewport's size. Length
// is counted in bytes, one cell each: 300 bytes at 8 pixels plus a right border at 34 make 2434,
// and a viewport of 800 leaves a range of 0 to 1634.
void CILandSTEditView::UpdateScrollRanges() {
    int longest = 0;
    for (const std::string& line : m_doc.GetLineArray()) longest = std::max(longest, static_cast<int>(line.size()));
    const int width = m_geo.TotalWidth(longest) + m_geo.ValueColumnRight();
    const int height = m_geo.TotalHeight(m_doc.GetLineCount());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    horizontalScrollBar()->setSingleStep(2 * m_geo.charWidth);
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
    verticalScrollBar()->setSingleStep(m_geo.lineHeight);
    // A smaller range can have moved the bars' values, so they are read back.
    SyncScroll();
}

// Whatever converts between pixels and text positions reads the copy in m_geo, so this has to run
// after a bar moves and before such a conversion.
void CILandSTEditView::SyncScroll() {
    m_geo.scrollX = horizontalScrollBar()->value();
    m_geo.scrollY = verticalScrollBar()->value();
}

void CILandSTEditView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
}

void CILandSTEditView::scrollContentsBy(int, int) {
    SyncScroll();
    viewport()->update();
}

// Scrolls only as far as needed, and not at all for a caret already in sight. With leftEdge the
// view first returns to column 0 and moves right again only if the caret lies beyond the right
// edge.
void CILandSTEditView::EnsureCaretVisible(bool leftEdge) {
    const TextPos caret = m_engine.GetCaret();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    if (leftEdge) h->setValue(0);
    const int x = m_geo.ValueColumnRight() + caret.column * m_geo.charWidth;  // unscrolled
    const int right = h->value() + viewport()->width();
    // Leaves ten columns of room beyond the caret. With 8 pixel cells, a margin of 34, a viewport
    // of 800 and no value column, column 120 is at x = 994; the bar goes to 994 - 800 + 80 = 274
    // and the caret appears at 720.
    if (x + m_nCaretWidth > right) h->setValue(x - viewport()->width() + 10 * m_geo.charWidth);
    else if (x - h->value() < m_geo.ValueColumnRight())
        h->setValue(std::max(0, x - m_geo.ValueColumnRight() - 10 * m_geo.charWidth));
    const int y = caret.line * m_geo.lineHeight;
    // Vertically there is no extra room: the caret's line ends up as the top or the bottom line of
    // the viewport.
    if (y < v->value()) v->setValue(y);
    else if (y + m_geo.lineHeight > v->value() + viewport()->height())
        v->setValue(y + m_geo.lineHeight - viewport()->height());
    SyncScroll();
}

void CILandSTEditView::CenterLine(int line) {
    verticalScrollBar()->setValue(line * m_geo.lineHeight - viewport()->height() / 2);
    SyncScroll();
}

// ---- Keys and input methods ----

bool CILandSTEditView::focusNextPrevChild(bool) { return false; }

void CILandSTEditView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Alt and Meta count as well: a key pressed with any of the three does not type its character.
    const bool control = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Taken before the switch, as the engine calls below can move the caret.
    const int first = FirstEditLine();
    if (m_bButtonDown) {
        // While the left button is held: keys do nothing, characters beep.
        if (!event->text().isEmpty() && !control) Beep();
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: Apply(m_engine.Enter(), first); return;
        // Tab arrives here because focusNextPrevChild refuses to move the focus.
        case Qt::Key_Tab: Apply(m_engine.Tab(), first); return;
        case Qt::Key_Backspace: Apply(m_engine.Backspace(), first); return;
        case Qt::Key_Delete: Apply(m_engine.Delete(), first); return;
        case Qt::Key_Left: Apply(m_engine.Left(shift), -1); return;
        case Qt::Key_Right: Apply(m_engine.Right(shift), -1); return;
        case Qt::Key_Up: Apply(m_engine.Up(shift), -1); return;
        case Qt::Key_Down: Apply(m_engine.Down(shift), -1); return;
        case Qt::Key_Home: Apply(m_engine.Home(shift), -1); return;
        case Qt::Key_End: Apply(m_engine.End(shift), -1); return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            QScrollBar* v = verticalScrollBar();
            // The bar does the scrolling and stops at its range. PageMove comes afterwards and is
            // told only whether Shift is held, not the direction.
            v->setValue(v->value() + (event->key() == Qt::Key_PageUp ? -1 : 1) * v->pageStep());
            SyncScroll();
            Apply(m_engine.PageMove(shift), -1);
            return;
        }
        default: break;
    }
    const QString text = event->text();
    // Shortcuts, keys without text and control characters such as Escape (27) go to the base class
    // and are not typed.
    if (control || text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const std::optional<std::string> gbk = ToGbk(text);
    if (!gbk) {
        Beep();  // a character GBK lacks is not taken
        return;
    }
    Apply(m_engine.TypeText(*gbk), first);
}

void CILandSTEditView::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text is used; an event that merely updates a composition is accepted without
    // any effect. A commit can hold several characters, and one that GBK lacks rejects them all
    // with a beep.
    const QString text = event->commitString();
    if (text.isEmpty()) {
        event->accept();
        return;
    }
    if (m_bButtonDown) {
        Beep();
        return;
    }
    const std::optional<std::string> gbk = ToGbk(text);
    if (!gbk) {
        Beep();
        return;
    }
    Apply(m_engine.TypeText(*gbk), FirstEditLine());
    event->accept();
}

QVariant CILandSTEditView::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle) {
        const TextPos caret = m_engine.GetCaret();
        // Tells the input method where the caret is, so that its window can open beside it. The
        // position is in viewport pixels with the scrolling already taken off.
        return QRect(m_geo.XOfColumn(caret.column), m_geo.YOfLine(caret.line), m_nCaretWidth, m_nCaretHeight);
    }
    if (query == Qt::ImEnabled) return true;
    return QAbstractScrollArea::inputMethodQuery(query);
}

// Repaints because the caret is drawn only while the view has the focus; focusOutEvent repaints to
// remove it.
void CILandSTEditView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    Redraw();
}

void CILandSTEditView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    Redraw();
}

// ---- Mouse ----

void CILandSTEditView::UpdateCursorShape(int x) {
    // The same condition as in mousePressEvent, so the sizing cursor appears exactly where a press
    // starts a resize.
    const bool canResize = m_bMonitorMode && !GateOpen();
    switch (m_geo.ZoneAt(x, canResize)) {
        case TextGeometry::zoneValueBorder: viewport()->setCursor(Qt::SizeHorCursor); break;
        case TextGeometry::zoneMargin: viewport()->setCursor(m_marginCursor); break;
        case TextGeometry::zoneValueColumn: viewport()->setCursor(m_valueCursor); break;
        case TextGeometry::zoneText: viewport()->setCursor(Qt::IBeamCursor); break;
    }
}

void CILandSTEditView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    const bool canResize = m_bMonitorMode && !GateOpen();
    // Tested first because the border zone overlaps the text zone. With the border at 234 it spans
    // 218 to 242, while text clicks begin at 232, so a press at 236 would otherwise place the
    // caret.
    if (canResize && m_geo.ZoneAt(x, true) == TextGeometry::zoneValueBorder) {
        m_bResizing = true;
        return;
    }
    // Only the upper side is clamped here. A click below the last line passes a number beyond the
    // end to the engine.
    const int line = std::max(0, m_geo.LineAt(y));
    if (m_geo.InMarginClick(x)) {
        Apply(m_engine.SelectLine(line), -1);
    } else if (m_geo.InTextClick(x)) {
        Apply(m_engine.Click(line, m_geo.ColumnAt(x)), -1);
        if (m_geo.InDragStart(x)) {
            m_bButtonDown = true;
            if (m_bMonitorMode) {
                // Monitor mode brings the start of the lines back into view on a click. The
                // clicked column has been worked out by then, since this scroll shifts the text
                // under the pointer.
                horizontalScrollBar()->setValue(0);
                SyncScroll();
            }
        }
    }
}

void CILandSTEditView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // The button state of the event is checked along with the flags, so a flag left set by a
    // missed release does not drag.
    const bool held = event->buttons() & Qt::LeftButton;
    if (m_bResizing && held) {
        // With the margin at 34, a drag to 300 makes the column 266 wide, and one to 50 would make
        // it 16 and is held at the minimum of 34.
        m_geo.valueColumnWidth = m_geo.DraggedValueColumnWidth(p.x());
        UpdateScrollRanges();
        Redraw();
        return;
    }
    if (m_bButtonDown && held) {
        QScrollBar* v = verticalScrollBar();
        // Within 5 pixels of an edge each move event scrolls by one line or one column. There is
        // no timer, so scrolling goes on only while the pointer moves.
        if (p.y() < 5) v->setValue(v->value() - m_geo.lineHeight);
        else if (p.y() > viewport()->height() - 5) v->setValue(v->value() + m_geo.lineHeight);
        QScrollBar* h = horizontalScrollBar();
        if (p.x() > viewport()->width() - 5) h->setValue(h->value() + m_geo.charWidth);
        else if (p.x() < m_geo.ValueColumnRight() + 5 && h->value() > 0) h->setValue(h->value() - m_geo.charWidth);
        // The bars may just have moved, and the line and column under the pointer must be read at
        // the new position.
        SyncScroll();
        Apply(m_engine.DragTo(std::max(0, m_geo.LineAt(p.y())), m_geo.ColumnAt(p.x())), -1);
        return;
    }
    UpdateCursorShape(p.x());
}

void CILandSTEditView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bButtonDown = false;
        m_bResizing = false;
    }
    event->accept();
}

// Qt sends this event in place of the second press, so m_bButtonDown stays false and moving the
// mouse afterwards does not change the selected word.
void CILandSTEditView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !m_geo.InTextClick(p.x())) return;
    Apply(m_engine.SelectWord(std::max(0, m_geo.LineAt(p.y())), m_geo.ColumnAt(p.x())), -1);
}

// ---- Painting ----

void CILandSTEditView::DrawLine(QPainter& painter, int line, int y) {
    const std::string& text = m_doc.GetLineArray()[static_cast<size_t>(line)];
    // Whether the line starts inside a comment opened further up. That depends on the lines before
    // it, which is why edits invalidate the states from the first changed line on.
    bool inComment = m_comments.StateAt(m_doc.GetLineArray(), line);
    const QFontMetrics fm(m_font);
    const int ascent = fm.ascent();
    const int cw = m_geo.charWidth;
    const int left = m_geo.ValueColumnRight();
    const int width = viewport()->width();
    // Only the columns in sight are drawn.
    const int firstColumn = std::max(0, (left - m_geo.TextLeft()) / m_geo.charWidth - 1);
    // Scrolled by 80 pixels with 8 pixel cells, drawing starts at 10 - 1 = 9, because a
    // double-byte character in column 9 reaches into column 10. With the text's left border at 34
    // and a viewport of 800 the last column is 846 / 8 + 2 = 107.
    const int lastColumn = (width - m_geo.TextLeft()) / m_geo.charWidth + 2;
    for (const ColourRun& run : ColourLine(text, inComment)) {
        if (run.start + run.length < firstColumn || run.start > lastColumn) continue;
        painter.setPen(ToQColor(TextColourRgb(run.colour)));
        ForEachChar(text, static_cast<size_t>(run.start), static_cast<size_t>(run.start + run.length),
                    [&](int column, const QString& ch, int cells) {
                        if (column >= firstColumn && column <= lastColumn)
                            DrawCell(painter, fm, m_geo.XOfColumn(column), y + ascent, cells, cw, ch);
                    });
    }
    if (!m_engine.HasSelection()) return;
    // The selection is a second pass: its part of the line is filled black and its characters are
    // drawn again in white over the coloured ones.
    const TextPos s = m_engine.GetSelStart(), e = m_engine.GetSelEnd();
    if (line < s.line || line > e.line) return;
    const int from = line == s.line ? s.column : 0;
    const int to = line == e.line ? e.column : static_cast<int>(text.size());
    if (to <= from) return;
    painter.fillRect(m_geo.XOfColumn(from), y, (to - from) * m_geo.charWidth, m_geo.lineHeight, Qt::black);
    painter.setPen(Qt::white);
    ForEachChar(text, static_cast<size_t>(from), static_cast<size_t>(to),
                [&](int column, const QString& ch, int cells) {
                    DrawCell(painter, fm, m_geo.XOfColumn(column), y + ascent, cells, cw, ch);
                });
}

void CILandSTEditView::DrawValueColumn(QPainter& painter) {
    const int right = m_geo.ValueColumnRight();
    const int height = viewport()->height();
    painter.fillRect(m_geo.marginWidth, 0, m_geo.valueColumnWidth, height, Qt::white);
    painter.setPen(Qt::black);
    painter.drawLine(right, 0, right, height);
    IEditorServiceContext* context = GetEditorServiceContext();
    // May be null when there is no context; Layout is called with it all the same.
    IEditorCompileService* service = context ? context->GetCompileService() : nullptr;
    const QFontMetrics fm(m_font);
    const int ascent = fm.ascent();
    const int first = m_geo.scrollY / m_geo.lineHeight;
    const int last = first + VisibleLines() + 1;
    // Keeps values from running over the text. The clip starts at 0 and not at the margin, so a
    // long one can reach into the margin until DrawMargin covers it.
    painter.setClipRect(0, 0, right, height);
    for (CMonitorLine& line : m_valueLines) {
        // Values are fetched for the lines in sight only.
        if (line.GetLineIndex() < first || line.GetLineIndex() > last) continue;
        const auto pieces = line.Layout(service, right, m_geo.scrollY);
        for (const CMonitorLine::Piece& piece : pieces) {
            painter.setPen(piece.value ? kValueGreen : QColor(Qt::black));
            ForEachChar(piece.text, 0, piece.text.size(), [&](int column, const QString& ch, int cells) {
                // Cells count from the column's right border, so within the clip only those with a
                // negative offset show. RowTop is read after Layout, which was given the scroll
                // position.
                DrawCell(painter, fm, right + (piece.cell + column) * m_geo.charWidth, line.RowTop() + ascent, cells,
                         m_geo.charWidth, ch);
            });
        }
    }
    painter.setClipping(false);
}

void CILandSTEditView::DrawMargin(QPainter& painter) {
    const int lh = m_geo.lineHeight;
    painter.fillRect(0, 0, m_geo.marginWidth, viewport()->height(), kMarginGrey);
    const int first = std::max(0, m_geo.scrollY / lh);
    const int last = std::min(m_doc.GetLineCount() - 1, first + VisibleLines() + 1);
    painter.setFont(m_numberFont);
    painter.setPen(Qt::black);
    const int ascent = QFontMetrics(m_numberFont).ascent();
    for (int k = first; k <= last; ++k) painter.drawText(1, m_geo.YOfLine(k) + ascent, QString::number(k + 1));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::gray, 1));
    painter.setBrush(kBreakpointFill);
    for (int line : m_doc.GetBreakpointLines()) {
        if (line < first || line > last) continue;
        // The circle sits at the margin's right side: a margin of 34 and a line height of 16 put
        // it at x = 16 with a width of 15.
        painter.drawEllipse(m_geo.marginWidth - 2 - lh, m_geo.YOfLine(line) + 1, lh - 1, lh - 1);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // Drawn last, so it lies over a breakpoint mark on the same line.
    if (m_bStopShown) painter.drawPixmap(m_geo.marginWidth - lh, m_geo.YOfLine(m_nStopLine) + 3, m_stopIcon);
}

void CILandSTEditView::paintEvent(QPaintEvent*) {
    // The document may no longer be usable, and everything below reads it.
    if (m_bDocClosing) return;
    SyncScroll();
    QPainter painter(viewport());
    const int width = viewport()->width(), height = viewport()->height();
    painter.fillRect(0, 0, width, height, Qt::white);
    painter.setFont(m_font);
    const int lh = m_geo.lineHeight;
    const int first = std::max(0, m_geo.scrollY / lh);
    // One line more than fits, for the partly visible one at the bottom.
    const int last = std::min(m_doc.GetLineCount() - 1, first + height / lh + 1);
    // Keeps text that is scrolled to the left out of the margin and the value column.
    painter.setClipRect(m_geo.ValueColumnRight(), 0, width, height);
    for (int line = first; line <= last; ++line) DrawLine(painter, line, m_geo.YOfLine(line));
    painter.setClipping(false);
    // Depends on the gate and not on the mode. When the column has no width, just its border line
    // remains, because the margin is painted over the rest.
    if (!GateOpen()) DrawValueColumn(painter);
    painter.setFont(m_font);
    // The caret, with the focus only and never over the margin or the values.
    const TextPos caret = m_engine.GetCaret();
    const int cx = m_geo.XOfColumn(caret.column);
    if (hasFocus() && cx >= m_geo.ValueColumnRight()) {
        // Inverted, so that it shows on a selection too.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(cx, m_geo.YOfLine(caret.line), m_nCaretWidth, m_nCaretHeight, Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // Comes last to cover the values that run into the margin.
    DrawMargin(painter);
}

}  // namespace plc
