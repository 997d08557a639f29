/*
 * Checks a cache that turns chat message texts into parsed displays, with parses that the tests
 * start and finish by hand. A resolve answers from the cache, joins a running parse of the same
 * key or waits in a bounded queue; finishing a parse stores its display, resumes the waiters and
 * frees a slot for the next request. Results travel through the event loop, so the helper runs
 * pending events after each finish or failure. Stored entries are announced on a later loop turn,
 * while removing and clearing announce at once.
 */
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/core/errors.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"

#include <QSignalSpy>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// A parse runner the test finishes by hand; it records every request.
class ManualParseRunner {
public:
    struct Pending {
        AiStreamDisplayParseRequest request;
        // A QPromise can be moved but not copied. The shared pointer keeps Pending copyable for
        // the list, and lets the runner use the promise after handing it over.
        std::shared_ptr<QPromise<AiStreamDisplayParseResult>> promise;
        bool done = false;
    };

    ManualParseRunner() = default;
    // The function from runner() keeps a pointer to this object, so a copy would have its own list
    // while the cache went on filling the first one.
    ManualParseRunner(const ManualParseRunner &) = delete;
    // Parses a test leaves running end with an error, so their waiters
    // resume instead of reading a cancelled future.
    ~ManualParseRunner()
    {
        for (Pending &p : pending) {
            if (!p.done) {
                p.promise->setException(std::make_exception_ptr(OrvaneError(QStringLiteral("test_ended"))));
                p.promise->finish();
            }
        }
        // Lets the waiting coroutines resume now, while the promises in the list still exist.
        test::processEvents();
    }

    // The returned function points back to this object, which must therefore outlive each cache
    // that may still call it.
    AiMessageDisplayCache::ParseRunner runner()
    {
        return [this](AiStreamDisplayParseRequest request) {
            auto promise = std::make_shared<QPromise<AiStreamDisplayParseResult>>();
            promise->start();
            // Requests are appended as parses start, so an index is the start order: a request
            // still waiting in the cache's queue has no entry here.
            pending.append({request, promise, false});
            return waitFor(promise->future());
        };
    }

    int running() const
    {
        return std::count_if(pending.cbegin(), pending.cend(), [](const Pending &p) { return !p.done; });
    }

    // Finishes the parse of `index` with the real parse of its text.
    void finish(int index, std::optional<ParsedAiChatDisplay> display = std::nullopt)
    {
        Pending &p = pending[index];
        // The real parse runs even if a display is given, since that replaces only the display and
        // leaves the rest of the result as parsed.
        AiStreamDisplayParseResult result = parseAiChatDisplayForStream(p.request);
        if (display)
            result.display = *display;
        p.promise->addResult(result);
        p.promise->finish();
        // Set before the events run: they can make the cache start a queued parse, which appends
        // to the list and may move its elements, so p must not be used after that.
        p.done = true;
        test::processEvents();
    }

    // Takes the same path as finish, but the waiters resume with an exception. The slot becomes
    // free in both cases.
    void fail(int index, const QString &error)
    {
        Pending &p = pending[index];
        p.promise->setException(std::make_exception_ptr(OrvaneError(error)));
        p.promise->finish();
        p.done = true;
        test::processEvents();
    }

    // Entries are marked as done but never removed, so its size is the number of parses started so
    // far and indexes stay valid.
    QList<Pending> pending;

private:
    // Takes the future by value, so the coroutine frame holds its own handle for as long as the
    // cache waits.
    static QCoro::Task<AiStreamDisplayParseResult> waitFor(QFuture<AiStreamDisplayParseResult> future)
    {
        co_return co_await future;
    }
};

struct CacheFixture : ::testing::Test {
    test::FakeClock clock;
    // Outlives the cache: running parses end after it is gone.
    ManualParseRunner parses;
    AiMessageDisplayCache cache;

    CacheFixture() { cache.setParseRunner(parses.runner()); }

    // Leaves the baselines empty, so two calls with the same id and text share one in-flight key.
    // Only the id, text and priority vary between tests.
    QFuture<ParsedAiChatDisplay> resolve(const QString &id, const QString &text, bool high = false)
    {
        return cache.resolve({}, {}, high, id, std::nullopt, text);
    }
};

