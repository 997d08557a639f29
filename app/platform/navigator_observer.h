#pragma once

namespace orvane {

class Route;

// Told of every change of a navigator's history, after the change. The
// routes stay valid for the duration of the call only. `previousRoute` is the
// route below the changed one (none when there is none).
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;

    virtual void didPush(Route *route, Route *previousRoute) {}
    // `previousRoute` is the route that the pop uncovered.
    virtual void didPop(Route *route, Route *previousRoute) {}
    virtual void didRemove(Route *route, Route *previousRoute) {}
    // `oldRoute` left the history in the same step that `newRoute` entered it.
    virtual void didReplace(Route *newRoute, Route *oldRoute) {}
};

} // namespace orvane
