/*
 * Keeps a chat's context within its token budget and records what the agent reported about its
 * use. Exclusions are stored as message ids on the chat: the toggle and clear calls edit them by
 * hand, while the sync recomputes them from the window that fits. Before a send, the budget check
 * compacts, weighs fixed overhead, then weighs the whole context, and returns false with a
 * composer error when it does not fit. After a reply, usage and tool names go into per-chat maps,
 * feed the token calibration and are written to the chat document. Cached estimates have to be
 * dropped between a change and the next report, or the report describes the earlier state.
 */
#include "app/ai/activity/ai_cursor_context_estimator.h"
#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/composer/ai_context_budget_helper.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_context_budget.h"
#include "app/ai/controller/ai_conversation_compaction.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_token_calibration.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/remote/crud_firestore.h"

namespace orvane {

namespace {

// The stored list changed when the lengths differ or an id is new to it;
// order alone does not count.
bool contextExclusionsDiffer(const QStringList &next, const QStringList &stored)
{
    if (next.size() != stored.size())
        return true;
    // With equal lengths, one id missing from stored settles it: stored [a, b] against next [b, a]
    // gives false, against next [a, c] gives true.
    for (const QString &id : next) {
        if (!stored.contains(id))
            return true;
    }
    return false;
}

PreciseDateTime contextBudgetNow()
{
    // The clock counts milliseconds, so 1500 ms becomes 1,500,000 µs and stamps made here never
    // carry a finer part than a millisecond.
    return PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000);
}

} // namespace

// Overwrites the loaded copy that has the same uid and does nothing when there is none; it never
// appends. It neither saves nor notifies, which is left to the caller.
void AiAssistantToolsCore::_replaceLoadedChat(const ChatSessionModel &chat)
{
    for (ChatSessionModel &known : m_chat._chats) {
        if (known.uid == chat.uid)
            known = chat;
    }
}

// Stored chats go through the normal session update; drafts are replaced in the loaded list and
// saved with the other open drafts. The chat is taken by value because the coroutine still needs
// it after the caller has moved on.
QCoro::Task<void> AiAssistantToolsCore::_saveChatContextFields(ChatSessionModel chat)
{
    AiAssistantChat &chats = m_chat;
    if (!chats.isDraftChat(chat.uid)) {
        // The chat is moved into the update, so nothing on this branch may read it afterwards.
        QCoro::Task<void> update = chats._updateChatSession(std::move(chat));
        co_await std::move(update);
        co_return;
    }
    // A draft has no document yet: writing one would store an empty chat
    // before its first prompt. The draft keeps the change until it is stored.
    _replaceLoadedChat(chat);
    chats._persistOpenDraftSessions();
    m_core._notifyUi();
}

// Refills the per-chat maps from the fields that _persistContextUsageForChat writes. Absent, empty
// or zero fields are skipped, so a chat stored without usage does not wipe figures already
// recorded in this session.
void AiAssistantToolsCore::_hydrateContextUsageFromChat(const ChatSessionModel &chat)
{
    if (chat.uid.isEmpty())
        return;
    if (chat.lastCursorUsage && ChatSessionModel::isUsagePresent(*chat.lastCursorUsage))
        _cursorUsageByChatId.insert(chat.uid, *chat.lastCursorUsage);
    if (!chat.lastCursorToolNames.isEmpty())
        _cursorToolNamesByChatId.insert(chat.uid, chat.lastCursorToolNames);
    if (chat.lastOrvaneSkillPromptTokens > 0)
        _skillPromptTokensByChatId.insert(chat.uid, chat.lastOrvaneSkillPromptTokens);
    contextBudget()._maybeMigrateContextBudgetTierFromChat(chat);
}

// ---- Exclusions ------------------------------------------------------------------------------

