/*
 * Writes the text of a running turn into the chat's transcript before the turn is finished, so
 * that a partial reply outlives the process. A change arms a timer on the turn's session; when it
 * fires, the flush captures the text, slims it through the background helper, and passes the
 * message on to the visible list (if that chat is selected), the snapshot cache and the local
 * store. The pin takes a shorter path without the slimming. Both bind a reply id first, and a
 * later run id moves the stored copies to a new one. Code that resumes after a wait must ask the
 * owner token before it touches members.
 */
#include "app/ai/runner/ai_assistant_live_reply_checkpoints.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/sessions/cloud_assistant_message_id.h"
#include "app/ai/sessions/turn_session.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/background_isolate_helper.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/ai_chat_transcript_restore_helper.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

#include <QUuid>

namespace orvane {

namespace {

constexpr qint64 kCheckpointTimerMs = 4000;
constexpr qsizetype kCheckpointMinLength = 40;
// Compared as an absolute difference, so a text that shrinks counts too: after a checkpoint at
// 1000 characters the next is due at 1400 or at 600.
constexpr qsizetype kCheckpointMinChange = 400;
// Slimming a long reply takes long enough to drop frames.
constexpr qsizetype kCheckpointSlimOffUiLength = 8192;

// An absent value and a blank one both come out empty, so callers need a single isEmpty test.
QString checkpointTrimmed(const std::optional<QString> &value) { return value.value_or(QString()).trimmed(); }

// Runs on a worker: nothing but its argument.
QString checkpointContentFor(const QString &text)
{
    // Repeated prose is collapsed first, so the slimming works on the shorter text.
    return AiChatHistorySlimHelper::slimForHistory(AiChatDisplayHelper::collapseRepeatedHarnessProse(text));
}

// The clock counts milliseconds and the date takes microseconds: 1500 ms becomes 1500000.
PreciseDateTime checkpointNow() { return PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000); }

// The chat's copies go with the open project, else with the turn's.
QString checkpointProjectId(const std::optional<QString> &openProjectId, const AiActiveTurnSession &session)
{
    const QString open = checkpointTrimmed(openProjectId);
    return open.isEmpty() ? checkpointTrimmed(session.projectId) : open;
}

// The live reply as the transcript keeps it while it streams.
MessageModel checkpointReplyMessage(const QString &id, const QString &projectId, const AiActiveTurnSession &session,
                                    const QString &content, const std::optional<MessageModel> &existing)
{
    MessageModel message;
    message.uid = id;
    message.projectId = projectId;
    message.chatId = session.chatId;
    message.role = MessageRole::assistant;
    message.content = content;
    // A rewrite keeps the creation time of the copy already shown; a new time at each checkpoint
    // would make the reply look younger every time.
    message.createdAt = existing ? existing->createdAt : checkpointNow();
    message.parentMessageId = session.pendingTurnUserMessageId;
    message.replyForm = MessageReplyForm::checkpoint;
    return message;
}

std::optional<MessageModel> checkpointShownMessage(const QList<MessageModel> &shown, const QString &id)
{
    for (const MessageModel &message : shown) {
        if (message.uid == id)
            return message;
    }
    return std::nullopt;
}

} // namespace

AiAssistantLiveReplyCheckpoints::AiAssistantLiveReplyCheckpoints(AiAssistantCursorStream &runner,
                                                                 AiAssistantCore &core, AiAssistantChat &chat,
                                                                 AiAssistantTranscript &transcript)
    : m_runner(runner), m_core(core), m_chat(chat), m_transcript(transcript)
{
}

// Pairs this object's flag with the core's. Take it before a wait and keep it in a local, so that
// it can be asked afterwards without reaching through a destroyed object.
AiRunnerOwner AiAssistantLiveReplyCheckpoints::_owner() const { return {m_alive, m_core.aliveFlag()}; }

// ---- Arming and writing the checkpoint -----------------------------------------------------

