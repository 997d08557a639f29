/*
 * Runs the background version of history slimming through the test task runner and expects the
 * same text as the direct call, for a long and a short reply.
 */
#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_chat_history_slim_worker.h"

#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiChatHistorySlimWorkerTest, LongAndShortRepliesSlimTheSameThroughTheRunner)
{
    // 1300 characters exceed the 1200 kept for thinking, so both replies must shrink.
    const QString thinking = QStringLiteral("```orvane-thinking\n") + QString(1300, QLatin1Char('t'))
        + QStringLiteral("\n```\n");
    const QString longReply = thinking + QString(30000, QLatin1Char('x'));
    const QString shortReply = thinking + QStringLiteral("Done.");
    for (const QString &reply : {longReply, shortReply}) {
        const QString slimmed = orvane::test::runTask(slimForHistoryInBackground(reply));
        EXPECT_EQ(slimmed, AiChatHistorySlimHelper::slimForHistory(reply));
        EXPECT_LT(slimmed.size(), reply.size());
    }
}