QSet<QString> AiAssistantToolsCore::_manualContextExclusions(const std::optional<ChatSessionModel> &chat,
                                                              const std::optional<QList<MessageModel>> &messages)
{
    // Without a chat argument the unbound agent-context chat is used. The sync passes both
    // arguments, so its answer is worked out for exactly the chat and messages it is about to
    // weigh.
    const std::optional<ChatSessionModel> target = chat ? chat : m_core._agentContextChat(TurnScope::unbound());
    // Nothing excluded: nothing to weigh, and no estimate to make.
    if (!target || target->excludedFromContextMessageIds.isEmpty())
        return {};
    const QList<MessageModel> list =
        messages ? *messages : m_transcript._agentContextMessages(TurnScope::unbound());
    const QString &prompt = composer().promptText();
    // As a set, the order of the stored ids and any repeats have no effect on the result.
    const QSet<QString> excluded(target->excludedFromContextMessageIds.cbegin(),
                                 target->excludedFromContextMessageIds.cend());
    // Summary, budget and workspace overhead are the same figures the sync hands to compute(). If
    // the two calls differed, an id could count as manual under one budget and be judged under
    // another.
    const qint64 overhead = _estimateWorkspaceContextTokens(target->uid, prompt);
    return ConversationContextHelper::instance().manualExclusions(_conversationSummaryContextTokens(target), list,
                                                                  prompt, excluded,
                                                                  contextBudget().contextTokenBudget(), overhead);
}

// Recomputes which messages fit and stores the rest as exclusions, then clears or builds the
// summary to match. Members are touched again after a wait only once the alive flag has been read.
QCoro::Task<void> AiAssistantToolsCore::syncContextExclusionsToWindow(std::optional<QString> chatId)
{
    // What the current event changes is seen first.
    const std::shared_ptr<bool> alive = m_alive;
    co_await Clock::delay(0);
    // A view-only member's window is shown, never written back: neither the
    // exclusions nor the summary the sync would clear.
    if (!*alive || !m_core.canMutateProjectWorkspace())
        co_return;
    AiAssistantChat &chats = m_chat;
    const TurnScope unbound = TurnScope::unbound();
    const std::optional<QString> boundId = m_core._resolvedBoundChatId(unbound);
    // The given id wins, then the bound chat, then the selected one. An id that matches no loaded
    // chat also falls back to the selected chat below.
    const QString id = chatId.value_or(boundId.value_or(chats._selectedChatId.value_or(QString())));
    std::optional<ChatSessionModel> chat = chats._findChatSession(id);
    if (!chat)
        chat = chats.selectedChat();
    if (!chat)
        co_return;
    // The agent-context messages are the bound chat's captured ones, else
    // the visible transcript: for any other chat they are not its messages,
    // and their ids must not become its exclusions.
    const std::shared_ptr<TurnSession> bound = m_core._turnOrNull(boundId);
    const std::optional<QString> messagesOwner =
        bound && bound->record().agentContextMessages ? boundId : chats._selectedChatId;
    // Say A is selected, no messages are captured and the sync is asked for B: the owner is A, so
    // it stops here instead of writing A's message ids into B.
    if (messagesOwner != chat->uid)
        co_return;

    const QList<MessageModel> messages = m_transcript._agentContextMessages(unbound);
    const QString prompt = composer().promptText();
    // The stored list mixes ids a person toggled with ids an earlier sync wrote. Only the manual
    // ones may go into the new window; otherwise messages dropped once would stay out even after
    // the budget grew.
    const QSet<QString> manual = _manualContextExclusions(chat, messages);
    const ConversationContextWindow window = ConversationContextHelper::instance().compute(
        _conversationSummaryContextTokens(chat), manual, messages, prompt, contextBudget().contextTokenBudget(),
        _estimateWorkspaceContextTokens(chat->uid, prompt));

    // When nothing was dropped, no older message needs a summary to stand in for it, so a leftover
    // one is removed.
    if (window.droppedCount == 0) {
        QCoro::Task<void> clear = compaction()._clearConversationSummaryIfPresent(chat->uid);
        co_await std::move(clear);
        if (!*alive)
            co_return;
    }

    // Whatever the window left out becomes an exclusion, in transcript order: with messages m1 to
    // m4 and a window of m3 and m4, the list is [m1, m2]. Manual exclusions have to be missing
    // from the window to survive this.
    QSet<QString> inWindow;
    for (const MessageModel &message : window.messages)
        inWindow.insert(message.uid);
    QStringList excluded;
    for (const MessageModel &message : messages) {
        if (!inWindow.contains(message.uid))
            excluded.append(message.uid);
    }
    // An unchanged list is not written, so repeated syncs neither move updatedAt nor cause a save.
    if (contextExclusionsDiffer(excluded, chat->excludedFromContextMessageIds)) {
        ChatSessionModelChanges changes;
        changes.excludedFromContextMessageIds = excluded;
        changes.updatedAt = contextBudgetNow();
        const ChatSessionModel updated = chat->copyWith(changes);
        // The loaded copy changes before the save starts, so code that runs during the wait, or
        // beside a spawned save, already sees the new exclusions.
        _replaceLoadedChat(updated);
        QCoro::Task<void> save = _saveChatContextFields(updated);
        // A streaming turn is not held up by the write.
        if (m_core._turn(unbound).record().isStreaming)
            spawn(std::move(save), QStringLiteral("ControllerAiAssistant.syncContextExclusionsToWindow"));
        else
            co_await std::move(save);
        if (!*alive)
            co_return;
    }

    // A summary is wanted once messages were dropped, and already when the window is near its
    // limit, before the first drop.
    if (window.droppedCount > 0 || window.isNearLimit()) {
        QCoro::Task<void> summary = compaction()._ensureConversationSummary(chat->uid);
        co_await std::move(summary);
    }
}