void AiAssistantLiveReplyCheckpoints::scheduleInFlightTranscriptCheckpoint(const TurnScope &scope)
{
    AiAssistantCore &c = m_core;
    // The chat bound to the turn wins, then the one streaming, then the one selected. With none of
    // them there is nothing to arm.
    QString chatId = c._resolvedBoundChatId(scope).value_or(QString());
    if (chatId.isEmpty())
        chatId = c._streamingChatId(scope).value_or(QString());
    if (chatId.isEmpty())
        chatId = m_chat.selectedChatId().value_or(QString());
    if (chatId.isEmpty())
        return;
    const std::shared_ptr<TurnSession> session = c._turnOrNull(chatId);
    // A pending timer already covers this change: one checkpoint per 4 s.
    if (!session || !session->record().isStreaming || session->record().transcriptCheckpointTimer.isActive())
        return;
    // Weak, because the session holds the timer that holds this callback: a strong pointer would
    // let the session keep itself alive.
    const std::weak_ptr<TurnSession> armedFor = session;
    const AiRunnerOwner owner = _owner();
    session->armCheckpointTimer(
        Clock::instance().singleShot(kCheckpointTimerMs, c.timerContext(), [this, chatId, armedFor, owner] {
            // The timer is dropped before the other checks because that touches the session alone,
            // and scheduling refuses to arm while a timer is active. Nothing re-arms here; the
            // next change does.
            const std::shared_ptr<TurnSession> armed = armedFor.lock();
            if (armed)
                armed->dropCheckpointTimer();
            // A later turn of the chat arms its own.
            if (owner.gone() || !armed || m_core._turnOrNull(chatId) != armed)
                return;
            // The callback cannot wait, so the flush runs on its own. It is unforced, so the
            // length limits still apply.
            spawn(flushInFlightTranscriptCheckpoint(chatId), QStringLiteral("_flushInFlightTranscriptCheckpoint"));
        }));
}

// Takes the chat id by value because the coroutine outlives the caller's string. The gates come
// first, then the text is captured, and whatever can change during the slimming is checked again
// before the write.
QCoro::Task<void> AiAssistantLiveReplyCheckpoints::flushInFlightTranscriptCheckpoint(QString chatId, bool force)
{
    AiAssistantCore &c = m_core;
    const std::shared_ptr<TurnSession> session = c._turnOrNull(chatId);
    if (!session)
        co_return;
    // This write covers what the pending timer would have written.
    if (force)
        session->dropCheckpointTimer();
    if (!session->record().isStreaming && !force)
        co_return;
    // A sealed reply already has its final form, and a partial text must not replace it. A chat
    // about to be deleted must not be written back.
    if (c._isAssistantReplySealed(chatId) || m_chat.isPendingDeleteChat(chatId))
        co_return;

    // Has to run before currentStreamText is read, since both the length limits and the stored
    // copy are taken from that field.
    c._runWithTurnSync(chatId,
                       [this](const TurnScope &bound) { m_core._turn(bound).materializeWholeStreamingLegText(); });
    const QString text = session->record().currentStreamText.trimmed();
    if (text.isEmpty() || AiDeliveryErrorHelper::isDeliveryErrorText(text))
        co_return;
    if (!force) {
        if (text.size() < kCheckpointMinLength)
            co_return;
        // The change limit applies once the reply has an id; before that, 40 characters are
        // enough. With an id and a last checkpoint at 900, a text of 1200 is skipped and one of
        // 1300 is written.
        if (!checkpointTrimmed(session->record().inFlightAssistantMessageId).isEmpty()
            && qAbs(qint64(text.size()) - session->record().lastCheckpointTextLength) < kCheckpointMinChange)
            co_return;
    }
    // Checked before an id is bound, so a turn without a project leaves the session as it was.
    const QString projectId = checkpointProjectId(m_chat._projectId, session->record());
    if (projectId.isEmpty())
        co_return;

    // Bound only after the length limits, because an id set for a text too short to write would
    // put the first checkpoint under the change limit.
    bindInFlightReplyId(*session);
    const TurnScope scope{chatId, session};
    // Measured before the wait, so the duration belongs to the captured text and leaves out the
    // time spent slimming.
    const std::optional<qint64> durationMs = c._sealedTurnDurationMs(scope);

    const AiRunnerOwner owner = _owner();
    BackgroundRunOptions options;
    options.payloadBytes = text.size();
    // A text of 8192 characters sets the flag, one of 8191 does not.
    options.force = text.size() >= kCheckpointSlimOffUiLength;
    QCoro::Task<QString> slimming = BackgroundIsolateHelper::instance().run(&checkpointContentFor, text, options);
    const QString content = co_await std::move(slimming);
    // More events came meanwhile: a seal, a deletion or a run id. The text
    // is the one captured before; the id is the one bound now, so a reply
    // moved meanwhile is not written back under its old id.
    if (owner.gone() || c._isAssistantReplySealed(chatId) || m_chat.isPendingDeleteChat(chatId))
        co_return;
    // Collapsing and slimming can leave a different text from the one tested above, so the same
    // two tests are made on the result.
    if (content.trimmed().isEmpty() || AiDeliveryErrorHelper::isDeliveryErrorText(content.trimmed()))
        co_return;

    const QString id = checkpointTrimmed(session->record().inFlightAssistantMessageId);
    MessageModel message = checkpointReplyMessage(id, projectId, session->record(), content,
                                                  checkpointShownMessage(m_transcript._messages, id));
    message.durationMs = durationMs;

    QCoro::Task<void> remembering = _rememberInFlightAssistantMessage(std::move(message), chatId, force);
    co_await std::move(remembering);
    // Notes the length of the raw text, not of the slimmed content, because the next flush
    // compares raw lengths: 5000 characters slimmed to 3000 are noted as 5000, and the next
    // checkpoint is due at 5400. If the write throws, the earlier length stands.
    if (!owner.gone())
        session->noteCheckpointWritten(text.size());
}

