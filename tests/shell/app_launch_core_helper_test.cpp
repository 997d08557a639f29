/*
 * Tests a launch sequence that overlapping callers share, that stays finished after success and
 * that can be retried after a failure. Its steps are replaced by counters and 100 ms waits on a
 * fake clock, so a run moves on only when the test advances time. The probe keeps its state
 * between runs, which is how a retry sees that the backend app already exists.
 */
#include "app/core/errors.h"
#include "app/shell/app_launch_core_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

struct LaunchProbe {
    bool appExists = false;
    bool failBackend = false;
    int backendInits = 0;
    int crashInstalls = 0;
    int storageInits = 0;
    int analyticsStarts = 0;
};

// The wait keeps a run pending so that later callers can overlap it, and a failure comes only
// after that wait, not from the call itself.
QCoro::Task<void> slowStep(bool fail)
{
    co_await Clock::delay(100);
    if (fail)
        throw OrvaneError(QStringLiteral("backend_init_failed"));
}

// The closures hold a reference to the probe, so the steps must be reset before it is destroyed;
// TearDown does that.
AppLaunchCoreHelper::Steps stepsFor(LaunchProbe &p)
{
    AppLaunchCoreHelper::Steps s;
    s.backendAppExists = [&p] { return p.appExists; };
    // A plain function that returns slowStep's task, so the counter and appExists change as soon
    // as the step is called, before the wait.
    s.initializeBackend = [&p]() -> QCoro::Task<void> {
        ++p.backendInits;
        // The app exists once creation started, even if a later step fails.
        p.appExists = true;
        return slowStep(p.failBackend);
    };
    s.installCrashReporting = [&p] { ++p.crashInstalls; };
    s.ensureGoogleSignIn = [] { return slowStep(false); };
    s.initLocalStorage = [&p]() -> QCoro::Task<void> {
        ++p.storageInits;
        return slowStep(false);
    };
    s.startAnalytics = [&p] { ++p.analyticsStarts; };
    return s;
}

class LaunchCoreTest : public ::testing::Test {
protected:
    FakeClock clock;
    LaunchProbe probe;
    void SetUp() override
    {
        AppLaunchCoreHelper::resetForTest();
        AppLaunchCoreHelper::setSteps(stepsFor(probe));
    }
    void TearDown() override { AppLaunchCoreHelper::resetForTest(); }
};

} // namespace

TEST_F(LaunchCoreTest, ConcurrentCallersShareOneRunAndSuccessIsFinal)
{
    auto a = observe(AppLaunchCoreHelper::ensureReady());
    auto b = observe(AppLaunchCoreHelper::ensureReady());
    auto c = observe(AppLaunchCoreHelper::ensureReady());
    EXPECT_TRUE(AppLaunchCoreHelper::isPending());
    // Ample for the three 100 ms steps even when they run one after another, 300 ms in total.
    clock.advance(1000);
    ASSERT_TRUE(pumpUntil([&] { return a->done && b->done && c->done; }));
    EXPECT_FALSE(a->error || b->error || c->error);
    EXPECT_EQ(probe.backendInits, 1);
    EXPECT_EQ(probe.storageInits, 1);
    EXPECT_TRUE(AppLaunchCoreHelper::isReady());

    auto later = observe(AppLaunchCoreHelper::ensureReady());
    // The clock isn't advanced and no events are pumped here, so the task must already be complete
    // when the call returns.
    EXPECT_TRUE(later->done); // at once, without running a step again
    EXPECT_EQ(probe.storageInits, 1);
    EXPECT_EQ(probe.analyticsStarts, 1);
}

TEST_F(LaunchCoreTest, FailedRunFailsEveryCallerAndTheNextCallRetriesWithoutRecreatingTheApp)
{
    LogCapture logs;
    probe.failBackend = true;
    auto a = observe(AppLaunchCoreHelper::ensureReady());
    auto b = observe(AppLaunchCoreHelper::ensureReady());
    auto c = observe(AppLaunchCoreHelper::ensureReady());
    clock.advance(1000);
    ASSERT_TRUE(pumpUntil([&] { return a->done && b->done && c->done; }));
    for (const auto &r : {a, b, c})
        EXPECT_EQ(errorText(r->error), "backend_init_failed");
    // Three callers receive the error, but the shared run logs it once.
    EXPECT_EQ(logs.count("AppLaunchCoreHelper: backend_init_failed"), 1);
    EXPECT_FALSE(AppLaunchCoreHelper::isReady());
    EXPECT_FALSE(AppLaunchCoreHelper::isPending());
    // Crash reporting is not installed after a failed backend step; the retry does it.
    EXPECT_EQ(probe.crashInstalls, 0);

    // failBackend is still true, so this run can succeed only because the existing app makes it
    // skip the backend step.
    auto retry = observe(AppLaunchCoreHelper::ensureReady());
    clock.advance(1000);
    ASSERT_TRUE(pumpUntil([&] { return retry->done; }));
    EXPECT_FALSE(retry->error);
    EXPECT_EQ(probe.backendInits, 1); // skipped: the app exists
    EXPECT_EQ(probe.crashInstalls, 1);
    EXPECT_TRUE(AppLaunchCoreHelper::isReady());
}
