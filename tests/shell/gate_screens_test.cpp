/*
 * Puts the no-internet and maintenance screens on a navigator with the real routes and checks
 * where the user ends up when the connection or the service returns. A test opens a screen through
 * the navigation controller, changes a controller or a fake client, and advances the fake clock so
 * that the resulting navigation can run. The auth client, name resolver and root navigator are
 * installed process-wide in SetUp and removed in TearDown. The last test adds its own launch
 * services to count restarts, and a small separate test covers the loading text.
 */
#include "app/project/controller_project.h"
#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/platform/auth_client.h"
#include "app/platform/controller_config.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"
#include "app/platform/remote_config_client.h"
#include "app/remote/controller_network.h"
#include "app/shell/init_app_helper.h"
#include "app/shell/loading_maintenance_view.h"
#include "app/shell/loading_no_internet_view.h"
#include "app/shell/loading_widget.h"
#include "app/shell/orvane_rezerer_app.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/fake_remote_config_client.h"
#include "tests/fixtures/task_runner.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The real route table on a shown navigator inside the app-wide snack-bar
// host, registered as the root navigator.
class GateScreensTest : public ::testing::Test {
protected:
    FakeClock clock;
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();
    // The back end's host answers its look-up after 100 ms, offline at first.
    std::shared_ptr<FakeNameResolver> resolver = std::make_shared<FakeNameResolver>();
    std::unique_ptr<OrvaneScaffoldMessenger> host;
    // Handed to the messenger in SetUp and not deleted by the fixture, so it must not be used once
    // host has been reset.
    Navigator *nav = nullptr;

    void SetUp() override
    {
        appContainer().resetForTest();
        AuthClient::install(auth);
        nav = new Navigator();
        OrvaneRezererApp::registerRoutes(*nav);
        host = std::make_unique<OrvaneScaffoldMessenger>(nav);
        host->resize(1280, 720);
        host->show();
        // Code that asks the service for the current context, as the launch services below do,
        // gets its navigator from here.
        NavigationService::setNavigator(nav);
        resolver->setOnline(false);
        resolver->setAnswerDelayMs(100);
        NameResolver::install(resolver);
    }
    void TearDown() override
    {
        // The opened project's page starts work that waits on the clock
        // (the billing recovery's call, the workspace attach): let it end
        // while everything it touches is still there.
        clock.advance(120000);
        test::processEvents();
        NameResolver::install(nullptr);
        // The service lets go of the navigator before the messenger that holds it is destroyed.
        // The auth client and the container go last, so they still exist while the pages are being
        // destroyed.
        NavigationService::setNavigator(nullptr);
        host.reset();
        AuthClient::install(nullptr);
        appContainer().resetForTest();
    }
    ControllerNavigator &navigation() { return appContainer().read<ControllerNavigator>(); }
    // Gives null when the current page has another type, so a non-null result also proves which
    // screen is on top.
    template<typename T>
    T *top()
    {
        return qobject_cast<T *>(nav->currentPage());
    }
};

} // namespace

TEST_F(GateScreensTest, ConnectionBackClosesTheOverlayAndShowsTheEditorAgain)
{
    navigation().goToDashboardView(nav);
    // The project page stays only while a project is open.
    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.name = QStringLiteral("Shop");
    appContainer().read<ControllerProject>().setProject(project);
    navigation().goToProjectEditorView(nav);
    // The true opens the screen over the editor, and the returning connection takes it away again.
    // Without the flag, as in the two tests that follow, the user is routed onward by sign-in
    // state.
    navigation().goToNoInternetView(nav, true);
    ASSERT_NE(top<LoadingNoInternetView>(), nullptr);

    appContainer().read<ControllerNetwork>().markOnlineFromTraffic();
    clock.advance(10);
    EXPECT_EQ(navigation().currentRoute(), "/ProjectEditorView");
    // The whole stack is compared, so an editor pushed a second time would fail even though the
    // current route is right.
    EXPECT_EQ(nav->routeNames(), (QStringList{"/DashboardView", "/ProjectEditorView"}));
}

