#include "app/ai/composer/ai_chat_video_keyframe_helper.h"

namespace orvane {
namespace {

class KeyframesWithoutVideoTools : public AiChatVideoKeyframeHelper {
public:
    QCoro::Task<AiChatVideoKeyframeResult> extractForAttachments(QList<MessageAttachmentModel>, StepCallback,
                                                                 ByteLoader) override
    {
        AiChatVideoKeyframeResult result;
        result.frameToolsMissing = true;
        co_return result;
    }
};

} // namespace

std::shared_ptr<AiChatVideoKeyframeHelper> AiChatVideoKeyframeHelper::withoutVideoTools()
{
    return std::make_shared<KeyframesWithoutVideoTools>();
}

} // namespace orvane
