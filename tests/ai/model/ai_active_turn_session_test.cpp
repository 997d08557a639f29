/*
 * Exercises the state a chat keeps while one turn is running: streamed text with its marker
 * counts, live thinking, context messages, the stream subscription and the chain of billing
 * debits. Chunks go in through appendStreamingChunk(), which updates buffer, scan tail and
 * counters together; streamMarkersNeedMerge() then compares those counters with the parsed
 * display. The asynchronous tests run on a fake clock and on gates they open themselves, so no
 * real time passes for the timeouts. A fake clock is created ahead of each session and so outlives
 * it.
 */
#include "app/ai/model/ai_active_turn_session.h"
#include "app/remote/message_model.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Ids are numbered by position so that no two activities are alike: {fileDiff, command} gives f1
// and c2. Any kind other than these two becomes an explore activity.
ParsedAiChatDisplay displayWith(const QList<AiActivityKind> &kinds)
{
    ParsedAiChatDisplay display;
    int i = 0;
    for (const AiActivityKind kind : kinds) {
        ++i;
        switch (kind) {
        case AiActivityKind::fileDiff:
            display.activities << AiActivityItem::ofFileDiff(AiFileDiffActivity{QStringLiteral("f%1").arg(i)});
            break;
        case AiActivityKind::command: {
            AiCommandActivity command;
            command.id = QStringLiteral("c%1").arg(i);
            display.activities << AiActivityItem::ofCommand(command);
            break;
        }
        default:
            display.activities << AiActivityItem::ofExplore(AiExploreActivity{QStringLiteral("e%1").arg(i)});
        }
    }
    return display;
}

// A cancel that never finishes on its own: it waits for far longer than
// any test advances the clock.
QCoro::Task<void> hangingCancel(std::shared_ptr<int> calls)
{
    // Counted before the first suspension, so the count proves that the cancel was started even
    // though it does not finish.
    ++*calls;
    co_await Clock::delay(1000LL * 60 * 60);
}

} // namespace

TEST(AiActiveTurnSessionTest, MarkersAreCountedOnceAcrossChunkBoundaries)
{
    test::FakeClock clock;
    AiActiveTurnSession session(QStringLiteral("chat"));
    // A leg with no text yet counts as ending in white space.
    EXPECT_TRUE(session.legEndsWithWhitespace);

    // The marker is split between two chunks and neither holds it whole. It can be found only by
    // scanning the new chunk together with the tail kept from the previous one.
    session.appendStreamingChunk(QStringLiteral("text\n```orvane-com"));
    session.appendStreamingChunk(QStringLiteral("mand\n"));
    EXPECT_EQ(session.commandFenceCount, 1);
    EXPECT_TRUE(session.legEndsWithWhitespace);

    // The whole fence now lies in the kept tail: a short chunk must not
    // count it again.
    session.appendStreamingChunk(QStringLiteral("x"));
    EXPECT_EQ(session.commandFenceCount, 1);
    EXPECT_FALSE(session.legEndsWithWhitespace);
    // A carriage return does not count as white space here, while a newline and a tab do.
    session.appendStreamingChunk(QStringLiteral("\r"));
    EXPECT_FALSE(session.legEndsWithWhitespace);
    // An empty chunk leaves flags and counts alone. The tail must still equal the end of the whole
    // buffer, or a marker split at the next boundary would be missed.
    session.appendStreamingChunk(QString());
    EXPECT_EQ(session.markerScanTail, session.streamingLegBuffer.right(AiActiveTurnSession::kMarkerScanTailLength));

    // Both markers arrive in one chunk and both have to be counted.
    session.appendStreamingChunk(QStringLiteral("<!-- orvane-cursor-shell -->\n<!-- orvane-cursor-shell -->\t"));
    EXPECT_EQ(session.shellMarkerCount, 2);
    EXPECT_TRUE(session.legEndsWithWhitespace);
    EXPECT_EQ(session.streamingLegBuffer.count(QStringLiteral("orvane-cursor-shell")), 2);
    // Matches do not overlap: "aaaa" holds "aa" at 0 and 2, and the one at 1 is not counted.
    EXPECT_EQ(AiActiveTurnSession::countMarker(QStringLiteral("aaaa"), QStringLiteral("aa")), 2);
}

