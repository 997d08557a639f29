#include "app/ai/controller/ai_assistant_chat.h"

namespace orvane {

// ---- Publishing to the project machine ------------------------------------------------------

QCoro::Task<void> AiAssistantChat::publishPromptQueueHandoffForExit()
{
    if (!_hasQueuedPromptsAnywhere())
        co_return;
}

QCoro::Task<void> AiAssistantChat::_publishPromptQueueHandoff(bool exitHandoff)
{
    Q_UNUSED(exitHandoff);
    co_return;
}

QCoro::Task<bool> AiAssistantChat::_promptQueueMachineIsAwake(QString projectId)
{
    Q_UNUSED(projectId);
    co_return false;
}

QCoro::Task<void> AiAssistantChat::_dropPromptsTheMachineAlreadyStarted(QString projectId)
{
    Q_UNUSED(projectId);
    co_return;
}

// ---- Runs the machine starts -------------------------------------------------------------------

QCoro::Task<void> AiAssistantChat::_processNextQueuedPrompt(std::optional<QString> preferredChatId)
{
    Q_UNUSED(preferredChatId);
    co_return;
}

QCoro::Task<void> AiAssistantChat::_continuePromptQueueAfterFinishedTurn(QString chatId)
{
    Q_UNUSED(chatId);
    co_return;
}

QCoro::Task<void> AiAssistantChat::_followServerOwnedTurn(QString chatId)
{
    Q_UNUSED(chatId);
    co_return;
}

QCoro::Task<void> AiAssistantChat::_resumeQueuedPromptsAfterEdit(QString chatId)
{
    Q_UNUSED(chatId);
    co_return;
}

} // namespace orvane
