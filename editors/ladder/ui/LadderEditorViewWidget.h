#pragma once
// The ladder editor's window content: a scrolling view of the rungs that
// paints through the toolkit-free view, passes it the mouse and the Delete
// key, shows its context menu, offers its commands to the frame and prints.

#include <QAbstractScrollArea>

#include <memory>

#include "editors/ladder/LadderEditorView.h"
#include "editors/text/EditorCommands.h"

class QMenu;
class QPrinter;

namespace plc {

class CLadderEditorDoc;
class CQtLadderDialogs;

class CLadderEditorViewWidget : public QAbstractScrollArea, public IEditorCommands {
public:
    // Attaches itself to the document as one of its views.
    explicit CLadderEditorViewWidget(CLadderEditorDoc& doc, QWidget* parent = nullptr);
    ~CLadderEditorViewWidget() override;
    // The view of a ladder document, for the frame's editor windows; null
    // for a document of another kind.
    static QWidget* Make(CPouDoc& document);

    CLadderEditorView& View();
    CLadderEditorDoc& Document();
    // The dialogs the view opens: the Qt dialogs unless a test sets its own.
    void SetDialogs(ILadderDialogs* dialogs);

    // IEditorCommands.
    std::vector<int> CommandIds() const override;
    bool IsCommandEnabled(int id) const override;
    bool IsCommandCheckable(int id) const override;
    bool IsCommandChecked(int id) const override;
    void RunCommand(int id) override;

    // Between the viewport's pixels and the drawing's.
    PaintPoint ToLogical(const QPoint& viewportPoint) const;
    QPoint ToViewport(PaintPoint logical) const;
    // The scroll range: the fixed 2000 x 5200, or the drawing when larger.
    QSize ScrollSize() const;

    // One page of the whole drawing, mapped to fit it; false when the
    // printer cannot be painted on.
    bool PrintPage(QPrinter& printer);
    void PrintPreview();
    void Print();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Core;
    friend class Core;
    void UpdateScrollRange();
    void ShowContextMenu(PaintPoint logical, const std::vector<int>& disabled);
    void ActivateFrame();
    void LayOut();

    std::unique_ptr<CQtLadderDialogs> m_pQtDialogs;
    std::unique_ptr<Core> m_pView;
};

}  // namespace plc
