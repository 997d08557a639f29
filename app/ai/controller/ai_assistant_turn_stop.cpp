#include "app/ai/controller/ai_assistant_turn_stop.h"

#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/spawn.h"

namespace orvane {

AiAssistantTurnStop::AiAssistantTurnStop(ControllerAiAssistant &controller, AiAssistantCore &core)
    : m_controller(controller), m_core(core)
{
}

void AiAssistantTurnStop::keepCloudTurnOnLocalStreamDrop()
{
    _keepCloudTurnOnQuit = true;
}

void AiAssistantTurnStop::_abortActiveTurn(const QString &chatId, bool billWork, const AiAbortOptions &options)
{
    Q_UNUSED(billWork);
    if (quitKeepsCloudTurn() || chatId.isEmpty())
        return;
    m_core._runWithTurnSync(chatId, [&](const TurnScope &scope) {
        AiActiveTurnSession &turn = m_core._turn(scope);
        const std::optional<QString> userMessageId = turn.pendingTurnUserMessageId;

        m_core._setIsStreaming(scope, false);
        m_core._setActiveTurnChatId(scope, std::nullopt);
        m_core._setStreamingChatId(scope, std::nullopt);
        m_controller.billing()._isOptimizingPrompt = false;
        // The session's own reset: an abort also runs where no runner was
        // ever made (a project torn down before any turn).
        turn.resetToolState();
        turn.streamAppliedFilePaths.clear();
        turn.streamBaselineFiles = QMap<QString, QString>();
        turn.streamStartedAt.reset();
        m_controller.streamDisplay()._clearStreamDisplayCache(scope);

        // A failure the user did not cause stays on the message.
        if (!options.asUserInterrupt && userMessageId && !userMessageId->isEmpty()) {
            QString error = options.failureMessage.value_or(QString()).trimmed();
            if (error.isEmpty())
                error = turn.composerError.value_or(QString()).trimmed();
            if (error.isEmpty())
                error = QStringLiteral("Stopped.");
            QCoro::Task<void> failed = m_controller.delivery()._markPendingUserTurnFailed(scope, error, userMessageId);
            spawn(std::move(failed), QStringLiteral("_abortActiveTurn"));
        }

        m_controller.delivery()._completeAgentTurn(chatId);
    });
    m_core._notifyUi();
}

} // namespace orvane
