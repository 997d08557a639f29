/*
 * Keeps one sampler slot for the whole process, together with a fallback that looks at no video.
 * Installing replaces the slot's content; asking for the sampler gives that content, or a new
 * fallback while the slot is null, so the caller gets an object either way.
 */
#include "app/ai/composer/ai_chat_video_keyframe_helper.h"

namespace orvane {
namespace {

class KeyframesWithoutVideoTools : public AiChatVideoKeyframeHelper {
public:
    QCoro::Task<AiChatVideoKeyframeResult> extractForAttachments(QList<MessageAttachmentModel>, StepCallback,
                                                                 ByteLoader) override
    {
        // Frames and counts stay empty; the flag tells this apart from videos that were sampled
        // but gave no frame.
        AiChatVideoKeyframeResult result;
        result.frameToolsMissing = true;
        co_return result;
    }
};

std::shared_ptr<AiChatVideoKeyframeHelper> &installedKeyframeHelper()
{
    static std::shared_ptr<AiChatVideoKeyframeHelper> helper;
    return helper;
}

} // namespace

std::shared_ptr<AiChatVideoKeyframeHelper> AiChatVideoKeyframeHelper::withoutVideoTools()
{
    return std::make_shared<KeyframesWithoutVideoTools>();
}

std::shared_ptr<AiChatVideoKeyframeHelper> AiChatVideoKeyframeHelper::installed()
{
    const std::shared_ptr<AiChatVideoKeyframeHelper> &helper = installedKeyframeHelper();
    return helper ? helper : withoutVideoTools();
}

void AiChatVideoKeyframeHelper::install(std::shared_ptr<AiChatVideoKeyframeHelper> helper)
{
    // Passing null empties the slot again, which brings the fallback back and makes isInstalled
    // false.
    installedKeyframeHelper() = std::move(helper);
}

bool AiChatVideoKeyframeHelper::isInstalled()
{
    return bool(installedKeyframeHelper());
}

} // namespace orvane
