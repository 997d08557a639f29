#include "app/ai/model/ai_harness_checkpoint.h"
#include "app/ai/model/ai_turn_outcome.h"
#include "app/core/errors.h"

#include <gtest/gtest.h>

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
