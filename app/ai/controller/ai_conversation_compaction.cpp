/*
 * Folds the messages that a chat's context window leaves out into a stored running summary, and
 * appends the folded turns to a history file first. A run splits the messages by the window, drops
 * those the last run covered, and condenses the rest by a model call or a local digest. The text
 * is stored with the id of the last message it covers, which tells the next run where to go on.
 * The delayed run near the limit takes the same path as the one before a send. The coroutines work
 * on a raw this, so after a wait they test a weak pointer to m_alive before they touch members
 * again.
 */
#include "app/ai/controller/ai_conversation_compaction.h"

#include "app/ai/composer/ai_context_history_file_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/markup/ai_conversation_summary_helper.h"
#include "app/ai/model/ai_cursor_turn_model_params.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"

namespace orvane {
namespace {

// The two limits apply one after the other, so preparing a send can wait for about 4000 + 8000 =
// 12000 ms in the worst case.
constexpr qint64 kCompactionSyncLimitMs = 4000;
constexpr qint64 kCompactionSummaryLimitMs = 8000;
constexpr qint64 kProactiveCompactionDelayMs = 600;

const QString kSummaryBillingNote = QStringLiteral("Orvane AI — conversation summary");

// The clock counts milliseconds and the timestamp microseconds: 1500 ms becomes 1500000.
PreciseDateTime compactionNow() { return PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000); }

// Blank text counts as none, and what is returned is trimmed, so an id of " c1 " is looked up and
// compared as "c1".
std::optional<QString> compactionNonEmpty(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// Cache tokens count by themselves: a usage with no input or output but 200 cache-read tokens is
// still billable, while one of only zeros is not.
bool compactionUsageIsPositive(const AiVertexUsage &usage)
{
    return usage.inputTokens > 0 || usage.outputTokens > 0 || usage.cacheReadTokens > 0 || usage.cacheWriteTokens > 0;
}

// The operation's own lines: "ControllerAiAssistant.prepareContextCompactionForSend sync: " and so on.
QCoro::Task<void> compactionStepWithin(QCoro::Task<void> step, qint64 limitMs, QString label)
{
    // A timeout comes back as false and a failure as an exception. Both end in the log and neither
    // leaves this function, so a failed exclusion sync does not keep the summary step from
    // running.
    try {
        const bool finished = co_await waitAtMost(std::move(step), limitMs);
        if (!finished)
            AiAssistantCore::logFailure(label, timeoutError(limitMs).text());
    } catch (...) {
        AiAssistantCore::logFailure(label, errorText(std::current_exception()));
    }
}

} // namespace

AiConversationCompaction::AiConversationCompaction(AiAssistantToolsCore &context, AiAssistantCore &core,
                                                   AiAssistantChat &chat, AiAssistantTranscript &transcript,
                                                   const AiAssistantEnvironment &environment,
                                                   AiAssistantBilling &billing)
    : m_context(context), m_core(core), m_chat(chat), m_transcript(transcript), m_environment(environment),
      m_billing(billing)
{
}

// The waiting coroutines test expired(), which turns true once this object's members are
// destroyed. That holds only while m_alive is the sole strong reference; a shared_ptr copy kept in
// a coroutine would hide the controller's end from it.
AiConversationCompaction::~AiConversationCompaction() { *m_alive = false; }

// ---- Compaction before a send ------------------------------------------------------------

QCoro::Task<void> AiConversationCompaction::prepareContextCompactionForSend(QString chatId)
{
    // Each step has its limit; a step that outlives it goes on, and a
    // summary that arrives late is still stored on its own chat.
    const std::optional<QString> target = compactionNonEmpty(chatId);
    // The step's limit may end the wait after the controller is gone.
    const std::weak_ptr<bool> alive = m_alive;
    // The sync goes before the summary because the summary folds whatever the window leaves out,
    // and the exclusions shape that window.
    QCoro::Task<void> sync = m_context.syncContextExclusionsToWindow(target);
    QCoro::Task<void> syncing = compactionStepWithin(std::move(sync), kCompactionSyncLimitMs,
                                                     QStringLiteral("prepareContextCompactionForSend sync"));
    co_await std::move(syncing);
    // The weak pointer lives in the coroutine's frame, so it can still be read when this object is
    // gone; the summary call below could not be made then.
    if (alive.expired())
        co_return;
    QCoro::Task<void> summary = _ensureConversationSummary(chatId);
    QCoro::Task<void> summarizing = compactionStepWithin(std::move(summary), kCompactionSummaryLimitMs,
                                                         QStringLiteral("prepareContextCompactionForSend summary"));
    co_await std::move(summarizing);
}

// ---- The conversation summary ------------------------------------------------------------

QCoro::Task<void> AiConversationCompaction::_ensureConversationSummary(QString chatId)
{
    AiAssistantChat &chats = m_chat;
    // A chat that is no longer loaded is not replaced by the selected one:
    // its summary would be written onto another chat.
    const std::optional<QString> id = compactionNonEmpty(chatId);
    const std::optional<ChatSessionModel> chat = id ? chats._findChatSession(*id) : chats.selectedChat();
    if (!chat)
        co_return;
    // A second call for the same chat returns at once and does not wait for the first, so its
    // caller may go on before the summary is stored. The id is inserted below before the first
    // wait, which leaves no gap for another call on this thread.
    if (_summaryChatIdsInFlight.contains(chat->uid))
        co_return;
    _summaryInFlight = true;
    _summaryChatId = chat->uid;
    _summaryChatIdsInFlight.insert(chat->uid);
    const std::weak_ptr<bool> alive = m_alive;
    // The exception is kept rather than passed straight on, so that the reset below runs for
    // success and failure alike.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> summarizing = _ensureConversationSummaryForChat(*chat);
        co_await std::move(summarizing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired())
        co_return;
    // This has to happen after a failure too: an id left in the set would make every later run for
    // the chat return early.
    _summaryChatIdsInFlight.remove(chat->uid);
    _summaryInFlight = false;
    _summaryChatId.reset();
    if (failure)
        std::rethrow_exception(failure);
}

// Having no messages at hand is told apart from having an empty list. The caller stops on nullopt
// and leaves the stored summary alone, whereas an empty list has nothing outside the window and
// would clear it.
std::optional<QList<MessageModel>> AiConversationCompaction::_compactionMessagesForChat(const ChatSessionModel &chat) const
{
    const TurnScope unbound = TurnScope::unbound();
    AiAssistantTranscript &transcript = m_transcript;
    const std::optional<QString> contextChatId = m_core._contextUsageChatId(unbound);
    const std::optional<QString> bound = compactionNonEmpty(m_core._resolvedBoundChatId(unbound));
    // The captured context is used only when both the chip's chat and the bound chat are this one.
    // If it is absent or empty, the transcript below is still tried.
    if (contextChatId == chat.uid && bound == chat.uid) {
        const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chat.uid);
        if (session && session->record().agentContextMessages && !session->record().agentContextMessages->isEmpty())
            return *session->record().agentContextMessages;
    }
    // The visible transcript is the selected chat's own and no other's.
    if (m_chat._selectedChatId == chat.uid)
        return transcript._messages;
    return std::nullopt;
}

