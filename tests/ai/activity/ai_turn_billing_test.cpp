/*
 * Checks how the token usage of a turn becomes a charge, and when that charge may be tried again.
 * Raw counts are read from JSON, folded into the Vertex form and priced per hundred tokens, while
 * the bookkeeping struct keeps one run from being merged or billed twice. The floor tests cover
 * what is still owed on an estimate. The debit tests run scripted results against a fake clock, so
 * retry waits are measured without real time passing.
 */
#include "app/ai/activity/ai_cursor_usage_billing_helper.h"
#include "app/ai/activity/ai_turn_billing_settlement_helper.h"
#include "app/ai/activity/ai_turn_progressive_billing_helper.h"
#include "app/ai/model/ai_cursor_usage.h"
#include "app/ai/activity/user_token_billing_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvane;
using orvane::test::FakeClock;
using orvane::test::observe;

namespace {

TEST(TurnUsageTest, CountsFallThroughToTheFirstReadableKey)
{
    // A numeric string is read as a number and a fractional number loses its fraction, so 30.7
    // gives 30. A key whose value can't be read doesn't end the search: "n/a" under inputTokens
    // leaves the 5 under input to be found.
    const AiCursorUsage read = AiCursorUsage::fromJson({{"input_tokens", "120"}, {"output", 30.7}});
    EXPECT_EQ(read.inputTokens, 120);
    EXPECT_EQ(read.outputTokens, 30);
    EXPECT_EQ(AiCursorUsage::fromJson({{"inputTokens", "n/a"}, {"input", 5}}).inputTokens, 5);
    EXPECT_EQ(AiCursorUsage::fromJson({{"inputTokens", QVariantList{1}}, {"input_tokens", " 7 "}}).inputTokens, 7);
    // Neither a boolean nor a fractional string is readable as a count, unlike the plain number
    // 30.7 above, so the result equals an empty usage.
    EXPECT_EQ(AiCursorUsage::fromJson({{"cacheReadTokens", true}, {"reasoningTokens", "1.5"}}), AiCursorUsage());
    EXPECT_EQ(jsonToQString((AiCursorUsage{1, 2, 3, 4, 5}).toJson()),
              R"({"inputTokens":1,"outputTokens":2,"cacheReadTokens":3,"cacheWriteTokens":4,"reasoningTokens":5})");
}

TEST(TurnUsageTest, VertexUsage)
{
    // Cached reads are taken out of the input only when they fit into it: 100 − 40 leaves 60, but
    // 120 cached against 100 input leaves the input at 100 instead of going negative.
    EXPECT_EQ((AiCursorUsage{100, 0, 120, 0, 0}).toVertexUsage().inputTokens, 100);
    EXPECT_EQ((AiCursorUsage{100, 0, 40, 0, 0}).toVertexUsage().inputTokens, 60);
    // Reasoning larger than the output can't be part of it and is added, 10 + 50 = 60. With 80
    // output and 50 reasoning it counts as already included, so the output stays 80.
    EXPECT_EQ((AiCursorUsage{0, 10, 0, 0, 50}).toVertexUsage().outputTokens, 60);
    EXPECT_EQ((AiCursorUsage{0, 80, 0, 0, 50}).toVertexUsage().outputTokens, 80);
}

// The turn session's sets and flags, as the runner hands them over.
struct RunBookkeeping {
    // The sets remember run ids for the whole turn; the two flags stand in for usage that came
    // without an id and last for one leg.
    QSet<QString> billed;
    QSet<QString> merged;
    bool billedWithoutRun = false;
    bool mergedWithoutRun = false;

