#include "app/ai/model/ai_cursor_usage.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiCursorUsageTest, FirstPresentSpellingWins)
{
    const auto usage = AiCursorUsage::fromJson({{"input_tokens", 10},
                                                {"input", 99},
                                                {"output", 20},
                                                {"cacheRead", 30},
                                                {"cache_write_tokens", 40.0},
                                                {"reasoningTokens", QVariant::fromValue(nullptr)},
                                                {"reasoning_tokens", 5}});
    EXPECT_EQ(usage, (AiCursorUsage{10, 20, 30, 40, 5}));
    EXPECT_EQ(AiCursorUsage::fromJson({}), AiCursorUsage());
    EXPECT_EQ(AiCursorUsage::fromJson({{"inputTokens", QStringLiteral("many")}}).inputTokens, 0);
    EXPECT_EQ(AiCursorUsage::fromJson(usage.toMap()), usage);
}
