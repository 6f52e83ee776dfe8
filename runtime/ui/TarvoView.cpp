/*
 * Shows the target's run and error state as two lamps, painted on a child widget that covers the
 * view. Colours are not stored: each paint asks for the flags, so a state change only has to
 * request a repaint. The view also answers close requests and opens the error log, both through
 * replaceable callbacks.
 */
#include "runtime/ui/TarvoView.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>

#include "runtime/ui/FrameRules.h"
#include "qtsupport/QtGbk.h"

namespace plc::tarvo {

namespace {

QColor ColourOf(LampColour c) { return QColor(c.r, c.g, c.b); }

void DrawLamp(QPainter& p, const QRect& rect, LampColour colour) {
    p.setBrush(ColourOf(colour));
    // The ellipse fills the 15 x 15 pixels; the pen runs inside them.
    p.drawEllipse(rect.adjusted(0, 0, -1, -1));
}

}  // namespace

// The lamps lie above the group box, which would otherwise tint them.
class CTarvoView::LampLayer : public QWidget {
public:
    explicit LampLayer(CTarvoView& view) : QWidget(&view), m_view(view) {
        // The layer spans the whole view, so mouse events have to pass through to the widgets
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override { m_view.PaintLamps(*this); }

private:
    CTarvoView& m_view;
};

CTarvoView::CTarvoView(ITargetState& state, IMessageBoxSink& boxes, std::filesystem::path programDir,
                       QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_boxes(boxes),
      m_programDir(std::move(programDir)),
      m_openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    auto* group = new QGroupBox(FromGbk("目标机状态"), this);
    group->setObjectName("status");
    group->setGeometry(16, 12, 168, 76);
    auto* run = new QLabel(FromGbk("运行："), this);
    run->setObjectName("runLabel");
    run->setGeometry(64, 38, 52, 19);
    auto* error = new QLabel(FromGbk("错误："), this);
    error->setObjectName("errorLabel");
    error->setGeometry(64, 58, 52, 19);
    m_lamps = new LampLayer(*this);
    m_lamps->raise();
    setMinimumSize(sizeHint());
}

// No layout manages the layer, so it follows the view's size here. Its origin stays that of the
// view, and lamp rectangles hold for both.
void CTarvoView::resizeEvent(QResizeEvent*) { m_lamps->setGeometry(rect()); }

void CTarvoView::PaintLamps(QWidget& layer) {
    // Only the first paint gets the white pair; from the second on the flags decide.
    const bool first = !m_painted;
    m_painted = true;
    const LampColours colours = LampColoursFor(m_state.Flags(), first);
    QPainter p(&layer);
    p.setPen(Qt::black);
    DrawLamp(p, kRunLamp, colours.run);
    DrawLamp(p, kErrorLamp, colours.error);
}

// update() queues a paint event, and several calls before it is handled merge into one repaint.
void CTarvoView::OnStateChanged() { m_lamps->update(); }

long CTarvoView::OnCloseRequest(long parameter) {
    if (parameter != kRemoteCloseParameter) return 0;
    // The result is 1 only if a close callback is set and reports that the window closed. A
    // stopped target that is still online can thus give 0, as the frame may refuse.
    if (m_state.Flags().stopped) return m_closeMainWindow && m_closeMainWindow() ? 1 : 0;
    m_boxes.Post({"需要停止调试或停止调试目标机之后，才能关闭目标机!", "", MessageBoxIcon::None, MessageBoxButtons::Ok},
                 nullptr);
    return 0;
}

bool CTarvoView::OnErrorLog() {
    const std::filesystem::path file = m_programDir / "ErrorLog.txt";
    // Gives false when no opener is set; whether the file exists is not checked here.
    return m_openUrl && m_openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

}  // namespace plc::tarvo
