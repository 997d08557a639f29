#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/sessions/cloud_assistant_message_id.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/platform/backend/backend_app.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

#include <QUuid>

namespace orvane {

bool AiAssistantCursorStream::_sealInFlightStreamForUserInterrupt(const QString &chatId,
                                                                  const std::optional<ParsedAiChatDisplay> &display,
                                                                  const QString &projectId, const QString &streamText)
{
    const QString project = projectId.trimmed();
    if (chatId.isEmpty() || project.isEmpty() || streamText.trimmed().isEmpty())
        return false;
    if (AiDeliveryErrorHelper::isDeliveryErrorText(streamText.trimmed()) || core()._isAssistantReplySealed(chatId))
        return false;

    const std::shared_ptr<AiActiveTurnSession> session = core()._turnOrNull(chatId);
    MessageModel reply;
    if (session)
        reply.uid = session->inFlightAssistantMessageId.value_or(QString());
    if (reply.uid.isEmpty())
        reply.uid = CloudAssistantMessageId::forRun(QUuid::createUuid().toString(QUuid::WithoutBraces));
    reply.projectId = project;
    reply.chatId = chatId;
    reply.role = MessageRole::assistant;
    reply.content = AiChatHistorySlimHelper::slimForHistory(streamText);
    reply.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000);
    if (session) {
        reply.durationMs = core()._sealedTurnDurationMs(TurnScope{chatId, session});
        reply.parentMessageId = session->pendingTurnUserMessageId;
    }

    // From here on the run's own finish finds the reply sealed and writes
    // nothing of its own.
    core()._markAssistantReplySealed(chatId);
    const QList<MessageModel> transcript = _upsertAssistantMessage(reply, _transcriptOfChat(chatId));
    _storeTranscriptOfChat(chatId, transcript);
    // A copy already stored under the id may be longer than what streamed:
    // that one is the reply, here and in the document.
    for (const MessageModel &message : transcript) {
        if (message.uid == reply.uid) {
            reply = message;
            break;
        }
    }
    // What the user watched stream stays on screen without a new parse.
    if (display)
        AiMessageDisplayCache::instance().seed(*display, reply.uid, reply.content);
    _rebindLiveAnswersOnSeal(chatId, reply.uid);
    spawn(AiChatLocalTranscriptStore::instance().saveNow(chatId, transcript, project),
          QStringLiteral("_sealInFlightStreamForUserInterrupt"));

    m_controller.transcript()._transcriptRevision += 1;
    m_controller.turnStop()._visibleChatNeedsResync = true;
    m_controller.delivery()._feedbackSuppressedMessageIds.insert(reply.uid);

    // A hosted back end stores the reply from the cloud run itself; the
    // embedded one has nobody else to do it.
    if (!BackendApp::isHosted())
        spawn(_persistSealedReply(reply), QStringLiteral("_sealInFlightStreamForUserInterrupt"));
    core()._notifyUi();
    return true;
}

void AiAssistantCursorStream::_pinLiveStreamIntoTranscript()
{
    AiAssistantCore &c = core();
    QString chatId = m_controller.chat().selectedChatId().value_or(QString());
    std::shared_ptr<AiActiveTurnSession> session = c._turnOrNull(chatId);
    if (!session || !session->isBusy()) {
        chatId = c._streamingChatId(TurnScope::unbound()).value_or(QString());
        session = c._turnOrNull(chatId);
    }
    if (!session || !session->isBusy())
        return;
    const TurnScope scope{chatId, session};
    _materializeStreamingLegText(scope);
    const QString text = session->currentStreamText;
    QString project = session->projectId.value_or(QString()).trimmed();
    if (project.isEmpty())
        project = m_controller.chat()._projectId.value_or(QString()).trimmed();
    if (text.trimmed().isEmpty() || project.isEmpty())
        return;

    // One id for the turn's reply, so that a later pin and the seal replace
    // this message instead of adding another.
    if (!session->inFlightAssistantMessageId || session->inFlightAssistantMessageId->isEmpty())
        session->inFlightAssistantMessageId =
            CloudAssistantMessageId::forRun(QUuid::createUuid().toString(QUuid::WithoutBraces));
    MessageModel reply;
    reply.uid = *session->inFlightAssistantMessageId;
    reply.projectId = project;
    reply.chatId = chatId;
    reply.role = MessageRole::assistant;
    reply.content = AiChatHistorySlimHelper::slimForHistory(text);
    reply.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000);
    reply.parentMessageId = session->pendingTurnUserMessageId;

    const QList<MessageModel> transcript = _upsertAssistantMessage(reply, _transcriptOfChat(chatId));
    _storeTranscriptOfChat(chatId, transcript);
    spawn(AiChatLocalTranscriptStore::instance().saveNow(chatId, transcript, project),
          QStringLiteral("_pinLiveStreamIntoTranscript"));
    m_controller.transcript()._transcriptRevision += 1;
    c._notifyUi();
}

QCoro::Task<void> AiAssistantCursorStream::_persistSealedReply(MessageModel reply)
{
    try {
        QCoro::Task<void> save = m_controller.transcript()._persistMessageModelToFirestore(std::move(reply));
        co_await std::move(save);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_sealInFlightStreamForUserInterrupt"),
                                    errorText(std::current_exception()));
    }
}

} // namespace orvane
