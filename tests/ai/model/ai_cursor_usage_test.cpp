/*
 * Covers reading token counts from loosely spelled maps and turning them into the billed form,
 * where cache reads leave the input and reasoning may join the output.
 */
#include "app/ai/model/ai_cursor_usage.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiCursorUsageTest, FirstPresentSpellingWins)
{
    // input_tokens beats input, so 10 wins over 99. A null value counts as absent, which lets
    // reasoning_tokens supply the 5, and the double 40.0 is read as 40.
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

TEST(AiCursorUsageTest, BilledFormSubtractsCacheReadsAndAddsSeparateReasoning)
{
    struct Row {
        AiCursorUsage usage;
        AiVertexUsage billed;
    };
    // The first row gives 100 - 30 = 70 input tokens, with the 30 billed as cache reads. The order
    // is input, output, cache read, cache write.
    const Row rows[] = {
        {{100, 20, 30, 5, 0}, {70, 20, 30, 5}},
        // Cache reads above the input are not subtracted.
        {{10, 20, 30, 0, 0}, {10, 20, 30, 0}},
        {{100, 20, 100, 0, 0}, {0, 20, 100, 0}},
        // Reasoning counted apart from a smaller output is added to it ...
        {{0, 5, 0, 0, 40}, {0, 45, 0, 0}},
        // ... reasoning already inside a larger output is not.
        {{0, 50, 0, 0, 40}, {0, 50, 0, 0}},
        {{0, 0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.usage.toVertexUsage(), row.billed);
}