QSet<QString> AiConversationCompaction::_compactionWindowIds(const ChatSessionModel &chat,
                                                         const QList<MessageModel> &messages)
{
    const ConversationContextWindow window = m_context.contextWindowForChat(chat, messages);
    QSet<QString> ids;
    for (const MessageModel &message : window.messages)
        ids.insert(message.uid);
    return ids;
}

// Without a turn session there is no run token, but the API key is asked for either way; the
// caller needs just one of the two for a model call.
AiMetaCallCredentials AiConversationCompaction::_summaryCredentialsForChat(const QString &chatId) const
{
    AiMetaCallCredentials credentials;
    if (const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId))
        credentials.runToken = compactionNonEmpty(session->record().runToken);
    credentials.apiKey = m_billing._cursorApiKeyForActiveTurn(chatId);
    return credentials;
}

// Takes the chat by value, since the caller's copy could change or go during the waits. With
// messages m1 to m6, a window holding m5 and m6 and a marker at m2, m1 to m4 are outside and only
// m3 and m4 are folded.
QCoro::Task<void> AiConversationCompaction::_ensureConversationSummaryForChat(ChatSessionModel chat)
{
    const std::optional<QList<MessageModel>> known = _compactionMessagesForChat(chat);
    if (!known)
        co_return;
    const QList<MessageModel> messages = *known;
    const QSet<QString> windowIds = _compactionWindowIds(chat, messages);
    QList<MessageModel> outside;
    for (const MessageModel &message : messages) {
        if (!windowIds.contains(message.uid))
            outside.append(message);
    }
    // When the whole chat fits, a summary would stand for messages that the window already holds,
    // so the stored one is removed.
    if (outside.isEmpty()) {
        QCoro::Task<void> clearing = _clearConversationSummaryIfPresent(chat.uid);
        co_await std::move(clearing);
        co_return;
    }

    QList<MessageModel> toFold = _messagesToFoldForSummary(outside, chat.conversationSummaryThroughMessageId.trimmed());
    // Nothing to fold means the marker is the last message outside. With a summary text the work
    // is done; with a blank text there is nothing to build on, so all outside messages are folded.
    if (toFold.isEmpty()) {
        if (!chat.conversationSummary.trimmed().isEmpty())
            co_return;
        toFold = outside;
    }

    AiConversationSummaryHelper &helper = AiConversationSummaryHelper::instance();
    const QString root = m_context._referenceLookupRoot();
    const bool streaming = m_core._turn(TurnScope::unbound()).record().isStreaming;
    AiMetaCallCredentials credentials = _summaryCredentialsForChat(chat.uid);
    const bool credentialed = credentials.runToken || credentials.apiKey;
    if (!streaming && !root.isEmpty() && credentialed) {
        AiAssistantChat &chats = m_chat;
        // The parameters are those of the model the summary is asked of.
        const QString modelId = chats._resolvedFirebaseModelId();
        const AiCursorTurnModelParams params = m_context._resolveCursorTurnModelParams(modelId);
        QCoro::Task<std::optional<AiConversationSummaryResult>> summarizing = helper.summarizeIncrementally(
            chat.conversationSummary, toFold, modelId, root,
            params.isEmpty() ? std::nullopt : std::optional<AiCursorTurnModelParams>(params), std::move(credentials));
        const std::weak_ptr<bool> alive = m_alive;
        const std::optional<AiConversationSummaryResult> result = co_await std::move(summarizing);
        // Without a result the stored text and marker stay as they were, so the next run offers
        // the same messages again.
        if (!result || alive.expired())
            co_return;
        // Billing goes before storing, so the tokens spent are charged even when the store then
        // stops because the chat has left the list.
        if (result->usage && compactionUsageIsPositive(*result->usage)
            && compactionNonEmpty(m_environment.openProjectId())) {
            QCoro::Task<void> billing = _billConversationSummaryUsage(chat.uid, *result->usage);
            co_await std::move(billing);
            if (alive.expired())
                co_return;
        }
        QCoro::Task<void> persisting = _persistConversationSummary(chat, toFold, result->summary, result->throughMessageId);
        co_await std::move(persisting);
        co_return;
    }
    // A streaming turn is not held up by a model call, and without a root
    // or credentials there is no call to make.
    const AiConversationSummaryResult digest = helper.compactDeterministic(chat.conversationSummary, toFold);
    QCoro::Task<void> persisting = _persistConversationSummary(chat, toFold, digest.summary, digest.throughMessageId);
    co_await std::move(persisting);
}

