#include "app/ai/controller/ai_assistant_tools_core.h"

namespace orvane {

// ---- Compaction before a send ------------------------------------------------------------

QCoro::Task<void> AiAssistantToolsCore::prepareContextCompactionForSend(QString chatId)
{
    Q_UNUSED(chatId);
    co_return;
}

// ---- The conversation summary ------------------------------------------------------------

QCoro::Task<void> AiAssistantToolsCore::_ensureConversationSummary(QString chatId)
{
    Q_UNUSED(chatId);
    co_return;
}

QCoro::Task<void> AiAssistantToolsCore::_ensureConversationSummaryForChat(ChatSessionModel chat)
{
    Q_UNUSED(chat);
    co_return;
}

QList<MessageModel> AiAssistantToolsCore::_messagesToFoldForSummary(const QList<MessageModel> &outsideWindow,
                                                                   const QString &throughMessageId)
{
    Q_UNUSED(outsideWindow);
    Q_UNUSED(throughMessageId);
    return {};
}

QCoro::Task<void> AiAssistantToolsCore::_persistConversationSummary(ChatSessionModel chat, QList<MessageModel> folded,
                                                                    QString summary, QString throughMessageId)
{
    Q_UNUSED(chat);
    Q_UNUSED(folded);
    Q_UNUSED(summary);
    Q_UNUSED(throughMessageId);
    co_return;
}

QCoro::Task<void> AiAssistantToolsCore::_clearConversationSummaryIfPresent(QString chatId)
{
    Q_UNUSED(chatId);
    co_return;
}

// ---- Compaction ahead of the limit ----------------------------------------------------------

void AiAssistantToolsCore::_maybeScheduleProactiveContextCompaction() {}

QCoro::Task<void> AiAssistantToolsCore::_runProactiveContextCompaction(QString chatId)
{
    Q_UNUSED(chatId);
    co_return;
}

} // namespace orvane
