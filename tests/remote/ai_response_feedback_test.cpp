/*
 * Drives the feedback helper's submit, existence and summary calls and checks what they leave in
 * the store. request() builds a submission with padded and blank fields, so the trimming shows in
 * the stored map. Calls in one test work on the same stored data, so a submit decides what later
 * submits and existence checks answer.
 */
#include "app/remote/ai_response_feedback_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

AiResponseFeedbackHelper::SubmitRequest request(const QString &messageId, AiResponseFeedbackRating rating,
                                                const QString &comment = QString())
{
    AiResponseFeedbackHelper::SubmitRequest r;
    // Padded on purpose: the stored document must hold "agent".
    r.agentMode = QStringLiteral(" agent ");
    r.chatId = QStringLiteral("c1");
    r.payload = AiResponseFeedbackPayload{rating, comment};
    r.hadFileChanges = true;
    r.messageId = messageId;
    // Three spaces trim to nothing, and the test expects no key at all rather than an empty text.
    r.modelTier = QStringLiteral("   ");
    r.projectId = QStringLiteral("p1");
    r.responseText = QStringLiteral("Done.");
    r.userMessageId = QStringLiteral("u-msg");
    r.userUid = QStringLiteral("user-1");
    return r;
}

class FeedbackTest : public ::testing::Test {
protected:
    FakeClock clock;
    StoreFixture store;
};

} // namespace

TEST_F(FeedbackTest, SecondSubmitAnswersAlreadyExistsAndKeepsTheFirst)
{
    // The padded " m1 " is trimmed before it names the document, so the second submit with "m1"
    // meets the same one.
    EXPECT_EQ(runTask(AiResponseFeedbackHelper::submit(request(" m1 ", AiResponseFeedbackRating::like, "  great "))),
              AiResponseFeedbackSubmitResult::success);
    EXPECT_EQ(runTask(AiResponseFeedbackHelper::submit(request("m1", AiResponseFeedbackRating::dislike, "bad"))),
              AiResponseFeedbackSubmitResult::alreadyExists);

    const auto stored = store.read(QStringLiteral("AI/agent/feedback/m1"));
    ASSERT_TRUE(stored.has_value());
    // An overwriting second submit would leave "dislike" and "bad" here.
    EXPECT_EQ(stored->value("feedback").toMap(), (QVariantMap{{"rating", "like"}, {"comment", "great"}}));
    EXPECT_EQ(stored->value("type").toString(), "prompt_response");
    EXPECT_EQ(stored->value("agentMode").toString(), "agent");
    EXPECT_FALSE(stored->contains("modelTier")); // blank tier left out
    EXPECT_TRUE(stored->value("hadFileChanges").toBool());
    EXPECT_TRUE(runTask(AiResponseFeedbackHelper::existsForMessage(" m1 ")));
    EXPECT_FALSE(runTask(AiResponseFeedbackHelper::existsForMessage("m2")));
}

TEST_F(FeedbackTest, BlankIdsFailWithoutWritingAndBlankCommentsAreLeftOut)
{
    EXPECT_EQ(runTask(AiResponseFeedbackHelper::submit(request("  ", AiResponseFeedbackRating::like))),
              AiResponseFeedbackSubmitResult::failed);
    EXPECT_FALSE(runTask(AiResponseFeedbackHelper::existsForMessage("  ")));
    // The whole map is compared, so a comment key with an empty value would fail too.
    EXPECT_EQ(AiResponseFeedbackPayload({AiResponseFeedbackRating::dislike, QString("   ")}).toMap(),
              (QVariantMap{{"rating", "dislike"}}));
}

TEST(FeedbackSummaryTest, ResponsesAreCutAfter500Characters)
{
    EXPECT_FALSE(AiResponseFeedbackHelper::summarizeResponse("  \n ").has_value());
    const QString exact(500, QLatin1Char('a'));
    // The limit counts after trimming: 502 characters go in, and the 500 left are kept without an
    // ellipsis.
    EXPECT_EQ(AiResponseFeedbackHelper::summarizeResponse(" " + exact + " "), exact);
    const QString longer(501, QLatin1Char('b'));
    // One character over the limit: 500 are kept and the ellipsis is added on top, giving 501.
    EXPECT_EQ(AiResponseFeedbackHelper::summarizeResponse(longer), QString(500, QLatin1Char('b')) + QChar(0x2026));
}
