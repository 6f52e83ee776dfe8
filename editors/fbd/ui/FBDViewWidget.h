// The FBD editor window's view: a scroll area over the 1500 x 3000 canvas
// that maps its events onto CFBDView, paints what the view draws, holds the
// label editor and the auto-scroll timer, shows the context menu and prints.
// It offers its commands to the frame through IEditorCommands.
#pragma once

#include <QAbstractScrollArea>
#include <QTimer>

#include <functional>
#include <memory>

#include "editors/fbd/FBDView.h"
#include "editors/text/EditorCommands.h"

class QPrinter;
class QMenu;

namespace plc {

class CInPlaceEdit;

// The add-block dialog the application plugs in (the libraries' dialog);
// none: the insert command does nothing.
using FBDAddBlockDialog = std::function<bool(QWidget* parent, CPouInterface& chosen)>;
void SetFBDAddBlockDialog(FBDAddBlockDialog dialog);
// The service context's flags for every FBD view; none: a context exists
// when the editors' context is registered, offline.
void SetFBDContextFlags(std::function<FBDContextFlags()> flags);

class CFBDViewWidget : public QAbstractScrollArea, public IFBDViewHost, public IEditorCommands {
    Q_OBJECT
public:
    explicit CFBDViewWidget(CFBDDoc& doc, QWidget* parent = nullptr);
    ~CFBDViewWidget() override;

    CFBDView& View() { return *m_pView; }
    CInPlaceEdit& LabelEditor() { return *m_pEdit; }
    // The dialogs the view opens (the widget's own by default).
    void SetDialogs(IFbdDialogs* dialogs);

    // Printing onto any printer (the print and preview commands use the
    // shared one): one page, the diagram scaled as the view's print mapping.
    void PrintTo(QPrinter& printer);
    // The same page onto any paint device: page is its printable rectangle
    // in device pixels, at the device's logical resolution.
    void PrintOnto(QPaintDevice& device, const QRect& page);
    // The menu the context-menu event shows (for tests: built, not run).
    std::unique_ptr<QMenu> MakeContextMenu();

    // IEditorCommands
    std::vector<int> CommandIds() const override;
    bool IsCommandEnabled(int id) const override;
    bool IsCommandCheckable(int id) const override { return id == fbdcmd::kConnectMode; }
    bool IsCommandChecked(int id) const override { return m_pView->IsCommandChecked(id); }
    void RunCommand(int id) override;

    // IFBDViewHost
    void RequestRedraw() override;
    void RequestRedrawRect(const FBDRect& logical) override;
    void SetCapture(bool on) override;
    void SetCursorId(int cursorId) override;
    FBDPoint GetScrollPosition() const override;
    FBDSize GetClientSize() const override;
    void ScrollTo(FBDPoint logicalTopLeft) override;
    FBDPoint GetCursorDevicePoint() const override { return m_lastMouse; }
    void StartAutoScrollTimer() override { m_timer.start(); }
    void StopAutoScrollTimer() override { m_timer.stop(); }
    void ShowLabelEditor(const FBDRect& device, const std::string& gbk) override;
    void HideLabelEditor() override;
    bool IsLabelEditorVisible() const override;
    std::optional<std::string> GetLabelEditorText() const override;
    void Beep() override;
    void ActivateFrame() override;

    bool IsAutoScrollTimerActive() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    FBDPoint Logical(const QPointF& device) const;
    void UpdateScrollRange();
    void PrintWithDialog();
    void PrintPreview();

    std::unique_ptr<CFBDView> m_pView;
    std::unique_ptr<IFbdDialogs> m_pOwnDialogs;
    CInPlaceEdit* m_pEdit = nullptr;
    QTimer m_timer;
    FBDPoint m_lastMouse;
    bool m_bCaptured = false;
};

}  // namespace plc
