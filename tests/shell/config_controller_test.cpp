/*
 * Runs ControllerConfig against a fake remote config client and a fake clock, from start-up
 * through live updates and app resumes. Values go from the client through the controller's key
 * rules into a RemoteConfigModel, and the tests compare that model, the log lines, the stored
 * version and the routes. A maintenance flag that turns on while the app runs also requests a
 * route change, which happens only when AfterFrame::pump() is called. The container has to be
 * reset and the fake installed before config() is first used, because the controller is then built
 * around that client.
 */
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/app_lifecycle_helper.h"
#include "app/platform/controller_config.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/navigator.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_remote_config_client.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/fixtures/test_root_navigator.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Has to equal the key under which the controller stores the required Windows version. SetUp()
// removes it, so a version saved by an earlier test cannot pass for a new one.
const QString kVersionKey = QStringLiteral("last_remote_app_version_windows");
const QString kDnsError = QStringLiteral("SocketException: Failed host lookup: 'config.example.com'");

// The storage helper is a single shared instance, so it is initialised by the first caller and
// reused afterwards. The directory is static because the storage stays bound to it for all later
// tests.
GetStorageHelper &readyLocalStorage()
{
    static QTemporaryDir dir;
    auto &storage = GetStorageHelper::instance();
    if (!storage.isReady())
        runTask(storage.initAt(dir.path()));
    return storage;
}

// The controller also logs the model's text without a prefix, so tests that look at failures
// filter by prefix first.
QStringList linesStartingWith(const LogCapture &logs, const QString &prefix)
{
    QStringList out;
    for (const auto &line : logs.lines()) {
        if (line.startsWith(prefix))
            out << line;
    }
    return out;
}

} // namespace

class ControllerConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops the controllers of the previous test before the new client goes in.
        appContainer().resetForTest();
        RemoteConfigClient::install(client);
        readyLocalStorage().getStorage().remove(kVersionKey);
        AppLifecycleHelper::instance().checkAppLifeCycle();
    }

    void TearDown() override
    {
        // Runs callbacks that are still queued while the container is as the test left it, so none
        // of them fires in the next test.
        AfterFrame::pump();
        appContainer().resetForTest();
        RemoteConfigClient::install(nullptr);
        // A save still pending when the test ends would be left suspended.
        runTask(readyLocalStorage().flush());
    }

    ControllerConfig &config() { return appContainer().read<ControllerConfig>(); }
    ControllerNavigator &navigator() { return appContainer().read<ControllerNavigator>(); }

    // Runs initConfig to its end; fetches answer at once unless a delay is set.
    void initConfig()
    {
        auto run = observe(config().initConfig());
        // A failed ASSERT leaves only this helper, and the calling test runs on after it.
        ASSERT_TRUE(run->done);
        ASSERT_FALSE(run->error);
    }

    // Puts the event straight on the lifecycle stream. The tests call it after initConfig(), when
    // the controller's listener is installed.
    void resume() { AppLifecycleHelper::instance().lifecycleEvents().add(AppLifecycleState::resumed); }

    // Members are built in this order and destroyed in reverse, so the clock exists before the
    // client and outlives it.
    FakeClock clock;
    LogCapture logs;
    std::shared_ptr<FakeRemoteConfigClient> client = std::make_shared<FakeRemoteConfigClient>();
};