TEST(AiActiveTurnSessionTest, MarkersNeedMergeUntilTheDisplayShowsThem)
{
    test::FakeClock clock;
    AiActiveTurnSession session(QStringLiteral("chat"));
    const ParsedAiChatDisplay full = displayWith({AiActivityKind::fileDiff, AiActivityKind::command});
    // With no markers seen there is nothing to merge, whether or not a display exists.
    EXPECT_FALSE(session.streamMarkersNeedMerge(nullptr));
    EXPECT_FALSE(session.streamMarkersNeedMerge(&full));

    // Two shell markers and one command fence expect two commands, not three.
    session.appendStreamingChunk(QStringLiteral("orvane-cursor-shell orvane-cursor-shell\n```orvane-command\n"));
    EXPECT_EQ(session.shellMarkerCount, 2);
    EXPECT_EQ(session.commandFenceCount, 1);
    const ParsedAiChatDisplay empty;
    EXPECT_TRUE(session.streamMarkersNeedMerge(nullptr));
    EXPECT_TRUE(session.streamMarkersNeedMerge(&empty));
    // This display has one command where two are expected, so the file diff beside it does not
    // help.
    EXPECT_TRUE(session.streamMarkersNeedMerge(&full));
    const ParsedAiChatDisplay twoCommands = displayWith({AiActivityKind::command, AiActivityKind::command});
    EXPECT_FALSE(session.streamMarkersNeedMerge(&twoCommands));
    // An explore marker asks for an explore activity, which two commands cannot stand in for, so a
    // display that was complete a moment ago needs a merge again.
    session.appendStreamingChunk(QStringLiteral("<!-- orvane-cursor-explore -->"));
    EXPECT_TRUE(session.streamMarkersNeedMerge(&twoCommands));
}

TEST(AiActiveTurnSessionTest, MaterialisesOnlyBuffersUpToTheLimit)
{
    test::FakeClock clock;
    AiActiveTurnSession session(QStringLiteral("chat"));
    // A buffer of exactly the limit is still copied into the text, so the limit itself is
    // included.
    session.appendStreamingChunk(QString(AiActiveTurnSession::kMaterializeLimit, QLatin1Char('a')));
    session.materializeStreamingLegText();
    EXPECT_FALSE(session.streamingLegTextDirty);
    EXPECT_EQ(session.currentStreamText.size(), 24576);
    EXPECT_EQ(session.streamingLegText, session.currentStreamText);

    // One character more, 24577 in all, and the copy is skipped: the old text of 24576 characters
    // stays and the dirty flag remains set to show that it lags behind the buffer.
    session.appendStreamingChunk(QStringLiteral("b"));
    session.materializeStreamingLegText();
    EXPECT_TRUE(session.streamingLegTextDirty);
    EXPECT_EQ(session.currentStreamText.size(), 24576);
}

TEST(AiActiveTurnSessionTest, LiveThinkingKeepsItsLastCharacters)
{
    test::FakeClock clock;
    AiActiveTurnSession session(QStringLiteral("chat"));
    // 3990 and 16 characters make 4006, so the oldest 6 are dropped to keep 4000. The empty push
    // in between adds nothing.
    session.pushLiveThinking(QString(3990, QLatin1Char('a')));
    session.pushLiveThinking(QString());
    session.pushLiveThinking(QStringLiteral("0123456789ABCDEF"));
    EXPECT_EQ(session.liveThinkingText.size(), 4000);
    EXPECT_TRUE(session.liveThinkingText.endsWith(QStringLiteral("ABCDEF")));
    session.clearLiveThinking();
    EXPECT_TRUE(session.liveThinkingText.isEmpty());
}

TEST(AiActiveTurnSessionTest, BusyWhileAnyPartOfTheTurnRuns)
{
    test::FakeClock clock;
    AiActiveTurnSession session(QStringLiteral("chat"));
    EXPECT_FALSE(session.isBusy());
    // Each condition is cleared before the next is set, so every check shows that this condition
    // alone is enough.
    session.isStreaming = true;
    EXPECT_TRUE(session.isBusy());
    session.isStreaming = false;
    session.billingSettlementPending = true;
    EXPECT_TRUE(session.isBusy());
    session.billingSettlementPending = false;
    // The mere presence of a completer means busy; the promise has not even been started.
    session.agentTurnCompleter = std::make_shared<QPromise<void>>();
    EXPECT_TRUE(session.isBusy());
    session.agentTurnCompleter.reset();
    session.isActiveTurn = true;
    EXPECT_TRUE(session.isBusy());
}

