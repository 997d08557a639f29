/*
 * Works out how much of the model's context budget a chat uses and keeps the usage chip's report
 * and snapshot up to date. Requests to refresh pass through a debounce timer and a generation
 * counter, then build a report from the context window, the fixed overhead, the draft and any
 * streaming reply. The overhead, window and report each sit in a single-entry cache in
 * _contextCaches, guarded by a hash of their inputs, so a new input must also be added to the
 * matching key. The chip's state can be stashed and restored per chat when the selection changes.
 */
#include "app/ai/activity/ai_cursor_context_estimator.h"
#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/activity/ai_turn_cost_fast_path.h"
#include "app/ai/composer/ai_custom_skill_helper.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_skills.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_context_budget.h"
#include "app/ai/controller/ai_conversation_compaction.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/model/ai_skill_catalog.h"
#include "app/core/spawn.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {

namespace {

// Counted from the latest request, since scheduling again restarts the timer.
constexpr qint64 kUsageChipDebounceMs = 350;
// The report follows a streamed reply in steps of this many characters.
constexpr qsizetype kUsageChipStreamStep = 256;

// A 64-bit FNV-1a over tagged fields, so that a missing value, an empty text
// and a zero never hash alike and neighbouring texts cannot run together.
class UsageChipKeyHasher {
public:
    UsageChipKeyHasher &add(qint64 value)
    {
        tag('i');
        bytes(&value, sizeof value);
        return *this;
    }
    // Widened to the integer overload, so true hashes exactly like the integer 1.
    UsageChipKeyHasher &add(bool value) { return add(qint64(value ? 1 : 0)); }
    UsageChipKeyHasher &add(const QString &text)
    {
        tag('s');
        // The length goes in ahead of the characters. Adding "ab" then "c" hashes 2, ab, 1, c,
        // while "a" then "bc" hashes 1, a, 2, bc, so the two keys differ.
        const qint64 length = text.size();
        bytes(&length, sizeof length);
        bytes(text.constData(), size_t(text.size()) * sizeof(QChar));
        return *this;
    }
    template <typename T>
    UsageChipKeyHasher &add(const std::optional<T> &value)
    {
        // A missing value leaves just its tag. A present one hashes the same as the plain value,
        // so callers may mix optional and plain arguments.
        if (!value) {
            tag('n');
            return *this;
        }
        return add(*value);
    }
    qint64 key() const { return qint64(m_hash); }

private:
    void tag(char kind) { bytes(&kind, 1); }
    void bytes(const void *data, size_t size)
    {
        const auto *p = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i) {
            // The byte is mixed in before the multiplication, which makes the key depend on the
            // order of the fields. Unsigned overflow wraps, as the hash needs.
            m_hash ^= p[i];
            m_hash *= 1099511628211ULL;
        }
    }
    std::uint64_t m_hash = 14695981039346656037ULL;
};

// Folds an empty id into a missing one, so callers test a single condition for "no chat".
std::optional<QString> usageChipNonEmpty(const std::optional<QString> &id)
{
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

// Compares ids position by position: the same messages in another order do not match, and
// differences in content are not looked at.
bool usageChipSameMessageIds(const QList<MessageModel> &a, const QList<MessageModel> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).uid != b.at(i).uid)
            return false;
    }
    return true;
}

} // namespace

// ---- Inputs ------------------------------------------------------------------------------