TEST_F(ControllerConfigTest, ServerValuesAreCorrectedByTheKeyRules)
{
    const QString defaultWindowsUrl = RemoteConfigModel{}.appDownloadUrlWindows;
    struct Case {
        QVariantMap server;
        // A row names only the fields that differ from the defaults. Values that break a rule
        // therefore do not appear here, such as a margin of 100, which goes back to 30.
        RemoteConfigModel expected;
    };
    // The rows probe the edges of each rule. The margin must lie between 1 and 99, security may be
    // 0 or more, the output ratio 1 or more, and the commission 0 to 100, so 101 falls back to 5
    // while 0 is kept. Security at 250 and the ratio at 300 show that these two are not capped at
    // 100. The text 99999999999 ends as 0, like unreadable text. Version and address texts are
    // trimmed, and blank ones give the default.
    const Case cases[] = {
        {{}, RemoteConfigModel{}},
        {{{"billingMarginPercent", 0}, {"billingSecurityPercent", 0}, {"billingAssumedOutputRatioPercent", 0},
          {"marketplaceCommissionPercent", 101}},
         RemoteConfigModel{.billingSecurityPercent = 0}},
        {{{"billingMarginPercent", 100}, {"billingSecurityPercent", -1}, {"billingAssumedOutputRatioPercent", 1},
          {"marketplaceCommissionPercent", 0}},
         RemoteConfigModel{.billingAssumedOutputRatioPercent = 1, .marketplaceCommissionPercent = 0}},
        {{{"billingMarginPercent", 99}, {"billingSecurityPercent", 250}, {"billingAssumedOutputRatioPercent", 300},
          {"marketplaceCommissionPercent", 100}},
         RemoteConfigModel{.billingMarginPercent = 99,
                           .billingSecurityPercent = 250,
                           .billingAssumedOutputRatioPercent = 300,
                           .marketplaceCommissionPercent = 100}},
        // Unreadable integers count as 0, which security accepts and the others do not.
        {{{"billingMarginPercent", "abc"}, {"billingSecurityPercent", "12.5"}, {"billingAssumedOutputRatioPercent", ""},
          {"marketplaceCommissionPercent", "-"}},
         RemoteConfigModel{.billingSecurityPercent = 0, .marketplaceCommissionPercent = 0}},
        {{{"billingMarginPercent", "1"}, {"billingSecurityPercent", "99999999999"}},
         RemoteConfigModel{.billingMarginPercent = 1, .billingSecurityPercent = 0}},
        {{{"appVersionAndroid", " 2.1.0 "}, {"appVersionIos", ""}, {"appVersionWeb", "\t"},
          {"appVersionWindows", "3.0.0"}, {"appVersionMacOS", " 4.0.1"},
          {"appDownloadUrlMacOS", " https://dl.example.com/mac.dmg "}, {"appDownloadUrlWindows", "   "}},
         RemoteConfigModel{.appVersionAndroid = "2.1.0",
                           .appVersionWindows = "3.0.0",
                           .appVersionMacOS = "4.0.1",
                           .appDownloadUrlMacOS = "https://dl.example.com/mac.dmg",
                           .appDownloadUrlWindows = defaultWindowsUrl}},
    };
    for (const auto &c : cases) {
        // Each row needs a controller that has seen no other values, so the container is reset and
        // a new fake installed before initConfig() reads the controller again.
        appContainer().resetForTest();
        client = std::make_shared<FakeRemoteConfigClient>();
        RemoteConfigClient::install(client);
        client->setServerValues(c.server);
        initConfig();
        // The text form covers the twelve keys, so one comparison checks them together and a
        // mismatch prints both sets.
        EXPECT_EQ(config().remoteConfig().toString(), c.expected.toString());
    }
}

TEST_F(ControllerConfigTest, MaintenanceFlagTexts)
{
    struct Case {
        QVariant server; // invalid: the key is not on the server
        bool expected;
    };
    // Blanks and case do not matter here: " 1 " counts as true, although the client's own boolean
    // reading does not trim. Unknown words such as "maybe" count as false.
    const Case cases[] = {
        {" TRUE ", true}, {"1", true}, {true, true}, {"yes", true}, // the client itself reads "yes" as true
        {"false", false}, {"0", false}, {"", false}, {" 1 ", true}, {"maybe", false}, {QVariant(), false},
    };
    for (const auto &c : cases) {
        appContainer().resetForTest();
        client = std::make_shared<FakeRemoteConfigClient>();
        RemoteConfigClient::install(client);
        // The last row must leave the key off the server altogether, so that the default is what
        // gets tested.
        if (c.server.isValid())
            client->setServerValue("isMaintenance", c.server);
        initConfig();
        EXPECT_EQ(config().remoteConfig().isMaintenance, c.expected) << c.server.toString().toStdString();
    }
}

TEST_F(ControllerConfigTest, RequiredVersionFromTheServerIsKeptLocally)
{
    auto &storage = readyLocalStorage();

    initConfig(); // nothing on the server: the default is not written
    EXPECT_FALSE(config().hasRemoteAppVersion());
    EXPECT_FALSE(storage.getByKey(kVersionKey).isValid());

    // Blanks give "1.0.0" and still count as a server value.
    client->pushUpdate({{"appVersionWindows", "   "}});
    // The controller activates as soon as the update event arrives, so the new model can be read
    // without moving the clock.
    EXPECT_EQ(config().remoteConfig().appVersionWindows, "1.0.0");
    EXPECT_TRUE(config().hasRemoteAppVersion());
    EXPECT_EQ(storage.getByKey<QString>(kVersionKey), "1.0.0");

    client->pushUpdate({{"appVersionWindows", " 2.4.1 "}});
    // The trimmed text is stored, not the text as the server sent it.
    EXPECT_EQ(storage.getByKey<QString>(kVersionKey), "2.4.1");

    // Back to the default: the flag drops, the last server value stays.
    client->pushUpdate({{"billingMarginPercent", 40}});
    // pushUpdate() replaces the server's whole set, so sending only the margin takes the version
    // key away.
    EXPECT_FALSE(config().hasRemoteAppVersion());
    EXPECT_EQ(config().remoteConfig().appVersionWindows, "1.0.0");
    EXPECT_EQ(storage.getByKey<QString>(kVersionKey), "2.4.1");
}

