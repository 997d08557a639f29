#include "app/ai/activity/ai_cursor_context_estimator.h"
#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/composer/ai_context_budget_helper.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_conversation_compaction.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/ai/model/ai_token_calibration.h"
#include "app/core/after_frame.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/remote/crud_firestore.h"

namespace orvane {

namespace {

PreciseDateTime contextBudgetNow()
{
    return PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000);
}

// The chosen tier goes with the model's remembered composer choices and is
// saved with the composer settings.
void contextBudgetRememberTier(AiAssistantChat &chat)
{
    chat._stashActiveModelConfig();
    chat._persistComposerSettings();
}

// The stored list changed when the lengths differ or an id is new to it;
// order alone does not count.
bool contextExclusionsDiffer(const QStringList &next, const QStringList &stored)
{
    if (next.size() != stored.size())
        return true;
    for (const QString &id : next) {
        if (!stored.contains(id))
            return true;
    }
    return false;
}

} // namespace

// ---- The budget ------------------------------------------------------------------------------

qint64 AiAssistantToolsCore::_accountStoredContextBudget() const
{
    if (_contextBudgetTierId.trimmed().isEmpty())
        return 0;
    const AiAssistantChat &chat = m_chat;
    return AiModelCatalog::contextBudgetForTierId(chat._autoModel, chat._selectedModelId, _contextBudgetTierId)
        .value_or(0);
}

qint64 AiAssistantToolsCore::contextTokenBudget() const
{
    const AiAssistantChat &chat = m_chat;
    return AiModelCatalog::effectiveContextBudget(chat._autoModel, chat._maxMode, chat._selectedModelId,
                                                  _accountStoredContextBudget());
}

QList<qint64> AiAssistantToolsCore::contextBudgetPresets() const
{
    const AiAssistantChat &chat = m_chat;
    return AiModelCatalog::contextBudgetPresetsFor(chat._autoModel, chat._selectedModelId);
}

bool AiAssistantToolsCore::canConfigureContextBudget() const
{
    const AiAssistantChat &chat = m_chat;
    return AiModelCatalog::canConfigureContextBudget(chat._autoModel, chat._selectedModelId);
}

std::optional<QString> AiAssistantToolsCore::selectedContextBudgetTierId() const
{
    const AiAssistantChat &chat = m_chat;
    return AiModelCatalog::contextBudgetTierIdFor(chat._autoModel, contextTokenBudget(), chat._selectedModelId);
}

qint64 AiAssistantToolsCore::_defaultContextBudgetForCurrentModel() const
{
    const AiAssistantChat &chat = m_chat;
    return AiModelCatalog::defaultContextBudgetFor(chat._autoModel, chat._selectedModelId);
}

// ---- Budget changes --------------------------------------------------------------------------

void AiAssistantToolsCore::setContextBudgetTier(const QString &tierId)
{
    AiAssistantChat &chat = m_chat;
    const std::optional<qint64> budget =
        AiModelCatalog::contextBudgetForTierId(chat._autoModel, chat._selectedModelId, tierId);
    if (!budget)
        return;
    if (_contextBudgetTierId == tierId && contextTokenBudget() == *budget) {
        spawn(_stampSelectedChatContextBudget(*budget), QStringLiteral("ControllerAiAssistant.setContextBudgetTier"));
        return;
    }
    _contextBudgetTierId = tierId;
    contextBudgetRememberTier(chat);
    m_core._notifyUiImmediate();
    const qint64 tierBudget = *budget;
    afterFrame(m_core.timerContext(), [this, tierId, tierBudget] {
        // A later choice made before this frame wins.
        if (_contextBudgetTierId != tierId)
            return;
        spawn(setContextTokenBudget(tierBudget), QStringLiteral("ControllerAiAssistant.setContextBudgetTier"));
    });
}

QCoro::Task<void> AiAssistantToolsCore::setContextTokenBudget(qint64 tokens)
{
    AiAssistantChat &chat = m_chat;
    const QList<qint64> presets = contextBudgetPresets();
    if (!canConfigureContextBudget() || presets.isEmpty())
        co_return;
    const qint64 budget =
        AiModelCatalog::effectiveContextBudget(chat._autoModel, chat._maxMode, chat._selectedModelId, tokens);
    if (!presets.contains(budget))
        co_return;
    const std::optional<QString> tier =
        AiModelCatalog::contextBudgetTierIdFor(chat._autoModel, budget, chat._selectedModelId);
    if (tier && *tier != _contextBudgetTierId) {
        _contextBudgetTierId = *tier;
        contextBudgetRememberTier(chat);
    }

    _contextCaches.usageReport.reset();
    _contextCaches.usageReportKey = 0;
    _invalidateContextCaches();
    _contextCaches.raiseRevision();
    _refreshUsageChipSnapshot(false);
    m_core._notifyUsageChip();
    m_core._notifyUi();

    // The chat and the window follow without holding up the caller.
    const std::optional<QString> chatId = m_core._contextUsageChatId(TurnScope::unbound());
    spawn(
        [](AiAssistantToolsCore *tools, qint64 stamped, std::optional<QString> syncedChatId) -> QCoro::Task<void> {
            QCoro::Task<void> stamp = tools->_stampSelectedChatContextBudget(stamped);
            co_await std::move(stamp);
            QCoro::Task<void> sync = tools->syncContextExclusionsToWindow(syncedChatId);
            co_await std::move(sync);
            tools->_scheduleUsageChipRefresh(true);
            tools->m_core._notifyUi();
        }(this, budget, chatId),
        QStringLiteral("ControllerAiAssistant.setContextTokenBudget"));
}

