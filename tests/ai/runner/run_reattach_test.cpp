/*
 * Checks how a chat whose local stream ended takes up its cloud run again, and how soon it may try
 * once more. The fixture leaves chat A with a run id, an open user message and an entry in the
 * detached set. Each test then calls reattach() directly and reads the outcome from the stored
 * message, the detached set and the recorded attempt time. Time comes from the fixture's clock, so
 * a test moves it forward itself and compares exact milliseconds.
 */
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "tests/ai/runner/open_turn_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Chat A's local stream ended while its run "run-R" may go on: the chat is
// detached, its user message waits. Chat B is on screen.
class RunReattachTest : public OpenTurnFixture {
public:
    RunReattachTest()
    {
        turn->apply(TurnRunAdvanced{.runId = QStringLiteral("run-R")});
        detach();
    }

    void detach() { assistant().delivery()._detachedCloudRunChatIds.insert(QStringLiteral("A")); }
    bool detached() { return assistant().delivery()._detachedCloudRunChatIds.contains(QStringLiteral("A")); }

    void reattach() { runner()._reattachDetachedCloudRunIfStillOpen(QStringLiteral("A"), kProjectId); }

    // Asks contains() first, since value() gives 0 for a chat without an entry and 0 would pass
    // for a real time. nullopt means that no attempt was recorded.
    std::optional<qint64> lastAttempt()
    {
        const AiAssistantCursorStream &stream = runner();
        if (!stream._lastReattachAttemptAt.contains(QStringLiteral("A")))
            return std::nullopt;
        return stream._lastReattachAttemptAt.value(QStringLiteral("A"));
    }
};

} // namespace

TEST_F(RunReattachTest, AFollowWithNothingToResumeEndsTheTurnIdleAndFailsTheMessageWithTheStreamSentence)
{
    // The case rests on there being no checkpoint to resume from, so one left over from elsewhere
    // stops the test here.
    ASSERT_FALSE(AiCursorDurableCheckpointHelper::instance().load(QStringLiteral("A")));
    const qint64 startedAt = clock.nowMs();
    reattach();
    ASSERT_TRUE(driveUntil([&] { return storedUser().assistantDeliveryStatus == MessageAssistantDeliveryStatus::failed; },
                           1000));
    settleWrites();

    EXPECT_EQ(lastAttempt(), startedAt);
    EXPECT_FALSE(detached());
    EXPECT_FALSE(assistant().core().isTurnBusy(QStringLiteral("A")));
    // Built with the production helpers from the error code, so the test fixes which error is
    // shown and not its wording.
    const QString sentence = AiAssistantCursorStream::_composerErrorMessage(
        AiCursorDeliveryHelper::userMessageFor(QStringLiteral("durable_stream_ended")));
    EXPECT_EQ(assistant().delivery()._deliveryErrorsByUserMessageId.value(user.uid), sentence);
}

TEST_F(RunReattachTest, ASecondAttemptWithinFiveSecondsWaitsForOneTimerAtTheFiveSecondMark)
{
    const qint64 startedAt = clock.nowMs();
    reattach();
    ASSERT_TRUE(driveUntil([&] { return storedUser().assistantDeliveryStatus == MessageAssistantDeliveryStatus::failed; },
                           1000));
    ASSERT_EQ(lastAttempt(), startedAt);

    // Detached again soon after: the next attempts are held back.
    clock.advance(1000);
    detach();
    const int timersBefore = clock.pendingTimers();
    // The first held-back call adds one timer. The second finds it waiting and adds none, so
    // repeated calls do not pile up attempts. Neither moves the recorded time or takes the chat
    // out of the detached set.
    reattach();
    EXPECT_EQ(clock.pendingTimers(), timersBefore + 1);
    reattach();
    EXPECT_EQ(clock.pendingTimers(), timersBefore + 1);
    EXPECT_EQ(lastAttempt(), startedAt);
    EXPECT_TRUE(detached());

    // 1000 + 3999 is 4999 ms after the first attempt, one short of the mark, so nothing may have
    // changed yet. The next step of 1 ms reaches 5000 and the waiting timer makes the attempt.
    clock.advance(3999);
    EXPECT_EQ(lastAttempt(), startedAt);
    EXPECT_TRUE(detached());
    clock.advance(1);
    EXPECT_EQ(lastAttempt(), startedAt + 5000);
    EXPECT_FALSE(detached());
}

TEST_F(RunReattachTest, NothingIsReattachedForAChatThatIsNotDetachedOrWithoutAnOpenUserMessage)
{
    // The user message still waits, but the chat is not detached: the call must give up before it
    // records an attempt.
    assistant().delivery()._detachedCloudRunChatIds.clear();
    reattach();
    EXPECT_FALSE(lastAttempt());

    detach();
    // Now the reverse: the chat is detached, but its message has status none and a reply follows
    // it, so no message is open. The chat keeps its detached entry.
    MessageModel answered = user;
    answered.assistantDeliveryStatus = MessageAssistantDeliveryStatus::none;
    MessageModel reply = chatMessage(QStringLiteral("asst_run-R"), MessageRole::assistant,
                                     QStringLiteral("The login screen is in place."), QStringLiteral("A"));
    AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {answered, reply});
    reattach();
    EXPECT_FALSE(lastAttempt());
    EXPECT_TRUE(detached());
}
