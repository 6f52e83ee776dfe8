// The one-line editor the FBD view places over a label to rename it. Enter
// and Escape reach the view (as its 0x464 and 0x465) before the line edit
// handles them, and while it has the focus no shortcut of the window takes
// Enter, Escape, Delete or Ctrl+A, Z, Y from it.
#pragma once

#include <QLineEdit>

namespace plc {

class CInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kEnterMessage = 0x464;
    static constexpr int kEscapeMessage = 0x465;

    explicit CInPlaceEdit(QWidget* parent = nullptr);

signals:
    void enterPressed();
    void escapePressed();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace plc
