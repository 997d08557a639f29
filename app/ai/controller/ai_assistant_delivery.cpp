/*
 * Records how a user message's turn ended, in the visible transcript, the per-chat snapshot cache
 * and the message store, and closes the chat's turn session. The failure and completion paths find
 * the user message through the turn record, update the remembered error text, then go through one
 * status setter that changes the local copies before it waits on the store. File baselines take a
 * similar local-then-store path, with a mark on the session that is dropped once they are stored
 * or there is nothing to store. Because these are coroutines that can outlast the chat's window,
 * code after a wait must check the core's alive flag before it touches members.
 */
#include "app/ai/controller/ai_assistant_delivery.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/sessions/turn_session.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/field_value.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/crud_firestore.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

#include <QRegularExpression>

namespace orvane {
namespace {

constexpr qsizetype kDeliveryComposerErrorMaxLength = 160;

// Gives the first match in list order, or -1 when the id is absent; callers test the sign before
// they index.
qsizetype deliveryIndexOfMessage(const QList<MessageModel> &messages, const QString &messageId)
{
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages.at(i).uid == messageId)
            return i;
    }
    return -1;
}

} // namespace

// The collaborators are kept as references, so they must outlive this object.
AiAssistantDelivery::AiAssistantDelivery(ControllerAiAssistant &controller, AiAssistantCore &core,
                                         AiAssistantChat &chat, AiAssistantTranscript &transcript,
                                         const AiAssistantEnvironment &environment)
    : m_controller(controller), m_core(core), m_chat(chat), m_transcript(transcript), m_environment(environment)
{
}

// Clears the marks an earlier turn left under this chat id. The session part applies only if the
// chat has one now; the two sets are cleared either way.
void AiAssistantDelivery::_resetTurnFinishGuards(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    m_core._sealedReplyChatIds.remove(chatId);
    _detachedCloudRunChatIds.remove(chatId);
    if (const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId))
        session->reopenTurnFinish();
}

