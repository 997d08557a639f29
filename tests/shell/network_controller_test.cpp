/*
 * Runs ControllerNetwork against a fake reachability checker and checks what each status event
 * leads to. The fixture puts the container, the fakes and the controller in place for each test,
 * and start() gives the controller its first status. A test then emits statuses and runs the work
 * they put off: processEvents() for the refresh after a reconnect, AfterFrame::pump() for opening
 * the no-internet screen. Results are read from the controller's status, its changed signal, the
 * fakes' counters and the navigator's route stack.
 */
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/platform/controller_config.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/name_resolver.h"
#include "app/platform/navigator.h"
#include "app/remote/controller_network.h"
#include "app/shell/controller_app_update.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/fake_reachability_checker.h"
#include "tests/fixtures/fake_remote_config_client.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_feature_hooks.h"
#include "tests/fixtures/task_runner.h"
#include "tests/fixtures/test_root_navigator.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {
using Status = InternetConnectionStatus;
} // namespace

class ControllerNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The container outlives a single test, so controllers left by an earlier one would
        // otherwise answer here; some tests rely on ControllerConfig not existing yet.
        appContainer().resetForTest();
        // Whether a self-update holds the screen comes through these.
        startUp.install();
        RemoteConfigClient::install(configClient);
        NameResolver::install(resolver);
        auto fake = std::make_unique<FakeReachabilityChecker>();
        // Taken before the move, which leaves fake empty. The controller owns the checker from
        // then on, so this pointer is good only until network is reset or replaced.
        checker = fake.get();
        network = std::make_unique<ControllerNetwork>(std::move(fake));
    }

    void TearDown() override
    {
        // Work still waiting for the end of the frame runs while the controller and the container
        // exist. RunningSelfUpdateIgnoresLostConnections, for one, ends on a disconnect it does
        // not pump.
        AfterFrame::pump();
        network.reset();
        appContainer().resetForTest();
        NameResolver::install(nullptr);
        RemoteConfigClient::install(nullptr);
    }

    void start(Status snapshot)
    {
        // Must come first, because initConnectivity() takes its snapshot during the run below.
        checker->setSnapshot(snapshot);
        auto run = observe(network->initConnectivity());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(run->done);
    }

    ControllerNavigator &navigator() { return appContainer().read<ControllerNavigator>(); }
    // Configuration fetches caused by reconnect refreshes.
    int configFetches() const { return configClient->serverFetchCount(); }

    FakeClock clock;
    LogCapture logs;
    ScopedFeatureHooks startUp;
    std::shared_ptr<FakeRemoteConfigClient> configClient = std::make_shared<FakeRemoteConfigClient>();
    // Answers the back-end reachability check's host look-up.
    std::shared_ptr<FakeNameResolver> resolver = std::make_shared<FakeNameResolver>();
    FakeReachabilityChecker *checker = nullptr;
    std::unique_ptr<ControllerNetwork> network;
};

TEST_F(ControllerNetworkTest, StartMeasuresOnceThenFollowsTheStream)
{
    EXPECT_FALSE(network->statusKnown());
    // Before the first measurement the status already reads disconnected, so it takes
    // statusKnown() to tell "not measured" from "offline".
    EXPECT_EQ(network->connectionStatus(), Status::disconnected);
    QSignalSpy changed(network.get(), &ChangeNotifier::changed);

    start(Status::connected);
    EXPECT_TRUE(network->connectivityStarted());
    EXPECT_TRUE(network->statusKnown());
    EXPECT_TRUE(network->isConnected());
    EXPECT_TRUE(checker->hasListeners());
    EXPECT_EQ(changed.count(), 1);

    runTask(network->initConnectivity());
    // A second start takes no new snapshot: the count stays at 1.
    EXPECT_EQ(checker->snapshotCount(), 1);

    runTask(network->cancelStreamNetwork());
    EXPECT_FALSE(checker->hasListeners());
    EXPECT_FALSE(network->hasStatusSubscription());
}

