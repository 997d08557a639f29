/*
 * Turns route pushes and replacements into delayed window grabs saved as PNG files. Both
 * notifications feed renderLater, which copies the route's name before the wait, so the timer
 * never touches the route itself.
 */
#include "app/shell/screen_render_observer.h"

#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/platform/navigator_route.h"

#include <QDir>
#include <QPointer>
#include <QWidget>

namespace orvane {

bool ScreenRenderObserver::isAsked() { return qEnvironmentVariableIntValue("ORVANE_RENDER_PNG") == 1; }

void ScreenRenderObserver::didPush(Route *route, Route *) { renderLater(route); }

void ScreenRenderObserver::didReplace(Route *newRoute, Route *) { renderLater(newRoute); }

void ScreenRenderObserver::renderLater(Route *route)
{
    if (!route || !m_window)
        return;
    QString name = route->settings().name;
    // Slashes would split the file path: "/project/list" becomes "projectlist", while "/" alone
    // leaves nothing and is skipped.
    name.remove(QLatin1Char('/'));
    if (name.isEmpty())
        return;
    QPointer<QWidget> window(m_window);
    // Late enough for the page's entrance animations to settle.
    Clock::instance().singleShot(1500, m_window, [window, name] {
        if (!window)
            return;
        const QString path = QDir::current().filePath(QStringLiteral("orvane-screen-") + name + QStringLiteral(".png"));
        if (window->grab().save(path))
            log(QStringLiteral("ScreenRenderObserver: wrote ") + path);
    });
}

} // namespace orvane