// Flips one message of the selected chat. Putting it back also empties the summary and drops
// cached estimates, while taking it out only appends the id.
QCoro::Task<void> AiAssistantToolsCore::toggleMessageInContext(QString messageId)
{
    if (messageId.isEmpty() || !m_core.canMutateProjectWorkspace())
        co_return;
    const std::optional<ChatSessionModel> chat = m_chat.selectedChat();
    if (!chat)
        co_return;
    QStringList excluded = chat->excludedFromContextMessageIds;
    ChatSessionModelChanges changes;
    if (excluded.contains(messageId)) {
        // removeAll also takes out repeats, so one toggle is enough to bring the message back even
        // if its id was listed twice.
        excluded.removeAll(messageId);
        _invalidateContextCaches();
        // The summary is rebuilt with the message back in the conversation.
        changes.conversationSummary = QString();
        changes.conversationSummaryThroughMessageId = QString();
    } else {
        excluded.append(messageId);
    }
    changes.excludedFromContextMessageIds = excluded;
    changes.updatedAt = contextBudgetNow();
    QCoro::Task<void> save = _saveChatContextFields(chat->copyWith(changes));
    co_await std::move(save);
}

QCoro::Task<void> AiAssistantToolsCore::clearContextExclusions()
{
    if (!m_core.canMutateProjectWorkspace())
        co_return;
    const std::optional<ChatSessionModel> chat = m_chat.selectedChat();
    if (!chat)
        co_return;
    // Every excluded message returns at once, so the summary goes too, as when a single message is
    // put back. The list is not tested for being empty first: each permitted call on a selected
    // chat saves.
    _invalidateContextCaches();
    ChatSessionModelChanges changes;
    changes.excludedFromContextMessageIds = QStringList();
    changes.conversationSummary = QString();
    changes.conversationSummaryThroughMessageId = QString();
    changes.updatedAt = contextBudgetNow();
    QCoro::Task<void> save = _saveChatContextFields(chat->copyWith(changes));
    co_await std::move(save);
}

bool AiAssistantToolsCore::isMessageExcludedFromContext(const QString &messageId) const
{
    const std::optional<ChatSessionModel> chat = m_chat.selectedChat();
    // True for ids the sync excluded as well as for toggled ones, since both share one list; false
    // when no chat is selected.
    return chat && chat->excludedFromContextMessageIds.contains(messageId);
}

// ---- The send check and usage records -----------------------------------------------------------

AiContextUsageReport AiAssistantToolsCore::_contextUsageReportForChat(const QString &chatId)
{
    // Bound for the reading: the report is of the chat about to start,
    // whatever another chain left in the shared slot.
    std::optional<AiContextUsageReport> report;
    // The lambda writes to a local through a reference, so it has to finish before this call
    // returns. If it does not run, the caller gets a default report.
    m_core._runWithTurnSync(chatId, [this, &report](const TurnScope &) { report = buildContextUsageReport(); });
    return report.value_or(AiContextUsageReport());
}

void AiAssistantToolsCore::_setContextBudgetComposerError(const QString &chatId, const QString &error)
{
    // The error is set under the chat's own turn, so it lands on the chat that failed the check
    // even when another one is bound.
    m_core._runWithTurnSync(chatId, [this, &error](const TurnScope &scope) { m_core._setComposerError(scope, error); });
    m_core._notifyUi();
}

