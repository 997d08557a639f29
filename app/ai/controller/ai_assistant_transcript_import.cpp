#include "app/ai/controller/ai_assistant_transcript.h"

namespace orvane {

QCoro::Task<std::optional<QString>> AiAssistantTranscript::deleteSingleChatMessage(QString)
{
    co_return std::nullopt;
}

} // namespace orvane
