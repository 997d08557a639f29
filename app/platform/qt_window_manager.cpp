/*
 * Drives one top-level widget through Qt calls and turns that widget's events into the manager's
 * signals. Commands change the widget directly; changes of state and activation come back through
 * eventFilter, so the signals fire alike whether the program or the system caused the change. The
 * same filter can hold back a close and turns a press near an edge into a system resize. Moves and
 * resizes need the native window, which ensureInitialized creates.
 */
#include "app/platform/qt_window_manager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <stdexcept>

namespace orvane {

QtWindowManager::QtWindowManager(QWidget *window, QObject *parent) : WindowManager(parent), m_window(window)
{
    // Presses on the window's edges land on whatever child sits there, so
    // the filter watches the whole application, the window included.
    qApp->installEventFilter(this);
}

void QtWindowManager::ensureInitialized()
{
    if (!m_window)
        throw std::runtime_error("The window is gone.");
    // Asking for the id makes Qt create the native window now. Until then windowHandle() is null,
    // and dragging and edge resizing do nothing.
    m_window->winId();
}

void QtWindowManager::hideWindow() { m_window->hide(); }

void QtWindowManager::showWindow() { m_window->show(); }

void QtWindowManager::focus()
{
    // Raising only changes the stacking order; activateWindow is what asks for the keyboard focus.
    m_window->raise();
    m_window->activateWindow();
}

void QtWindowManager::applyStartOptions(const WindowStartOptions &options)
{
    // Changing a window flag hides a visible widget, so the window has to be shown again after
    // this.
    m_window->setWindowFlag(Qt::FramelessWindowHint, true);
    m_window->setWindowState(m_window->windowState() &
                             ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    m_window->setMinimumSize(options.minimumSize);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, options.background);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_window->setWindowTitle(options.title);
}

bool QtWindowManager::isMinimized() const { return m_window->windowState() & Qt::WindowMinimized; }

bool QtWindowManager::isMaximized() const { return m_window->windowState() & Qt::WindowMaximized; }

// The maximised bit stays set, so a maximised window that is minimised comes back maximised from
// restore().
void QtWindowManager::minimize() { m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized); }

void QtWindowManager::maximize()
{
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void QtWindowManager::restore() { m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized); }

void QtWindowManager::unmaximize()
{
    // Read before the state changes, while it still describes the window as it was before
    // maximising.
    const QRect normal = m_window->normalGeometry();
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMaximized);
    // The start-up fills the work area before it maximises, so the system
    // would restore the window to the size it had maximised and the button
    // would only change its glyph.
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Both dimensions must reach the work area before the size is replaced. With an area of
    // 1920x1040, a normal size of 1920x700 is kept, while 1920x1040 gives way to 1536x832.
    if (!normal.isValid() || (normal.width() >= area.width() && normal.height() >= area.height()))
        m_window->setGeometry(restoredBounds(area, m_window->minimumSize()));
}

void QtWindowManager::closeWindow() { m_window->close(); }

void QtWindowManager::destroyWindow()
{
    // The pointer clears itself when the widget is deleted, so a late call ends here.
    if (!m_window)
        return;
    m_window->hide();
    // The widget itself belongs to the entry; only its native window goes.
    if (QWindow *handle = m_window->windowHandle())
        handle->destroy();
}

void QtWindowManager::setBounds(const QRect &bounds)
{
    // Wayland gives clients no say over their position: there filling the
    // work area is what maximising does.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    m_window->setGeometry(bounds);
}

void QtWindowManager::setSize(const QSize &size) { m_window->resize(size); }

void QtWindowManager::startDragging()
{
    if (QWindow *handle = m_window->windowHandle())
        handle->startSystemMove();
}

DisplayInfo QtWindowManager::primaryDisplay() const
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw std::runtime_error("No primary display.");
    // The work area leaves out system bars, so its top left need not be the screen's own.
    const QRect available = screen->availableGeometry();
    return DisplayInfo{screen->geometry().size(), available.topLeft(), available.size()};
}

Qt::Edges QtWindowManager::edgesAt(const QSize &windowSize, const QPoint &pos)
{
    Qt::Edges edges;
    // The tests are independent, so a corner gives two edges. In a window 800 wide, x from 0 to 5
    // is the left band and 794 to 799 the right.
    if (pos.x() < kResizeBorder)
        edges |= Qt::LeftEdge;
    if (pos.x() >= windowSize.width() - kResizeBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < kResizeBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= windowSize.height() - kResizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

QRect QtWindowManager::restoredBounds(const QRect &workArea, const QSize &minimumSize)
{
    // Bounding comes last, so the work area wins over a larger minimum. An area of 1000x700 with a
    // minimum of 900x600 gives 800x560, then 900x600.
    QRect bounds(QPoint(), (workArea.size() * 0.8).expandedTo(minimumSize).boundedTo(workArea.size()));
    bounds.moveCenter(workArea.center());
    return bounds;
}

bool QtWindowManager::handlesResize() const
{
    // The filter sits on the application and may outlive the widget, hence the null check.
    return m_window && !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

bool QtWindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::WindowStateChange) {
            const auto old = static_cast<QWindowStateChangeEvent *>(event)->oldState();
            // The widget already holds the new state here, and the event carries the old one.
            // Comparing just this bit keeps minimising a maximised window from emitting either
            // signal.
            const bool was = old & Qt::WindowMaximized;
            const bool now = m_window->windowState() & Qt::WindowMaximized;
            if (!was && now)
                Q_EMIT maximized();
            else if (was && !now)
                Q_EMIT unmaximized();
        } else if (event->type() == QEvent::WindowActivate) {
            Q_EMIT windowFocused();
        } else if (event->type() == QEvent::WindowDeactivate) {
            Q_EMIT windowBlurred();
        } else if (event->type() == QEvent::Close && routeCloseRequest()) {
            // close() looks at whether the event is still accepted, so it must be ignored as well
            // as kept from the widget.
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && handlesResize()) {
        // Presses of the whole application pass here, including those sent to a QWindow, for which
        // the cast gives null. The window() test then leaves out dialogs and other top-level
        // widgets.
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *press = static_cast<QMouseEvent *>(event);
        if (widget && widget->window() == m_window && press->button() == Qt::LeftButton) {
            const QPoint pos = m_window->mapFromGlobal(press->globalPosition().toPoint());
            const Qt::Edges edges = edgesAt(m_window->size(), pos);
            // The press is swallowed only once the system has taken over the resize; otherwise the
            // child under the pointer gets it as usual.
            if (edges && m_window->windowHandle() && m_window->windowHandle()->startSystemResize(edges))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvane
