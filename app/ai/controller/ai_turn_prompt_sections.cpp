/*
 * Draws the chat-based parts of an agent prompt for one turn scope. Earlier turns come from the
 * tools core's context window, while the summary, history path and working memory come from the
 * chat session that the core resolves for the same scope. A text section with nothing to say is
 * nullopt, never a blank string, so callers need no trimming of their own. The object keeps
 * references and no cache, so each call reflects the chat as it is at that moment.
 */
#include "app/ai/controller/ai_turn_prompt_sections.h"

#include "app/ai/composer/ai_context_history_file_helper.h"
#include "app/ai/composer/ai_context_working_memory_helper.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/markup/conversation_history_sanitizer.h"
#include "app/core/errors.h"

namespace orvane {
namespace {

// The same relative path for every chat: the uid picks which history is read, and the prompt names
// only this place.
const QString kPromptSectionHistoryPath = QStringLiteral(".orvane/chat-history.md");

} // namespace

AiTurnPromptSections::AiTurnPromptSections(AiAssistantToolsCore &context, AiAssistantCore &core, AiAssistantChat &chat)
    : m_context(context), m_core(core), m_chat(chat)
{
}

QList<AiConversationTurn> AiTurnPromptSections::_conversationTurnsFromContextWindow(const TurnScope &scope,
                                                                                    std::optional<int> maxMessages)
{
    // The bound chat wins, so a turn running behind another chat on screen keeps its own history.
    // The selection steps in only for a missing or empty id.
    std::optional<QString> chatId = m_core._resolvedBoundChatId(scope);
    if (!chatId || chatId->isEmpty())
        chatId = m_chat._selectedChatId;
    const bool chatKnown = chatId && !chatId->isEmpty();
    QList<MessageModel> messages = m_context.contextWindow().messages;
    // With 10 messages and a limit of 4, mid(6) keeps the last four; a zero or negative limit
    // keeps none. The cut comes before the filters below, so fewer turns than the limit may
    // remain.
    if (maxMessages && *maxMessages < messages.size())
        messages = messages.mid(messages.size() - std::max(0, *maxMessages));
    // The running turn's own prompt goes to the agent as the request itself.
    const std::optional<QString> runningUserMessageId = m_core._turn(scope).record().pendingTurnUserMessageId;

    QList<AiConversationTurn> turns;
    for (const MessageModel &message : messages) {
        // A message without a chat id is kept, and with no known chat nothing is filtered by chat.
        if (chatKnown && !message.chatId.isEmpty() && message.chatId != *chatId)
            continue;
        if (runningUserMessageId && message.uid == *runningUserMessageId)
            continue;
        AiConversationTurn turn;
        if (message.role == MessageRole::assistant) {
            turn = {ConversationHistorySanitizer::forContext(message.content), QStringLiteral("Assistant")};
        } else if (message.role == MessageRole::user) {
            turn = {message.content, QStringLiteral("User")};
        } else {
            continue;
        }
        // Tested after sanitising, so a reply that is blank once cleaned is dropped too. The text
        // itself is stored untrimmed.
        if (!turn.content.trimmed().isEmpty())
            turns.append(turn);
    }
    return turns;
}

std::optional<QString> AiTurnPromptSections::_conversationSummaryForAgentPrompt(const TurnScope &scope) const
{
    const std::optional<ChatSessionModel> chat = m_core._agentContextChat(scope);
    if (!chat)
        return std::nullopt;
    const QString summary = chat->conversationSummary.trimmed();
    if (summary.isEmpty())
        return std::nullopt;
    return summary;
}

std::optional<QString> AiTurnPromptSections::_conversationHistoryPathForAgentPrompt(const TurnScope &scope) const
{
    const std::optional<ChatSessionModel> chat = m_core._agentContextChat(scope);
    // The path is offered only beside a summary, so both sections test the same trimmed text.
    if (!chat || chat->conversationSummary.trimmed().isEmpty())
        return std::nullopt;
    try {
        if (!AiContextHistoryFileHelper::instance().readHistoryForUpload(chat->uid))
            return std::nullopt;
    } catch (...) {
        // A file that cannot be read cannot be uploaded: the agent is not
        // pointed at a path that will not be there.
        AiAssistantCore::logFailure(QStringLiteral("_conversationHistoryPathForAgentPrompt"),
                                    errorText(std::current_exception()));
        return std::nullopt;
    }
    return kPromptSectionHistoryPath;
}

AiContextWorkingMemory AiTurnPromptSections::_workingMemoryForChat(const TurnScope &scope,
                                                                   const std::optional<ChatSessionModel> &chat) const
{
    // An explicitly given chat spares the lookup and need not be the scope's own.
    const std::optional<ChatSessionModel> target = chat ? chat : m_core._agentContextChat(scope);
    if (!target)
        return {};
    return AiContextWorkingMemory::fromMap(target->contextWorkingMemory);
}

std::optional<QString> AiTurnPromptSections::_workingMemoryForAgentPrompt(const TurnScope &scope) const
{
    const QString section = AiContextWorkingMemoryHelper::instance().formatPromptSection(_workingMemoryForChat(scope));
    if (section.trimmed().isEmpty())
        return std::nullopt;
    return section;
}

} // namespace orvane
