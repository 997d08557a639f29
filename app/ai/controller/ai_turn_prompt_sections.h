#pragma once

#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/model/ai_context_working_memory.h"
#include "app/remote/chat_session_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

class AiAssistantChat;
class AiAssistantCore;
class AiAssistantToolsCore;

// One earlier turn of the chat as the agent's task message quotes it.
struct AiConversationTurn {
    QString content;
    // "User" or "Assistant".
    QString role;
    friend bool operator==(const AiConversationTurn &, const AiConversationTurn &) = default;
};

// The sections of the agent's task message drawn from the chat: the earlier
// turns the context window keeps, the running summary, the history file it
// can read, the working memory. Each is none when the chat has nothing to
// say there.
class AiTurnPromptSections {
public:
    // The context window is the tools core's.
    AiTurnPromptSections(AiAssistantToolsCore &context, AiAssistantCore &core, AiAssistantChat &chat);
    AiTurnPromptSections(const AiTurnPromptSections &) = delete;
    AiTurnPromptSections &operator=(const AiTurnPromptSections &) = delete;

    // The turns of the bound, else the selected, chat, oldest first,
    // without the running turn's own prompt; only the last `maxMessages`
    // messages when given.
    QList<AiConversationTurn> _conversationTurnsFromContextWindow(const TurnScope &scope,
                                                                  std::optional<int> maxMessages = std::nullopt);
    std::optional<QString> _conversationSummaryForAgentPrompt(const TurnScope &scope) const;
    std::optional<QString> _conversationHistoryPathForAgentPrompt(const TurnScope &scope) const;
    // Of the chat given, else the agent-context chat.
    AiContextWorkingMemory _workingMemoryForChat(const TurnScope &scope,
                                                 const std::optional<ChatSessionModel> &chat = std::nullopt) const;
    std::optional<QString> _workingMemoryForAgentPrompt(const TurnScope &scope) const;

private:
    AiAssistantToolsCore &m_context;
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
};

} // namespace orvane
