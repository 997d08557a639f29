#include "app/core/after_frame.h"
#include "app/core/errors.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/navigator.h"
#include "app/platform/remote_config_client.h"
#include "app/shell/app_container.h"
#include "app/shell/app_launch_core_helper.h"
#include "app/shell/app_self_update_helper.h"
#include "app/shell/app_update_gate.h"
#include "app/shell/controller_app_update.h"
#include "app/shell/controller_config.h"
#include "app/shell/controller_navigator.h"

#include "tests/support/fake_clock.h"
#include "tests/support/fake_remote_config_client.h"
#include "tests/support/fake_self_update_helper.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_root_navigator.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kGateKeptVersionKey = QStringLiteral("last_remote_app_version_windows");

GetStorageHelper &gateTestStorage()
{
    static QTemporaryDir dir;
    auto &storage = GetStorageHelper::instance();
    if (!storage.isReady())
        runTask(storage.initAt(dir.path()));
    return storage;
}

QVariantMap gateServerRequiring(const QString &version)
{
    return {{"appVersionWindows", version}, {"appDownloadUrlWindows", "https://dl.example.com/setup.exe"}};
}

QCoro::Task<void> startUpTakingMs(qint64 ms)
{
    co_await Clock::delay(ms);
}

QCoro::Task<void> startUpFailing()
{
    throw OrvaneError(QStringLiteral("local store unavailable"));
    co_return;
}

} // namespace

class AppUpdateGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appContainer().resetForTest();
        AppLaunchCoreHelper::resetForTest();
        RemoteConfigClient::install(client);
        AppSelfUpdateHelper::install(updater);
        gateTestStorage().getStorage().remove(kGateKeptVersionKey);
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        // Keeps a forced update waiting instead of downloading.
        appContainer().read<ControllerAppUpdate>().setPendingAiWorkProbe([] { return true; });
    }

    void TearDown() override
    {
        AfterFrame::pump();
        appContainer().resetForTest();
        AppLaunchCoreHelper::resetForTest();
        RemoteConfigClient::install(nullptr);
        AppSelfUpdateHelper::install(nullptr);
        gateTestStorage().getStorage().remove(kGateKeptVersionKey);
        QCoreApplication::setApplicationVersion(QString());
    }

    ControllerNavigator &navigator() { return appContainer().read<ControllerNavigator>(); }
    ControllerAppUpdate &update() { return appContainer().read<ControllerAppUpdate>(); }

    void initConfig(const QVariantMap &server)
    {
        client->setServerValues(server);
        auto run = observe(appContainer().read<ControllerConfig>().initConfig());
        ASSERT_TRUE(run->done);
    }

    FakeClock clock;
    LogCapture logs;
    TestRootNavigator root;
    std::shared_ptr<FakeRemoteConfigClient> client = std::make_shared<FakeRemoteConfigClient>();
    std::shared_ptr<FakeSelfUpdateHelper> updater = std::make_shared<FakeSelfUpdateHelper>();
};

TEST_F(AppUpdateGateTest, ShowsItsChildAndDrawsNothingItself)
{
    auto *child = new QLabel(QStringLiteral("application"));
    AppUpdateGate gate(child);
    gate.resize(200, 100);
    gate.show();
    EXPECT_EQ(gate.child(), child);
    EXPECT_EQ(child->parentWidget(), &gate);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->geometry(), gate.rect());
    EXPECT_FALSE(gate.autoFillBackground());
}

TEST_F(AppUpdateGateTest, OnTheFirstViewARequirementDoesNotNavigate)
{
    initConfig(gateServerRequiring("2.0.0"));
    AppUpdateGate gate(new QLabel);
    EXPECT_FALSE(gate.bootstrapStarted());
    EXPECT_FALSE(update().configListenerAttached());

    AfterFrame::pump();
    EXPECT_TRUE(gate.bootstrapStarted());
    EXPECT_TRUE(update().configListenerAttached());
    EXPECT_EQ(update().phase(), AppUpdatePhase::updateRequired);
    EXPECT_EQ(navigator().routeStack(), QStringList{"/FirstView"});
    EXPECT_EQ(root.routeNames(), QStringList{"/FirstView"});
}

