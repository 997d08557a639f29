#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace orvane {

// Applied once before the window is first shown.
struct WindowStartOptions {
    QString title;
    QSize minimumSize;
    QColor background;
};

// The primary display: its full size and, when the system reports them, the
// position and size of its work area (the part panels leave free).
struct DisplayInfo {
    QSize size;
    std::optional<QPoint> visiblePosition;
    std::optional<QSize> visibleSize;
};

// What the application asks of the desktop's window manager for its one
// top-level window. Failures are thrown as exceptions.
class WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The window every caption button and drag area acts on; none before
    // the entry has set one (the controls then do nothing).
    static WindowManager *current();
    static void setCurrent(WindowManager *manager);

    virtual void ensureInitialized() = 0;
    virtual void hideWindow() = 0;
    virtual void showWindow() = 0;
    virtual void focus() = 0;
    virtual void applyStartOptions(const WindowStartOptions &options) = 0;
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isMaximized() const = 0;
    virtual void minimize() = 0;
    virtual void maximize() = 0;
    virtual void restore() = 0;
    virtual void unmaximize() = 0;
    virtual void closeWindow() = 0;
    // The window goes for good, its close prevention and gate bypassed: the
    // last step before the process ends.
    virtual void destroyWindow() = 0;
    virtual void setBounds(const QRect &bounds) = 0;
    virtual void setSize(const QSize &size) = 0;
    virtual void startDragging() = 0;
    virtual DisplayInfo primaryDisplay() const = 0;

    // With close prevention on, a close request goes to this gate instead of
    // closing. Until a gate is set, requests pass and the window closes.
    void setCloseGate(std::function<void()> gate) { m_closeGate = std::move(gate); }
    bool hasCloseGate() const { return bool(m_closeGate); }

Q_SIGNALS:
    void maximized();
    void unmaximized();
    // The window became the active one, or stopped being it.
    void windowFocused();
    void windowBlurred();

protected:
    // True when the request was handed to the gate (the window stays open).
    bool routeCloseRequest();

private:
    std::function<void()> m_closeGate;
};

} // namespace orvane
