#include "app/ai/composer/ai_chat_video_keyframe_helper.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

// Without video tools a send still goes out: the result says the tools are
// missing, holds no frames, and nothing is read or reported.
TEST(AiChatVideoKeyframeHelperTest, WithoutVideoToolsTheResultIsFlaggedAndEmpty)
{
    MessageAttachmentModel video;
    video.fileName = QStringLiteral("clip.mp4");
    video.mimeType = QStringLiteral("video/mp4");
    int steps = 0;
    int loads = 0;
    const std::shared_ptr<AiChatVideoKeyframeHelper> helper = AiChatVideoKeyframeHelper::withoutVideoTools();
    const AiChatVideoKeyframeResult result = runTask(helper->extractForAttachments(
        {video}, [&steps](const AiChatVideoReadStep &) { ++steps; },
        [&loads](const MessageAttachmentModel &) -> QCoro::Task<std::optional<QByteArray>> {
            ++loads;
            co_return QByteArray("bytes");
        }));
    EXPECT_TRUE(result.frameToolsMissing);
    EXPECT_TRUE(result.frames.isEmpty());
    EXPECT_TRUE(result.frameCounts.isEmpty());
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(loads, 0);
}
