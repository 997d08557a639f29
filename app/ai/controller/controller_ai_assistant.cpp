#include "app/ai/controller/controller_ai_assistant.h"

namespace orvane {

ControllerAiAssistant::ControllerAiAssistant() = default;

bool ControllerAiAssistant::anyTurnBusy() const
{
    // Turn sessions come with the turn runner; until a chat runs one, none is busy.
    return false;
}

bool ControllerAiAssistant::_hasQueuedPromptsAnywhere() const
{
    // Prompt queues come with the chat sessions; until then no chat queues prompts.
    return false;
}

bool ControllerAiAssistant::hasPendingChatTurnWork() const
{
    return anyTurnBusy() || _hasQueuedPromptsAnywhere();
}

void ControllerAiAssistant::keepCloudTurnOnLocalStreamDrop()
{
    _keepCloudTurnOnQuit = true;
    // Durable checkpoints are written per active turn session; with no turn
    // sessions yet there is nothing to checkpoint.
}

QCoro::Task<void> ControllerAiAssistant::publishPromptQueueHandoffForExit()
{
    if (!_hasQueuedPromptsAnywhere())
        co_return;
}

} // namespace orvane