// Works in three steps: the visible list, the first cached transcript that holds the message, then
// the stored document. The parameters are taken by value because the coroutine suspends, and
// references could dangle by then.
QCoro::Task<void> AiAssistantDelivery::_setUserMessageAssistantDeliveryStatus(MessageAssistantDeliveryStatus status,
                                                                              QString userMessageId, bool notify,
                                                                              std::optional<QString> stopReason)
{
    if (userMessageId.isEmpty())
        co_return;
    AiAssistantTranscript &transcript = m_transcript;
    const std::optional<QString> selected = m_chat.selectedChatId();
    const qsizetype visibleIndex = deliveryIndexOfMessage(transcript._messages, userMessageId);
    // An unchanged status ends the call before any repaint or store write. Without a stop reason,
    // equal status alone is enough, so a reason the message already carries stays; with one, the
    // reason must match as well.
    if (visibleIndex >= 0 && transcript._messages.at(visibleIndex).assistantDeliveryStatus == status
        && (!stopReason || transcript._messages.at(visibleIndex).assistantStopReason == stopReason))
        co_return;

    // The chat that holds the message: the one on screen, else the chat of
    // the turn at work (its cached transcript is where the message lives).
    std::optional<QString> chatId;
    if (visibleIndex >= 0) {
        // The edit is made on a copy of the list, which then replaces the member.
        QList<MessageModel> next = transcript._messages;
        next[visibleIndex].assistantDeliveryStatus = status;
        next[visibleIndex].assistantStopReason = stopReason;
        transcript._messages = next;
        chatId = selected;
        if (notify)
            m_core._notifyUi();
    }
    const TurnScope unbound = TurnScope::unbound();
    // Order matters, as the first chat whose transcript holds the message wins. The first entry is
    // set only when the message is on screen; the others serve a message that is not.
    const QList<std::optional<QString>> candidates{chatId, m_core._resolvedBoundChatId(unbound),
                                                   m_core._streamingChatId(unbound), selected};
    for (const std::optional<QString> &candidate : candidates) {
        if (!candidate || candidate->isEmpty())
            continue;
        std::optional<QList<MessageModel>> cached = AiChatMessageSnapshotCache::instance().peek(*candidate);
        // A chat without a snapshot can fall back to the visible list, but only when the message
        // was found there; for another chat that list would be the wrong transcript.
        if (!cached && candidate == chatId)
            cached = transcript._messages;
        if (!cached)
            continue;
        const qsizetype index = deliveryIndexOfMessage(*cached, userMessageId);
        if (index < 0)
            continue;
        // From here the chat that really holds the message also decides which store path is
        // written.
        chatId = candidate;
        QList<MessageModel> next = *cached;
        next[index].assistantDeliveryStatus = status;
        next[index].assistantStopReason = stopReason;
        // A transcript being restored is stored when the restore is done.
        if (!transcript._transcriptRestoring || *candidate != selected)
            transcript._persistLocalTranscript(*candidate, false, next);
        break;
    }

    const std::optional<QString> path =
        chatId ? m_core._messagesPathForChat(chatId) : m_core._turnMessagesPath(unbound);
    // A view-only member keeps the status on the local copies only: the
    // chat's documents are shared and theirs to read, not to change.
    if (!path || !m_core.canMutateProjectWorkspace())
        co_return;
    QVariantMap fields;
    // The record writer leaves the key out for none; the stored one goes too.
    if (status == MessageAssistantDeliveryStatus::none)
        fields.insert(QStringLiteral("assistantDeliveryStatus"), QVariant::fromValue(FieldValue::deleteField()));
    else
        fields.insert(QStringLiteral("assistantDeliveryStatus"), toWire(status));
    // The field is written on each update: a missing reason deletes the key, so one from an
    // earlier stop does not survive a new status.
    fields.insert(AppConstant::MessageFields::assistantStopReason,
                  stopReason ? QVariant(*stopReason) : QVariant::fromValue(FieldValue::deleteField()));
    // A failed write is logged and swallowed, so callers that wait on this do not learn of it and
    // the local copies keep the new status. After the wait only the coroutine's own locals and a
    // static function are used; code added here that reads members would need an alive check.
    try {
        QCoro::Task<bool> update = CRUDFirestore::instance().updateDocument(*path, fields, userMessageId);
        (void)co_await std::move(update);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_setUserMessageAssistantDeliveryStatus"),
                                    errorText(std::current_exception()));
    }
}

QCoro::Task<void> AiAssistantDelivery::_markPendingUserTurnFailed(TurnScope scope, QString errorText,
                                                                  std::optional<QString> userMessageId)
{
    // When quitting leaves the cloud turn running, the message is not marked as failed.
    if (m_controller.turnStop().quitKeepsCloudTurn())
        co_return;
    std::optional<QString> messageId = userMessageId;
    if (!messageId || messageId->isEmpty())
        messageId = m_core._turn(scope).record().pendingTurnUserMessageId;
    if (!messageId || messageId->isEmpty())
        co_return;
    const QString id = *messageId;
    // The text is remembered before the status changes, because the status setter can repaint the
    // panel and the error should be there to read by then.
    _rememberDeliveryErrorForUserMessage(errorText, id);
    // A failed turn's abort leaves this running on its own: the store write
    // may end after the chat's window closed.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    QCoro::Task<void> failed = _setUserMessageAssistantDeliveryStatus(MessageAssistantDeliveryStatus::failed, id);
    co_await std::move(failed);
    if (!*alive)
        co_return;
    // A failed turn is not resumable until its run is shown to be.
    if (const std::optional<QString> selected = m_chat.selectedChatId(); selected && !selected->isEmpty()) {
        // Eligibility is set to false at once and the refresh is started without waiting, so the
        // chat does not count as resumable while the answer is pending.
        _setDurableResumeEligible(*selected, false);
        spawn(_refreshDurableResumeEligibility(*selected),
              QStringLiteral("ControllerAiAssistant._refreshDurableResumeEligibility"));
    }
}