// The heading is what lets the real parser find the summary: a reply built with "Fixed the login."
// is parsed to just that summaryText.
QString replyWithSummary(const QString &summary)
{
    return QStringLiteral("Did the work.\n## User-facing summary\n") + summary;
}

ParsedAiChatDisplay displayWithSummary(const QString &summary)
{
    ParsedAiChatDisplay display;
    display.summaryText = summary;
    return display;
}

// Tells a dropped request from one still waiting, one that succeeded and one that failed
// otherwise; only the cache's own drop message gives true.
bool failedWithDrop(const QFuture<ParsedAiChatDisplay> &future)
{
    // Needed first, because result() blocks on an unfinished future, and the parse could only be
    // finished from this same thread.
    if (!future.isFinished())
        return false;
    try {
        (void)future.result();
    } catch (const OrvaneError &error) {
        return error.message() == AiMessageDisplayCache::droppedMessage();
    } catch (...) {
    }
    return false;
}

} // namespace

TEST_F(CacheFixture, DuplicateResolvesShareOneParse)
{
    const QString text = replyWithSummary(QStringLiteral("Fixed the login."));
    const auto first = resolve(QStringLiteral("m1"), text);
    const auto second = resolve(QStringLiteral("m1"), text);
    // The second resolve found the first parse running and joined it, so the runner was asked once
    // for two futures.
    ASSERT_EQ(parses.pending.size(), 1);
    EXPECT_TRUE(parses.pending.first().request.slimForHistory);
    EXPECT_FALSE(parses.pending.first().request.isStreaming);
    parses.finish(0);
    ASSERT_TRUE(first.isFinished());
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(first.result().summaryText, QStringLiteral("Fixed the login."));
    EXPECT_EQ(second.result().summaryText, first.result().summaryText);
    // A hit is answered at once, without a parse.
    EXPECT_TRUE(resolve(QStringLiteral("m1"), text).isFinished());
    EXPECT_EQ(parses.pending.size(), 1);
    // An entry that came from a parse answers only for the text it was parsed from.
    EXPECT_FALSE(cache.peek(QStringLiteral("m1"), QStringLiteral("other text")));
}

TEST_F(CacheFixture, BacklogIsBoundedAndPrioritised)
{
    QList<QFuture<ParsedAiChatDisplay>> futures;
    // Three requests run and 64 may wait, which makes 67 places for 68 requests. m67 finds the
    // queue full and is turned away at once, while m66 took the last place.
    for (int i = 0; i < 3 + 65; ++i)
        futures << resolve(QStringLiteral("m%1").arg(i), QStringLiteral("text %1").arg(i));
    EXPECT_EQ(parses.running(), 3);
    EXPECT_EQ(cache.queuedCount(), 64);
    // The 65th waiting request left the queue with the drop error.
    EXPECT_TRUE(failedWithDrop(futures.last()));
    EXPECT_FALSE(futures.at(66).isFinished());

    // A high-priority request goes to the head; the last normal one drops.
    const auto urgent = resolve(QStringLiteral("urgent"), QStringLiteral("urgent text"), true);
    EXPECT_TRUE(failedWithDrop(futures.at(66)));
    // Frees one slot, and the head of the queue takes it: the fourth parse started is the urgent
    // one, ahead of m3, which has waited longest.
    parses.finish(0);
    ASSERT_EQ(parses.pending.size(), 4);
    EXPECT_EQ(parses.pending.last().request.content, QStringLiteral("urgent text"));

    // A later resolve of a dropped message parses again.
    const auto again = resolve(QStringLiteral("m67"), QStringLiteral("text 67"), true);
    EXPECT_FALSE(again.isFinished());
    parses.finish(1);
    EXPECT_EQ(parses.pending.last().request.content, QStringLiteral("text 67"));
    (void)urgent;
}