QCoro::Task<void> AiAssistantToolsCore::_reconcileContextBudgetAfterModelChange()
{
    const qint64 budget = contextTokenBudget();
    _invalidateContextCaches();
    _contextCaches.raiseRevision();
    QCoro::Task<void> stamp = _stampSelectedChatContextBudget(budget);
    co_await std::move(stamp);
}

QCoro::Task<void> AiAssistantToolsCore::_stampSelectedChatContextBudget(qint64 tokens)
{
    // A viewer's budget is their own composer setting; the chat is not theirs to change.
    if (!m_core.canMutateProjectWorkspace())
        co_return;
    const std::optional<ChatSessionModel> chat = m_chat.selectedChat();
    if (!chat || chat->contextTokenBudget == tokens)
        co_return;
    ChatSessionModelChanges changes;
    changes.contextTokenBudget = tokens;
    changes.updatedAt = contextBudgetNow();
    QCoro::Task<void> save = _saveChatContextFields(chat->copyWith(changes));
    co_await std::move(save);
}

QCoro::Task<void> AiAssistantToolsCore::_saveChatContextFields(ChatSessionModel chat)
{
    AiAssistantChat &chats = m_chat;
    if (!chats.isDraftChat(chat.uid)) {
        QCoro::Task<void> update = chats._updateChatSession(std::move(chat));
        co_await std::move(update);
        co_return;
    }
    // A draft has no document yet: writing one would store an empty chat
    // before its first prompt. The draft keeps the change until it is stored.
    for (ChatSessionModel &known : chats._chats) {
        if (known.uid == chat.uid)
            known = chat;
    }
    chats._persistOpenDraftSessions();
    m_core._notifyUi();
}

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
    _maybeMigrateContextBudgetTierFromChat(chat);
}

void AiAssistantToolsCore::_maybeMigrateContextBudgetTierFromChat(const ChatSessionModel &chat)
{
    if (!_contextBudgetTierId.trimmed().isEmpty() || chat.contextTokenBudget <= 0)
        return;
    AiAssistantChat &chats = m_chat;
    const std::optional<QString> tier =
        AiModelCatalog::contextBudgetTierIdFor(chats._autoModel, chat.contextTokenBudget, chats._selectedModelId);
    if (!tier)
        return;
    _contextBudgetTierId = *tier;
    contextBudgetRememberTier(chats);
    _invalidateContextCaches();
}

ChatSessionModel AiAssistantToolsCore::_preserveNewerLocalContextBudget(const ChatSessionModel &incoming) const
{
    const std::optional<ChatSessionModel> local = m_chat._findChatSession(incoming.uid);
    if (!local || local->contextTokenBudget == incoming.contextTokenBudget || local->updatedAt < incoming.updatedAt)
        return incoming;
    ChatSessionModel kept = incoming;
    kept.contextTokenBudget = local->contextTokenBudget;
    return kept;
}

// ---- Exclusions ------------------------------------------------------------------------------

QSet<QString> AiAssistantToolsCore::_manualContextExclusions(const std::optional<ChatSessionModel> &chat,
                                                              const std::optional<QList<MessageModel>> &messages)
{
    const std::optional<ChatSessionModel> target = chat ? chat : m_core._agentContextChat(TurnScope::unbound());
    // Nothing excluded: nothing to weigh, and no estimate to make.
    if (!target || target->excludedFromContextMessageIds.isEmpty())
        return {};
    const QList<MessageModel> list =
        messages ? *messages : m_transcript._agentContextMessages(TurnScope::unbound());
    const QString &prompt = m_controller.composer()._promptText;
    const QSet<QString> excluded(target->excludedFromContextMessageIds.cbegin(),
                                 target->excludedFromContextMessageIds.cend());
    const qint64 overhead = _estimateWorkspaceContextTokens(target->uid, prompt);
    return ConversationContextHelper::instance().manualExclusions(_conversationSummaryContextTokens(target), list,
                                                                  prompt, excluded, contextTokenBudget(), overhead);
}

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
        bound && bound->agentContextMessages ? boundId : chats._selectedChatId;
    if (messagesOwner != chat->uid)
        co_return;

    const QList<MessageModel> messages = m_transcript._agentContextMessages(unbound);
    const QString prompt = m_controller.composer()._promptText;
    const QSet<QString> manual = _manualContextExclusions(chat, messages);
    const ConversationContextWindow window = ConversationContextHelper::instance().compute(
        _conversationSummaryContextTokens(chat), manual, messages, prompt, contextTokenBudget(),
        _estimateWorkspaceContextTokens(chat->uid, prompt));

    if (window.droppedCount == 0) {
        QCoro::Task<void> clear = compaction()._clearConversationSummaryIfPresent(chat->uid);
        co_await std::move(clear);
        if (!*alive)
            co_return;
    }

    QSet<QString> inWindow;
    for (const MessageModel &message : window.messages)
        inWindow.insert(message.uid);
    QStringList excluded;
    for (const MessageModel &message : messages) {
        if (!inWindow.contains(message.uid))
            excluded.append(message.uid);
    }
    if (contextExclusionsDiffer(excluded, chat->excludedFromContextMessageIds)) {
        ChatSessionModelChanges changes;
        changes.excludedFromContextMessageIds = excluded;
        changes.updatedAt = contextBudgetNow();
        const ChatSessionModel updated = chat->copyWith(changes);
        for (ChatSessionModel &known : chats._chats) {
            if (known.uid == updated.uid)
                known = updated;
        }
        QCoro::Task<void> save = _saveChatContextFields(updated);
        // A streaming turn is not held up by the write.
        if (m_core._turn(unbound).isStreaming)
            spawn(std::move(save), QStringLiteral("ControllerAiAssistant.syncContextExclusionsToWindow"));
        else
            co_await std::move(save);
        if (!*alive)
            co_return;
    }

    if (window.droppedCount > 0 || window.isNearLimit()) {
        QCoro::Task<void> summary = compaction()._ensureConversationSummary(chat->uid);
        co_await std::move(summary);
    }
}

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
    return chat && chat->excludedFromContextMessageIds.contains(messageId);
}

