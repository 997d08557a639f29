#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_turn_file_baselines.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_chat_recap_sanitize_helper.h"
#include "app/ai/markup/ai_chat_timeline_helper.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/markup/ai_cursor_what_changed_helper.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/model/diff_baseline_helper.h"
#include "app/ai/runner/ai_assistant_live_reply_checkpoints.h"
#include "app/ai/sessions/cloud_assistant_message_id.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/platform/backend/backend_app.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/ai_assistant_delivery_helper.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

#include <QUuid>

namespace orvane {

namespace {

// The live cards were drawn from the turn's light baselines, which carry no
// file text. The finished row's cards take the reply's stored before texts,
// as a parse of the stored reply gives them: opening a card then reviews the
// change against the file as it was before the turn, not against the file
// as the agent left it, which would show no change at all.
AiActivityItemPtr sealedCardWithStoredOldText(const AiActivityItemPtr &item, const QMap<QString, QString> &baselines)
{
    if (!item || !item->fileDiff() || DiffBaselineHelper::isUsableBaselineText(item->fileDiff()->oldContent))
        return item;
    const std::optional<QString> stored = AiTurnFileBaselines::baselineLookup(baselines, item->fileDiff()->pathHint);
    if (!DiffBaselineHelper::isUsableBaselineText(stored))
        return item;
    AiFileDiffActivity card = *item->fileDiff();
    card.oldContent = stored;
    return AiActivityItem::ofFileDiff(std::move(card));
}

ParsedAiChatDisplay sealedCardsWithStoredOldTexts(ParsedAiChatDisplay display, const QMap<QString, QString> &baselines)
{
    if (baselines.isEmpty())
        return display;
    for (AiActivityItemPtr &item : display.activities)
        item = sealedCardWithStoredOldText(item, baselines);
    for (AiChatTimelineItemPtr &entry : display.timeline) {
        const AiChatTimelineActivities *group = entry->as<AiChatTimelineActivities>();
        if (!group)
            continue;
        AiChatTimelineActivities filled = *group;
        for (AiActivityItemPtr &item : filled.items)
            item = sealedCardWithStoredOldText(item, baselines);
        entry = makeTimelineItem(std::move(filled));
    }
    return display;
}

// The new text opens as the stored copy does, over its first two lines:
// both are renderings of one stream, not an earlier part and what followed.
bool restatesStoredReply(const QString &stored, const QString &added)
{
    const qsizetype firstBreak = added.indexOf(QLatin1Char('\n'));
    const qsizetype secondBreak = firstBreak < 0 ? -1 : added.indexOf(QLatin1Char('\n'), firstBreak + 1);
    if (secondBreak < 0)
        return false;
    return stored.trimmed().startsWith(QStringView(added).first(secondBreak + 1));
}

} // namespace

bool AiAssistantCursorStream::_sealInFlightStreamForUserInterrupt(const QString &chatId,
                                                                  const std::optional<ParsedAiChatDisplay> &display,
                                                                  const QString &projectId, const QString &streamText)
{
    const QString project = projectId.trimmed();
    if (chatId.isEmpty() || project.isEmpty() || streamText.trimmed().isEmpty()
        || AiDeliveryErrorHelper::isDeliveryErrorText(streamText.trimmed()))
        return false;

    std::shared_ptr<TurnSession> session = core()._turnOrNull(chatId);
    // A chat without a turn session still gets its reply; nothing is added
    // to the session table for it.
    if (!session)
        session = std::make_shared<TurnSession>(chatId);
    m_checkpoints->bindCloudAssistantDocId(*session);
    const QString id = _replyIdForTurn(session->record());
    const QString content = _storedReplyText(chatId, id, streamText);
    if (content.trimmed().isEmpty() || core()._isAssistantReplySealed(chatId) || session->record().replySealed)
        return false;
    // From here on the run's own finish finds the reply sealed and writes
    // nothing of its own.
    core()._markAssistantReplySealed(chatId);

    // An interrupted reply never asks for a rating.
    m_delivery._feedbackSuppressedMessageIds.insert(id);
    _bindLastPlanMessageId(chatId, id);

    // The stored text keeps no file texts, so the cards of the writes the
    // turn applied before the stop are drawn again, after a restart too,
    // from the texts before the turn, as a finished reply's are: a rewrite
    // that left its file as it was has nothing else to show. These are the
    // turn's own texts from before its edits, never the files as the stop
    // leaves them; a turn that applied no write adds none.
    const TurnScope scope{chatId, session};
    QMap<QString, QString> baselines;
    if (!session->record().streamAppliedFilePaths.isEmpty()) {
        baselines = m_baselines.persistedFileBaselines(scope);
        m_baselines.seedPersistedBaselinesFromStreamDisplay(scope, baselines);
    }
    MessageModel reply = _sealedReplyMessage(scope, id, project, content);
    if (!baselines.isEmpty())
        reply.fileBaselines = baselines;

    // What the user watched stream stays on screen without a new parse.
    const QMap<QString, QString> rowBaselines = m_baselines.fileBaselinesForDisplayCache(id, reply.fileBaselines);
    ParsedAiChatDisplay shown;
    if (display) {
        shown = _finishedRowDisplayFromLiveStream(id, *display, rowBaselines, content);
    } else {
        AiChatDisplayHelper::ParseOptions options;
        options.includeDeliveryFallback = false;
        options.projectTypeId = core()._selectedProjectTypeId();
        options.existingFiles = _fileContentsOf(rowBaselines);
        options.fileBaselines = options.existingFiles;
        shown = AiChatDisplayHelper::parse(content, options);
    }
    AiMessageDisplayCache::instance().seed(shown, id, content, _fileContentsOf(rowBaselines));

    session->appendContextMessage(reply);
    _placeSealedReply(reply, chatId);
    _rebindLiveAnswersOnSeal(chatId, id);
    spawn(_persistSealedReply(reply), QStringLiteral("_sealInFlightStreamForUserInterrupt"));
    return true;
}

// ---- The sealed reply, shared by the finish and a stop's seal ------------------------------------

MessageModel AiAssistantCursorStream::_sealedReplyMessage(const TurnScope &scope, const QString &id,
                                                          const QString &projectId, const QString &content) const
{
    std::optional<MessageModel> existing;
    for (const MessageModel &message : _transcriptOfChat(scope.chatId)) {
        if (message.uid == id)
            existing = message;
    }
    MessageModel reply;
    reply.uid = id;
    reply.projectId = projectId;
    reply.chatId = scope.chatId;
    reply.role = MessageRole::assistant;
    reply.content = content;
    // A copy stored before keeps its place in time and its baselines.
    reply.createdAt = existing ? existing->createdAt : PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000);
    if (existing)
        reply.fileBaselines = existing->fileBaselines;
    reply.durationMs = core()._sealedTurnDurationMs(scope);
    reply.parentMessageId = core()._turn(scope).record().pendingTurnUserMessageId;
    reply.replyForm = MessageReplyForm::sealed;
    return reply;
}

