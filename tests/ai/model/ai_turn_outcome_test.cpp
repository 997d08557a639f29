#include "app/ai/model/ai_harness_checkpoint.h"
#include "app/ai/model/ai_turn_outcome.h"
#include "app/core/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace orvane;

TEST(AiTurnOutcomeTest, ReadsObjectsOnlyAndNeverFailsOnMembers)
{
    EXPECT_EQ(AiTurnOutcome::fromMap(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(AiTurnOutcome::fromMap(QVariantList{}), std::nullopt);

    const auto odd = AiTurnOutcome::fromMap(QVariantMap{{"runId", 5},
                                                        {"filesChanged", QStringLiteral("true")},
                                                        {"toolsUsed", 3.9},
                                                        {"skillUsed", true},
                                                        {"verifySucceeded", QStringLiteral("yes")}});
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->runId, QString());
    EXPECT_FALSE(odd->filesChanged);
    EXPECT_EQ(odd->toolsUsed, 3);
    EXPECT_TRUE(odd->skillUsed);
    EXPECT_EQ(odd->verifySucceeded, std::nullopt);
    EXPECT_FALSE(odd->toMap().contains("verifySucceeded"));

    AiTurnOutcome full;
    full.runId = QStringLiteral("r");
    full.toolsUsed = 2;
    full.verifyUsed = true;
    full.verifySucceeded = false;
    EXPECT_EQ(AiTurnOutcome::fromMap(full.toMap()), full);
}

TEST(AiHarnessCheckpointTest, ReadsTheStoredCheckpoint)
{
    EXPECT_EQ(AiHarnessCheckpoint::fromMap({}), AiHarnessCheckpoint());
    const auto c = AiHarnessCheckpoint::fromMap(
        {{"goal", "ship"}, {"openTodos", QVariantList{"a", "b"}}, {"updatedAtMs", 1500.5}});
    EXPECT_EQ(c.goal, QStringLiteral("ship"));
    EXPECT_EQ(c.openTodos, (QStringList{"a", "b"}));
    EXPECT_EQ(c.updatedAtMs, 1501);
    EXPECT_EQ(AiHarnessCheckpoint::fromMap({{"goal", "g"}}).updatedAtMs, 0);
    EXPECT_THROW(AiHarnessCheckpoint::fromMap({{"updatedAtMs", QStringLiteral("soon")}}), OrvaneError);
}

TEST(AiTurnOutcomeTest, ToolCountsBeyondTheIntegerRangeReadAsNone)
{
    struct Case {
        const char *name;
        QVariant toolsUsed;
        qint64 expected;
    };
    const std::vector<Case> cases{
        {"whole", 7, 7},
        {"real", 7.9, 7},
        {"negative real", -2.5, -2},
        {"huge", 1e300, 0},
        {"huge negative", -1e300, 0},
        {"2^63", 9223372036854775808.0, 0},
        {"infinity", std::numeric_limits<double>::infinity(), 0},
        {"NaN", std::nan(""), 0},
        {"unsigned beyond range", QVariant(std::numeric_limits<qulonglong>::max()), 0},
        {"text", QStringLiteral("5"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = AiTurnOutcome::fromMap(
            QVariantMap{{QStringLiteral("runId"), QStringLiteral("r")}, {QStringLiteral("toolsUsed"), c.toolsUsed}});
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->toolsUsed, c.expected);
        EXPECT_EQ(outcome->runId, QStringLiteral("r"));
    }
}

TEST(AiHarnessCheckpointTest, UpdateTimesBeyondTheIntegerRangeFailTheRead)
{
    for (const double ms : {1e300, -1e300, 9223372036854775808.0, std::numeric_limits<double>::infinity(),
                            std::nan("")}) {
        SCOPED_TRACE(ms);
        EXPECT_THROW(AiHarnessCheckpoint::fromMap({{"updatedAtMs", ms}}), OrvaneError);
    }
    EXPECT_EQ(AiHarnessCheckpoint::fromMap({{"updatedAtMs", -1500.5}}).updatedAtMs, -1501);
    EXPECT_EQ(AiHarnessCheckpoint::fromMap({{"updatedAtMs", 9e18}}).updatedAtMs, 9000000000000000000LL);
}