TEST(AiActiveTurnSessionTest, ResetAttachmentStagingAndContextMessages)
{
    test::FakeClock clock;
    AiActiveTurnSession session(QStringLiteral("chat"));
    session.stagedAttachmentPaths = {"a.png"};
    session.pendingAttachmentOverlay = QStringLiteral("overlay");
    session.resetAttachmentStaging();
    EXPECT_TRUE(session.stagedAttachmentPaths.isEmpty());
    // The overlay must end up without a value, which is not the same as holding an empty string.
    EXPECT_FALSE(session.pendingAttachmentOverlay);

    MessageModel first;
    first.uid = QStringLiteral("m1");
    session.appendContextMessage(first);
    // Holds on to the list as it was handed out. Appending has to put a new list in place and not
    // grow this one, so whoever took it earlier still sees one message.
    const auto before = session.agentContextMessages;
    MessageModel second;
    second.uid = QStringLiteral("m2");
    session.appendContextMessage(second);
    ASSERT_EQ(session.agentContextMessages->size(), 2);
    EXPECT_EQ(before->size(), 1);
    // Capturing replaces the list instead of adding to it, so m2 is now first.
    session.captureContextMessages(QList<MessageModel>{second});
    EXPECT_EQ(session.agentContextMessages->first().uid, QStringLiteral("m2"));
}

TEST(AiActiveTurnSessionTest, CancellingTheSubscriptionWaitsAtMostTwoSeconds)
{
    test::FakeClock clock;
    AiActiveTurnSession session(QStringLiteral("chat"));
    // With no subscription there is nothing to wait for and the task is done at once.
    auto none = test::observe(session.cancelStreamSubscription());
    EXPECT_TRUE(none->done);

    bool cancelled = false;
    session.streamSubscription = AiTurnStreamSubscription::of(Subscription([&] { cancelled = true; }));
    auto quick = test::observe(session.cancelStreamSubscription());
    EXPECT_TRUE(quick->done);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(session.streamSubscription);

    auto calls = std::make_shared<int>(0);
    // The lambda is no coroutine itself; it passes the counter by value into hangingCancel(),
    // whose frame keeps it alive while it waits.
    session.streamSubscription = AiTurnStreamSubscription{[calls] { return hangingCancel(calls); }};
    auto slow = test::observe(session.cancelStreamSubscription());
    EXPECT_EQ(*calls, 1);
    // The subscription is given up before the wait is over, so the session no longer holds it
    // during the two seconds.
    EXPECT_FALSE(session.streamSubscription);
    // 1999 ms is still inside the wait and the next millisecond ends it. Running out of time
    // counts as a normal end, not as an error.
    clock.advance(1999);
    EXPECT_FALSE(slow->done);
    clock.advance(1);
    EXPECT_TRUE(slow->done);
    EXPECT_FALSE(slow->error);

    session.streamSubscription = AiTurnStreamSubscription{[]() -> QCoro::Task<void> {
        throw std::runtime_error("socket gone");
        // Never reached, but the keyword makes the lambda a coroutine, so the exception is stored
        // in the task and surfaces when it is awaited, not at the call.
        co_return;
    }};
    auto failing = test::observe(session.cancelStreamSubscription());
    EXPECT_TRUE(failing->done);
    EXPECT_FALSE(failing->error);
    // The hanging cancel was left behind, not stopped: let it end so nothing
    // outlives the test.
    clock.advance(1000LL * 60 * 60);
}

TEST(AiActiveTurnSessionTest, BillingDebitsRunInOrderAndSurviveFailures)
{
    test::FakeClock clock;
    AiActiveTurnSession session(QStringLiteral("chat"));
    // A new session starts with a finished chain, so the first debit has nothing to wait for.
    EXPECT_TRUE(session.billingChain.isFinished());
    QStringList order;
    // The gate holds the first debit open until the test finishes the promise, which makes the
    // order of the two observable.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> gate = promise->future();
    // The captures live in the lambda object and not in the coroutine frame, so the callable must
    // be kept alive while the debit is suspended on the gate.
    session.chainBillingDebit([&order, gate]() mutable -> QCoro::Task<void> {
        co_await gate;
        order << QStringLiteral("first");
        throw std::runtime_error("debit failed");
    });
    const QFuture<void> last = session.chainBillingDebit([&order]() -> QCoro::Task<void> {
        order << QStringLiteral("second");
        co_return;
    });
    // Events are processed with the gate still closed: the second debit is ready to run but must
    // not overtake the first.
    test::processEvents();
    EXPECT_TRUE(order.isEmpty());
    promise->finish();
    ASSERT_TRUE(test::pumpUntil([&] { return last.isFinished(); }));
    // The first debit threw after adding its entry, and the second ran all the same; a failure
    // must not break the chain for those behind it.
    EXPECT_EQ(order, (QStringList{"first", "second"}));
    EXPECT_TRUE(session.billingChain.isFinished());
}
