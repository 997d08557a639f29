/*
 * Exercises the life of a review: computing the diff, accepting, rejecting, closing, and resolving
 * large texts on a worker. Most tests seed the session and the fake services, mount a state on one
 * file, act, and then compare the session, the fake disk and the recorded calls. Time moves only
 * when a test advances the fake clock, so debounces and time limits are hit exactly. The worker
 * tests hold the global thread pool instead, which lets them look at the state before a result can
 * arrive. The resolver is also tested directly, without a session.
 */
#include "app/core/after_frame.h"
#include "app/ide/diff/editor_diff_review_resolver.h"
#include "app/ide/diff/editor_diff_review_state.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/platform/background_isolate_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/held_thread_pool.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/diff/editor_diff_review_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kReviewA = QStringLiteral("lib/a.dart");
const QString kReviewB = QStringLiteral("lib/b.dart");
const QString kReviewC = QStringLiteral("lib/c.dart");

// A local project whose files live in the fake; lib/a.dart is reviewed.
class EditorDiffReviewStateTest : public EditorDiffReviewFixture {
protected:
    void TearDown() override
    {
        // The state uses the session and services by reference and may have deferred work, so it
        // is dropped before the base class pumps the last frames and events.
        state.reset();
        EditorDiffReviewFixture::TearDown();
    }
    // Mounts a state on the path and keeps it in the fixture. The returned reference is valid
    // until the next mount or reset.
    EditorDiffReviewState &mount(const QString &path = kReviewA)
    {
        state = std::make_unique<EditorDiffReviewState>(path, session, services);
        state->mount();
        return *state;
    }
    void run(QCoro::Task<void> &&task)
    {
        auto done = observe(std::move(task));
        ASSERT_TRUE(pumpUntil([&] { return done->done; }));
        // An exception thrown inside the task is held by the observer; rethrowing it here makes
        // the test fail with it instead of losing it.
        if (done->error)
            std::rethrow_exception(done->error);
    }

    std::unique_ptr<EditorDiffReviewState> state;
};

TEST_F(EditorDiffReviewStateTest, WhileStreamingTheAssistantsCopyShowsAndChangesCountAsRecentForFiveSeconds)
{
    // The disk still holds the baseline: the AI's text is only in memory.
    session.setAiDiffBaseline(kReviewA, QStringLiteral("one\n"));
    session.openDiffReview(kReviewA);
    services.disk.insert(kReviewA, QStringLiteral("one\n"));
    services.assistant.insert(kReviewA, QStringLiteral("one\ntwo\n"));
    services.streaming = true;
    EditorDiffReviewState &review = mount();
    EXPECT_TRUE(review.isVisible());
    EXPECT_EQ(review.after(), QStringLiteral("one\ntwo\n"));
    EXPECT_EQ(review.diff().additions, 1);
    // The first computation is no change.
    EXPECT_FALSE(review.isStreamingRecent());

    clock.advance(1000);
    services.setAssistant(kReviewA, QStringLiteral("one\ntwo\nthree\n"));
    // A notification does not recompute at once; the new text shows after the debounce. The recent
    // window starts at that recompute, not at the notification.
    clock.advance(EditorDiffReviewState::kRecomputeDebounceMs);
    EXPECT_EQ(review.diff().additions, 2);
    EXPECT_TRUE(review.isStreamingRecent());
    // Checks both sides of the limit: one millisecond before the end the change is still recent,
    // and at exactly kStreamingRecentMs it no longer is.
    clock.advance(EditorDiffReviewState::kStreamingRecentMs - 1);
    EXPECT_TRUE(review.isStreamingRecent());
    clock.advance(1);
    EXPECT_FALSE(review.isStreamingRecent());

    // Not streaming, a change is not "recent" at all.
    services.streaming = false;
    // The disk still holds only the first line, so the text shown next comes from the assistant's
    // copy even with streaming off.
    services.setAssistant(kReviewA, QStringLiteral("one\n2\n"));
    clock.advance(EditorDiffReviewState::kRecomputeDebounceMs);
    EXPECT_EQ(review.after(), QStringLiteral("one\n2\n"));
    EXPECT_FALSE(review.isStreamingRecent());
}

