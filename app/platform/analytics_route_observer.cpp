/*
 * Each navigator callback picks the route that is now in view, and _sendScreenView drops null,
 * non-page and unnamed routes before it starts the report without waiting.
 */
#include "app/platform/analytics_route_observer.h"

#include "app/core/spawn.h"
#include "app/platform/analytics_helper.h"
#include "app/platform/navigator.h"
#include "app/platform/navigator_route.h"

namespace orvane {

AnalyticsRouteObserver &AnalyticsRouteObserver::orvaneRouteObserver()
{
    static AnalyticsRouteObserver observer;
    return observer;
}

void AnalyticsRouteObserver::didPush(Route *route, Route *) { _sendScreenView(route); }

void AnalyticsRouteObserver::didPop(Route *route, Route *previousRoute)
{
    // Closing a dialog uncovers no new screen.
    if (route && route->isPageRoute())
        _sendScreenView(previousRoute);
}

void AnalyticsRouteObserver::didReplace(Route *newRoute, Route *) { _sendScreenView(newRoute); }

void AnalyticsRouteObserver::_sendScreenView(const Route *route)
{
    // The null test sits here so that the callbacks can hand over their routes unchecked, as
    // didPop does with previousRoute.
    if (!route || !route->isPageRoute())
        return;
    const QString name = route->settings().name.trimmed();
    if (name.isEmpty())
        return;
    spawn(AnalyticsHelper::sendAnalyticsScreen(name), QStringLiteral("AnalyticsRouteObserver"));
}

} // namespace orvane
