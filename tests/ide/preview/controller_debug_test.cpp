/*
 * Drives ControllerDebug through starting, refreshing and stopping a hosted web preview, with a
 * fake gateway answering the HTTP calls. A start posts a build, polls it until it is ready or has
 * failed, and publishes the outcome in the session that the tests read. Answers can be delayed on
 * the fake clock, which lets a test act in the middle of a start or a stop. Log notifications are
 * deferred to the end of a frame, so tests pump AfterFrame before counting them.
 */
#include "app/core/after_frame.h"
#include "app/ide/controller_debug.h"
#include "app/platform/app_exit_state.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/preview/ready_preview_debug.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using State = DebugSessionState;

// Takes the reply by value, so it lives in the coroutine frame until the delay ends and does not
// depend on the caller's temporary.
QCoro::Task<WorkspaceTransportReply> debugTestDelayed(WorkspaceTransportReply reply, qint64 ms)
{
    co_await Clock::delay(ms);
    co_return reply;
}

// Holds a controller wired to fakes whose default answers carry a plain start all the way to a
// live preview.
class ControllerDebugTest : public ::testing::Test {
protected:
    ControllerDebugTest()
    {
        // The exit flag is global to the process; left set by an earlier test, it would turn stops
        // into no-ops.
        AppExitState::resetForTest();
        debug = std::make_unique<ControllerDebug>(sources);
        // Defaults for the whole path: the build gets id b1, the first poll is already ready with
        // an address and one log line, and a cancel succeeds. Tests override only the step they
        // are about.
        startsWith(200, Json{{"buildId", "b1"}});
        pollsWith(Json{{"status", "ready"}, {"previewUrl", "https://p1.orvane.site/"}, {"log", "compiling\n"}});
        gateway.respond("POST", "/v1/build-web/cancel", 200, Json{{"ok", true}});
    }
    ~ControllerDebugTest() override
    {
        // The controller goes first, while the gateway, the sources and the clock it may use still
        // exist.
        debug.reset();
        AppExitState::resetForTest();
    }

    // Sets the answer to the request that creates a build. A delay keeps the start in flight,
    // before any build id is known.
    void startsWith(int status, const Json &body, qint64 delayMs = 0)
    {
        gateway.respond("POST", "/v1/build-web", status, body, delayMs);
    }
    // Sets the answer to the status polls, which use the same path as the start but with GET.
    void pollsWith(const Json &body, qint64 delayMs = 0) { gateway.respond("GET", "/v1/build-web", 200, body, delayMs); }
    std::shared_ptr<test::Observed<void>> start(std::optional<PreviewTargetPlatform> platform = std::nullopt)
    {
        // Dereferences root, so a test must leave it set. Without a platform the controller falls
        // back to its default target.
        return test::observe(debug->startDebug(*root, platform));
    }
    // Until the start has ended; the clock moves when the start waits on it.
    void finish(const std::shared_ptr<test::Observed<void>> &run)
    {
        // Jumps the clock straight to the next due timer, and only while the run is unfinished and
        // something waits. Delays of any length therefore pass in order without real waiting.
        ASSERT_TRUE(test::pumpUntil([&] {
            if (!run->done && clock.pendingTimers() > 0)
                clock.advance(clock.nextDueIn());
            return run->done;
        }));
        // Delivers notifications deferred to the end of the frame, so they do not spill into a
        // later count.
        AfterFrame::pump();
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void runToLive()
    {
        auto run = start();
        finish(run);
        ASSERT_EQ(debug->session().state, State::running);
    }
    // Counts the cancel requests that reached the gateway, whether the controller or the gateway
    // client sent them.
    int cancels() const { return gateway.count("POST", "/v1/build-web/cancel"); }
    // Runs what is queued, without time passing on either clock.
    static void drainQueued()
    {
        // Several rounds, because handling one event can queue another or schedule work for after
        // the frame.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            AfterFrame::pump();
        }
    }

    // Members are built in this order and destroyed in reverse: the sources need the gateway, the
    // references below need the sources, and the controller comes last.
    test::FakeClock clock;
    test::FakeWorkspaceGateway gateway;
    std::shared_ptr<test::FakeDebugSources> sources = std::make_shared<test::FakeDebugSources>(gateway);
    // These references alias fields of the shared sources, so assigning to them in a test changes
    // what the controller sees on its next read.
    QString &openProjectId = sources->projectId;
    std::optional<QString> &root = sources->root;
    QStringList &opened = sources->opened;
    bool &browserTakes = sources->browserTakes;
    std::unique_ptr<ControllerDebug> debug;
};

