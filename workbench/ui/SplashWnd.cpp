/*
 * Shows one picture window during start-up and takes it down on a timeout or on user input. The
 * static s_pSplash is the shared state: ShowSplashScreen() sets it, and the timer and the
 * application-wide event filter both end in HideSplashScreen(), which clears it and deletes the
 * window.
 */
#include "workbench/ui/SplashWnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace plc {

void CSplashWnd::ShowSplashScreen(QWidget* owner, const QPixmap& picture) {
    if (!s_bShowSplash || s_pSplash) return;
    const QPixmap image = picture.isNull() ? QPixmap(QStringLiteral(":/workbench/images/152.png")) : picture;
    if (image.isNull()) return;
    s_pSplash = new CSplashWnd(owner, image);
    s_pSplash->show();
    // Paints at once, without waiting for an event loop that start-up may not have reached.
    s_pSplash->repaint();
}

void CSplashWnd::HideSplashScreen() {
    if (!s_pSplash) return;
    CSplashWnd* splash = s_pSplash;
    // The pointer is cleared before the delete, so a nested call finds no splash. The owner is
    // copied out first because it is a member. As this also runs from the splash's own handlers,
    // they must not touch members afterwards.
    s_pSplash = nullptr;
    QWidget* owner = splash->m_pOwner;
    delete splash;
    if (owner) owner->update();
}

CSplashWnd::CSplashWnd(QWidget* owner, const QPixmap& picture)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_picture(picture),
      m_pOwner(owner) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::ArrowCursor);
    setFixedSize(picture.deviceIndependentSize().toSize());
    const QScreen* on = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = owner && owner->isVisible() ? owner->geometry() : (on ? on->availableGeometry() : QRect());
    // On a 1920 x 1080 area at the origin, a 400 x 300 picture moves to (959 - 199, 539 - 149) =
    // (760, 390).
    if (area.isValid()) move(area.center() - rect().center());
    m_timer.start(1000, this);
    qApp->installEventFilter(this);
}

CSplashWnd::~CSplashWnd() {
    qApp->removeEventFilter(this);
    // Covers deletion by the parent widget, which does not pass through HideSplashScreen().
    if (s_pSplash == this) s_pSplash = nullptr;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter(this).drawPixmap(0, 0, m_picture);
}

void CSplashWnd::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) HideSplashScreen();
}

bool CSplashWnd::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken so that no shortcut fires; the key press follows and closes.
        event->accept();
        return true;
    case QEvent::KeyPress:  // with Alt held, the system keys too
        HideSplashScreen();
        return true;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        HideSplashScreen();
        return true;
    default: return false;
    }
}

}  // namespace plc
