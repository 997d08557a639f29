#pragma once

#include "app/platform/navigator_observer.h"

class QWidget;

namespace orvane {

// With ORVANE_RENDER_PNG=1, saves a picture of the window a moment after
// each page is shown, as orvane-screen-<route>.png in the working folder, so
// that a person can look at every screen a run went through.
class ScreenRenderObserver : public NavigatorObserver {
public:
    explicit ScreenRenderObserver(QWidget *window) : m_window(window) {}
    static bool isAsked();

    void didPush(Route *route, Route *previousRoute) override;
    void didReplace(Route *newRoute, Route *oldRoute) override;

private:
    void renderLater(Route *route);
    QWidget *m_window;
};

} // namespace orvane
