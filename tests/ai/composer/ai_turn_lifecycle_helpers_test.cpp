#include "app/ai/composer/ai_app_lifecycle_turn_helper.h"
#include "app/ai/composer/ai_cancel_policy_helper.h"
#include "app/ai/composer/ai_parked_project_session.h"
#include "app/ai/composer/ai_project_coordinator.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/ide_cloud_auto_save_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

QCoro::Task<bool> cancelAfter(qint64 ms, bool result)
{
    co_await Clock::delay(ms);
    co_return result;
}

QCoro::Task<bool> cancelThatThrows()
{
    throw std::runtime_error("cancel refused");
    co_return true;
}

QCoro::Task<void> pendingFor(qint64 ms, bool fail)
{
    co_await Clock::delay(ms);
    if (fail)
        throw std::runtime_error("stream gone");
}

} // namespace

TEST(AiCancelPolicyHelperTest, BoundsTheCancelByTwoSecondsOfClockTime)
{
    FakeClock clock;
    auto never = observe(AiCancelPolicyHelper::cancelRunWithDeadline(cancelAfter(1000000, true)));
    clock.advance(1999);
    EXPECT_FALSE(never->done);
    clock.advance(1);
    ASSERT_TRUE(never->done);
    EXPECT_EQ(never->value, false);

    auto quick = observe(AiCancelPolicyHelper::cancelRunWithDeadline(cancelAfter(500, true)));
    clock.advance(500);
    ASSERT_TRUE(quick->done);
    EXPECT_EQ(quick->value, true);

    auto throwing = observe(AiCancelPolicyHelper::cancelRunWithDeadline(cancelThatThrows()));
    ASSERT_TRUE(throwing->done);
    EXPECT_EQ(throwing->value, false);

    auto abandoned = observe(AiCancelPolicyHelper::abandonAfterDeadline(pendingFor(1000000, false)));
    clock.advance(1999);
    EXPECT_FALSE(abandoned->done);
    clock.advance(1);
    EXPECT_TRUE(abandoned->done);
    auto failed = observe(AiCancelPolicyHelper::abandonAfterDeadline(pendingFor(10, true)));
    clock.advance(10);
    EXPECT_TRUE(failed->done);
    EXPECT_FALSE(failed->error);
    // The runs given up on were left behind, not stopped: let them end so
    // nothing outlives the test.
    clock.advance(1000000);
}

TEST(AiSaveCoordinatorTest, AQueuedSaveWaitsForAutoSaveAndIdleTurns)
{
    FakeClock clock;
    LogCapture logs;
    bool autoSave = false;
    bool busy = false;
    int shares = 0;
    std::optional<QString> shareResult = QStringLiteral("push rejected");
    AiSaveCoordinator save([&] { return busy; }, [&] { return autoSave; },
                           [&]() -> QCoro::Task<std::optional<QString>> {
                               ++shares;
                               const std::optional<QString> outcome = shareResult;
                               co_await Clock::delay(100);
                               co_return outcome;
                           });
    save.queueGitStatusRefresh();
    runTask(save.maybeFlush());
    EXPECT_EQ(shares, 0);
    EXPECT_TRUE(save.isQueued());

    autoSave = true;
    busy = true;
    runTask(save.maybeFlush());
    EXPECT_EQ(shares, 0);

    busy = false;
    auto first = observe(save.maybeFlush());
    EXPECT_TRUE(save.isRunning());
    // A second flush returns at once; a save queued meanwhile runs in the first loop.
    auto second = observe(save.maybeFlush());
    EXPECT_TRUE(second->done);
    save.queueGitStatusRefresh();
    // The second save succeeds: nothing to log for it.
    shareResult.reset();
    clock.advance(100);
    EXPECT_FALSE(first->done);
    clock.advance(100);
    ASSERT_TRUE(first->done);
    EXPECT_EQ(shares, 2);
    EXPECT_FALSE(save.isQueued());
    EXPECT_FALSE(save.isRunning());
    EXPECT_EQ(logs.count(QStringLiteral("AiSaveCoordinator.shareAfterAiTurn: push rejected")), 1);
    EXPECT_EQ(logs.count(QStringLiteral("AiSaveCoordinator.shareAfterAiTurn")), 1);
}

TEST(AiSaveCoordinatorTest, AFailingSaveEndsTheRunAndReachesTheCaller)
{
    AiSaveCoordinator save([] { return false; }, [] { return true; },
                           []() -> QCoro::Task<std::optional<QString>> {
                               throw std::runtime_error("no workspace");
                               co_return std::nullopt;
                           });
    save.queueGitStatusRefresh();
    auto run = observe(save.maybeFlush());
    ASSERT_TRUE(run->done);
    EXPECT_TRUE(run->error);
    EXPECT_FALSE(save.isRunning());
    EXPECT_TRUE(AiDeferredCloudSaveGate::hasQueuedPrompts(QList<QStringList>{{}, {QStringLiteral("x")}}));
    EXPECT_FALSE(AiDeferredCloudSaveGate::hasQueuedPrompts(QList<QStringList>{{}, {}}));
}

