#include "app/ai/controller/ai_assistant_tools_core.h"

namespace orvane {

// ---- The budget ------------------------------------------------------------------------------

qint64 AiAssistantToolsCore::_accountStoredContextBudget() const { return 0; }

QList<qint64> AiAssistantToolsCore::contextBudgetPresets() const { return {}; }

bool AiAssistantToolsCore::canConfigureContextBudget() const { return false; }

std::optional<QString> AiAssistantToolsCore::selectedContextBudgetTierId() const { return std::nullopt; }

qint64 AiAssistantToolsCore::_defaultContextBudgetForCurrentModel() const { return 0; }

// ---- Budget changes --------------------------------------------------------------------------

void AiAssistantToolsCore::setContextBudgetTier(const QString &tierId) { Q_UNUSED(tierId); }

QCoro::Task<void> AiAssistantToolsCore::setContextTokenBudget(qint64 tokens)
{
    Q_UNUSED(tokens);
    co_return;
}

QCoro::Task<void> AiAssistantToolsCore::_reconcileContextBudgetAfterModelChange() { co_return; }

QCoro::Task<void> AiAssistantToolsCore::_stampSelectedChatContextBudget(qint64 tokens)
{
    Q_UNUSED(tokens);
    co_return;
}

void AiAssistantToolsCore::_hydrateContextUsageFromChat(const ChatSessionModel &chat) { Q_UNUSED(chat); }

void AiAssistantToolsCore::_maybeMigrateContextBudgetTierFromChat(const ChatSessionModel &chat) { Q_UNUSED(chat); }

ChatSessionModel AiAssistantToolsCore::_preserveNewerLocalContextBudget(const ChatSessionModel &incoming) const
{
    return incoming;
}

// ---- Exclusions ------------------------------------------------------------------------------

QCoro::Task<void> AiAssistantToolsCore::syncContextExclusionsToWindow(std::optional<QString> chatId)
{
    Q_UNUSED(chatId);
    co_return;
}

QCoro::Task<void> AiAssistantToolsCore::toggleMessageInContext(QString messageId)
{
    Q_UNUSED(messageId);
    co_return;
}

QCoro::Task<void> AiAssistantToolsCore::clearContextExclusions() { co_return; }

bool AiAssistantToolsCore::isMessageExcludedFromContext(const QString &messageId) const
{
    Q_UNUSED(messageId);
    return false;
}

// ---- The send check and usage records -----------------------------------------------------------

QCoro::Task<bool> AiAssistantToolsCore::finalizeContextBudgetForCursorSend(QString chatId)
{
    Q_UNUSED(chatId);
    co_return true;
}

QCoro::Task<void> AiAssistantToolsCore::_persistContextUsageForChat(QString chatId)
{
    Q_UNUSED(chatId);
    co_return;
}

void AiAssistantToolsCore::_calibrateContextEstimateFromCursorUsage(const AiCursorUsage &usage) { Q_UNUSED(usage); }

} // namespace orvane
