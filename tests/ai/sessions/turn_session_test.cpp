/*
 * Checks the session object that holds the state of one chat turn: running tool calls, file
 * baselines, the display, streaming, timers and billing. Tests drive it through its methods, or
 * through the events given to apply, and read the outcome from its getters or from record(). Much
 * of what they pin down is scope: which state a new leg, a new send, a reset or the end of a turn
 * clears, and which it must leave for later. Tests with timers run on a fake clock, so time passes
 * only when they advance it.
 */
#include "app/ai/sessions/turn_session.h"

#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

#include <optional>

using namespace orvane;

namespace {

// Tests tell touches apart by path and detail, so the tool is the same for all of them.
AiContextLastTouch touchOf(const QString &path, const QString &detail)
{
    AiContextLastTouch touch;
    touch.path = path;
    touch.tool = QStringLiteral("edit");
    touch.detail = detail;
    return touch;
}

// Keeps the session's order, which is part of what the tests check.
QStringList touchedPaths(const TurnSession &turn)
{
    QStringList paths;
    for (const AiContextLastTouch &touch : turn.lastTouches())
        paths << touch.path;
    return paths;
}

// A streaming turn showing a reply with `summary`, whose edits of a.ts are
// measured against `before`.
void showEditOfA(TurnSession &turn, const QString &summary, const QString &before)
{
    ParsedAiChatDisplay live = ParsedAiChatDisplay::empty(true);
    live.summaryText = summary;
    turn.replaceStreamDisplay(live);
    turn.resetStreamBaselines({{QStringLiteral("a.ts"), before}});
}

} // namespace

