#pragma once
// The hand-drawn editor of structured text and instruction list: it paints
// the document's lines itself in a fixed-pitch font, with colours, line
// numbers and breakpoint discs in the left margin, the runtime's stop
// position and, in monitor mode, a value column with each line's variables
// and their values. Keys, input-method commits, the mouse and the commands
// go to its CTextEditor engine; the view carries out what each outcome asks
// (beep, snapshot, scrolling, boxes) and repaints.

#include <QAbstractScrollArea>
#include <QCursor>
#include <QFont>
#include <QPixmap>

#include <functional>
#include <vector>

#include "editors/text/EditorCommands.h"
#include "editors/text/ILandSTEditDoc.h"
#include "editors/text/MonitorLine.h"
#include "editors/text/PouDoc.h"
#include "editors/text/TextColouring.h"
#include "editors/text/TextEditor.h"
#include "editors/text/TextGeometry.h"
#include "editors/text/TextPagination.h"

class QMenu;
class QPainter;
class QPrinter;

namespace plc {

class CFindReplaceDlg;

// The command ids the view answers.
namespace textcmd {
inline constexpr int kDelete = 57632;
inline constexpr int kCopy = 57634;
inline constexpr int kCut = 57635;
inline constexpr int kFind = 57636;
inline constexpr int kPaste = 57637;
inline constexpr int kReplace = 57641;
inline constexpr int kSelectAll = 57642;
inline constexpr int kUndo = 57643;
inline constexpr int kRedo = 57644;
inline constexpr int kBreakpoint = 32704;
inline constexpr int kFilePrint = 57607;
inline constexpr int kFilePrintDirect = 57608;
inline constexpr int kFilePrintPreview = 57609;
inline constexpr int kPrint = 32759;
inline constexpr int kPrintPreview = 32758;
}  // namespace textcmd

class CILandSTEditView : public QAbstractScrollArea, public IPouDocView, public IEditorCommands {
public:
    explicit CILandSTEditView(CILandSTEditDoc& document, QWidget* parent = nullptr);
    ~CILandSTEditView() override;

    CILandSTEditDoc& GetDocument() { return m_doc; }
    CTextEditor& Engine() { return m_engine; }
    const CTextEditor& Engine() const { return m_engine; }
    const TextGeometry& Geometry() const { return m_geo; }
    CFindReplaceDlg* FindDialog() const { return m_pFindDlg; }
    const std::vector<CMonitorLine>& GetValueLines() const { return m_valueLines; }
    bool IsMonitorMode() const { return m_bMonitorMode; }
    bool IsStopShown() const { return m_bStopShown; }
    int GetStopLine() const { return m_nStopLine; }
    // The refusal sound; the application's beep unless replaced.
    void SetBeeper(std::function<void()> beep) { m_beep = std::move(beep); }

    // IPouDocView
    void Redraw() override;
    void EnterMonitorMode() override;
    void LeaveMonitorMode() override;
    void SetStopLine(int line) override;
    void GetCaret(int& line, int& column) const override;
    void SetCaret(int line, int column) override;
    void GetSavedCaret(int& line, int& column) const override;
    void ClampToDocument() override;
    void OnDocumentUpdate() override;
    void OnDocumentClosing() override;

    // IEditorCommands
    std::vector<int> CommandIds() const override;
    bool IsCommandEnabled(int id) const override;
    void RunCommand(int id) override;

    // The right-button menu with its items enabled for the current state.
    QMenu* CreateContextMenu();

    // The find and replace dialog's three actions, with its texts and options.
    void FindNext(const std::string& find, const FindOptions& options);
    void ReplaceSelection(const std::string& find, const std::string& replace, const FindOptions& options);
    void ReplaceAll(const std::string& find, const std::string& replace, const FindOptions& options);

    // Printing: lays the document out for the printer and prints the pages
    // of its range (all when it has none); the number of pages.
    int PrintDocument(QPrinter& printer);
    const CTextPagination& Pagination() const { return m_pagination; }
    // Draws one page of the last layout: its number, then its rows.
    void PrintPage(QPainter& painter, const QFont& font, int page);
    // The font the lines print in: "Courier New" 10 pt or a fixed-pitch face.
    static QFont PrintFont();
    // The page number as printed on each page.
    static QString PageNumberText(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool GateOpen() const;
    // Carries out an engine call's outcome; firstLine is the first line the
    // call may have changed.
    void Apply(const EditOutcome& outcome, int firstLine);
    void Beep();
    void ShowMessage(const std::string& text, const std::string& title);
    void UpdateScrollRanges();
    void SyncScroll();
    void EnsureCaretVisible(bool leftEdge);
    void CenterLine(int line);
    int VisibleLines() const;
    int FirstEditLine() const;
    void Copy();
    void Paste();
    void OpenFindDialog(int mode);
    void ToggleBreakpoint();
    void UndoRedo(bool undo);
    void Print(bool withDialog);
    void Preview();
    void DrawLine(QPainter& painter, int line, int y);
    void DrawValueColumn(QPainter& painter);
    void DrawMargin(QPainter& painter);
    void UpdateCursorShape(int x);

    CILandSTEditDoc& m_doc;
    bool m_bDocClosing = false;
    CTextEditor m_engine;
    CCommentStateCache m_comments;
    TextGeometry m_geo;
    QFont m_font;
    QFont m_numberFont;
    int m_nCaretWidth = 2;
    int m_nCaretHeight = 16;
    int m_nDigitWidth = 8;

    bool m_bMonitorMode = false;
    bool m_bResizing = false;
    bool m_bButtonDown = false;
    bool m_bStopShown = false;
    int m_nStopLine = 0;
    std::vector<CMonitorLine> m_valueLines;

    CFindReplaceDlg* m_pFindDlg = nullptr;
    QCursor m_marginCursor;
    QCursor m_valueCursor;
    QPixmap m_stopIcon;
    CTextPagination m_pagination;
    std::function<void()> m_beep;
};

}  // namespace plc
