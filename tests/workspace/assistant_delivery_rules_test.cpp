/*
 * Checks how the delivery helper judges an assistant turn from its text and from the list of chat
 * messages. The text rules decide whether a summary is mere narration and whether a body ended
 * without a real result. The list rules find which messages belong to a user's turn and whether
 * that turn is still running or was left without an answer. Verdicts on bodies go through a memo
 * shared by the whole process, so the tests that use it empty it first; the other tests depend on
 * their arguments alone.
 */
#include "app/workspace/ai_assistant_delivery_helper.h"

#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The status defaults to none, so a user message built from two arguments is not pending. The
// pending-turn test relies on that for one of its negative cases.
MessageModel chatMessage(const char *uid, MessageRole role,
                         MessageAssistantDeliveryStatus status = MessageAssistantDeliveryStatus::none)
{
    MessageModel m;
    m.uid = QString::fromLatin1(uid);
    m.role = role;
    m.assistantDeliveryStatus = status;
    return m;
}

// Returns exactly size characters: the 30-character filler is added until the text is long enough,
// then the surplus is cut. For a 30-character head and size 400, thirteen fillers give 420 and the
// last 20 go. A head longer than size would be cut as well.
QString padded(const QString &head, qsizetype size)
{
    QString text = head;
    while (text.size() < size)
        text += QStringLiteral(" The layout keeps its spacing.");
    return text.left(size);
}

// The fence is never closed, so this stands for a reply that stopped in the middle of its
// thinking, and text appended to it stays inside the block.
const QString kOpenThinking = QStringLiteral("```orvane-thinking\nLooking at the router first");
// Both blocks are closed but no prose follows them. That makes it a base to which a test can
// append a question or a summary to change the verdict.
const QString kWorkNoSummary =
    QStringLiteral("```orvane-thinking\nplan\n```\n```orvane-write path=\"lib/main.dart\"\nvoid main() {}\n```\n");
// A question hands the turn back to the user, so it counts as an ending even without a summary.
const QString kQuestion = QStringLiteral(
    "```orvane-question\n{\"id\":\"db\",\"prompt\":\"Which database?\",\"options\":[\"Firestore\",\"SQLite\"]}\n```\n");

} // namespace

