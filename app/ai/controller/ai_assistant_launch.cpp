#include "app/ai/controller/ai_assistant_tools_send.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/controller_ai_assistant.h"

namespace orvane {

void AiAssistantToolsSend::_bindLiveComposerConfigForTurn(const TurnScope &) {}

QCoro::Task<bool> AiAssistantToolsSend::_failOutgoingTurnIfComposerBlocked(TurnScope, QString) { co_return false; }

QCoro::Task<void> AiAssistantToolsSend::_launchAgentTurn(QString chatId, AiContextPlan plan, QString projectId,
                                                         QString text, QList<MessageAttachmentModel> attachments)
{
    co_await _runSingleAgentStream(chatId, plan, projectId, text, attachments);
}

QCoro::Task<void> AiAssistantToolsSend::_runSingleAgentStream(QString, AiContextPlan, QString, QString,
                                                              QList<MessageAttachmentModel>)
{
    co_return;
}

QCoro::Task<std::optional<QByteArray>> AiAssistantToolsSend::_readAttachmentBytesForCursor(MessageAttachmentModel)
{
    co_return std::nullopt;
}

void AiAssistantToolsSend::_publishChatVideoReadStep(const TurnScope &, const AiChatVideoReadStep &) {}

void AiAssistantToolsSend::noteRunnerQueueState(const QString &reason)
{
    if (reason.isEmpty())
        return;
    _runnerQueueState = reason;
    if (reason == QLatin1String("waiting_for_node")) {
        if (!_runnerWaitTicker.isActive()) {
            _runnerWaitStartedAt = Clock::instance().nowMs();
            _runnerWaitTicker =
                Clock::instance().periodic(1000, m_core.timerContext(), [this](const TimerHandle &) { m_core._notifyUiImmediate(); });
        }
    } else {
        _runnerWaitTicker.cancel();
    }
    m_core._notifyUiImmediate();
}

void AiAssistantToolsSend::clearRunnerWait()
{
    _runnerWaitTicker.cancel();
    _runnerWaitStartedAt.reset();
    _runnerQueueState.clear();
}

void AiAssistantToolsSend::_patchRunnerWaitLine() {}

} // namespace orvane
