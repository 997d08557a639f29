/*
 * Turns the navigator's route events into a count of open workspace-exit confirmations: each event
 * is reduced to a route opening, a route closing or both, and other routes are ignored.
 */
#include "app/platform/navigation_modal_observer.h"

#include "app/platform/navigator.h"
#include "app/platform/navigator_route.h"

namespace orvane {

NavigationModalObserver &NavigationModalObserver::instance()
{
    static NavigationModalObserver observer;
    return observer;
}

bool NavigationModalObserver::isWorkspaceExitModal(const Route *route)
{
    // The null check also serves the observer calls, which pass their route on unchecked.
    return route && route->isOverlayModal() && route->settings().name == workspaceExitRouteName;
}

void NavigationModalObserver::opened(const Route *route)
{
    if (!isWorkspaceExitModal(route))
        return;
    ++m_count;
    notifyListeners();
}

void NavigationModalObserver::closed(const Route *route)
{
    // A confirmation that opened before this observer was installed can close
    // after it; the count stays at 0.
    if (!isWorkspaceExitModal(route) || m_count == 0)
        return;
    --m_count;
    notifyListeners();
}

void NavigationModalObserver::didPush(Route *route, Route *)
{
    opened(route);
}

void NavigationModalObserver::didPop(Route *route, Route *)
{
    closed(route);
}

void NavigationModalObserver::didRemove(Route *route, Route *)
{
    closed(route);
}

void NavigationModalObserver::didReplace(Route *newRoute, Route *oldRoute)
{
    // The old route is counted out first. Replacing one confirmation by another takes the count
    // from 1 to 0 and back to 1, and listeners are told twice.
    closed(oldRoute);
    opened(newRoute);
}

} // namespace orvane