QCoro::Task<void> AiConversationCompaction::_billConversationSummaryUsage(QString chatId, AiVertexUsage usage)
{
    // The summary is billed on the chat's turn, at its rates; a chat
    // without a turn has no rates to bill at.
    if (!m_core._turnOrNull(chatId))
        co_return;
    AiAssistantBilling &billing = m_billing;
    // The meta call reports its usage in the billed form; the run's billing
    // takes the agent's form.
    const AiCursorUsage agentUsage = AiCursorUsage::fromVertexUsage(usage);
    QCoro::Task<void> billed = m_core._runWithTurn<void>(chatId, [&billing, agentUsage](TurnScope scope) {
        return billing._billCursorVertexUsage(scope, agentUsage, std::nullopt, TurnBillingCategory::meta,
                                              kSummaryBillingNote);
    });
    co_await std::move(billed);
}

// Returns what follows the marker. For m1 to m4 and a marker at m2, the match is at index 1 and
// mid(2) gives m3 and m4; a marker at m4 gives mid(4), an empty list. An empty or unfound marker
// gives the whole list, since nothing then shows which turns were folded.
QList<MessageModel> AiConversationCompaction::_messagesToFoldForSummary(const QList<MessageModel> &outsideWindow,
                                                                   const QString &throughMessageId)
{
    if (outsideWindow.isEmpty())
        return {};
    if (throughMessageId.isEmpty())
        return outsideWindow;
    for (qsizetype i = 0; i < outsideWindow.size(); ++i) {
        if (outsideWindow.at(i).uid == throughMessageId)
            return outsideWindow.mid(i + 1);
    }
    return outsideWindow;
}

