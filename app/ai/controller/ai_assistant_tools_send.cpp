#include "app/ai/controller/ai_assistant_tools_send.h"

#include "app/ai/controller/ai_assistant_core.h"

namespace orvane {

AiAssistantToolsSend::AiAssistantToolsSend(AiAssistantCore &core) : m_core(core) {}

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

} // namespace orvane