TEST_F(EditorDiffReviewStateTest, AnEmptyDiffWhileStreamingLooksAgainEveryQuarterSecond)
{
    session.setAiDiffBaseline(kReviewA, QStringLiteral("same\n"));
    services.disk.insert(kReviewA, QStringLiteral("same\n"));
    services.streaming = true;
    EditorDiffReviewState &review = mount();
    // The assistant has no copy of the file yet. An empty diff therefore means the disk text was
    // used, since an empty text would show the baseline's line as removed.
    EXPECT_TRUE(review.diff().lines.isEmpty());
    // The change arrives without any signal: the review still sees it.
    services.assistant.insert(kReviewA, QStringLiteral("same\nmore\n"));
    clock.advance(EditorDiffReviewState::kRecomputeDebounceMs * 2);
    EXPECT_EQ(review.diff().additions, 1);
}

TEST_F(EditorDiffReviewStateTest, AcceptAllDropsEveryBaselineAndPairAndKeepsTheTexts)
{
    for (const QString &path : {kReviewA, kReviewB, kReviewC})
        aiChanged(path, QStringLiteral("old ") + path + QLatin1Char('\n'), QStringLiteral("new ") + path + QLatin1Char('\n'));
    // The newer text is passed before the older one; both are strings, so a swap would still
    // compile. The pair's texts also differ from what is on disk, so accepting must not write them
    // there.
    session.setAiDiffReviewDisplayPair(1, QStringLiteral("new b\n"), QStringLiteral("old b\n"), kReviewB);
    const QMap<QString, QString> before = services.disk;
    EditorDiffReviewState &review = mount();
    // The state is mounted on the first file only, yet accepting covers every file that has a
    // baseline.
    run(review.acceptAll());
    EXPECT_TRUE(session.aiDiffBaselinesSnapshot().isEmpty());
    for (const QString &path : {kReviewA, kReviewB, kReviewC}) {
        EXPECT_FALSE(session.aiDiffReviewDisplayForPath(path).has_value()) << path.toStdString();
        EXPECT_FALSE(session.isDiffReviewOpen(path)) << path.toStdString();
    }
    EXPECT_EQ(services.disk, before);
    // Comparing the disk alone would miss a rewrite with identical text; the empty record rules
    // that out.
    EXPECT_TRUE(services.writes.isEmpty());
    EXPECT_FALSE(review.isBusy());
}