TEST_F(GateScreensTest, ConnectionBackAfterStartUpRoutesSignedOutUsersToSignIn)
{
    navigation().goToNoInternetView(nav);
    appContainer().read<ControllerNetwork>().markOnlineFromTraffic();
    clock.advance(10);
    EXPECT_EQ(navigation().currentRoute(), "/SignInView");
}

TEST_F(GateScreensTest, ConnectionBackAfterStartUpRoutesSignedInUsersHome)
{
    // Two sources have to agree on u1: the auth client says that somebody is signed in, and the
    // account's user model decides where to go. The ban gives a route of its own, which shows that
    // the model was consulted.
    auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
    UserModel banned;
    banned.userProvider = UserProvider{"u1", "Ada", {}, false, false, {}};
    banned.provider = "google";
    banned.isBanned = true;
    appContainer().read<ControllerAccount>().setUser(banned);
    navigation().goToNoInternetView(nav);
    appContainer().read<ControllerNetwork>().markOnlineFromTraffic();
    clock.advance(10);
    EXPECT_EQ(navigation().currentRoute(), "/AccountBannedView");
}

TEST_F(GateScreensTest, ReconnectRunsOneCheckAndOfflineShowsTheSnackBarAndReenables)
{
    navigation().goToNoInternetView(nav);
    auto *screen = top<LoadingNoInternetView>();
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(screen->reconnectButton(), Qt::LeftButton);
    // The first click has disabled the button, so this one is ignored by the widget. The direct
    // call after it bypasses the button and tests the screen's own guard; a single look-up must
    // result from all three.
    QTest::mouseClick(screen->reconnectButton(), Qt::LeftButton);
    screen->reconnect();
    EXPECT_TRUE(screen->isReconnecting());
    EXPECT_FALSE(screen->reconnectButton()->isEnabled());
    // Exactly the resolver's answer delay, so the look-up has just ended offline when the button
    // is checked.
    clock.advance(100);
    EXPECT_EQ(resolver->lookupCount(), 1);
    EXPECT_FALSE(screen->isReconnecting());
    EXPECT_TRUE(screen->reconnectButton()->isEnabled());
    ASSERT_TRUE(host->current().has_value());
    EXPECT_EQ(host->current()->content, LoadingNoInternetView::kStillOffline);
    EXPECT_EQ(host->current()->durationMs, 5000);
    EXPECT_EQ(navigation().currentRoute(), "/NoInternetView");
}

TEST_F(GateScreensTest, ReconnectOnlineAndAFlappingConnectionLeaveOnce)
{
    navigation().goToDashboardView(nav);
    navigation().goToNoInternetView(nav, true);
    auto *screen = top<LoadingNoInternetView>();
    resolver->setOnline(true);
    screen->reconnect();
    auto &network = appContainer().read<ControllerNetwork>();
    // The connection is reported twice: at once by traffic, and after 100 ms by the look-up that
    // reconnect started. The first report closes the screen, and the second must not close another
    // page.
    network.markOnlineFromTraffic();
    clock.advance(200);
    // One more notice after the screen has gone. If it still led to a pop, /DashboardView would be
    // missing from the stack.
    network.notifyListeners();
    clock.advance(10);
    EXPECT_EQ(nav->routeNames(), QStringList{"/DashboardView"});
    // The controller keeps its own list of routes, which has to stay in step with the navigator's.
    EXPECT_EQ(navigation().routeStack(), QStringList{"/DashboardView"});
}

TEST(LoadingWidgetTest, BlankMessageShowsLoading)
{
    // The text is trimmed before it is tested for being empty, so three spaces count as no
    // message, and the null string given to the widget below ends in the same text.
    EXPECT_EQ(LoadingWidget::displayText("   "), "Loading…");
    EXPECT_EQ(LoadingWidget::displayText("  Busy \n"), "Busy");
    LoadingWidget w(QString(), Qt::white);
    EXPECT_EQ(w.text(), "Loading…");
}