QCoro::Task<void> AiAssistantLiveReplyCheckpoints::_rememberInFlightAssistantMessage(MessageModel message,
                                                                                     QString chatId, bool saveNow)
{
    AiAssistantTranscript &transcript = m_transcript;
    const bool selected = m_chat.selectedChatId() == chatId;
    if (selected) {
        const QList<MessageModel> next = AiAssistantTranscript::_upsertAssistantMessage(message, transcript._messages);
        // QList shares its data, so equal pointers mean the upsert handed back the very same list.
        // The revision and the UI are then left alone.
        if (next.constData() != transcript._messages.constData()) {
            transcript._messages = next;
            transcript._transcriptRevision += 1;
            m_core._notifyUi();
        }
    }

    AiChatMessageSnapshotCache &cache = AiChatMessageSnapshotCache::instance();
    const QList<MessageModel> cached = cache.peek(chatId).value_or(QList<MessageModel>());
    QList<MessageModel> result =
        selected ? transcript._messages : AiAssistantTranscript::_upsertAssistantMessage(message, cached);
    // The cache and the file both receive this list as the chat's messages, so the cached history
    // is merged in first and not lost to a shorter visible list.
    if (!cached.isEmpty())
        result = AiChatTranscriptRestoreHelper::mergePreservingHistory(cached, result);
    if (result.isEmpty())
        co_return;
    // Comes before the project test: without a project the file is skipped, but the cache still
    // has the reply.
    cache.put(chatId, result);

    // The open project is asked again because it may have changed during the slimming. The one
    // stored in the message before the wait stands in when none is open.
    QString projectId = checkpointTrimmed(m_chat._projectId);
    if (projectId.isEmpty())
        projectId = message.projectId.trimmed();
    if (projectId.isEmpty())
        co_return;
    const QMap<QString, QString> answers = transcript._questionAnswersForMessages(result);
    AiChatLocalTranscriptStore &store = AiChatLocalTranscriptStore::instance();
    if (!saveNow) {
        store.saveDebounced(chatId, result, projectId, answers);
        co_return;
    }
    // Awaited, so a forced flush does not finish before the save does. The exit relies on this.
    QCoro::Task<void> saving = store.saveNow(chatId, result, projectId, answers);
    co_await std::move(saving);
}