    // Asks and records in one call: a true answer also stores the id or raises the flag, so asking
    // twice gives false the second time.
    bool merge(const std::optional<QString> &runId)
    {
        return AiCursorUsageBillingHelper::shouldMergeRunUsage([this] { return mergedWithoutRun; }, runId, merged,
                                                               [this](bool v) { mergedWithoutRun = v; });
    }
    // Bills when the rules allow it; true when it did.
    bool bill(const std::optional<QString> &runId)
    {
        // Unlike the merge check, this one only asks. The mark below must follow, or the same run
        // would be billed again on the next call.
        if (!AiCursorUsageBillingHelper::shouldBillRunUsage(billed, [this] { return billedWithoutRun; }, runId))
            return false;
        AiCursorUsageBillingHelper::markRunUsageBilled(billed, runId, [this](bool v) { billedWithoutRun = v; });
        return true;
    }
    // The sets are not passed on, so ids seen in an earlier leg stay blocked.
    void resetLeg()
    {
        AiCursorUsageBillingHelper::resetLeg([this](bool v) { billedWithoutRun = v; },
                                             [this](bool v) { mergedWithoutRun = v; });
    }
    void resetTurn()
    {
        AiCursorUsageBillingHelper::resetTurn(billed, merged, [this](bool v) { billedWithoutRun = v; },
                                              [this](bool v) { mergedWithoutRun = v; });
    }
};

TEST(TurnUsageTest, ARunIsMergedAndBilledOncePerTurn)
{
    RunBookkeeping turn;
    EXPECT_TRUE(turn.merge(QString("run-1")));
    EXPECT_TRUE(turn.bill(QString("run-1")));
    // Ids are compared without surrounding spaces, so these are the run already recorded.
    EXPECT_FALSE(turn.merge(QString(" run-1 ")));
    EXPECT_FALSE(turn.bill(QString("run-1 ")));
    turn.resetLeg();
    EXPECT_FALSE(turn.merge(QString("run-1")));
    EXPECT_FALSE(turn.bill(QString("run-1")));
    turn.resetTurn();
    EXPECT_TRUE(turn.merge(QString("run-1")));
    EXPECT_TRUE(turn.bill(QString("run-1")));
}

TEST(TurnUsageTest, UsageWithoutRunIdCountsOncePerLeg)
{
    RunBookkeeping turn;
    EXPECT_TRUE(turn.merge(std::nullopt));
    // A blank id counts as no id and meets the flag raised by the call before; a null string does
    // the same for billing below.
    EXPECT_FALSE(turn.merge(QString("  ")));
    EXPECT_TRUE(turn.bill(std::nullopt));
    EXPECT_FALSE(turn.bill(QString()));
    turn.resetLeg();
    EXPECT_TRUE(turn.merge(std::nullopt));
    EXPECT_TRUE(turn.bill(std::nullopt));
}

TEST(TurnUsageTest, BillableTokens)
{
    EXPECT_EQ(AiCursorUsageBillingHelper::billableTokensForUsage(10, 10, 10, 10, {0, 0, 0, 0}), 0);
    // Output is 0, so the 500 reasoning tokens become output and cost 500 × 10 / 100 = 50.
    EXPECT_EQ(AiCursorUsageBillingHelper::billableTokensForUsage(
                  10, 10, 10, 10, (AiCursorUsage{0, 0, 0, 0, 500}).toVertexUsage()),
              500 / 10);
    // ceil per kind: 101 × 3 / 100 → 4, 50 × 7 / 100 → 4, 1 × 1 / 100 → 1, write without a rate → 0.
    EXPECT_EQ(AiCursorUsageBillingHelper::billableTokensForUsage(1, 0, 3, 7, {101, 50, 1, 9}), 9);
    EXPECT_EQ(UserTokenBillingHelper::billingTokensForVertexUsage(200, 0, 5, 5), 10);
    // A negative count adds nothing, and neither do 100 output tokens at a rate of 0.
    EXPECT_EQ(UserTokenBillingHelper::billingTokensForVertexUsage(-5, 100, 5, 0), 0);
}

TEST(TurnUsageTest, FloorAndBillableWork)
{
    AiTurnBillingProgress turn;
    turn.estimateBillableFloor = 500;
    turn.debitedTokens = 320;
    // Only the unpaid rest of the floor is due, 500 − 320 = 180. A debit beyond the floor gives 0,
    // never a refund.
    EXPECT_EQ(AiTurnProgressiveBillingHelper::estimateFloorDebitDelta(turn), 180);
    turn.debitedTokens = 600;
    EXPECT_EQ(AiTurnProgressiveBillingHelper::estimateFloorDebitDelta(turn), 0);
    turn.debitedTokens = 0;
    // Once the floor is marked as debited nothing more is due, even with 0 of 500 recorded as
    // paid.
    turn.floorDebited = true;
    EXPECT_EQ(AiTurnProgressiveBillingHelper::estimateFloorDebitDelta(turn), 0);
    EXPECT_EQ(AiTurnProgressiveBillingHelper::estimateFloorDebitDelta({}), 0);

    AiTurnBillingProgress quiet;
    // A blank reply is no sign of work, and 400 streamed tokens are too few to count alone,
    // whereas 500 are enough.
    quiet.streamedTokenCount = 400;
    quiet.replyText = "  \n";
    EXPECT_FALSE(AiTurnProgressiveBillingHelper::sessionShowsBillableWork(quiet));
    quiet.streamedTokenCount = 500;
    EXPECT_TRUE(AiTurnProgressiveBillingHelper::sessionShowsBillableWork(quiet));

    // Starts from a fresh turn and changes one field, which proves that each sign is enough by
    // itself.
    const auto with = [](auto change) {
        AiTurnBillingProgress turn;
        change(turn);
        return AiTurnProgressiveBillingHelper::sessionShowsBillableWork(turn);
    };
    EXPECT_TRUE(with([](AiTurnBillingProgress &t) { t.debitedTokens = 1; }));
    EXPECT_TRUE(with([](AiTurnBillingProgress &t) { t.sawToolCall = true; }));
    EXPECT_TRUE(with([](AiTurnBillingProgress &t) { t.mergedRunUsage = true; }));
    EXPECT_TRUE(with([](AiTurnBillingProgress &t) { t.legBuffer = "x"; }));
    EXPECT_TRUE(with([](AiTurnBillingProgress &t) { t.wroteFiles = true; }));
    EXPECT_TRUE(with([](AiTurnBillingProgress &t) { t.shellCommandCount = 1; }));
}

// Runs a debit against scripted results. The script and the call times are members because the
// returned operation reaches them through this.
class DebitRetryTest : public ::testing::Test {
protected:
    // Answers with the scripted results in turn and notes when each call came.
    AiTurnBillingSettlementHelper::DebitOperation script(QList<UserTokenBillingResult> results)
    {
        m_results = std::move(results);
        // Each call takes one result off the front, so the script needs at least as many results
        // as there are attempts; taking from an empty list is not allowed.
        return [this]() -> QCoro::Task<UserTokenBillingResult> {
            m_callTimes.append(m_clock.nowMs() - m_start);
            UserTokenBillingResult next = m_results.takeFirst();
            co_return next;
        };
    }

