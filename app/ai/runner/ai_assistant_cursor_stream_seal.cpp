#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_display_helper.h"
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
    if (chatId.isEmpty() || project.isEmpty() || streamText.trimmed().isEmpty()
        || AiDeliveryErrorHelper::isDeliveryErrorText(streamText.trimmed()))
        return false;

    std::shared_ptr<AiActiveTurnSession> session = core()._turnOrNull(chatId);
    // A chat without a turn session still gets its reply; nothing is added
    // to the session table for it.
    if (!session)
        session = std::make_shared<AiActiveTurnSession>(chatId);
    const QString id = _replyIdForTurn(*session);
    const QString content = _storedReplyText(chatId, id, streamText);
    if (content.trimmed().isEmpty() || core()._isAssistantReplySealed(chatId) || session->replySealed)
        return false;
    // From here on the run's own finish finds the reply sealed and writes
    // nothing of its own.
    core()._markAssistantReplySealed(chatId);

    // An interrupted reply never asks for a rating.
    m_controller.delivery()._feedbackSuppressedMessageIds.insert(id);
    _bindLastPlanMessageId(chatId, id);

    // What streamed before a stop is no turn's file state to diff against.
    MessageModel reply = _sealedReplyMessage(TurnScope{chatId, session}, id, project, content);
    reply.fileBaselines.clear();

    // What the user watched stream stays on screen without a new parse.
    ParsedAiChatDisplay shown;
    if (display) {
        shown = _finishedRowDisplayFromLiveStream(id, *display, {}, content);
    } else {
        AiChatDisplayHelper::ParseOptions options;
        options.includeDeliveryFallback = false;
        options.projectTypeId = core()._selectedProjectTypeId();
        shown = AiChatDisplayHelper::parse(content, options);
    }
    AiMessageDisplayCache::instance().seed(shown, id, content);

    session->appendContextMessage(reply);
    _placeSealedReply(reply, chatId);
    _rebindLiveAnswersOnSeal(chatId, id);
    spawn(_persistSealedReply(reply), QStringLiteral("_sealInFlightStreamForUserInterrupt"));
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

} // namespace orvane