// The start answer is held for 1000 ms, so the second start arrives while the first is still
// waiting for its build id.
TEST_F(ControllerDebugTest, AStartPublishesTheAddressAndASecondStartInFlightChangesNothing)
{
    startsWith(200, Json{{"buildId", "b1"}}, 1000);
    debug->setPreviewPlatform(PreviewTargetPlatform::ios);
    // A platform given to a start replaces the one chosen earlier, here ios by macos.
    auto first = start(PreviewTargetPlatform::macos);
    ASSERT_EQ(debug->session().state, State::starting);
    EXPECT_EQ(debug->previewPlatform(), PreviewTargetPlatform::macos);
    EXPECT_TRUE(debug->buildStartedAt().has_value());
    const int generation = debug->generation();
    // A copy, not a reference, so the log can be compared with its state before the second start.
    const DebugSessionModel before = debug->session();

    auto second = start(PreviewTargetPlatform::ios);
    // The refused start finishes at once. The generation, target, log and request count all stay
    // as they were, so it neither restarts the build nor retargets it.
    EXPECT_TRUE(second->done);
    EXPECT_EQ(debug->generation(), generation);
    EXPECT_EQ(debug->previewPlatform(), PreviewTargetPlatform::macos);
    EXPECT_EQ(debug->session().logLines, before.logLines);
    EXPECT_EQ(gateway.count("POST", "/v1/build-web"), 1);

    finish(first);
    const DebugSessionModel &session = debug->session();
    EXPECT_EQ(session.state, State::running);
    EXPECT_EQ(session.previewUrl, "https://p1.orvane.site/");
    EXPECT_EQ(session.deviceId, "web-server");
    // The log reads in order: the controller's own opening line, the build's output without its
    // newline, then the address.
    EXPECT_EQ(session.logLines, (QStringList{QStringLiteral("Building hosted Flutter web preview…"),
                                             QStringLiteral("compiling"),
                                             QStringLiteral("Preview: https://p1.orvane.site/")}));
    EXPECT_TRUE(debug->hostedPreviewLive());
    // The build's start time exists only while a build is under way, whereas its id stays after
    // success.
    EXPECT_FALSE(debug->buildStartedAt().has_value());
    EXPECT_EQ(debug->completedBuilds(), 1);
    EXPECT_EQ(debug->activeBuildId(), "b1");
    EXPECT_FALSE(debug->startInFlight());

    // Running: a plain start changes nothing; one without a platform would
    // have reset the target.
    auto again = test::observe(debug->startDebug(*root));
    EXPECT_TRUE(again->done);
    EXPECT_EQ(debug->previewPlatform(), PreviewTargetPlatform::macos);
    EXPECT_EQ(gateway.count("POST", "/v1/build-web"), 1);
}

// Both chrome and android end up as ide. Since ide is already set, neither notifies, and the
// single change counted comes from ios.
TEST_F(ControllerDebugTest, TargetsAreNormalisedAndAStartWithoutOneResetsIt)
{
    QSignalSpy changed(debug.get(), &ChangeNotifier::changed);
    debug->setPreviewPlatform(PreviewTargetPlatform::chrome);
    EXPECT_EQ(debug->previewPlatform(), PreviewTargetPlatform::ide);
    EXPECT_EQ(changed.count(), 0) << "chrome is ide, which it already was";
    debug->setPreviewPlatform(PreviewTargetPlatform::android);
    EXPECT_EQ(debug->previewPlatform(), PreviewTargetPlatform::ide);
    debug->setPreviewPlatform(PreviewTargetPlatform::ios);
    EXPECT_EQ(debug->previewPlatform(), PreviewTargetPlatform::ios);
    EXPECT_EQ(changed.count(), 1);
    auto run = start();
    // The reset happens as the start begins, before any reply arrives.
    EXPECT_EQ(debug->previewPlatform(), PreviewTargetPlatform::ide);
    finish(run);
}

