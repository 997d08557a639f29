#include "app/ai/controller/ai_assistant_transcript.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_chat_selection.h"

namespace orvane {

AiAssistantTranscript::AiAssistantTranscript(const AiAssistantCore &core, const AiChatSelection &chats)
    : m_core(core), m_chats(chats)
{
}

std::optional<MessageModel> AiAssistantTranscript::_messageById(const QString &messageId) const
{
    for (const MessageModel &message : _messages) {
        if (message.uid == messageId)
            return message;
    }
    return std::nullopt;
}

std::optional<QString> AiAssistantTranscript::latestAssistantMessageId() const
{
    for (qsizetype i = _messages.size() - 1; i >= 0; --i) {
        if (_messages.at(i).role == MessageRole::assistant)
            return _messages.at(i).uid;
    }
    return std::nullopt;
}

std::optional<QString> AiAssistantTranscript::_activeTurnUserMessageText(const TurnScope &scope) const
{
    const std::optional<QString> &pending = m_core._turn(scope).pendingTurnUserMessageId;
    if (!pending)
        return std::nullopt;
    const std::optional<MessageModel> message = _messageById(*pending);
    if (!message)
        return std::nullopt;
    return message->content.trimmed();
}

QList<MessageModel> AiAssistantTranscript::_agentContextMessages(const TurnScope &scope) const
{
    const std::shared_ptr<AiActiveTurnSession> bound = m_core._boundTurn(scope);
    if (bound && bound->agentContextMessages)
        return *bound->agentContextMessages;
    return _messages;
}

bool AiAssistantTranscript::isSelectedChatRestorePending() const
{
    const std::optional<QString> selected = m_chats.selectedChatId();
    if (!selected || selected->isEmpty())
        return false;
    return !m_chats.isDraftChat(*selected) && !m_chats.isPendingDeleteChat(*selected) && _messages.isEmpty()
           && !_firstLoadDoneChatIds.contains(*selected);
}

QCoro::Task<void> AiAssistantTranscript::_persistMessageModelToFirestore(MessageModel) { co_return; }
void AiAssistantTranscript::_storeMessageSnapshotForChat(const QString &, bool) {}
void AiAssistantTranscript::_storeMessageSnapshotForSelectedChat() {}
void AiAssistantTranscript::_persistLocalTranscript(const QString &, bool, const QList<MessageModel> &) {}

} // namespace orvane