namespace {
// Counts restarts of the sequence and routes like the start-up would.
class RestartServices : public InitAppServices {
public:
    int runs = 0;
    void checkAppLifeCycle() override {}
    // Completes at once and raises the counter, so a restarted sequence shows up in runs without
    // any real launch work.
    QCoro::Task<void> ensureLaunchCoreReady() override
    {
        ++runs;
        co_return;
    }
    QCoro::Task<void> initConnectivity() override { co_return; }
    QCoro::Task<void> initSignIn() override { co_return; }
    QCoro::Task<void> initConfig() override { co_return; }
    void deleteLeftoverManagedRuntimes() override {}
    void initNotifications() override {}
    void loadProjects() override {}
    // Signed out, connected and with no update due, the sequence is left with maintenance as the
    // one answer that varies.
    bool isUserSignedIn() override { return false; }
    bool isConnected() override { return true; }
    bool isKnownDisconnected() override { return false; }
    QCoro::Task<void> initSession() override { co_return; }
    QCoro::Task<void> hydrateIdeSettings() override { co_return; }
    QCoro::Task<void> syncUserModelFromAuth() override { co_return; }
    QCoro::Task<bool> checkInternetConnection() override { co_return false; }
    QCoro::Task<QDateTime> networkNowUtc() override { co_return Clock::instance().now(); }
    QCoro::Task<void> refreshUpdateRequirement() override { co_return; }
    QCoro::Task<bool> shouldUpdate() override { co_return false; }
    // Reads the live configuration and not a fixed value, so the update pushed by the test decides
    // whether the restarted sequence returns to maintenance or goes on to sign-in.
    bool isMaintenance() override { return appContainer().read<ControllerConfig>().remoteConfig().isMaintenance; }
    QWidget *navigatorContext() override { return NavigationService::currentContext(); }
    void goToOldAppVersionView(QWidget *c) override { appContainer().read<ControllerNavigator>().goToOldAppVersionView(c); }
    void goToMaintenanceView(QWidget *c) override { appContainer().read<ControllerNavigator>().goToMaintenanceView(c); }
    void goToNoInternetView(QWidget *c) override { appContainer().read<ControllerNavigator>().goToNoInternetView(c); }
    void goToSignInView(QWidget *c) override { appContainer().read<ControllerNavigator>().goToSignInView(c); }
    // Left empty because isUserSignedIn answers false here.
    void routeSignedInHome(QWidget *) override {}
};
} // namespace

TEST_F(GateScreensTest, MaintenanceOffRestartsTheSequenceOnceAndRoutesOn)
{
    auto remote = std::make_shared<FakeRemoteConfigClient>();
    RemoteConfigClient::install(remote);
    RestartServices services;
    InitAppHelper::install(std::make_unique<InitAppHelper>(services, appContainer().read<ControllerFirstView>()));
    // Set before initConfig runs, so that the first fetch already brings maintenance.
    remote->setServerValue("isMaintenance", true);
    auto &config = appContainer().read<ControllerConfig>();
    runTask(config.initConfig());
    ASSERT_TRUE(config.remoteConfig().isMaintenance);

    navigation().goToMaintenanceView(nav);
    auto *screen = top<LoadingMaintenanceView>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->message()->text(), "Orvane Vivodur is under maintenance.\nPlease check back soon.");

    // The update goes from the remote client to the config controller, from there to the screen,
    // and then to the installed helper, whose restarted sequence calls goToSignInView. One pushed
    // update must give one run.
    remote->pushUpdate({{"isMaintenance", false}});
    clock.advance(10);
    EXPECT_EQ(services.runs, 1);
    EXPECT_EQ(navigation().currentRoute(), "/SignInView");

    // The same screen instance never asks twice.
    EXPECT_TRUE(screen->restartRequested());
    // The helper was built with the local services object, so it is removed before that object
    // goes out of scope.
    InitAppHelper::install(nullptr);
    RemoteConfigClient::install(nullptr);
}