TEST(AssistantDeliveryRulesTest, NarrationOnlySummaries)
{
    // Both long texts have 400 characters yet get opposite verdicts: length clears the one that
    // opens with a check, but not the one that still announces a next step.
    const QString longCheck = padded(QStringLiteral("Let me check the build output."), 400);
    const QString longPlan = padded(QStringLiteral("The page is set up, then I'll build the cart."), 400);
    const struct {
        QString summary;
        bool narration;
    } cases[] = {
        {QStringLiteral("Let me check the build output now."), true},
        {QStringLiteral("Fixed the crash when the cart is empty."), false},
        {longCheck, false},
        {longPlan, true},
        {QStringLiteral("I\u2019ll verify the routes."), true},
        {QStringLiteral("   "), true},
        {QStringLiteral("---\n***"), true},
        {QStringLiteral("I'm wiring the login next"), true},
        {QStringLiteral("Building a website for the bakery."), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AiAssistantDeliveryHelper::isNarrationOnlySummary(c.summary), c.narration) << c.summary.toStdString();
}

TEST(AssistantDeliveryRulesTest, FinishedBodies)
{
    // Starts from an empty memo, so that each verdict is worked out here and not answered from an
    // earlier test.
    AiAssistantDeliveryHelper::clearMemo();
    // The same work log is tried with three endings: a question or a factual sentence finishes it,
    // while a sentence about the next check does not. A body of white space alone is not reported
    // as unfinished, although a blank summary is narration.
    const struct {
        QString body;
        bool didNotFinish;
    } cases[] = {
        {kOpenThinking, true},
        {kWorkNoSummary, true},
        {kWorkNoSummary + kQuestion, false},
        {kWorkNoSummary + QStringLiteral("The cart now keeps its items after a restart."), false},
        {kWorkNoSummary + QStringLiteral("Let me check the build output."), true},
        {QStringLiteral("  \n "), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AiAssistantDeliveryHelper::assistantContentDidNotFinish(c.body), c.didNotFinish) << c.body.toStdString();
}

TEST(AssistantDeliveryRulesTest, LongBodyCountsAsFinishedWithoutParsing)
{
    // The miss counts below are absolute, so the counter has to start at zero.
    AiAssistantDeliveryHelper::clearMemo();
    // The same unfinished thinking log, once at the limit and once past it.
    const QString atLimit = padded(kOpenThinking, 12000);
    // One character more than the limit, with the same opening, so only the length can explain the
    // different verdict.
    const QString pastLimit = padded(kOpenThinking, 12001);
    EXPECT_TRUE(AiAssistantDeliveryHelper::assistantContentDidNotFinish(atLimit));
    EXPECT_EQ(AiAssistantDeliveryHelper::memoMissCount(), 1);
    // The verdict flips to finished and the miss count stays at 1, so the longer text added no
    // memo entry.
    EXPECT_FALSE(AiAssistantDeliveryHelper::assistantContentDidNotFinish(pastLimit));
    EXPECT_EQ(AiAssistantDeliveryHelper::memoMissCount(), 1);
}

TEST(AssistantDeliveryRulesTest, MemoFollowsTheTextNotItsBuffer)
{
    // Needed for the exact counts of 1 and 2 further down.
    AiAssistantDeliveryHelper::clearMemo();
    const QString first = kWorkNoSummary;
    // A separate buffer holding the same text, padded with white space the
    // rule trims away.
    const QString copy = QStringLiteral("\n") + kWorkNoSummary + QStringLiteral("  ");
    // The first call is the miss. The second finds the stored verdict because the two texts are
    // equal once trimmed.
    EXPECT_TRUE(AiAssistantDeliveryHelper::assistantContentDidNotFinish(first));
    EXPECT_TRUE(AiAssistantDeliveryHelper::assistantContentDidNotFinish(copy));
    EXPECT_EQ(AiAssistantDeliveryHelper::memoMissCount(), 1);
    // A different text of the same length is parsed on its own.
    QString other = kWorkNoSummary;
    // Both words have four letters, so a memo that compared only lengths would wrongly answer from
    // the earlier entry.
    other.replace(QStringLiteral("plan"), QStringLiteral("idea"));
    EXPECT_TRUE(AiAssistantDeliveryHelper::assistantContentDidNotFinish(other));
    EXPECT_EQ(AiAssistantDeliveryHelper::memoMissCount(), 2);
    // Past its capacity the memo starts again rather than growing.
    for (int i = 0; i < 140; ++i)
        AiAssistantDeliveryHelper::assistantContentDidNotFinish(kOpenThinking + QString::number(i));
    // The count is read after the loop so that the test need not know the capacity. The text in
    // first was a hit before; one more miss now shows that its entry was dropped somewhere among
    // the 142 different texts.
    const int misses = AiAssistantDeliveryHelper::memoMissCount();
    AiAssistantDeliveryHelper::assistantContentDidNotFinish(first);
    EXPECT_EQ(AiAssistantDeliveryHelper::memoMissCount(), misses + 1);
}

TEST(AssistantDeliveryRulesTest, InternalPhaseLabel)
{
    // The label matches with the single ellipsis character and not with three full stops. A
    // missing label is accepted and is not internal.
    EXPECT_TRUE(AiAssistantDeliveryHelper::isInternalPhaseLabel(QStringLiteral("Finishing reply…")));
    EXPECT_FALSE(AiAssistantDeliveryHelper::isInternalPhaseLabel(QStringLiteral("Finishing reply...")));
    EXPECT_FALSE(AiAssistantDeliveryHelper::isInternalPhaseLabel(std::nullopt));
}

TEST(AssistantDeliveryRulesTest, TurnRanges)
{
    // Turn A runs from its user message up to the next user message, B. The system message inside
    // it neither ends the turn nor belongs to the ids returned.
    const QList<MessageModel> chat{
        chatMessage("A", MessageRole::user),      chatMessage("1", MessageRole::assistant),
        chatMessage("s", MessageRole::system),    chatMessage("2", MessageRole::assistant),
        chatMessage("B", MessageRole::user),      chatMessage("3", MessageRole::assistant),
    };
    // Deletion takes the user message along with its answers, while a retry keeps the user message
    // and lists only the answers.
    EXPECT_EQ(AiAssistantDeliveryHelper::failedTurnMessageIdsForDeletion(chat, QStringLiteral("A")),
              (QStringList{"A", "1", "2"}));
    EXPECT_EQ(AiAssistantDeliveryHelper::assistantMessageIdsForRetry(chat, QStringLiteral("A")),
              (QStringList{"1", "2"}));
    // For an id that is not in the chat, deletion still returns that id itself, but a retry has
    // nothing to replace.
    EXPECT_EQ(AiAssistantDeliveryHelper::failedTurnMessageIdsForDeletion(chat, QStringLiteral("Z")),
              (QStringList{"Z"}));
    EXPECT_TRUE(AiAssistantDeliveryHelper::assistantMessageIdsForRetry(chat, QStringLiteral("Z")).isEmpty());
    EXPECT_TRUE(AiAssistantDeliveryHelper::assistantBelongsToUserTurnRange(QStringLiteral("2"), chat,
                                                                           QStringLiteral("A")));
    EXPECT_FALSE(AiAssistantDeliveryHelper::assistantBelongsToUserTurnRange(QStringLiteral("3"), chat,
                                                                            QStringLiteral("A")));
    // With an unknown user message there is no range, so no assistant message can belong to it.
    EXPECT_FALSE(AiAssistantDeliveryHelper::assistantBelongsToUserTurnRange(QStringLiteral("1"), chat,
                                                                            QStringLiteral("Z")));
}

TEST(AssistantDeliveryRulesTest, PendingAndOrphanTurns)
{
    const MessageModel pending =
        chatMessage("B", MessageRole::user, MessageAssistantDeliveryStatus::pending);
    const std::optional<QString> running = QStringLiteral("B");
    // All three conditions must hold: the flag is set, the running id equals the message's uid,
    // and the message is pending. Each later call breaks one of them.
    EXPECT_TRUE(AiAssistantDeliveryHelper::isActivePendingTurn(true, pending, running));
    EXPECT_FALSE(AiAssistantDeliveryHelper::isActivePendingTurn(false, pending, running));
    EXPECT_FALSE(AiAssistantDeliveryHelper::isActivePendingTurn(true, pending, QStringLiteral("A")));
    EXPECT_FALSE(AiAssistantDeliveryHelper::isActivePendingTurn(true, chatMessage("B", MessageRole::user), running));

    // Each call after this one changes a single argument. The numbers act as a position and a
    // length: 3 is the last place among 4 messages, 2 is not.
    EXPECT_TRUE(AiAssistantDeliveryHelper::isOrphanUserTurn(false, 3, false, pending, 4));
    EXPECT_FALSE(AiAssistantDeliveryHelper::isOrphanUserTurn(false, 3, true, pending, 4));
    EXPECT_FALSE(AiAssistantDeliveryHelper::isOrphanUserTurn(true, 3, false, pending, 4));
    EXPECT_FALSE(AiAssistantDeliveryHelper::isOrphanUserTurn(false, 2, false, pending, 4));
    EXPECT_FALSE(AiAssistantDeliveryHelper::isOrphanUserTurn(false, 3, false, chatMessage("x", MessageRole::assistant), 4));

    // Between answer 2 and the pending user message stands only a system message, which is passed
    // over.
    const QList<MessageModel> awaiting{chatMessage("A", MessageRole::user), chatMessage("2", MessageRole::assistant),
                                       chatMessage("s", MessageRole::system), pending};
    EXPECT_TRUE(AiAssistantDeliveryHelper::assistantAwaitingActiveTurnContinuation(QStringLiteral("2"), true, awaiting));
    EXPECT_FALSE(AiAssistantDeliveryHelper::assistantAwaitingActiveTurnContinuation(QStringLiteral("2"), false, awaiting));
    EXPECT_FALSE(AiAssistantDeliveryHelper::assistantAwaitingActiveTurnContinuation(QStringLiteral("9"), true, awaiting));
    // Here another answer comes between, so message 2 is no longer the one being continued.
    const QList<MessageModel> answered{chatMessage("2", MessageRole::assistant),
                                       chatMessage("3", MessageRole::assistant), pending};
    EXPECT_FALSE(AiAssistantDeliveryHelper::assistantAwaitingActiveTurnContinuation(QStringLiteral("2"), true, answered));
    // Nothing follows the answer, so there is no pending turn to wait for, even with the flag set.
    const QList<MessageModel> lastOne{chatMessage("A", MessageRole::user), chatMessage("2", MessageRole::assistant)};
    EXPECT_FALSE(AiAssistantDeliveryHelper::assistantAwaitingActiveTurnContinuation(QStringLiteral("2"), true, lastOne));
}
