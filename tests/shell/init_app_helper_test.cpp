/*
 * Runs the startup sequence in fake time and checks where it routes, which progress steps it shows
 * and what it logs. FakeInitServices answers the sequence from plain fields and notes what was
 * started; the fixture hands it to InitAppHelper together with a ControllerFirstView, whose change
 * signal feeds the list of percentages. The fields have to be set before a run starts, and the run
 * moves past its delayed steps as the test advances FakeClock. The closing tests use
 * ControllerFirstView without the helper, for its labels, slow-connection state and bar colour.
 */
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/orvane_assert.h"
#include "app/shell/controller_first_view.h"
#include "app/shell/init_app_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// A QCoro task starts running when it is called, so after(0) has already finished when it returns
// and needs no clock advance. With fail set, the error comes after the delay, so after(10, true)
// throws 10 ms into the run.
QCoro::Task<void> after(qint64 ms, bool fail = false)
{
    if (ms > 0)
        co_await Clock::delay(ms);
    if (fail)
        throw OrvaneError(QStringLiteral("backend init failed"));
}

// Despite the name there is no wait: the answer is ready as soon as the call returns.
QCoro::Task<bool> boolAfter(bool value)
{
    co_return value;
}

// The caller works out the value before the wait begins, so a delayed answer carries the time of
// the request, not of its arrival.
QCoro::Task<QDateTime> timeAfter(qint64 ms, QDateTime value)
{
    co_await Clock::delay(ms);
    co_return value;
}

// Scriptable stand-in for the controllers the sequence talks to; records
// what was started and where it routed.
class FakeInitServices : public InitAppServices {
public:
    bool launchFails = false;
    bool signedIn = true;
    // Together with knownDown this gives three states: connected, known to be down, and, with both
    // false, a status not yet known.
    bool connected = true;
    bool knownDown = false;
    bool maintenance = false;
    bool update = false;
    bool online = true;
    qint64 networkOffsetMs = 0;
    qint64 networkDelayMs = 0;
    qint64 sessionDelayMs = 0;
    int launchRuns = 0;
    QStringList events;
    QString route;
    QWidget navigator;

    void checkAppLifeCycle() override { events << "lifecycle"; }
    QCoro::Task<void> ensureLaunchCoreReady() override
    {
        // Counted at the call, so a launch that goes on to fail is included.
        ++launchRuns;
        return after(10, launchFails);
    }
    QCoro::Task<void> initConnectivity() override { return after(5); }
    QCoro::Task<void> initSignIn() override { return after(7); }
    QCoro::Task<void> initConfig() override { return after(3); }
    void deleteLeftoverManagedRuntimes() override { events << "runtimes"; }
    void initNotifications() override { events << "notifications"; }
    void loadProjects() override { events << "loadProjects"; }
    bool isUserSignedIn() override { return signedIn; }
    bool isConnected() override { return connected; }
    bool isKnownDisconnected() override { return knownDown; }
    QCoro::Task<void> initSession() override
    {
        events << "initSession";
        return after(sessionDelayMs);
    }
    QCoro::Task<void> hydrateIdeSettings() override
    {
        events << "hydrateIdeSettings";
        return after(0);
    }
    QCoro::Task<void> syncUserModelFromAuth() override
    {
        events << "syncUser";
        return after(0);
    }
    QCoro::Task<bool> checkInternetConnection() override { return boolAfter(online); }
    QCoro::Task<QDateTime> networkNowUtc() override
    {
        // The offset is added to the fake clock's current time, so a positive value puts the
        // network ahead of the device and a negative one behind it.
        return timeAfter(networkDelayMs, Clock::instance().now().addMSecs(networkOffsetMs));
    }
    QCoro::Task<void> refreshUpdateRequirement() override
    {
        events << "refreshUpdate";
        return after(0);
    }
    QCoro::Task<bool> shouldUpdate() override { return boolAfter(update); }
    bool isMaintenance() override { return maintenance; }
    QWidget *navigatorContext() override { return &navigator; }
    void goToOldAppVersionView(QWidget *) override { route = "/OldAppVersionView"; }
    void goToMaintenanceView(QWidget *) override { route = "/MaintenanceView"; }
    void goToNoInternetView(QWidget *) override { route = "/NoInternetView"; }
    void goToSignInView(QWidget *) override { route = "/SignInView"; }
    void routeSignedInHome(QWidget *) override { route = "home"; }
};

class InitAppHelperTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the clock, services and view
    // outlive the helper that is constructed from the last two.
    FakeClock clock;
    FakeInitServices services;
    ControllerFirstView firstView;
    InitAppHelper helper{services, firstView};
    std::vector<int> progress;

    void SetUp() override
    {
        // A first-view run does not route until the intro has finished, so it is ended here. Doing
        // this before connecting keeps any change it signals out of the progress list.
        firstView.onVideoFinished();
        QObject::connect(&firstView, &ChangeNotifier::changed, [this] {
            // Progress is compared in whole percent: the steps are decimal
            // fractions that doubles cannot hold exactly.
            const int percent = qRound(firstView.loadingValue() * 100);
            // The view can signal without a new loading value, so a percentage equal to the last
            // one is dropped. Only neighbours are compared: a run that fell back from 55 to 15
            // would still show up as 55, 15.
            if (progress.empty() || progress.back() != percent)
                progress.push_back(percent);
        });
    }

    // Starts a first-view run and moves fake time on by 20 s, far beyond the short default delays
    // of the fake services. It does not check the outcome, so callers assert done before they look
    // at routes or progress.
    std::shared_ptr<Observed<void>> runFromFirstView()
    {
        auto run = observe(helper.initApp(true));
        clock.advance(20000);
        return run;
    }
};

} // namespace

TEST(InitAppHelperInstanceTest, AskedForBeforeInstallFailsInsteadOfReadingThroughNull)
{
    // ASSERT leaves the test at once on failure, so the assertion switch below is not touched if a
    // helper is already installed.
    ASSERT_FALSE(InitAppHelper::isInstalled());
    // With throwing turned off, the failed assertion is only logged and instance() goes on to
    // raise its own OrvaneError. EXPECT_THROW does not leave the test on a mismatch, so the switch
    // is turned back on either way.
    setAssertThrows(false);
    LogCapture logs;
    EXPECT_THROW(InitAppHelper::instance(), OrvaneError);
    setAssertThrows(true);
    EXPECT_EQ(logs.count(QStringLiteral("Assertion failed: helper != nullptr")), 1);
}

TEST_F(InitAppHelperTest, SignedInAndOnlineWalksEveryProgressStepThenRoutesHome)
{
    auto run = runFromFirstView();
    ASSERT_TRUE(run->done);
    // The 85 step belongs to the session work; runs that are signed out or not connected go from
    // 55 straight to 100.
    EXPECT_EQ(progress, (std::vector<int>{8, 15, 55, 85, 100}));
    EXPECT_EQ(services.route, "home");
    // Session start and project list are started before routing and not awaited.
    EXPECT_TRUE(services.events.contains("initSession"));
    EXPECT_LT(services.events.indexOf("loadProjects"), services.events.indexOf("refreshUpdate"));
    EXPECT_FALSE(helper.isFirstViewRunActive());
    EXPECT_FALSE(helper.isNavigationLocked());
}

struct RouteCase {
    // GoogleTest finds this friend by argument lookup and prints the case name in failure messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const RouteCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    // The table fills these by position, so changing their order would silently change the meaning
    // of every row.
    bool signedIn, connected, knownDown, maintenance, update;
    const char *route;
    std::vector<int> progress;
};

class InitAppRouteTest : public InitAppHelperTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(InitAppRouteTest, RoutesByState)
{
    const RouteCase &c = GetParam();
    services.signedIn = c.signedIn;
    services.connected = c.connected;
    services.knownDown = c.knownDown;
    services.maintenance = c.maintenance;
    services.update = c.update;
    auto run = runFromFirstView();
    ASSERT_TRUE(run->done);
    EXPECT_EQ(services.route, c.route);
    EXPECT_EQ(progress, c.progress);
}