QString AiAssistantCursorStream::_replyIdForTurn(const AiActiveTurnSession &turn) const
{
    QString id = turn.inFlightAssistantMessageId.value_or(QString()).trimmed();
    if (id.isEmpty() && turn.runId && !turn.runId->trimmed().isEmpty())
        id = CloudAssistantMessageId::forRun(*turn.runId);
    // Kept in the reply form readers know, also without a run.
    if (id.isEmpty())
        id = CloudAssistantMessageId::forRun(QUuid::createUuid().toString(QUuid::WithoutBraces));
    return id;
}

QString AiAssistantCursorStream::_storedReplyText(const QString &chatId, const QString &id, const QString &text) const
{
    const QString content =
        AiChatHistorySlimHelper::slimForHistory(AiChatDisplayHelper::collapseRepeatedHarnessProse(text));
    for (const MessageModel &message : _transcriptOfChat(chatId)) {
        if (message.uid != id || message.role != MessageRole::assistant)
            continue;
        if (AiDeliveryErrorHelper::isDeliveryErrorText(message.content) || message.content.size() <= content.size())
            break;
        // A longer copy is already the reply; what the new text adds follows it.
        const QString added = content.trimmed();
        if (added.isEmpty() || message.content.contains(added))
            return message.content;
        // A checkpoint of this same stream may be longer than its final form
        // (a card drawn again smaller once its file settled): the new text
        // then tells the whole reply again, and is the reply.
        if (restatesStoredReply(message.content, added))
            return content;
        return message.content + QStringLiteral("\n\n") + added;
    }
    return content;
}

