/*
 * Runs a failed or interrupted user message again, resends an edited one, restores a prompt whose
 * sending was cut short, and deletes a failed turn. Each public entry checks its gates first and,
 * apart from the restore, answers with a sentence for the user when it refuses. A retry runs its
 * body bound to the chat's turn scope: it resets marks and display, writes the pending status,
 * prepares the context, then either answers at once or launches the agent. A resend rebuilds the
 * attachments in the composer and hands over to the edit commit. State can change at every
 * co_await, so abort marks, messages and window lifetime are looked at again after waits.
 */
#include "app/ai/controller/ai_assistant_send.h"

#include "app/ai/composer/ai_composer_input_guard.h"
#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_launch.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_turn_context_preparation.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_turn_start_display.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/remote/chat_attachment_helper.h"
#include "app/remote/crud_firebase_storage.h"
#include "app/remote/crud_firestore.h"
#include "app/workspace/ai_assistant_delivery_helper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <functional>

namespace orvane {
namespace {

const QString kRetryViewOnly = QStringLiteral("You are in view-only mode. Request edit access from the banner above.");
const QString kRetryWaitForResponse = QStringLiteral("Wait for the current response to finish.");
const QString kRetryEditNoConversation = QStringLiteral("Start a conversation to edit messages.");
// How long a restart waits for the transcript of the chat it selected.
constexpr qint64 kRetryTranscriptLoadLimitMs = 10000;
// The pause between two looks at the loading state. With a limit of 10000 ms this gives at most
// about 200 looks, fewer in practice because each round also yields a UI frame.
constexpr qint64 kRetryTranscriptLoadPollMs = 50;

// An absent message counts as not a user message, so callers can pass a lookup result unchecked
// and dereference it once this returned true.
bool retryIsUserMessage(const std::optional<MessageModel> &message)
{
    return message && message->role == MessageRole::user;
}

} // namespace

// ---- Retry -------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AiAssistantSend::retryAssistantResponse(QString userMessageId,
                                                                                 bool keepAssistantWork,
                                                                                 bool restartSamePrompt)
{
    // The gates run from cheap to disruptive: conversation, edit right and prompt optimizing are
    // checked before a running turn is touched, so a refusal by one of them leaves that turn
    // alone.
    AiAssistantChat &chat = m_chat;
    AiAssistantTranscript &transcript = m_transcript;
    AiAssistantDelivery &delivery = m_controller.delivery();
    if (!chat.hasOpenConversation())
        co_return QStringLiteral("Start a conversation to retry.");
    // Only a member who may edit the project may start work in it.
    if (!m_core.canMutateProjectWorkspace())
        co_return kRetryViewOnly;
    if (m_controller.billing()._isOptimizingPrompt)
        co_return kRetryWaitForResponse;
    const std::optional<QString> selected = chat.selectedChatId();
    // Without the gateway no turn is started. The selected chat's turn is stopped through the
    // start display, and the caller gets no sentence to show.
    if (_gatewayUnreachable()) {
        if (selected && !selected->isEmpty())
            m_controller.turnRunner().units().startDisplay.stopTurnBecauseWorkspaceDropped(*selected, userMessageId);
        co_return std::nullopt;
    }

    bool interruptedTurn = false;
    // A busy chat is no reason to refuse a retry: the running turn is aborted first. The abort is
    // awaited before its pipeline is finalized, and the chat is marked as not resumable so that
    // the new turn does not pick up the run just stopped.
    if (selected && !selected->isEmpty() && m_core.isSelectedChatTurnBusy()) {
        const QString busyChatId = *selected;
        QCoro::Task<void> interrupt = m_controller.turnStop()._abortChatTurnForUserInterrupt(busyChatId);
        co_await std::move(interrupt);
        m_controller.turnStop()._finalizeAbortedOutgoingPipeline(busyChatId);
        delivery._durableResumeEligibleByChatId.insert(busyChatId, false);
        interruptedTurn = true;
    }

    // This gate comes after the interruption, so it judges the chat with its earlier turn already
    // stopped. A restart of a prompt skips it, since such a prompt need not count as a failed
    // delivery.
    if (!restartSamePrompt && !delivery.canRetryAssistantResponse(userMessageId))
        co_return QStringLiteral("This message cannot be retried.");
    const std::optional<MessageModel> message = transcript._messageById(userMessageId);
    if (!message)
        co_return QStringLiteral("Message not found.");
    if (std::optional<QString> refused = _signedInAndModelCheck())
        co_return refused;
    // The selected chat wins; the chat stored in the message serves only when nothing is selected.
    // An empty id or an empty messages path means the project is not ready to take a turn.
    const QString chatId = chat.selectedChatId().value_or(message->chatId);
    if (chatId.isEmpty() || m_core._messagesPath().isEmpty())
        co_return QStringLiteral("Workspace not ready — wait for the project to load, then try again.");
    // The token check needs the message's text, so it can run only once the message has been
    // found.
    if (std::optional<QString> refused = m_controller.billing().insufficientTokensMessage(message->content))
        co_return refused;

    // The launch is not handed this choice as an argument; it is offered through
    // restartsSamePrompt(). The member must therefore be set before the turn runs and hold until
    // it has ended.
    _restartSamePrompt = restartSamePrompt;
    // The values are captured by copy, and the function object stays in this coroutine's frame
    // until the turn it started has been awaited.
    std::function<QCoro::Task<void>(TurnScope)> body = [this, userMessageId, keepAssistantWork, restartSamePrompt,
                                                        interruptedTurn](TurnScope scope) {
        return _retryBody(scope, userMessageId, keepAssistantWork, restartSamePrompt, interruptedTurn);
    };
    // The failure is kept and thrown again only after the restart flag is back to false. If the
    // exception left directly, the flag would stay true and a later launch would be taken for a
    // restart.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> bound = m_core._runWithTurn<void>(chatId, body);
        co_await std::move(bound);
    } catch (...) {
        failure = std::current_exception();
    }
    _restartSamePrompt = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return std::nullopt;
}