QStringList AiAssistantToolsCore::effectiveSkillIds() const
{
    // The primary skill comes first and repeated ids are skipped. A primary "a" with add-ons "b",
    // "a", "b" gives "a", "b".
    QStringList ids;
    if (const std::optional<QString> primary = m_skills->effectivePrimarySkillId(); primary && !primary->isEmpty())
        ids.append(*primary);
    for (const QString &id : m_skills->effectiveAddonSkillIds()) {
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// Starts from the catalog's defaults for the open project's type, not from the effective
// selection, and then appends custom skills. The list is empty when the skill is disabled or its
// menu cannot be opened. Without an open project type the catalog is asked with an empty id.
QStringList AiAssistantToolsCore::_skillIdsForProjectContext() const
{
    const AiAssistantSkills &skills = *m_skills;
    if (!skills.orvaneSkillEnabled() || !skills.canOpenSkillMenu())
        return {};
    const QString typeId = m_environment.openProjectTypeId().value_or(QString());
    QStringList ids;
    const QString primary = AiSkillCatalog::primarySkillIdForProject(typeId);
    if (!primary.isEmpty())
        ids.append(primary);
    ids += AiSkillCatalog::defaultAddonSkillIdsForProject(typeId);
    const QList<AiCustomSkill> found = skills.discoveredCustomSkills();
    for (const QString &folder : skills.enabledCustomSkillFolderIdList()) {
        const QString id = AiCustomSkillHelper::toSkillId(folder);
        // A folder can still be enabled although its skill is no longer discovered. Such an id is
        // left out.
        const bool discovered = std::any_of(found.cbegin(), found.cend(),
                                            [&id](const AiCustomSkill &skill) { return skill.id == id; });
        if (discovered)
            ids.append(id);
    }
    return ids;
}

std::optional<QString> AiAssistantToolsCore::_contextUsageChatId() const
{
    return m_core._contextUsageChatId(TurnScope::unbound());
}

AiAgentMode AiAssistantToolsCore::_usagePreviewEffectiveMode() const
{
    // A routed mode is passed on only if one is recorded for the selected chat. Otherwise it stays
    // missing, which keeps "not routed yet" apart from any real mode.
    std::optional<AiAgentMode> routed;
    const std::optional<QString> selected = usageChipNonEmpty(m_chat._selectedChatId);
    if (selected && _agentModeByChatId.contains(*selected))
        routed = _agentModeByChatId.value(*selected);
    return AiTurnCostFastPath::previewEffectiveMode(m_chat._agentMode, routed);
}

// ---- Estimates ---------------------------------------------------------------------------

qint64 AiAssistantToolsCore::_estimateWorkspaceContextTokens(const std::optional<QString> &chatId,
                                                             const QString &text)
{
    // The argument wins, then the selected chat. This id picks the skill tokens and tool names
    // that go into the overhead.
    const QString id = chatId.value_or(m_chat._selectedChatId.value_or(QString()));
    ConversationContextHelper &helper = ConversationContextHelper::instance();
    const QString trimmed = text.trimmed();
    // The draft is estimated on each call and stays outside the cache, so typing does not
    // invalidate the fixed overhead. A blank draft is replaced by one space before the message is
    // built.
    const qint64 draftTokens =
        helper.estimateTokens(_buildContextualUserMessage(trimmed.isEmpty() ? QStringLiteral(" ") : trimmed));
    const QString root = _referenceLookupRoot();
    const qint64 skillTokens = _skillPromptTokensByChatId.value(id, 0);
    const QStringList toolNames = _cursorToolNamesByChatId.value(id);
    // Covers the three arguments of the overhead estimate plus the configuration revision. There
    // is one cache slot, so switching between chats with different tools or skill tokens
    // recomputes it.
    const qint64 key = UsageChipKeyHasher()
                           .add(_contextCaches.configRevision)
                           .add(root)
                           .add(skillTokens)
                           .add(toolNames.join(QLatin1Char(',')))
                           .key();
    if (!_contextCaches.workspaceEstimate || key != _contextCaches.workspaceEstimateKey) {
        _contextCaches.workspaceEstimateKey = key;
        _contextCaches.workspaceEstimate =
            AiCursorContextEstimator::estimateFixedOverheadTokens(toolNames, skillTokens, root);
    }
    return draftTokens + *_contextCaches.workspaceEstimate;
}

qint64 AiAssistantToolsCore::_conversationSummaryContextTokens(const std::optional<ChatSessionModel> &chat) const
{
    // Without an argument the summary of the unbound scope's chat is used. No chat, or a blank
    // summary, costs 0 tokens.
    const std::optional<ChatSessionModel> target = chat ? chat : m_core._agentContextChat(TurnScope::unbound());
    if (!target)
        return 0;
    const QString summary = target->conversationSummary.trimmed();
    if (summary.isEmpty())
        return 0;
    // The heading is counted together with the summary, so even a very short summary carries the
    // cost of that line.
    return ConversationContextHelper::instance().estimateTokens(
        QStringLiteral("[Earlier in this conversation — summarized for context]\n") + summary);
}

// Hashes the inputs first and returns the cached window while the key is unchanged. Otherwise it
// stores the new key and recomputes from the summary, the manual exclusions, the messages, the
// draft and the overhead.
ConversationContextWindow AiAssistantToolsCore::contextWindow()
{
    const TurnScope scope = TurnScope::unbound();
    const std::optional<ChatSessionModel> chat = m_core._agentContextChat(scope);
    const QList<MessageModel> messages = m_transcript._agentContextMessages(scope);
    const std::optional<QString> chatId = _contextUsageChatId();
    const AiAssistantChat &chats = m_chat;
    const QString &prompt = composer().promptText();
    const qint64 budget = contextBudget().contextTokenBudget();

    // The message ids are hashed in order, so adding, removing or reordering messages changes the
    // window key.
    UsageChipKeyHasher ids;
    for (const MessageModel &message : messages)
        ids.add(message.uid);
    UsageChipKeyHasher memory;
    if (chat) {
        // Object keys come out sorted: equal maps give equal keys.
        const QJsonDocument document(QJsonObject::fromVariantMap(chat->contextWorkingMemory));
        memory.add(QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
    } else {
        // No chat hashes as a missing value, while a chat with an empty memory hashes the text
        // "{}", so the two states get different keys.
        memory.add(std::optional<QString>());
    }
    UsageChipKeyHasher key;
    key.add(chatId)
        .add(qint64(messages.size()))
        .add(ids.key())
        .add(prompt)
        .add(_contextCaches.configRevision)
        .add(budget)
        .add(contextBudget().contextBudgetTierId())
        .add(chats._autoModel)
        .add(chats._maxMode)
        .add(chats._selectedModelId);
    if (chat) {
        key.add(chat->excludedFromContextMessageIds.join(QLatin1Char(',')))
            .add(chat->conversationSummary)
            .add(chat->conversationSummaryThroughMessageId);
    } else {
        // Stands in for the three chat fields of the other branch, so both branches add the same
        // number of fields.
        key.add(std::optional<QString>()).add(std::optional<QString>()).add(std::optional<QString>());
    }
    key.add(UsageChipKeyHasher()
                .add(memory.key())
                .add(effectiveSkillIds().join(QLatin1Char(',')))
                .add(m_environment.codebaseIndexRoot())
                .key());
    const qint64 windowKey = key.key();
    // The optional is tested as well as the key, because a stored key alone does not prove that a
    // window is held.
    if (_contextCaches.contextWindow && windowKey == _contextCaches.contextWindowKey)
        return *_contextCaches.contextWindow;
    _contextCaches.contextWindowKey = windowKey;
    const qint64 summaryTokens = _conversationSummaryContextTokens(chat);
    const QSet<QString> exclusions = _manualContextExclusions(chat, messages);
    const qint64 overhead = _estimateWorkspaceContextTokens(chatId, prompt);
    _contextCaches.contextWindow =
        ConversationContextHelper::instance().compute(summaryTokens, exclusions, messages, prompt, budget, overhead);
    return *_contextCaches.contextWindow;
}

qint64 AiAssistantToolsCore::contextWindowKey()
{
    // Called for its side effect: it brings contextWindowKey in line with the current inputs
    // before the key is read.
    contextWindow();
    return _contextCaches.contextWindowKey;
}

ConversationContextWindow AiAssistantToolsCore::contextWindowForChat(const ChatSessionModel &chat,
                                                                     const QList<MessageModel> &messages)
{
    const TurnScope unbound = TurnScope::unbound();
    // The cached window is reused only if both the chat and the message ids match. Any other chat
    // is computed directly and leaves the cached window alone, though its overhead estimate may
    // replace the cached one.
    if (m_core._contextUsageChatId(unbound) == chat.uid
        && usageChipSameMessageIds(m_transcript._agentContextMessages(unbound), messages))
        return contextWindow();
    // The controller's window is another chat's, or of other messages: the
    // chat's own is computed as the window would be.
    const QString &prompt = composer().promptText();
    return ConversationContextHelper::instance().compute(
        _conversationSummaryContextTokens(chat), _manualContextExclusions(chat, messages), messages, prompt,
        contextBudget().contextTokenBudget(), _estimateWorkspaceContextTokens(chat.uid, prompt));
}

// Returns the cached report while its key holds. Otherwise it measures the messages, fits them
// into what the fixed parts and the draft leave of the budget, and builds the report from the
// resulting segments.
AiContextUsageReport AiAssistantToolsCore::buildContextUsageReport(bool fullDiscovery)
{
    const QString chatId = _contextUsageChatId().value_or(QString());
    const AiActiveTurnSession &turn = m_core._uiTurn().record();
    // Stream text counts only while the turn is streaming, so text left in the record after the
    // reply ended adds nothing here.
    const qsizetype streamingLength = turn.isStreaming ? turn.currentStreamText.size() : 0;
    const AiAssistantChat &chats = m_chat;
    const QString &prompt = composer().promptText();
    const std::optional<QString> indexRoot = m_environment.codebaseIndexRoot();
    const bool hasRouted = _agentModeByChatId.contains(chatId);
    const AiAgentMode routedMode = _agentModeByChatId.value(chatId, AiAgentMode::auto_);
    // Kept as an optional so that a chat without recorded usage differs from one whose recorded
    // usage is zero, both in the key and in the report call.
    const std::optional<AiCursorUsage> usage =
        _cursorUsageByChatId.contains(chatId) ? std::optional<AiCursorUsage>(_cursorUsageByChatId.value(chatId))
                                              : std::nullopt;
    // Tells a chat with no recorded skill tokens from one recorded as 0. The key keeps them apart,
    // although the estimate uses 0 for both.
    const bool hasSkillTokens = _skillPromptTokensByChatId.contains(chatId);
    const qint64 skills = _skillPromptTokensByChatId.value(chatId, 0);
    const QStringList toolNames = _cursorToolNamesByChatId.value(chatId);
    const AiAgentMode previewMode = _usagePreviewEffectiveMode();
    const qint64 budget = contextBudget().contextTokenBudget();

    // The streamed length enters as a whole number of steps. A reply of 1000 characters gives 1000
    // / 256 = 3, so the stream alone does not cause a rebuild until it reaches 1024.
    const qint64 reportKey =
        UsageChipKeyHasher()
            .add(fullDiscovery)
            .add(chatId)
            .add(_contextCaches.contextWindowKey)
            .add(budget)
            .add(contextBudget().contextBudgetTierId())
            .add(chats._selectedModelId)
            .add(chats._autoModel)
            .add(chats._maxMode)
            .add(prompt)
            .add(AiAgentModeX::id(chats._agentMode))
            .add(AiAgentModeX::id(previewMode))
            .add(m_environment.openProjectId().has_value())
            .add(_skillIdsForProjectContext().join(QLatin1Char(',')))
            .add(hasRouted ? std::optional<QString>(AiAgentModeX::id(routedMode)) : std::nullopt)
            .add(indexRoot)
            .add(usage ? std::optional<qint64>(usage->inputTokens + usage->cacheWriteTokens) : std::nullopt)
            .add(hasSkillTokens ? std::optional<qint64>(skills) : std::nullopt)
            .add(toolNames.join(QLatin1Char(',')))
            .add(qint64(streamingLength / kUsageChipStreamStep))
            .key();
    if (_contextCaches.usageReport && reportKey == _contextCaches.usageReportKey)
        return *_contextCaches.usageReport;
    _contextCaches.usageReportKey = reportKey;

    ConversationContextHelper &helper = ConversationContextHelper::instance();
    helper.bindModelId(chats._selectedModelId);
    const ConversationContextWindow window = contextWindow();
    // Sums only the messages the window kept. Those it dropped reach the report as a count, not as
    // tokens.
    qint64 messageTokens = 0;
    for (const MessageModel &message : window.messages)
        messageTokens += helper.estimateMessageTokensForBudget(message, budget);
    // A reply still streaming is counted at about 3.5 characters per token, so 700 characters add
    // 200 tokens.
    if (streamingLength > 0)
        messageTokens += std::llround(double(streamingLength) / 3.5);

    const qint64 summaryTokens = _conversationSummaryContextTokens();
    const qint64 draftTokens = helper.estimateTokens(prompt);
    const QString root = _referenceLookupRoot();
    // The mode actually routed for the chat wins over the preview when deciding whether subagents
    // take up space.
    const bool subagents = AiCursorModeContract::forEffectiveMode(hasRouted ? routedMode : previewMode).sendsSubagents;

    // A first pass with no messages and no draft, made to learn the size of the fixed parts. The
    // draft is subtracted separately below, so it must stay 0 here or it would be counted twice.
    const AiCursorContextBreakdown fixed =
        AiCursorContextEstimator::estimate(0, toolNames, 0, subagents, skills, root, summaryTokens);
    // The fixed parts and the draft may fill the budget alone: the messages
    // then get nothing rather than a negative share.
    const qint64 room = std::max<qint64>(0, budget - fixed.totalTokens() - draftTokens);
    // With a budget of 100000, fixed parts of 30000 and a draft of 5000, the room is 65000, so
    // 80000 message tokens are cut to 65000. With fixed parts of 98000 the difference is -3000 and
    // the messages get 0.
    const AiCursorContextBreakdown breakdown = AiCursorContextEstimator::estimate(
        std::min(room, messageTokens), toolNames, draftTokens, subagents, skills, root, summaryTokens);
    // The segments are passed by position, without names, so reordering them here would attach the
    // amounts to other segments of the report.
    const std::array<qint64, 9> segments{breakdown.systemTokens,  breakdown.toolDefinitionTokens,
                                         breakdown.rulesTokens,   breakdown.skillTokens,
                                         breakdown.mcpTokens,     breakdown.subagentTokens,
                                         breakdown.summaryTokens, breakdown.conversationTokens,
                                         breakdown.draftTokens};
    _contextCaches.usageReport =
        ConversationContextHelper::buildCursorUsageReport(segments, budget, window.droppedCount, usage);
    return *_contextCaches.usageReport;
}

// ---- The chip ----------------------------------------------------------------------------

bool AiAssistantToolsCore::_shouldZeroUsageChipForUi() const
{
    // True when there is nothing to measure: no chat is selected, or the selected one is not the
    // bound chat, shows no messages and is not streaming.
    const std::optional<QString> selected = usageChipNonEmpty(m_chat._selectedChatId);
    if (!selected)
        return true;
    // Once the unbound scope resolves to the selected chat, a real report is due even if its
    // transcript is empty.
    if (m_core._resolvedBoundChatId(TurnScope::unbound()) == selected)
        return false;
    // There may be no turn for the selected chat. That counts as not streaming.
    const std::shared_ptr<TurnSession> turn = m_core._selectedTurn();
    const bool streaming = turn && turn->record().isStreaming;
    return m_transcript._messages.isEmpty() && !streaming;
}

void AiAssistantToolsCore::_applyIdleUsageChip()
{
    // The budget is still filled in, so an idle chip shows an empty window of the current size,
    // not a window of size zero.
    const qint64 budget = contextBudget().contextTokenBudget();
    _usageChipReport = ConversationContextHelper::emptyCursorUsageReport(budget);
    _usageChipSnapshot = AiUsageChipSnapshot{budget, 0, 0, 0};
}

// Sets the report and the snapshot together, so the chip's two views describe the same state. It
// does not notify; callers do that.
void AiAssistantToolsCore::_refreshUsageChipSnapshot(bool fullDiscovery)
{
    if (_shouldZeroUsageChipForUi()) {
        _applyIdleUsageChip();
        return;
    }
    const AiContextUsageReport report = buildContextUsageReport(fullDiscovery);
    _usageChipReport = report;
    _usageChipSnapshot =
        AiUsageChipSnapshot{report.windowTokens, report.droppedMessageCount, report.percentFull(),
                            report.displaySentTokens()};
    // Runs last, on the stored report. The idle path returns earlier and so does not ask for
    // compaction.
    compaction()._maybeScheduleProactiveContextCompaction(_usageChipReport);
}


void AiAssistantToolsCore::_scheduleUsageChipRefresh(bool fullDiscovery)
{
    // Cancelling first turns a burst of requests into one refresh, 350 ms after the last of them
    // and with that request's flag.
    _usageChipRefreshTimer.cancel();
    _usageChipRefreshTimer =
        Clock::instance().singleShot(kUsageChipDebounceMs, m_core.timerContext(), [this, fullDiscovery] {
            // The timer has fired, so its handle is reset before the refresh starts and a later
            // cancel does not act on a spent timer.
            _usageChipRefreshTimer = TimerHandle();
            spawn(_refreshUsageChipSnapshotAsync(fullDiscovery),
                  QStringLiteral("ControllerAiAssistant._scheduleUsageChipRefresh"));
        });
}

QCoro::Task<void> AiAssistantToolsCore::_refreshUsageChipSnapshotAsync(bool fullDiscovery)
{
    // Each run takes a new number, and a run that finds a higher one stops. If three runs overlap
    // at the delay, only the third builds a report.
    const qint64 generation = ++_usageChipRefreshGeneration;
    // Copied into the coroutine so that the flag can still be read after the wait, when this
    // object may be gone.
    const std::shared_ptr<bool> alive = m_alive;
    // Ended with the assistant, not left suspended past it.
    QCoro::Task<void> yield = Clock::delay(0, m_core.waitContext());
    co_await std::move(yield);
    // The flag must be tested first: the generation is a member, and reading it after destruction
    // would be invalid.
    if (!*alive || generation != _usageChipRefreshGeneration)
        co_return;
    _refreshUsageChipSnapshot(fullDiscovery);
    // Checked again because another refresh may have begun during the call. The newer run then
    // does the notifying.
    if (generation != _usageChipRefreshGeneration)
        co_return;
    m_core._notifyUsageChip();
}

void AiAssistantToolsCore::ensureUsageChipFresh()
{
    // This refresh runs without the debounce, so the pending chip refresh and the pending draft
    // notification are both dropped.
    _usageChipRefreshTimer.cancel();
    _usageChipRefreshTimer = TimerHandle();
    TimerHandle &draftNotify = composer()._promptDraftNotifyTimer;
    draftNotify.cancel();
    draftNotify = TimerHandle();
    if (_shouldZeroUsageChipForUi()) {
        _applyIdleUsageChip();
        m_core._notifyUsageChip();
        return;
    }
    // The pointer is passed as a parameter, not captured. Parameters are copied into the coroutine
    // frame, while captures live in the temporary lambda, which is gone by the time the coroutine
    // resumes.
    spawn(
        [](AiAssistantToolsCore *tools) -> QCoro::Task<void> {
            // Taken before the wait, since tools itself may be destroyed by the time the refresh
            // returns.
            const std::shared_ptr<bool> alive = tools->m_alive;
            QCoro::Task<void> refresh = tools->_refreshUsageChipSnapshotAsync(true);
            co_await std::move(refresh);
            if (*alive)
                tools->m_core._notifyUsageChip();
        }(this),
        QStringLiteral("ControllerAiAssistant.ensureUsageChipFresh"));
}

// Hands back a report without storing it in the chip's own fields or notifying. The report cache
// may still be filled on the way.
AiContextUsageReport AiAssistantToolsCore::usagePanelFallbackReport()
{
    if (_shouldZeroUsageChipForUi())
        return ConversationContextHelper::emptyCursorUsageReport(contextBudget().contextTokenBudget());
    return buildContextUsageReport(true);
}

// ---- Per chat ------------------------------------------------------------------------------

void AiAssistantToolsCore::stashUsageChip(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    // Both maps are written under the same id. restoreUsageChip checks only the snapshot map and
    // relies on the report being there too.
    _usageChipSnapshotsByChatId.insert(chatId, _usageChipSnapshot);
    _usageReportsByChatId.insert(chatId, _usageChipReport);
}

void AiAssistantToolsCore::restoreUsageChip(const QString &chatId)
{
    // A stashed chip is shown at once, even if it is out of date. With no stash, an idle selection
    // gets the empty chip, and otherwise the current values stay until the refresh.
    if (_usageChipSnapshotsByChatId.contains(chatId)) {
        _usageChipSnapshot = _usageChipSnapshotsByChatId.value(chatId);
        _usageChipReport = _usageReportsByChatId.value(chatId);
        m_core._notifyUsageChip();
    } else if (_shouldZeroUsageChipForUi()) {
        _applyIdleUsageChip();
    }
    // Runs in every case, so restored values are replaced by fresh ones after the debounce.
    _scheduleUsageChipRefresh(false);
}

void AiAssistantToolsCore::clearUsageChipIfIdle()
{
    // A chat with something to measure keeps its current chip, and no notification is sent.
    if (!_shouldZeroUsageChipForUi())
        return;
    _applyIdleUsageChip();
    m_core._notifyUsageChip();
}

} // namespace orvane