// Returns true when the send may go ahead. Each refusal sets a composer error first, so the user
// sees why nothing was sent.
QCoro::Task<bool> AiAssistantToolsCore::finalizeContextBudgetForCursorSend(QString chatId)
{
    // Compaction comes first because it can shorten the history; the caches are dropped right
    // after it so the figures below do not describe the longer one.
    QCoro::Task<void> compacting = compaction().prepareContextCompactionForSend(chatId);
    co_await std::move(compacting);
    _invalidateContextCaches();
    const qint64 budget = contextBudget().contextTokenBudget();
    // A budget of zero or less means there is no limit to hold, so the remaining checks are
    // skipped.
    if (budget <= 0)
        co_return true;

    const QString root = _referenceLookupRoot();
    const QStringList toolNames = _cursorToolNamesByChatId.value(chatId);
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    // The mode routed for this chat's own turn is preferred; the shared last mode is only a
    // fallback. It matters here because modes that send subagents are estimated differently.
    const AiAgentMode mode = session && session->record().effectiveAgentModeForTurn
        ? *session->record().effectiveAgentModeForTurn
        : _turnAgentMode;
    const bool subagents = AiCursorModeContract::forEffectiveMode(mode).sendsSubagents;
    qint64 overhead = AiCursorContextEstimator::estimateFixedOverheadTokens(
        toolNames, _skillPromptTokensByChatId.value(chatId, 0), root, subagents);
    // Equality counts as too much: an overhead of 20,000 in a budget of 20,000 leaves no token for
    // the prompt or the history.
    if (overhead >= budget) {
        // Skills give way first: the turn goes without them.
        QCoro::Task<bool> trimming = _trimOrvaneSkillsToFitBudget(chatId);
        co_await std::move(trimming);
        // The skill count is read from the map again because the trim has just set it to 0;
        // reusing the earlier value would give the same overhead.
        overhead = AiCursorContextEstimator::estimateFixedOverheadTokens(
            toolNames, _skillPromptTokensByChatId.value(chatId, 0), root, subagents);
    }
    // Refused only when the overhead is still too large and the helper, which is given no skill
    // count, agrees that the baseline alone exceeds the budget.
    if (overhead >= budget && AiContextBudgetHelper::baselineExceedsBudget(budget, toolNames, root)) {
        _setContextBudgetComposerError(
            chatId, QStringLiteral("Project rules and tools use ~") +
                        ConversationContextHelper::_formatCompactNumber(overhead) + QStringLiteral(" of ") +
                        ConversationContextHelper::_formatCompactNumber(budget) +
                        QStringLiteral(" tokens before chat history. Raise the context budget or trim AGENTS.md / "
                                       "project rules."));
        co_return false;
    }

    AiContextUsageReport report = _contextUsageReportForChat(chatId);
    // A window of 30,000 with 32,000 billing tokens is over; exactly 30,000 is not. A window of
    // zero or less switches this test off, leaving only the budget comparison.
    const bool overWindow = report.windowTokens > 0 && report.windowTokens < report.billingContextTokens();
    if (overWindow || budget < report.orvaneOwnedTokens()) {
        QCoro::Task<void> sync = syncContextExclusionsToWindow(chatId);
        co_await std::move(sync);
        // The sync may have changed the exclusions and the summary, so the second report must not
        // come from figures cached before it. Only this second result can refuse the send.
        _invalidateContextCaches();
        report = _contextUsageReportForChat(chatId);
        if (report.isOverLimit() || budget < report.orvaneOwnedTokens()) {
            _setContextBudgetComposerError(
                chatId, QStringLiteral("Context is full. Older chat was summarized to stay within ") +
                            ConversationContextHelper::_formatCompactNumber(report.windowTokens) +
                            QStringLiteral(" tokens. Shorten the prompt or raise the context budget before sending."));
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<bool> AiAssistantToolsCore::_trimOrvaneSkillsToFitBudget(QString chatId)
{
    _skillPromptTokensByChatId.insert(chatId, 0);
    co_return true;
}

// Writes the chat's recorded usage to its document when it differs from the loaded copy. The
// values are read before the wait, so what is mirrored afterwards is what was written, even if
// newer usage has arrived meanwhile.
QCoro::Task<void> AiAssistantToolsCore::_persistContextUsageForChat(QString chatId)
{
    AiAssistantChat &chats = m_chat;
    const std::optional<AiCursorUsage> usage =
        _cursorUsageByChatId.contains(chatId) ? std::optional<AiCursorUsage>(_cursorUsageByChatId.value(chatId))
                                              : std::nullopt;
    const QStringList toolNames = _cursorToolNamesByChatId.value(chatId);
    const qint64 skillTokens = _skillPromptTokensByChatId.value(chatId, 0);
    const std::optional<ChatSessionModel> chat = chats._findChatSession(chatId);
    // Setting a document can create it, so a chat waiting to be deleted must not be written here.
    if (!chat || chat->uid.isEmpty() || chats.isPendingDeleteChat(chatId))
        co_return;
    if (chat->lastCursorUsage == usage && chat->lastCursorToolNames == toolNames &&
        chat->lastOrvaneSkillPromptTokens == skillTokens)
        co_return;
    const QString chatsPath = m_core._chatsPath();
    if (chatsPath.isEmpty())
        co_return;

    QVariantMap fields{{QStringLiteral("lastCursorToolNames"), toolNames},
                       {QStringLiteral("lastOrvaneSkillPromptTokens"), skillTokens}};
    // Missing or blank usage is left out of the fields, so the write carries no empty usage
    // record.
    if (usage && ChatSessionModel::isUsagePresent(*usage))
        fields.insert(QStringLiteral("lastCursorUsage"), usage->toMap());
    std::optional<QString> written;
    // This text is logged when the write returns nothing without throwing; an exception replaces
    // it with its own message.
    QString failure = QStringLiteral("the chat document was not written");
    try {
        QCoro::Task<std::optional<QString>> write =
            CRUDFirestore::instance().setDocument(chatsPath, fields, chatId, true);
        written = co_await std::move(write);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!written) {
        AiAssistantCore::logFailure(QStringLiteral("_persistContextUsageForChat"), failure);
        co_return;
    }
    // Mirrored only after a successful write. The comparison above reads these fields, so after a
    // failure they still differ and the next call tries again.
    for (ChatSessionModel &known : chats._chats) {
        if (known.uid != chatId)
            continue;
        known.lastCursorUsage = usage;
        known.lastCursorToolNames = toolNames;
        known.lastOrvaneSkillPromptTokens = skillTokens;
    }
}

void AiAssistantToolsCore::_calibrateContextEstimateFromCursorUsage(const AiCursorUsage &usage)
{
    // Input and cache-write tokens are added to form the measured side: 9,000 and 3,000 give
    // 12,000, recorded against the estimate for the selected model.
    const qint64 actual = usage.inputTokens + usage.cacheWriteTokens;
    if (actual <= 0)
        return;
    // Dropped before the report so the sample uses a fresh estimate, and again after recording so
    // that later estimates pick up the new calibration.
    _invalidateContextCaches();
    const qint64 estimate = buildContextUsageReport().billingContextTokens();
    if (estimate <= 0)
        return;
    AiTokenCalibration &calibration = _tokenCalibration ? *_tokenCalibration : AiTokenCalibration::instance();
    calibration.recordSample(actual, estimate, m_chat._selectedModelId);
    _invalidateContextCaches();
}

void AiAssistantToolsCore::_recordAgentContextReport(const QString &chatId, const std::optional<AiCursorUsage> &usage,
                                                     const QStringList &toolNames)
{
    if (chatId.isEmpty() || (!usage && toolNames.isEmpty()))
        return;
    // An empty list does not overwrite known tool names. Names and usage are both in the maps
    // before calibration builds its report.
    if (!toolNames.isEmpty())
        _cursorToolNamesByChatId.insert(chatId, toolNames);
    if (usage) {
        _cursorUsageByChatId.insert(chatId, *usage);
        _calibrateContextEstimateFromCursorUsage(*usage);
    }
    // Spawned because this method cannot wait; the persist step itself finds out whether anything
    // changed.
    spawn(_persistContextUsageForChat(chatId), QStringLiteral("ControllerAiAssistant._persistContextUsageForChat"));
}

} // namespace orvane