// The turn's setup up to the pending status runs without a wait, so the user sees the change at
// once. After that come waits during which the user may stop the turn or close the window, hence
// the repeated checks before the launch.
QCoro::Task<void> AiAssistantSend::_retryBody(TurnScope scope, QString userMessageId, bool keepAssistantWork,
                                                   bool restartSamePrompt, bool interruptedTurn)
{
    AiAssistantTranscript &transcript = m_transcript;
    AiAssistantDelivery &delivery = m_controller.delivery();
    const QString chatId = scope.chatId;

    // The abort mark of an earlier stop must go before anything else: the check after the context
    // preparation would otherwise read it as a stop of this retry and end it.
    m_core._clearUserAbortedTurn(chatId);
    delivery._resetTurnFinishGuards(chatId);

    m_core._setIsStreaming(scope, true);
    m_core._setStreamingChatId(scope, chatId);
    m_core._setActiveTurnChatId(scope, chatId);
    m_controller.streamDisplay()._patchOutgoingPrepDisplay(
        scope, restartSamePrompt ? QStringLiteral("Restarting…") : QStringLiteral("Sending…"));
    delivery._clearDeliveryErrorForUserMessage(userMessageId);
    // Started now, awaited below: the visible status changes before the
    // first wait, which the resume decision relies on.
    QCoro::Task<void> pendingWrite = delivery._setUserMessageAssistantDeliveryStatus(
        MessageAssistantDeliveryStatus::pending, userMessageId, false);
    m_core._notifyUi();

    // Runs beside the turn and is not awaited, so slow deletes do not hold up the retry. With
    // `keepAssistantWork` the earlier replies stay in the chat.
    if (!keepAssistantWork)
        spawn(_removePriorAssistantMessagesForRetry(userMessageId),
              QStringLiteral("_removePriorAssistantMessagesForRetry"));

    m_core._turn(scope).captureContextMessages(transcript._messages);

    // A turn this retry interrupted is gone; its run must not be followed.
    const bool resume = !interruptedTurn && delivery.canResumeAssistantResponse(userMessageId);
    // Example: a message that delivery calls resumable is still started afresh when this retry has
    // just aborted its turn, because `interruptedTurn` makes `resume` false.
    m_core._turn(scope).chooseRunResume(resume);

    _beginOutgoingTurn(scope, userMessageId);

    // The status write started above is awaited here, so a write that throws ends the retry before
    // any context is prepared or agent launched.
    co_await std::move(pendingWrite);
    m_core._notifyUi();
    QCoro::Task<void> frame = AiAssistantCore::_yieldUiFrame();
    co_await std::move(frame);

    // Looked up again by id, because the transcript may have changed during the waits. A message
    // that is gone gives an empty text and no attachments.
    const std::optional<MessageModel> message = transcript._messageById(userMessageId);
    const QString text = message ? message->content : QString();
    const QList<MessageAttachmentModel> attachments = message ? message->attachments : QList<MessageAttachmentModel>();

    // The preparation may end after the chat's window closed.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    QCoro::Task<AiContextPlan> prepare = m_controller.turnContextPreparation()._prepareContextForOutgoingTurn(scope, chatId, text);
    const AiContextPlan plan = co_await std::move(prepare);
    // Must be the first thing after the wait: the flag is a shared pointer held by this frame, so
    // it can be read even when the objects behind the members are gone.
    if (!*alive)
        co_return;
    // The user may have pressed stop while the context was being prepared. The pipeline is then
    // finalized here, as no launch follows that would do it.
    if (m_core._isUserAbortedTurn(chatId)) {
        m_controller.turnStop()._finalizeAbortedOutgoingPipeline(chatId);
        co_return;
    }
    // The launch unit fails the turn itself when the composer is blocked, so there is nothing left
    // to do here but leave.
    QCoro::Task<bool> blocking = m_launch._failOutgoingTurnIfComposerBlocked(scope, chatId);
    const bool blocked = co_await std::move(blocking);
    if (blocked || !*alive)
        co_return;
    m_launch._bindLiveComposerConfigForTurn(scope);
    m_core._turn(scope).noteHasAttachments(!attachments.isEmpty());

    const QString trimmed = text.trimmed();
    const QString projectId = m_environment.openProjectId().value_or(QString());
    // Some prompts get a ready reply without the agent. The decision looks at the newest assistant
    // reply as well as the trimmed prompt, while the agent below gets the text untrimmed.
    if (AiComposerInputGuard::shouldShortCircuitBeforeAgent(!attachments.isEmpty(), false,
                                                            _recentAssistantPlainText(scope), trimmed)) {
        QCoro::Task<void> deliver =
            _deliverInstantComposerReply(scope, chatId, projectId, _composerShortCircuitReply(scope, trimmed));
        co_await std::move(deliver);
        co_return;
    }
    QCoro::Task<void> launch = m_launch._launchAgentTurn(chatId, plan, projectId, text, attachments);
    co_await std::move(launch);
    if (m_core._isUserAbortedTurn(chatId))
        m_controller.turnStop()._finalizeAbortedOutgoingPipeline(chatId);
}