QCoro::Task<void> AiAssistantLiveReplyCheckpoints::flushInFlightTranscriptsForExit()
{
    const AiRunnerOwner owner = _owner();
    // The sessions may change while a chat is written.
    const QStringList chatIds = m_core._sessionChatIds();
    for (const QString &chatId : chatIds) {
        if (owner.gone())
            co_return;
        // The try sits inside the loop, so a chat that fails is logged and the remaining ones are
        // still written.
        try {
            QCoro::Task<void> flushing = flushInFlightTranscriptCheckpoint(chatId, true);
            co_await std::move(flushing);
        } catch (...) {
            AiAssistantCore::logFailure(QStringLiteral("flushInFlightTranscriptsForExit"),
                                        errorWithStack(errorText(std::current_exception())));
        }
    }
}

// ---- A stop's seal ------------------------------------------------------------------------------

bool AiAssistantLiveReplyCheckpoints::sealInFlightStreamForUserInterrupt(
    const QString &chatId, const std::optional<ParsedAiChatDisplay> &display, const QString &projectId,
    const QString &streamText)
{
    return m_runner._sealInFlightStreamForUserInterrupt(chatId, display, projectId, streamText);
}

// ---- The app leaving the front ---------------------------------------------------------------

void AiAssistantLiveReplyCheckpoints::persistDurableCheckpoints()
{
    for (const QString &chatId : m_core._sessionChatIds()) {
        const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
        if (!session)
            continue;
        // The turn's own project: another may be open by now.
        QString projectId = checkpointTrimmed(session->record().projectId);
        // The reverse of the order in checkpointProjectId, where the open project comes first. The
        // call below is made even if both are blank.
        if (projectId.isEmpty())
            projectId = checkpointTrimmed(m_chat._projectId);
        m_runner._persistDurableCheckpoint(chatId, projectId, session->record());
    }
}

// Runs without a wait up to the file save, and keeps the text as streamed, since slimming could
// outlast the time the process has left.
void AiAssistantLiveReplyCheckpoints::pinLiveStreamIntoTranscript()
{
    AiAssistantCore &c = m_core;
    QString chatId = m_chat.selectedChatId().value_or(QString()).trimmed();
    std::shared_ptr<TurnSession> session = c._turnOrNull(chatId);
    // A chat streaming off screen loses as much as the one on screen when the
    // process is ended in the background.
    if (!session || !session->record().isBusy()) {
        chatId = c._streamingChatId(TurnScope::unbound()).value_or(QString()).trimmed();
        session = c._turnOrNull(chatId);
    }
    if (chatId.isEmpty() || m_chat.isPendingDeleteChat(chatId) || !session || !session->record().isBusy())
        return;
    c._runWithTurnSync(chatId,
                       [this](const TurnScope &bound) { m_core._turn(bound).materializeWholeStreamingLegText(); });
    const QString text = session->record().currentStreamText.trimmed();
    if (text.isEmpty())
        return;
    const QString projectId = checkpointProjectId(m_chat._projectId, session->record());
    if (projectId.isEmpty())
        return;

    // Must come before the lookup below: binding can move the shown copy to the run's id, and a
    // search under the old id would miss it.
    const QString id = bindInFlightReplyId(*session);
    AiAssistantTranscript &transcript = m_transcript;
    // With 1200 characters already shown, a text of 1200 or fewer ends here and one of 1201
    // replaces the copy.
    const std::optional<MessageModel> existing = checkpointShownMessage(transcript._messages, id);
    // The pinned copy only grows.
    if (existing && existing->content.size() >= text.size())
        return;

    MessageModel pinned = checkpointReplyMessage(id, projectId, session->record(), text, existing);
    if (existing) {
        // The message is built anew without these two fields, so replacing the shown copy would
        // lose them.
        pinned.fileBaselines = existing->fileBaselines;
        pinned.durationMs = existing->durationMs;
    }

    AiChatMessageSnapshotCache &cache = AiChatMessageSnapshotCache::instance();
    // The visible list belongs to the selected chat. A reply streaming off screen goes to the
    // cache and the file alone.
    if (m_chat.selectedChatId() == chatId) {
        transcript._messages = AiAssistantTranscript::_upsertAssistantMessage(pinned, transcript._messages);
        transcript._storeMessageSnapshotForSelectedChat();
        transcript._transcriptRevision += 1;
        c._notifyUi();
    }
    cache.appendMessage(chatId, pinned);
    // A paused process may be ended without another event: the file is
    // written now, not after the debounce.
    const QList<MessageModel> stored = cache.peek(chatId).value_or(QList<MessageModel>{pinned});
    // The list is read back from the cache, so the file gets the chat's messages and not just the
    // pinned reply.
    spawn(AiChatLocalTranscriptStore::instance().saveNow(chatId, stored, projectId,
                                                         transcript._questionAnswersForMessages(stored)),
          QStringLiteral("_pinLiveStreamIntoTranscript"));
}

