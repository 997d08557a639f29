#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_send.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

namespace orvane {
namespace {

const QString &prepWorkspaceDroppedMessage()
{
    static const QString text = QStringLiteral("The workspace dropped. Tap Retry when it is back.");
    return text;
}

} // namespace

void AiAssistantCursorStream::_armStartAttachTimeout(const TurnScope &scope)
{
    AiActiveTurnSession &turn = core()._turn(scope);
    const QString chatId = scope.isBound() ? scope.chatId : turn.chatId;
    if (chatId.isEmpty())
        return;
    turn.startAttachTimer.cancel();
    // The timer carries the chat, not the session: a later turn of the chat
    // re-arms it, and a finished one has cancelled it.
    turn.startAttachTimer = Clock::instance().singleShot(
        AiCursorTurnFailureHelper::startAttachTimeoutMs(), core().timerContext(), [this, chatId] {
            const std::shared_ptr<AiActiveTurnSession> session = core()._turnOrNull(chatId);
            if (!session || !session->isBusy() || !session->runId.value_or(QString()).trimmed().isEmpty())
                return;
            session->startAttachTimer = TimerHandle();
            AiAbortOptions options;
            options.failureMessage = QStringLiteral("The AI assistant did not start. Try again.");
            options.asUserInterrupt = false;
            m_controller.turnStop()._abortActiveTurn(chatId, true, options);
            spawn(cancelActiveCursorRun(chatId), QStringLiteral("cancelActiveCursorRun"));
        });
}

void AiAssistantCursorStream::_stopTurnBecauseWorkspaceDropped(const QString &chatId,
                                                               const std::optional<QString> &userMessageId)
{
    const QString chat = chatId.trimmed();
    if (chat.isEmpty())
        return;
    std::optional<QString> messageId;
    core()._runWithTurnSync(chat, [&](const TurnScope &scope) {
        _setCursorComposerError(scope, QStringLiteral("workspace_gateway_unreachable"));
        AiActiveTurnSession &turn = core()._turn(scope);
        messageId = userMessageId;
        if (!messageId || messageId->isEmpty())
            messageId = turn.pendingTurnUserMessageId;
        core()._setIsStreaming(scope, false);
        core()._setStreamingChatId(scope, std::nullopt);
        core()._setActiveTurnChatId(scope, std::nullopt);
        turn.cachedStreamingStatusLabel.reset();
        turn.streamDisplayCache.reset();
        m_controller.streamDisplay()._clearStreamDisplayCache(scope);
        if (messageId && !messageId->isEmpty()) {
            QCoro::Task<void> failed =
                m_controller.delivery()._markPendingUserTurnFailed(scope, prepWorkspaceDroppedMessage(), messageId);
            spawn(std::move(failed), QStringLiteral("_markPendingUserTurnFailed"));
        }
        _notifyStreamSurface(scope);
    });
    core()._notifyUi();
}

} // namespace orvane
