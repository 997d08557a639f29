/*
 * Drives ControllerAppUpdate through its phases with a scripted updater, a clock moved by hand and
 * configuration pushed by the test. The fixture records phase and detail at each change
 * notification, so tests can check what listeners were told as well as the final state. A flow
 * runs up to the open download, is moved on by reports, and ends when the test finishes or fails
 * the download; finishing leads on to the workspace stop and the relaunch. The last two tests are
 * tables for the text functions and need no fixture.
 */
#include "app/core/errors.h"
#include "app/remote/controller_network.h"
#include "app/shell/controller_app_update.h"

#include "tests/shell/app_update_test_env.h"

#include <QSignalSpy>

using namespace orvane;
using namespace orvane::test;

namespace {

// The defaulted comparison lets a whole recorded sequence be checked with one EXPECT_EQ.
struct UpdatePhaseStep {
    AppUpdatePhase phase;
    QString detail;
    bool operator==(const UpdatePhaseStep &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UpdatePhaseStep. Without it a failed comparison would print raw bytes.
void PrintTo(const UpdatePhaseStep &s, std::ostream *os) { *os << int(s.phase) << " \"" << s.detail.toStdString() << "\""; }

// The co_return is what makes this a coroutine, although nothing is awaited. The counter is
// reached through a pointer and so must outlive the task; the tests pass a fixture member.
QCoro::Task<void> stopWorkspaceAtOnce(int *calls)
{
    ++*calls;
    co_return;
}

QCoro::Task<void> stopWorkspaceTakingMs(qint64 ms, int *calls)
{
    // Counted before the delay, so a test sees the call while the stop is still running.
    ++*calls;
    co_await Clock::delay(ms);
}

QCoro::Task<void> stopWorkspaceFailing(int *calls)
{
    ++*calls;
    // The co_return after the throw is not reached, but it turns the function into a coroutine.
    // The error is therefore kept in the task and thrown where it is awaited, not at the call.
    throw OrvaneError(QStringLiteral("preview stop failed"));
    co_return;
}

} // namespace

class ControllerAppUpdateTest : public AppUpdateTestBase {
protected:
    void SetUp() override
    {
        AppUpdateTestBase::SetUp();
        // The probe reads aiBusy at each call, so a test can flip the flag between two polls.
        update().setPendingAiWorkProbe([this] {
            ++aiProbes;
            return aiBusy;
        });
        update().setWorkspaceStopper([this] { return stopWorkspaceAtOnce(&workspaceStops); });
        // Phase and detail are read inside the notification, so a change made without one leaves
        // no entry in steps.
        QObject::connect(&update(), &ChangeNotifier::changed, [this] {
            steps.push_back(UpdatePhaseStep{update().phase(), update().detail()});
        });
    }

    ControllerAppUpdate &update() { return appContainer().read<ControllerAppUpdate>(); }

    // The server changes its configuration while the program runs.
    void pushConfig(const QVariantMap &server) { client->pushUpdate(server); }

    // Starts a flow for a required 2.0.0 and leaves the download open.
    std::shared_ptr<Observed<void>> startDownload()
    {
        // The flow runs as far as the download within the observe call, so the phase can be
        // checked without moving the clock. A caller may drop the returned object: the flow goes
        // on and still reacts to the updater, as the failure tests show.
        initConfig(serverRequiring("2.0.0"));
        auto flow = observe(update().startUpdateFlow());
        EXPECT_EQ(update().phase(), AppUpdatePhase::downloading);
        return flow;
    }