// The ids are collected before the first delete, so the loop does not walk the transcript while it
// shrinks. A failed delete is only logged and the rest go on: the retry runs this on its own, with
// no caller waiting for an answer.
QCoro::Task<void> AiAssistantSend::_removePriorAssistantMessagesForRetry(QString userMessageId)
{
    AiAssistantTranscript &transcript = m_transcript;
    const QStringList ids = AiAssistantDeliveryHelper::assistantMessageIdsForRetry(transcript._messages, userMessageId);
    for (const QString &id : ids) {
        QCoro::Task<std::optional<QString>> deleting = transcript.deleteSingleChatMessage(id);
        const std::optional<QString> failure = co_await std::move(deleting);
        if (failure)
            log(QStringLiteral("ControllerAiAssistant._removePriorAssistantMessagesForRetry: ") + *failure);
    }
}

// ---- Restarting a prompt the app stopped while sending ------------------------------------------

QCoro::Task<void> AiAssistantSend::_waitForSelectedTranscriptLoad()
{
    AiAssistantTranscript &transcript = m_transcript;
    const qint64 startedAt = Clock::instance().nowMs();
    // The selected chat is read anew at each look, so the wait follows a selection that changes
    // meanwhile. Any one of the four conditions keeps it going.
    const auto loading = [&transcript, this] {
        const QString selected = m_chat.selectedChatId().value_or(QString());
        return transcript.isSelectedChatRestorePending() || transcript._transcriptRestoring
               || transcript._transcriptHydrating || transcript._storeImportInFlightChatIds.contains(selected);
    };
    // The time is tested before each pause, so the wait can run slightly past the limit. It ends
    // without an error either way; the caller must not take its end as proof that the transcript
    // is loaded.
    while (loading() && Clock::instance().nowMs() - startedAt < kRetryTranscriptLoadLimitMs) {
        co_await Clock::delay(kRetryTranscriptLoadPollMs);
        QCoro::Task<void> frame = AiAssistantCore::_yieldUiFrame();
        co_await std::move(frame);
    }
}