TEST(TurnSessionTest, ACallRunsFromARunningReportUntilAnyOtherAndNeverWithoutAnId)
{
    // The tables below use unnamed types, because each serves only its own loop.
    const struct {
        const char *name;
        QString callId;
        std::optional<QString> status;
        // Whether c1 runs after the report.
        bool running;
    } cases[] = {
        {"Running", QStringLiteral("c1"), QStringLiteral("running"), true},
        {"InProgressAnyCase", QStringLiteral("c1"), QStringLiteral(" IN_PROGRESS "), true},
        {"Completed", QStringLiteral("c1"), QStringLiteral("completed"), false},
        {"Failed", QStringLiteral("c1"), QStringLiteral("failed"), false},
        {"NoStatus", QStringLiteral("c1"), std::nullopt, false},
        // Reports without an id change nothing.
        {"NoId", QString(), QStringLiteral("completed"), true},
        {"BlankId", QStringLiteral("  "), QStringLiteral("running"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session for each case, so that no running call is left from the one before.
        TurnSession turn(QStringLiteral("A"));
        // c1 runs; another call runs beside it, which its report leaves alone.
        turn.noteToolCallStatus(QStringLiteral("c1"), QStringLiteral("running"));
        turn.noteToolCallStatus(QStringLiteral("other"), QStringLiteral("running"));
        // The report under test. Only "running" and "in_progress", trimmed and in any case, keep
        // c1 running; a missing status ends it like a failure does.
        turn.noteToolCallStatus(c.callId, c.status);
        EXPECT_EQ(turn.runningToolCallIds().contains(QStringLiteral("c1")), c.running);
        EXPECT_TRUE(turn.runningToolCallIds().contains(QStringLiteral("other")));
        // The size shows that a report with a blank id did not add an entry of its own.
        EXPECT_EQ(turn.runningToolCallIds().size(), c.running ? 2 : 1);
        turn.endRunningToolCalls();
        EXPECT_FALSE(turn.hasRunningToolCall());
    }
}

TEST(TurnSessionTest, ToolsAreCountedByCallIdElseByNameAndTheLastKnownVerdictStands)
{
    TurnSession turn(QStringLiteral("A"));
    // The call id decides what counts as one use. The second report for c1 brings another name,
    // "read", which is ignored, and c2 counts although it has no name.
    turn.noteInvokedTool(QStringLiteral("shell"), QStringLiteral("c1"));
    turn.noteInvokedTool(QStringLiteral("read"), QStringLiteral("c1"));
    turn.noteInvokedTool(QString(), QStringLiteral("c2"));
    EXPECT_EQ(turn.invokedToolCallIds(), QSet<QString>({QStringLiteral("c1"), QStringLiteral("c2")}));
    EXPECT_EQ(turn.invokedToolNames(), QSet<QString>{QStringLiteral("shell")});
    EXPECT_EQ(turn.toolsUsedCount(), 2);
    EXPECT_TRUE(turn.usedTool(QStringLiteral("shell")));
    EXPECT_FALSE(turn.usedTool(QStringLiteral("read")));

    // Without ids the name has to tell uses apart, so three reports with two names count as 2.
    TurnSession withoutIds(QStringLiteral("B"));
    withoutIds.noteInvokedTool(QStringLiteral("orvane_skill"), QString());
    withoutIds.noteInvokedTool(QStringLiteral("orvane_skill"), QString());
    withoutIds.noteInvokedTool(QStringLiteral("orvane_verify"), QString());
    EXPECT_EQ(withoutIds.toolsUsedCount(), 2);
    EXPECT_TRUE(withoutIds.usedTool(QStringLiteral("orvane_skill")));

    // An unset verdict means that nothing was checked yet. Reporting an unknown one does not take
    // back an earlier false; only the next known verdict replaces it.
    EXPECT_EQ(turn.verifySucceeded(), std::nullopt);
    turn.noteVerifyVerdict(false);
    turn.noteVerifyVerdict(std::nullopt);
    EXPECT_EQ(turn.verifySucceeded(), false);
    turn.noteVerifyVerdict(true);
    EXPECT_EQ(turn.verifySucceeded(), true);
}

TEST(TurnSessionTest, EachPathKeepsItsLatestTouchAtTheEnd)
{
    TurnSession turn(QStringLiteral("A"));
    turn.noteLastTouch(touchOf(QStringLiteral("lib/a.dart"), QStringLiteral("first")));
    turn.noteLastTouch(touchOf(QStringLiteral("lib/b.dart"), QStringLiteral("b")));
    // The path is taken out of its old place and added at the end, so a moves behind b and the
    // list runs from the oldest touch to the newest.
    turn.noteLastTouch(touchOf(QStringLiteral("lib/a.dart"), QStringLiteral("second")));
    EXPECT_EQ(touchedPaths(turn), QStringList({QStringLiteral("lib/b.dart"), QStringLiteral("lib/a.dart")}));
    EXPECT_EQ(turn.lastTouches().last().detail, QStringLiteral("second"));
    turn.forgetLastTouches();
    EXPECT_TRUE(turn.lastTouches().isEmpty());
}

TEST(TurnSessionTest, AShellCallCountsOnceAndInstallsAndExploringStayOffTheBudget)
{
    TurnSession turn(QStringLiteral("A"));
    // The result tells whether the call id is new. The repeat of s1 returns false and raises no
    // count.
    EXPECT_TRUE(turn.countShellCall(QStringLiteral("s1"), QStringLiteral("npm_build")));
    EXPECT_FALSE(turn.countShellCall(QStringLiteral("s1"), QStringLiteral("npm_build")));
    EXPECT_TRUE(turn.countShellCall(QStringLiteral("s2"), QStringLiteral("npm_install")));
    EXPECT_TRUE(turn.countShellCall(QStringLiteral("s3"), QStringLiteral("explore")));
    EXPECT_TRUE(turn.countShellCall(QStringLiteral("s4"), QStringLiteral("npm_build")));
    // Installing and exploring return true as new calls, yet only the two builds count here. The
    // counts by class below include all four.
    EXPECT_EQ(turn.shellCommandCount(), 2);
    EXPECT_EQ(turn.shellClassCounts(), (QMap<QString, qint64>{{QStringLiteral("explore"), 1},
                                                              {QStringLiteral("npm_build"), 2},
                                                              {QStringLiteral("npm_install"), 1}}));

    // Returns how often this command has completed so far. Letter case makes no difference, so
    // "NPM Test" is the second completion of "npm test".
    EXPECT_EQ(turn.noteShellCompletion(QStringLiteral("npm test")), 1);
    EXPECT_EQ(turn.noteShellCompletion(QStringLiteral("NPM Test")), 2);
    EXPECT_EQ(turn.noteShellCompletion(QStringLiteral("npm run lint")), 1);
}

TEST(TurnSessionTest, TheSteeringNoteGrowsLineByLineUntilTheNextMessageTakesIt)
{
    TurnSession turn(QStringLiteral("A"));
    EXPECT_EQ(turn.takeMidTurnVerifyNote(), QString());
    // A blank note counts as none; otherwise the first appended line would follow an empty one.
    turn.setMidTurnVerifyNote(QStringLiteral("  "));
    turn.appendMidTurnVerifyNote(QStringLiteral("first"));
    EXPECT_EQ(turn.midTurnVerifyNote(), QStringLiteral("first"));
    turn.appendMidTurnVerifyNote(QStringLiteral("second"));
    EXPECT_EQ(turn.midTurnVerifyNote(), QStringLiteral("first\nsecond"));
    // Setting replaces all lines gathered so far and trims the new text, unlike appending.
    turn.setMidTurnVerifyNote(QStringLiteral(" replaced "));
    // Taking hands the note out and empties it, so the same note cannot go out with two messages.
    EXPECT_EQ(turn.takeMidTurnVerifyNote(), QStringLiteral("replaced"));
    EXPECT_FALSE(turn.midTurnVerifyNote());
    EXPECT_EQ(turn.takeMidTurnVerifyNote(), QString());
}

// A new turn starts its tool state afresh; what the last one used and
// touched is still there for its outcome and working memory.
TEST(TurnSessionTest, ANewTurnsToolStateStartsEmptyWhileWhatTheTurnUsedAndTouchedStays)
{
    TurnSession turn(QStringLiteral("A"));
    // Puts something into each group of state first, as the checks after the reset would also pass
    // on a session that was never used.
    turn.noteToolCallStatus(QStringLiteral("c1"), QStringLiteral("running"));
    turn.countShellCall(QStringLiteral("s1"), QStringLiteral("npm_build"));
    turn.noteShellCompletion(QStringLiteral("npm test"));
    turn.appendMidTurnVerifyNote(QStringLiteral("note"));
    turn.stageAttachments({QStringLiteral("a.png")});
    turn.setAttachmentOverlay(QStringLiteral("overlay"));
    turn.noteInvokedTool(QStringLiteral("orvane_verify"), QStringLiteral("c1"));
    turn.noteVerifyVerdict(true);
    turn.noteLastTouch(touchOf(QStringLiteral("lib/a.dart"), QStringLiteral("x")));

    // Clears only what steers the running turn; the record of tools, verdict and touches is left
    // alone.
    turn.resetToolState();
    EXPECT_FALSE(turn.hasRunningToolCall());
    EXPECT_EQ(turn.shellCommandCount(), 0);
    EXPECT_TRUE(turn.shellClassCounts().isEmpty());
    EXPECT_FALSE(turn.midTurnVerifyNote());
    EXPECT_TRUE(turn.record().stagedAttachmentPaths.isEmpty());
    EXPECT_FALSE(turn.record().pendingAttachmentOverlay);
    // The counted calls and completions of the last turn are forgotten too.
    EXPECT_TRUE(turn.countShellCall(QStringLiteral("s1"), QStringLiteral("npm_build")));
    // The count starts again at 1, where without the reset this would be the second completion.
    EXPECT_EQ(turn.noteShellCompletion(QStringLiteral("npm test")), 1);

    // These still describe the turn that just ended and are read after the reset.
    EXPECT_EQ(turn.invokedToolNames(), QSet<QString>{QStringLiteral("orvane_verify")});
    EXPECT_EQ(turn.verifySucceeded(), true);
    EXPECT_EQ(touchedPaths(turn), QStringList{QStringLiteral("lib/a.dart")});
}

TEST(TurnSessionTest, TheBaselinesDisplayMapServesItsAppliedPathsUntilTheBaselinesAreReset)
{
    TurnSession turn(QStringLiteral("chat"));
    showEditOfA(turn, QStringLiteral("Editing"), QStringLiteral("a before"));
    // While no map is kept for the display, parsing uses the plain baselines.
    EXPECT_EQ(turn.streamBaselinesForParse(), turn.streamBaselines());

    const QMap<QString, QString> shown{{QStringLiteral("a.ts"), QStringLiteral("marker")}};
    // The map is kept under the number given with it. Asking with 7 returns it and asking with 8
    // returns nothing, so a map made for another state is not reused by mistake.
    turn.keepStreamBaselinesForDisplay(shown, 7);
    EXPECT_EQ(turn.streamBaselinesForDisplay(7), shown);
    EXPECT_FALSE(turn.streamBaselinesForDisplay(8));
    EXPECT_EQ(turn.streamBaselinesForParse(), shown);

    // Stored entries replace a path's text; the kept map stands until reset.
    turn.storeStreamBaselines({{QStringLiteral("a.ts"), QStringLiteral("a again")}});
    // The stored baseline has changed, but parsing goes on with the kept map, so the two differ
    // until the next reset.
    EXPECT_EQ(turn.streamBaselines().value(QStringLiteral("a.ts")), QStringLiteral("a again"));
    EXPECT_EQ(turn.streamBaselinesForParse(), shown);

    // A reset replaces all baselines, so a.ts is gone, and drops the kept map, which was made from
    // the old ones. The display is not touched.
    turn.resetStreamBaselines({{QStringLiteral("b.ts"), QStringLiteral("b before")}});
    EXPECT_FALSE(turn.streamBaselinesForDisplay(7));
    EXPECT_EQ(turn.streamBaselinesForParse(),
              (QMap<QString, QString>{{QStringLiteral("b.ts"), QStringLiteral("b before")}}));
    ASSERT_TRUE(turn.streamDisplay());
    EXPECT_EQ(turn.streamDisplay()->summaryText, QStringLiteral("Editing"));

    // Returns the display it replaces, so the caller can still use the old one.
    const std::optional<ParsedAiChatDisplay> replaced = turn.replaceStreamDisplay(std::nullopt);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->summaryText, QStringLiteral("Editing"));
    EXPECT_FALSE(turn.streamDisplay());
}

TEST(TurnSessionTest, ASendStartsItsLegAndBillingOverAndForgetsOnlyARunItDoesNotResume)
{
    // Both kinds of send start from the same filled session, and the flag then serves as the
    // expected value at the end of the loop.
    for (const bool resume : {false, true}) {
        TurnSession turn(QStringLiteral("chat"));
        turn.pinProjectId(QStringLiteral("kept"));
        turn.apply(TurnRunAdvanced{.runId = QStringLiteral("run-1")});
        turn.noteToolCallStatus(QStringLiteral("c1"), QStringLiteral("running"));
        turn.appendStreamingChunk(QStringLiteral("earlier leg"));
        turn.markRunUsageBilled(QStringLiteral("run-0"));
        turn.addBilledUsage(40);
        turn.markPersonalKey();
        if (resume)
            turn.requestRunResume();

        // The project pinned earlier wins over "other", while the root was still unset and is
        // taken from the call.
        turn.resetForNewSend(QStringLiteral("other"), QStringLiteral("/root"));
        EXPECT_TRUE(turn.record().streamingLegBuffer.isEmpty()) << resume;
        EXPECT_TRUE(turn.record().billedUsageRunIds.isEmpty()) << resume;
        EXPECT_EQ(turn.record().usageBilledTokens, 0) << resume;
        EXPECT_FALSE(turn.record().usesPersonalAgentKey) << resume;
        EXPECT_EQ(turn.record().projectId, QStringLiteral("kept")) << resume;
        EXPECT_EQ(turn.record().projectRoot, QStringLiteral("/root")) << resume;
        // A resumed run goes on, so its id and its running calls are still true. For a fresh send
        // both belong to a run that is over.
        EXPECT_EQ(turn.record().runId.has_value(), resume) << resume;
        EXPECT_EQ(turn.hasRunningToolCall(), resume) << resume;
    }
}

TEST(TurnSessionTest, AFollowFromTheRunsStartRebuildsTheReplyAndALaterPointAddsToIt)
{
    // 0 stands for following from the run's first event, 12 for a point within it.
    for (const qint64 afterSeq : {qint64(0), qint64(12)}) {
        TurnSession turn(QStringLiteral("chat"));
        turn.appendStreamingChunk(QStringLiteral("shown so far"));
        turn.materializeWholeStreamingLegText();
        turn.showComposerError(QStringLiteral("Connection lost"));
        turn.apply(TurnRunAdvanced{.seq = 30});

        // From 0 the run's events all come again and would repeat the text already shown, so that
        // text is cleared first. From 12 only later events follow and add to it.
        turn.beginFollowingRun(QStringLiteral("run-2"), afterSeq, QStringLiteral("u1"), QStringLiteral("p"),
                               QStringLiteral("agent"), 500);
        // The place is set outright, from 30 back to 0 or 12, although an advancing event cannot
        // lower it.
        EXPECT_EQ(turn.record().lastAppliedEventSeq, afterSeq);
        EXPECT_EQ(turn.record().streamingLegBuffer.isEmpty(), afterSeq == 0) << afterSeq;
        EXPECT_EQ(turn.record().currentStreamText.isEmpty(), afterSeq == 0) << afterSeq;
        EXPECT_FALSE(turn.record().composerError) << afterSeq;
        // Following sets all three marks together: the turn is at work, on a run that already
        // exists in the cloud.
        EXPECT_TRUE(turn.record().followingCloudRun && turn.record().resumeExistingRun && turn.record().isActiveTurn)
            << afterSeq;
        EXPECT_EQ(turn.record().runId, QStringLiteral("run-2"));
        EXPECT_EQ(turn.record().pendingTurnUserMessageId, QStringLiteral("u1"));
        EXPECT_EQ(turn.record().streamStartedAt, 500);
    }
}

TEST(TurnSessionTest, ANewRunNumbersItsEventsFromTheStartAndAResumedOneKeepsItsPlace)
{
    for (const bool newRun : {true, false}) {
        TurnSession turn(QStringLiteral("chat"));
        turn.apply(TurnRunAdvanced{.seq = 9});
        // A new run counts its events from the start again. Keeping the 9 would make its first
        // events look already applied.
        turn.startListening(newRun);
        EXPECT_TRUE(turn.record().agentStreamListening);
        EXPECT_EQ(turn.record().lastAppliedEventSeq, newRun ? 0 : 9);
        // Stopping changes only the listening mark tested here; the place was already checked
        // above.
        turn.stopListening();
        EXPECT_FALSE(turn.record().agentStreamListening);
    }
}

TEST(TurnSessionTest, TheEndOfATurnsEditsClearsTheBaselinesAndAppliedPathsAndKeepsTheDisplayAndTouches)
{
    TurnSession turn(QStringLiteral("chat"));
    showEditOfA(turn, QStringLiteral("Edited a.ts"), QStringLiteral("before"));
    turn.markFilesApplied({QStringLiteral("a.ts")});
    turn.markStreamStarted(100);
    turn.noteToolCallStatus(QStringLiteral("c1"), QStringLiteral("running"));
    turn.noteLastTouch(touchOf(QStringLiteral("a.ts"), QStringLiteral("edit")));

    // Baselines and applied paths are valid for one turn's edits only. Left in place, they would
    // make the next turn measure its edits against old text.
    turn.endTurnEdits();
    EXPECT_TRUE(turn.streamBaselines().isEmpty());
    EXPECT_TRUE(turn.record().streamAppliedFilePaths.isEmpty());
    EXPECT_FALSE(turn.record().streamStartedAt);
    EXPECT_FALSE(turn.hasRunningToolCall());
    // The finished reply must stay on the screen, so the display outlives the edits it shows.
    ASSERT_TRUE(turn.streamDisplay());
    EXPECT_EQ(turn.streamDisplay()->summaryText, QStringLiteral("Edited a.ts"));
    EXPECT_EQ(touchedPaths(turn), QStringList{QStringLiteral("a.ts")});
}

TEST(TurnSessionTest, ARunsUsageMergesOnceAndALegsReportWithoutAnIdStandsForTheRunItNamesLater)
{
    TurnSession turn(QStringLiteral("chat"));
    // What happens before a step's report: nothing, a new leg in the same send, or a new send.
    enum class Before { nothing, newLeg, newSend };
    const struct {
        const char *name;
        Before before;
        std::optional<QString> runId;
        bool merged;
    } steps[] = {
        {"FirstWithoutId", Before::nothing, std::nullopt, true},
        {"SecondWithoutId", Before::nothing, std::nullopt, false},
        // A leg reads one run: the run it names after a report without an
        // id was merged with that report.
        {"LegNamesItsRun", Before::nothing, QStringLiteral(" run-1 "), false},
        {"LegNamesAnotherRun", Before::nothing, QStringLiteral("run-2"), false},
        {"NewLegWithoutId", Before::newLeg, std::nullopt, true},
        {"NewLegNamedFromItsFirstReport", Before::newLeg, QStringLiteral("run-3"), true},
        {"SameRunAgain", Before::nothing, QStringLiteral("run-3"), false},
        {"EarlierLegsRunAgain", Before::nothing, QStringLiteral("run-1"), false},
        {"NewSendSameRun", Before::newSend, QStringLiteral("run-3"), true},
    };
    // A new leg forgets only that a report without an id was merged; named runs stay remembered
    // across legs. A new send forgets those too, so run-3 merges a second time at the end.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        if (step.before == Before::newLeg)
            turn.beginLeg();
        if (step.before == Before::newSend)
            turn.resetForNewSend(QStringLiteral("p"), QStringLiteral("/root"));
        EXPECT_EQ(turn.mergeRunUsage(step.runId), step.merged);
    }
}

