#include "app/ai/controller/ai_assistant_composer.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"

#include <utility>

namespace orvane {

AiAssistantComposer::AiAssistantComposer(AiAssistantCore &core, AiAssistantChat &chat, AiAssistantToolsCore &toolsCore)
    : m_core(core), m_chat(chat), m_toolsCore(toolsCore)
{
}

std::optional<QString> AiAssistantComposer::editingUserMessageId() const
{
    return isEditingUserMessageInSelectedChat() ? _editingUserMessageId : std::nullopt;
}

bool AiAssistantComposer::isEditingUserMessageInSelectedChat() const
{
    const QString selected = m_chat.selectedChatId().value_or(QString());
    return !selected.isEmpty() && _isEditingUserMessageForChat(selected);
}

bool AiAssistantComposer::_isEditingUserMessageForChat(const QString &chatId) const
{
    return _editingUserMessageChatId == chatId && _editingUserMessageId.has_value();
}

bool AiAssistantComposer::isEditingComposerPromptInSelectedChat() const
{
    const AiAssistantChat &chat = m_chat;
    const QString selected = chat.selectedChatId().value_or(QString());
    if (selected.isEmpty())
        return false;
    return m_promptQueue->_isEditingQueuedPromptForChat(selected) || _isEditingUserMessageForChat(selected);
}

void AiAssistantComposer::_cancelUserMessageEdit(bool notify)
{
    if (!_editingUserMessageId && !_editingUserMessageChatId)
        return;
    const std::optional<QString> chatId = std::exchange(_editingUserMessageChatId, std::nullopt);
    _editingUserMessageId.reset();
    // The composer of that chat goes back to empty.
    if (chatId)
        _applyReturnedComposerDraft(*chatId, std::nullopt);
    if (notify)
        m_core._notifyUi();
}

QList<ChatPendingAttachmentModel> AiAssistantComposer::pendingAttachments() const
{
    if (!_pendingAttachmentsView)
        _pendingAttachmentsView = _pendingAttachments;
    return *_pendingAttachmentsView;
}

QString AiAssistantComposer::composeOutgoingUserMessage(const QString &text, bool includeChips) const
{
    const QString trimmed = text.trimmed();
    QStringList parts;
    if (!trimmed.isEmpty())
        parts << trimmed;
    if (includeChips) {
        for (const AiComposerContextChip &chip : _composerContextChips) {
            const QString token = chip.contextToken().trimmed();
            if (!token.isEmpty() && !trimmed.contains(token))
                parts << token;
        }
    }
    return parts.join(QLatin1Char(' ')).trimmed();
}

void AiAssistantComposer::_invalidatePendingAttachmentsView() { _pendingAttachmentsView.reset(); }

} // namespace orvane