// Stores in a fixed order: history file, caches, loaded chat, saved chat. The chat passed in
// serves only for its id, because it dates from before the model call.
QCoro::Task<void> AiConversationCompaction::_persistConversationSummary(ChatSessionModel chat, QList<MessageModel> folded,
                                                                    QString summary, QString throughMessageId)
{
    const QString trimmed = summary.trimmed();
    if (trimmed.isEmpty() && throughMessageId.isEmpty())
        co_return;
    AiAssistantChat &chats = m_chat;
    // A chat that left the list (deleted, another project opened) keeps
    // what it had: the summary belongs to it and to no other document.
    if (!chats._findChatSession(chat.uid))
        co_return;
    if (!folded.isEmpty()) {
        // A failed write keeps the summary unstored: folded turns must be
        // recoverable before the summary stands in for them.
        // The file is written on a worker, which may end after the
        // controller is gone.
        const std::weak_ptr<bool> alive = m_alive;
        QCoro::Task<std::optional<QString>> appending =
            AiContextHistoryFileHelper::instance().appendFoldedTurns(chat.uid, folded);
        co_await std::move(appending);
        if (alive.expired())
            co_return;
    }
    // The chat may have changed while the summary was written; only the
    // summary's own fields are taken from this run.
    const std::optional<ChatSessionModel> current = chats._findChatSession(chat.uid);
    // The chat is looked up a second time because it may have been deleted during the file write.
    if (!current)
        co_return;
    // Windows cached so far were built with the old summary and would go on being used without
    // this.
    m_context._invalidateContextCaches();
    ChatSessionModelChanges changes;
    changes.conversationSummary = trimmed;
    changes.conversationSummaryThroughMessageId = throughMessageId;
    changes.updatedAt = compactionNow();
    const ChatSessionModel updated = current->copyWith(changes);
    // The loaded chat is replaced before the save ends, so readers in memory get the new summary
    // even when the save is left running below.
    m_context._replaceLoadedChat(updated);
    QCoro::Task<void> saving = chats._updateChatSession(updated);
    // During streaming the save is handed to spawn and this task ends without its outcome;
    // otherwise the caller waits for it and receives its failure.
    if (m_core._turn(TurnScope::unbound()).record().isStreaming) {
        spawn(std::move(saving), QStringLiteral("ControllerAiAssistant._persistConversationSummary"));
        co_return;
    }
    co_await std::move(saving);
}