TEST(TurnSessionTest, AtMostOneCheckpointWaitsAndADroppedOneNeverFires)
{
    test::FakeClock clock;
    TurnSession turn(QStringLiteral("chat"));
    QStringList fired;
    // The name is captured by value, because the callback runs after this lambda has returned.
    // Clock::instance() gives the fake clock's timers, as advancing that clock fires them.
    const auto arm = [&](const QString &name) {
        turn.armCheckpointTimer(Clock::instance().singleShot(100, [&fired, name] { fired << name; }));
    };
    arm(QStringLiteral("first"));
    clock.advance(50);
    // Armed at 50, the second timer is due at 150. The first would have been due at 100, so had it
    // not been replaced, the advance to 150 would fire both.
    arm(QStringLiteral("second"));
    clock.advance(100);
    EXPECT_EQ(fired, QStringList{QStringLiteral("second")});
    // A timer that has fired no longer counts as waiting.
    EXPECT_FALSE(turn.record().transcriptCheckpointTimer.isActive());

    arm(QStringLiteral("dropped"));
    turn.dropCheckpointTimer();
    EXPECT_FALSE(turn.record().transcriptCheckpointTimer.isActive());
    clock.advance(200);
    EXPECT_EQ(fired, QStringList{QStringLiteral("second")});
}