TEST_F(CacheFixture, HydrateModeLimitsParsesWithoutStoppingRunningOnes)
{
    // Three start at once and three wait. The returned futures are dropped, which does not cancel
    // the requests.
    for (int i = 0; i < 6; ++i)
        resolve(QStringLiteral("m%1").arg(i), QStringLiteral("text %1").arg(i));
    EXPECT_EQ(parses.running(), 3);
    cache.setHydrateMode(true);
    EXPECT_EQ(parses.running(), 3);
    parses.finish(0);
    parses.finish(1);
    // Two slots were freed but nothing new started, because the one parse still running already
    // fills the lower limit.
    EXPECT_EQ(parses.running(), 1);
    parses.finish(2);
    EXPECT_EQ(parses.running(), 1);
    // Only when the last of the first three ended did m3 start, as the fourth parse.
    EXPECT_EQ(parses.pending.size(), 4);
    // Leaving the mode must itself start waiting parses. No parse ends here to trigger that, yet
    // m4 and m5 begin at once.
    cache.setHydrateMode(false);
    EXPECT_EQ(parses.running(), 3);
}

TEST_F(CacheFixture, DeprioritisingKeepsTheFirstTwoWaiting)
{
    // w2 has an entry parsed from an older text of it.
    resolve(QStringLiteral("w2"), replyWithSummary(QStringLiteral("Stored.")));
    parses.finish(0);
    // Fills the three slots, so the five requests that follow all have to wait.
    for (int i = 0; i < 3; ++i)
        resolve(QStringLiteral("busy%1").arg(i), QStringLiteral("busy %1").arg(i));
    QList<QFuture<ParsedAiChatDisplay>> waiting;
    for (int i = 0; i < 5; ++i)
        waiting << resolve(QStringLiteral("w%1").arg(i), QStringLiteral("wait %1").arg(i));
    EXPECT_EQ(cache.queuedCount(), 5);
    cache.deprioritizeQueuedParses();
    EXPECT_EQ(cache.queuedCount(), 2);
    EXPECT_FALSE(waiting.at(0).isFinished());
    EXPECT_FALSE(waiting.at(1).isFinished());
    ASSERT_TRUE(waiting.at(2).isFinished());
    // w2 was cut from the queue too, but it has an entry, so its waiter gets that older display
    // instead of the drop error. w3 and w4 have nothing stored and fail.
    EXPECT_EQ(waiting.at(2).result().summaryText, QStringLiteral("Stored."));
    EXPECT_TRUE(failedWithDrop(waiting.at(3)));
    EXPECT_TRUE(failedWithDrop(waiting.at(4)));
    // A second call changes nothing, as the two that may stay are the only ones left.
    cache.deprioritizeQueuedParses();
    EXPECT_EQ(cache.queuedCount(), 2);
}

TEST_F(CacheFixture, RemovedAndClearedRequestsFailInsteadOfWaitingForEver)
{
    for (int i = 0; i < 3; ++i)
        resolve(QStringLiteral("busy%1").arg(i), QStringLiteral("busy %1").arg(i));
    const auto removed = resolve(QStringLiteral("gone"), QStringLiteral("gone text"));
    const auto cleared = resolve(QStringLiteral("other"), QStringLiteral("other text"));
    // Attached after the resolves, so it counts only the notices of the removals below.
    QSignalSpy changed(&cache, &ChangeNotifier::changed);
    cache.removeMessage(QStringLiteral("gone"));
    // No events were run since the call: a removal is announced directly, unlike a seed.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(failedWithDrop(removed));
    EXPECT_FALSE(cleared.isFinished());
    cache.clear();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(failedWithDrop(cleared));
    EXPECT_EQ(cache.queuedCount(), 0);
    // With no entry and nothing queued there is nothing to clear, so no notice goes out, although
    // three parses are still running.
    cache.clear();
    EXPECT_EQ(changed.count(), 2);
    // A running parse of a removed message still finishes and stores.
    parses.finish(0);
    EXPECT_TRUE(cache.hasEntry(QStringLiteral("busy0")));
}

