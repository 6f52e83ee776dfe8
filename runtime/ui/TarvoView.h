#pragma once
// The runtime's status view (form 101): the group "目标机状态" with the run
// lamp and the error lamp, repainted whenever the target's state changes.
// It also serves the error-log command and the close request that another
// program sends.

#include <QRect>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <functional>

#include "platform/MessageBoxRequest.h"
#include "runtime/ui/TargetState.h"

namespace plc::tarvo {

class CTarvoView : public QWidget {
public:
    // Lamps of 15 x 15 pixels in view coordinates.
    static constexpr QRect kRunLamp{120, 40, 15, 15};
    static constexpr QRect kErrorLamp{120, 60, 15, 15};

    CTarvoView(ITargetState& state, IMessageBoxSink& boxes, std::filesystem::path programDir,
               QWidget* parent = nullptr);

    // How the runtime is closed (the frame's close, through its rules): true
    // when it closed.
    void SetCloseMainWindow(std::function<bool()> close) { m_closeMainWindow = std::move(close); }
    // How a file is opened with the desktop's opener.
    void SetUrlOpener(std::function<bool(const QUrl&)> open) { m_openUrl = std::move(open); }

    // The target's state changed: the lamps are repainted.
    void OnStateChanged();
    // A close request of another program. With kRemoteCloseParameter and a
    // stopped target the runtime closes and the answer is 1; while it runs
    // a message says why not. Anything else is not a close request. The
    // answer is 0 whenever the runtime did not close.
    long OnCloseRequest(long parameter);
    // Opens "ErrorLog.txt" of the program folder; false when the opener
    // refused (it reports a missing file in its own way).
    bool OnErrorLog();

    bool FirstPaintDone() const { return m_painted; }
    QSize sizeHint() const override { return {200, 100}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class LampLayer;
    void PaintLamps(QWidget& layer);

    ITargetState& m_state;
    IMessageBoxSink& m_boxes;
    std::filesystem::path m_programDir;
    std::function<bool()> m_closeMainWindow;
    std::function<bool(const QUrl&)> m_openUrl;
    bool m_painted = false;  // the first paint has been made
    LampLayer* m_lamps;
};

}  // namespace plc::tarvo