TEST(TurnSessionTest, CancelledTimersNeverFire)
{
    test::FakeClock clock;
    TurnSession session(QStringLiteral("chat"));
    int fired = 0;
    // Each timer has its own slot, and cancelTimers has to reach all five.
    session.armStreamNotifyTimer(clock.singleShot(500, [&] { ++fired; }));
    session.armProcessLogPatch(clock.singleShot(500, [&] { ++fired; }));
    session.armThinkingTipPatch(clock.singleShot(280, [&] { ++fired; }));
    session.armStartAttachTimer(clock.singleShot(30000, [&] { ++fired; }));
    session.armCheckpointTimer(clock.singleShot(4000, [&] { ++fired; }));
    session.cancelTimers();
    // Goes past the longest delay, 30000, so a timer that was missed would show in the count.
    clock.advance(60000);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(session.streamNotifyTimer().isActive());
    EXPECT_FALSE(session.processLogPatchTimer().isActive());
    EXPECT_FALSE(session.thinkingTipPatchTimer().isActive());
    EXPECT_FALSE(session.record().transcriptCheckpointTimer.isActive());
}

// A launch the user stopped leaves nothing of the turn at work and its
// completer finished; a turn whose work ends hands its completer over
// unfinished, and a settlement still pending keeps it busy.
TEST(TurnSessionTest, AStoppedLaunchLeavesNothingAtWorkAndAnEndedTurnHandsOverItsCompleter)
{
    test::FakeClock clock;
    TurnSession launch(QStringLiteral("chat"));
    int fired = 0;
    launch.startStreaming();
    launch.markStreamStarted(clock.nowMs());
    launch.ensureTurnCompleter();
    launch.holdStreamSubscription(AiTurnStreamSubscription{});
    launch.armStartAttachTimer(clock.singleShot(30000, [&] { ++fired; }));
    // Holds its own reference, as the session lets go of the completer and the test still has to
    // see that it was finished.
    const std::shared_ptr<QPromise<void>> completer = launch.record().agentTurnCompleter;
    ASSERT_TRUE(completer);
    ASSERT_TRUE(launch.record().isBusy());
    // Whoever waits on the completer must be released here, since no run will ever come to finish
    // it.
    launch.endAbortedLaunch();
    EXPECT_FALSE(launch.record().isBusy());
    EXPECT_TRUE(completer->future().isFinished());
    EXPECT_FALSE(launch.record().streamSubscription.has_value());
    EXPECT_EQ(launch.record().streamStartedAt, std::nullopt);
    // The attach timer was due after 30000 and must have gone with the launch.
    clock.advance(60000);
    EXPECT_EQ(fired, 0);

    TurnSession ended(QStringLiteral("chat"));
    ended.startStreaming();
    ended.ensureTurnCompleter();
    ended.markBillingSettlementPending();
    // The completer passes to the caller, and the session keeps no pointer to it. Finishing it is
    // then the caller's duty, or those who wait on it are not told that the work is done.
    const std::shared_ptr<QPromise<void>> waiter = ended.endTurnWork();
    ASSERT_TRUE(waiter);
    EXPECT_FALSE(waiter->future().isFinished());
    EXPECT_EQ(ended.record().agentTurnCompleter, nullptr);
    EXPECT_FALSE(ended.record().isStreaming);
    EXPECT_FALSE(ended.record().isActiveTurn);
    // Streaming and the active turn are over; the pending settlement alone keeps the session busy.
    EXPECT_TRUE(ended.record().isBusy());
    waiter->finish();
}

