#pragma once
// The comment dialog (130, "注释"): the comment's text, and its font and
// colour through the font and colour dialogs.

#include <QDialog>
#include <QFont>

#include "editors/ladder/CommentPresenter.h"

class QPlainTextEdit;

namespace plc {

// A stored font as Qt shows it: face, pixel height, weight, italic,
// underline and strike-out; "宋体" and other faces the system lacks fall
// back to an installed font of their script.
QFont ToQFont(const LadderFont& font);
// Qt's font back into the stored form; the fields Qt has no notion of
// (character set, precisions, quality, pitch, escapement) keep old's values.
LadderFont FromQFont(const QFont& font, const LadderFont& old);

class CCommentDlg : public QDialog {
public:
    CCommentDlg(CCommentPresenter& presenter, QWidget* parent = nullptr);
    void accept() override;
    // The font button: the font dialog, then the colour dialog.
    void OnFont();

private:
    CCommentPresenter& m_presenter;
    QPlainTextEdit* m_pText;
};

}  // namespace plc