TEST_F(ControllerConfigTest, OfflineErrorsEndTheFetchAtOnce)
{
    // The error arrives as text, so each row is a wording that has to be recognised as being
    // offline.
    const QStringList offline{kDnsError, "The hostname could not be found.", "nodename nor servname provided",
                              "SocketException: Connection refused"};
    for (const QString &error : offline) {
        appContainer().resetForTest();
        client = std::make_shared<FakeRemoteConfigClient>();
        RemoteConfigClient::install(client);
        // Every fetch fails, so a wrongly started retry would show up as a second server fetch and
        // a second log line.
        client->failEveryFetch(error);
        logs.clear();

        initConfig(); // finishes without the clock moving

        EXPECT_EQ(client->serverFetchCount(), 1) << error.toStdString();
        EXPECT_EQ(linesStartingWith(logs, "ControllerConfig."),
                  QStringList{"ControllerConfig.fetchAndActivate attempt 1/3: " + error});
        // A failed fetch still counts as initialised, so start-up goes on with the default values.
        EXPECT_TRUE(config().initialized());
    }
}

TEST_F(ControllerConfigTest, TimeOutsAreRetriedAfter400And800Milliseconds)
{
    client->setServerValue("billingMarginPercent", 44);
    // Far longer than the 10000 ms time out, so each of the three attempts runs into it.
    client->setFetchDelayMs(60000);
    auto run = observe(config().initConfig());
    // Moves the clock on by the given time and returns the number of fetches started so far.
    const auto fetchesAt = [&](qint64 ms) {
        clock.advance(ms);
        return client->serverFetchCount();
    };
    EXPECT_EQ(client->serverFetchCount(), 1);
    // Attempt 1 times out at 10000 ms and attempt 2 starts 400 ms later, at 10400. That one times
    // out at 20400, and attempt 3 starts after 800 ms, at 21200. Each pair of checks looks one
    // millisecond before the start and then at it.
    EXPECT_EQ(fetchesAt(10000 + 399), 1);
    EXPECT_EQ(fetchesAt(1), 2);
    EXPECT_EQ(fetchesAt(10000 + 799), 2);
    EXPECT_EQ(fetchesAt(1), 3);
    EXPECT_FALSE(run->done);
    // The third attempt times out at 31200 ms and the run ends there, with no further wait after
    // the last attempt.
    clock.advance(10000);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(client->serverFetchCount(), 3);

    const QString timeout = "TimeoutException: Future not completed after 0:00:10.000000";
    EXPECT_EQ(linesStartingWith(logs, "ControllerConfig."),
              (QStringList{"ControllerConfig.fetchAndActivate attempt 1/3: " + timeout,
                           "ControllerConfig.fetchAndActivate attempt 2/3: " + timeout,
                           "ControllerConfig.fetchAndActivate attempt 3/3: " + timeout}));
    EXPECT_EQ(config().remoteConfig().billingMarginPercent, 30);
    EXPECT_TRUE(config().initialized());
    // The three answers would fall due at 60000, 70400 and 81200 ms. The clock now stands at
    // 151200, past all of them, and the margin is still the default 30 and not 44.
    clock.advance(120000); // late answers change nothing
    EXPECT_EQ(config().remoteConfig().billingMarginPercent, 30);
}

TEST_F(ControllerConfigTest, AFailedAttemptIsFollowedByOneThatSucceeds)
{
    client->setServerValue("billingMarginPercent", 44);
    client->failNextFetches({"HttpException: 503", "HttpException: 503"});
    auto run = observe(config().initConfig());
    // These failures come at once, without a time out, so only the waits of 400 and 800 ms
    // separate the attempts.
    clock.advance(400);
    EXPECT_EQ(client->serverFetchCount(), 2);
    clock.advance(800);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(client->serverFetchCount(), 3);
    EXPECT_EQ(config().remoteConfig().billingMarginPercent, 44);
    // One line for each failed attempt; the successful third adds none with this prefix.
    EXPECT_EQ(linesStartingWith(logs, "ControllerConfig.").size(), 2);
}

