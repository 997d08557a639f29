/*
 * Checks that NavigationService hands out the navigator it was given for as long as that navigator
 * lives, and null before and after. The service is reached through static calls and the controller
 * through the shared container, so the container is reset at both ends of the test.
 */
#include "app/core/app_container.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace orvane;

TEST(NavigationServiceTest, ContextFollowsTheRootNavigatorsLife)
{
    appContainer().resetForTest();
    EXPECT_EQ(NavigationService::currentContext(), nullptr);
    auto nav = std::make_unique<Navigator>();
    nav->setRoute(QStringLiteral("/FirstView"), [](const QVariant &) { return new QWidget; });
    nav->setRoute(QStringLiteral("/MaintenanceView"), [](const QVariant &) { return new QWidget; });
    nav->pushNamed(QStringLiteral("/FirstView"));
    NavigationService::setNavigator(nav.get());
    EXPECT_EQ(NavigationService::navigator(), nav.get());

    // Code without a view of its own routes through the key's context.
    auto &controller = appContainer().read<ControllerNavigator>();
    controller.goToMaintenanceView(NavigationService::currentContext());
    // The maintenance page takes the place of the first one; nothing is left below it to go back
    // to.
    EXPECT_EQ(nav->routeNames(), QStringList{"/MaintenanceView"});

    // Nobody clears the service by hand: destroying the navigator has to be enough.
    nav.reset();
    EXPECT_EQ(NavigationService::currentContext(), nullptr);
    EXPECT_EQ(NavigationService::navigator(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    appContainer().resetForTest();
}