TEST_F(ControllerNetworkTest, FirstConnectedEventRefreshesNothingAndAReconnectRefreshes)
{
    start(Status::disconnected);
    checker->emitStatus(Status::connected);
    processEvents();
    EXPECT_TRUE(network->isConnected());
    // Although the start was offline, the first connected event does not count as a reconnect, so
    // not even the host look-up runs.
    EXPECT_EQ(resolver->lookupCount(), 0);
    // Asked with contains(), because read() hands out controllers even right after a reset and
    // could create the one whose absence is tested.
    EXPECT_FALSE(appContainer().contains<ControllerConfig>());

    checker->emitStatus(Status::disconnected);
    checker->emitStatus(Status::connected);
    processEvents();
    EXPECT_EQ(resolver->lookupCount(), 1);
    EXPECT_TRUE(appContainer().read<ControllerConfig>().initialized());
    EXPECT_EQ(configFetches(), 1);

    // Once the client exists, the next reconnect only fetches.
    checker->emitStatus(Status::disconnected);
    checker->emitStatus(Status::connected);
    processEvents();
    EXPECT_EQ(configFetches(), 2);
    // Two fetches but one setting of defaults: that step belongs to the first refresh, which also
    // initializes the configuration.
    EXPECT_EQ(configClient->setDefaultsCount(), 1);
}

TEST_F(ControllerNetworkTest, ReconnectWithoutBackEndReachabilityRefreshesNothing)
{
    start(Status::connected);
    // Uses up the first connected event, which refreshes nothing, so the single look-up counted
    // below belongs to the reconnect after it.
    checker->emitStatus(Status::connected);
    resolver->setOnline(false);
    checker->emitStatus(Status::disconnected);
    checker->emitStatus(Status::connected);
    processEvents();
    EXPECT_EQ(resolver->lookupCount(), 1);
    // A failed look-up only holds back the refresh; the status still follows the checker.
    EXPECT_TRUE(network->isConnected());
    EXPECT_FALSE(appContainer().contains<ControllerConfig>());
    EXPECT_EQ(configFetches(), 0);
}

TEST_F(ControllerNetworkTest, LostConnectionOpensTheNoInternetScreenOverTheUsersPlace)
{
    struct Case {
        QString route;
        QStringList expectedStack;
    };
    // The first two routes stay as they are: nothing is opened over the first view, and the
    // no-internet screen is not stacked on itself. The other two keep their whole stack, with the
    // screen added on top.
    const Case cases[] = {
        {"/FirstView", {"/FirstView"}},
        {"/NoInternetView", {"/NoInternetView"}},
        {"/DashboardView", {"/DashboardView", "/NoInternetView"}},
        {"/ProjectEditorView", {"/DashboardView", "/ProjectEditorView", "/NoInternetView"}},
    };
    for (const auto &c : cases) {
        // Gives each case a new navigator controller, which starts on "/FirstView"; that is why
        // this route needs no navigation below.
        appContainer().resetForTest();
        TestRootNavigator root;
        auto &nav = navigator();
        if (c.route == "/NoInternetView")
            nav.goToNoInternetView(&root.navigator());
        else if (c.route == "/DashboardView")
            nav.goToDashboardView(&root.navigator());
        else if (c.route == "/ProjectEditorView")
            nav.goToProjectEditorView(&root.navigator());
        ASSERT_EQ(nav.currentRoute(), c.route);
        const QStringList before = root.routeNames();

        // Replacing the controller destroys the checker the fixture's pointer refers to, so the
        // rest of the loop uses the fake taken from the new controller.
        network = std::make_unique<ControllerNetwork>(std::make_unique<FakeReachabilityChecker>());
        auto &fake = static_cast<FakeReachabilityChecker &>(network->reachabilityChecker());
        runTask(network->initConnectivity());
        fake.emitStatus(Status::disconnected);
        EXPECT_EQ(nav.currentRoute(), c.route) << "moved before the frame ended";
        AfterFrame::pump();

        EXPECT_EQ(nav.routeStack(), c.expectedStack) << c.route.toStdString();
        // True just for the dashboard and the project editor, where the screen was newly opened.
        // The route check keeps out the case that began on that screen.
        if (c.expectedStack.last() == "/NoInternetView" && c.route != "/NoInternetView") {
            EXPECT_EQ(nav.noInternetReturnRoute(), std::optional<QString>(c.route));
            EXPECT_EQ(root.routeNames(), before + QStringList{"/NoInternetView"});
        } else {
            EXPECT_EQ(root.routeNames(), before);
        }
    }
}