TEST_F(CacheFixture, ASeedDuringAParseWins)
{
    const QString text = replyWithSummary(QStringLiteral("From storage."));
    const auto pending = resolve(QStringLiteral("m1"), text);
    const auto waiting = resolve(QStringLiteral("m1"), text);
    ASSERT_EQ(parses.pending.size(), 1);
    // Lands while the parse of the same text is still running. The later parse result must not
    // overwrite it, and both waiters receive the seeded display too.
    cache.seed(displayWithSummary(QStringLiteral("From the live stream.")), QStringLiteral("m1"), text);
    parses.finish(0);
    ASSERT_TRUE(pending.isFinished());
    EXPECT_EQ(pending.result().summaryText, QStringLiteral("From the live stream."));
    EXPECT_EQ(waiting.result().summaryText, QStringLiteral("From the live stream."));
    EXPECT_EQ(cache.peek(QStringLiteral("m1"), text)->summaryText, QStringLiteral("From the live stream."));
    // A seeded entry with a body follows a new text of its message.
    EXPECT_TRUE(cache.peek(QStringLiteral("m1"), text + QStringLiteral(" edited")));
    // A text of white space only is not stored, even with a summary given.
    cache.seed(displayWithSummary(QStringLiteral("x")), QStringLiteral("m2"), QStringLiteral("  \n"));
    EXPECT_FALSE(cache.hasEntry(QStringLiteral("m2")));
}

TEST_F(CacheFixture, APoorerParseNeverReplacesAVisibleSummary)
{
    const QString text = replyWithSummary(QStringLiteral("Visible."));
    // Two baselines maps: two keys, two parses of one text.
    const auto rich = cache.resolve({}, {}, false, QStringLiteral("m1"), std::nullopt, text);
    // The text is the same but the baselines differ, so this request must not join the first
    // parse: its file changes could come out differently.
    const auto poor =
        cache.resolve({}, {{QStringLiteral("a"), QStringLiteral("b")}}, false, QStringLiteral("m1"), std::nullopt, text);
    ASSERT_EQ(parses.pending.size(), 2);
    EXPECT_NE(AiMessageDisplayCache::inFlightKey(QStringLiteral("m1"), text, {}),
              AiMessageDisplayCache::inFlightKey(QStringLiteral("m1"), text, {{"a", "b"}}));
    // An empty baselines map always ends the key the same way, so plain requests for one text meet
    // under one key.
    EXPECT_TRUE(AiMessageDisplayCache::inFlightKey(QStringLiteral("m1"), text, {}).endsWith(QStringLiteral(":0")));
    parses.finish(0);
    ASSERT_EQ(rich.result().summaryText, QStringLiteral("Visible."));
    // An empty display stands for the poorer parse. The stored summary stays, and the waiter of
    // this parse receives the stored display, not its own empty one.
    parses.finish(1, ParsedAiChatDisplay());
    EXPECT_EQ(cache.peek(QStringLiteral("m1"), text)->summaryText, QStringLiteral("Visible."));
    EXPECT_EQ(poor.result().summaryText, QStringLiteral("Visible."));
}

// Two parses of one message for two of its texts, as when its text changed
// while the first still ran: whichever lands last, the cache keeps the text
// asked for last, and each waiter gets its own text's display.
TEST(AiMessageDisplayCacheTest, AParseOfAnOlderTextNeverReplacesTheTextAskedForLater)
{
    const QString older = replyWithSummary(QStringLiteral("Old"));
    const QString newer = replyWithSummary(QStringLiteral("New"));
    struct Case {
        const char *what;
        bool olderAskedAgain;
        // Index into the started parses: 0 is the older text and 1 the newer, so 1 - firstToLand
        // is the other one.
        int firstToLand;
        QString kept;
    };
    const Case cases[] = {
        {"the older lands first", false, 0, newer},
        {"the older lands last", false, 1, newer},
        {"the older asked again while both run, landing first", true, 0, older},
        {"the older asked again while both run, landing last", true, 1, older},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeClock clock;
        ManualParseRunner parses;
        AiMessageDisplayCache cache;
        cache.setParseRunner(parses.runner());
        const QString id = QStringLiteral("m1");
        const QFuture<ParsedAiChatDisplay> first = cache.resolve({}, {}, false, id, std::nullopt, older);
        const QFuture<ParsedAiChatDisplay> second = cache.resolve({}, {}, false, id, std::nullopt, newer);
        // Joins the older text's running parse, which is why two parses are still expected below,
        // but it makes the older text the one asked for last.
        if (c.olderAskedAgain)
            (void)cache.resolve({}, {}, false, id, std::nullopt, older);
        ASSERT_EQ(parses.pending.size(), 2);
        parses.finish(c.firstToLand);
        parses.finish(1 - c.firstToLand);
        ASSERT_TRUE(first.isFinished());
        ASSERT_TRUE(second.isFinished());
        EXPECT_EQ(first.result().summaryText, QStringLiteral("Old"));
        EXPECT_EQ(second.result().summaryText, QStringLiteral("New"));
        const std::optional<ParsedAiChatDisplay> kept = cache.peek(id, c.kept);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->summaryText, c.kept == older ? QStringLiteral("Old") : QStringLiteral("New"));
        // A message keeps one text at a time: the display of the other text reached its waiter but
        // cannot be read from the cache.
        EXPECT_FALSE(cache.peek(id, c.kept == older ? newer : older).has_value());
    }
}

