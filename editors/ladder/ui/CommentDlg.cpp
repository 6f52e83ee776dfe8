/*
 * Edits a comment's text, font and colour on behalf of a presenter that holds all three. The text
 * is copied from the presenter into the edit box when the dialog is built and handed back in
 * accept, while OnFont passes a chosen font and colour on as soon as its two dialogs close. Two
 * conversions carry the font between its stored form and Qt's.
 */
#include "editors/ladder/ui/CommentDlg.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

#include "editors/ladder/ui/DialogParts.h"
#include "platform/Gbk.h"
#include "qtsupport/QtGbk.h"
#include "qtsupport/QtPainter.h"

namespace plc {

QFont ToQFont(const LadderFont& font) {
    PaintFont paint;
    paint.face = font.face;
    // The sign is dropped, so -16 and 16 both give 16 pixels; an unset height of 0 also becomes
    // 16.
    paint.height = font.height == 0 ? 16 : std::abs(font.height);
    paint.width = 0;
    paint.weight = font.weight <= 0 ? 400 : std::min(font.weight, 1000);
    paint.italic = font.italic != 0;
    paint.underline = font.underline != 0;
    paint.strikeOut = font.strikeOut != 0;
    return plc::ToQFont(paint);
}

LadderFont FromQFont(const QFont& font, const LadderFont& old) {
    LadderFont out = old;
    // A face name holds at most 31 bytes, cut between characters.
    if (std::optional<std::string> face = ToGbk(font.family()); face && !face->empty())
        out.face = GbkTruncate(*face, 31);
    // Qt reports -1 here for a font sized in points, which is then converted at 96 dots per inch:
    // 12 points give 12 * 96 / 72 = 16 pixels. That is stored as -16, and ToQFont reads it back as
    // 16.
    int pixels = font.pixelSize();
    if (pixels <= 0) pixels = static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
    if (pixels > 0) out.height = -pixels;
    out.weight = font.weight();
    out.italic = font.italic() ? 1 : 0;
    out.underline = font.underline() ? 1 : 0;
    out.strikeOut = font.strikeOut() ? 1 : 0;
    return out;
}

CCommentDlg::CCommentDlg(CCommentPresenter& presenter, QWidget* parent) : QDialog(parent), m_presenter(presenter) {
    setObjectName(QStringLiteral("130"));
    setWindowTitle(FromGbk("注释"));
    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QStringLiteral("1012"));
    m_pText->setPlainText(FromGbk(presenter.EditText()));
    m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pText->setMinimumSize(320, 140);

    auto* text = new QVBoxLayout;
    text->addWidget(m_pText);
    std::vector<QPushButton*> buttons =
        LayOutWithButtons(*this, text, {{"1", "确定(&O)"}, {"2", "取消(&C)"}, {"3", "字体(&F)..."}, {"4", "帮助(&H)"}});
    // Enter in the text is a new line, never a default button.
    for (QPushButton* b : buttons) b->setAutoDefault(false);
    connect(buttons[2], &QPushButton::clicked, this, &CCommentDlg::OnFont);
}

// Cancelling the font dialog changes nothing. Cancelling the colour dialog that follows keeps the
// present colour but still applies the font.
void CCommentDlg::OnFont() {
    QFontDialog fonts(ToQFont(m_presenter.m_font), this);
    fonts.setObjectName(QStringLiteral("FontDialog"));
    if (fonts.exec() != QDialog::Accepted) return;
    QColorDialog colours(ToQColor(m_presenter.m_crText), this);
    colours.setObjectName(QStringLiteral("ColorDialog"));
    PaintColour colour = m_presenter.m_crText;
    if (colours.exec() == QDialog::Accepted) {
        const QColor c = colours.selectedColor();
        colour = Rgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
    }
    m_presenter.OnFontChosen(FromQFont(fonts.selectedFont(), m_presenter.m_font), colour);
}

void CCommentDlg::accept() {
    // When the presenter refuses the text, the base accept is not reached and the dialog stays
    // open.
    if (!m_presenter.SetEditText(ToGbk(m_pText->toPlainText()))) return;
    QDialog::accept();
}

}  // namespace plc