QCoro::Task<void> AiAssistantSend::retryUnfinishedOutgoing(AiUnfinishedOutgoing record)
{
    if (!m_core.canMutateProjectWorkspace())
        co_return;
    AiAssistantChat &chat = m_chat;
    AiAssistantTranscript &transcript = m_transcript;
    const std::optional<QString> selected = chat.selectedChatId();
    if (selected && *selected != record.chatId)
        m_controller.selectChat(record.chatId);

    // Right after a selection the transcript may still be on its way: a
    // stored message must not look unsent (it would be sent twice).
    QCoro::Task<void> loaded = _waitForSelectedTranscriptLoad();
    co_await std::move(loaded);
    // The transcript is asked first and the server only when the message is missing there, which
    // also covers a load that ran into the time limit.
    bool stored = transcript._messageById(record.userMessageId).has_value();
    if (!stored) {
        const std::optional<QString> path = m_core._messagesPathForChat(record.chatId);
        if (path && !path->isEmpty()) {
            QCoro::Task<std::optional<QVariantMap>> asking =
                CRUDFirestore::instance().getDocument(*path, record.userMessageId);
            stored = (co_await std::move(asking)).has_value();
            // The retry finds its message in the transcript, so a message known only to the server
            // is imported first; otherwise the retry would answer that it was not found.
            if (stored && !transcript._messageById(record.userMessageId)) {
                QCoro::Task<void> importing = transcript._importMessagesFromFirestoreOnce(record.chatId, *path);
                co_await std::move(importing);
            }
        }
    }

    // The store is compared with this record before clearing, since another prompt may have been
    // recorded during the waits, and that one must be kept.
    const auto clearIfStillRecorded = [this, &record] {
        AiUnfinishedOutgoingStore records(m_chat.storage());
        if (records.peek() == record)
            records.clear();
    };
    // The prompt never became a message, so there is nothing to retry. Text and attachments go
    // back into the composer for the user to send, and the record is cleared only after they are
    // there.
    if (!stored) {
        m_composer._promptText = record.prompt;
        m_composer._pendingAttachments = record.attachments;
        m_composer._invalidatePendingAttachmentsView();
        clearIfStillRecorded();
        m_core._notifyUi();
        co_return;
    }
    // Earlier replies are not kept, and the retry gate is skipped by the last argument.
    QCoro::Task<std::optional<QString>> retry = retryAssistantResponse(record.userMessageId, false, true);
    const std::optional<QString> refused = co_await std::move(retry);
    // A refused restart keeps the record, so the prompt can still be offered.
    if (!refused)
        clearIfStillRecorded();
}

// ---- Editing and resending ------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AiAssistantSend::resendEditedUserMessage(QString text, QString userMessageId)
{
    AiAssistantChat &chat = m_chat;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return QStringLiteral("Enter a message to send.");
    if (!chat.hasOpenConversation())
        co_return kRetryEditNoConversation;
    if (!m_core.canMutateProjectWorkspace())
        co_return kRetryViewOnly;
    // Unlike a retry, a resend does not interrupt a running turn; it asks the user to wait.
    if (m_core.isSelectedChatTurnBusy() || m_controller.billing()._isOptimizingPrompt)
        co_return kRetryWaitForResponse;
    if (!m_controller.delivery().canDeleteUserMessage(userMessageId))
        co_return QStringLiteral("This message cannot be edited.");
    const std::optional<MessageModel> message = m_transcript._messageById(userMessageId);
    if (!retryIsUserMessage(message))
        co_return QStringLiteral("Could not find this message.");
    const QString chatId = chat.selectedChatId().value_or(QString());
    if (chatId.isEmpty())
        co_return kRetryEditNoConversation;

    // Other edits are ended before this message's attachments and ids go into the composer, so two
    // edits are never mixed. Nothing is changed before this point, so a refusal above leaves the
    // composer as it was.
    m_promptQueue->_dropQueuedPromptEditOfChat(chatId);
    m_composer._cancelUserMessageEdit(false);
    if (!message->attachments.isEmpty()) {
        QCoro::Task<QList<ChatPendingAttachmentModel>> rebuilding =
            _pendingAttachmentsFromMessageAttachments(message->attachments);
        // A failed download throws from here, before the message is marked as being edited below.
        m_composer._pendingAttachments = co_await std::move(rebuilding);
        m_composer._invalidatePendingAttachmentsView();
    }
    // The commit receives only the text. Which message it replaces, and in which chat, it can
    // learn only from these two fields, so they must be set before the call.
    m_composer._editingUserMessageId = userMessageId;
    m_composer._editingUserMessageChatId = chatId;
    QCoro::Task<std::optional<QString>> commit = _commitUserMessageEditAndSend(trimmed);
    co_return co_await std::move(commit);
}

QCoro::Task<QList<ChatPendingAttachmentModel>> AiAssistantSend::_pendingAttachmentsFromMessageAttachments(
    QList<MessageAttachmentModel> attachments)
{
    QList<ChatPendingAttachmentModel> rebuilt;
    // The attachments are fetched one after another, which keeps the message's order. One that
    // cannot be rebuilt is left out and does not stop the others.
    for (const MessageAttachmentModel &attachment : attachments) {
        QCoro::Task<std::optional<ChatPendingAttachmentModel>> one = _pendingAttachmentFromMessageAttachment(attachment);
        const std::optional<ChatPendingAttachmentModel> pending = co_await std::move(one);
        if (pending)
            rebuilt.append(*pending);
    }
    co_return rebuilt;
}