TEST_F(ControllerConfigTest, MaintenanceSwitchedOnWhileRunningMovesAfterTheFrame)
{
    TestRootNavigator root;
    initConfig();
    navigator().goToDashboardView(&root.navigator());
    ASSERT_EQ(navigator().currentRoute(), "/DashboardView");

    client->pushUpdate({{"isMaintenance", "true"}});
    EXPECT_TRUE(config().remoteConfig().isMaintenance);
    // The model changes at once but the route does not, as the move is put off until the frame has
    // ended.
    EXPECT_EQ(navigator().currentRoute(), "/DashboardView");
    AfterFrame::pump();
    // The move replaces the whole stack, so the dashboard is not left underneath to go back to.
    EXPECT_EQ(navigator().routeStack(), QStringList{"/MaintenanceView"});
    EXPECT_EQ(root.routeNames(), QStringList{"/MaintenanceView"});

    // Off and on again while already there: nothing moves.
    client->pushUpdate({{"isMaintenance", "false"}});
    client->pushUpdate({{"isMaintenance", "1"}});
    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/MaintenanceView"});
    EXPECT_EQ(root.routeNames(), QStringList{"/MaintenanceView"});
}

TEST_F(ControllerConfigTest, MaintenanceOffBeforeTheFrameEndsOrWithoutNavigatorMovesNothing)
{
    TestRootNavigator root;
    initConfig();
    navigator().goToDashboardView(&root.navigator());

    client->pushUpdate({{"isMaintenance", "true"}});
    // The flag is looked at again when the queued callback runs, so switching it off before the
    // pump cancels the move.
    client->pushUpdate({{"isMaintenance", "false"}});
    AfterFrame::pump();
    EXPECT_EQ(navigator().currentRoute(), "/DashboardView");

    // Without a mounted navigator the move is skipped, and the recorded route stays at the
    // dashboard too. The flag was off before this push, so it does turn on again here.
    root.unmount();
    client->pushUpdate({{"isMaintenance", "true"}});
    AfterFrame::pump();
    EXPECT_EQ(navigator().currentRoute(), "/DashboardView");
}

TEST_F(ControllerConfigTest, MaintenanceOnAtStartUpLeavesRoutingToTheFirstView)
{
    TestRootNavigator root;
    client->setServerValue("isMaintenance", "true");
    initConfig();
    // Gives a queued move the chance to run, so the unchanged route shows that start-up did not
    // request one.
    AfterFrame::pump();
    EXPECT_TRUE(config().remoteConfig().isMaintenance);
    EXPECT_EQ(navigator().currentRoute(), "/FirstView");
    EXPECT_EQ(root.routeNames(), QStringList{"/FirstView"});
}

TEST_F(ControllerConfigTest, ResumeRefreshesAtMostEvery30Seconds)
{
    // The fetch at start-up counts as the first refresh, so the 30 seconds run from here.
    initConfig();
    ASSERT_EQ(client->serverFetchCount(), 1);
    EXPECT_TRUE(config().resumeListenerInstalled());

    clock.advance(10000);
    resume();
    EXPECT_EQ(client->serverFetchCount(), 1);

    clock.advance(21000); // 31 s after start-up
    resume();
    EXPECT_EQ(client->serverFetchCount(), 2);
    clock.advance(10000);
    resume();
    EXPECT_EQ(client->serverFetchCount(), 2);
    // 29999 ms after the last refresh. The resume at 10000 ms was ignored and did not restart the
    // wait, which runs from the last refresh and not from the last resume.
    clock.advance(19999);
    resume();
    EXPECT_EQ(client->serverFetchCount(), 2);
    // At exactly 30000 ms the refresh is allowed again.
    clock.advance(1);
    resume();
    EXPECT_EQ(client->serverFetchCount(), 3);
}

TEST_F(ControllerConfigTest, ResumeWithMaintenanceOnMovesToTheMaintenanceScreen)
{
    TestRootNavigator root;
    initConfig();
    navigator().goToDashboardView(&root.navigator());
    // Unlike pushUpdate(), this raises no event, so the controller learns of the flag only through
    // the fetch that the resume starts.
    client->setServerValue("isMaintenance", "true");
    clock.advance(30000);
    resume();
    AfterFrame::pump();
    EXPECT_EQ(navigator().currentRoute(), "/MaintenanceView");
}

