#include "app/ai/controller/ai_assistant_tools_send.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/controller_ai_assistant.h"

namespace orvane {

QCoro::Task<std::optional<QString>> AiAssistantToolsSend::sendPrompt(QString, bool) { co_return std::nullopt; }

QCoro::Task<std::optional<QString>> AiAssistantToolsSend::_commitUserMessageEditAndSend(QString)
{
    co_return std::nullopt;
}

QCoro::Task<AiAttachmentUploadResult> AiAssistantToolsSend::_uploadPendingAttachments(
    QString, QString, QList<ChatPendingAttachmentModel>, QString)
{
    co_return AiAttachmentUploadResult{};
}

QString AiAssistantToolsSend::_finalizeOutgoingUserMessage(const QList<MessageAttachmentModel> &,
                                                           const QString &composed) const
{
    return composed.trimmed();
}

QString AiAssistantToolsSend::_defaultContentForAttachments(const QList<MessageAttachmentModel> &) { return {}; }

void AiAssistantToolsSend::_noteOutgoingNotOnServer(const QList<ChatPendingAttachmentModel> &, const QString &,
                                                    const QString &, const QString &, bool, const QString &)
{
}

void AiAssistantToolsSend::_clearOutgoingNotOnServer() {}

QList<ChatPendingAttachmentModel> AiAssistantToolsSend::pendingAttachments() const { return _pendingAttachments; }

void AiAssistantToolsSend::_invalidatePendingAttachmentsView() { _pendingAttachmentsView.reset(); }

std::optional<QString> AiAssistantToolsSend::editingUserMessageId() const { return std::nullopt; }
bool AiAssistantToolsSend::isEditingUserMessageInSelectedChat() const { return false; }
bool AiAssistantToolsSend::_isEditingUserMessageForChat(const QString &) const { return false; }
bool AiAssistantToolsSend::isEditingComposerPromptInSelectedChat() const { return false; }
void AiAssistantToolsSend::_cancelUserMessageEdit(bool) {}

QString AiAssistantToolsSend::composeOutgoingUserMessage(const QString &text, bool) const { return text.trimmed(); }

bool AiAssistantToolsSend::_samePromptAlreadyWaiting(const QString &, const QString &) const { return false; }

} // namespace orvane