// The order of use decides, whatever the clock did meanwhile: an entry
// stored after the clock was set back is the newest, not the first to go.
TEST(AiMessageDisplayCacheTest, TheLeastRecentlyServedEntryIsEvicted)
{
    struct Case {
        const char *what;
        qint64 clockStepMs;
        // Where the clock stands when the newest entry lands, from the last.
        qint64 clockShiftBeforeNewest;
    };
    const Case cases[] = {
        {"the clock runs on", 1, 0},
        {"the clock stands still", 0, 0},
        {"the clock was set back a year", 1, -qint64(366) * 24 * 3600 * 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeClock clock;
        AiMessageDisplayCache cache;
        // Fills the cache exactly to its limit, with m0 the oldest, so the next new id must push
        // one entry out.
        for (int i = 0; i < AiMessageDisplayCache::kMaxEntries; ++i) {
            cache.seed(displayWithSummary(QStringLiteral("s")), QStringLiteral("m%1").arg(i),
                       QStringLiteral("t%1").arg(i));
            clock.advance(c.clockStepMs);
        }
        // Serving m0 makes m1 the least recently served.
        EXPECT_TRUE(cache.peek(QStringLiteral("m0"), QStringLiteral("t0")));
        clock.setNowMs(clock.nowMs() + c.clockShiftBeforeNewest);
        // This id is new only while kMaxEntries is 96 or less. With a higher limit the loop would
        // already have seeded m96, nothing would be evicted and the ids here would have to change.
        cache.seed(displayWithSummary(QStringLiteral("s")), QStringLiteral("m96"), QStringLiteral("t96"));
        EXPECT_EQ(cache.entryCount(), AiMessageDisplayCache::kMaxEntries);
        EXPECT_TRUE(cache.hasEntry(QStringLiteral("m0")));
        EXPECT_FALSE(cache.hasEntry(QStringLiteral("m1")));
        EXPECT_TRUE(cache.hasEntry(QStringLiteral("m96")));
        // Delivers the notice the seeds left pending while this round's cache still exists.
        test::processEvents();
    }
}

TEST_F(CacheFixture, LongMessagesShowAShellFirst)
{
    const QString thinking = QStringLiteral("```thinking\nPlan it\n```\n");
    // Two thinking blocks and 2 * 4500 letters bring the text above 9000 characters, the length
    // this test relies on to get a shell.
    const QString text = thinking + QString(4500, QLatin1Char('a')) + QStringLiteral("\n") + thinking
        + QString(4500, QLatin1Char('b'));
    ASSERT_GT(text.size(), 9000);
    const auto pending = resolve(QStringLiteral("long"), text);
    // Readable although the parse has not finished: resolve stored the shell before it returned.
    const auto shell = cache.peek(QStringLiteral("long"), text);
    ASSERT_TRUE(shell);
    ASSERT_FALSE(shell->timeline.isEmpty());
    const auto *first = shell->timeline.first()->as<AiChatTimelineThinking>();
    ASSERT_TRUE(first);
    // The two blocks are folded into one closed timeline entry, while thinkingBlocks still lists
    // both.
    EXPECT_EQ(first->text, QStringLiteral("2 thinking steps"));
    EXPECT_FALSE(first->isOpen);
    EXPECT_EQ(shell->thinkingBlocks.size(), 2);
    // The shell is provisional: resolve still parses and the parse replaces it.
    EXPECT_FALSE(pending.isFinished());
    parses.finish(0);
    EXPECT_TRUE(pending.isFinished());
    EXPECT_NE(cache.peek(QStringLiteral("long"), text)->timeline.first()->as<AiChatTimelineThinking>()->text,
              QStringLiteral("2 thinking steps"));
}

TEST(AiMessageDisplayCacheTest, ShellReadsFileChangesCheaply)
{
    // The block uses loose values on purpose: numbers as strings, an omitted-text marker, an
    // unknown line type and a fractional line number. The second file block has no body at all.
    const QString text = QStringLiteral(
        "```orvane-file path=\"lib/a.dart\"\n<!-- orvane-cursor-file-diff -->\n"
        "{\"additions\":\"3\",\"deletions\":1,\"isNewFile\":true,\"previewLines\":[{\"t\":\"add\",\"text\":\"x\","
        "\"n\":\"7\"},{\"t\":\"remove\",\"text\":\"[omitted 40 chars]\"},{\"t\":\"zzz\",\"text\":\"y\",\"o\":1.5}]}\n```\n"
        "```orvane-file path=\"lib/b.dart\"\n```\n```thinking\nx\n```\n");
    EXPECT_TRUE(AiMessageDisplayCache::looksLikeProcessLog(text));
    EXPECT_FALSE(AiMessageDisplayCache::looksLikeProcessLog(QString()));
    const ParsedAiChatDisplay shell = AiMessageDisplayCache::metaDisplayFromContent(text);
    // Thinking comes first in the shell, although its block is last in the text; the file changes
    // follow as one group.
    ASSERT_EQ(shell.timeline.size(), 2);
    EXPECT_EQ(shell.timeline.first()->as<AiChatTimelineThinking>()->text, QStringLiteral("Thought"));
    const auto *group = shell.timeline.at(1)->as<AiChatTimelineActivities>();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->items.size(), 2);
    const AiFileDiffActivity &a = *group->items.at(0)->fileDiff();
    EXPECT_EQ(a.pathHint, QStringLiteral("lib/a.dart"));
    EXPECT_EQ(a.additions, 3);
    EXPECT_EQ(a.deletions, 1);
    EXPECT_TRUE(a.isNewFile);
    // Three preview lines were given and two remain: the one whose text is only the omitted marker
    // is left out.
    ASSERT_EQ(a.previewLines.size(), 2);
    EXPECT_EQ(a.previewLines.at(0).newLine, 7);
    // The unknown type zzz is read as a context line, and its line number 1.5 is dropped instead
    // of rounded.
    EXPECT_EQ(a.previewLines.at(1).type, AiDiffLineType::context);
    EXPECT_EQ(a.previewLines.at(1).oldLine, std::nullopt);
    // A file block without details still yields a card with its path.
    EXPECT_EQ(group->items.at(1)->fileDiff()->pathHint, QStringLiteral("lib/b.dart"));
    EXPECT_EQ(shell.uniqueFileDiffCount, 2);
    EXPECT_TRUE(shell.hasFileDiffActivity);
}