TEST_F(ControllerConfigTest, ConcurrentInitConfigCallsSetTheClientUpOnce)
{
    // The delay keeps the first call under way when the second one arrives; with instant answers
    // they would simply run one after the other.
    client->setFetchDelayMs(1000);
    auto first = observe(config().initConfig());
    auto second = observe(config().initConfig());
    EXPECT_FALSE(first->done);
    EXPECT_FALSE(second->done);
    clock.advance(1000);
    ASSERT_TRUE(first->done);
    ASSERT_TRUE(second->done);
    EXPECT_EQ(client->setSettingsCount(), 1);
    EXPECT_EQ(client->setDefaultsCount(), 1);
    EXPECT_EQ(client->subscribeCount(), 1);
    // Both calls wait for the same fetch and end together when it is answered.
    EXPECT_EQ(client->serverFetchCount(), 1);
    EXPECT_EQ(client->settings().fetchTimeoutMs, 10000);
    // With an interval of 0 the client holds no fetch back, so the 30 second limit on resumes is
    // the controller's own.
    EXPECT_EQ(client->settings().minimumFetchIntervalMs, 0);

    // A later call only fetches.
    auto third = observe(config().initConfig());
    clock.advance(1000);
    ASSERT_TRUE(third->done);
    EXPECT_EQ(client->setSettingsCount(), 1);
    EXPECT_EQ(client->serverFetchCount(), 2);
}

TEST_F(ControllerConfigTest, LiveUpdatesAreAppliedAndLoggedUntilCancelled)
{
    initConfig();
    // Start-up has logged lines of its own, and the check below expects exactly one line for the
    // update.
    logs.clear();
    client->pushUpdate({{"billingMarginPercent", 45}, {"appVersionWindows", "2.0.0"}});
    EXPECT_EQ(config().remoteConfig().billingMarginPercent, 45);
    const RemoteConfigModel expected{.billingMarginPercent = 45, .appVersionWindows = "2.0.0"};
    EXPECT_EQ(logs.lines(), QStringList{expected.toString()});

    client->pushStreamError("unavailable");
    EXPECT_EQ(logs.lines().last(), "ControllerConfig.onConfigUpdated: unavailable");

    runTask(config().cancelStreamConfig());
    // After cancelling, the update to 50 has no listener and the margin stays at 45.
    EXPECT_FALSE(config().hasConfigUpdateSubscription());
    client->pushUpdate({{"billingMarginPercent", 50}});
    EXPECT_EQ(config().remoteConfig().billingMarginPercent, 45);
}

TEST_F(ControllerConfigTest, ClientFailuresAreLoggedAndInitConfigStillFinishes)
{
    client->failSetDefaults("defaults rejected");
    client->failSubscribe("stream refused");
    client->setServerValue("billingMarginPercent", 44);

    initConfig();

    // The second line shows that the subscription is still tried after the defaults were rejected.
    EXPECT_EQ(linesStartingWith(logs, "ControllerConfig."),
              (QStringList{"ControllerConfig.initConfig: defaults rejected",
                           "ControllerConfig._initStreamConfig: stream refused"}));
    EXPECT_TRUE(config().initialized());
    EXPECT_TRUE(config().resumeListenerInstalled());
    // The server holds a margin of 44, but once the defaults are rejected it is not taken over and
    // the model keeps its default values.
    EXPECT_EQ(config().remoteConfig(), RemoteConfigModel{});
    // The refresh time is set even though no server value was applied.
    EXPECT_TRUE(config().lastRemoteRefreshAt().has_value());
}

TEST(RemoteConfigModelTest, TextFormListsTheTwelveKeysInOrder)
{
    // Designated initialisers must follow the order in which the fields are declared. Keys not
    // named here appear with their defaults.
    const RemoteConfigModel model{.isMaintenance = true,
                                  .appVersionWindows = "2.0.0",
                                  .appDownloadUrlMacOS = "https://m/\"x\"",
                                  .appDownloadUrlWindows = "https://w/setup.exe"};
    // Quotes inside a value are written as they are, without a backslash, so the result is text
    // for the log and not always valid JSON.
    EXPECT_EQ(model.toString(),
              "{\"billingMarginPercent\": 30, \"billingSecurityPercent\": 6, "
              "\"billingAssumedOutputRatioPercent\": 100, \"isMaintenance\": true, "
              "\"appVersionAndroid\": \"1.0.0\", \"appVersionIos\": \"1.0.0\", \"appVersionWeb\": \"1.0.0\", "
              "\"appVersionWindows\": \"2.0.0\", \"appVersionMacOS\": \"1.0.0\", "
              "\"appDownloadUrlMacOS\": \"https://m/\"x\"\", \"appDownloadUrlWindows\": \"https://w/setup.exe\", "
              "\"marketplaceCommissionPercent\": 5}");
}
