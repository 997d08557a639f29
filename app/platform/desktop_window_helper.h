#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <qcorotask.h>

#include <optional>

class QWidget;

namespace orvane {

class Navigator;
class WindowManager;

// Start-up of the top-level window and two layout helpers for pages.
class DesktopWindowHelper {
public:
    static DesktopWindowHelper &instance();

    // Hidden native frame, minimum size, close prevention, then shown
    // maximised over the primary work area and focused. Called before the
    // window is first shown, so it is mapped once, already frameless.
    // Window manager failures reach the caller; a failed fill does not.
    QCoro::Task<void> init(WindowManager &manager);

    // For a later start of the program: the window restored when minimised,
    // raised and focused. A window not shown yet stays hidden; its start-up
    // shows it.
    static void bringToFront(WindowManager &manager);

    static QRect workAreaBoundsForDisplay(QSize displaySize, std::optional<QPoint> visiblePosition,
                                          std::optional<QSize> visibleSize);
    // Wraps child in a widget that insets it (24 left and right by default).
    static QWidget *pageFrame(QWidget *child, QMargins insets = QMargins(24, 0, 24, 0));
    // Space the system reserves along the top of the view: none for a
    // frameless desktop window.
    static double systemChromeClearance(const QWidget *context);
    // With ORVANE_RENDER_PNG=1 in the environment, saves a picture of the
    // window to "orvane-window.png" in the working folder once it settled.
    static void renderWindowWhenAsked(QWidget *window);

private:
    static void showFilledWorkArea(WindowManager &manager);
    static void fillPrimaryWorkArea(WindowManager &manager);
};

// Where the quit confirmation opens: the navigator's top page when it is
// shown, else the navigator, else none.
class DesktopWindowCloseRegistry {
public:
    static void setNavigator(Navigator *navigator);
    static QWidget *resolveDialogContext();
};

} // namespace orvane