void AiAssistantCursorStream::_placeSealedReply(const MessageModel &reply, const QString &chatId)
{
    AiChatMessageSnapshotCache::instance().appendMessage(chatId, reply);
    AiAssistantTranscript &transcript = m_transcript;
    QList<MessageModel> stored;
    if (m_chat.selectedChatId() == chatId) {
        QList<MessageModel> next = transcript._messages;
        bool replaced = false;
        for (MessageModel &message : next) {
            if (message.uid == reply.uid) {
                message = reply;
                replaced = true;
            }
        }
        if (!replaced)
            next.append(reply);
        transcript._messages = next;
        transcript._storeMessageSnapshotForSelectedChat();
        m_toolsCore._invalidateContextCaches();
        transcript._transcriptRevision += 1;
        stored = next;
    } else {
        _persistFinishedTurnSnapshot(reply, chatId);
        stored = AiChatMessageSnapshotCache::instance().peek(chatId).value_or(QList<MessageModel>{reply});
    }
    bool visibleHoldsReply = false;
    for (const MessageModel &message : transcript._messages)
        visibleHoldsReply = visibleHoldsReply || message.uid == reply.uid;
    if (m_chat.selectedChatId() != chatId || !visibleHoldsReply)
        m_turnStop._visibleChatNeedsResync = true;
    // The chat's file lets a restart paint it before the store answers.
    if (m_chat.selectedChatId() != chatId)
        spawn(AiChatLocalTranscriptStore::instance().saveNow(chatId, stored, reply.projectId),
              QStringLiteral("_finishAgentStream"));
}

void AiAssistantCursorStream::_persistFinishedTurnSnapshot(const MessageModel &message, const QString &chatId)
{
    AiChatMessageSnapshotCache &cache = AiChatMessageSnapshotCache::instance();
    if (cache.view(chatId)) {
        cache.appendMessage(chatId, message);
        return;
    }
    QList<MessageModel> transcript;
    if (const std::shared_ptr<TurnSession> session = core()._turnOrNull(chatId);
        session && session->record().agentContextMessages)
        transcript = *session->record().agentContextMessages;
    for (const MessageModel &known : std::as_const(transcript)) {
        if (known.uid == message.uid)
            return;
    }
    transcript.append(message);
    cache.put(chatId, transcript);
}

void AiAssistantCursorStream::_bindLastPlanMessageId(const QString &chatId, const QString &messageId)
{
    AiAssistantDelivery &delivery = m_delivery;
    if (delivery._planBodiesByChatId.contains(chatId) && !delivery._planMessageIdsByChatId.contains(chatId))
        delivery._planMessageIdsByChatId.insert(chatId, messageId);
}

QCoro::Task<void> AiAssistantCursorStream::_writeReplyDocument(MessageModel reply)
{
    // A hosted back end stores the reply from the cloud run itself.
    if (BackendApp::isHosted())
        co_return;
    QCoro::Task<void> save = m_transcript._persistMessageModelToFirestore(std::move(reply));
    co_await std::move(save);
}

QCoro::Task<void> AiAssistantCursorStream::_persistSealedReply(MessageModel reply)
{
    try {
        QCoro::Task<void> save = _writeReplyDocument(std::move(reply));
        co_await std::move(save);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_sealInFlightStreamForUserInterrupt"),
                                    errorText(std::current_exception()));
    }
}

ParsedAiChatDisplay AiAssistantCursorStream::_sealedDisplayFromLiveStream(const ParsedAiChatDisplay &display)
{
    ParsedAiChatDisplay sealed = display;
    if (!display.openThinking.trimmed().isEmpty())
        sealed.thinkingBlocks.append(display.openThinking);
    sealed.openThinking.clear();
    sealed.isThinkingOpen = false;

    AiActivityItemList activities;
    activities.reserve(display.activities.size());
    for (const AiActivityItemPtr &item : display.activities) {
        if (item && item->fileDiff())
            activities.append(AiActivityItem::ofFileDiff(AiCursorFileDiffHelper::ensureDiffCounts(*item->fileDiff())));
        else
            activities.append(item);
    }
    sealed.activities = AiCursorFileDiffHelper::dedupeFileDiffActivityItems(activities);
    sealed.timeline =
        AiCursorFileDiffHelper::dedupeTimelineFileDiffs(AiChatTimelineHelper::sealLiveItems(display.timeline));

    bool hasFileDiff = false;
    for (const AiActivityItemPtr &item : std::as_const(sealed.activities))
        hasFileDiff = hasFileDiff || (item && item->fileDiff());
    sealed.hasFileDiffActivity = hasFileDiff;
    sealed.uniqueFileDiffCount = AiCursorFileDiffHelper::uniqueUserVisibleFileDiffCount(sealed.activities);
    sealed.streamingStatusLabel.clear();
    sealed.isStreaming = false;
    return sealed;
}

