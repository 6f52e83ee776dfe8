#pragma once
// An editor window inside the main frame: always maximised, and while it is
// active the FBD or ladder toolbar shows when its view is an FBD or ladder
// view.

#include <QMdiSubWindow>

namespace plc {

enum class EditorViewKind { kText, kFbd, kLadder };

class CMainFrame;

class CChildFrame : public QMdiSubWindow {
public:
    CChildFrame(CMainFrame& frame, EditorViewKind kind, QWidget* view);

    EditorViewKind ViewKind() const { return m_kind; }

    // The frame calls these when the child becomes or stops being active.
    void OnActivate(bool active);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    CMainFrame& m_frame;
    EditorViewKind m_kind;
};

}  // namespace plc
