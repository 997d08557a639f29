#pragma once

#include "app/design/design_canvas_device_frame_helper.h"

#include <QWidget>

#include <optional>

namespace orvane {

// The preview inside the frame of its target: a phone or tablet simulator
// body, or a thin border for desktop and browser targets.
class DesignCanvasDeviceFrameWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 20;

    DesignCanvasDeviceFrameWidget(PreviewTargetPlatform target, QWidget *webView, QWidget *parent = nullptr);

    const std::optional<DesignCanvasDeviceChrome> &chrome() const { return m_chrome; }
    // The simulator body (none for the desktop border).
    QWidget *body() const { return m_body; }
    QWidget *webView() const { return m_webView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    std::optional<DesignCanvasDeviceChrome> m_chrome;
    QWidget *m_webView = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_screen = nullptr;
    QWidget *m_homeButton = nullptr;
};

} // namespace orvane
