#pragma once

#include <QStringList>

#include <memory>

namespace orvane {
class Navigator;
}

namespace orvane::test {

// The root navigator as the root view sets it up, with a plain page for each
// named route, shown and registered with NavigationService so that code
// outside views can navigate. Unregisters itself when destroyed.
class TestRootNavigator {
public:
    TestRootNavigator();
    ~TestRootNavigator();

    Navigator &navigator() { return *m_navigator; }
    // Route names of the navigator's history, bottom first.
    QStringList routeNames() const;
    // Takes the navigator away from NavigationService (not mounted).
    void unmount();

private:
    std::unique_ptr<Navigator> m_navigator;
};

} // namespace orvane::test