TEST(AiParkedProjectSessionHelperTest, TurnsBelongToTheirProject)
{
    using H = AiParkedProjectSessionHelper;
    EXPECT_TRUE(H::turnBelongsToProject(QStringLiteral("p1"), QStringLiteral(" p1 "), std::nullopt));
    EXPECT_TRUE(H::turnBelongsToProject(QStringLiteral("p1"), QStringLiteral("p1"), QStringLiteral("  ")));
    EXPECT_FALSE(H::turnBelongsToProject(QStringLiteral("p1"), QStringLiteral("p2"), std::nullopt));
    EXPECT_TRUE(H::turnBelongsToProject(QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral(" p2")));
    EXPECT_FALSE(H::turnBelongsToProject(QStringLiteral(""), QStringLiteral(""), std::nullopt));
    EXPECT_EQ(H::chatIdsForProject(QStringLiteral("p1"), QStringLiteral("p1"),
                                   {{"c3", std::nullopt}, {"c1", QStringLiteral("p2")}, {"c2", QStringLiteral("p1")}}),
              (QStringList{"c3", "c2"}));
    EXPECT_TRUE(H::chatIdsForProject(QStringLiteral("p1"), QStringLiteral(" "), {{"c3", std::nullopt}}).isEmpty());

    EXPECT_EQ(H::resolveProjectRoot(QStringLiteral(" /given "), QStringLiteral("cloud://p1"), QStringLiteral("p1")),
              QStringLiteral("/given"));
    EXPECT_EQ(H::resolveProjectRoot(std::nullopt, QStringLiteral(" /home/me/app "), std::nullopt),
              QStringLiteral("/home/me/app"));
    EXPECT_EQ(H::resolveProjectRoot(std::nullopt, QStringLiteral("cloud://p1"), QStringLiteral("p1")),
              QStringLiteral("cloud://p1"));
    EXPECT_EQ(H::resolveProjectRoot(std::nullopt, QStringLiteral("/home/me/p1"), QStringLiteral("p1")),
              QStringLiteral("cloud://p1"));
    EXPECT_EQ(H::resolveProjectRoot(std::nullopt, QStringLiteral("cloud://p2"), QStringLiteral("p1")),
              QStringLiteral("cloud://p1"));
}

TEST(AiAppLifecycleTurnHelperTest, ResyncFingerprintAndEmptyChrome)
{
    using H = AiAppLifecycleTurnHelper;
    FakeClock clock;
    const qint64 last = clock.nowMs();
    clock.advance(299);
    EXPECT_FALSE(H::shouldRunForegroundUiResync(last, clock.nowMs()));
    clock.advance(1);
    EXPECT_TRUE(H::shouldRunForegroundUiResync(last, clock.nowMs()));
    EXPECT_TRUE(H::shouldRunForegroundUiResync(std::nullopt, clock.nowMs()));

    EXPECT_EQ(H::chatListChildFingerprint({}, false, false, QStringLiteral("x")), QStringLiteral("h0|0|-|-|0|s0|x"));
    MessageModel first;
    first.uid = QStringLiteral("m1");
    MessageModel second;
    second.uid = QStringLiteral("m2");
    second.content = QStringLiteral("hello");
    EXPECT_EQ(H::chatListChildFingerprint({first, second}, true, true, QString()), QStringLiteral("h1|2|m1|m2|5|s1|"));

    EXPECT_TRUE(H::isStreamChromeVisuallyEmpty(std::nullopt));
    ParsedAiChatDisplay display;
    EXPECT_TRUE(H::isStreamChromeVisuallyEmpty(display));
    EXPECT_TRUE(H::shouldRebuildEmptyStreamChrome(QStringLiteral("text"), display, true, true));
    EXPECT_FALSE(H::shouldRebuildEmptyStreamChrome(QStringLiteral("  "), display, true, true));
    EXPECT_FALSE(H::shouldRebuildEmptyStreamChrome(QStringLiteral("text"), display, true, false));
    display.statusSteps.append(AiStatusStep{QStringLiteral("Plan"), true, false, false});
    EXPECT_FALSE(H::isStreamChromeVisuallyEmpty(display));
}

TEST(AiFileCatalogEqualityHelperTest, ComparesContentByLengthOnly)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    const FileModel a{"lib__a.dart", "p1", "lib/a.dart", "abc", "dart", at};
    FileModel edited = a;
    edited.content = QStringLiteral("xyz");
    FileModel longer = a;
    longer.content = QStringLiteral("abcd");
    FileModel touched = a;
    touched.updatedAt = at.addSecs(1);
    const QList<FileModel> catalog{a};
    EXPECT_TRUE(AiFileCatalogEqualityHelper::sameCatalog(catalog, catalog));
    EXPECT_TRUE(AiFileCatalogEqualityHelper::sameCatalog(catalog, {edited}));
    EXPECT_FALSE(AiFileCatalogEqualityHelper::sameCatalog(catalog, {longer}));
    EXPECT_FALSE(AiFileCatalogEqualityHelper::sameCatalog(catalog, {touched}));
    EXPECT_FALSE(AiFileCatalogEqualityHelper::sameCatalog(catalog, {a, a}));
}

TEST(AiProjectCoordinatorTest, TheInstalledAutoSaveSettingGatesTheDeferredSave)
{
    appContainer().resetForTest();
    // Settings not read yet count as auto-save on.
    EXPECT_TRUE(IdeCloudAutoSaveHelper::isEnabled());
    int shares = 0;
    AiProjectCoordinator::install({&IdeCloudAutoSaveHelper::isEnabled, [&]() -> QCoro::Task<std::optional<QString>> {
                                       ++shares;
                                       co_return std::nullopt;
                                   }});
    AiProjectCoordinator coordinator([] { return false; });
    appContainer().read<ControllerIdeSettings>().setCloudAutoSave(false);
    coordinator.saveCoordinator().queueGitStatusRefresh();
    runTask(coordinator.saveCoordinator().maybeFlush());
    EXPECT_EQ(shares, 0);
    appContainer().read<ControllerIdeSettings>().setCloudAutoSave(true);
    runTask(coordinator.saveCoordinator().maybeFlush());
    EXPECT_EQ(shares, 1);
    AiProjectCoordinator::install({});
    appContainer().resetForTest();
}
