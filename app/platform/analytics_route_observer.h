#pragma once

#include "app/platform/navigator_observer.h"

namespace orvane {

// Turns page navigation of the root navigator into screen views: a push
// shows the pushed page, a pop the page it uncovers, a replace the new page.
// Dialogs and popups are not screens.
class AnalyticsRouteObserver : public NavigatorObserver {
public:
    // The one instance the root navigator carries.
    static AnalyticsRouteObserver &orvaneRouteObserver();

    void didPush(Route *route, Route *previousRoute) override;
    void didPop(Route *route, Route *previousRoute) override;
    void didReplace(Route *newRoute, Route *oldRoute) override;

private:
    static void _sendScreenView(const Route *route);
};

} // namespace orvane