// Each row gives the five flags, the expected route and the expected percentages. In the second
// row both maintenance and update are set and the old-version page wins; being signed in and
// connected, it is also the only row that passes through 85.
INSTANTIATE_TEST_SUITE_P(
    Table, InitAppRouteTest,
    ::testing::Values(
        RouteCase{"offline_signed_in", true, false, true, false, false, "/NoInternetView", {8, 15, 55, 100}},
        RouteCase{"update_beats_maintenance", true, true, false, true, true, "/OldAppVersionView",
                  {8, 15, 55, 85, 100}},
        RouteCase{"maintenance", false, true, false, true, false, "/MaintenanceView", {8, 15, 55, 100}},
        RouteCase{"signed_out", false, true, false, false, false, "/SignInView", {8, 15, 55, 100}},
        // Unknown status: session work skipped, routing goes on as if connected.
        RouteCase{"status_unknown", true, false, false, false, false, "home", {8, 15, 55, 100}}),
    [](const auto &info) { return std::string(info.param.name); });

// The launch step throws after 10 ms. The run still ends, leaves a user-facing message in the view
// and the real cause in the log, and routes nowhere.
TEST_F(InitAppHelperTest, LaunchCoreFailureShowsTheErrorAndRetryStartsOverFrom008)
{
    LogCapture logs;
    services.launchFails = true;
    auto run = runFromFirstView();
    ASSERT_TRUE(run->done);
    ASSERT_TRUE(firstView.initError().has_value());
    EXPECT_EQ(*firstView.initError(),
              "Could not start Orvane Vivodur. Check your connection and try again.");
    EXPECT_TRUE(logs.contains("InitAppHelper.initApp: backend init failed"));
    EXPECT_TRUE(services.route.isEmpty());
    EXPECT_FALSE(helper.isFirstViewRunActive());

    // Retry: clear the error and run again; the new run starts at 0.08.
    services.launchFails = false;
    firstView.setInitError(std::nullopt);
    // Cleared after setInitError, because a change signalled there would record the old run's
    // percentage and front() would no longer be 8.
    progress.clear();
    auto retry = runFromFirstView();
    ASSERT_TRUE(retry->done);
    // One failed run plus one retry: the failed launch result is not reused.
    EXPECT_EQ(services.launchRuns, 2);
    EXPECT_EQ(progress.front(), 8);
    EXPECT_EQ(services.route, "home");
}

TEST_F(InitAppHelperTest, ClockSkewAbove120SecondsIsLoggedOnce)
{
    struct SkewCase {
        qint64 offsetMs;
        qint64 delayMs;
        bool logged;
    };
    // Skew counts in whole seconds and in both directions: 121000 ms is 121 s and is logged, as is
    // -121500, while 120999 ms is 120 s and is not above the limit. In the last case the answer
    // takes 5001 ms; even then the gap would be 300000 - 5001 = 294999 ms, so only the late
    // arrival explains the silence.
    for (const SkewCase c : {SkewCase{121000, 0, true}, SkewCase{-121500, 0, true}, SkewCase{120999, 0, false},
                             SkewCase{300000, 5001, false}}) {
        // A new capture for each case keeps the previous run's line out of the count.
        LogCapture logs;
        services.networkOffsetMs = c.offsetMs;
        services.networkDelayMs = c.delayMs;
        auto run = runFromFirstView();
        ASSERT_TRUE(run->done);
        EXPECT_EQ(logs.count("InitAppHelper: clock skew "), c.logged ? 1 : 0) << c.offsetMs;
        if (c.offsetMs == 121000) {
            EXPECT_TRUE(logs.contains("InitAppHelper: clock skew 121s"));
        }
    }
}

