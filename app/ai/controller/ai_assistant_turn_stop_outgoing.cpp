/*
 * Unwinds an outgoing prompt after an abort. _restoreOutgoingDraftOnAbort clears the turn's
 * streaming marks, puts the text and attachments back into the composer, and hands over to
 * _finalizeAbortedOutgoingPipeline, which ends the launch and removes the session once it is idle.
 */
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"

#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/spawn.h"

namespace orvane {

void AiAssistantTurnStop::_finalizeAbortedOutgoingPipeline(const QString &chatId)
{
    // A chat not marked as aborted by the user keeps its session and busy flags, even when its
    // draft has just been restored.
    if (chatId.isEmpty() || !m_core._isUserAbortedTurn(chatId))
        return;
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    if (!session) {
        m_core._clearIdleTurnBusyFlags();
        m_controller.billing()._isOptimizingPrompt = false;
        // With no session to close, only the selected chat needs a redraw.
        if (m_chat.selectedChatId() == chatId)
            m_core._notifyUi();
        return;
    }
    m_core._runWithTurnSync(chatId, [this, &session, &chatId](const TurnScope &scope) {
        // The cancel may take a while; nothing here waits for it.
        if (session->record().streamSubscription)
            spawn(session->cancelStreamSubscription(), QStringLiteral("AiAssistantTurnStop.cancelStreamSubscription"));
        session->endAbortedLaunch();
        m_controller.billing()._isOptimizingPrompt = false;
        m_controller.streamDisplay()._clearStreamDisplayCache(scope);
        // Read after endAbortedLaunch, which may have ended the busy state; a session that is
        // still busy stays. The shared pointer outside the lambda keeps the object alive past its
        // removal.
        if (!session->record().isBusy())
            m_core._removeTurnSession(chatId);
    });
    m_core._clearIdleTurnBusyFlags();
    m_core._notifyUi();
}

void AiAssistantTurnStop::_restoreOutgoingDraftOnAbort(const QString &chatId,
                                                       const QList<ChatPendingAttachmentModel> &attachments,
                                                       const QString &text)
{
    m_core._runWithTurnSync(chatId, [this](const TurnScope &scope) {
        m_core._setIsStreaming(scope, false);
        m_core._setStreamingChatId(scope, std::nullopt);
        m_core._setActiveTurnChatId(scope, std::nullopt);
        m_controller.streamDisplay()._clearStreamDisplayCache(scope);
    });
    AiAssistantComposer &composer = m_controller.composer();
    composer._promptText.clear();
    composer._restoreComposerFromDraft(attachments, text);
    _finalizeAbortedOutgoingPipeline(chatId);
}

} // namespace orvane
