/*
 * Supplies the conversation, summary, history-path and working-memory parts of the agent prompt as
 * empty values: lists and memory come back default-built, texts as nullopt, whatever scope, limit
 * or chat is passed.
 */
#include "app/ai/controller/ai_assistant_tools_core.h"

namespace orvane {

QList<AiConversationTurn> AiAssistantToolsCore::_conversationTurnsFromContextWindow(const TurnScope &scope,
                                                                                    std::optional<int> maxMessages)
{
    Q_UNUSED(scope);
    Q_UNUSED(maxMessages);
    return {};
}

// Absence is told by nullopt here, not by an empty string, so a caller has to test the optional
// before reading it.
std::optional<QString> AiAssistantToolsCore::_conversationSummaryForAgentPrompt(const TurnScope &scope) const
{
    Q_UNUSED(scope);
    return std::nullopt;
}

std::optional<QString> AiAssistantToolsCore::_conversationHistoryPathForAgentPrompt(const TurnScope &scope) const
{
    Q_UNUSED(scope);
    return std::nullopt;
}

AiContextWorkingMemory AiAssistantToolsCore::_workingMemoryForChat(const TurnScope &scope,
                                                                   const std::optional<ChatSessionModel> &chat) const
{
    Q_UNUSED(scope);
    Q_UNUSED(chat);
    return {};
}

std::optional<QString> AiAssistantToolsCore::_workingMemoryForAgentPrompt(const TurnScope &scope) const
{
    Q_UNUSED(scope);
    return std::nullopt;
}

} // namespace orvane