    bool aiBusy = false;
    int aiProbes = 0;
    int workspaceStops = 0;
    std::vector<UpdatePhaseStep> steps;
};

TEST_F(ControllerAppUpdateTest, RefreshMovesBetweenIdleAndUpdateRequired)
{
    // In these tests 1.0.0 is a requirement the running program already meets, and 2.0.0 is one it
    // does not.
    initConfig(serverRequiring("1.0.0"));
    runTask(update().refreshUpdateRequirement());
    EXPECT_EQ(update().phase(), AppUpdatePhase::idle);
    EXPECT_TRUE(steps.empty());

    initConfig(serverRequiring("2.0.0"));
    runTask(update().refreshUpdateRequirement());
    EXPECT_EQ(update().phase(), AppUpdatePhase::updateRequired);
    EXPECT_EQ(update().detail(), "Update required");
    EXPECT_EQ(update().requiredVersion(), "2.0.0");
    EXPECT_EQ(steps, (std::vector<UpdatePhaseStep>{{AppUpdatePhase::updateRequired, "Update required"}}));

    // Found again: the same phase, listeners told once more.
    runTask(update().refreshUpdateRequirement());
    EXPECT_EQ(steps.size(), 2u);

    // The requirement goes away: reset without a notification.
    const int generation = update().generation();
    // The reset clears phase, detail and version and raises the generation by one, while steps
    // stays at 2. Code that listens for changes alone will not learn of it.
    initConfig(serverRequiring("1.0.0"));
    runTask(update().refreshUpdateRequirement());
    EXPECT_EQ(update().phase(), AppUpdatePhase::idle);
    EXPECT_EQ(update().detail(), "");
    EXPECT_EQ(update().requiredVersion(), std::nullopt);
    EXPECT_EQ(update().generation(), generation + 1);
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(ControllerAppUpdateTest, ConfigListenerIsAttachedOnceAndRefreshes)
{
    initConfig(serverRequiring("1.0.0"));
    update().attachConfigListener();
    // A second subscription would show below: each refresh that finds a requirement notifies
    // again, so one push would add two steps instead of one.
    update().attachConfigListener();
    EXPECT_TRUE(update().configListenerAttached());

    pushConfig(serverRequiring("3.1.0"));
    EXPECT_EQ(update().phase(), AppUpdatePhase::updateRequired);
    EXPECT_EQ(update().requiredVersion(), "3.1.0");
    EXPECT_EQ(steps.size(), 1u);

    update().dispose();
    EXPECT_FALSE(update().configListenerAttached());
    // While attached, this push would reset the phase to idle. That it stays at updateRequired
    // shows the listener is gone.
    pushConfig(serverRequiring("1.0.0"));
    EXPECT_EQ(update().phase(), AppUpdatePhase::updateRequired);
}

TEST_F(ControllerAppUpdateTest, FlowDownloadsInstallsAndRestarts)
{
    initConfig(serverRequiring("2.0.0"));
    auto first = observe(update().startUpdateFlow());
    // A caller that comes while a flow is active gets a finished task at once, and the first one
    // stays open. The end of a flow task therefore does not mean that the update was installed.
    auto second = observe(update().startUpdateFlow());
    EXPECT_TRUE(second->done);
    EXPECT_FALSE(first->done);
    EXPECT_TRUE(update().flowActive());
    EXPECT_TRUE(update().installInFlight());
    EXPECT_EQ(updater->downloadUrls(), QStringList{installerUrl});

    // Joining while the download runs does not start another one.
    auto third = observe(update().startUpdateFlow());
    EXPECT_TRUE(third->done);
    EXPECT_EQ(updater->downloadUrls().size(), 1);

    // The phase follows from the text of a report and not from its fraction: at 1.0 "Download
    // complete" still counts as downloading, "Preparing installer…" moves to installing and
    // "Restarting…" to relaunching.
    updater->report(0.0, "Connecting to update server…");
    updater->report(0.05, "Downloading 0.0 MB / 40 MB");
    updater->report(0.5, "Downloading 20 MB / 40 MB");
    updater->report(1.0, "Download complete (40 MB)");
    updater->report(1.0, "Preparing installer…");
    updater->report(1.0, "Restarting…");
    // The stopper set in SetUp returns at once, so the stop and the relaunch both run inside this
    // call and no clock step is needed.
    updater->finishDownload();

    ASSERT_TRUE(first->done);
    EXPECT_FALSE(first->error);
    EXPECT_EQ(workspaceStops, 1);
    EXPECT_EQ(updater->relaunchCount(), 1);
    EXPECT_EQ(update().progress(), 1.0);
    // The first entry comes from the flow itself, which looks up the requirement although no
    // refresh was called. The last two are added after the download ends, one before the workspace
    // stop and one before the relaunch.
    const std::vector<UpdatePhaseStep> expected{
        {AppUpdatePhase::updateRequired, "Update required"},
        {AppUpdatePhase::downloading, "Preparing download…"},
        {AppUpdatePhase::downloading, "Connecting to update server…"},
        {AppUpdatePhase::downloading, "Downloading 0.0 MB / 40 MB"},
        {AppUpdatePhase::downloading, "Downloading 20 MB / 40 MB"},
        {AppUpdatePhase::downloading, "Download complete (40 MB)"},
        {AppUpdatePhase::installing, "Preparing installer…"},
        {AppUpdatePhase::relaunching, "Restarting…"},
        {AppUpdatePhase::relaunching, "Closing Orvane Vivodur…"},
        {AppUpdatePhase::relaunching, "Restarting Orvane Vivodur…"},
    };
    EXPECT_EQ(steps, expected);
}

TEST_F(ControllerAppUpdateTest, ProgressNeverGoesBackDuringTheDownload)
{
    startDownload();
    auto &network = appContainer().read<ControllerNetwork>();
    // The connection state starts out unknown, so the isConnected check at the end can be credited
    // to the reports.
    EXPECT_FALSE(network.statusKnown());

    // Here phase and progress are the state expected after the report, so a dropped report repeats
    // the values of the row above.
    struct Report {
        double fraction;
        const char *detail;
        AppUpdatePhase phase;
        double progress;
    };
    // The rows build on each other, so their order matters. Going from 0.30 to 0.2996 is 0.0004
    // back and passes, while 0.29 is 0.0096 behind and is dropped. 1.7 is cut to 1.0. Near the
    // end, -3.0 lies behind 0.5 and is dropped whole, phase included; 0.6 moves forward, is
    // accepted, and takes the phase back to downloading.
    const Report reports[] = {
        {0.30, "Downloading 3.0 MB / 10 MB", AppUpdatePhase::downloading, 0.30},
        // Within the slack: accepted.
        {0.2996, "Downloading 3.0 MB / 10 MB", AppUpdatePhase::downloading, 0.2996},
        // Back by more than the slack: dropped.
        {0.29, "Downloading 2.9 MB / 10 MB", AppUpdatePhase::downloading, 0.2996},
        {1.7, "Downloading 10 MB / 10 MB", AppUpdatePhase::downloading, 1.0},
        // Steps after the download may restart the count.
        {0.2, "Copying files", AppUpdatePhase::installing, 0.2},
        {0.1, "Running installer", AppUpdatePhase::installing, 0.1},
        {0.0, "Restart pending", AppUpdatePhase::relaunching, 0.0},
        {0.5, "Preparing installer…", AppUpdatePhase::relaunching, 0.5},
        {-3.0, "Downloading again", AppUpdatePhase::relaunching, 0.5},
        {0.6, "Downloading again", AppUpdatePhase::downloading, 0.6},
    };
    for (const auto &r : reports) {
        updater->report(r.fraction, QString::fromUtf8(r.detail));
        EXPECT_EQ(update().phase(), r.phase) << r.detail << " " << r.fraction;
        EXPECT_DOUBLE_EQ(update().progress(), r.progress) << r.detail << " " << r.fraction;
    }
    EXPECT_EQ(update().detail(), "Downloading again");
    // Progress that arrived proves the connection.
    EXPECT_TRUE(network.isConnected());
}

TEST_F(ControllerAppUpdateTest, FailedFlowStartsAgainWithoutRetry)
{
    auto flow = startDownload();
    updater->report(0.4, "Downloading 4.0 MB / 10 MB");
    updater->failDownload(std::make_exception_ptr(OrvaneError(QStringLiteral("Download failed (500)."))));

    ASSERT_TRUE(flow->done);
    // The failure does not leave through the task. Callers find it in the phase, in errorMessage
    // and in the log.
    EXPECT_FALSE(flow->error);
    EXPECT_EQ(update().phase(), AppUpdatePhase::failed);
    EXPECT_EQ(update().errorMessage(), "Download failed (500).");
    EXPECT_EQ(update().detail(), "Download failed (500).");
    EXPECT_FALSE(update().flowActive());
    EXPECT_FALSE(update().installInFlight());
    EXPECT_TRUE(logs.contains("ControllerAppUpdate: Download failed (500).\n"));

    // A report of the abandoned attempt changes nothing.
    const size_t notified = steps.size();
    updater->report(0.9, "Downloading 9.0 MB / 10 MB");
    EXPECT_EQ(update().phase(), AppUpdatePhase::failed);
    EXPECT_EQ(steps.size(), notified);

    // Started again straight from failed: a new download, the error cleared.
    auto again = observe(update().startUpdateFlow());
    EXPECT_EQ(updater->downloadUrls().size(), 2);
    EXPECT_EQ(update().phase(), AppUpdatePhase::downloading);
    EXPECT_EQ(update().errorMessage(), std::nullopt);
    EXPECT_EQ(update().progress(), 0.0);

    // Reports of the first download stay dropped; the second one's count.
    updater->reportFrom(0, 0.8, "Downloading 8.0 MB / 10 MB");
    EXPECT_EQ(update().progress(), 0.0);
    updater->reportFrom(1, 0.1, "Downloading 1.0 MB / 10 MB");
    EXPECT_DOUBLE_EQ(update().progress(), 0.1);
    updater->finishDownload();
    EXPECT_TRUE(again->done);
    EXPECT_EQ(updater->relaunchCount(), 1);
}

TEST_F(ControllerAppUpdateTest, RetryAfterFailureKeepsTheDetail)
{
    // Outside the failed phase a retry does nothing, not even a notification.
    update().retryAfterFailure();
    EXPECT_EQ(update().phase(), AppUpdatePhase::idle);
    EXPECT_TRUE(steps.empty());

    startDownload();
    // The message shown is worded for the user, so it differs from the text of the error.
    updater->failDownload(std::make_exception_ptr(OrvaneError(OrvaneError::Kind::Http, "Download failed (403).")));
    EXPECT_EQ(update().errorMessage(), "The update server refused the download. Retry in a few minutes.");

    // This clears the error and goes back to updateRequired, but it starts no download; that takes
    // another startUpdateFlow. The detail keeps the failure text, so the reason can still be read.
    update().retryAfterFailure();
    EXPECT_EQ(update().phase(), AppUpdatePhase::updateRequired);
    EXPECT_EQ(update().errorMessage(), std::nullopt);
    EXPECT_FALSE(update().flowActive());
    EXPECT_EQ(update().detail(), "The update server refused the download. Retry in a few minutes.");
    EXPECT_EQ(steps.back(), (UpdatePhaseStep{AppUpdatePhase::updateRequired, update().detail()}));
}

TEST_F(ControllerAppUpdateTest, RefreshThatFindsNoRequirementResetsAFailedUpdate)
{
    startDownload();
    updater->failDownload(std::make_exception_ptr(OrvaneError(QStringLiteral("Download incomplete (1 / 2 bytes)."))));
    ASSERT_EQ(update().phase(), AppUpdatePhase::failed);

    initConfig(serverRequiring("1.0.0"));
    // A refresh that finds no requirement clears failed as well as updateRequired.
    runTask(update().refreshUpdateRequirement());
    EXPECT_EQ(update().phase(), AppUpdatePhase::idle);
    EXPECT_EQ(update().errorMessage(), std::nullopt);

    // A flow started without a requirement ends at once.
    auto flow = observe(update().startUpdateFlow());
    EXPECT_TRUE(flow->done);
    EXPECT_FALSE(update().flowActive());
    // The one download counted here is the failed one from the start of the test.
    EXPECT_EQ(updater->downloadUrls().size(), 1);
}

TEST_F(ControllerAppUpdateTest, WaitForTheAssistantPollsEveryTwoSeconds)
{
    aiBusy = true;
    initConfig(serverRequiring("2.0.0"));
    update().attachConfigListener();
    // The task ends once the update is scheduled. From then on polling carries it, and flowActive
    // stays true to keep a second flow out.
    auto flow = observe(update().startUpdateFlow());
    EXPECT_TRUE(flow->done);
    EXPECT_EQ(update().phase(), AppUpdatePhase::waitingForAi);
    EXPECT_EQ(update().detail(),
              "After AI finishes we will auto-update the app. This usually takes about 2 minutes.");
    EXPECT_TRUE(update().waitingForAssistant());
    EXPECT_TRUE(update().flowActive());
    // Later counts are relative to this one, so the test does not depend on how often the start
    // itself asks.
    const int probesAtStart = aiProbes;

    // A second flow while waiting does nothing.
    observe(update().startUpdateFlow());
    EXPECT_EQ(aiProbes, probesAtStart);

    // The requirement goes away meanwhile: the scheduled update stays.
    pushConfig(serverRequiring("1.0.0"));
    EXPECT_EQ(update().phase(), AppUpdatePhase::waitingForAi);

    // 1999 + 1 ms reaches the first poll at 2000. Another 4000 ms brings the polls at 4000 and
    // 6000, three in all.
    clock.advance(1999);
    EXPECT_EQ(aiProbes, probesAtStart);
    clock.advance(1);
    EXPECT_EQ(aiProbes, probesAtStart + 1);
    clock.advance(4000);
    EXPECT_EQ(aiProbes, probesAtStart + 3);
    EXPECT_TRUE(updater->downloadUrls().isEmpty());

    // Clearing the flag wakes nothing by itself. The change is noticed at the next poll, 2000 ms
    // after the last one.
    aiBusy = false;
    clock.advance(1999);
    EXPECT_TRUE(updater->downloadUrls().isEmpty());
    clock.advance(1);
    // The download starts although the last configuration pushed asks for no more than 1.0.0.
    EXPECT_EQ(updater->downloadUrls(), QStringList{installerUrl});
    EXPECT_EQ(update().phase(), AppUpdatePhase::downloading);
    EXPECT_FALSE(update().waitingForAssistant());
    const int probesAtDownload = aiProbes;
    // This would be time for five more polls, so an unchanged count shows that the polling has
    // ended.
    clock.advance(10000);
    EXPECT_EQ(aiProbes, probesAtDownload);
}

TEST_F(ControllerAppUpdateTest, DisposeStopsTheWaitAndReleasesListeners)
{
    aiBusy = true;
    initConfig(serverRequiring("2.0.0"));
    observe(update().startUpdateFlow());
    ASSERT_TRUE(update().waitingForAssistant());

    // Attached after the wait has begun, so it counts just the notifications sent from dispose
    // onwards.
    QSignalSpy changed(&update(), &ChangeNotifier::changed);
    update().dispose();
    EXPECT_FALSE(update().waitingForAssistant());
    aiBusy = false;
    clock.advance(10000);
    EXPECT_TRUE(updater->downloadUrls().isEmpty());
    // Both calls are still allowed after dispose, but neither may reach a listener.
    update().retryAfterFailure();
    update().setPhase(AppUpdatePhase::failed);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ControllerAppUpdateTest, MissingDownloadAddressFailsAtOnce)
{
    // The built-in address is empty too, so a blank one from the server has no default to hide
    // behind.
    ASSERT_TRUE(RemoteConfigModel{}.appDownloadUrlWindows.isEmpty());
    // An address made of spaces counts as missing.
    initConfig(serverRequiring("2.0.0", "   "));
    auto flow = observe(update().startUpdateFlow());
    EXPECT_TRUE(flow->done);
    EXPECT_EQ(update().phase(), AppUpdatePhase::failed);
    EXPECT_EQ(update().errorMessage(), "No download URL is configured for this platform.");
    EXPECT_FALSE(update().flowActive());
    EXPECT_FALSE(update().installInFlight());
    EXPECT_TRUE(updater->downloadUrls().isEmpty());
}

TEST_F(ControllerAppUpdateTest, WorkspaceStopIsAwaitedAtMostTwelveSeconds)
{
    // Replaces the stopper from SetUp with one that needs 60 seconds, far beyond the limit.
    update().setWorkspaceStopper([this] { return stopWorkspaceTakingMs(60000, &workspaceStops); });
    auto flow = startDownload();
    updater->finishDownload();
    EXPECT_EQ(workspaceStops, 1);
    EXPECT_EQ(update().detail(), "Closing Orvane Vivodur…");
    // 11999 ms is one short of the limit. The next millisecond ends the wait and the relaunch goes
    // ahead with the stop unfinished.
    clock.advance(11999);
    EXPECT_EQ(updater->relaunchCount(), 0);
    clock.advance(1);
    EXPECT_EQ(updater->relaunchCount(), 1);
    EXPECT_EQ(update().detail(), "Restarting Orvane Vivodur…");
    EXPECT_TRUE(flow->done);
    // The stop left behind ends on its own time and restarts nothing more.
    clock.advance(48000);
    EXPECT_EQ(updater->relaunchCount(), 1);
}

TEST_F(ControllerAppUpdateTest, FailedWorkspaceStopDoesNotHoldTheRestart)
{
    // The error thrown by this stopper is swallowed by the flow: the phase goes on to relaunching
    // and not to failed.
    update().setWorkspaceStopper([this] { return stopWorkspaceFailing(&workspaceStops); });
    auto flow = startDownload();
    updater->finishDownload();
    EXPECT_EQ(workspaceStops, 1);
    EXPECT_EQ(updater->relaunchCount(), 1);
    EXPECT_EQ(update().phase(), AppUpdatePhase::relaunching);
    EXPECT_TRUE(flow->done);
}

TEST_F(ControllerAppUpdateTest, FailedRelaunchEndsInFailed)
{
    // Set up before the download ends, because finishDownload runs straight through to the
    // relaunch.
    updater->failNextRelaunch(
        std::make_exception_ptr(OrvaneError(OrvaneError::Kind::State, "Could not resolve the running app executable.")));
    startDownload();
    updater->finishDownload();
    EXPECT_EQ(update().phase(), AppUpdatePhase::failed);
    EXPECT_EQ(update().errorMessage(), "Could not resolve the running app executable.");
    // The log keeps the "Bad state: " prefix that comes with the error's kind, while errorMessage
    // leaves it out.
    EXPECT_TRUE(logs.contains("ControllerAppUpdate: Bad state: Could not resolve the running app executable.\n"));
}

TEST_F(ControllerAppUpdateTest, BuildWithoutSelfUpdaterFailsWithAClearMessage)
{
    // Takes away the updater that the flow would use, so the flow fails before any download.
    AppSelfUpdateHelper::install(nullptr);
    initConfig(serverRequiring("2.0.0"));
    auto flow = observe(update().startUpdateFlow());
    EXPECT_TRUE(flow->done);
    EXPECT_EQ(update().phase(), AppUpdatePhase::failed);
    EXPECT_EQ(update().errorMessage(), "Automatic updates are not available in this build.");
    // This answer does not depend on an updater being installed, so true is no promise that a flow
    // can succeed.
    EXPECT_TRUE(update().supportsAutoUpdate());
}

TEST(AppUpdateTextsTest, UserFacingErrorTable)
{
    using K = OrvaneError::Kind;
    const QString stalled =
        "The update download stalled. Check that the update server is reachable, then retry.";
    const QString unreachable =
        "Could not reach the update server. Your device may still be online — retry the download.";
    const QString secure = "Secure connection to the update server failed. Retry the download.";
    const QString notFound =
        "Installer not found on the server (404). Publish a desktop release before forcing an update.";
    const QString refused = "The update server refused the download. Retry in a few minutes.";
    const QString invalid = "The downloaded file is not a valid installer. Retry the update.";
    struct Case {
        std::exception_ptr error;
        QString expected;
    };
    auto err = [](K kind, const char *message) { return std::make_exception_ptr(OrvaneError(kind, message)); };
    // Rows match on the kind of the error or on its text, whatever the case of the letters. The
    // notFound text is fed in as an error of its own and has to come out unchanged. The plain
    // "Secure connection to the update server failed." also stays as it is, since neither its kind
    // nor its words match the handshake row. Outer spaces are trimmed, and exceptions other than
    // OrvaneError show their what() text.
    const Case cases[] = {
        {err(K::Timeout, "The update download took too long."), stalled},
        {err(K::Plain, "Timed out connecting to the update server."), stalled},
        {err(K::Plain, "connection timeout"), stalled},
        // The first matching row wins.
        {err(K::Plain, "Download failed (404) after a TIMEOUT"), stalled},
        {err(K::Socket, "Connection refused"), unreachable},
        {err(K::Plain, "Could not reach the update server (Failed host lookup: 'dl.example.com')."), unreachable},
        {err(K::Plain, "Network is unreachable"), unreachable},
        {err(K::Plain, "No address associated with hostname"), unreachable},
        {err(K::Handshake, "WRONG_VERSION_NUMBER"), secure},
        {err(K::Plain, "CERTIFICATE_VERIFY_FAILED: self signed"), secure},
        {err(K::Plain, notFound.toUtf8().constData()), notFound},
        {err(K::Http, "Download failed (403)."), refused},
        {err(K::Plain, "Download failed (401)."), refused},
        {err(K::Plain, "Downloaded file is too small to be an installer (100 bytes)."), invalid},
        // Everything else shows the failure's own message, without its kind.
        {err(K::Plain, "Secure connection to the update server failed."),
         "Secure connection to the update server failed."},
        {err(K::State, "  Could not resolve the running app executable. "),
         "Could not resolve the running app executable."},
        {err(K::Argument, "Invalid download URL."), "Invalid download URL."},
        {err(K::Plain, "Download failed (500)."), "Download failed (500)."},
        {std::make_exception_ptr(std::runtime_error("LOCALAPPDATA is not set.")), "LOCALAPPDATA is not set."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(appUpdateUserFacingError(c.error), c.expected) << errorText(c.error).toStdString();
}

TEST(AppUpdateTextsTest, DetailsPercentagesAndIndicatorValues)
{
    // The match ignores case, as "COPYING files" shows. "Download complete" still belongs to the
    // download, so the no-going-back rule holds up to that point.
    const std::pair<const char *, bool> details[] = {
        {"Preparing installer…", true}, {"Installing update", true},     {"COPYING files", true},
        {"Running installer", true},    {"Restarting…", true},           {"Downloading 5.0 MB…", false},
        {"Connecting to update server…", false}, {"Download complete (5.0 MB)", false}, {"", false},
    };
    for (const auto &[detail, expected] : details)
        EXPECT_EQ(appUpdateDetailIsPostDownload(QString::fromUtf8(detail)), expected) << detail;

    // Zero, negative and NaN fractions all give no value, and anything above 1 is cut to 1.0.
    EXPECT_EQ(appUpdateProgressIndicatorValue(0.0), std::nullopt);
    EXPECT_EQ(appUpdateProgressIndicatorValue(-0.2), std::nullopt);
    EXPECT_EQ(appUpdateProgressIndicatorValue(std::nan("")), std::nullopt);
    EXPECT_EQ(appUpdateProgressIndicatorValue(0.25), 0.25);
    EXPECT_EQ(appUpdateProgressIndicatorValue(3.0), 1.0);

    using P = AppUpdatePhase;
    struct Case {
        P phase;
        double progress;
        std::optional<QString> expected;
    };
    // Halves round up: 0.125 is 12.5 and becomes 13%, 0.375 is 37.5 and becomes 38%. Both
    // fractions are exact in binary, so these are true halves. A progress of 0.0 has no label, but
    // 0.004 already gives "0%". Idle and failed have no label whatever the progress.
    const Case labels[] = {
        {P::idle, 0.5, std::nullopt},      {P::failed, 0.5, std::nullopt},
        {P::downloading, 0.0, std::nullopt}, {P::downloading, 0.004, "0%"},
        {P::downloading, 0.125, "13%"},    {P::downloading, 0.375, "38%"},
        {P::installing, 1.0, "100%"},      {P::updateRequired, 2.0, "100%"},
        {P::waitingForAi, 0.999, "100%"},  {P::relaunching, 0.5, "50%"},
    };
    for (const auto &c : labels)
        EXPECT_EQ(appUpdatePercentLabel(c.phase, c.progress), c.expected) << int(c.phase) << " " << c.progress;
}
