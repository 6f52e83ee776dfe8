#pragma once
// The start-up splash: a frameless window of picture 152, centred, closed
// by its 1000 ms timer or by a key, system key or left button anywhere in
// the application (that event is consumed). At most one exists; it shows
// only while the command line allows it.

#include <QBasicTimer>
#include <QPixmap>
#include <QWidget>

namespace plc {

class CSplashWnd : public QWidget {
public:
    static void EnableSplashScreen(bool enable) { s_bShowSplash = enable; }
    // Does nothing when splashing is off, a splash exists or the picture is
    // missing (an empty picture: picture 152).
    static void ShowSplashScreen(QWidget* owner, const QPixmap& picture = QPixmap());
    static CSplashWnd* Current() { return s_pSplash; }
    static void HideSplashScreen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSplashWnd(QWidget* owner, const QPixmap& picture);
    ~CSplashWnd() override;

    static inline bool s_bShowSplash = true;
    static inline CSplashWnd* s_pSplash = nullptr;
    QPixmap m_picture;
    QWidget* m_pOwner;
    QBasicTimer m_timer;
};

}  // namespace plc
