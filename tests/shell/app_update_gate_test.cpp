/*
 * Checks that AppUpdateGate hosts the application widget and turns a required or running update
 * into a jump to the update screen. Constructing the gate only schedules its bootstrap; the first
 * AfterFrame::pump runs it, and it waits for the start-up steps before it attaches the
 * configuration listener. Changes of the update controller also lead to navigation one frame
 * later, so tests compare the route stack before and after a pump. The probe set in the fixture
 * reports a busy assistant, which keeps flows from reaching a download.
 */
#include "app/core/errors.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/shell/app_launch_core_helper.h"
#include "app/shell/app_update_gate.h"
#include "app/shell/controller_app_update.h"

#include "tests/fixtures/test_root_navigator.h"
#include "tests/shell/app_update_test_env.h"

#include <QLabel>
#include <QSignalSpy>

using namespace orvane;
using namespace orvane::test;

namespace {

QCoro::Task<void> startUpTakingMs(qint64 ms)
{
    co_await Clock::delay(ms);
}

// The error is kept in the task, so it surfaces where the bootstrap awaits the step.
QCoro::Task<void> startUpFailing()
{
    throw OrvaneError(QStringLiteral("local store unavailable"));
    co_return;
}

} // namespace

class AppUpdateGateTest : public AppUpdateTestBase {
protected:
    void SetUp() override
    {
        AppUpdateTestBase::SetUp();
        // The start-up steps are static state shared by the whole test program. They are reset
        // here and in TearDown so that steps set by one test do not reach the next.
        AppLaunchCoreHelper::resetForTest();
        // Keeps a forced update waiting instead of downloading.
        update().setPendingAiWorkProbe([] { return true; });
    }

    void TearDown() override
    {
        AppUpdateTestBase::TearDown();
        AppLaunchCoreHelper::resetForTest();
    }

    ControllerNavigator &navigator() { return appContainer().read<ControllerNavigator>(); }
    ControllerAppUpdate &update() { return appContainer().read<ControllerAppUpdate>(); }

    TestRootNavigator root;
};

TEST_F(AppUpdateGateTest, ShowsItsChildAndDrawsNothingItself)
{
    // Created without an owner: the gate becomes its parent and deletes it along with itself.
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
    initConfig(serverRequiring("2.0.0"));
    AppUpdateGate gate(new QLabel);
    EXPECT_FALSE(gate.bootstrapStarted());
    EXPECT_FALSE(update().configListenerAttached());

    // No start-up step holds the bootstrap here, so one pump carries it through to the attached
    // listener and the refresh.
    AfterFrame::pump();
    EXPECT_TRUE(gate.bootstrapStarted());
    EXPECT_TRUE(update().configListenerAttached());
    EXPECT_EQ(update().phase(), AppUpdatePhase::updateRequired);
    EXPECT_EQ(navigator().routeStack(), QStringList{"/FirstView"});
    EXPECT_EQ(root.routeNames(), QStringList{"/FirstView"});
}

TEST_F(AppUpdateGateTest, BootstrapWaitsForStartUpThenForcesTheUpdateScreen)
{
    // Replaces one step with a wait of 1000 ms on the test clock, which holds the bootstrap open.
    AppLaunchCoreHelper::setSteps({.initLocalStorage = [] { return startUpTakingMs(1000); }});
    navigator().goToSignInView(&root.navigator());
    initConfig(serverRequiring("2.0.0"));
    AppUpdateGate gate(new QLabel);

    AfterFrame::pump();
    EXPECT_FALSE(update().configListenerAttached());
    EXPECT_EQ(update().phase(), AppUpdatePhase::idle);
    clock.advance(999);
    EXPECT_EQ(navigator().routeStack(), QStringList{"/SignInView"});

    clock.advance(1);
    EXPECT_TRUE(update().configListenerAttached());
    // The requirement was found during the clock step, but the jump is left to the next frame, so
    // a second pump is needed.
    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/OldAppVersionView"});
    EXPECT_EQ(root.routeNames(), QStringList{"/OldAppVersionView"});
}