// A delivered message has the status none. Passing false for clearDeliveryError keeps the
// remembered error text while the status is still reset.
QCoro::Task<void> AiAssistantDelivery::_markPendingUserTurnComplete(TurnScope scope, bool clearDeliveryError)
{
    const std::optional<QString> messageId = m_core._turn(scope).record().pendingTurnUserMessageId;
    if (!messageId || messageId->isEmpty())
        co_return;
    const QString id = *messageId;
    if (clearDeliveryError)
        _clearDeliveryErrorForUserMessage(id);
    QCoro::Task<void> settled = _setUserMessageAssistantDeliveryStatus(MessageAssistantDeliveryStatus::none, id);
    co_await std::move(settled);
}

QCoro::Task<void> AiAssistantDelivery::_flushPendingUserMessageFileBaselines(TurnScope scope)
{
    // The shared pointer keeps the session alive across the wait below, even if the turn is
    // removed meanwhile.
    const std::shared_ptr<TurnSession> session = m_core._boundTurn(scope);
    if (!session)
        co_return;
    const QString id = session->record().pendingBaselineFlushUserMessageId.value_or(QString()).trimmed();
    if (id.isEmpty())
        co_return;
    // The message as the chat holds it: on screen, else in its cached transcript.
    const QString chatId = scope.chatId;
    const bool onScreen = !chatId.isEmpty() && m_chat.selectedChatId() == chatId;
    QList<MessageModel> messages;
    if (onScreen)
        messages = m_transcript._messages;
    else if (!chatId.isEmpty())
        messages = AiChatMessageSnapshotCache::instance().peek(chatId).value_or(QList<MessageModel>());
    const qsizetype index = deliveryIndexOfMessage(messages, id);
    // A message that is gone, or that has no baselines, leaves nothing to store.
    if (index < 0 || messages.at(index).fileBaselines.isEmpty()) {
        session->forgetBaselineFlush();
        co_return;
    }
    const MessageModel message = messages.at(index);
    // The local copy is saved before the store is tried, so a failed upload still leaves the
    // baselines on this machine.
    if (onScreen)
        m_transcript._storeMessageSnapshotForSelectedChat();
    else
        m_transcript._persistLocalTranscript(chatId, false, messages);
    // A view-only member keeps them on the local copies: the chat's
    // documents are not theirs to change.
    if (!m_core.canMutateProjectWorkspace()) {
        session->forgetBaselineFlush();
        co_return;
    }
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    bool stored = false;
    try {
        QCoro::Task<void> persisted = m_transcript._persistMessageModelToFirestore(message);
        co_await std::move(persisted);
        stored = true;
    } catch (...) {
        if (*alive)
            AiAssistantCore::logFailure(QStringLiteral("_flushPendingUserMessageFileBaselines"),
                                        errorText(std::current_exception()));
    }
    // The mark is compared again because another message may have been marked during the wait;
    // dropping that mark would lose its flush. After a failed write the mark stays.
    if (stored && session->record().pendingBaselineFlushUserMessageId == id)
        session->forgetBaselineFlush();
}

void AiAssistantDelivery::_rememberDeliveryErrorForUserMessage(const std::optional<QString> &errorText,
                                                               const QString &userMessageId)
{
    if (userMessageId.isEmpty())
        return;
    // The turn's composer error stands in only when no text was passed at all. A text that is
    // present but blank skips it and falls through to the error reply in the transcript.
    QString text = errorText.value_or(m_core._turn(TurnScope::unbound()).record().composerError.value_or(QString()));
    text = text.simplified();
    if (text.isEmpty())
        text = _deliveryErrorTextFromChat(userMessageId).value_or(QString());
    if (text.isEmpty())
        return;
    // Texts that name the support desk or carry its codes are shown as the
    // sentence the code stands for.
    static const QRegularExpression supportCode(QStringLiteral("\\b4565\\d\\b"));
    if (text.toLower().contains(QLatin1String("contact orvane support")) || supportCode.match(text).hasMatch())
        text = AiCursorDeliveryHelper::userMessageFor(text);
    // Replaces an earlier text for the same message. Clearing the text later does not lift the
    // feedback suppression set here.
    _deliveryErrorsByUserMessageId.insert(userMessageId, text);
    _suppressResponseFeedbackAfterUserMessage(userMessageId);
}