QCoro::Task<std::optional<ChatPendingAttachmentModel>> AiAssistantSend::_pendingAttachmentFromMessageAttachment(
    MessageAttachmentModel attachment)
{
    if (attachment.storagePath.isEmpty())
        co_return std::nullopt;
    // The cache is tried first, so bytes the app still holds need no download.
    std::optional<QByteArray> bytes = m_launch._cachedAttachmentBytes(attachment.storagePath);
    if (!bytes) {
        QCoro::Task<std::optional<QByteArray>> download = CRUDFirebaseStorage::instance().downloadBytes(attachment.storagePath);
        bytes = co_await std::move(download);
    }
    if (!bytes)
        co_return std::nullopt;

    // A folder of its own, readable only by the user: the file name came
    // with the message and the bytes may be private.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvane_chat_attach_restore_XXXXXX"));
    if (!folder.isValid())
        co_return std::nullopt;
    // The file must outlive this function, because the composer keeps only its path. With
    // automatic removal on, the folder would vanish when `folder` goes out of scope.
    folder.setAutoRemove(false);
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The name is cleaned and the result must also resolve inside the new folder; if it does not,
    // the attachment is dropped and nothing is written.
    const std::optional<QString> target =
        PathConfinement::resolveWriteTarget(folder.path(), ChatAttachmentHelper::sanitizeFileName(attachment.fileName));
    if (!target)
        co_return std::nullopt;
    QFile file(*target);
    // NewOnly refuses a file that already exists. A short write counts as a failure, and the flush
    // brings out errors such as a full disk that buffering would hide, so no cut-off attachment is
    // passed on.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(*bytes) != bytes->size() || !file.flush()) {
        log(QStringLiteral("ControllerAiAssistant._pendingAttachmentFromMessageAttachment: ") + file.errorString());
        co_return std::nullopt;
    }
    file.close();

    ChatPendingAttachmentModel pending;
    // The stored id is kept so the attachment stays recognizable; only one without an id gets a
    // fresh one.
    pending.id = attachment.id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : attachment.id;
    // The composer shows the name as stored in the message, while the cleaned name is used only on
    // disk.
    pending.fileName = attachment.fileName;
    pending.mimeType = attachment.mimeType;
    // A stored size below 1 is replaced by the real one: 0 with 2048 bytes fetched gives 2048,
    // while a stored 1500 is kept as it is.
    pending.sizeBytes = attachment.sizeBytes < 1 ? bytes->size() : attachment.sizeBytes;
    pending.localPath = *target;
    co_return pending;
}

// ---- Deleting a failed turn --------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AiAssistantSend::deleteFailedUserMessage(QString messageId)
{
    if (!m_chat.hasOpenConversation())
        co_return QStringLiteral("Start a conversation to remove messages.");
    if (!m_core.canMutateProjectWorkspace())
        co_return kRetryViewOnly;
    if (m_core.isSelectedChatTurnBusy() || m_controller.billing()._isOptimizingPrompt)
        co_return kRetryWaitForResponse;
    if (!m_controller.delivery().canDeleteUserMessage(messageId))
        co_return QStringLiteral("This message cannot be removed.");
    // An edit open on this very message is closed first, as it would point to a message that no
    // longer exists. An edit of another message stays open.
    if (m_composer._editingUserMessageId == messageId)
        m_composer._cancelUserMessageEdit(false);

    AiAssistantTranscript &transcript = m_transcript;
    QStringList ids = AiAssistantDeliveryHelper::failedTurnMessageIdsForDeletion(transcript._messages, messageId);
    // Replies first, newest first, the message last: a delete that fails
    // part way never leaves replies without the message they answer.
    std::reverse(ids.begin(), ids.end());
    for (const QString &id : std::as_const(ids)) {
        QCoro::Task<std::optional<QString>> deleting = transcript.deleteSingleChatMessage(id);
        // Stops at the first failure and returns its sentence. Deletes already done stay done, and
        // as the user message goes last it is still there for another try.
        std::optional<QString> failure = co_await std::move(deleting);
        if (failure)
            co_return failure;
    }
    // Reached only when every delete succeeded, so after a partial failure the message still shows
    // its delivery error.
    m_controller.delivery()._clearDeliveryErrorForUserMessage(messageId);
    co_return std::nullopt;
}

} // namespace orvane