TEST_F(CacheFixture, AFailedParseFailsEveryWaiterAndIsRetried)
{
    test::LogCapture logs;
    const auto first = resolve(QStringLiteral("m1"), QStringLiteral("text"));
    const auto second = resolve(QStringLiteral("m1"), QStringLiteral("text"));
    parses.fail(0, QStringLiteral("parse_broke"));
    ASSERT_TRUE(first.isFinished());
    EXPECT_THROW((void)first.result(), OrvaneError);
    EXPECT_THROW((void)second.result(), OrvaneError);
    EXPECT_TRUE(logs.contains(QStringLiteral("AiMessageDisplayCache.resolve: parse_broke\n")));
    // A failure is not stored, so the same text starts a second parse instead of repeating the old
    // error.
    resolve(QStringLiteral("m1"), QStringLiteral("text"));
    EXPECT_EQ(parses.pending.size(), 2);
}

TEST_F(CacheFixture, StoresNotifyOncePerLoopTurn)
{
    QSignalSpy changed(&cache, &ChangeNotifier::changed);
    cache.seed(displayWithSummary(QStringLiteral("a")), QStringLiteral("m1"), QStringLiteral("t1"));
    cache.seed(displayWithSummary(QStringLiteral("b")), QStringLiteral("m2"), QStringLiteral("t2"));
    cache.seed(displayWithSummary(QStringLiteral("c")), QStringLiteral("m3"), QStringLiteral("t3"));
    // Seeding only schedules the notice; the three stores before the next loop turn are merged
    // into one.
    EXPECT_EQ(changed.count(), 0);
    test::processEvents();
    EXPECT_EQ(changed.count(), 1);
    cache.seed(displayWithSummary(QStringLiteral("d")), QStringLiteral("m4"), QStringLiteral("t4"));
    test::processEvents();
    EXPECT_EQ(changed.count(), 2);
}