TEST_F(AppUpdateGateTest, BootstrapWaitsForStartUpThenForcesTheUpdateScreen)
{
    AppLaunchCoreHelper::setSteps({.initLocalStorage = [] { return startUpTakingMs(1000); }});
    navigator().goToSignInView(&root.navigator());
    initConfig(gateServerRequiring("2.0.0"));
    AppUpdateGate gate(new QLabel);

    AfterFrame::pump();
    EXPECT_FALSE(update().configListenerAttached());
    EXPECT_EQ(update().phase(), AppUpdatePhase::idle);
    clock.advance(999);
    EXPECT_EQ(navigator().routeStack(), QStringList{"/SignInView"});

    clock.advance(1);
    EXPECT_TRUE(update().configListenerAttached());
    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/OldAppVersionView"});
    EXPECT_EQ(root.routeNames(), QStringList{"/OldAppVersionView"});
}

TEST_F(AppUpdateGateTest, NewRequirementReplacesAnyScreenAfterTheNextFrame)
{
    initConfig(gateServerRequiring("1.0.0"));
    navigator().goToSignInView(&root.navigator());
    navigator().goToNoInternetView(&root.navigator(), true);
    AppUpdateGate gate(new QLabel);
    AfterFrame::pump();
    EXPECT_EQ(update().phase(), AppUpdatePhase::idle);
    EXPECT_EQ(navigator().routeStack(), (QStringList{"/SignInView", "/NoInternetView"}));

    client->pushUpdate(gateServerRequiring("2.0.0"));
    EXPECT_EQ(update().phase(), AppUpdatePhase::updateRequired);
    EXPECT_EQ(navigator().routeStack(), (QStringList{"/SignInView", "/NoInternetView"}));

    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/OldAppVersionView"});
    EXPECT_EQ(root.routeNames(), QStringList{"/OldAppVersionView"});

    // Already there: further changes leave the screen alone.
    QSignalSpy stackChanges(&navigator(), &ChangeNotifier::changed);
    client->pushUpdate(gateServerRequiring("2.1.0"));
    AfterFrame::pump();
    EXPECT_EQ(stackChanges.count(), 0);
    EXPECT_EQ(root.routeNames(), QStringList{"/OldAppVersionView"});
}

TEST_F(AppUpdateGateTest, UpdateUnderWayBringsTheUpdateScreenBack)
{
    initConfig(gateServerRequiring("1.0.0"));
    AppUpdateGate gate(new QLabel);
    AfterFrame::pump();
    navigator().goToSignInView(&root.navigator());

    // Idle notifications do not navigate.
    update().setPhase(AppUpdatePhase::failed);
    update().setPhase(AppUpdatePhase::idle);
    AfterFrame::pump();
    ASSERT_EQ(navigator().routeStack(), QStringList{"/SignInView"});

    update().setPhase(AppUpdatePhase::downloading);
    EXPECT_EQ(navigator().routeStack(), QStringList{"/SignInView"});
    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/OldAppVersionView"});
}

TEST_F(AppUpdateGateTest, NothingIsForcedWithoutAMountedNavigator)
{
    navigator().goToSignInView(&root.navigator());
    root.unmount();
    initConfig(gateServerRequiring("2.0.0"));
    AppUpdateGate gate(new QLabel);
    AfterFrame::pump();
    EXPECT_EQ(update().phase(), AppUpdatePhase::updateRequired);
    EXPECT_EQ(navigator().routeStack(), QStringList{"/SignInView"});
}

TEST_F(AppUpdateGateTest, GateGoneBeforeItsFirstFrameDoesNothing)
{
    initConfig(gateServerRequiring("2.0.0"));
    navigator().goToSignInView(&root.navigator());
    {
        AppUpdateGate gate(new QLabel);
    }
    AfterFrame::pump();
    EXPECT_FALSE(update().configListenerAttached());
    EXPECT_EQ(navigator().routeStack(), QStringList{"/SignInView"});

    // Its listeners went with it.
    client->pushUpdate(gateServerRequiring("2.1.0"));
    update().setPhase(AppUpdatePhase::downloading);
    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/SignInView"});
}

TEST_F(AppUpdateGateTest, FailedBootstrapIsLoggedAndTheApplicationGoesOn)
{
    AppLaunchCoreHelper::setSteps({.initLocalStorage = [] { return startUpFailing(); }});
    initConfig(gateServerRequiring("2.0.0"));
    navigator().goToSignInView(&root.navigator());
    AppUpdateGate gate(new QLabel);
    AfterFrame::pump();
    EXPECT_TRUE(logs.contains("AppUpdateGate._bootstrap: local store unavailable\n"));
    EXPECT_FALSE(update().configListenerAttached());
    EXPECT_EQ(navigator().routeStack(), QStringList{"/SignInView"});

    // The gate still follows configuration changes.
    client->pushUpdate(gateServerRequiring("2.1.0"));
    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/OldAppVersionView"});
}