QCoro::Task<void> AiConversationCompaction::_clearConversationSummaryIfPresent(QString chatId)
{
    AiAssistantChat &chats = m_chat;
    const std::optional<QString> id = compactionNonEmpty(chatId);
    const std::optional<ChatSessionModel> chat = id ? chats._findChatSession(*id) : chats.selectedChat();
    // A chat that fits its window comes here on each run, so this check avoids a write and a new
    // updatedAt when there is nothing to clear.
    if (!chat || (chat->conversationSummary.isEmpty() && chat->conversationSummaryThroughMessageId.isEmpty()))
        co_return;
    m_context._invalidateContextCaches();
    ChatSessionModelChanges changes;
    changes.conversationSummary = QString();
    // The marker has to go with the text. If it stayed at m2, a later run over m1 to m4 would fold
    // only m3 and m4 and leave m1 and m2 out of the new summary.
    changes.conversationSummaryThroughMessageId = QString();
    changes.updatedAt = compactionNow();
    QCoro::Task<void> saving = chats._updateChatSession(chat->copyWith(changes));
    co_await std::move(saving);
}

// ---- Compaction ahead of the limit ----------------------------------------------------------

void AiConversationCompaction::_maybeScheduleProactiveContextCompaction(
    const std::optional<AiContextUsageReport> &report)
{
    // A report that is missing or below the limit returns before the cancel further down, so a run
    // already planned stays planned.
    if (!report || !report->isNearLimit())
        return;
    const std::optional<QString> chatId = compactionNonEmpty(m_context._contextUsageChatId());
    if (!chatId)
        return;
    if (_proactiveCompactionSettledKey == m_context.contextWindowKey())
        return;
    // Restarting the delay merges bursts: reports at 0 ms and 400 ms lead to one run at 1000 ms.
    // The target is the chat of the latest report, even if another is selected by then.
    _proactiveCompactionTimer.cancel();
    _proactiveCompactionTimer = Clock::instance().singleShot(
        kProactiveCompactionDelayMs, m_core.timerContext(), [this, target = *chatId] {
            // The handle is cleared first, so that the compaction no longer counts as scheduled
            // once its timer has fired.
            _proactiveCompactionTimer = TimerHandle();
            // A timer that fires during a run is dropped, not queued; it takes a later report to
            // plan another.
            if (_proactiveCompactionRunning)
                return;
            spawn(_runProactiveContextCompaction(target),
                  QStringLiteral("ControllerAiAssistant._runProactiveContextCompaction"));
        });
}

bool AiConversationCompaction::isProactiveCompactionScheduled() const { return _proactiveCompactionTimer.isActive(); }

void AiConversationCompaction::cancelProactiveCompaction()
{
    // Only a waiting timer is stopped here. A run that has begun goes on and relies on its own
    // m_alive checks.
    _proactiveCompactionTimer.cancel();
    _proactiveCompactionTimer = TimerHandle();
}

QCoro::Task<void> AiConversationCompaction::_runProactiveContextCompaction(QString chatId)
{
    if (_proactiveCompactionRunning)
        co_return;
    _proactiveCompactionRunning = true;
    // The compaction's steps end on their own, also after the controller is
    // gone (a history file written on a worker): nothing of it is touched then.
    const std::weak_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> compacting = prepareContextCompactionForSend(chatId);
        co_await std::move(compacting);
        if (alive.expired())
            co_return;
        m_context._invalidateContextCaches();
        // The key describes the window of the chip's chat. If the user moved to another chat
        // during the waits, recording it would mark that chat as settled though it was never
        // compacted.
        if (m_context._contextUsageChatId() == chatId)
            _proactiveCompactionSettledKey = m_context.contextWindowKey();
        // The refresh comes after the key is recorded: a computed snapshot passes its report to
        // the scheduling above, which would otherwise plan another run for the same window. It
        // also precedes the notification, so the chip shows the new numbers.
        m_context._refreshUsageChipSnapshot();
        m_core._notifyUsageChip();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired())
        co_return;
    // Reset after a failure as well, or each later timer would find a run in progress and give up.
    _proactiveCompactionRunning = false;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orvane