// Reject all over this file and one other: who is asked, what is written,
// deleted or kept.
TEST_F(EditorDiffReviewStateTest, RejectAllAsksOnceBeforeRestoringAndNeverDeletesAnUnknownBaseline)
{
    struct Case {
        const char *what;
        bool otherCreatedByAi;  // else "" means the earlier text is unknown
        bool manualEditHere;    // this file differs from baseline and assistant
        bool manualEditOther;
        bool confirm;
        // The paths of the one expected question; an empty list means that the user must not be
        // asked at all.
        QStringList asked;
        QStringList writes;
        QStringList deletes;
        QStringList errors;
        QStringList baselinesLeft;
    };
    const QString errorB = EditorDiffReviewState::restoreErrorText(kReviewB);
    // The second file has an empty baseline in every row. In the first row the AI is known to have
    // created it, so rejecting deletes it. In the second row nothing says so, and the empty text
    // may only mean that the earlier one is unknown: the file stays, an error names it and its
    // baseline is kept. The first file is written back to "a\n" in both. When both were edited,
    // the question names the other file before the reviewed one.
    const Case cases[] = {
        {"AI-created file deleted unasked", true, false, false, true, {}, {kReviewA}, {kReviewB}, {}, {}},
        {"unknown empty baseline kept", false, false, false, true, {}, {kReviewA}, {}, {errorB}, {kReviewB}},
        {"edits here: asked, cancelled, nothing restored", true, true, false, false, {kReviewA}, {}, {},
         {}, {kReviewA, kReviewB}},
        {"edits in both: asked once naming both", true, true, true, true, {kReviewB, kReviewA}, {kReviewA},
         {kReviewB}, {}, {}},
        {"edits elsewhere, cancelled: the other file too stays", true, false, true, false, {kReviewB}, {}, {},
         {}, {kReviewA, kReviewB}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The old state goes first, so it does not react while the session and services are
        // cleared for the next row. Cancelled rows leave baselines behind, which is why both are
        // dismissed.
        state.reset();
        session.dismissAiDiff(kReviewA);
        session.dismissAiDiff(kReviewB);
        services.reset();
        aiChanged(kReviewA, QStringLiteral("a\n"), QStringLiteral("a\nai\n"));
        aiChanged(kReviewB, QString(), QStringLiteral("made by ai\n"));
        if (c.otherCreatedByAi)
            services.created.insert(kReviewB);
        // Only the disk changes. aiChanged gave the disk and the assistant the same text, so a
        // disk that now differs from both the assistant and the baseline counts as the user's
        // edit.
        if (c.manualEditHere)
            services.disk.insert(kReviewA, QStringLiteral("a\nai\nmine\n"));
        if (c.manualEditOther)
            services.disk.insert(kReviewB, QStringLiteral("made by ai\nmine\n"));
        services.confirmAnswer = c.confirm;
        EditorDiffReviewState &review = mount();
        run(review.rejectAll());

        // Wraps the expected paths as a list of questions, so asking twice fails just as asking
        // about the wrong files does.
        QList<QStringList> asked;
        if (!c.asked.isEmpty())
            asked.append(c.asked);
        EXPECT_EQ(services.questions, asked);
        EXPECT_EQ(services.writes, c.writes);
        EXPECT_EQ(services.deletes, c.deletes);
        EXPECT_EQ(review.errors(), c.errors);
        EXPECT_EQ(session.aiDiffBaselinesSnapshot().keys(), c.baselinesLeft);
        // A file's review stays open exactly when its baseline is kept, which here happens only
        // after a cancel.
        EXPECT_EQ(session.isDiffReviewOpen(kReviewA), c.baselinesLeft.contains(kReviewA));
        if (c.writes.contains(kReviewA)) {
            EXPECT_EQ(services.disk.value(kReviewA), QStringLiteral("a\n"));
            // Restoring also updates the assistant's copy; otherwise the rejected text would still
            // be there for the review to show.
            EXPECT_EQ(services.assistant.value(kReviewA), QStringLiteral("a\n"));
        } else {
            EXPECT_NE(services.disk.value(kReviewA), QStringLiteral("a\n"));
        }
        EXPECT_EQ(services.disk.contains(kReviewB), !c.deletes.contains(kReviewB));
    }
}

TEST_F(EditorDiffReviewStateTest, RejectingAFileTheAiCreatedDeletesItAndClosesItsTab)
{
    aiChanged(kReviewA, QString(), QStringLiteral("made by ai\n"));
    services.created.insert(kReviewA);
    // Confirms that the tab is open beforehand, so its absence after the reject means it was
    // closed.
    ASSERT_TRUE(session.openFilePaths().contains(kReviewA));
    EditorDiffReviewState &review = mount();
    run(review.rejectAll());
    EXPECT_TRUE(services.questions.isEmpty());
    EXPECT_EQ(services.deletes, QStringList{kReviewA});
    EXPECT_TRUE(services.writes.isEmpty());
    EXPECT_FALSE(services.disk.contains(kReviewA));
    EXPECT_TRUE(review.errors().isEmpty());
    EXPECT_FALSE(session.hasPendingAiDiffReview(kReviewA));
    EXPECT_FALSE(session.openFilePaths().contains(kReviewA));
    EXPECT_EQ(services.listingInvalidations, 1);
    EXPECT_EQ(services.historyRefreshes, 1);
    // The assistant hears the file is empty again.
    EXPECT_EQ(services.assistant.value(kReviewA), QString());
}

TEST_F(EditorDiffReviewStateTest, AFailingWriteKeepsTheReviewAndSaysSo)
{
    aiChanged(kReviewA, QStringLiteral("a\n"), QStringLiteral("a\nai\n"));
    services.failing.insert(kReviewA);
    // Taken before the reject, because the test compares the revision with its earlier value and
    // not with a fixed number.
    const qint64 writesBefore = session.localContentWriteRevision();
    EditorDiffReviewState &review = mount();
    run(review.rejectAll());
    // The fake records the attempt before refusing it, so this shows that the write was tried and
    // not skipped.
    EXPECT_EQ(services.writes, QStringList{kReviewA});
    EXPECT_EQ(review.errors(), QStringList{QStringLiteral("Could not restore lib/a.dart.")});
    // Keeping the baseline is what makes a second try possible, as it holds the only copy of the
    // earlier text here.
    EXPECT_EQ(session.aiDiffBaselineForPath(kReviewA), QStringLiteral("a\n"));
    EXPECT_TRUE(session.isDiffReviewOpen(kReviewA));
    // Nothing claims the file was written.
    EXPECT_EQ(session.localContentWriteRevision(), writesBefore);
    EXPECT_TRUE(services.updates.isEmpty());
}

TEST_F(EditorDiffReviewStateTest, RejectNeverWritesOrDeletesOutsideTheProject)
{
    const QString outside = QStringLiteral("../escape.dart");
    // Only the baseline is set, with no review opened for this path; reject all still reaches it
    // because it works through the baselines.
    session.setAiDiffBaseline(outside, QStringLiteral("x\n"));
    services.disk.insert(outside, QStringLiteral("y\n"));
    services.assistant.insert(outside, QStringLiteral("y\n"));
    aiChanged(kReviewA, QStringLiteral("a\n"), QStringLiteral("a\nai\n"));
    EditorDiffReviewState &review = mount();
    run(review.rejectAll());
    // The session may store the path in another form than it was given, so the remaining key is
    // read back. The first file's baseline is gone after its restore, which leaves this one, and
    // value(0) gives an empty string if there is none.
    const QString stored = session.aiDiffBaselinesSnapshot().keys().value(0);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(services.writes.contains(stored));
    EXPECT_FALSE(services.deletes.contains(stored));
    EXPECT_EQ(review.errors(), QStringList{EditorDiffReviewState::restoreErrorText(stored)});
    // One refused path does not stop the rest: the file inside the project is still restored.
    EXPECT_EQ(services.writes, QStringList{kReviewA});
}

TEST_F(EditorDiffReviewStateTest, ABaselineDroppedElsewhereClosesTheReviewAndOpensTheFile)
{
    // On disk too: once nothing holds it in memory, the file opens from there.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("lib")));
    QFile file(QDir(dir.path()).filePath(kReviewA));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a\nai\n");
    file.close();
    aiChanged(kReviewA, QStringLiteral("a\n"), QStringLiteral("a\nai\n"));
    // The display pair is a second record of the change, so the test can see that it is dropped
    // along with the baseline.
    session.setAiDiffReviewDisplayPair(1, QStringLiteral("a\nai\n"), QStringLiteral("a\n"), kReviewA);
    mount();
    AfterFrame::pump();
    ASSERT_TRUE(session.isDiffReviewOpen(kReviewA));
    // Setting up the review may already have made open requests, so only growth beyond this count
    // is the reopening under test.
    const qsizetype opened = session.openRequests().size();

    // Accepted from a chat card.
    session.dismissAiDiff(kReviewA);
    // The clock runs first so that the debounced recompute notices the missing baseline; the pump
    // then runs what was left for after the frame.
    clock.advance(EditorDiffReviewState::kRecomputeDebounceMs);
    AfterFrame::pump();
    EXPECT_FALSE(session.isDiffReviewOpen(kReviewA));
    EXPECT_FALSE(session.aiDiffReviewDisplayForPath(kReviewA).has_value());
    ASSERT_GT(session.openRequests().size(), opened);
    EXPECT_EQ(session.openRequests().constLast().path, kReviewA);
}

TEST_F(EditorDiffReviewStateTest, AWorkersLateResultNeverReplacesANewerInlineDiff)
{
    // Work other tests left on the pool would queue ahead of the held thread.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    // Keeps the pool's work waiting until release, so the large diff cannot finish before the
    // smaller text replaces it.
    HeldThreadPool pool;
    // The run of x alone is as long as the offload threshold, so this diff goes to the worker.
    const QString large = QStringLiteral("a\n") + QString(BackgroundIsolateHelper::kOffloadThreshold, QLatin1Char('x'))
                          + QStringLiteral("\n");
    aiChanged(kReviewA, QStringLiteral("a\n"), large);
    EditorDiffReviewState &review = mount();
    // Still on the held worker.
    EXPECT_EQ(review.diff().additions, 0);

    // The file shrinks back under the worker threshold: resolved on the spot.
    const QString small = QStringLiteral("a\nb\nc\n");
    // Disk and assistant both get the short text, so it is the current one whichever of them the
    // review reads.
    services.disk.insert(kReviewA, small);
    services.setAssistant(kReviewA, small);
    clock.advance(EditorDiffReviewState::kRecomputeDebounceMs);
    ASSERT_EQ(review.after(), small);
    // Against the baseline "a\n" the short text adds b and c, which makes 2. The large text adds a
    // single long line, so a late result taking over would change this count too.
    ASSERT_EQ(review.diff().additions, 2);

    pool.release();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    // Long enough for the worker's result to come back and be dropped.
    EXPECT_FALSE(pumpUntil([&] { return review.after() != small; }, 1000));
    EXPECT_EQ(review.diff().additions, 2);
}

TEST_F(EditorDiffReviewStateTest, CloseReviewKeepsTheBaseline)
{
    aiChanged(kReviewA, QStringLiteral("a\n"), QStringLiteral("a\nai\n"));
    EditorDiffReviewState &review = mount();
    review.closeReview();
    EXPECT_FALSE(session.isDiffReviewOpen(kReviewA));
    // Closing only hides the review; unlike accepting, it leaves the change pending so that it can
    // be opened again.
    EXPECT_TRUE(session.hasPendingAiDiffReview(kReviewA));
}

// Texts that repaint the whole file on the card give way to the session's
// own baseline when that is the smaller change.
TEST(EditorDiffReviewResolver, ACardPairAndItsSurgicalBaseline)
{
    QString baseline;
    for (int i = 0; i < 40; ++i)
        baseline += QStringLiteral("line %1\n").arg(i);
    QString after = baseline;
    after.replace(QStringLiteral("line 7\n"), QStringLiteral("line seven\n"));
    EditorDiffReviewInput input;
    input.baseline = baseline;
    input.newText = after;
    // An empty earlier text makes the pair show all 40 lines as added. Against the session's
    // baseline the change is one line added and one removed, so that smaller diff is expected to
    // win.
    input.pairBefore = QString();
    input.pairAfter = after;
    input.pairChangeCount = 40;
    input.sessionBaseline = baseline;
    const EditorDiffReviewResolved surgical = EditorDiffReviewResolver::resolve(input);
    EXPECT_EQ(surgical.baseline, baseline);
    EXPECT_EQ(surgical.diff.additions, 1);
    EXPECT_EQ(surgical.diff.deletions, 1);

    // Without a pair: the baseline against the new text.
    EditorDiffReviewInput plain;
    plain.baseline = QStringLiteral("x\n");
    plain.newText = QStringLiteral("x\ny\n");
    const EditorDiffReviewResolved resolved = EditorDiffReviewResolver::resolve(plain);
    EXPECT_EQ(resolved.after, QStringLiteral("x\ny\n"));
    // The newer text is the first argument and the baseline the second.
    EXPECT_EQ(resolved.diff, TextDiffHelper::computeFullEditor(QStringLiteral("x\ny\n"), QStringLiteral("x\n")));
}

TEST(EditorDiffReviewResolver, LargePayloadsResolveOnAWorkerWithTheSameResult)
{
    // The two payloads sit on either side of the limit: 24575 still resolves inline, and 24576 is
    // the first that goes to a worker.
    for (const auto &[payload, inline_] : {std::pair<qsizetype, bool>{24575, true}, {24576, false}}) {
        SCOPED_TRACE(payload);
        EditorDiffReviewInput input;
        input.baseline = QStringLiteral("a\nb\n");
        // The payload counts the characters of both texts. The baseline has 4 and the start of the
        // new text another 4, so for 24575 the filler is 24567 long.
        input.newText = QStringLiteral("a\nc\n") + QString(payload - 8, QLatin1Char('x'));
        ASSERT_EQ(input.payload(), payload);
        // Work other tests left on the pool would queue ahead of the held
        // thread and keep the worker waiting.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
        HeldThreadPool pool;
        auto resolved = observe(EditorDiffReviewResolver::resolveAsync(input));
        // The pool is held, so a result that is already there can only have been computed inline,
        // and a worker's result cannot have arrived.
        EXPECT_EQ(resolved->done, inline_);
        pool.release();
        ASSERT_TRUE(pumpUntil([&] { return resolved->done; }));
        // The held task may not have started yet; it must not outlive the
        // pool object whose semaphore it waits on.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
        // Where the work runs must not change the outcome, so the result is compared with the
        // synchronous call on the same input.
        EXPECT_EQ(*resolved->value, EditorDiffReviewResolver::resolve(input));
    }
}

} // namespace