void AiAssistantDelivery::_clearDeliveryErrorForUserMessage(const QString &userMessageId)
{
    _deliveryErrorsByUserMessageId.remove(userMessageId);
}

// Only the first assistant message before the next user message counts; messages of other roles in
// between are skipped. If that reply is not a delivery error, there is no text to give.
std::optional<QString> AiAssistantDelivery::_deliveryErrorTextFromChat(const QString &userMessageId) const
{
    const QList<MessageModel> &messages = m_transcript._messages;
    const qsizetype index = deliveryIndexOfMessage(messages, userMessageId);
    if (index < 0)
        return std::nullopt;
    for (qsizetype i = index + 1; i < messages.size(); ++i) {
        const MessageModel &message = messages.at(i);
        if (message.role == MessageRole::user)
            return std::nullopt;
        if (message.role != MessageRole::assistant)
            continue;
        if (!AiDeliveryErrorHelper::isDeliveryErrorText(message.content))
            return std::nullopt;
        QString text = message.content.trimmed();
        // This prefix goes here and the composer step can strip one more, so "Error: Error:
        // timeout" ends as "timeout". A bare "Error:" is kept, as nothing would remain.
        if (text.startsWith(QLatin1String("Error:"))) {
            const QString rest = text.mid(6).trimmed();
            if (!rest.isEmpty())
                text = rest;
        }
        return _composerErrorMessage(text);
    }
    return std::nullopt;
}

QString AiAssistantDelivery::_composerErrorMessage(const QString &error)
{
    static const QRegularExpression leadingError(QStringLiteral("^\\s*Error:"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QString text = error;
    const QRegularExpressionMatch match = leadingError.match(text);
    // The prefix is cut only if text follows it, so "error:  " comes out as "error:" and not as
    // the default sentence, which is for blank input.
    if (match.hasMatch() && !text.mid(match.capturedEnd()).trimmed().isEmpty())
        text = text.mid(match.capturedEnd());
    text = text.simplified();
    if (text.isEmpty())
        return AiUserMessageDeliveryUi::defaultErrorText();
    // The limit applies before the ellipsis: 200 characters are cut to 160, trimmed, and then get
    // the "…", which makes up to 161.
    if (text.size() > kDeliveryComposerErrorMaxLength)
        return text.left(kDeliveryComposerErrorMaxLength).trimmed() + QStringLiteral("…");
    return text;
}

// The last message time is noted even when the chat has no session; the rest needs one.
void AiAssistantDelivery::_completeAgentTurn(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    AiAssistantChat &chat = m_chat;
    if (const std::optional<PreciseDateTime> lastAt = chat._lastKnownMessageAt(chatId))
        chat._rememberLastMessageAt(*lastAt, chatId);
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    if (!session)
        return;
    const std::shared_ptr<QPromise<void>> waiter = session->endTurnWork();
    m_core._clearIdleTurnBusyFlags();
    // The waiter is finished after the busy flags are cleared, so code that resumes on it finds
    // the turn already idle.
    if (waiter && !waiter->future().isFinished())
        waiter->finish();
    // Its billing settles later; the settlement ends the session then.
    if (session->record().isBusy())
        return;
    // Timers and the stream are cancelled before the session is dropped from the core; the local
    // shared pointer keeps it valid until this function returns.
    session->cancelTimers();
    spawn(session->cancelStreamSubscription(), QStringLiteral("_completeAgentTurn"));
    m_core._removeTurnSession(chatId);
}

} // namespace orvane