TEST_F(AppUpdateGateTest, NewRequirementReplacesAnyScreenAfterTheNextFrame)
{
    initConfig(serverRequiring("1.0.0"));
    navigator().goToSignInView(&root.navigator());
    navigator().goToNoInternetView(&root.navigator(), true);
    AppUpdateGate gate(new QLabel);
    AfterFrame::pump();
    EXPECT_EQ(update().phase(), AppUpdatePhase::idle);
    EXPECT_EQ(navigator().routeStack(), (QStringList{"/SignInView", "/NoInternetView"}));

    // The phase changes within the push while the stack still holds both screens. After the frame
    // the update screen replaces the whole stack and is not put on top of it.
    client->pushUpdate(serverRequiring("2.0.0"));
    EXPECT_EQ(update().phase(), AppUpdatePhase::updateRequired);
    EXPECT_EQ(navigator().routeStack(), (QStringList{"/SignInView", "/NoInternetView"}));

    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/OldAppVersionView"});
    EXPECT_EQ(root.routeNames(), QStringList{"/OldAppVersionView"});

    // Already there: further changes leave the screen alone.
    QSignalSpy stackChanges(&navigator(), &ChangeNotifier::changed);
    client->pushUpdate(serverRequiring("2.1.0"));
    AfterFrame::pump();
    EXPECT_EQ(stackChanges.count(), 0);
    EXPECT_EQ(root.routeNames(), QStringList{"/OldAppVersionView"});
}

TEST_F(AppUpdateGateTest, UpdateUnderWayBringsTheUpdateScreenBack)
{
    initConfig(serverRequiring("1.0.0"));
    AppUpdateGate gate(new QLabel);
    AfterFrame::pump();
    navigator().goToSignInView(&root.navigator());

    // Idle notifications do not navigate.
    update().setPhase(AppUpdatePhase::failed);
    update().setPhase(AppUpdatePhase::idle);
    AfterFrame::pump();
    ASSERT_EQ(navigator().routeStack(), QStringList{"/SignInView"});

    // The phase is set by hand and the server requires nothing new, so a running update is reason
    // enough to navigate.
    update().setPhase(AppUpdatePhase::downloading);
    EXPECT_EQ(navigator().routeStack(), QStringList{"/SignInView"});
    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/OldAppVersionView"});
}

TEST_F(AppUpdateGateTest, NothingIsForcedWithoutAMountedNavigator)
{
    navigator().goToSignInView(&root.navigator());
    // The controller still records the requirement, but there is no navigator left to carry out
    // the jump.
    root.unmount();
    initConfig(serverRequiring("2.0.0"));
    AppUpdateGate gate(new QLabel);
    AfterFrame::pump();
    EXPECT_EQ(update().phase(), AppUpdatePhase::updateRequired);
    EXPECT_EQ(navigator().routeStack(), QStringList{"/SignInView"});
}

TEST_F(AppUpdateGateTest, GateGoneBeforeItsFirstFrameDoesNothing)
{
    initConfig(serverRequiring("2.0.0"));
    navigator().goToSignInView(&root.navigator());
    {
        // The gate is destroyed with its bootstrap still waiting for a frame. The pump that
        // follows must not run it.
        AppUpdateGate gate(new QLabel);
    }
    AfterFrame::pump();
    EXPECT_FALSE(update().configListenerAttached());
    EXPECT_EQ(navigator().routeStack(), QStringList{"/SignInView"});

    // Its listeners went with it.
    client->pushUpdate(serverRequiring("2.1.0"));
    // The push and this phase change are the two triggers that make a living gate navigate.
    update().setPhase(AppUpdatePhase::downloading);
    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/SignInView"});
}

TEST_F(AppUpdateGateTest, FailedBootstrapIsLoggedAndTheApplicationGoesOn)
{
    AppLaunchCoreHelper::setSteps({.initLocalStorage = [] { return startUpFailing(); }});
    initConfig(serverRequiring("2.0.0"));
    navigator().goToSignInView(&root.navigator());
    AppUpdateGate gate(new QLabel);
    AfterFrame::pump();
    EXPECT_TRUE(logs.contains("AppUpdateGate._bootstrap: local store unavailable\n"));
    // The bootstrap stopped before it attached this listener, so the push below can take effect
    // only through the gate's own subscription.
    EXPECT_FALSE(update().configListenerAttached());
    EXPECT_EQ(navigator().routeStack(), QStringList{"/SignInView"});

    // The gate still follows configuration changes.
    client->pushUpdate(serverRequiring("2.1.0"));
    AfterFrame::pump();
    EXPECT_EQ(navigator().routeStack(), QStringList{"/OldAppVersionView"});
}