// Each notice names the messages it is about, so that a shown reply reads
// the cache again only for its own; a clear is about every one, and a
// change made while listeners are told gets its own notice.
TEST_F(CacheFixture, ANoticeConcernsTheMessagesItsChangesTouched)
{
    const QStringList ids{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3"), QStringLiteral("gone")};
    QList<QStringList> concerned;
    // Makes the listener seed just once. If it seeded on each call, every notice would cause
    // another one.
    bool seedWhileTold = true;
    QObject::connect(&cache, &ChangeNotifier::changed, [&] {
        QStringList these;
        for (const QString &id : ids) {
            if (cache.noticeConcerns(id))
                these << id;
        }
        concerned << these;
        if (std::exchange(seedWhileTold, false))
            cache.seed(displayWithSummary(QStringLiteral("c")), QStringLiteral("m3"), QStringLiteral("t3"));
    });
    cache.seed(displayWithSummary(QStringLiteral("a")), QStringLiteral("m1"), QStringLiteral("t1"));
    cache.seed(displayWithSummary(QStringLiteral("b")), QStringLiteral("m2"), QStringLiteral("t2"));
    // The first run delivers the notice for m1 and m2, during which m3 is seeded; the second run
    // delivers the separate notice for m3.
    test::processEvents();
    test::processEvents();
    // Nothing was ever stored or queued for this id, yet its removal still sends a notice that
    // concerns it alone.
    cache.removeMessage(QStringLiteral("gone"));
    cache.clear();
    EXPECT_EQ(concerned, (QList<QStringList>{{QStringLiteral("m1"), QStringLiteral("m2")},
                                             {QStringLiteral("m3")},
                                             {QStringLiteral("gone")},
                                             ids}));
    // Asked outside a notice, every message reads on.
    EXPECT_TRUE(cache.noticeConcerns(QStringLiteral("m1")));
}

TEST(AiMessageDisplayCacheTest, HistoryParseMergesIntoTheSealedDisplay)
{
    ParsedAiChatDisplay sealed;
    sealed.thinkingBlocks = {QStringLiteral("live thought")};
    sealed.isStreaming = true;
    sealed.openThinking = QStringLiteral("open");
    ParsedAiChatDisplay history;
    history.thinkingBlocks = {QStringLiteral("stored thought")};
    history.statusSteps = {AiStatusStep{QStringLiteral("Build"), false, true, false}};
    history.summaryText = QStringLiteral("I updated the project. Open Play to try it, or tell me what you want changed.");
    // The sealed display's own thinking wins over the stored one. The status steps come from the
    // history, because the sealed display has none.
    const ParsedAiChatDisplay merged = AiMessageDisplayCache::mergeHistoryParseIntoSealed(history, sealed);
    EXPECT_EQ(merged.thinkingBlocks, sealed.thinkingBlocks);
    EXPECT_EQ(merged.statusSteps, history.statusSteps);
    // A synthetic fallback summary is never kept.
    EXPECT_TRUE(merged.summaryText.isEmpty());
    EXPECT_FALSE(merged.isStreaming);
    EXPECT_TRUE(merged.openThinking.isEmpty());

    // A summary with real content is taken over, since the sealed display has no summary of its
    // own.
    history.summaryText = QStringLiteral("Added the settings screen.");
    EXPECT_EQ(AiMessageDisplayCache::mergeHistoryParseIntoSealed(history, sealed).summaryText,
              QStringLiteral("Added the settings screen."));
}