// What the refresh relies on: a fingerprint is news only when it differs
// from the last one, and a clear voids the parse in flight with its queued
// refresh and forgets what the display was made from.
TEST(TurnSessionTest, AClearVoidsTheParseInFlightAndForgetsWhatTheDisplayWasMadeFrom)
{
    test::FakeClock clock;
    TurnSession session(QStringLiteral("chat"));
    // Returns whether the fingerprint differs from the last one noted, and notes it in the same
    // call.
    EXPECT_TRUE(session.noteStreamDisplayFingerprint(QStringLiteral("f1")));
    EXPECT_FALSE(session.noteStreamDisplayFingerprint(QStringLiteral("f1")));
    EXPECT_TRUE(session.noteStreamDisplayFingerprint(QStringLiteral("f2")));
    EXPECT_EQ(session.lastStreamDisplayFingerprint(), QStringLiteral("f2"));

    // The number identifies this parse. A result that arrives with an older number than the
    // session's can be recognised as out of date.
    const qint64 generation = session.beginStreamDisplayParse();
    session.queueStreamDisplayRefresh();
    session.noteStreamDisplayParsed(QStringLiteral("Reading the layout."));
    session.resetStreamDisplayMarks();
    // Clearing the marks also changes the number, because the parse itself may still be running
    // and will report back later.
    EXPECT_NE(session.streamDisplayParseGeneration(), generation);
    EXPECT_FALSE(session.streamDisplayParseInFlight());
    EXPECT_FALSE(session.streamDisplayRefreshQueued());
    EXPECT_FALSE(session.lastStreamDisplayParsedText());
    EXPECT_FALSE(session.lastStreamDisplayFingerprint());
    // The voided parse ends with nothing queued to run after it.
    EXPECT_FALSE(session.endStreamDisplayParse());
    // The same f2 is news again, so after a clear the display is rebuilt even from unchanged text.
    EXPECT_TRUE(session.noteStreamDisplayFingerprint(QStringLiteral("f2")));
}