// The same kind of build failure has two outcomes, depending on whether a live preview exists to
// fall back to.
TEST_F(ControllerDebugTest, AFailedRefreshKeepsTheLivePreviewAndAFreshFailureEndsFailed)
{
    runToLive();
    // The 500 ms delay keeps the refresh in flight long enough to look at the session in between.
    pollsWith(Json{{"status", "error"}, {"error", "build_failed: lib/main.dart:3:1: Error: Expected ';'."}}, 500);
    debug->hotRestartDebug();
    ASSERT_TRUE(debug->startInFlight());
    EXPECT_EQ(debug->session().state, State::starting);
    EXPECT_EQ(debug->session().previewUrl, "https://p1.orvane.site/") << "a refresh keeps showing the live preview";
    // hotRestartDebug gives the test no run to observe, so the loop watches the in-flight flag and
    // moves the clock itself.
    ASSERT_TRUE(test::pumpUntil([&] {
        if (clock.pendingTimers() > 0)
            clock.advance(clock.nextDueIn());
        return !debug->startInFlight();
    }));
    AfterFrame::pump();

    // Copied because the stop and the fresh start below change the session.
    const DebugSessionModel refreshed = debug->session();
    EXPECT_EQ(refreshed.state, State::running);
    EXPECT_EQ(refreshed.previewUrl, "https://p1.orvane.site/");
    // The build_failed prefix is stripped, leaving the compiler's text for the message, the log
    // and the fix prompt.
    EXPECT_EQ(refreshed.errorMessage, "lib/main.dart:3:1: Error: Expected ';'.");
    EXPECT_EQ(refreshed.agentFixPrompt,
              "The web preview failed to compile. Fix these errors so the project builds.\n\n"
              "lib/main.dart:3:1: Error: Expected ';'.");
    EXPECT_EQ(refreshed.logLines.last(), "Preview refresh failed: lib/main.dart:3:1: Error: Expected ';'.");
    EXPECT_TRUE(debug->hostedPreviewLive());
    EXPECT_EQ(gateway.count("POST", "/v1/build-web"), 2);

    // After a stop there is no live preview to fall back to.
    test::runTask(debug->stopDebug());
    pollsWith(Json{{"status", "error"}, {"error", "out_of_memory"}});
    auto fresh = start();
    finish(fresh);
    EXPECT_EQ(debug->session().state, State::failed);
    EXPECT_FALSE(debug->session().previewUrl.has_value());
    EXPECT_EQ(debug->session().errorMessage, "This project ran out of memory.");
    // Only the compile error above produced a prompt; running out of memory is not something an
    // edit to the reported lines would answer.
    EXPECT_FALSE(debug->session().agentFixPrompt.has_value());
    EXPECT_EQ(debug->session().logLines.last(), "Preview failed: This project ran out of memory.");
    EXPECT_FALSE(debug->hostedPreviewLive());
}

// Each case ends in the failed state, from which the next start can run, so no stop is needed
// between them.
TEST_F(ControllerDebugTest, StartFailuresEndInTheSessionWithTheirSentence)
{
    const struct {
        const char *label;
        QString projectId;
        QString root;
        Json poll;
        QString message;
    } cases[] = {
        {"no project", "", "/home/me/app", Json{{"status", "ready"}}, "Open a project before running preview."},
        {"no address", "p1", "/home/me/app", Json{{"status", "ready"}, {"previewUrl", "  "}},
         "Could not build the hosted web preview."},
        {"gateway error", "p1", "cloud://p1", Json{{"status", "error"}, {"error", "not_flutter"}},
         "This project has no pubspec.yaml, so web preview cannot run."},
        {"build without details", "p1", "cloud://p1", Json{{"status", "error"}},
         "Could not compile the web preview. Press Play to retry."},
    };
    for (const auto &c : cases) {
        // Both values are written through the aliases, so the one controller sees a different
        // project in each round.
        openProjectId = c.projectId;
        root = c.root;
        pollsWith(c.poll);
        auto run = start();
        finish(run);
        EXPECT_EQ(debug->session().state, State::failed) << c.label;
        EXPECT_EQ(debug->session().errorMessage, c.message) << c.label;
        EXPECT_EQ(debug->session().logLines.last(), QStringLiteral("Preview failed: ") + c.message) << c.label;
        EXPECT_FALSE(debug->startInFlight()) << c.label;
    }
}

// The start reply takes 5000 ms, so the stop comes while there is no id that could be cancelled.
TEST_F(ControllerDebugTest, AStopBeforeTheBuildIdSendsNoCancelAndTheLateStartPublishesNothing)
{
    startsWith(200, Json{{"buildId", "b7"}}, 5000);
    auto run = start();
    ASSERT_EQ(debug->session().state, State::starting);
    auto stop = test::observe(debug->stopDebug());
    // The clock is not moved here, so the stop has to finish without waiting for the start reply.
    ASSERT_TRUE(test::pumpUntil([&] { return stop->done; }));
    EXPECT_EQ(cancels(), 0);
    EXPECT_EQ(debug->session().state, State::stopped);
    EXPECT_EQ(debug->session().logLines.last(), "Debug session stopped.");
    EXPECT_FALSE(debug->startInFlight());

    // The start reply arrives: the gateway client cancels that build itself
    // and the controller publishes nothing.
    finish(run);
    EXPECT_EQ(cancels(), 1);
    EXPECT_EQ(debug->session().state, State::stopped);
    EXPECT_EQ(debug->completedBuilds(), 0);
    EXPECT_EQ(debug->activeBuildId(), "");
}

