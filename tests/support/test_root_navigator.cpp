/*
 * Builds a navigator with label pages and hands a raw pointer to NavigationService, while this
 * object keeps ownership. The pointer is withdrawn before the navigator is destroyed, so the
 * service is not left holding it.
 */
#include "tests/support/test_root_navigator.h"

#include "app/platform/navigator.h"
#include "app/shell/navigation_service.h"

#include <QLabel>

namespace orvane::test {

TestRootNavigator::TestRootNavigator() : m_navigator(std::make_unique<Navigator>())
{
    static const QStringList names{
        "/FirstView",        "/SignInView",     "/CompleteProfileView", "/MultiAccountView", "/DashboardView",
        "/AccountBannedView", "/MaintenanceView", "/NoInternetView",     "/OldAppVersionView", "/ProjectEditorView",
    };
    for (const QString &name : names) {
        m_navigator->setRoute(name, [name](const QVariant &) {
            auto *page = new QLabel(name);
            page->setObjectName(name);
            return page;
        });
    }
    m_navigator->pushNamed(QStringLiteral("/FirstView"));
    m_navigator->show();
    NavigationService::setNavigator(m_navigator.get());
}

TestRootNavigator::~TestRootNavigator() { unmount(); }

void TestRootNavigator::unmount()
{
    // Clears the registration only if it is still this navigator, so another one registered since
    // then stays. The destructor's call after an explicit unmount therefore changes nothing.
    if (NavigationService::navigator() == m_navigator.get())
        NavigationService::setNavigator(nullptr);
}

QStringList TestRootNavigator::routeNames() const
{
    QStringList names;
    for (const Route *route : m_navigator->routes())
        names << route->settings().name;
    return names;
}

} // namespace orvane::test