TEST(TurnSessionTest, AFloorHeldByTheBackEndOrPaidByTheUsersKeyIsSettled)
{
    const struct {
        const char *name;
        qint64 reserved;
        bool settled;
    } cases[] = {
        {"NothingHeld", 0, false},
        {"FloorHeld", 40, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TurnSession turn(QStringLiteral("chat"));
        // The floor is held before the billing turn opens; opening then decides whether it is
        // already settled.
        turn.holdEstimateFloor(40, 900);
        turn.openBillingTurn(QStringLiteral("turn-1"), QStringLiteral("token-1"), c.reserved);
        // Any amount above zero held by the back end, 40 here, settles the floor. The floor itself
        // stays at 40 either way.
        EXPECT_EQ(turn.record().estimateFloorSettled, c.settled);
        EXPECT_EQ(turn.record().estimateBillableFloor, 40);
        EXPECT_EQ(turn.record().billingTurnId, QStringLiteral("turn-1"));

        // A new send's billing starts over, whatever settled the floor.
        turn.clearPendingBilling();
        EXPECT_FALSE(turn.record().estimateFloorSettled);
    }

    TurnSession paid(QStringLiteral("chat"));
    paid.holdEstimateFloor(40, 900);
    // With the user's own key there is nothing to bill, so the floor drops to 0 and counts as
    // settled at once.
    paid.payWithPersonalKey();
    EXPECT_TRUE(paid.record().usesPersonalAgentKey);
    EXPECT_TRUE(paid.record().estimateFloorSettled);
    EXPECT_EQ(paid.record().estimateBillableFloor, 0);
}

TEST(TurnSessionTest, ARebindKeepsTheTurnsTierAndAFreshBindingReplacesIt)
{
    TurnSession turn(QStringLiteral("chat"));
    // Keeping a tier takes effect only while none is set, so a repeated call cannot change the
    // price of a running turn. Setting one always replaces it.
    turn.keepBillingModelTier(QStringLiteral("first"));
    turn.keepBillingModelTier(QStringLiteral("second"));
    EXPECT_EQ(turn.record().pendingTurnModelTier, QStringLiteral("first"));
    turn.setBillingModelTier(QStringLiteral("third"));
    EXPECT_EQ(turn.record().pendingTurnModelTier, QStringLiteral("third"));
}

TEST(TurnSessionTest, ClearedBillingKeepsThePromptOnlyWhileTheTurnRuns)
{
    // The ways in which a turn can be at work; each one alone has to be enough to keep the prompt.
    enum class Running { no, streaming, activeTurn, completing };
    const struct {
        const char *name;
        Running running;
        bool keepsPrompt;
    } cases[] = {
        {"Idle", Running::no, false},
        {"Streaming", Running::streaming, true},
        {"ActiveTurn", Running::activeTurn, true},
        {"CompletionPending", Running::completing, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TurnSession turn(QStringLiteral("chat"));
        turn.beginOutgoingPrompt(QStringLiteral("prompt-1"));
        // Exactly one sign of work is switched on for each case, and none for the idle one.
        turn.setStreaming(c.running == Running::streaming);
        turn.setActiveTurn(c.running == Running::activeTurn);
        if (c.running == Running::completing)
            turn.ensureTurnCompleter();
        turn.setBillingModelTier(QStringLiteral("tier"));
        turn.addBilledUsage(30);
        turn.markRunUsageBilled(QStringLiteral("run-1"));

        // The tier, the billed tokens and the billed runs go in every case. Only the prompt's id
        // depends on whether the turn still runs, as a running turn still needs to know which
        // message it answers.
        turn.clearPendingBilling();
        EXPECT_EQ(turn.record().pendingTurnUserMessageId.has_value(), c.keepsPrompt);
        EXPECT_FALSE(turn.record().pendingTurnModelTier);
        EXPECT_EQ(turn.record().usageBilledTokens, 0);
        EXPECT_TRUE(turn.record().billedUsageRunIds.isEmpty());
    }
}

TEST(TurnSessionTest, AStoppedRunsEndCutsTheSettlementsPauseShortAndOnlyItsOwnPauseIsDropped)
{
    TurnSession turn(QStringLiteral("chat"));
    // Two pauses, of which the session holds only the newer, so it can be shown that they are told
    // apart by identity.
    auto older = std::make_shared<QPromise<void>>();
    auto pause = std::make_shared<QPromise<void>>();
    older->start();
    pause->start();
    turn.holdSettlementPause(pause);
    // A pause that ended after a newer one began leaves the newer one.
    turn.endSettlementPause(older);
    EXPECT_EQ(turn.record().settlementPause, pause);

    // Finishes the held pause at once, because the run it was waiting for has ended. The pause
    // stays held until its own end is reported.
    turn.noteStoppedRunEnded();
    EXPECT_TRUE(turn.record().stoppedRunEnded);
    EXPECT_TRUE(pause->future().isFinished());
    EXPECT_FALSE(older->future().isFinished());
    turn.endSettlementPause(pause);
    EXPECT_FALSE(turn.record().settlementPause);

    turn.markBillingSettlementPending();
    turn.bindBillingIntent(QStringLiteral("intent-1"));
    turn.keepBillingWorkSnapshot(AiTurnBillingWorkSnapshot{40, 900, 10, true});
    // Ending the settlement clears all that served it, including the mark that the stopped run
    // ended, so the next settlement does not find its pause cut short from the start.
    turn.endBillingSettlement();
    EXPECT_FALSE(turn.record().billingSettlementPending);
    EXPECT_FALSE(turn.record().stoppedRunEnded);
    EXPECT_FALSE(turn.record().billingWorkSnapshot);
    EXPECT_FALSE(turn.record().billingIntentId);
    // The session never finished this one, so the test does it itself.
    older->finish();
}

TEST(TurnSessionTest, AnEmptyLookupLeavesNoReferencesAndABlankProjectCountsAsNone)
{
    TurnSession turn(QStringLiteral("chat"));
    AiReferenceLookupResult found;
    // One mention, even a blank one, is enough for the lookup to count as not empty.
    found.mentions.append(AiReferenceMention{});
    turn.adoptReferenceLookup(found);
    EXPECT_TRUE(turn.record().activeReferenceLookup);
    // An empty result is stored as no lookup at all, so it also removes the one adopted before.
    turn.adoptReferenceLookup(AiReferenceLookupResult{});
    EXPECT_FALSE(turn.record().activeReferenceLookup);

    turn.pinProjectId(QStringLiteral("  "));
    turn.pinProjectRoot(QStringLiteral("/kept"));
    // Project and root are judged one by one: the blank id counts as none and becomes "p", while
    // the root already set stays "/kept".
    turn.adoptProjectWhereNone(QStringLiteral("p"), QStringLiteral("/root"));
    EXPECT_EQ(turn.record().projectId, QStringLiteral("p"));
    EXPECT_EQ(turn.record().projectRoot, QStringLiteral("/kept"));
}