// ---- The send check and usage records -----------------------------------------------------------

AiContextUsageReport AiAssistantToolsCore::_contextUsageReportForChat(const QString &chatId)
{
    // Bound for the reading: the report is of the chat about to start,
    // whatever another chain left in the shared slot.
    std::optional<AiContextUsageReport> report;
    m_core._runWithTurnSync(chatId, [this, &report](const TurnScope &) { report = buildContextUsageReport(); });
    return report.value_or(AiContextUsageReport());
}

void AiAssistantToolsCore::_setContextBudgetComposerError(const QString &chatId, const QString &error)
{
    m_core._runWithTurnSync(chatId, [this, &error](const TurnScope &scope) { m_core._setComposerError(scope, error); });
    m_core._notifyUi();
}

QCoro::Task<bool> AiAssistantToolsCore::finalizeContextBudgetForCursorSend(QString chatId)
{
    QCoro::Task<void> compacting = compaction().prepareContextCompactionForSend(chatId);
    co_await std::move(compacting);
    _invalidateContextCaches();
    const qint64 budget = contextTokenBudget();
    if (budget <= 0)
        co_return true;

    const QString root = _referenceLookupRoot();
    const QStringList toolNames = _cursorToolNamesByChatId.value(chatId);
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    const AiAgentMode mode = session && session->effectiveAgentModeForTurn ? *session->effectiveAgentModeForTurn
                                                                           : _turnAgentMode;
    const bool subagents = AiCursorModeContract::forEffectiveMode(mode).sendsSubagents;
    qint64 overhead = AiCursorContextEstimator::estimateFixedOverheadTokens(
        toolNames, _skillPromptTokensByChatId.value(chatId, 0), root, subagents);
    if (overhead >= budget) {
        // Skills give way first: the turn goes without them.
        _skillPromptTokensByChatId.insert(chatId, 0);
        overhead = AiCursorContextEstimator::estimateFixedOverheadTokens(toolNames, 0, root, subagents);
    }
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
    const bool overWindow = report.windowTokens > 0 && report.windowTokens < report.billingContextTokens();
    if (overWindow || budget < report.orvaneOwnedTokens()) {
        QCoro::Task<void> sync = syncContextExclusionsToWindow(chatId);
        co_await std::move(sync);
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

QCoro::Task<void> AiAssistantToolsCore::_persistContextUsageForChat(QString chatId)
{
    AiAssistantChat &chats = m_chat;
    const std::optional<AiCursorUsage> usage =
        _cursorUsageByChatId.contains(chatId) ? std::optional<AiCursorUsage>(_cursorUsageByChatId.value(chatId))
                                              : std::nullopt;
    const QStringList toolNames = _cursorToolNamesByChatId.value(chatId);
    const qint64 skillTokens = _skillPromptTokensByChatId.value(chatId, 0);
    const std::optional<ChatSessionModel> chat = chats._findChatSession(chatId);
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
    if (usage && ChatSessionModel::isUsagePresent(*usage))
        fields.insert(QStringLiteral("lastCursorUsage"), usage->toMap());
    std::optional<QString> written;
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
    const qint64 actual = usage.inputTokens + usage.cacheWriteTokens;
    if (actual <= 0)
        return;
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
    if (!toolNames.isEmpty())
        _cursorToolNamesByChatId.insert(chatId, toolNames);
    if (usage) {
        _cursorUsageByChatId.insert(chatId, *usage);
        _calibrateContextEstimateFromCursorUsage(*usage);
    }
    spawn(_persistContextUsageForChat(chatId), QStringLiteral("ControllerAiAssistant._persistContextUsageForChat"));
}

} // namespace orvane