    FakeClock m_clock;
    // Must be declared after the clock, since members are initialised in declaration order and
    // this one reads it.
    qint64 m_start = m_clock.nowMs();
    QList<UserTokenBillingResult> m_results;
    QList<qint64> m_callTimes;
};

TEST_F(DebitRetryTest, FinalFailuresAreTriedOnce)
{
    for (const QString &message : {QStringLiteral("Insufficient tokens for this turn"), QStringLiteral("Please Sign in"),
                                  QStringLiteral("Billing is not configured on this installation.")}) {
        m_callTimes.clear();
        // Even one that never left: no retry mends these.
        UserTokenBillingResult final = UserTokenBillingResult::failure(message);
        // The flag asks for a retry, so the test shows that the message outranks it. A second
        // attempt would take the successful result and change the outcome.
        final.retryable = true;
        auto out = observe(AiTurnBillingSettlementHelper::debitWithRetry(
            script({final, UserTokenBillingResult::nothingToCharge()})));
        ASSERT_TRUE(out->done);
        EXPECT_EQ(out->value->message, message);
        EXPECT_EQ(m_callTimes, QList<qint64>({0}));
    }
}

TEST_F(DebitRetryTest, AFailureThatMayHaveReachedTheBackEndIsNeverSentAgain)
{
    // A time-out, a dropped reply or the back end's own error: it may have
    // charged already.
    const auto answered = UserTokenBillingResult::failure("Could not charge tokens. Please try again.");
    auto out = observe(AiTurnBillingSettlementHelper::debitWithRetry(
        script({answered, UserTokenBillingResult::nothingToCharge()})));
    // Goes well past both retry waits, so a second attempt would show up in the call times. The
    // message is the same as in the next test; only the retryable flag differs.
    m_clock.advance(1000);
    ASSERT_TRUE(out->done);
    EXPECT_EQ(*out->value, answered);
    EXPECT_EQ(m_callTimes, QList<qint64>({0}));
}

TEST_F(DebitRetryTest, FailuresBeforeSendingAreTriedThreeTimes)
{
    auto network = UserTokenBillingResult::failure("Could not charge tokens. Please try again.");
    network.retryable = true;
    auto out = observe(AiTurnBillingSettlementHelper::debitWithRetry(script({network, network, network})));
    EXPECT_FALSE(out->done);
    m_clock.advance(249);
    EXPECT_EQ(m_callTimes, QList<qint64>({0}));
    // The first wait ends at 250. The second, of 500, starts there, which puts the third call at
    // 750; that failure is final and returned without another wait.
    m_clock.advance(1);
    m_clock.advance(500);
    ASSERT_TRUE(out->done);
    EXPECT_EQ(m_callTimes, QList<qint64>({0, 250, 750}));
    EXPECT_EQ(*out->value, network);

    m_callTimes.clear();
    // The clock now stands at 750, so the start is moved for the call times to count from 0 again.
    m_start = m_clock.nowMs();
    auto recovered =
        observe(AiTurnBillingSettlementHelper::debitWithRetry(script({network, UserTokenBillingResult::nothingToCharge()})));
    m_clock.advance(250);
    ASSERT_TRUE(recovered->done);
    EXPECT_TRUE(recovered->value->ok);
    EXPECT_EQ(m_callTimes, QList<qint64>({0, 250}));
}

TEST_F(DebitRetryTest, AnExceptionPassesThroughAtOnce)
{
    int calls = 0;
    auto out = observe(AiTurnBillingSettlementHelper::debitWithRetry([&calls]() -> QCoro::Task<UserTokenBillingResult> {
        ++calls;
        throw std::runtime_error("socket closed");
        // Never reached, but its keyword makes the lambda a coroutine. Without it the exception
        // would leave the call itself instead of being kept in the task until awaited.
        co_return UserTokenBillingResult();
    }));
    ASSERT_TRUE(out->done);
    EXPECT_TRUE(out->error);
    m_clock.advance(1000);
    EXPECT_EQ(calls, 1);
}

} // namespace
