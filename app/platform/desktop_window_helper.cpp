/*
 * Prepares the main window at start-up and offers small helpers for page layout, a window picture
 * and the parent of the quit dialog. init() hides and configures the window, then
 * showFilledWorkArea() sizes, maximises, shows and focuses it through the WindowManager it is
 * given. The close registry is separate and shares one process-wide Navigator pointer.
 */
#include "app/platform/desktop_window_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/platform/navigator.h"
#include "app/platform/window_manager.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPointer>
#include <QWidget>

namespace orvane {

DesktopWindowHelper &DesktopWindowHelper::instance()
{
    static DesktopWindowHelper helper;
    return helper;
}

QCoro::Task<void> DesktopWindowHelper::init(WindowManager &manager)
{
    manager.ensureInitialized();
    manager.hideWindow();
    manager.applyStartOptions(WindowStartOptions{
        QStringLiteral("Orvane Vivodur"),
        QSize(AppConstant::minimumWindowWidth, AppConstant::minimumWindowHeight), QColor::fromRgba(0xFF1A1A26)});
    manager.setPreventClose(true);
    showFilledWorkArea(manager);
    // Makes this a coroutine although it awaits nothing, so an exception from the steps above is
    // held in the task and thrown where that is awaited.
    co_return;
}

void DesktopWindowHelper::showFilledWorkArea(WindowManager &manager)
{
    if (manager.isMinimized())
        manager.restore();
    // Sized before it is maximised and shown, so the window already covers the primary work area
    // when it appears.
    fillPrimaryWorkArea(manager);
    manager.maximize();
    manager.showWindow();
    // The state is read again after showing, since the window may still come up minimised or not
    // maximised; each case repeats just the steps it needs.
    if (manager.isMinimized()) {
        manager.restore();
        fillPrimaryWorkArea(manager);
        manager.maximize();
    } else if (!manager.isMaximized()) {
        manager.maximize();
    }
    manager.focus();
}

void DesktopWindowHelper::fillPrimaryWorkArea(WindowManager &manager)
{
    try {
        const DisplayInfo display = manager.primaryDisplay();
        const QRect bounds = workAreaBoundsForDisplay(display.size, display.visiblePosition, display.visibleSize);
        // An empty rectangle is no usable size, so the window keeps the bounds it had.
        if (bounds.width() <= 0 || bounds.height() <= 0)
            return;
        manager.setBounds(bounds);
    } catch (...) {
        log(QStringLiteral("DesktopWindowHelper: failed to fill work area: ") +
            errorWithStack(errorText(std::current_exception())));
        // With no display data to go by, a fixed size takes the place of the work area.
        manager.setSize(QSize(AppConstant::fallbackWindowWidth, AppConstant::fallbackWindowHeight));
    }
}

void DesktopWindowHelper::bringToFront(WindowManager &manager)
{
    if (manager.isMinimized())
        manager.restore();
    manager.focus();
}

QRect DesktopWindowHelper::workAreaBoundsForDisplay(QSize displaySize, std::optional<QPoint> visiblePosition,
                                                    std::optional<QSize> visibleSize)
{
    // Size and position fall back separately. A 1920x1080 display with visible size 1920x1040 at
    // (0, 40) gives that very rectangle; a visible size of 0x1040 is rejected and gives 1920x1080,
    // still at (0, 40).
    const QSize extent =
        visibleSize && visibleSize->width() > 0 && visibleSize->height() > 0 ? *visibleSize : displaySize;
    const QPoint origin = visiblePosition.value_or(QPoint(0, 0));
    return QRect(origin, extent);
}

QWidget *DesktopWindowHelper::pageFrame(QWidget *child, QMargins insets)
{
    auto *frame = new QWidget;
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(insets);
    layout->setSpacing(0);
    // The layout makes the frame the child's parent, so deleting the frame deletes the child too.
    // The frame itself has no parent yet and belongs to the caller.
    layout->addWidget(child);
    return frame;
}

double DesktopWindowHelper::systemChromeClearance(const QWidget *context)
{
    if (!context)
        return 0.0;
    return double(context->contentsMargins().top());
}

void DesktopWindowHelper::renderWindowWhenAsked(QWidget *window)
{
    // Only the number 1 turns this on; an unset variable or text such as "true" reads as 0.
    if (qEnvironmentVariableIntValue("ORVANE_RENDER_PNG") != 1 || !window)
        return;
    // Long enough for the first frames and the title bar's one-frame delay.
    Clock::instance().singleShot(1500, window, [window] {
        const QString path = QDir::current().filePath(QStringLiteral("orvane-window.png"));
        if (window->grab().save(path))
            log(QStringLiteral("DesktopWindowHelper: wrote ") + path);
    });
}

namespace {
// A QPointer becomes null when the Navigator is destroyed, so a quit after that finds no dialog
// parent instead of a dangling one.
QPointer<Navigator> g_closeDialogNavigator;
}

void DesktopWindowCloseRegistry::setNavigator(Navigator *navigator) { g_closeDialogNavigator = navigator; }

QWidget *DesktopWindowCloseRegistry::resolveDialogContext()
{
    Navigator *navigator = g_closeDialogNavigator.data();
    if (!navigator)
        return nullptr;
    // The page may exist without being mounted, in which case the Navigator itself is tried next.
    if (QWidget *page = navigator->currentPage(); page && Navigator::isMounted(page))
        return page;
    if (Navigator::isMounted(navigator))
        return navigator;
    return nullptr;
}

} // namespace orvane
