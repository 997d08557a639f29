#include "app/ai/controller/controller_ai_assistant.h"

#include "app/platform/get_storage_helper.h"

namespace orvane {

ControllerAiAssistant::ControllerAiAssistant() = default;

bool ControllerAiAssistant::anyTurnBusy() const
{
    // Turn sessions come with the turn runner; until a chat runs one, none is busy.
    return false;
}

bool ControllerAiAssistant::_hasQueuedPromptsAnywhere() const
{
    // Prompt queues come with the chat sessions; until then no chat queues prompts.
    return false;
}

bool ControllerAiAssistant::hasPendingChatTurnWork() const
{
    return anyTurnBusy() || _hasQueuedPromptsAnywhere();
}

void ControllerAiAssistant::keepCloudTurnOnLocalStreamDrop()
{
    _keepCloudTurnOnQuit = true;
    // Durable checkpoints are written per active turn session; with no turn
    // sessions yet there is nothing to checkpoint.
}

void ControllerAiAssistant::noteRunnerQueueState(const QString &reason)
{
    if (reason.isEmpty())
        return;
    m_runnerQueueReason = reason;
    if (reason == QLatin1String("waiting_for_node")) {
        if (!m_runnerWaitTicker.isActive()) {
            m_runnerWaitStartedAtMs = Clock::instance().nowMs();
            m_runnerWaitTicker =
                Clock::instance().periodic(1000, this, [this](const TimerHandle &) { notifyListeners(); });
        }
    } else {
        m_runnerWaitTicker.cancel();
    }
    notifyListeners();
}

void ControllerAiAssistant::clearRunnerWait()
{
    m_runnerWaitTicker.cancel();
    m_runnerWaitStartedAtMs.reset();
    m_runnerQueueReason.clear();
}

QCoro::Task<void> ControllerAiAssistant::publishPromptQueueHandoffForExit()
{
    if (!_hasQueuedPromptsAnywhere())
        co_return;
}

void ControllerAiAssistant::armOpenDefaultChatOnFirstEntry(const QString &projectId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        return;
    m_firstEntryDefaultChat.insert(id);
    // setByKey logs its own write failures.
    GetStorageHelper::instance().setByKey(storageFirstEntryDefaultChatPrefix + id, true);
}

} // namespace orvane