ParsedAiChatDisplay AiAssistantCursorStream::_finishedRowDisplayFromLiveStream(const QString &messageId,
                                                                               const ParsedAiChatDisplay &display,
                                                                               const QMap<QString, QString> &baselines,
                                                                               const QString &content) const
{
    Q_UNUSED(messageId);
    const ParsedAiChatDisplay sealed = _sealedDisplayFromLiveStream(display);
    if (!AiAssistantDeliveryHelper::visibleSummary(sealed).isEmpty())
        return sealedCardsWithStoredOldTexts(_withoutClosingProseStandIn(display, sealed, content), baselines);
    AiChatDisplayHelper::ParseOptions options;
    options.isStreaming = false;
    options.includeDeliveryFallback = false;
    options.projectTypeId = core()._selectedProjectTypeId();
    options.existingFiles = _fileContentsOf(baselines);
    options.fileBaselines = options.existingFiles;
    const ParsedAiChatDisplay history = AiChatDisplayHelper::parse(content, options);
    return sealedCardsWithStoredOldTexts(
        _withoutClosingProseStandIn(display, AiMessageDisplayCache::mergeHistoryParseIntoSealed(history, sealed),
                                    content),
        baselines);
}

ParsedAiChatDisplay AiAssistantCursorStream::_withoutClosingProseStandIn(const ParsedAiChatDisplay &live,
                                                                         ParsedAiChatDisplay shown,
                                                                         const QString &content)
{
    // While the reply streams, its summary is held back and the prose after
    // the last block stands in the work log as live commentary. Sealing
    // keeps that commentary, so once the summary shows the same prose under
    // the log, the stand-in goes, as a parse of the stored text would leave
    // it out. A summary written under its own heading is other prose: then
    // the commentary stays.
    if (live.timeline.isEmpty() || shown.timeline.isEmpty())
        return shown;
    const auto *standIn = live.timeline.last()->as<AiChatTimelineCommentary>();
    if (!standIn || !standIn->isLive || !shown.timeline.last()->as<AiChatTimelineCommentary>())
        return shown;
    const QString summary = AiAssistantDeliveryHelper::visibleSummary(shown).simplified();
    if (summary.isEmpty())
        return shown;
    // Only the summary's own prose is a stand-in. When the live display had
    // not caught up with the last words, the last commentary is earlier prose
    // (a section between two blocks) that the finished reply must keep.
    const QString lastText = shown.timeline.last()->as<AiChatTimelineCommentary>()->text.trimmed();
    const QString standInText = lastText.simplified();
    // A block that is not part of the log (a report card) may stand between
    // a section and the closing prose: the two commentaries then read as
    // one, which ends with the summary, and only that end is the stand-in.
    const QString closing = AiAssistantDeliveryHelper::visibleSummary(shown).trimmed();
    const bool endsWithSummary = !closing.isEmpty() && lastText.size() > closing.size() && lastText.endsWith(closing);
    const bool isSummary = summary.startsWith(standInText) || standInText.startsWith(summary);
    if (standInText.isEmpty() || !(isSummary || endsWithSummary))
        return shown;
    const std::optional<QString> headed = AiChatRecapSanitizeHelper::bodyAfterUserFacingSummary(content);
    if (headed && !headed->trimmed().isEmpty() && !AiCursorWhatChangedHelper::isSyntheticFallback(*headed))
        return shown;
    if (isSummary) {
        shown.timeline.removeLast();
        return shown;
    }
    const QString earlier = lastText.chopped(closing.size()).trimmed();
    if (earlier.isEmpty())
        shown.timeline.removeLast();
    else
        shown.timeline.last() = makeTimelineItem(AiChatTimelineCommentary{earlier, false});
    return shown;
}

QList<std::pair<QString, QString>> AiAssistantCursorStream::_fileContentsOf(const QMap<QString, QString> &files)
{
    AiFileContents contents;
    contents.reserve(files.size());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        contents.append({it.key(), it.value()});
    return contents;
}

QList<MessageModel> AiAssistantCursorStream::_transcriptOfChat(const QString &chatId) const
{
    if (m_chat.selectedChatId() == chatId)
        return m_transcript._messages;
    std::optional<QList<MessageModel>> cached = AiChatMessageSnapshotCache::instance().peek(chatId);
    return cached.value_or(QList<MessageModel>());
}

void AiAssistantCursorStream::_storeTranscriptOfChat(const QString &chatId, const QList<MessageModel> &messages)
{
    if (m_chat.selectedChatId() == chatId)
        m_transcript._messages = messages;
    AiChatMessageSnapshotCache::instance().put(chatId, messages);
}

} // namespace orvane
