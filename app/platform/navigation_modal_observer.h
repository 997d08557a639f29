#pragma once

#include "app/core/change_notifier.h"
#include "app/platform/navigator_observer.h"

#include <QLatin1String>

namespace orvane {

// Counts the open workspace-exit confirmations on the root navigator: overlay
// modal routes (popups, full-screen dialogs) named
// "orvane.modal.workspace_exit". Listeners are told when the count changes.
class NavigationModalObserver : public ChangeNotifier, public NavigatorObserver {
    Q_OBJECT
public:
    static constexpr QLatin1String workspaceExitRouteName{"orvane.modal.workspace_exit"};

    NavigationModalObserver() = default;

    // The process-wide observer that the root view installs.
    static NavigationModalObserver &instance();

    int workspaceExitModalCount() const { return m_count; }
    bool hasWorkspaceExitModal() const { return m_count > 0; }

    void didPush(Route *route, Route *previousRoute) override;
    void didPop(Route *route, Route *previousRoute) override;
    void didRemove(Route *route, Route *previousRoute) override;
    void didReplace(Route *newRoute, Route *oldRoute) override;

private:
    static bool isWorkspaceExitModal(const Route *route);
    void opened(const Route *route);
    void closed(const Route *route);

    int m_count = 0;
};

} // namespace orvane
