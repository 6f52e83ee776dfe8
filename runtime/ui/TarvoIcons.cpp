/*
 * Paints every icon from shapes on a grid of 16 units, so that one drawing serves all pixel sizes.
 * Each public function gives IconOf a lambda, which runs once per size through Draw and receives
 * the painter and the length of one unit. Pixmaps need a living QGuiApplication, so these
 * functions must not run before it exists.
 */
#include "runtime/ui/TarvoIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace plc::tarvo {

namespace {

// A square picture of size pixels painted on a transparent ground.
QPixmap Draw(int size, const std::function<void(QPainter&, qreal)>& paint) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // One unit is 1.0, 2.0 or 3.0 pixels for sizes 16, 32 and 48.
    paint(p, size / 16.0);
    return pixmap;
}

QIcon IconOf(const std::function<void(QPainter&, qreal)>& paint) {
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addPixmap(Draw(size, paint));
    return icon;
}

}  // namespace

QIcon TarvoIcon() {
    return IconOf([](QPainter& p, qreal u) {
        p.setPen(QPen(QColor(20, 60, 30), u));
        p.setBrush(QColor(40, 150, 80));
        p.drawRoundedRect(QRectF(1 * u, 2 * u, 14 * u, 12 * u), 2 * u, 2 * u);
        // Without a pen the disc and the two bars get no outline; the rounded body before them
        // keeps its own.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 255, 0));
        p.drawEllipse(QRectF(4 * u, 5 * u, 4 * u, 4 * u));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9.5 * u, 5 * u, 3 * u, 1.2 * u));
        p.drawRect(QRectF(9.5 * u, 8 * u, 3 * u, 1.2 * u));
    });
}

QIcon StartButtonIcon() {
    return IconOf([](QPainter& p, qreal u) {
        QPainterPath triangle;
        triangle.moveTo(4 * u, 2.5 * u);
        triangle.lineTo(13 * u, 8 * u);
        triangle.lineTo(4 * u, 13.5 * u);
        // Closing the path makes the pen draw the third edge too.
        triangle.closeSubpath();
        p.setPen(QPen(QColor(0, 90, 0), u * 0.8));
        p.setBrush(QColor(30, 180, 60));
        p.drawPath(triangle);
    });
}

QIcon StopButtonIcon() {
    return IconOf([](QPainter& p, qreal u) {
        p.setPen(QPen(QColor(120, 0, 0), u * 0.8));
        p.setBrush(QColor(210, 40, 40));
        p.drawRect(QRectF(3.5 * u, 3.5 * u, 9 * u, 9 * u));
    });
}

QIcon AboutButtonIcon() {
    return IconOf([](QPainter& p, qreal u) {
        p.setPen(QPen(QColor(20, 50, 120), u * 0.8));
        p.setBrush(QColor(60, 110, 200));
        p.drawEllipse(QRectF(1.5 * u, 1.5 * u, 13 * u, 13 * u));
        p.setPen(Qt::white);
        QFont font = p.font();
        // The size must be a whole number: 11, 22 or 33 pixels. Setting pixels, not points, ties
        // the glyph to the picture and not to the screen's resolution.
        font.setPixelSize(static_cast<int>(11 * u));
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 16 * u, 16 * u), Qt::AlignCenter, QStringLiteral("?"));
    });
}

}  // namespace plc::tarvo