// The cancel would take 10000 ms to answer, but the stop gives up after 3000: it is still waiting
// at 2999 and ends one millisecond later.
TEST_F(ControllerDebugTest, AStopAfterTheBuildIdCancelsItAndWaitsAtMostThreeSeconds)
{
    // A status that stays at building keeps the start polling, so the stop meets a build that has
    // an id but no result.
    pollsWith(Json{{"status", "building"}, {"log", ""}});
    gateway.script("POST", "/v1/build-web/cancel", [](WorkspaceTransportRequest) {
        return debugTestDelayed(test::FakeWorkspaceGateway::reply(200, Json{{"ok", true}}), 10000);
    });
    auto run = start();
    ASSERT_TRUE(test::pumpUntil([&] { return debug->activeBuildId() == "b1"; }));
    auto stop = test::observe(debug->stopDebug());
    // The id is cleared as soon as the stop begins, before the cancel is answered.
    EXPECT_EQ(debug->activeBuildId(), "");
    EXPECT_EQ(cancels(), 1);
    // The cancel's answer is held by the clock: with every queued event run,
    // only the clock can end the stop.
    drainQueued();
    EXPECT_FALSE(stop->done);
    clock.advance(2999);
    drainQueued();
    EXPECT_FALSE(stop->done);
    clock.advance(1);
    ASSERT_TRUE(test::pumpUntil([&] { return stop->done; }));
    EXPECT_FALSE(stop->error) << "the cancel's time-out never fails a stop";
    EXPECT_EQ(debug->session().state, State::stopped);
    EXPECT_FALSE(debug->session().previewUrl.has_value());
    // Lets the abandoned start run to its end, to show that it does not overwrite the stopped
    // state.
    finish(run);
    EXPECT_EQ(debug->session().state, State::stopped);
}

// While a stop waits for its cancel the session still looks running, so a reload could pass for a
// valid request. It has to be refused, or a new build would begin under the stop.
TEST_F(ControllerDebugTest, AReloadAskedWhileAStopWaitsStartsNothing)
{
    runToLive();
    gateway.script("POST", "/v1/build-web/cancel", [](WorkspaceTransportRequest) {
        return debugTestDelayed(test::FakeWorkspaceGateway::reply(200, Json{{"ok", true}}), 10000);
    });
    auto stop = test::observe(debug->stopDebug());
    ASSERT_FALSE(stop->done);
    ASSERT_TRUE(debug->isRunning()) << "the old session shows until the cancel returns";

    debug->hotRestartDebug();
    // A direct start with both flags set is refused as well and returns at once.
    auto plain = test::observe(debug->startDebug(*root, std::nullopt, true, true));
    EXPECT_TRUE(plain->done);
    EXPECT_FALSE(debug->startInFlight());
    EXPECT_EQ(gateway.count("POST", "/v1/build-web"), 1);

    clock.advance(3000);
    ASSERT_TRUE(test::pumpUntil([&] { return stop->done; }));
    // Gives any restart put off until after the frame its chance to run before the request count
    // is checked again.
    AfterFrame::pump();
    EXPECT_EQ(debug->session().state, State::stopped);
    EXPECT_FALSE(debug->hostedPreviewLive());
    EXPECT_EQ(gateway.count("POST", "/v1/build-web"), 1);

    // Play still works once the stop has ended.
    runToLive();
    EXPECT_EQ(gateway.count("POST", "/v1/build-web"), 2);
    // The cancel the stop stopped waiting for answers late; let it land
    // before the test ends, so nothing of it is left pending.
    clock.advance(10000);
    ASSERT_TRUE(test::pumpUntil([&] { return gateway.client.requestsInFlight() == 0; }));
}

