/*
 * Checks two small parts of the preview: the mapping of browser device ids to targets, and the
 * stopping of a running preview. The stop requests go to a fake port that counts them, so a test
 * can tell a skipped stop from one that was made. The lifecycle tests also depend on a
 * process-wide exit flag, which the fixture resets after each of them.
 */
#include "app/core/clock.h"
#include "app/platform/app_exit_state.h"
#include "app/toolchain/preview_lifecycle_helper.h"
#include "app/toolchain/preview_target_platform_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_toolchain_ports.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(PreviewTargetsTest, BrowserDeviceIdsMapToTheirTargets)
{
    using P = PreviewTargetPlatform;
    // Ids are trimmed and compared without regard to case. "web-server" stands for the preview
    // inside the IDE, and a desktop device, an empty id or no id gives no target.
    const struct {
        std::optional<QString> id;
        std::optional<P> target;
    } cases[] = {
        {" Chrome ", P::chrome}, {"web-server", P::ide}, {"EDGE", P::edge},  {"safari", P::safari},
        {"windows", std::nullopt}, {"", std::nullopt},   {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PreviewTargetPlatformHelper::platformForFlutterBrowserId(c.id), c.target) << c.id.value_or("none").toStdString();
}

class PreviewLifecycleTest : public ::testing::Test {
protected:
    // The exit flag outlives a test; left set, it would make later stops do nothing.
    void TearDown() override { AppExitState::resetForTest(); }

    test::ScopedPort<ToolchainIdePort, test::FakeToolchainIdePort> ide;
};

TEST_F(PreviewLifecycleTest, LeavingAWorkspaceStopsItsPreviewUnlessTheAppIsExiting)
{
    test::runTask(PreviewLifecycleHelper::stopWorkspaceChildProcesses());
    EXPECT_EQ(ide->stops, 1);
    test::runTask(PreviewLifecycleHelper::stopAllPreviewBuilds());
    EXPECT_EQ(ide->stops, 2);

    // From here on neither function may reach the port, so the count stays at 2.
    AppExitState::markAppExiting();
    test::runTask(PreviewLifecycleHelper::stopWorkspaceChildProcesses());
    test::runTask(PreviewLifecycleHelper::stopAllPreviewBuilds());
    EXPECT_EQ(ide->stops, 2) << "the cloud build keeps running while the app exits";
}

TEST_F(PreviewLifecycleTest, AHangingOrFailingStopReturnsControl)
{
    test::FakeClock clock;
    // A stop that takes a day of virtual time, far beyond the limit.
    ide->stopWait = []() -> QCoro::Task<void> { co_await Clock::delay(24 * 3600 * 1000); };
    auto run = test::observe(PreviewLifecycleHelper::stopAllPreviewBuilds());
    // One millisecond before the limit the caller still waits; the next one releases it, without
    // an error.
    clock.advance(PreviewLifecycleHelper::stopWaitLimitMs - 1);
    EXPECT_FALSE(run->done);
    clock.advance(1);
    ASSERT_TRUE(test::pumpUntil([&] { return run->done; }));
    EXPECT_FALSE(run->error);
    // The abandoned stop still ends in its own time, so nothing of it outlives the test.
    clock.advance(24 * 3600 * 1000);
    test::processEvents(3);

    ide->stopWait = []() -> QCoro::Task<void> {
        // The co_return below is never reached, but it makes the lambda a coroutine, so the
        // exception is kept in the task and appears when that is awaited.
        throw std::runtime_error("gateway gone");
        co_return;
    };
    EXPECT_NO_THROW(test::runTask(PreviewLifecycleHelper::stopAllPreviewBuilds()));
    // The hanging stop and the failing one were both requested.
    EXPECT_EQ(ide->stops, 2);
}

} // namespace
} // namespace orvane