// ---- The reply's id ----------------------------------------------------------------------------

void AiAssistantLiveReplyCheckpoints::bindCloudAssistantDocId(TurnSession &session,
                                                       const std::optional<QString> &runId)
{
    // A run id that is given but blank does not fall back to the session's: the method then
    // returns and the current id stays.
    const QString run = checkpointTrimmed(runId ? runId : session.record().runId);
    if (run.isEmpty())
        return;
    const QString id = CloudAssistantMessageId::forRun(run);
    const QString previous = checkpointTrimmed(session.record().inFlightAssistantMessageId);
    if (id.isEmpty() || previous == id)
        return;
    // The session changes before the stored copies, so whatever the notification below triggers
    // already finds the new id. With no previous id there is no copy to move.
    session.bindReplyId(id);
    if (!previous.isEmpty())
        _retargetAssistantMessageId(session.record().chatId, previous, id,
                                    checkpointProjectId(m_chat._projectId, session.record()));
}

// A random id is made only while the session has none, so repeated checkpoints before the run is
// known reuse the same one.
QString AiAssistantLiveReplyCheckpoints::bindInFlightReplyId(TurnSession &session)
{
    bindCloudAssistantDocId(session);
    // No run yet: a stand-in id, which moves to the run's once it is known.
    if (checkpointTrimmed(session.record().inFlightAssistantMessageId).isEmpty())
        session.bindReplyId(QUuid::createUuid().toString(QUuid::WithoutBraces));
    return checkpointTrimmed(session.record().inFlightAssistantMessageId);
}

void AiAssistantLiveReplyCheckpoints::_retargetAssistantMessageId(const QString &chatId, const QString &oldId,
                                                          const QString &newId, const QString &projectId)
{
    if (oldId.isEmpty() || newId.isEmpty() || oldId == newId)
        return;
    AiAssistantTranscript &transcript = m_transcript;
    // Works on a copy that is assigned back only if the old id was found, so a miss costs no
    // revision and no repaint.
    QList<MessageModel> visible = transcript._messages;
    if (AiChatTranscriptRestoreHelper::retargetMessageId(visible, oldId, newId)) {
        transcript._messages = visible;
        transcript._transcriptRevision += 1;
        m_core._notifyUi();
    }
    // The cache and the file are keyed by chat, while the visible list above needs no chat id.
    if (chatId.isEmpty())
        return;
    // The cache and the file merge by id: a copy left under the old id would
    // show the reply twice after a restart.
    AiChatMessageSnapshotCache &cache = AiChatMessageSnapshotCache::instance();
    if (std::optional<QList<MessageModel>> cached = cache.peek(chatId);
        cached && AiChatTranscriptRestoreHelper::retargetMessageId(*cached, oldId, newId))
        cache.put(chatId, *cached);
    // Done whether or not the cache held the old id, as the file may have a copy that the cache
    // lacks.
    if (!projectId.isEmpty())
        spawn(AiChatLocalTranscriptStore::instance().retargetMessage(chatId, oldId, newId, projectId),
              QStringLiteral("_retargetAssistantMessageId"));
}

} // namespace orvane