// Stopping from idle writes no log line and notifies no one. Once the app is exiting, even a live
// session is left as it is and no cancel is sent.
TEST_F(ControllerDebugTest, AStopOfNothingOrWhileExitingDoesNothing)
{
    QSignalSpy changed(debug.get(), &ChangeNotifier::changed);
    test::runTask(debug->stopDebug());
    EXPECT_EQ(debug->session().state, State::idle);
    EXPECT_TRUE(debug->session().logLines.isEmpty());
    EXPECT_EQ(changed.count(), 0);

    runToLive();
    // Sets a process-wide flag, which the fixture's destructor clears for the tests that follow.
    AppExitState::markAppExiting();
    test::runTask(debug->stopDebug());
    EXPECT_EQ(debug->session().state, State::running) << "a hosted build outlives the app";
    EXPECT_EQ(cancels(), 0);
}

TEST_F(ControllerDebugTest, TheLogKeepsTwoHundredLinesAndABurstNotifiesOncePerFrame)
{
    // Flushes anything still waiting from the set-up, so the spy counts only the bursts below.
    AfterFrame::pump();
    QSignalSpy changed(debug.get(), &ChangeNotifier::changed);
    for (int i = 1; i <= 50; ++i)
        debug->_appendLog(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(changed.count(), 0) << "deferred to the end of the frame";
    AfterFrame::pump();
    EXPECT_EQ(changed.count(), 1);
    for (int i = 51; i <= 201; ++i)
        debug->_appendLog(QStringLiteral("line %1").arg(i));
    AfterFrame::pump();
    EXPECT_EQ(changed.count(), 2);
    const QStringList &lines = debug->session().logLines;
    ASSERT_EQ(lines.size(), 200);
    EXPECT_EQ(lines.first(), "line 2");
    EXPECT_EQ(lines.last(), "line 201");
}

// An address has to pass two checks before the browser is asked: it may not be local, in name,
// IPv4 or IPv6 form, and an ftp address does not count as a ready preview.
TEST_F(ControllerDebugTest, OnlyAHostedAddressOpensInTheBrowser)
{
    const struct {
        const char *address;
        bool takes;
        bool expected;
        QString line;
    } cases[] = {
        {"http://localhost:8080/", true, false, "Hosted preview is not a local URL."},
        {"http://127.0.0.1:5000/x/", true, false, "Hosted preview is not a local URL."},
        {"http://[::1]:5000/", true, false, "Hosted preview is not a local URL."},
        {"ftp://p1.orvane.site/", true, false, "Preview URL is not ready yet. Press Play first."},
        {"https://p1.orvane.site/", true, true, "Browser: https://p1.orvane.site/"},
        {"https://p1.orvane.site/", false, false, "Could not open the browser."},
    };
    for (const auto &c : cases) {
        // A plain start does nothing while a preview is running, so the previous round is stopped
        // first. In the first round this is a stop of nothing.
        test::runTask(debug->stopDebug());
        pollsWith(Json{{"status", "ready"}, {"previewUrl", c.address}});
        auto run = start();
        finish(run);
        // Clears what earlier rounds opened, so the count below belongs to this address alone.
        opened.clear();
        browserTakes = c.takes;
        EXPECT_EQ(test::runTask(debug->openHostedPreviewInBrowser()), c.expected) << c.address;
        EXPECT_EQ(debug->session().logLines.last(), c.line) << c.address;
        // Refused addresses never reach the browser. The last case does reach it, counting one
        // attempt although the browser turns it down.
        EXPECT_EQ(opened.size(), c.line.startsWith("Hosted") || c.line.startsWith("Preview URL") ? 0 : 1) << c.address;
    }
}

// A queue reason belongs to a start in flight: it appears while the start waits, is cleared when
// the start ends, and later ones are ignored.
TEST_F(ControllerDebugTest, QueueReasonsShowWhileTheStartWaits)
{
    gateway.script("POST", "/v1/build-web", [this](WorkspaceTransportRequest) {
        // Sent from inside the start request, which shows that the controller is already listening
        // when it posts the build. The delayed reply then leaves time to see the reason.
        gateway.client.notifyQueueListeners(QStringLiteral("p1"), QStringLiteral("runner_starting"));
        return debugTestDelayed(test::FakeWorkspaceGateway::reply(200, Json{{"buildId", "b1"}}), 1000);
    });
    auto run = start();
    ASSERT_TRUE(test::pumpUntil([&] { return debug->queueReason() == "runner_starting"; }));
    finish(run);
    EXPECT_EQ(debug->queueReason(), "");
    EXPECT_EQ(debug->session().state, State::running);
    gateway.client.notifyQueueListeners(QStringLiteral("p1"), QStringLiteral("pod_booting"));
    EXPECT_EQ(debug->queueReason(), "") << "the listener ends with the start";
}

} // namespace
} // namespace orvane
