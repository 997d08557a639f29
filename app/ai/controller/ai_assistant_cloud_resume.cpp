#include "app/ai/controller/ai_assistant_delivery.h"

namespace orvane {

// ---- Automatic resume ----------------------------------------------------------------------------

QCoro::Task<void> AiAssistantDelivery::_tryAutoResumeDurableCheckpoint(QString chatId)
{
    Q_UNUSED(chatId);
    co_return;
}

void AiAssistantDelivery::_reconcileStaleDurableCheckpoint(const QString &chatId) { Q_UNUSED(chatId); }

// ---- Continue ----------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AiAssistantDelivery::continueInterruptedCloudRun(QString userMessageId)
{
    Q_UNUSED(userMessageId);
    co_return std::nullopt;
}

// ---- The machine's runs and finished replies ---------------------------------------------------

QCoro::Task<AiMachineRunLookup> AiAssistantDelivery::_adoptMachineActiveRun(QString chatId)
{
    Q_UNUSED(chatId);
    co_return AiMachineRunLookup::unknown;
}

QCoro::Task<bool> AiAssistantDelivery::_adoptFinishedCloudAssistantReply(QString chatId, bool runAlreadyFinished)
{
    Q_UNUSED(chatId);
    Q_UNUSED(runAlreadyFinished);
    co_return false;
}

QCoro::Task<void> AiAssistantDelivery::_acceptCloudRunAlreadyDelivered(QString chatId, QString userMessageId)
{
    Q_UNUSED(chatId);
    Q_UNUSED(userMessageId);
    co_return;
}

QCoro::Task<void> AiAssistantDelivery::_keepUnfinishedAssistantWorkAndError(QString chatId,
                                                                           std::optional<QString> error,
                                                                           QString userMessageId)
{
    Q_UNUSED(chatId);
    Q_UNUSED(error);
    Q_UNUSED(userMessageId);
    co_return;
}

// ---- Dead runs, placeholders and eligibility ------------------------------------------------------

void AiAssistantDelivery::_markCloudRunConfirmedDead(const QString &chatId) { Q_UNUSED(chatId); }

void AiAssistantDelivery::_releaseCloudReattachPlaceholder(const QString &chatId) { Q_UNUSED(chatId); }

void AiAssistantDelivery::_setDurableResumeEligible(const QString &chatId, bool eligible)
{
    Q_UNUSED(chatId);
    Q_UNUSED(eligible);
}

bool AiAssistantDelivery::_isDurableResumeEligible(const QString &chatId) const
{
    Q_UNUSED(chatId);
    return false;
}

QCoro::Task<void> AiAssistantDelivery::_refreshDurableResumeEligibility(QString chatId)
{
    Q_UNUSED(chatId);
    co_return;
}

void AiAssistantDelivery::_dropQueuedCopyOfUserMessage(const QString &chatId, const QString &text)
{
    Q_UNUSED(chatId);
    Q_UNUSED(text);
}

} // namespace orvane
