/*
 * Claims its editing keys from window shortcuts and reports Enter and Escape as signals. Qt first
 * sends a key as ShortcutOverride; accepting it in event() makes Qt deliver it as an ordinary key
 * press, which keyPressEvent() then handles.
 */
#include "editors/fbd/ui/InPlaceEdit.h"

#include <QKeyEvent>

namespace plc {

CInPlaceEdit::CInPlaceEdit(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("1"));
    setGeometry(10, 10, 190, 20);
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

bool CInPlaceEdit::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
            case Qt::Key_Delete: e->accept(); return true;
            case Qt::Key_A:
            case Qt::Key_Z:
            case Qt::Key_Y:
                if (ctrl) {
                    e->accept();
                    return true;
                }
                break;
            default: break;
        }
    }
    return QLineEdit::event(e);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* e) {
    // Directly connected slots run before the line edit sees the key, so they may already have
    // hidden the editor.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) emit enterPressed();
    if (e->key() == Qt::Key_Escape) emit escapePressed();
    QLineEdit::keyPressEvent(e);
}

}  // namespace plc
