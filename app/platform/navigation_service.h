#pragma once

class QWidget;

namespace orvane {

class Navigator;

// The global key of the root navigator: how code that holds no view reaches
// it. The root view sets it once its navigator exists.
class NavigationService {
public:
    static void setNavigator(Navigator *navigator);
    // The navigator while it is alive, else none.
    static Navigator *navigator();
    // The navigator's own context; none before it is mounted and after it is
    // gone, and every reader then does nothing.
    static QWidget *currentContext();
};

} // namespace orvane