TEST_F(InitAppHelperTest, HangingSessionStartDelaysNothingAndIsDroppedSilently)
{
    LogCapture logs;
    services.sessionDelayMs = 60000;
    auto run = observe(helper.initApp(true));
    // The awaited fake delays add up to 10 + 5 + 7 + 3 = 25 ms even end to end, so 100 ms is
    // enough unless the run waits for the 60 s session start.
    clock.advance(100);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(services.route, "home");
    // Moves past the end of the session start, so a late complaint about it would be captured too.
    clock.advance(60000);
    EXPECT_EQ(logs.count("InitAppHelper: "), 0);
}

TEST_F(InitAppHelperTest, RestartDuringFirstViewRunDoesNothingAndRunIdsOnlyGrow)
{
    auto first = observe(helper.initApp(true));
    const qint64 firstId = helper.runId();
    auto restart = observe(helper.initApp(false));
    // Checked before the clock moves: the refused restart returns at once rather than queueing
    // behind the first run.
    EXPECT_TRUE(restart->done);
    EXPECT_EQ(helper.runId(), firstId);
    clock.advance(20000);
    ASSERT_TRUE(first->done);

    // Two runs within the same millisecond still get distinct ids.
    auto a = observe(helper.initApp(false));
    const qint64 idA = helper.runId();
    auto b = observe(helper.initApp(false));
    // Fake time stands still between the two calls, so an id taken from the clock alone would
    // repeat.
    EXPECT_GT(helper.runId(), idA);
    clock.advance(20000);
    EXPECT_TRUE(a->done && b->done);
}

TEST_F(InitAppHelperTest, FirstViewRunWaitsForTheIntroBeforeRouting)
{
    // The fixture's view has its intro finished already, so this test needs a fresh view and a
    // helper bound to it.
    ControllerFirstView view;
    InitAppHelper waiting(services, view);
    auto run = observe(waiting.initApp(true));
    clock.advance(5000);
    EXPECT_FALSE(run->done);
    EXPECT_TRUE(services.route.isEmpty());
    view.onVideoFinished();
    clock.advance(100);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(services.route, "home");
}

TEST(ControllerFirstViewTest, LabelsPercentAndSlowConnection)
{
    FakeClock clock;
    ControllerFirstView view;
    struct Case {
        double value;
        const char *label;
        const char *percent;
    };
    // Values outside 0 to 1 are clamped for display: -1 reads as 0% and 1.5 as 100%.
    for (const Case c : {Case{-1, "Starting up", "0%"}, Case{0.08, "Checking connectivity…", "8%"},
                         Case{0.15, "Checking connectivity…", "15%"}, Case{0.55, "Loading configuration…", "55%"},
                         Case{0.85, "Restoring session…", "85%"}, Case{1.5, "Ready", "100%"}}) {
        view.setLoadingValue(c.value);
        EXPECT_EQ(view.progressLabel(), QString::fromUtf8(c.label)) << c.value;
        EXPECT_EQ(view.percentText(), c.percent) << c.value;
    }
    observe(view.initFirstView());
    view.setLoadingValue(0.55);
    clock.advance(59000);
    EXPECT_FALSE(view.isSlowConnection());
    // 59000 + 1000 makes exactly 60000 ms since initFirstView, the point where the connection
    // counts as slow. The label changes while the percentage stays at 55%.
    clock.advance(1000);
    EXPECT_TRUE(view.isSlowConnection());
    EXPECT_EQ(view.progressLabel(), "Slow connection…");
    EXPECT_EQ(view.percentText(), "55%");
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(ControllerFirstViewTest, BarColourBlendsBrandToLightOrange)
{
    ControllerFirstView view;
    // A new view has made no progress, so this is the start colour of the blend; rgba() packs it
    // as alpha, red, green, blue.
    EXPECT_EQ(view.calculateProgressBarColor().rgba(), 0xFFF26623u);
    view.setLoadingValue(1.0);
    EXPECT_EQ(view.calculateProgressBarColor().rgba(), 0xFFF7951Fu);
}
