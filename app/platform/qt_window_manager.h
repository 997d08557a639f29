#pragma once

#include "app/platform/window_manager.h"

#include <QPointer>
#include <QWidget>

namespace orvane {

// The window manager over one Qt top-level widget: no native frame, moves
// and edge resizes handed to the system (startSystemMove/Resize), maximise
// events from window state changes, the work area from the primary screen.
class QtWindowManager final : public WindowManager {
    Q_OBJECT
public:
    explicit QtWindowManager(QWidget *window, QObject *parent = nullptr);

    void ensureInitialized() override;
    void hideWindow() override;
    void showWindow() override;
    void focus() override;
    void applyStartOptions(const WindowStartOptions &options) override;
    void setPreventClose(bool prevent) override { m_preventClose = prevent; }
    bool isPreventClose() const override { return m_preventClose; }
    bool isMinimized() const override;
    bool isMaximized() const override;
    void minimize() override;
    void maximize() override;
    void restore() override;
    void unmaximize() override;
    void closeWindow() override;
    void destroyWindow() override;
    void setBounds(const QRect &bounds) override;
    void setSize(const QSize &size) override;
    void startDragging() override;
    DisplayInfo primaryDisplay() const override;

    // Width of the band along each edge that resizes the window.
    static constexpr int kResizeBorder = 6;
    // The edges a press at pos (window coordinates) resizes; none inside.
    static Qt::Edges edgesAt(const QSize &windowSize, const QPoint &pos);
    // Where a window restored from maximised goes when it has no smaller
    // size of its own: four fifths of the work area, centred, never below
    // the minimum size nor beyond the work area.
    static QRect restoredBounds(const QRect &workArea, const QSize &minimumSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handlesResize() const;

    QPointer<QWidget> m_window;
    bool m_preventClose = false;
};

} // namespace orvane
