/*
 * Paints the product's picture in code and builds a dialog from it, five lines of text and a
 * confirming button. The constructor receives finished GBK texts and turns them into Qt strings as
 * it makes the widgets. The product decides the colours and letter of the picture and the wording
 * of the first line; the layout is the same for both.
 */
#include "workbench/about/AboutDlg.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "qtsupport/QtGbk.h"

namespace plc {

namespace {

QLabel* AddLine(QVBoxLayout* layout, const std::string& text, const char* name) {
    auto* label = new QLabel(FromGbk(text));
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    return label;
}

}  // namespace

QPixmap CAboutDlg::Picture(AboutProduct product) {
    const bool runtime = product == AboutProduct::kRuntime;
    QPixmap picture(72, 72);
    // A new pixmap holds undefined pixels until it is filled; the transparent fill keeps the
    // corners outside the rounded square see-through.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 72, 72);
    fill.setColorAt(0, runtime ? QColor(40, 150, 80) : QColor(40, 90, 170));
    fill.setColorAt(1, runtime ? QColor(10, 80, 40) : QColor(15, 40, 100));
    p.setBrush(fill);
    // The square is drawn without an outline, but text is drawn with the pen, so a white one is
    // set again before the letter.
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 68, 68), 10, 10);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(2, 2, 68, 68), Qt::AlignCenter, runtime ? QStringLiteral("T") : QStringLiteral("P"));
    return picture;
}

CAboutDlg::CAboutDlg(AboutProduct product, const AboutTexts& texts, QWidget* parent)
    : QDialog(parent), m_product(product) {
    setWindowTitle(FromGbk("关于"));
    // Some platforms put a context help button into the title bar of dialogs, and this box has no
    // help to offer.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* picture = new QLabel;
    picture->setObjectName("picture");
    picture->setPixmap(Picture(product));
    picture->setAlignment(Qt::AlignTop);

    auto* lines = new QVBoxLayout;
    QLabel* productLine = AddLine(lines, AboutProductLine(product), "product");
    QFont bold = productLine->font();
    bold.setBold(true);
    // The size is scaled from the label's own font, so the line follows the user's settings: 10
    // points become 13.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    productLine->setFont(bold);
    AddLine(lines, texts.version, "version");
    AddLine(lines, texts.owner, "owner");
    AddLine(lines, texts.organisation, "organisation");
    AddLine(lines, AboutSystemLine(texts), "system");
    // The stretch takes up spare height, so the lines stay together at the top, level with the
    // picture.
    lines->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(12);
    top->addLayout(lines, 1);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(FromGbk("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("ok");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    // The labels and inner layouts were made without a parent; adding them to the dialog's own
    // layout hands them to the dialog, which frees them with itself.
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

}  // namespace plc