TEST_F(ControllerNetworkTest, GateIsDroppedWhenTheConnectionReturnsOrNoNavigatorIsMounted)
{
    TestRootNavigator root;
    navigator().goToDashboardView(&root.navigator());
    start(Status::connected);

    // Both events arrive within one frame. The disconnect has asked for the screen, but by the
    // time the pump runs the connection is back, so the stack must not change.
    checker->emitStatus(Status::disconnected);
    checker->emitStatus(Status::connected);
    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/DashboardView"});

    root.unmount();
    checker->emitStatus(Status::disconnected);
    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/DashboardView"});
}

TEST_F(ControllerNetworkTest, RunningSelfUpdateIgnoresLostConnections)
{
    TestRootNavigator root;
    // Stands on a route the no-internet screen would cover; on the first view it would stay closed
    // even without an update running.
    navigator().goToDashboardView(&root.navigator());
    start(Status::connected);
    // Created after start(), so the change made by the first snapshot is not counted.
    QSignalSpy changed(network.get(), &ChangeNotifier::changed);
    auto &update = appContainer().read<ControllerAppUpdate>();

    for (auto phase : {AppUpdatePhase::updateRequired, AppUpdatePhase::waitingForAi, AppUpdatePhase::downloading,
                       AppUpdatePhase::installing, AppUpdatePhase::relaunching}) {
        update.setPhase(phase);
        checker->emitStatus(Status::disconnected);
        AfterFrame::pump();
        EXPECT_TRUE(network->isConnected()) << int(phase);
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(navigator().routeStack(), QStringList{"/DashboardView"});

    // A failed update no longer holds the screen. The ignored disconnects were not stored, so this
    // one is a real change from connected and gives the first notification.
    update.setPhase(AppUpdatePhase::failed);
    checker->emitStatus(Status::disconnected);
    EXPECT_FALSE(network->isConnected());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ControllerNetworkTest, TrafficMarksTheConnectionOnline)
{
    QSignalSpy changed(network.get(), &ChangeNotifier::changed);
    // Works without initConnectivity(): traffic alone is enough to make the status known.
    network->markOnlineFromTraffic(); // not known yet
    EXPECT_TRUE(network->statusKnown());
    EXPECT_TRUE(network->isConnected());
    EXPECT_EQ(changed.count(), 1);

    network->markOnlineFromTraffic(); // already connected
    EXPECT_EQ(changed.count(), 1);

    start(Status::disconnected);
    EXPECT_FALSE(network->isConnected());
    network->markOnlineFromTraffic();
    EXPECT_TRUE(network->isConnected());
    // One change from the first traffic, one from the disconnected snapshot and one from the
    // traffic after it; the repeated call while connected added none.
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(ControllerNetworkTest, CheckerFailuresAreLogged)
{
    checker->failSnapshot("probe crashed");
    checker->failSubscribe("no stream");
    QSignalSpy changed(network.get(), &ChangeNotifier::changed);
    runTask(network->initConnectivity());

    // Both lines appear, in this order: a failed snapshot does not stop the controller from trying
    // to subscribe.
    EXPECT_EQ(logs.lines(), (QStringList{"ControllerNetwork.initConnectivity snapshot: probe crashed",
                                         "ControllerNetwork.initConnectivity: no stream"}));
    // A failed measurement still settles the status, as disconnected, with a single notification,
    // so listeners are not left waiting for a first result.
    EXPECT_TRUE(network->statusKnown());
    EXPECT_EQ(network->connectionStatus(), Status::disconnected);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(network->hasStatusSubscription());
}
